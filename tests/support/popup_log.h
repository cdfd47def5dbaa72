#pragma once
// A save reporter that records each popup instead of showing it.
#include <string>
#include <vector>

#include "store/save_reporter.h"

namespace testsupport {

struct Popup {
  bool is_error;
  std::string title;
  std::string message;
};

class PopupLog : public mobrin::SaveReporter {
 public:
  void error(const std::string& title, const std::string& message) override {
    popups.push_back({true, title, message});
  }
  void warning(const std::string& title, const std::string& message) override {
    popups.push_back({false, title, message});
  }
  std::vector<Popup> popups;
};

}  // namespace testsupport
