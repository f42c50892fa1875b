#include "cad/ui/controls.h"

#include <algorithm>
#include <cstdio>

#include "cad/ui/dialog.h"
#include "cad/ui/text.h"
#include "cad/ui/user_interface.h"

namespace cad::ui {

std::string_view kindName(ControlKind kind) {
    switch (kind) {
        case ControlKind::Static: return "static";
        case ControlKind::Edit: return "edit";
        case ControlKind::CheckBox: return "check-box";
        case ControlKind::RadioButton: return "radio";
        case ControlKind::Button: return "button";
        case ControlKind::ComboBox: return "combo";
        case ControlKind::ListBox: return "list";
        case ControlKind::Spin: return "spin";
        case ControlKind::TreeList: return "tree-list";
        case ControlKind::Link: return "link";
        case ControlKind::ColourSwatch: return "colour";
        case ControlKind::GroupBox: return "group";
    }
    return "control";
}

Colours coloursOf(ColourState state) {
    switch (state) {
        case ColourState::Valid: return {{0, 0, 0}, {255, 255, 255}};
        case ColourState::Invalid: return {{255, 0, 0}, {255, 255, 160}};
        case ColourState::Disabled: return {{109, 109, 109}, {200, 200, 200}};
    }
    return {};
}

std::string_view colourStateName(ColourState state) {
    switch (state) {
        case ColourState::Valid: return "valid";
        case ColourState::Invalid: return "invalid";
        case ColourState::Disabled: return "disabled";
    }
    return "";
}

// --- Control ---------------------------------------------------------------

Control::Control(ControlKind kind, int id, std::string label)
    : kind_(kind), id_(id), label_(std::move(label)) {}

ColourState Control::colourState() const {
    if (!enabled_) return ColourState::Disabled;
    return isValid() ? ColourState::Valid : ColourState::Invalid;
}

void Control::onChar(char32_t) { beep(); }

void Control::typeText(std::string_view utf8) {
    for (const char32_t c : text::decode(utf8)) onChar(c);
}

void Control::click() { notify(EventKind::Clicked); }

void Control::showBalloon(std::string_view title, std::string_view body) {
    std::string line = "\n[balloon at " + std::to_string(id_) + "] ";
    if (!title.empty()) line += std::string(title) + ": ";
    log(line + std::string(body));
}

Event& Control::notify(Event& event) {
    event.id = id_;
    event.control = this;
    if (dialog_) dialog_->notify(event);
    return event;
}

Event Control::notify(EventKind kind) {
    Event event;
    event.kind = kind;
    notify(event);
    return event;
}

void Control::log(std::string_view text) const {
    if (dialog_) dialog_->log(text);
}

void Control::beep() const {
    if (dialog_) dialog_->beep();
}

// --- TextBuffer -------------------------------------------------------------

void TextBuffer::assign(std::u32string text) {
    text_ = std::move(text);
    selStart_ = selEnd_ = text_.size();
}

std::u32string TextBuffer::replacedBy(std::u32string_view insert) const {
    std::u32string out = text_.substr(0, selStart_);
    out += insert;
    out += text_.substr(selEnd_);
    return out;
}

void TextBuffer::replaceSelection(std::u32string_view insert) {
    text_ = replacedBy(insert);
    selStart_ = selEnd_ = selStart_ + insert.size();
}

// --- EditControl ------------------------------------------------------------

EditControl::EditControl(int id, std::string label, std::string initial)
    : Control(ControlKind::Edit, id, std::move(label)) {
    buffer_.assign(text::decode(initial));
}

std::string EditControl::text() const { return text::encode(buffer_.text()); }

void EditControl::setText(std::string value) {
    buffer_.assign(text::decode(value));
    changed();
}

void EditControl::setTextQuietly(std::string value) {
    buffer_.assign(text::decode(value));
    onTextChanged();
}

void EditControl::onChar(char32_t c) {
    const bool full = limit_ >= 0 && buffer_.replacedBy(std::u32string(1, c)).size() > size_t(limit_);
    if (readOnly_ || full) {
        beep();
        return;
    }
    insert(c);
}

void EditControl::insert(char32_t c) {
    buffer_.replaceSelection(std::u32string(1, c));
    changed();
}

void EditControl::deleteSelection() {
    if (readOnly_ || !buffer_.hasSelection()) return;
    buffer_.replaceSelection(U"");
    changed();
}

void EditControl::changed() {
    onTextChanged();
    Event event;
    event.kind = EventKind::EditChanged;
    event.text = text();
    notify(event);
}

void EditControl::onKillFocus() {
    Event event;
    event.kind = EventKind::EditKillFocus;
    event.text = text();
    notify(event);
}

std::string EditControl::describeValue() const {
    return text::quoted(text()) + (readOnly_ ? " read-only" : "");
}

// --- CheckBox, RadioButton, Link, ColourSwatch --------------------------------

void CheckBox::click() {
    const int next = state_ == 0 ? 1 : (state_ == 1 && threeState_ ? 2 : 0);
    clickTo(next);
}

void CheckBox::clickTo(int state) {
    state_ = state;
    Event event;
    event.kind = EventKind::Clicked;
    event.check = state;
    notify(event);
}

std::string CheckBox::describeValue() const {
    switch (state_) {
        case 0: return "unchecked";
        case 1: return "checked";
        default: return "indeterminate";
    }
}

void RadioButton::click() {
    checked_ = true;
    if (dialog()) dialog()->clearRadioGroup(*this);
    Event event;
    event.kind = EventKind::Clicked;
    event.check = 1;
    notify(event);
}

std::string RadioButton::describeValue() const {
    return std::string(checked_ ? "checked" : "unchecked") + " group " + std::to_string(group_);
}

void LinkControl::click() {
    if (notify(EventKind::Clicked).handled || !dialog() || !dialog()->isRunning()) return;
    dialog()->ui().openLink(url_);
}

bool LinkControl::onKey(Key key) {
    if (key != Key::Enter) return false;
    click();
    return true;
}

std::string LinkControl::describeValue() const { return text::quoted(url_); }

std::string ColourSwatch::describeValue() const {
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "RGB(%d,%d,%d)", colour_.r, colour_.g, colour_.b);
    return buffer;
}

// --- SpinControl ------------------------------------------------------------

SpinControl::SpinControl(int id, int buddyId, int lower, int upper, int position)
    : Control(ControlKind::Spin, id, {}), buddyId_(buddyId), lower_(lower), upper_(upper),
      position_(std::clamp(position, std::min(lower, upper), std::max(lower, upper))) {}

void SpinControl::setRange(int lower, int upper) {
    lower_ = lower;
    upper_ = upper;
    setPosition(position_);
}

void SpinControl::setPosition(int position) {
    position_ = std::clamp(position, std::min(lower_, upper_), std::max(lower_, upper_));
}

void SpinControl::spin(int direction) {
    Dialog* owner = dialog();
    EditControl* buddy = owner ? dynamic_cast<EditControl*>(owner->find(buddyId_)) : nullptr;
    if (buddy && buddyNumber_) {
        if (const auto typed = text::parseInt(text::trim(buddy->text()))) setPosition(*typed);
    }
    Event delta;
    delta.kind = EventKind::SpinDelta;
    delta.position = position_;
    delta.delta = direction * step_;
    if (notify(delta).refused) return;
    setPosition(position_ + delta.delta);
    if (buddy && buddyNumber_) buddy->setText(std::to_string(position_));
    Event moved;
    moved.kind = EventKind::SpinMoved;
    moved.position = position_;
    moved.delta = delta.delta;
    notify(moved);
}

std::string SpinControl::describeValue() const {
    return std::to_string(position_) + " range " + std::to_string(lower_) + ".." +
           std::to_string(upper_) + " step " + std::to_string(step_) + " buddy " +
           std::to_string(buddyId_);
}

}  // namespace cad::ui
