// Placeholder entry point until the start-up sequence lands.
#include "base/trace.h"

int main() {
  mobrin::console_out("Welcome to Mobrin.");
  return 0;
}
