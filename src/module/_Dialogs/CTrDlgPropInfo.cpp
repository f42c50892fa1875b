#include "_Dialogs/CTrDlgPropInfo.h"

#include "_Spolecny/CTorFunkce.h"
#include "_Spolecny/Dialogs/CTorClrEdit.h"

namespace {

// The template's size; without the block part the dialog keeps 160/222 of its height.
constexpr cad::ui::Size kVelikost{330, 222};
constexpr int kVyskaBezBloku = 160;

// The controls of the block part.
constexpr int kCastBloku[] = {CTrDlgPropInfo::kIdBlok, CTrDlgPropInfo::kIdBarvaBloku, CTrDlgPropInfo::kIdHladinaBloku,
                              CTrDlgPropInfo::kIdNazevBloku, CTrDlgPropInfo::kIdBarvaHladinyBloku};

}  // namespace

CTrDlgPropInfo::CTrDlgPropInfo() : CTrAcDialog(kSablona, L"Informace o vybrané entitě", L"") {
    using namespace cad::ui;
    const auto pole = [this](int id, const char* popisek) { add<EditControl>(id, popisek).setReadOnly(true); };
    add<StaticText>(kIdEntita, "Entita:");
    pole(kIdTyp, "Typ entity:");
    pole(kIdHladina, "Hladina:");
    add<GroupBox>(kIdSkupinaEntity, "Vlastnosti entity");
    add<CTorClrEdit>(kIdBarva, "Barva:");
    pole(kIdTypCary, "Typ čáry:");
    pole(kIdTloustka, "Tloušťka:");
    pole(kIdMeritkoTypuCary, "Měřítko typu čáry:");
    add<GroupBox>(kIdSkupinaHladiny, "Vlastnosti hladiny");
    add<CTorClrEdit>(kIdBarvaHladiny, "Barva:");
    pole(kIdTypCaryHladiny, "Typ čáry:");
    pole(kIdTloustkaHladiny, "Tloušťka:");
    add<StaticText>(kIdBlok, "Blok / XRef:");
    pole(kIdNazevBloku, "Název:");
    pole(kIdHladinaBloku, "Hladina:");
    add<CTorClrEdit>(kIdBarvaBloku, "Barva bloku:");
    add<CTorClrEdit>(kIdBarvaHladinyBloku, "Barva hladiny:");
    add<Button>(kIdOk, "OK");
    setSize(kVelikost);
}

void CTrDlgPropInfo::NastavText(int id, std::wstring_view text) { NastavTextOvladace(id, text); }

void CTrDlgPropInfo::NastavBarvu(int id, std::wstring_view nazev, cad::ui::Rgb barva) {
    auto& pole = get<CTorClrEdit>(id);
    pole.setText(WideNaUtf8(nazev));
    pole.NastavBarvu(barva);
}

void CTrDlgPropInfo::onInit() {
    if (vBloku) return;
    for (const int id : kCastBloku) setVisible(id, false);
    const cad::ui::Size velikost = size();
    setSize({velikost.width, velikost.height * kVyskaBezBloku / kVelikost.height});
}
