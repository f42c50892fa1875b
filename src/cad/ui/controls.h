// Controls of a modal dialog: what a dialog holds, what the user can do to them
// (through the script or shell front end) and what the dialog hears back.
//
// Controls notify their dialog through Event (the WM_COMMAND/WM_NOTIFY of a
// window system): the dialog's onCommand sees the event first; a handler that
// sets `handled` takes over and the runtime skips its own default action, one
// that calls `refuse` vetoes a change that asks for an answer (spin step, cell
// edit). Setting a value from code (setCheck, select, ...) notifies nothing,
// except the text of an edit, whose change the dialog always hears (as with
// EN_CHANGE).
#pragma once

#include <any>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace cad::ui {

class Dialog;
struct TreeRow;

// Id that lets the dialog choose one (controls the template gives no id).
inline constexpr int kAutoId = -1;

enum class ControlKind {
    Static, Edit, CheckBox, RadioButton, Button, ComboBox, ListBox, Spin, TreeList, Link,
    ColourSwatch, GroupBox,
};
std::string_view kindName(ControlKind kind);

struct Rgb {
    int r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

// How a control is drawn: valid text in the window text colour on white, invalid
// text red on light yellow, a disabled control on grey.
enum class ColourState { Valid, Invalid, Disabled };
struct Colours {
    Rgb text;
    Rgb background;
};
Colours coloursOf(ColourState state);
std::string_view colourStateName(ColourState state);

enum class Key { Enter, Escape, Delete };

enum class EventKind {
    Clicked,           // button, check box, radio button, link, colour swatch
    SelectionChanged,  // combo, list, tree-list (also after every drop into a list)
    DoubleClicked,     // item of a list or tree-list: item / row
    ItemChecked,       // item check box of a list or tree-list: item / row, check
    Key,               // key pressed in a control: key
    EditChanged,       // text of an edit or editable combo changed: text
    EditKillFocus,     // an edit lost the focus: text
    EditValue,         // a validated edit hands its value to the dialog (message 0x83FC): text, value
    SpinDelta,         // before a spin moves: position (old), delta (may be changed or refused)
    SpinMoved,         // after a spin moved: position (new)
    Dropped,           // items dragged into a list: sourceId, items, item = drop index
                       // (-1 past the end, kDropOutside dropped outside the list)
    CellEdited,        // a tree-list cell was edited: row, item, column, text (may be refused)
};

inline constexpr int kDropOutside = -2;

// The message number by which a validated edit hands its value to the dialog.
inline constexpr int kEditValueMessage = 0x83FC;

struct Event {
    EventKind kind = EventKind::Clicked;
    int id = 0;
    class Control* control = nullptr;
    int item = -1;
    TreeRow* row = nullptr;
    int column = -1;
    int check = 0;
    Key key = Key::Enter;
    std::string text;
    std::any value;
    int position = 0;
    int delta = 0;
    int sourceId = 0;
    std::vector<int> items;
    bool handled = false;  // the dialog did it (for EditValue: took the value)
    bool refused = false;
    std::string reason;

    void refuse(std::string why = {}) {
        refused = true;
        reason = std::move(why);
    }
};

class Control {
public:
    Control(ControlKind kind, int id, std::string label);
    virtual ~Control() = default;
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    ControlKind kind() const { return kind_; }
    int id() const { return id_; }
    const std::string& label() const { return label_; }
    void setLabel(std::string label) { label_ = std::move(label); }
    bool isEnabled() const { return enabled_; }
    void enable(bool on = true) { enabled_ = on; }
    bool isVisible() const { return visible_; }
    void setVisible(bool on) { visible_ = on; }
    virtual bool isValid() const { return true; }
    ColourState colourState() const;

    // The window text: the content of edits and combos, the selected item of
    // lists, the caption of everything else.
    virtual std::string text() const { return label_; }
    virtual void setText(std::string text) { label_ = std::move(text); }

    // For `show`: the value, and extra lines (items of lists, rows of trees).
    virtual std::string describeValue() const { return "-"; }
    virtual std::vector<std::string> describeItems() const { return {}; }

    virtual bool takesFocus() const { return true; }
    virtual void onSetFocus() {}
    virtual void onKillFocus() {}

    // Typing: controls with a text of their own accept keystrokes.
    virtual bool acceptsTyping() const { return false; }
    virtual void onChar(char32_t c);
    virtual void deleteSelection() {}
    void typeText(std::string_view utf8);

    // A mouse click (the dialog handles buttons 1 and 2 itself).
    virtual void click();
    // The control's own answer to a key the dialog left unhandled; true when it
    // used the key (otherwise Enter means OK and Escape Cancel).
    virtual bool onKey(Key key) { return false; }

    // A balloon tip on the control (title and text), shown in the transcript.
    void showBalloon(std::string_view title, std::string_view text);

    Dialog* dialog() const { return dialog_; }

protected:
    // Hands an event to the dialog while it runs; returns the event.
    Event& notify(Event& event);
    Event notify(EventKind kind);
    void log(std::string_view text) const;
    void beep() const;

private:
    friend class Dialog;
    ControlKind kind_;
    int id_;
    std::string label_;
    bool enabled_ = true;
    bool visible_ = true;
    Dialog* dialog_ = nullptr;
};

class StaticText : public Control {
public:
    StaticText(int id, std::string text) : Control(ControlKind::Static, id, std::move(text)) {}
    bool takesFocus() const override { return false; }
};

class GroupBox : public Control {
public:
    GroupBox(int id, std::string label) : Control(ControlKind::GroupBox, id, std::move(label)) {}
    bool takesFocus() const override { return false; }
};

class Button : public Control {
public:
    Button(int id, std::string caption) : Control(ControlKind::Button, id, std::move(caption)) {}
};

// Editing text: a user focusing the edit selects all of it, keystrokes replace
// the selection (so `set` replaces the text, a further `type` appends).
class TextBuffer {
public:
    const std::u32string& text() const { return text_; }
    void assign(std::u32string text);
    void selectAll() { selStart_ = 0; selEnd_ = text_.size(); }
    std::u32string replacedBy(std::u32string_view insert) const;
    void replaceSelection(std::u32string_view insert);
    bool hasSelection() const { return selStart_ != selEnd_; }

private:
    std::u32string text_;
    size_t selStart_ = 0;
    size_t selEnd_ = 0;
};

class EditControl : public Control {
public:
    EditControl(int id, std::string label = {}, std::string text = {});

    std::string text() const override;
    // Sets the text from code; the dialog hears of the change (EditChanged).
    void setText(std::string text) override;
    void setReadOnly(bool on) { readOnly_ = on; }
    bool isReadOnly() const { return readOnly_; }
    // A keystroke beyond this many characters beeps (-1 = no limit).
    void setLimit(int maxChars) { limit_ = maxChars; }
    bool isValid() const override { return valid_; }
    void selectAll() { buffer_.selectAll(); }

    bool acceptsTyping() const override { return true; }
    void onChar(char32_t c) override;
    void deleteSelection() override;
    void onSetFocus() override { buffer_.selectAll(); }
    void onKillFocus() override;
    std::string describeValue() const override;

protected:
    const TextBuffer& buffer() const { return buffer_; }
    // Types c over the selection and tells everyone.
    void insert(char32_t c);
    // Sets the text without a change notification (the control correcting itself).
    void setTextQuietly(std::string text);
    void setValid(bool valid) { valid_ = valid; }
    // After every change, before the dialog hears of it.
    virtual void onTextChanged() {}

private:
    void changed();
    TextBuffer buffer_;
    int limit_ = -1;
    bool readOnly_ = false;
    bool valid_ = true;
};

class CheckBox : public Control {
public:
    CheckBox(int id, std::string label, bool threeState = false)
        : Control(ControlKind::CheckBox, id, std::move(label)), threeState_(threeState) {}
    bool isThreeState() const { return threeState_; }
    int check() const { return state_; }  // 0 clear, 1 ticked, 2 third state
    void setCheck(int state) { state_ = state; }
    // A click: clear -> ticked -> (third state ->) clear.
    void click() override;
    // A click that leaves the box in the given state.
    void clickTo(int state);
    std::string describeValue() const override;

private:
    bool threeState_;
    int state_ = 0;
};

class RadioButton : public Control {
public:
    RadioButton(int id, std::string label, int group)
        : Control(ControlKind::RadioButton, id, std::move(label)), group_(group) {}
    int group() const { return group_; }
    bool isChecked() const { return checked_; }
    void setChecked(bool on) { checked_ = on; }
    // Checks this one, clears the others of its group, tells the dialog.
    void click() override;
    std::string describeValue() const override;

private:
    int group_;
    bool checked_ = false;
};

class LinkControl : public Control {
public:
    LinkControl(int id, std::string label, std::string url)
        : Control(ControlKind::Link, id, std::move(label)), url_(std::move(url)) {}
    const std::string& url() const { return url_; }
    void setUrl(std::string url) { url_ = std::move(url); }
    // Tells the dialog; unless it handles the click, opens the address.
    void click() override;
    bool onKey(Key key) override;
    std::string describeValue() const override;

private:
    std::string url_;
};

class ColourSwatch : public Control {
public:
    ColourSwatch(int id, std::string label, Rgb colour = {})
        : Control(ControlKind::ColourSwatch, id, std::move(label)), colour_(colour) {}
    Rgb colour() const { return colour_; }
    void setColour(Rgb colour) { colour_ = colour; }
    std::string describeValue() const override;

private:
    Rgb colour_;
};

// An up-down control beside its buddy edit. With buddy numbers on, a step reads
// the buddy's number first and writes the new position into it.
class SpinControl : public Control {
public:
    SpinControl(int id, int buddyId, int lower, int upper, int position = 0);
    int buddyId() const { return buddyId_; }
    int lower() const { return lower_; }
    int upper() const { return upper_; }
    void setRange(int lower, int upper);
    int position() const { return position_; }
    void setPosition(int position);
    int step() const { return step_; }
    void setStep(int step) { step_ = step; }
    bool setsBuddyNumber() const { return buddyNumber_; }
    void setBuddyNumber(bool on) { buddyNumber_ = on; }

    bool takesFocus() const override { return false; }
    // One step up (+1) or down (-1): SpinDelta, the move, the buddy, SpinMoved.
    void spin(int direction);
    std::string describeValue() const override;

private:
    int buddyId_;
    int lower_;
    int upper_;
    int position_;
    int step_ = 1;
    bool buddyNumber_ = true;
};

}  // namespace cad::ui
