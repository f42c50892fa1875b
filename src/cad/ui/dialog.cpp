/*
 * Keeps a modal dialog's state: the controls it owns in the order they were added, tool tips,
 * focus, size, end result and hidden flag. Lookups by id scan the controls one by one, and typed
 * access throws std::logic_error on a missing id or a control of the wrong kind. Logging and
 * events reach the user interface only while ui_ is set, that is while the dialog runs.
 */
#include "cad/ui/dialog.h"

#include <algorithm>
#include <stdexcept>

#include "cad/ui/user_interface.h"

namespace cad::ui {

namespace {
// Ids the dialog hands out to controls given none: above what templates use.
constexpr int kFirstAutoId = 60001;
}  // namespace

Dialog::Dialog(int templateId, std::string title, std::string heading)
    : templateId_(templateId), title_(std::move(title)), heading_(std::move(heading)) {}

// An explicit id must be unique and is checked before ownership is taken, so a throw leaves the
// dialog unchanged. The back pointer is what lets the control reach notify.
void Dialog::adopt(std::unique_ptr<Control> control) {
    if (control->id_ == kAutoId) {
        control->id_ = freeId();
    } else if (find(control->id_)) {
        throw std::logic_error("dialog " + std::to_string(templateId_) + ": control id " +
                               std::to_string(control->id_) + " used twice");
    }
    control->dialog_ = this;
    controls_.push_back(std::move(control));
}

// Counts up from kFirstAutoId past every id in use: with 60001 and 60002 taken it returns 60003.
// Each call rescans all the controls.
int Dialog::freeId() const {
    int id = kFirstAutoId;
    while (find(id)) ++id;
    return id;
}

Control* Dialog::find(int id) const {
    for (const auto& control : controls_) {
        if (control->id() == id) return control.get();
    }
    return nullptr;
}

Control& Dialog::control(int id) const {
    Control* found = find(id);
    if (!found) {
        throw std::logic_error("dialog " + std::to_string(templateId_) + " has no control " +
                               std::to_string(id));
    }
    return *found;
}

void Dialog::wrongType(int id) const {
    throw std::logic_error("dialog " + std::to_string(templateId_) + ": control " +
                           std::to_string(id) + " is not of the kind asked for");
}

int Dialog::check(int id) const {
    const Control& c = control(id);
    if (const auto* radio = dynamic_cast<const RadioButton*>(&c)) return radio->isChecked() ? 1 : 0;
    return get<CheckBox>(id).check();
}

void Dialog::setCheck(int id, int state) {
    Control& c = control(id);
    if (auto* radio = dynamic_cast<RadioButton*>(&c)) {
        radio->setChecked(state != 0);
        return;
    }
    get<CheckBox>(id).setCheck(state);
}

// Radio buttons outside first..last are left untouched. If id lies outside the range, every radio
// button in it ends up cleared.
void Dialog::checkRadioButton(int first, int last, int id) {
    for (const auto& control : controls_) {
        auto* radio = dynamic_cast<RadioButton*>(control.get());
        if (radio && radio->id() >= first && radio->id() <= last) radio->setChecked(radio->id() == id);
    }
}

int Dialog::checkedRadioButton(int first, int last) const {
    for (const auto& control : controls_) {
        const auto* radio = dynamic_cast<const RadioButton*>(control.get());
        if (radio && radio->id() >= first && radio->id() <= last && radio->isChecked()) return radio->id();
    }
    return 0;
}

void Dialog::clearRadioGroup(const RadioButton& checked) {
    for (const auto& control : controls_) {
        auto* radio = dynamic_cast<RadioButton*>(control.get());
        // Compared by address, so the clicked button itself is never cleared; radio buttons of
        // other groups are left alone.
        if (radio && radio != &checked && radio->group() == checked.group()) radio->setChecked(false);
    }
}

std::string Dialog::toolTip(int id) const {
    const auto it = toolTips_.find(id);
    return it == toolTips_.end() ? std::string() : it->second;
}

void Dialog::setFocus(int id) {
    if (id == focus_) return;
    Control* old = find(focus_);
    focus_ = id;  // first, so that a handler of the leave sees where the focus went
    if (old) old->onKillFocus();
    // If onKillFocus moved the focus elsewhere, focus_ no longer equals id and the new control is
    // not told that it gained the focus.
    if (Control* now = find(id); now && focus_ == id) now->onSetFocus();
}

void Dialog::setSize(Size size) {
    // Each side is clamped on its own: a minimum of 400x300 and a request of 350x500 give 400x500.
    size_.width = std::max(size.width, minimum_.width);
    size_.height = std::max(size.height, minimum_.height);
}

void Dialog::endDialog(int result) {
    ended_ = true;
    result_ = result;
}

void Dialog::endForPick(int request) {
    pickRequest_ = request;
    endDialog(kPickResult);
}

Dialog::PickScope::PickScope(Dialog& dialog) : dialog_(dialog) {
    // The dialog stays hidden as long as the scope object lives. The destructor shows it again
    // even when the handler leaves by an exception.
    dialog_.hidden_ = true;
    dialog_.log("\nDialog " + std::to_string(dialog_.templateId_) + " hidden for input in the drawing.");
}

Dialog::PickScope::~PickScope() {
    dialog_.hidden_ = false;
    dialog_.log("\nDialog " + std::to_string(dialog_.templateId_) + " shown again.");
}

UserInterface& Dialog::ui() const {
    if (!ui_) throw std::logic_error("dialog " + std::to_string(templateId_) + " is not running");
    return *ui_;
}

void Dialog::log(std::string_view text) const {
    if (ui_) ui_->console().write(text);
}

void Dialog::beep() const { log("\n(beep)"); }

void Dialog::notify(Event& event) {
    if (ui_) onCommand(event);
}

}  // namespace cad::ui
