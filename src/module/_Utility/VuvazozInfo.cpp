#include "_Utility/VuvazozInfo.h"

#include <cstdio>
#include <optional>
#include <vector>

#include "_Dialogs/CTrDlgPropInfo.h"
#include "_Spolecny/CTorAc.h"
#include "_Spolecny/CTorDwg.h"
#include "_Spolecny/CTorFunkce.h"
#include "cad/db/color_palette.h"
#include "cad/db/entities.h"
#include "cad/db/layer.h"

namespace {

using cad::db::Color;
using cad::db::ObjectId;
using cad::db::ObjectPtr;
using cad::db::OpenMode;
using cad::db::Status;
using cad::ui::Rgb;
using Dlg = CTrDlgPropInfo;

Rgb ZRgb(std::uint32_t rgb) {
    return {static_cast<int>((rgb >> 16) & 0xFF), static_cast<int>((rgb >> 8) & 0xFF), static_cast<int>(rgb & 0xFF)};
}

std::wstring NazevBarvy(const Color& barva) { return Utf8NaWide(cad::db::colorNameForDisplay(barva)); }

// The class name as the host keeps it: the object's last subclass marker ("AcDbLine").
std::wstring NazevTridy(const cad::db::DbObject& objekt) {
    std::string trida;
    for (const cad::dxf::Tag& tag : objekt.tags()) {
        if (tag.code == 101) break;  // an embedded object follows
        if (tag.code == 100) trida = tag.text();
    }
    return Utf8NaWide(trida.empty() ? objekt.dxfType() : trida);
}

// What the dialog shows of a layer.
struct Hladina {
    Color barva = Color::fromIndex(7);
    std::string typCary = "Continuous";
    int tloustka = cad::db::kLnWtByLwDefault;
};

std::optional<Hladina> CtiHladinu(const cad::db::Entity& entita) {
    ObjectPtr<cad::db::LayerTableRecord> zaznam;
    if (cad::db::openObject(zaznam, entita.layerId(), OpenMode::ForRead) != Status::Ok) return std::nullopt;
    return Hladina{zaznam->color(), zaznam->linetype(), zaznam->lineweight()};
}

Rgb BarvaHladiny(const Hladina& hladina) { return VyslednaBarva(hladina.barva, {}, nullptr); }

// The resulting colour of the innermost reference: by-block colours taken from
// the references around it, from the outermost in. None outside any block.
std::optional<Rgb> BarvaBloku(const std::vector<ObjectId>& reference) {
    std::optional<Rgb> barva;
    for (auto it = reference.rbegin(); it != reference.rend(); ++it) {
        ObjectPtr<cad::db::Entity> ref;
        if (cad::db::openObject(ref, *it, OpenMode::ForRead) != Status::Ok) return std::nullopt;
        const std::optional<Hladina> hladina = CtiHladinu(*ref);
        const Rgb barvaHladiny = hladina ? BarvaHladiny(*hladina) : Rgb{};
        barva = VyslednaBarva(ref->color(), barvaHladiny, barva ? &*barva : nullptr);
    }
    return barva;
}

std::wstring Meritko(double meritko) {
    wchar_t text[64];
    std::swprintf(text, 64, L"%.2f", meritko);
    return text;
}

// Fills the block part from the innermost reference; false when it cannot be read.
bool VyplnBlok(Dlg& dialog, const std::vector<ObjectId>& reference) {
    ObjectPtr<cad::db::BlockReference> ref;
    if (cad::db::openObject(ref, reference.front(), OpenMode::ForRead) != Status::Ok) return false;
    const std::optional<Hladina> hladina = CtiHladinu(*ref);
    if (!hladina) return false;
    const std::vector<ObjectId> vnejsi(reference.begin() + 1, reference.end());
    const std::optional<Rgb> barvaVnejsiho = BarvaBloku(vnejsi);
    dialog.vBloku = true;
    dialog.NastavText(Dlg::kIdNazevBloku, Utf8NaWide(ref->blockName()));
    dialog.NastavText(Dlg::kIdHladinaBloku, Utf8NaWide(ref->layer()));
    dialog.NastavBarvu(Dlg::kIdBarvaBloku, NazevBarvy(ref->color()),
                       VyslednaBarva(ref->color(), BarvaHladiny(*hladina), barvaVnejsiho ? &*barvaVnejsiho : nullptr));
    dialog.NastavBarvu(Dlg::kIdBarvaHladinyBloku, NazevBarvy(hladina->barva), BarvaHladiny(*hladina));
    return true;
}

// Fills the dialog for the picked entity; false when something cannot be read.
bool Vypln(Dlg& dialog, const cad::editor::NestedPick& vyber) {
    ObjectPtr<cad::db::Entity> entita;
    if (cad::db::openObject(entita, vyber.entity, OpenMode::ForRead) != Status::Ok) return false;
    const std::optional<Hladina> hladina = CtiHladinu(*entita);
    if (!hladina) return false;
    const std::optional<Rgb> barvaBloku = BarvaBloku(vyber.containers);
    dialog.NastavText(Dlg::kIdTyp, NazevTridy(*entita));
    dialog.NastavText(Dlg::kIdHladina, Utf8NaWide(entita->layer()));
    dialog.NastavBarvu(Dlg::kIdBarva, NazevBarvy(entita->color()),
                       VyslednaBarva(entita->color(), BarvaHladiny(*hladina), barvaBloku ? &*barvaBloku : nullptr));
    dialog.NastavText(Dlg::kIdTypCary, Utf8NaWide(entita->linetype()));
    dialog.NastavText(Dlg::kIdTloustka, TextTloustky(entita->lineweight()));
    dialog.NastavText(Dlg::kIdMeritkoTypuCary, Meritko(entita->linetypeScale()));
    dialog.NastavBarvu(Dlg::kIdBarvaHladiny, NazevBarvy(hladina->barva), BarvaHladiny(*hladina));
    dialog.NastavText(Dlg::kIdTypCaryHladiny, Utf8NaWide(hladina->typCary));
    dialog.NastavText(Dlg::kIdTloustkaHladiny, TextTloustky(hladina->tloustka));
    return vyber.containers.empty() || VyplnBlok(dialog, vyber.containers);
}

void InfoEntity() {
    TiskniText(L"\nVyber entitu (i v bloku nebo v referenci): ");
    cad::editor::SelectionSet vyber;
    if (Editor().select(vyber, "_:N:S") != cad::editor::InputStatus::Normal) return;
    const cad::editor::NestedPick* vybrana = vyber.nested(0);
    Dlg dialog;
    if (!vybrana || !Vypln(dialog, *vybrana)) {
        TiskniText(L"\nNeznámá chyba...");
        return;
    }
    cad::editor::host().ui().runModal(dialog);
}

}  // namespace

std::wstring TextTloustky(int tloustka) {
    switch (tloustka) {
        case cad::db::kLnWtByLayer: return L"DLEHLAD";
        case cad::db::kLnWtByBlock: return L"DLEBLOK";
        case cad::db::kLnWtByLwDefault: return L"Výchozí";
        default: break;
    }
    wchar_t text[32];
    std::swprintf(text, 32, L"%.1f", tloustka / 100.0);
    return text;
}

Rgb VyslednaBarva(const Color& barva, Rgb barvaHladiny, const Rgb* barvaBloku) {
    switch (barva.method) {
        case Color::Method::ByBlock: return barvaBloku ? *barvaBloku : Rgb{0, 0, 0};
        case Color::Method::ByLayer: return barvaHladiny;
        case Color::Method::Index: return ZRgb(cad::db::paletteRgb(barva.index));
        case Color::Method::True: return ZRgb(barva.rgb);
    }
    return {};
}

void PrikazInfoEntity() { ProvedSHlasenim(InfoEntity); }
