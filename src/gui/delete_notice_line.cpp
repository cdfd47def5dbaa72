/*
 * Builds a one-row notice from Tk widgets once, then shows and hides it by packing and forgetting
 * its frame. Whether it is up is asked of Tk, not kept in a flag. The state shared between calls
 * is the id of the pending hide, which showing, hiding and destruction all cancel first, so a line
 * has at most one timer. The free functions at the end pass a notice or a hide to the open month
 * windows that have such a line.
 */
#include "gui/delete_notice_line.h"

#include "config/attribute_proxy.h"
#include "config/setting_keys.h"
#include "gui/month_window.h"
#include "gui/styling.h"
#include "gui/tk/interp.h"
#include "gui/undo_keys.h"
#include "store/view_notices.h"

namespace mobrin {

std::string delete_notice_text(std::string_view action, std::string_view summary) {
  // Only the exact word "Cut" is told apart; any other action reads "Deleted".
  const char* done = action == "Cut" ? "Cut" : "Deleted";
  return std::string(done) + " \"" + fixTkBMP(one_line_summary(summary)) + "\" - ";
}

// Under "." the path is ".deletenotice", as plain appending would give two dots. The frame stays
// unpacked, so nothing shows before show().
DeleteNoticeLine::DeleteNoticeLine(const std::string& parent, const std::string& before,
                                   std::function<void()> on_undo)
    : before_(before), frame_(parent == "." ? ".deletenotice" : parent + ".deletenotice") {
  tk::Interp& in = tk::Interp::current();
  label_ = frame_ + ".text";
  undo_ = frame_ + ".undo";
  const std::string keys = frame_ + ".keys";
  const char* bg = "#e7f0fb";
  in.call({"frame", frame_, "-background", bg});
  in.call({"label", label_, "-background", bg, "-foreground", "black", "-padx", 0});
  // Flat and coloured as a link: the one word a click acts on.
  in.call({"button", undo_, "-text", "Undo", "-relief", "flat", "-borderwidth", 0, "-padx", 1, "-pady", 0,
           "-background", bg, "-foreground", "#0645ad", "-activebackground", "#cfe0f7", "-activeforeground",
           "#0645ad", "-cursor", "hand2", "-command", commands_.add([on_undo = std::move(on_undo)](tk::Call&) {
             on_undo();
           })});
  in.call({"label", keys, "-text", "(Control-z)", "-background", bg, "-foreground", "black", "-padx", 0});
  for (const std::string& w : {label_, undo_, keys}) {
    tryfontconfig(w, Configs.get(setting::controlsfont));
    in.call({"pack", w, "-side", "left"});
  }
  // The timer has fired, so its id is dropped first and hide() has nothing to cancel.
  hide_command_ = commands_.add([this](tk::Call&) {
    after_id_.clear();
    hide();
  });
}

DeleteNoticeLine::~DeleteNoticeLine() {
  if (!tk::Interp::exists()) return;
  cancel_timer();
}

void DeleteNoticeLine::cancel_timer() {
  if (after_id_.empty()) return;
  tk::Interp::current().try_call({"after", "cancel", after_id_});
  after_id_.clear();
}

void DeleteNoticeLine::show(const std::string& text, int ms) {
  tk::Interp& in = tk::Interp::current();
  // Without this, a notice replaced after 5 of its 8 seconds would take the new one down 3 seconds
  // later.
  cancel_timer();
  in.call({label_, "configure", "-text", text});
  // An empty manager means not packed; a line already up keeps its place and changes only its
  // text.
  if (in.call({"winfo", "manager", frame_}).empty()) {
    if (in.exists(before_)) in.call({"pack", frame_, "-side", "bottom", "-fill", "x", "-before", before_});
    else in.call({"pack", frame_, "-side", "bottom", "-fill", "x"});
  }
  after_id_ = in.call({"after", ms, hide_command_});
}

void DeleteNoticeLine::hide() {
  cancel_timer();
  tk::Interp& in = tk::Interp::current();
  if (in.exists(frame_)) in.try_call({"pack", "forget", frame_});
}

bool DeleteNoticeLine::shown() const {
  tk::Interp& in = tk::Interp::current();
  // Existence is tested first because winfo manager raises an error for a missing window.
  return in.exists(frame_) && !in.call({"winfo", "manager", frame_}).empty();
}

void show_delete_notice(std::string_view action, std::string_view summary) {
  if (!undo_enabled()) return;
  const std::string text = delete_notice_text(action, summary);
  for (const MonthWindowPtr& w : OpenMonthWindows)
    if (DeleteNoticeLine* line = w->delete_notice()) line->show(text);
}

void hide_delete_notices() {
  for (const MonthWindowPtr& w : OpenMonthWindows)
    if (DeleteNoticeLine* line = w->delete_notice()) line->hide();
}

}  // namespace mobrin
