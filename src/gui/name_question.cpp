/*
 * Asks for one name in a dialog that lives entirely inside its constructor: the widgets and
 * bindings are made, then run() waits there, so the object ask_name receives has already had its
 * answer or been closed. OK and Return pass the text through the spec's check and store it before
 * destroying the dialog. Cancel and Escape destroy it with the answer still unset.
 */
#include "gui/name_question.h"

#include "base/names.h"
#include "config/attribute_proxy.h"
#include "config/setting_keys.h"
#include "gui/styling.h"
#include "gui/tk/message_box.h"
#include "gui/tk/variable.h"

namespace mobrin {

namespace {

class NameQuestion : public Dialog {
 public:
  explicit NameQuestion(const NameQuestionSpec& spec) : Dialog(true), spec_(spec) {
    tk::Interp& in = tk::Interp::current();
    root = spec.parent;
    make_toplevel(spec.parent, "name");
    in.call({"wm", "title", dialogwin, spec.title});
    try_set_window_icon(dialogwin);
    const Value& bg = Configs.get(setting::eventdialogbg);
    trybgconfig(dialogwin, bg);

    const std::string prompt = dialogwin + ".prompt";
    in.call({"label", prompt, "-text", spec.prompt, "-anchor", "w"});
    in.call({"pack", prompt, "-side", "top", "-fill", "x", "-padx", 8, "-pady", 4});
    trybgconfig(prompt, bg);

    // Made before the entry that names it, and kept as a member because the entry is tied to it
    // for as long as the dialog is open.
    text_ = std::make_unique<tk::Variable>(in, spec.initial);
    entry_ = dialogwin + ".name";
    in.call({"entry", entry_, "-width", 40, "-textvariable", text_->name()});
    in.call({"pack", entry_, "-side", "top", "-fill", "x", "-padx", 8, "-pady", 4});
    // With the whole text selected, the first key typed replaces it.
    in.call({entry_, "selection", "range", 0, "end"});

    const std::string toolbar = dialogwin + ".toolbar";
    in.call({"frame", toolbar});
    in.call({"pack", toolbar, "-side", "bottom", "-fill", "x"});
    trybgconfig(toolbar, bg);
    const std::string ok = toolbar + ".ok", cancel = toolbar + ".cancel";
    in.call({"button", ok, "-text", "OK", "-width", 8, "-command", add_command([this] { onOk(); })});
    in.call({"button", cancel, "-text", "Cancel", "-width", 8, "-command", add_command([this] { destroy(); })});
    in.call({"pack", ok, "-side", "left", "-padx", 8, "-pady", 4});
    in.call({"pack", cancel, "-side", "right", "-padx", 8, "-pady", 4});
    // Return in the entry is OK and Escape is Cancel, whatever the keyboard setting.
    in.call({"bind", entry_, "<Return>", add_command([this] { onOk(); })});
    in.call({"bind", dialogwin, "<Escape>", add_command([this] { destroy(); })});
    in.try_call({"focus", entry_});
    run();
  }

  // Once the interpreter is gone, the variable is let go of undeleted, so that its destructor does
  // not run without one.
  ~NameQuestion() override {
    if (!tk::Interp::exists()) (void)text_.release();
  }

  // Set by onOk alone; an accepted empty text is still an answer, distinct from nullopt.
  std::optional<std::string> answer;

 private:
  void onOk() {
    const std::string name = text_->get();
    // Without a check in the spec every text is accepted, the empty one included.
    const std::string problem = spec_.problem ? spec_.problem(name) : std::string();
    if (!problem.empty()) {
      tk::MessageBoxSpec box;
      box.type = "ok";
      box.icon = "error";
      box.title = spec_.title;
      box.message = problem;
      box.parent = dialogwin;
      tk::message_box(tk::Interp::current(), box);
      // Events run while the box is up, so the dialog may have been closed by the time it returns.
      if (is_open()) tk::Interp::current().try_call({"focus", entry_});
      return;
    }
    answer = name;
    destroy();
  }

  // A reference, not a copy: the caller's spec must outlive the dialog.
  const NameQuestionSpec& spec_;
  std::unique_ptr<tk::Variable> text_;
  std::string entry_;
};

}  // namespace

std::optional<std::string> ask_name(const NameQuestionSpec& spec) {
  NameQuestion question(spec);
  return question.answer;
}

}  // namespace mobrin
