// The front end of a running dialog: one action line at a time, by control id,
// the same for a script and for a person at the keyboard (`help` lists them).
//
//   set ID TEXT          types TEXT over the edit's whole text, then leaves it
//                        (`set ID` alone empties it)
//   type ID TEXT         types TEXT without leaving; in an edit that already has
//                        the focus the text is added at the caret
//   leave ID             moves the focus out of the control
//   check ID [2]         ticks a check box (2 = third state) or a radio button
//   uncheck ID           clears a check box
//   check ID ITEM / uncheck ID ITEM    the check box of a list item or tree row
//   select ID ITEM       chooses in a combo, list or tree-list; in a multiple list
//                        consecutive select lines build one selection
//   click ID             presses a button (ok and cancel press 1 and 2)
//   dblclick ID ITEM     double-clicks an item of a list or tree-list
//   key ID ENTER|ESC|DELETE
//   spin ID up|down
//   drag ID FROM TO      TO -1 past the end, `out` outside the list
//   drag ID FROM ID2 TO  from list ID into list ID2
//   cell ID ROW COL TEXT edits a cell of a tree-list
//   show, help
//   an empty line        Enter: the default button (1)
//   ^C                   Escape: Cancel
// ITEM is an index, a tree path ("1.0" = first child of row 1) or the item's
// text ("text" in quotes is always a text). Actions act on the control as the
// user would: the focus moves to it first (an edit that loses it hands its value
// to the dialog), then the dialog hears of the change. An action on a disabled or
// hidden control, an unknown id or a line that cannot be read prints why and the
// dialog stays open.
#pragma once

#include <string>
#include <string_view>

namespace cad::ui {

class Control;
class Dialog;

// Every control of the dialog, one per line (the `show` action).
std::string describeDialog(const Dialog& dialog);
std::string_view dialogActionsHelp();

class DialogRunner {
public:
    explicit DialogRunner(Dialog& dialog) : dialog_(dialog) {}

    // Opening (onInit, or onShowAgain after a pick) and closing at the end of input.
    void open(bool again);
    void cancelAtEndOfInput();
    // One action line.
    void perform(std::string_view line);

private:
    void pressOk();
    void pressCancel();
    void complain(const std::string& why) const;
    Control* usable(std::string_view idText);
    bool focusOn(Control& control);

    void doSet(std::string_view rest, bool leave);
    void doLeave(std::string_view rest);
    void doCheck(std::string_view rest, bool on);
    void doSelect(std::string_view rest);
    void doClick(std::string_view rest);
    void doDoubleClick(std::string_view rest);
    void doKey(std::string_view rest);
    void doSpin(std::string_view rest);
    void doDrag(std::string_view rest);
    void doCell(std::string_view rest);

    Dialog& dialog_;
    int lastSelected_ = 0;  // list of the previous line's `select` (multiple selection)
};

}  // namespace cad::ui
