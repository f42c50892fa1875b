/*
 * Turns one line of typed input at a time into a user's action on a running dialog, so a dialog
 * can be driven from a transcript. perform reads the verb and hands the rest of the line to a
 * do-handler. That handler resolves the control id through usable, reports bad input in the
 * transcript instead of throwing, moves the focus as a click would, and only then acts on the
 * control. lastSelected_ carries state from one call to the next, so that consecutive selects
 * extend a multiple selection. open sets the dialog up for a run, either fresh or shown again, and
 * cancelAtEndOfInput closes it when the input runs out.
 */
#include "cad/ui/dialog_runner.h"

#include <optional>
#include <vector>

#include "cad/ui/dialog.h"
#include "cad/ui/text.h"

namespace cad::ui {

namespace {

// Reads a line word by word; the text at its end is taken as typed.
class Words {
public:
    explicit Words(std::string_view line) : rest_(line) {}

    // Skips leading blanks, returns the word up to the next blank, and consumes exactly one blank
    // after it. For "set 5  ab " the words are set and 5, and remainder() is then " ab ", which
    // keeps both the second blank and the trailing one.
    std::optional<std::string_view> next() {
        while (!rest_.empty() && rest_.front() == ' ') rest_.remove_prefix(1);
        if (rest_.empty()) return std::nullopt;
        const size_t end = rest_.find(' ');
        const std::string_view word = rest_.substr(0, end);
        rest_ = end == std::string_view::npos ? std::string_view() : rest_.substr(end + 1);
        return word;
    }
    // Everything after the separator of the last word, blanks included.
    std::string_view remainder() const { return rest_; }

private:
    std::string_view rest_;
};

// Needs at least two characters, so a lone quote mark is not taken as a quoted empty string.
bool isQuoted(std::string_view s) { return s.size() >= 2 && s.front() == '"' && s.back() == '"'; }

// A quoted item matches by text only. A number matches by index only, with its range checked and
// no fallback to text. Anything else matches by text. On a two-item list, 3 fails even if an item
// reads 3, while "3" in quotes finds it.
std::optional<int> listIndex(const ListBox& list, std::string_view item) {
    if (isQuoted(item)) {
        const int found = list.findText(item.substr(1, item.size() - 2));
        return found < 0 ? std::nullopt : std::optional<int>(found);
    }
    if (const auto index = text::parseInt(item)) {
        return *index >= 0 && *index < list.count() ? index : std::nullopt;
    }
    const int found = list.findText(item);
    return found < 0 ? std::nullopt : std::optional<int>(found);
}

// Follows the same rules as listIndex: the quotes are stripped and the text search is shared, so a
// quoted number is looked up as text.
std::optional<int> comboIndex(const ComboBox& combo, std::string_view item) {
    if (!isQuoted(item)) {
        if (const auto index = text::parseInt(item)) {
            return *index >= 0 && *index < combo.count() ? index : std::nullopt;
        }
    } else {
        item = item.substr(1, item.size() - 2);
    }
    const int found = combo.findText(item);
    return found < 0 ? std::nullopt : std::optional<int>(found);
}

// Unlike lists, an unquoted item first tries findRow (a path such as 1.0) and then falls back to
// matching by text.
TreeRow* treeRow(const TreeList& tree, std::string_view item) {
    if (isQuoted(item)) return tree.findRowByText(item.substr(1, item.size() - 2));
    if (TreeRow* row = tree.findRow(item)) return row;
    return tree.findRowByText(item);
}

std::string describeControl(const Dialog& dialog, const Control& control) {
    // Builds one line per control: id, kind, label, value and state flags. The tip follows only
    // when there is one, and then each item goes on its own, more deeply indented line.
    std::string line = "\n  " + std::to_string(control.id()) + " " + std::string(kindName(control.kind())) +
                       " " + text::quoted(control.label()) + " = " + control.describeValue() + " | " +
                       (control.isEnabled() ? "enabled" : "disabled") + ", " +
                       (control.isVisible() ? "visible" : "hidden") + ", " +
                       (control.isValid() ? "valid" : "invalid") + ", colour " +
                       std::string(colourStateName(control.colourState()));
    if (const std::string tip = dialog.toolTip(control.id()); !tip.empty()) line += " | tip " + text::quoted(tip);
    for (const std::string& item : control.describeItems()) line += "\n      " + item;
    return line;
}

}  // namespace

std::string describeDialog(const Dialog& dialog) {
    // Heading and focus are printed only when they are set; a focus of 0 means none.
    std::string out = "\nDialog " + std::to_string(dialog.templateId()) + " " + text::quoted(dialog.title());
    if (!dialog.heading().empty()) out += " heading " + text::quoted(dialog.heading());
    if (dialog.focusedId()) out += " focus " + std::to_string(dialog.focusedId());
    for (const auto& control : dialog.controls()) out += describeControl(dialog, *control);
    return out;
}

std::string_view dialogActionsHelp() {
    return "\nDialog actions (ID is a control id, as show prints it):"
           "\n  set ID TEXT            type TEXT over the edit's text, then leave it"
           "\n  type ID TEXT           type TEXT without leaving the edit"
           "\n  leave ID               move the focus out of the control"
           "\n  check ID [2]           tick a check box (2 = third state) or a radio button"
           "\n  uncheck ID             clear a check box"
           "\n  check ID ITEM          tick the check box of a list item or tree row (uncheck clears)"
           "\n  select ID ITEM         choose in a combo, list or tree (index, path 1.0 or text)"
           "\n  click ID               press a button; ok and cancel press 1 and 2"
           "\n  dblclick ID ITEM       double-click an item"
           "\n  key ID ENTER|ESC|DELETE"
           "\n  spin ID up|down"
           "\n  drag ID FROM TO        move an item within a list (TO -1 past the end, out = outside)"
           "\n  drag ID FROM ID2 TO    drag an item from list ID into list ID2"
           "\n  cell ID ROW COL TEXT   edit a cell of a tree-list"
           "\n  show                   print every control"
           "\n  (empty line)           Enter: the default button; ^C: Escape";
}

void DialogRunner::open(bool again) {
    // When the dialog is shown again after a pick, focus, controls and minimum size stay as they
    // were, and only onShowAgain runs.
    if (again) {
        dialog_.onShowAgain();
        return;
    }
    dialog_.focus_ = 0;
    dialog_.onInit();
    // Taken after onInit, so a size set there becomes the floor that setSize enforces from then
    // on.
    dialog_.minimum_ = dialog_.size_;
}

void DialogRunner::cancelAtEndOfInput() {
    dialog_.onCancel();
    // The run must end when the input is exhausted, so an onCancel that refuses is overruled with
    // kIdCancel.
    if (!dialog_.isEnded()) dialog_.endDialog(kIdCancel);
}

void DialogRunner::complain(const std::string& why) const {
    dialog_.log("\nDialog " + std::to_string(dialog_.templateId()) + ": " + why);
}

Control* DialogRunner::usable(std::string_view idText) {
    // Checks run in this order: number, existence, visible, enabled. The complaint names the first
    // failure, and the caller gets nullptr.
    const auto id = text::parseInt(idText);
    if (!id) {
        complain("\"" + std::string(idText) + "\" is not a control id.");
        return nullptr;
    }
    Control* control = dialog_.find(*id);
    if (!control) {
        complain("there is no control " + std::to_string(*id) + ".");
        return nullptr;
    }
    if (!control->isVisible()) {
        complain("control " + std::to_string(*id) + " is hidden.");
        return nullptr;
    }
    if (!control->isEnabled()) {
        complain("control " + std::to_string(*id) + " is disabled.");
        return nullptr;
    }
    return control;
}

// The focus moves to the control as a click or Tab would; false when leaving the
// old control ended the dialog or took the control away.
bool DialogRunner::focusOn(Control& control) {
    // A control that does not take focus leaves the focus where it was. The checks matter after
    // setFocus, because its kill-focus handler may end the dialog or disable or hide this control.
    if (control.takesFocus()) dialog_.setFocus(control.id());
    return !dialog_.isEnded() && control.isEnabled() && control.isVisible();
}

void DialogRunner::pressOk() {
    // When there is no control with id kIdOk, onOk still runs, so Enter works in a dialog that has
    // no OK button.
    if (Control* ok = dialog_.find(kIdOk)) {
        if (!ok->isVisible() || !ok->isEnabled()) {
            complain(std::string("the OK button is ") + (ok->isVisible() ? "disabled." : "hidden."));
            return;
        }
        // Moving the focus to OK first lets the focused control's leave handler run before onOk.
        // If that handler ends the dialog or disables OK, onOk is skipped.
        if (!focusOn(*ok)) return;
    }
    dialog_.onOk();
}

void DialogRunner::pressCancel() {
    if (Control* cancel = dialog_.find(kIdCancel)) {
        if (!cancel->isVisible() || !cancel->isEnabled()) {
            complain(std::string("the Cancel button is ") + (cancel->isVisible() ? "disabled." : "hidden."));
            return;
        }
    }
    // Unlike pressOk, the focus is not moved, so no leave handler runs before onCancel.
    dialog_.onCancel();
}

void DialogRunner::perform(std::string_view line) {
    // Used only to quote the line back in the final complaint.
    const std::string trimmed = text::trimRight(line);
    Words words(line);
    const auto verb = words.next();
    // TEXT is typed as it stands, blanks at its end too; the rest is read trimmed.
    const std::string_view typed = words.remainder();
    const std::string restTrimmed = text::trimRight(typed);
    const std::string_view rest = restTrimmed;
    const int previousSelect = lastSelected_;
    // Every action other than select clears lastSelected_, so a select that follows any other
    // action starts a new selection. select restores the previous value below.
    lastSelected_ = 0;
    // An empty or all-blank line has no verb.
    if (!verb) return pressOk();  // Enter: the default button
    // Verbs are compared after text::fold. ok, cancel, show and help count only with nothing after
    // them; otherwise they fall through to the final complaint.
    const std::string name = text::fold(*verb);
    if (name == "^c") return pressCancel();
    if (name == "ok" && rest.empty()) return pressOk();
    if (name == "cancel" && rest.empty()) return pressCancel();
    if (name == "show" && rest.empty()) return dialog_.log(describeDialog(dialog_));
    if (name == "help" && rest.empty()) return dialog_.log(dialogActionsHelp());
    // set, type and cell get the untrimmed remainder, so blanks at the end of TEXT are typed. The
    // other actions get it trimmed.
    if (name == "set") return doSet(typed, true);
    if (name == "type") return doSet(typed, false);
    if (name == "leave") return doLeave(rest);
    if (name == "check") return doCheck(rest, true);
    if (name == "uncheck") return doCheck(rest, false);
    if (name == "select") {
        lastSelected_ = previousSelect;
        return doSelect(rest);
    }
    if (name == "click") return doClick(rest);
    if (name == "dblclick") return doDoubleClick(rest);
    if (name == "key") return doKey(rest);
    if (name == "spin") return doSpin(rest);
    if (name == "drag") return doDrag(rest);
    if (name == "cell") return doCell(typed);
    complain("cannot read \"" + trimmed + "\" (help lists the actions).");
}

// With leave, TEXT replaces the whole text and the focus then moves out, which runs the control's
// leave handler. Without it, TEXT is typed without reselecting and the focus stays on the control.
void DialogRunner::doSet(std::string_view rest, bool leave) {
    Words words(rest);
    const auto id = words.next();
    if (!id) return complain("which control? set ID TEXT");
    Control* control = usable(*id);
    if (!control) return;
    if (!control->acceptsTyping()) return complain("control " + std::string(*id) + " does not take typing.");
    if (!focusOn(*control)) return;
    const std::string_view typed = words.remainder();
    if (leave) {
        control->onSetFocus();  // the whole text selected: TEXT replaces it
        // With an empty TEXT the selected text is deleted, so set ID with no TEXT empties the
        // control.
        if (typed.empty()) control->deleteSelection();
    }
    control->typeText(typed);
    // The focus is cleared only if typing neither moved it elsewhere nor ended the dialog.
    if (leave && dialog_.focusedId() == control->id() && !dialog_.isEnded()) dialog_.clearFocus();
}

void DialogRunner::doLeave(std::string_view rest) {
    Words words(rest);
    const auto id = words.next();
    // Takes exactly one word. When the control does not hold the focus, nothing happens and
    // nothing is reported.
    if (!id || words.next()) return complain("leave ID");
    Control* control = usable(*id);
    if (control && dialog_.focusedId() == control->id()) dialog_.clearFocus();
}

void DialogRunner::doCheck(std::string_view rest, bool on) {
    Words words(rest);
    const auto id = words.next();
    if (!id) return complain(on ? "check ID [2|ITEM]" : "uncheck ID [ITEM]");
    Control* control = usable(*id);
    if (!control) return;
    const std::string_view item = words.remainder();
    // A check box takes 1 for check and 0 for uncheck. Only check ID 2 on a three-state box sets
    // 2: check 7 2 calls clickTo(2), while uncheck 7 2 or check 7 x complain.
    if (auto* box = dynamic_cast<CheckBox*>(control)) {
        int state = on ? 1 : 0;
        if (!item.empty()) {
            if (!on || item != "2") return complain("check ID 2 sets the third state; nothing else follows the id.");
            if (!box->isThreeState()) return complain("check box " + std::string(*id) + " has no third state.");
            state = 2;
        }
        if (focusOn(*box)) box->clickTo(state);
        return;
    }
    if (auto* radio = dynamic_cast<RadioButton*>(control)) {
        // A radio button can only be checked, with nothing after the id, and it is clicked just as
        // the user would click it.
        if (!on || !item.empty()) return complain("a radio button is cleared by checking another one of its group.");
        if (focusOn(*radio)) radio->click();
        return;
    }
    const int state = on ? 1 : 0;
    // For lists and trees, the rest of the line names the item, resolved the same way as in
    // select.
    if (auto* list = dynamic_cast<ListBox*>(control)) {
        if (!list->hasCheckBoxes()) return complain("list " + std::string(*id) + " has no item check boxes.");
        const auto index = listIndex(*list, item);
        if (!index) return complain("list " + std::string(*id) + " has no item \"" + std::string(item) + "\".");
        if (focusOn(*list)) list->checkItem(*index, state);
        return;
    }
    if (auto* tree = dynamic_cast<TreeList*>(control)) {
        if (!tree->hasCheckBoxes()) return complain("tree " + std::string(*id) + " has no item check boxes.");
        TreeRow* row = treeRow(*tree, item);
        if (!row) return complain("tree " + std::string(*id) + " has no row \"" + std::string(item) + "\".");
        if (focusOn(*tree)) tree->checkRow(*row, state);
        return;
    }
    complain("control " + std::string(*id) + " cannot be checked.");
}

void DialogRunner::doSelect(std::string_view rest) {
    Words words(rest);
    const auto id = words.next();
    const std::string_view item = words.remainder();
    if (!id || item.empty()) return complain("select ID ITEM");
    Control* control = usable(*id);
    if (!control) return;
    const std::string missing = "control " + std::string(*id) + " has no item \"" + std::string(item) + "\".";
    if (auto* combo = dynamic_cast<ComboBox*>(control)) {
        const auto index = comboIndex(*combo, item);
        if (!index) return complain(missing);
        if (focusOn(*combo)) combo->choose(*index);
        return;
    }
    if (auto* list = dynamic_cast<ListBox*>(control)) {
        const auto index = listIndex(*list, item);
        if (!index) return complain(missing);
        // A select on the same multiple-selection list right after another select extends the
        // selection. Combos and trees always replace it.
        const bool extend = list->isMultipleSelection() && lastSelected_ == list->id();
        if (focusOn(*list)) list->choose(*index, extend);
        // Set even when focusOn failed, so the next select still counts as consecutive.
        lastSelected_ = list->id();
        return;
    }
    if (auto* tree = dynamic_cast<TreeList*>(control)) {
        TreeRow* row = treeRow(*tree, item);
        if (!row) return complain(missing);
        if (focusOn(*tree)) tree->choose(*row);
        return;
    }
    complain("control " + std::string(*id) + " has nothing to select.");
}

void DialogRunner::doClick(std::string_view rest) {
    Words words(rest);
    const auto id = words.next();
    if (!id || words.next()) return complain("click ID");
    Control* control = usable(*id);
    if (!control) return;
    // Ids 1 and 2 go through pressOk and pressCancel whatever their kind, so the dialog's onOk and
    // onCancel run.
    if (control->id() == kIdOk) return pressOk();
    if (control->id() == kIdCancel) return pressCancel();
    // Only button-like kinds can be clicked; a list or an edit gets a complaint.
    switch (control->kind()) {
        case ControlKind::Button:
        case ControlKind::CheckBox:
        case ControlKind::RadioButton:
        case ControlKind::Link:
        case ControlKind::ColourSwatch:
            if (focusOn(*control)) control->click();
            return;
        default:
            complain("control " + std::string(*id) + " is not a button.");
    }
}

void DialogRunner::doDoubleClick(std::string_view rest) {
    Words words(rest);
    const auto id = words.next();
    const std::string_view item = words.remainder();
    if (!id || item.empty()) return complain("dblclick ID ITEM");
    Control* control = usable(*id);
    if (!control) return;
    const std::string missing = "control " + std::string(*id) + " has no item \"" + std::string(item) + "\".";
    // Only lists and trees have items to double-click, and ITEM is resolved the same way as in
    // select.
    if (auto* list = dynamic_cast<ListBox*>(control)) {
        const auto index = listIndex(*list, item);
        if (!index) return complain(missing);
        if (focusOn(*list)) list->doubleClick(*index);
        return;
    }
    if (auto* tree = dynamic_cast<TreeList*>(control)) {
        TreeRow* row = treeRow(*tree, item);
        if (!row) return complain(missing);
        if (focusOn(*tree)) tree->doubleClick(*row);
        return;
    }
    complain("control " + std::string(*id) + " has no items to double-click.");
}

void DialogRunner::doKey(std::string_view rest) {
    Words words(rest);
    const auto id = words.next();
    const auto keyName = words.next();
    // The key name is checked before the id, so a bad key is reported even for an unknown control.
    if (!id || !keyName || words.next()) return complain("key ID ENTER|ESC|DELETE");
    const std::string folded = text::fold(*keyName);
    std::optional<Key> key;
    if (folded == "enter") key = Key::Enter;
    if (folded == "esc" || folded == "escape") key = Key::Escape;
    if (folded == "delete" || folded == "del") key = Key::Delete;
    if (!key) return complain("the keys are ENTER, ESC and DELETE.");
    Control* control = usable(*id);
    if (!control || !focusOn(*control)) return;
    // The dialog sees the key first (as a dialog's pre-translation does), then
    // the control; what neither uses is the dialog's Enter or Escape.
    Event event;
    event.kind = EventKind::Key;
    event.id = control->id();
    event.control = control;
    event.key = *key;
    dialog_.notify(event);
    // Processing stops here for a handled event, an ended dialog or a key the control used. Delete
    // is never passed on to the dialog.
    if (event.handled || dialog_.isEnded() || control->onKey(*key)) return;
    if (*key == Key::Enter) pressOk();
    if (*key == Key::Escape) pressCancel();
}

void DialogRunner::doSpin(std::string_view rest) {
    Words words(rest);
    const auto id = words.next();
    const auto direction = words.next();
    if (!id || !direction || words.next()) return complain("spin ID up|down");
    const std::string folded = text::fold(*direction);
    if (folded != "up" && folded != "down") return complain("spin ID up|down");
    Control* control = usable(*id);
    if (!control) return;
    auto* spin = dynamic_cast<SpinControl*>(control);
    if (!spin) return complain("control " + std::string(*id) + " is not a spin control.");
    // Spins by +1 for up and -1 for down without moving the focus, unlike the other actions.
    spin->spin(folded == "up" ? 1 : -1);
}

void DialogRunner::doDrag(std::string_view rest) {
    Words words(rest);
    std::vector<std::string_view> args;
    while (const auto word = words.next()) args.push_back(*word);
    // Three words drag within list ID, and four drag from list ID into list ID2. TO is always the
    // last word.
    if (args.size() != 3 && args.size() != 4) return complain("drag ID FROM TO, or drag ID FROM ID2 TO");
    Control* control = usable(args[0]);
    if (!control) return;
    auto* list = dynamic_cast<ListBox*>(control);
    if (!list) return complain("control " + std::string(args[0]) + " is not a list.");
    if (!list->isDraggable()) return complain("list " + std::string(args[0]) + " does not drag its items.");
    const auto from = text::parseInt(args[1]);
    // FROM must be an existing index, from 0 to count-1.
    if (!from || *from < 0 || *from >= list->count()) {
        return complain("list " + std::string(args[0]) + " has no item " + std::string(args[1]) + ".");
    }
    const std::string_view toText = args.back();
    std::optional<int> to;
    // out leaves TO empty, which means a drop outside the list. Otherwise TO must be a number no
    // lower than -1.
    if (toText != "out") {
        to = text::parseInt(toText);
        if (!to || *to < -1) return complain("drop at an index, -1 (past the end) or out.");
    }
    if (args.size() == 3) {
        // TO may equal count: on a four-item list, drag 10 0 4 passes and drag 10 0 5 gets a
        // complaint.
        if (to && *to > list->count()) return complain("list " + std::string(args[0]) + " has no item " + std::string(toText) + ".");
        if (focusOn(*list)) list->dragWithin(*from, to);
        return;
    }
    Control* other = usable(args[2]);
    if (!other) return;
    auto* target = dynamic_cast<ListBox*>(other);
    if (!target || !target->acceptsDropsFrom(list->id())) {
        return complain("control " + std::string(args[2]) + " takes no items from list " + std::string(args[0]) + ".");
    }
    // Between lists, out is refused and TO must be -1 or no more than the target's count. The
    // focus goes to the source list.
    if (!to || *to > target->count()) return complain("drop into list " + std::string(args[2]) + " at an index or -1.");
    if (focusOn(*list)) list->dragInto(*from, *target, *to);
}

void DialogRunner::doCell(std::string_view rest) {
    Words words(rest);
    const auto id = words.next();
    const auto rowText = words.next();
    const auto columnText = words.next();
    if (!id || !rowText || !columnText) return complain("cell ID ROW COL TEXT");
    Control* control = usable(*id);
    if (!control) return;
    auto* tree = dynamic_cast<TreeList*>(control);
    if (!tree) return complain("control " + std::string(*id) + " is not a tree-list.");
    // The row is found only by findRow, without the text fallback that treeRow has, and the column
    // is not range-checked here.
    TreeRow* row = tree->findRow(*rowText);
    if (!row) return complain("tree " + std::string(*id) + " has no row " + std::string(*rowText) + ".");
    const auto column = text::parseInt(*columnText);
    if (!column) return complain("\"" + std::string(*columnText) + "\" is not a column number.");
    // TEXT is the untrimmed remainder passed on from perform, so its blanks are kept.
    if (focusOn(*tree)) tree->editCell(*row, *column, words.remainder());
}

}  // namespace cad::ui
