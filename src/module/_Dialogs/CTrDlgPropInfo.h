// The entity information dialog (122, "Informace o vybrané entitě"): the type,
// layer, colour, linetype, lineweight and linetype scale of an entity, its layer's
// colour, linetype and lineweight and, for an entity inside a block reference, the
// block's name, layer and colours. Read-only; OK closes it. The caller fills the
// fields and the flag, then runs it.
#pragma once

#include <string_view>

#include "_Spolecny/Dialogs/CTrAcDialog.h"
#include "cad/ui/controls.h"

class CTrDlgPropInfo : public CTrAcDialog {
public:
    enum Id : int {
        kIdMeritkoTypuCary = 155,
        kIdTyp = 156,
        kIdTypCary = 162,
        kIdTloustka = 163,
        kIdTypCaryHladiny = 164,
        kIdTloustkaHladiny = 165,
        kIdHladina = 166,
        kIdBarva = 167,
        kIdBarvaHladiny = 168,
        kIdEntita = 169,
        kIdBlok = 170,
        kIdBarvaBloku = 175,
        kIdHladinaBloku = 176,
        kIdNazevBloku = 177,
        kIdBarvaHladinyBloku = 178,
        // Group boxes the template gives no id.
        kIdSkupinaEntity = 1220,
        kIdSkupinaHladiny = 1221,
    };
    static constexpr int kSablona = 122;

    CTrDlgPropInfo();

    // A text field.
    void NastavText(int id, std::wstring_view text);
    // A colour field: the colour's name and its swatch.
    void NastavBarvu(int id, std::wstring_view nazev, cad::ui::Rgb barva);

    // The entity lies inside a block reference: the block part is shown.
    bool vBloku = false;

protected:
    void onInit() override;
};
