// Event entries in the day cells: the fill of a viewed month, single
// additions, colours and the entries' click and key bindings.
//
// A page turn fills the cells again with entries that already stand there
// wherever it can, because Tk makes an X input context for every new entry
// (figures in docs/PERFORMANCE.md). A kept entry gets one configure, one delete and one insert; a new one one
// `entry` call with all options, one insert and one bindtags (the bindings
// live once on a per-window tag); a fill packs its new entries with one
// call and destroys those left over with one call. Settings are read once
// per fill; a missing one is read again for each entry so that its warning
// line still comes once per entry.
#include <tcl.h>

#include <algorithm>
#include <unordered_map>

#include "base/platform.h"
#include "config/attribute_proxy.h"
#include "config/setting_keys.h"
#include "gui/event_colors.h"
#include "gui/event_entries.h"
#include "gui/kept_typing.h"
#include "gui/styling.h"
#include "gui/tk/interp.h"
#include "gui/tk/value_obj.h"

namespace mobrin {
namespace {

// The number of entry `path`, named <dayframe>.e<number>.
unsigned number_of(const std::string& path) {
  return static_cast<unsigned>(std::stoul(path.substr(path.rfind(".e") + 2)));
}

// A key naming an entry's colour pair: what a fill gave it, and which pairs
// Tk refused in one call.
std::string colors_key(const SplitColor& colors) {
  return repr(colors.bg) + '\x1f' + repr(colors.fg);
}

// A setting read once for a whole fill.
class FillSetting {
 public:
  explicit FillSetting(std::string_view key) : key_(key), present_(Configs.has(key)) {
    if (present_) value_ = Configs.get(key);
  }
  // The value; a missing setting is read again so that it warns at each use.
  const Value& read() const { return present_ ? value_ : Configs.get(key_); }
  const Value& cached() const { return value_; }

 private:
  std::string_view key_;
  bool present_;
  Value value_;
};

std::string text_of(const Value& v) { return v.is_text() ? v.as_text() : std::string(); }

// Insert-cursor colour: the foreground value; one Tk refuses (already
// reported for -foreground) gives the default cursor colour silently.
void set_insertbackground(const std::string& entry, const Value& fg) {
  if (fg.is_empty()) return;
  tk::Interp& in = tk::Interp::current();
  if (!in.try_call({entry, "configure", "-insertbackground", tk::value_word(fg)}))
    in.try_call({entry, "configure", "-insertbackground", FG_DEFAULT});
}

// On Android in touch mode entries are read-only and keep their colour.
void make_readonly_for_touch(const std::string& entry, const Value& bg) {
  tk::Interp& in = tk::Interp::current();
  if (!bg.is_empty()) in.try_call({entry, "configure", "-readonlybackground", tk::value_word(bg)});
  in.try_call({entry, "configure", "-state", "readonly"});
}

// Destroys entries with one call.
void destroy_entries(const std::vector<std::string>& paths) {
  if (paths.empty()) return;
  tk::Words words{"destroy"};
  words.reserve(paths.size() + 1);
  for (const auto& path : paths) words.emplace_back(path);
  tk::Interp::current().call(words);
}

const char* const ENTRY_SEQUENCES[] = {"<Double-1>",         "<Return>",  "<Button-1>",
                                       "<Button-3>", "<Control-Button-1>", "<Button-2>"};

}  // namespace

struct EventEntries::Style {
  FillSetting daysfont{setting::daysfont};
  FillSetting category_colors{setting::category_colors};
  FillSetting category_ignorecase{setting::category_ignorecase};
  FillSetting calendar_colors{setting::calendar_colors};
  FillSetting clickmode{setting::clickmode};
  // Cancelled events (STATUS:CANCELLED) are drawn struck through.
  bool strike_cancelled = Configs.has(setting::importexport) && Configs.get(setting::importexport).truthy();
  EventColorChooser chooser{category_colors.cached(), category_ignorecase.cached().truthy()};
  tk::Obj font = tk::value_obj(daysfont.cached());
  // Colour pairs for which the one-call creation was refused by Tk.
  std::unordered_map<std::string, bool> refused;
  std::vector<std::string> to_pack;     // a fill packs its new entries in one call
  std::vector<std::string> to_destroy;  // and destroys those left over in one
  tk::Obj struck_font_;                 // made by the first struck entry of a fill

  bool struck(const EventData& record) const {
    if (!strike_cancelled || !record.veventobj) return false;
    const ical::Property* status = record.veventobj->find("STATUS");
    return status && iequals(status->value(), "CANCELLED");
  }

  // The entries' font with overstrike: the same font as Tk resolves it, so
  // a struck entry is as wide and high as the others. Made once per fill.
  const tk::Obj& struck_font() {
    if (!struck_font_.get()) {
      tk::Interp& in = tk::Interp::current();
      tk::Obj actual;
      if (!daysfont.cached().is_empty()) {
        try {
          actual = in.call_obj({"font", "actual", font});
        } catch (const tk::TclError&) {
          // A font Tk refuses has been reported; the default is struck instead.
        }
      }
      if (!actual.get()) actual = in.call_obj({"font", "actual", "TkTextFont"});
      Tcl_Obj* list = Tcl_DuplicateObj(actual.get());
      Tcl_ListObjAppendElement(nullptr, list, Tcl_NewStringObj("-overstrike", -1));
      Tcl_ListObjAppendElement(nullptr, list, Tcl_NewIntObj(1));
      struck_font_ = tk::Obj(list);
    }
    return struck_font_;
  }

  // The key of an entry's look: its colours, and whether it is struck.
  std::string look_key(const SplitColor& colors, bool strike) const {
    return strike ? colors_key(colors) + "\x1fstruck" : colors_key(colors);
  }

  Value pick(const EventData& record) {
    // Missing settings warn once per entry, as a plain read would.
    category_colors.read();
    category_ignorecase.read();
    return chooser.pick(record.category, record.calendar,
                        [this]() -> const Value& { return calendar_colors.read(); });
  }
};

EventEntries::EventEntries(std::string root, std::weak_ptr<const void> guard,
                           ActionHandler on_action)
    : root_(std::move(root)),
      guard_(std::move(guard)),
      on_action_(std::move(on_action)),
      commands_(std::make_unique<tk::CommandScope>()) {
  static unsigned long serial = 0;
  tag_ = "MobrinEvents" + std::to_string(++serial);
}

EventEntries::~EventEntries() {
  if (!tk::Interp::exists()) {
    // Tcl is already gone (end of the process): nothing of ours is left in it.
    (void)commands_.release();
    return;
  }
  for (const char* seq : ENTRY_SEQUENCES) tk::Interp::current().try_call({"bind", tag_, seq, ""});
}

void EventEntries::fill(const std::vector<Day>& days) {
  Style style;
  bind_tag(text_of(style.clickmode.cached()));
  // Read-only touch entries would refuse the new text: those are made anew.
  const bool keep_entries = !(RunningOnAndroid && text_of(style.clickmode.cached()) == "touch");
  for (const auto& [label, date] : more_lines_) style.to_destroy.push_back(label);
  more_lines_.clear();
  // Typing not yet committed goes back into the entry that shows its event
  // after the fill (a calendar read again replaces every record of it).
  KeptTyping typing;
  if (!entries_.empty()) {
    const std::string focus = tk::Interp::current().call({"focus"});
    for (const auto& [path, shown] : entries_)
      if (path != committing_)
        typing.note(path, *shown.record, {shown.prefix + shown.summary, shown.prefix + shown.record->summary},
                    focus);
  }
  std::unordered_map<std::string, Cell> former = std::move(cells_);
  std::unordered_map<std::string, Shown> former_entries = std::move(entries_);
  cells_.clear();
  entries_.clear();
  by_record_.clear();
  std::vector<std::string> kept;  // entries filled again, to check the focus
  for (const Day& day : days) {
    if (day.records.empty()) continue;
    static const std::string no_prefix;
    auto prefix = [&](std::size_t i) -> const std::string& {
      return i < day.prefixes.size() ? day.prefixes[i] : no_prefix;
    };
    std::vector<std::string> pool;
    if (auto was = former.find(day.frame); was != former.end()) {
      if (keep_entries) pool = std::move(was->second.paths);
      else style.to_destroy.insert(style.to_destroy.end(), was->second.paths.begin(), was->second.paths.end());
      former.erase(was);
    }
    Cell& cell = cells_[day.frame];
    std::size_t used = 0;
    for (std::size_t i = 0; i < day.records.size(); ++i) {
      const EventDataPtr& record = day.records[i];
      if (used < pool.size()) {
        const auto was = former_entries.find(pool[used]);
        const std::string& colors = was == former_entries.end() ? std::string() : was->second.colors;
        if (refill(pool[used], colors, day.edate, record, prefix(i), style)) {
          if (!typing.empty()) typing.restore(pool[used], *record);
          kept.push_back(pool[used]);
          cell.paths.push_back(pool[used]);
          cell.last_number = number_of(pool[used++]);
          continue;
        }
        // Refused: this cell's remaining entries are made anew, so that
        // the new ones stack below the kept ones in order.
        destroy_entries({pool.begin() + static_cast<std::ptrdiff_t>(used), pool.end()});
        pool.resize(used);
      }
      const std::string made = make(day.frame, day.edate, record, prefix(i), style);
      if (!typing.empty()) typing.restore(made, *record);
    }
    style.to_destroy.insert(style.to_destroy.end(), pool.begin() + static_cast<std::ptrdiff_t>(used),
                            pool.end());
  }
  for (auto& [frame, cell] : former)
    style.to_destroy.insert(style.to_destroy.end(), cell.paths.begin(), cell.paths.end());
  destroy_entries(style.to_destroy);
  if (!style.to_pack.empty()) {
    tk::Words words{"pack"};
    words.reserve(style.to_pack.size() + 5);
    for (const auto& path : style.to_pack) words.emplace_back(path);
    for (const char* w : {"-side", "top", "-fill", "x"}) words.emplace_back(w);
    tk::Interp::current().call(words);
  }
  make_more_lines(days, style);
  // A fresh entry never has the focus; a kept one that had it gives it up,
  // so typing does not go on in an entry that now shows another event.
  if (!kept.empty()) {
    const std::string focus = tk::Interp::current().call({"focus"});
    if (std::find(kept.begin(), kept.end(), focus) != kept.end())
      tk::Interp::current().try_call({"focus", root_});
  }
  typing.give_back_focus();
}

void EventEntries::make_more_lines(const std::vector<Day>& days, const Style& style) {
  tk::Interp& in = tk::Interp::current();
  for (const Day& day : days) {
    if (day.more == 0) continue;
    if (more_command_.empty())
      more_command_ = commands_->add_binding(
          [this](tk::Call& c) {
            const auto found = more_lines_.find(c.arg(0));
            if (found == more_lines_.end() || !on_more_) return;
            const Edate date = found->second;  // the handler may refill the cells
            on_more_(date);
          },
          {"%W"}, guard_);
    // Below the cell's entries, in the entries' font, never taken for one.
    const std::string label = day.frame + ".more";
    // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) about "+" + string.
    std::string text = "+";
    text += std::to_string(day.more);
    text += " more";
    in.call({"label", label, "-text", text, "-anchor", "w",
             "-padx", 2, "-pady", 0});
    if (!style.daysfont.cached().is_empty()) in.try_call({label, "configure", "-font", style.font});
    in.call({"pack", label, "-side", "top", "-fill", "x"});
    in.call({"bind", label, "<Button-1>", more_command_});
    more_lines_[label] = day.edate;
  }
}

std::string EventEntries::more_line(const std::string& dayframe) const {
  const std::string label = dayframe + ".more";
  return more_lines_.count(label) ? label : std::string();
}

std::string EventEntries::prefix_of(const std::string& path) const {
  const auto found = entries_.find(path);
  return found == entries_.end() ? std::string() : found->second.prefix;
}

bool EventEntries::refill(const std::string& path, const std::string& former_colors,
                          const Edate& edate, const EventDataPtr& record,
                          const std::string& prefix, Style& style) {
  tk::Interp& in = tk::Interp::current();
  const Value& font = style.daysfont.read();
  const SplitColor colors = split_event_color(style.pick(*record));
  // Only what the one-call creation would set in full is set again here;
  // anything else is left to a fresh entry and its option-by-option path.
  const bool strike = style.struck(*record);
  const std::string combo = style.look_key(colors, strike);
  if (font.is_empty() || colors.bg.is_empty() || colors.fg.is_empty() || style.refused.count(combo))
    return false;
  // The font is the same for every fill; the colours often are too.
  if (combo != former_colors) {
    const tk::Obj fg = tk::value_obj(colors.fg);
    if (!in.try_call({path, "configure", "-font", strike ? style.struck_font() : style.font, "-background",
                      tk::value_word(colors.bg), "-foreground", fg, "-insertbackground", fg})) {
      style.refused[combo] = true;
      return false;
    }
  }
  // Deleting all the text also clears the selection and scrolls back to the
  // start; the insert then leaves the cursor at the end, as in a new entry.
  in.call({path, "delete", 0, "end"});
  in.call({path, "insert", 0, fixTkBMP(prefix + record->summary)});
  by_record_[record.get()] = path;
  entries_[path] = Shown{edate, record, combo, prefix, record->summary};
  return true;
}

std::string EventEntries::add(const std::string& dayframe, const Edate& edate,
                              const EventDataPtr& record) {
  Style style;
  bind_tag(text_of(style.clickmode.cached()));
  const std::string path = make(dayframe, edate, record, std::string(), style);
  tk::Interp::current().call({"pack", path, "-side", "top", "-fill", "x"});
  return path;
}

std::string EventEntries::make(const std::string& dayframe, const Edate& edate,
                               const EventDataPtr& record, const std::string& prefix,
                               Style& style) {
  tk::Interp& in = tk::Interp::current();
  // Named by its place in the cell, not by a count over the whole run: Tk
  // keeps every window name it has seen for good, so names that never repeat
  // would grow memory with every page turn.
  Cell& cell = cells_[dayframe];
  const std::string path = dayframe + ".e" + std::to_string(++cell.last_number);
  cell.paths.push_back(path);
  const Value& font = style.daysfont.read();
  const SplitColor colors = split_event_color(style.pick(*record));
  const std::string clickmode = text_of(style.clickmode.read());

  const bool strike = style.struck(*record);
  const std::string combo = style.look_key(colors, strike);
  bool made = false;
  if (!style.refused.count(combo)) {
    tk::Words words{"entry", path, "-relief", "ridge"};
    if (strike) {
      words.emplace_back("-font");
      words.emplace_back(style.struck_font());
    } else if (!font.is_empty()) {
      words.emplace_back("-font");
      words.emplace_back(style.font);
    }
    if (RunningOnMacOS) {
      words.emplace_back("-highlightthickness");
      words.emplace_back(0);
    }
    if (!colors.bg.is_empty()) {
      words.emplace_back("-background");
      words.emplace_back(tk::value_word(colors.bg));
    }
    if (!colors.fg.is_empty()) {
      const tk::Obj fg = tk::value_obj(colors.fg);
      words.emplace_back("-foreground");
      words.emplace_back(fg);
      words.emplace_back("-insertbackground");
      words.emplace_back(fg);
    }
    made = in.try_call(words);
    if (!made) style.refused[combo] = true;
  }
  if (!made) {
    // Some value was refused: build it option by option so each refused
    // value falls back to its default with its own report.
    if (in.exists(path)) in.call({"destroy", path});
    in.call({"entry", path, "-relief", "ridge"});
    tryfontconfig(path, font);
    if (strike) in.try_call({path, "configure", "-font", style.struck_font()});
    if (RunningOnMacOS) in.call({path, "configure", "-highlightthickness", 0});
    trybgconfig(path, colors.bg);
    tryfgconfig(path, colors.fg);
    set_insertbackground(path, colors.fg);
  }
  in.call({path, "insert", 0, fixTkBMP(prefix + record->summary)});
  if (RunningOnAndroid && clickmode == "touch") make_readonly_for_touch(path, colors.bg);
  register_event_actions(path, edate, record);
  if (made) entries_[path].colors = combo;
  entries_[path].prefix = prefix;
  entries_[path].summary = record->summary;
  style.to_pack.push_back(path);
  return path;
}

void EventEntries::register_event_actions(const std::string& efld, const Edate& edate,
                                    const EventDataPtr& record) {
  // The entry's own tag first, then the window's event tag, then Tk's
  // entry behaviour and the toplevel (whose keys must work in an entry).
  tk::Interp::current().call({"bindtags", efld, tk::list_obj({efld, tag_, "Entry", root_, "all"})});
  by_record_[record.get()] = efld;
  entries_[efld] = Shown{edate, record, {}, {}, record->summary};
}

void EventEntries::bind_tag(const std::string& clickmode) {
  if (tag_bound_ && clickmode == tag_mode_) return;
  tk::Interp& in = tk::Interp::current();
  if (tag_commands_.empty()) {
    // A dialog opened by the action may destroy the entry (Delete, Cut): Tk
    // must then not go on to the Entry class bindings of a dead widget.
    auto stop_if_gone = [](tk::Call& c) { c.stop = !tk::Interp::current().exists(c.arg(0)); };
    tag_commands_.push_back(commands_->add_binding(
        [this, stop_if_gone](tk::Call& c) {
          on_event(c.arg(0), EDIT, 0, 0);
          stop_if_gone(c);
        },
        {"%W"}, guard_));
    tag_commands_.push_back(commands_->add_binding(
        [this](tk::Call& c) { on_event(c.arg(0), RETURN_KEY, 0, 0); }, {"%W"}, guard_));
    tag_commands_.push_back(commands_->add_binding(
        [this, stop_if_gone](tk::Call& c) {
          on_event(c.arg(0), CUTCOPY, c.arg_int(1), c.arg_int(2));
          stop_if_gone(c);
        },
        {"%W", "%X", "%Y"}, guard_));
  }
  for (const char* seq : ENTRY_SEQUENCES) in.call({"bind", tag_, seq, ""});
  if (clickmode == "mouse") {
    in.call({"bind", tag_, "<Double-1>", tag_commands_[EDIT]});
    in.call({"bind", tag_, "<Return>", tag_commands_[RETURN_KEY]});
  } else if (clickmode == "touch") {
    in.call({"bind", tag_, "<Button-1>", tag_commands_[EDIT]});
  }
  in.call({"bind", tag_, "<Button-3>", tag_commands_[CUTCOPY]});
  if (RunningOnMacOS || RunningOnAndroid) {
    in.call({"bind", tag_, "<Control-Button-1>", tag_commands_[CUTCOPY]});
    in.call({"bind", tag_, "<Button-2>", tag_commands_[CUTCOPY]});
  }
  tag_mode_ = clickmode;
  tag_bound_ = true;
  if (on_tag_bound_) on_tag_bound_(tag_, clickmode);
}

void EventEntries::on_event(const std::string& path, Action action, int rootx, int rooty) {
  const auto found = entries_.find(path);
  if (found == entries_.end()) return;
  // A copy: the handler's dialog may destroy the entry and erase it here.
  const Shown shown = found->second;
  on_action_(action, path, shown.edate, shown.record, rootx, rooty);
}

std::string EventEntries::entry_for(const EventData& record) const {
  const auto found = by_record_.find(&record);
  return found == by_record_.end() ? std::string() : found->second;
}

void EventEntries::remove(const EventData& record) {
  const auto found = by_record_.find(&record);
  if (found == by_record_.end()) return;
  const std::string path = found->second;
  by_record_.erase(found);
  entries_.erase(path);
  forget_in_cell(path);
  tk::Interp::current().try_call({"destroy", path});
}

void EventEntries::recolor(const std::string& entry, const std::string& category,
                           const std::string& calendar) {
  colorize_event(entry, category, calendar);
  // The next fill cannot trust the colours it gave, and gives them again.
  if (const auto found = entries_.find(entry); found != entries_.end()) found->second.colors.clear();
}

void EventEntries::forget_in_cell(const std::string& path) {
  const auto cell = cells_.find(path.substr(0, path.rfind('.')));
  if (cell == cells_.end()) return;
  std::erase(cell->second.paths, path);
  // The next entry of the cell takes the number after its last one, so
  // names stay few however often entries come and go.
  cell->second.last_number = cell->second.paths.empty() ? 0 : number_of(cell->second.paths.back());
}

const EventDataPtr* EventEntries::record_for(const std::string& path, Edate* edate) const {
  const auto found = entries_.find(path);
  if (found == entries_.end()) return nullptr;
  if (edate) *edate = found->second.edate;
  return &found->second.record;
}

Value EventEntries::pick_event_color(const std::string& category, const std::string& calendar) {
  const Value& category_colors = Configs.get(setting::category_colors);
  const bool ignorecase = Configs.get(setting::category_ignorecase).truthy();
  const EventColorChooser chooser(category_colors, ignorecase);
  return chooser.pick(category, calendar,
                      []() -> const Value& { return Configs.get(setting::calendar_colors); });
}

void EventEntries::colorize_event(const std::string& entry, const std::string& category,
                                  const std::string& calendar) {
  const SplitColor colors = split_event_color(pick_event_color(category, calendar));
  trybgconfig(entry, colors.bg);
  tryfgconfig(entry, colors.fg);
  set_insertbackground(entry, colors.fg);
  if (RunningOnAndroid && text_of(Configs.get(setting::clickmode)) == "touch")
    make_readonly_for_touch(entry, colors.bg);
}

void EventEntries::colorize_listitem(const std::string& listbox, int index,
                                     const std::string& category, const std::string& calendar) {
  const SplitColor colors = split_event_color(pick_event_color(category, calendar));
  trybgitemconfig(listbox, index, colors.bg);
  tryfgitemconfig(listbox, index, colors.fg);
}

}  // namespace mobrin
