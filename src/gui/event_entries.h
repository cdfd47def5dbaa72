#pragma once
// The event entries standing in one month window's day cells: one map from
// each day frame to its entries and the records they show. It makes,
// refills, recolours and forgets entries, and binds their click and key
// actions once on a tag of its own; what an action does is its owner's.
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/value.h"
#include "gui/tk/command.h"
#include "store/edate.h"
#include "store/event_data.h"

namespace mobrin {

class EventEntries {
 public:
  enum Action { EDIT = 0, RETURN_KEY = 1, CUTCOPY = 2 };
  // An entry's action: the entry, its date and record, and for CUTCOPY the
  // pointer's screen position.
  using ActionHandler = std::function<void(Action, const std::string& entry, const Edate&,
                                           const EventDataPtr&, int rootx, int rooty)>;

  // One day cell to fill: its frame, its date and the records it shows, in
  // order; `prefixes` (empty, or one per record) go before the summaries
  // ("09:30 "); `more` events that do not fit get a last line "+N more".
  struct Day {
    std::string frame;
    Edate edate;
    std::vector<EventDataPtr> records;
    std::vector<std::string> prefixes;
    std::size_t more = 0;
  };
  // What a click on a "+N more" line does with its day.
  using MoreHandler = std::function<void(const Edate&)>;

  // `root` is the window's toplevel (its key bindings must work in an entry);
  // `guard` keeps the owner alive while an action runs and drops actions once
  // it is gone.
  EventEntries(std::string root, std::weak_ptr<const void> guard, ActionHandler on_action);
  ~EventEntries();
  EventEntries(const EventEntries&) = delete;
  EventEntries& operator=(const EventEntries&) = delete;

  // Shows exactly `days`' records; cells not named lose their entries.
  void fill(const std::vector<Day>& days);
  // Adds one entry at the bottom of `dayframe`; returns its path.
  std::string add(const std::string& dayframe, const Edate& edate, const EventDataPtr& record);
  // The entry showing `record`, or "" when none.
  std::string entry_for(const EventData& record) const;
  // Colours an entry anew outside a fill, for an edit that changed its category.
  void recolor(const std::string& entry, const std::string& category, const std::string& calendar);
  // Destroys the entry showing `record` (if any) and forgets it.
  void remove(const EventData& record);
  // The record and date shown by entry `path`, or null when it is not ours.
  const EventDataPtr* record_for(const std::string& path, Edate* edate = nullptr) const;
  std::size_t count() const { return entries_.size(); }
  // Number of entries standing in `dayframe`.
  std::size_t in_cell(const std::string& dayframe) const {
    const auto found = cells_.find(dayframe);
    return found == cells_.end() ? 0 : found->second.paths.size();
  }
  // The entries standing in `dayframe`, top to bottom.
  const std::vector<std::string>& in_cell_paths(const std::string& dayframe) const {
    static const std::vector<std::string> none;
    const auto found = cells_.find(dayframe);
    return found == cells_.end() ? none : found->second.paths;
  }
  // While set, the text of entry `path` is being committed with Return: a
  // fill meanwhile shows the stored summary there instead of keeping the
  // text as typing ("" when none is).
  void set_committing(std::string path) { committing_ = std::move(path); }
  // The text shown before the summary in entry `path` ("09:30 "), or "".
  std::string prefix_of(const std::string& path) const;
  // The "+N more" line of `dayframe`, or "" when the cell has none.
  std::string more_line(const std::string& dayframe) const;
  void set_more_handler(MoreHandler handler) { on_more_ = std::move(handler); }
  // Called each time the entries' tag is bound for a click style, so that
  // further bindings (dragging) go on the same tag.
  using TagHook = std::function<void(const std::string& tag, const std::string& clickmode)>;
  void set_tag_hook(TagHook hook) { on_tag_bound_ = std::move(hook); }

  // The colour value for an event: category over calendar, else BG_DEFAULT.
  // Reads the colour settings at each call.
  static Value pick_event_color(const std::string& category, const std::string& calendar);
  // Colours one event entry (needs no window).
  static void colorize_event(const std::string& entry, const std::string& category,
                             const std::string& calendar);
  // Colours one list box item the same way.
  static void colorize_listitem(const std::string& listbox, int index,
                                const std::string& category, const std::string& calendar);

 private:
  struct Style;  // settings read once per fill
  struct Shown {
    Edate edate;
    EventDataPtr record;
    std::string colors;  // the colours a fill gave it, to skip giving them again
    std::string prefix;  // shown before the summary
    std::string summary;  // the summary it was given (the record's may change in place since)
  };
  // The entries standing in a day frame, top to bottom, named e1, e2...
  // with increasing numbers; a fill keeps them for the next one.
  struct Cell {
    std::vector<std::string> paths;
    unsigned last_number = 0;
  };

  void bind_tag(const std::string& clickmode);
  void register_event_actions(const std::string& efld, const Edate& edate, const EventDataPtr& record);
  std::string make(const std::string& dayframe, const Edate& edate, const EventDataPtr& record,
                   const std::string& prefix, Style& style);
  // Puts another event into an entry kept from the former fill; false when
  // its colours or font need a fresh entry.
  bool refill(const std::string& path, const std::string& former_colors, const Edate& edate,
              const EventDataPtr& record, const std::string& prefix, Style& style);
  void make_more_lines(const std::vector<Day>& days, const Style& style);
  void forget_in_cell(const std::string& path);
  void on_event(const std::string& path, Action action, int rootx, int rooty);

  std::string root_;
  std::weak_ptr<const void> guard_;
  ActionHandler on_action_;
  std::unique_ptr<tk::CommandScope> commands_;
  std::string tag_;        // bindtag shared by the window's entries
  std::string tag_mode_;   // clickmode the tag is bound for
  bool tag_bound_ = false;
  std::vector<std::string> tag_commands_;  // edit, return, cut/copy
  std::unordered_map<const EventData*, std::string> by_record_;  // record -> entry
  std::unordered_map<std::string, Shown> entries_;               // entry -> record
  std::unordered_map<std::string, Cell> cells_;                  // day frame -> its entries
  std::unordered_map<std::string, Edate> more_lines_;            // "+N more" label -> its day
  std::string more_command_;
  std::string committing_;  // see set_committing
  MoreHandler on_more_;
  TagHook on_tag_bound_;
};

}  // namespace mobrin
