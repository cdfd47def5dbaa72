/*
 * Keeps a list of what a save reports and answers its questions from values the test sets
 * beforehand. Errors and warnings share popups, so their relative order is kept and is_error tells
 * them apart. Each question is recorded before it is answered, so the lists also show how often it
 * was asked.
 */
#pragma once
// A save reporter that records each popup instead of showing it.
#include <functional>
#include <map>
#include <optional>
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
  // The merge questions: recorded, and answered by `on_conflicts` (no
  // answer: Cancel) and `write_deleted_answer`.
  using Choices = std::map<std::string, mobrin::MergeSide>;
  std::optional<Choices> resolve_conflicts(const std::string& calendar,
                                           const std::vector<mobrin::MergeConflict>& conflicts) override {
    conflicts_asked.push_back({calendar, conflicts});
    // An unset std::function would throw std::bad_function_call when called, so this case returns
    // first.
    if (!on_conflicts) return std::nullopt;
    return on_conflicts(conflicts);
  }
  bool write_deleted_again(const std::string& calendar) override {
    deleted_asked.push_back(calendar);
    return write_deleted_answer;
  }

  std::vector<Popup> popups;
  std::vector<std::pair<std::string, std::vector<mobrin::MergeConflict>>> conflicts_asked;
  std::function<std::optional<Choices>(const std::vector<mobrin::MergeConflict>&)> on_conflicts;
  std::vector<std::string> deleted_asked;
  bool write_deleted_answer = true;
};

}  // namespace testsupport
