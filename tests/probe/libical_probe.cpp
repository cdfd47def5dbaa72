// Reads each calendar file named on the command line with libical's parser
// and prints one line "<file>\t<problem>" for every error it reports (its
// X-LIC-ERROR properties, and a file it cannot read as a calendar). Prints
// nothing for a file it reads cleanly. Used by tests only: an independent
// judge of the files Mobrin writes.
#include <libical/ical.h>

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace {

void report_errors(icalcomponent* c, const std::string& file) {
  for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_XLICERROR_PROPERTY); p;
       p = icalcomponent_get_next_property(c, ICAL_XLICERROR_PROPERTY)) {
    const char* text = icalproperty_get_xlicerror(p);
    std::cout << file << "\t" << icalcomponent_kind_to_string(icalcomponent_isa(c)) << ": "
              << (text ? text : "?") << "\n";
  }
  for (icalcomponent* child = icalcomponent_get_first_component(c, ICAL_ANY_COMPONENT); child;
       child = icalcomponent_get_next_component(c, ICAL_ANY_COMPONENT))
    report_errors(child, file);
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    icalerror_clear_errno();
    icalcomponent* cal = icalparser_parse_string(text.str().c_str());
    if (!cal) {
      std::cout << argv[i] << "\tnot read as a calendar\n";
      continue;
    }
    report_errors(cal, argv[i]);
    icalcomponent_free(cal);
  }
  return 0;
}
