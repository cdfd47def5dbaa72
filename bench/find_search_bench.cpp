// Find over 100,000 loaded events in mode All, against the floor of one
// byte-wise substring pass over the same text. The events have realistic
// summaries and descriptions, about one in six with non-ASCII letters.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "find/event_search.h"
#include "base/unicode_case.h"

using namespace mobrin;

namespace {

constexpr int EVENTS = 100000;

// Words are drawn evenly from these 73, so a given run of three has a chance of about 1 in 73 x 73
// x 73 = 389,017. That is what makes the three-word search rare.
const char* const WORDS[] = {
    "meeting", "with", "the", "team", "about", "quarterly", "budget", "review", "lunch",
    "dentist", "appointment", "call", "project", "deadline", "school", "pickup", "kids",
    "birthday", "party", "for", "flight", "to", "hotel", "booking", "confirmation", "number",
    "please", "bring", "documents", "and", "notes", "from", "last", "week", "discuss", "plans",
    "garden", "work", "car", "service", "at", "garage", "doctor", "yoga", "class", "concert",
    "tickets", "in", "row", "seat", "train", "station", "platform", "room", "building", "floor",
    "Monday", "Tuesday", "Friday", "John", "Maria", "Smith", "London", "Berlin", "agenda",
    "minutes", "follow-up", "action", "items", "owner", "status", "update", "reminder"};
const char* const FOREIGN[] = {"réunion", "été", "Straße", "Grüße", "Müller", "café",
                               "naïve", "São Paulo", "Ελλάδα", "ΟΔΟΣ", "Zürich", "Åsa",
                               "crème brûlée", "Łódź", "Ñandú", "fiancée"};
const char* const CATEGORIES[] = {"", "", "work", "home", "health", "family", "travel", "Sport"};
const char* const CALENDARS[] = {"work.ics", "home.ics", "family.ics", "holidays.ics",
                                 "sports-club.ics"};

// With foreign set, about one word in twelve comes from FOREIGN; without it the coin is not drawn
// at all, so the flag also changes the random sequence that follows.
std::string sentence(std::mt19937& rng, int words, bool foreign) {
  std::uniform_int_distribution<int> pick(0, std::size(WORDS) - 1);
  std::uniform_int_distribution<int> pick_foreign(0, std::size(FOREIGN) - 1);
  std::uniform_int_distribution<int> coin(0, 11);
  std::string s;
  for (int i = 0; i < words; ++i) {
    if (i) s += ' ';
    std::string w = foreign && coin(rng) == 0 ? FOREIGN[pick_foreign(rng)] : WORDS[pick(rng)];
    // Capitalises an ASCII first letter ('m' 109 becomes 'M' 77). Words that begin with a
    // multi-byte character are left alone, as changing one byte would break the UTF-8.
    if (i == 0 && w[0] >= 'a' && w[0] <= 'z') w[0] = static_cast<char>(w[0] - 32);
    s += w;
  }
  return s;
}

// The events under test and the size of their text, which the benchmarks use to report bytes per
// second.
struct Fixture {
  EventsTableMap table;
  std::size_t text_bytes = 0;
  Fixture() {
    // A fixed seed, so that runs of the same build search the same text. FIND_BENCH_ASCII counts
    // as set with any value, even 0, and gives different sentences, not the same ones without
    // their accents.
    std::mt19937 rng(12345);
    std::uniform_int_distribution<int> year(2015, 2026), month(1, 12), day(1, 28);
    std::uniform_int_distribution<int> words(3, 9), desc_words(40, 120), sixth(0, 5);
    std::uniform_int_distribution<int> cat(0, std::size(CATEGORIES) - 1);
    std::uniform_int_distribution<int> cal(0, std::size(CALENDARS) - 1);
    for (int i = 0; i < EVENTS; ++i) {
      auto r = std::make_shared<EventData>();
      // FIND_BENCH_ASCII=1 leaves out the non-ASCII words, to time the ASCII path alone.
      const bool foreign = sixth(rng) == 0 && !std::getenv("FIND_BENCH_ASCII");
      r->uid = "bench-" + std::to_string(i);
      r->summary = sentence(rng, words(rng), foreign);
      r->description = sentence(rng, desc_words(rng), foreign);
      r->category = CATEGORIES[cat(rng)];
      r->calendar = CALENDARS[cal(rng)];
      // 12 years of 12 months of 28 days make 4032 possible dates, so a day holds about 25 events.
      const Edate date(month(rng), day(rng), year(rng));
      r->orderby = date;
      // Counts the four searched fields and three more bytes an event; the uid is not in it.
      text_bytes += r->summary.size() + r->description.size() + r->category.size() +
                    r->calendar.size() + 3;
      // Copied first, because r is moved from in the same call that needs the key.
      const std::string uid = r->uid;
      table[date].set(uid, std::move(r));
    }
  }
};

// Built at the first call and shared by all benchmarks. Each calls it before its timed loop, so
// making the 100,000 events is not measured.
Fixture& fixture() {
  static Fixture f;
  return f;
}

// Steady state: the same searcher runs search after search, as in one run
// of the program.
void BM_FindAll(benchmark::State& state, const char* text) {
  Fixture& f = fixture();
  EventSearcher searcher;
  // An untimed search first, so that the loop measures a searcher that has already seen the table.
  std::size_t found = searcher.search(f.table, text, FindMode::All).size();
  for (auto _ : state) {
    auto matches = searcher.search(f.table, text, FindMode::All);
    found = matches.size();
    benchmark::DoNotOptimize(matches.data());
  }
  state.counters["matches"] = static_cast<double>(found);
  state.counters["MB"] = static_cast<double>(f.text_bytes) / 1e6;
  // Takes the whole text as read in each round, whatever the search really touched.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.text_bytes));
}
BENCHMARK_CAPTURE(BM_FindAll, rare_word, "Quarterly Budget Review")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FindAll, common_word, "meeting")->Unit(benchmark::kMillisecond);
// The word is in none of the lists, so no event can match.
BENCHMARK_CAPTURE(BM_FindAll, no_match, "xylophone")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FindAll, non_ascii, "ÉTÉ")->Unit(benchmark::kMillisecond);

// The first search of a run, when nothing lowered is kept yet.
void BM_FindAllFirstSearch(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) {
    // Made inside the loop on purpose: a searcher kept between rounds would no longer be on its
    // first search. Its construction and destruction are timed too.
    EventSearcher searcher;
    auto matches = searcher.search(f.table, "xylophone", FindMode::All);
    benchmark::DoNotOptimize(matches.data());
  }
}
BENCHMARK(BM_FindAllFirstSearch)->Unit(benchmark::kMillisecond);

// The floor: one byte-wise substring search (case-sensitive, no lower-casing)
// over every field of every event, as the search's text is laid out in memory.
void BM_FloorOnePass(benchmark::State& state, const char* text) {
  Fixture& f = fixture();
  // Only the needle is lowered, not the text, so "Meeting" at the start of a summary is not a hit
  // for "meeting". The matches counter can therefore be below that of BM_FindAll.
  const std::string needle = unicode_lower(text);
  std::size_t hits = 0;
  for (auto _ : state) {
    // Reset each round, so the counter reports one pass and not the sum of them all.
    hits = 0;
    for (const auto& [date, day] : f.table)
      for (const auto& [uid, r] : day) {
        // Stops at the first field that matches, so an event counts once and its later fields are
        // not read. Only an event without a match has all four scanned, which makes no_match the
        // full pass.
        const bool hit = std::string_view(r->summary).find(needle) != std::string_view::npos ||
                         std::string_view(r->description).find(needle) != std::string_view::npos ||
                         std::string_view(r->category).find(needle) != std::string_view::npos ||
                         std::string_view(r->calendar).find(needle) != std::string_view::npos;
        hits += hit;
      }
    // Keeps the compiler from dropping the search as unused work.
    benchmark::DoNotOptimize(hits);
  }
  state.counters["matches"] = static_cast<double>(hits);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.text_bytes));
}
BENCHMARK_CAPTURE(BM_FloorOnePass, rare_word, "Quarterly Budget Review")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FloorOnePass, common_word, "meeting")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FloorOnePass, no_match, "xylophone")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FloorOnePass, non_ascii, "ÉTÉ")->Unit(benchmark::kMillisecond);

// The same floor with memmem, for reference.
void BM_FloorMemmem(benchmark::State& state, const char* text) {
  Fixture& f = fixture();
  const std::string needle = unicode_lower(text);
  // Lengths are passed, so neither string needs an ending NUL. The fields are tried in the same
  // order as in BM_FloorOnePass, with the same stop at the first hit.
  auto in = [&](const std::string& s) {
    return memmem(s.data(), s.size(), needle.data(), needle.size()) != nullptr;
  };
  std::size_t hits = 0;
  for (auto _ : state) {
    hits = 0;
    for (const auto& [date, day] : f.table)
      for (const auto& [uid, r] : day)
        hits += in(r->summary) || in(r->description) || in(r->category) || in(r->calendar);
    benchmark::DoNotOptimize(hits);
  }
  state.counters["matches"] = static_cast<double>(hits);
}
BENCHMARK_CAPTURE(BM_FloorMemmem, no_match, "xylophone")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FloorMemmem, common_word, "meeting")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
