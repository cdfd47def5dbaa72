#pragma once
// Small calendars for the merge tests: numbered events with folds and
// alarms in some, and a text edit that must find what it replaces.
#include <cstdint>
#include <string>

namespace mergetext {

// Event n (UID evN) on 2024-01-<day> (day 0: the (n % 28 + 1)th); every
// third has a folded description, every fourth an alarm.
std::string event(int n, const std::string& summary = "", int day = 0);
// Events 0 to count - 1 after the given calendar lines, spread over the
// first `days` days of January.
std::string calendar(int count, const std::string& head = "PRODID:base\r\n", int days = 28);
// `text` with the first `from` replaced by `to`; a test failure when absent.
std::string replaced(std::string text, const std::string& from, const std::string& to);

// The same pseudo-random numbers on every run, below `bound`.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t operator()(std::uint64_t bound) {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return (state_ >> 33) % bound;
  }

 private:
  std::uint64_t state_;
};

}  // namespace mergetext
