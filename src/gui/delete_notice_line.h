#pragma once
// The line a month window shows for a few seconds after an event was
// deleted or cut (with the `undo` setting): `Deleted "Dentist" - Undo
// (Control-z)`, where Undo is a button that undoes as Control-z does. A new
// notice replaces the old one; the line goes when its time is up, at the
// next change of the store (an undo, an edit: Undo would then mean that
// one), or with its window (its timer is cancelled then).
#include <functional>
#include <string>
#include <string_view>

#include "gui/tk/command.h"

namespace mobrin {

// How long a notice stays, in milliseconds.
inline constexpr int DELETE_NOTICE_MS = 8000;

// The words before Undo: `Deleted "Dentist" - ` for a "Delete", `Cut
// "Dentist" - ` for a "Cut"; the summary on one line, cut to a sane length.
std::string delete_notice_text(std::string_view action, std::string_view summary);

class DeleteNoticeLine {
 public:
  // A frame in `parent`, packed at its bottom ahead of `before` while a
  // notice shows; its Undo button runs `on_undo`.
  DeleteNoticeLine(const std::string& parent, const std::string& before, std::function<void()> on_undo);
  ~DeleteNoticeLine();
  DeleteNoticeLine(const DeleteNoticeLine&) = delete;
  DeleteNoticeLine& operator=(const DeleteNoticeLine&) = delete;

  // Shows `text` (already display-safe) for `ms` milliseconds, replacing
  // any notice shown.
  void show(const std::string& text, int ms = DELETE_NOTICE_MS);
  void hide();
  bool shown() const;
  const std::string& path() const { return frame_; }
  const std::string& undo_button() const { return undo_; }
  const std::string& label() const { return label_; }

 private:
  void cancel_timer();

  std::string before_, frame_, label_, undo_;
  std::string after_id_;  // the pending hide, or empty
  tk::CommandScope commands_;
  std::string hide_command_;
};

// Shows the notice for `action` ("Delete", "Cut") of an event with
// `summary` in every open month window; nothing without the undo setting.
void show_delete_notice(std::string_view action, std::string_view summary);
// Hides it in every window (the store changed).
void hide_delete_notices();

}  // namespace mobrin
