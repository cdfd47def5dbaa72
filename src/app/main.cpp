// Mobrin: a personal desktop calendar over iCalendar files.
#include "app/startup.h"

int main(int argc, char** argv) { return mobrin::run_program(argc > 0 ? argv[0] : nullptr); }
