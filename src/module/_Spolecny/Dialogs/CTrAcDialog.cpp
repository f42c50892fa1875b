#include "_Spolecny/Dialogs/CTrAcDialog.h"

#include "_Spolecny/CTorFunkce.h"

CTrAcDialog::CTrAcDialog(int sablona, std::wstring_view titulek, std::wstring_view nadpis)
    : cad::ui::Dialog(sablona, WideNaUtf8(titulek), WideNaUtf8(nadpis)) {}

void CTrAcDialog::PridejTip(int id, std::wstring_view text) { setToolTip(id, WideNaUtf8(text)); }

std::wstring CTrAcDialog::TextOvladace(int id) const { return Utf8NaWide(text(id)); }

void CTrAcDialog::NastavTextOvladace(int id, std::wstring_view text) { setText(id, WideNaUtf8(text)); }

CDragAndDropListBox::CDragAndDropListBox(int id, std::string label) : cad::ui::ListBox(id, std::move(label), false) {
    setDraggable(true);
    setDeleteKeyRemoves(true);
}

CDragAndDropListBoxMulti::CDragAndDropListBoxMulti(int id, std::string label)
    : cad::ui::ListBox(id, std::move(label), true) {
    setDraggable(true);
}
