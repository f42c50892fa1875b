// The base of the module's dialogs and its drag-and-drop list boxes: a thin layer
// over the host's dialog runtime (cad/ui), which already gives the heading line,
// tool tips, the minimum size and the hide-for-a-pick protocol.
#pragma once

#include <string>
#include <string_view>

#include "cad/ui/dialog.h"
#include "cad/ui/list_controls.h"

class CTrAcDialog : public cad::ui::Dialog {
public:
    // Template id, window title and the heading drawn at the top (may be empty).
    CTrAcDialog(int sablona, std::wstring_view titulek, std::wstring_view nadpis);

    // A tool tip of a control, registered before the dialog opens.
    void PridejTip(int id, std::wstring_view text);
    // The window text of a control as a wide string, and its change.
    std::wstring TextOvladace(int id) const;
    void NastavTextOvladace(int id, std::wstring_view text);
};

// A single-selection list whose items are reordered by dragging; Delete removes
// the selected item. Lists named with acceptDropsFrom may drop their items in.
class CDragAndDropListBox : public cad::ui::ListBox {
public:
    CDragAndDropListBox(int id, std::string label);
};

// The multiple-selection variant: all selected items travel together.
class CDragAndDropListBoxMulti : public cad::ui::ListBox {
public:
    CDragAndDropListBoxMulti(int id, std::string label);
};
