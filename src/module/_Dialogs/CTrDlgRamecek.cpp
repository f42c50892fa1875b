#include "_Dialogs/CTrDlgRamecek.h"

#include <cwchar>
#include <regex>
#include <span>

#include "_Spolecny/CTorAc.h"
#include "_Spolecny/CTorException.h"
#include "_Spolecny/CTorFunkce.h"
#include "_Spolecny/CTorRegistry.h"
#include "_Spolecny/CTorXRecord.h"
#include "cad/editor/session.h"
#include "cad/ui/text.h"

namespace {

using cad::ui::Button;
using cad::ui::CheckBox;
using cad::ui::EditControl;
using cad::ui::Event;
using cad::ui::EventKind;
using cad::ui::RadioButton;
using cad::ui::SpinControl;
using cad::ui::StaticText;

constexpr int kSkupinaFormatu = 1;
constexpr int kNejvetsiRozmer = 4200;
constexpr int kSirkaPlotru = 914;

// The spins of the sizes step through these values.
constexpr std::array<int, 7> kKrokyVertikalni = {297, 420, 594, 841, 891, 914, 1188};
constexpr std::array<int, 14> kKrokyHorizontalni = {210, 420, 594, 841, 914, 1051, 1188,
                                                    1261, 1471, 1682, 1892, 2102, 2312, 2523};
// Roll widths of the plotter, mm.
constexpr std::array<int, 4> kRole = {420, 594, 841, 914};

// One table for reading and storing the settings.
struct UlozenaHodnota {
    std::wstring_view klic;
    int CTrDlgRamecek::*clen;
    int vychozi;
};
constexpr std::array<UlozenaHodnota, 7> kUlozene = {{
    {L"Presah", &CTrDlgRamecek::presah, 12},
    {L"RoztecRamecku", &CTrDlgRamecek::roztec, 6},
    {L"Horiz", &CTrDlgRamecek::horizontalni, 420},
    {L"Vert", &CTrDlgRamecek::vertikalni, 297},
    {L"Netisk", &CTrDlgRamecek::netisk, 0},
    {L"Dvojity", &CTrDlgRamecek::dvojity, 1},
    {L"Popis", &CTrDlgRamecek::popis, 1},
}};

std::wstring Formatuj(const wchar_t* format, auto... hodnoty) {
    wchar_t text[128];
    std::swprintf(text, 128, format, hodnoty...);
    return text;
}

std::string Cislo(int hodnota) { return std::to_string(hodnota); }

// The leading whole number of a text, 0 without one (as a window's integer is read while typing).
int CeleCislo(const std::string& text) {
    return static_cast<int>(std::wcstol(Utf8NaWide(text).c_str(), nullptr, 10));
}

// The index of the first step not smaller than the size (past the end when none is),
// and whether it equals the size.
std::pair<int, bool> PoziceVTabulce(std::span<const int> kroky, int rozmer) {
    for (std::size_t i = 0; i < kroky.size(); ++i) {
        if (kroky[i] >= rozmer) return {static_cast<int>(i), kroky[i] == rozmer};
    }
    return {static_cast<int>(kroky.size()), false};
}

// The smallest roll at least as wide as the size; 0 when the size exceeds every roll.
int Role(int rozmer) {
    for (const int role : kRole) {
        if (role >= rozmer) return role;
    }
    return 0;
}

}  // namespace

int IndexFormatu(int sirka, int vyska) {
    for (std::size_t i = 0; i < kFormatyPapiru.size(); ++i) {
        if (kFormatyPapiru[i].sirka == sirka && kFormatyPapiru[i].vyska == vyska) return static_cast<int>(i);
    }
    return -1;
}

CTorRoleTisku RoleTisku(int sirka, int vyska) {
    CTorRoleTisku texty;
    texty.a4Vyska = Formatuj(L"A4: %.1f", vyska / 297.0);
    texty.a4Sirka = Formatuj(L"A4: %.1f", sirka / 210.0);
    if (const int role = Role(vyska); role != 0) {
        texty.naVysku = Formatuj(L"Na výšku: ROLE %i cm", role);
        texty.nevyuzitoVyska = Formatuj(L"nevyužito: %i cm2", (role - vyska) * sirka / 100);
    } else {
        texty.naVysku = L"Na výšku: NELZE";
    }
    if (const int role = Role(sirka); role != 0) {
        texty.naSirku = Formatuj(L"Na šířku: ROLE %i cm", role);
        texty.nevyuzitoSirka = Formatuj(L"nevyužito: %i cm2", (role - sirka) * vyska / 100);
    } else {
        texty.naSirku = L"Na šířku: NELZE";
    }
    if ((vyska <= 297 && sirka <= 420) || (vyska <= 420 && sirka <= 297)) {
        texty.naSirku = L"NA TISKÁRNU";
        texty.naVysku.clear();
        texty.nevyuzitoVyska.clear();
        texty.nevyuzitoSirka.clear();
    }
    return texty;
}

bool& CTrDlgRamecek::ZapamatovanyPopis() {
    static bool zapamatovany = true;
    return zapamatovany;
}

CTrDlgRamecek::CTrDlgRamecek() : CTrAcDialog(kSablona, kNazevAplikace, L"Nastav rozměry výkresového rámečku") {
    PridejOvladace();
}

void CTrDlgRamecek::PridejOvladace() {
    add<StaticText>(kIdNahledNaSirku, "Na šířku");
    add<StaticText>(kIdNahledNaVysku, "Na výšku");
    add<EditControl>(kIdHorizontalni, "Vodorovný rozměr [mm]");
    auto& spinSirky = add<SpinControl>(kIdSpinHorizontalni, kIdHorizontalni, 0, 13);
    spinSirky.setBuddyNumber(false);  // the position is an index into the steps
    add<StaticText>(kIdA4Sirka, "");
    add<EditControl>(kIdVertikalni, "Svislý rozměr [mm]");
    auto& spinVysky = add<SpinControl>(kIdSpinVertikalni, kIdVertikalni, 0, 6);
    spinVysky.setBuddyNumber(false);
    add<StaticText>(kIdA4Vyska, "");
    add<cad::ui::GroupBox>(kIdSkupinaFormatu, "Standardní formáty");
    for (std::size_t i = 0; i < kFormatyPapiru.size(); ++i) {
        add<RadioButton>(kIdFormatA4 + static_cast<int>(i), WideNaUtf8(kFormatyPapiru[i].popis), kSkupinaFormatu);
    }
    add<EditControl>(kIdPresah, "Přesah značky [mm]");
    add<SpinControl>(kIdSpinPresah, kIdPresah, 0, 25);
    add<EditControl>(kIdRoztec, "Rozteč rámečků [mm]");
    add<SpinControl>(kIdSpinRoztec, kIdRoztec, 3, 20);
    add<Button>(kIdSestMm, "6 mm");
    add<CheckBox>(kIdDvojity, "Dvojitý rámeček");
    add<CheckBox>(kIdPopis, "Popis rámečku");
    add<CheckBox>(kIdNetisk, "Netisknout");
    add<StaticText>(kIdRoleNaVysku, "");
    add<StaticText>(kIdNevyuzitoNaVysku, "");
    add<StaticText>(kIdRoleNaSirku, "");
    add<StaticText>(kIdNevyuzitoNaSirku, "");
    add<Button>(kIdOknoTisku, "Nastav okno tisku").enable(false);
    add<Button>(cad::ui::kIdOk, "OK");
    add<Button>(cad::ui::kIdCancel, "Storno");

    PridejTip(kIdVertikalni, L"Svislý vnější rozměr rámečku");
    PridejTip(kIdHorizontalni, L"Vodorovný vnější rozměr rámečku");
    PridejTip(kIdPresah, L"Délka značky pro skládání formátu (od vnějšího rámečku)");
    PridejTip(kIdRoztec, L"Rozteč vnitřního a vnějšího rámečku");
    PridejTip(kIdSestMm, L"Nastaví rozteč rámečků na 6 mm a přesah čárky na 6 mm, ideální pro tiskárnu");
    PridejTip(kIdNetisk, L"Umístí rámeček do netisknutelné hladiny");
    PridejTip(kIdDvojity, L"Nakreslí vnitřní a vnější rámeček\n(pokud není zvoleno, kreslí pouze vnější)");
    PridejTip(kIdPopis, L"Umístí popis s rozměrem rámečku a počtem formátů do spodního pravého rohu rámečku");
    PridejTip(cad::ui::kIdOk, L"Ukočit dialog a nakreslit rámeček");
    PridejTip(cad::ui::kIdCancel, L"Ukočit dialog bez kreslení");
    PridejTip(kIdSkupinaFormatu, L"Standardních formáty");
}

int CTrDlgRamecek::ZobrazSUlozenym() {
    netiskPovolen = true;
    NactiNastaveni();
    return Zobraz();
}

int CTrDlgRamecek::Zobraz() { return cad::editor::host().ui().runModal(*this); }

void CTrDlgRamecek::NactiNastaveni() {
    const CTorXRecord vykres;
    for (const UlozenaHodnota& u : kUlozene) {
        long hodnota = u.vychozi;
        if (!vykres.CtiInt(kSkupina, u.klic, hodnota) && !CTorRegistry::CtiInt(u.klic, hodnota, kSkupina)) {
            hodnota = u.vychozi;
        }
        this->*u.clen = static_cast<int>(hodnota);
    }
}

void CTrDlgRamecek::UlozNastaveni() const {
    CTorXRecord vykres;
    for (const UlozenaHodnota& u : kUlozene) {
        const std::wstring klic(u.klic);
        if (!vykres.ZapisInt(kSkupina, u.klic, this->*u.clen)) {
            TiskniText(L"\nERROR - nelze uložit hodnotu %ls do výkresu (XRecord)", klic.c_str());
        }
        try {
            CTorRegistry::ZapisInt(u.klic, this->*u.clen, kSkupina);
        } catch (const CTorException&) {
            TiskniText(L"\nERROR - nelze uložit hodnotu %ls do registrů", klic.c_str());
        }
    }
}

void CTrDlgRamecek::onInit() {
    inicializovano_ = false;
    DoOvladacu();
    inicializovano_ = true;
    ZapamatovanyPopis() = popis != 0;
    // The edits were filled before the flag was set: show the format of the size now.
    AktualizujFormat();
}

void CTrDlgRamecek::DoOvladacu() {
    setText(kIdVertikalni, Cislo(vertikalni));
    setText(kIdHorizontalni, Cislo(horizontalni));
    setText(kIdPresah, Cislo(presah));
    setText(kIdRoztec, Cislo(roztec));
    setCheck(kIdDvojity, dvojity ? 1 : 0);
    setCheck(kIdPopis, popis ? 1 : 0);
    setCheck(kIdNetisk, netisk ? 1 : 0);
    if (format >= 0 && format < static_cast<int>(kFormatyPapiru.size())) {
        checkRadioButton(kIdFormatA4, kIdFormatPosledni, kIdFormatA4 + format);
    }
    NajdiPoziciSpinu();
    AktualizujFormat();
    enable(kIdNetisk, netiskPovolen);
}

bool CTrDlgRamecek::CtiCislo(int id, int od, int po, int& hodnota) {
    static const std::regex kCeleCislo("[-+]?[0-9]{1,9}");
    const std::string text = cad::ui::text::trim(this->text(id));
    const bool cislo = std::regex_match(text, kCeleCislo);
    if (const int precteno = cislo ? std::stoi(text) : 0; cislo && precteno >= od && precteno <= po) {
        hodnota = precteno;
        return true;
    }
    const std::wstring zprava = cislo ? Formatuj(L"Zadejte celé číslo mezi %i a %i.", od, po) : L"Zadejte celé číslo.";
    ZobrazZpravu(zprava, cad::ui::Buttons::Ok, cad::ui::Icon::Warning);
    setFocus(id);
    return false;
}

bool CTrDlgRamecek::ZOvladacu() {
    if (!CtiCislo(kIdVertikalni, 297, kNejvetsiRozmer, vertikalni)) return false;
    if (!CtiCislo(kIdHorizontalni, 210, kNejvetsiRozmer, horizontalni)) return false;
    if (!CtiCislo(kIdPresah, 0, 25, presah)) return false;
    if (!CtiCislo(kIdRoztec, 3, 20, roztec)) return false;
    dvojity = check(kIdDvojity) != 0 ? 1 : 0;
    popis = check(kIdPopis) != 0 ? 1 : 0;
    netisk = check(kIdNetisk) != 0 ? 1 : 0;
    const int zvoleny = checkedRadioButton(kIdFormatA4, kIdFormatPosledni);
    format = zvoleny != 0 ? zvoleny - kIdFormatA4 : -1;
    return true;
}

void CTrDlgRamecek::NajdiPoziciSpinu() {
    std::tie(indexVertikalni_, presnaVertikalni_) = PoziceVTabulce(kKrokyVertikalni, vertikalni);
    std::tie(indexHorizontalni_, presnaHorizontalni_) = PoziceVTabulce(kKrokyHorizontalni, horizontalni);
    spin(kIdSpinVertikalni).setPosition(indexVertikalni_);
    spin(kIdSpinHorizontalni).setPosition(indexHorizontalni_);
}

void CTrDlgRamecek::AktualizujFormat() {
    if (inicializovano_) {
        setVisible(kIdNahledNaVysku, horizontalni <= vertikalni);
        setVisible(kIdNahledNaSirku, horizontalni > vertikalni);
        format = IndexFormatu(horizontalni, vertikalni);
        for (int id = kIdFormatA4; id <= kIdFormatPosledni; ++id) setCheck(id, id == kIdFormatA4 + format ? 1 : 0);
        if (horizontalni > kSirkaPlotru && vertikalni > kSirkaPlotru) {
            vertikalni = kSirkaPlotru;
            setText(kIdVertikalni, Cislo(kSirkaPlotru));
            ZobrazZpravu(L"Jeden z rozměrů musí být max. 914 (šířka plotru). Jinak se to nedá vytisknout",
                         cad::ui::Buttons::Ok, cad::ui::Icon::Information, L"Tarbenovy Vuvazoz - příliš velký formát");
        }
    }
    setCheck(kIdPopis, popis ? 1 : 0);
    const CTorRoleTisku texty = RoleTisku(horizontalni, vertikalni);
    NastavTextOvladace(kIdRoleNaVysku, texty.naVysku);
    NastavTextOvladace(kIdNevyuzitoNaVysku, texty.nevyuzitoVyska);
    NastavTextOvladace(kIdRoleNaSirku, texty.naSirku);
    NastavTextOvladace(kIdNevyuzitoNaSirku, texty.nevyuzitoSirka);
}

void CTrDlgRamecek::ZmenaVysky() {
    vertikalni = CeleCislo(text(kIdVertikalni));
    NastavTextOvladace(kIdA4Vyska, Formatuj(L"A4: %.1f", vertikalni / 297.0));
    NajdiPoziciSpinu();
    AktualizujFormat();
}

void CTrDlgRamecek::ZmenaSirky() {
    horizontalni = CeleCislo(text(kIdHorizontalni));
    NastavTextOvladace(kIdA4Sirka, Formatuj(L"A4: %.1f", horizontalni / 210.0));
    NajdiPoziciSpinu();
    AktualizujFormat();
}

void CTrDlgRamecek::KrokSpinu(int id, int pozice) {
    const bool vyska = id == kIdSpinVertikalni;
    const std::span<const int> kroky = vyska ? std::span<const int>(kKrokyVertikalni) : kKrokyHorizontalni;
    const int index = vyska ? indexVertikalni_ : indexHorizontalni_;
    const bool presna = vyska ? presnaVertikalni_ : presnaHorizontalni_;
    // From a size between two steps, up gives the next larger and down the next smaller one.
    if (!presna && index < pozice) --pozice;
    if (pozice < 0 || pozice >= static_cast<int>(kroky.size())) return;
    setText(vyska ? kIdVertikalni : kIdHorizontalni, Cislo(kroky[static_cast<std::size_t>(pozice)]));
}

void CTrDlgRamecek::VyberFormat(int index) {
    const CTorFormatPapiru& zvoleny = kFormatyPapiru[static_cast<std::size_t>(index)];
    // A4 and A3 are too small for the description.
    popis = index <= 1 ? 0 : (ZapamatovanyPopis() ? 1 : 0);
    horizontalni = zvoleny.sirka;
    vertikalni = zvoleny.vyska;
    inicializovano_ = false;
    setText(kIdVertikalni, Cislo(vertikalni));
    setText(kIdHorizontalni, Cislo(horizontalni));
    inicializovano_ = true;
    AktualizujFormat();
}

void CTrDlgRamecek::onCommand(Event& event) {
    if (event.kind == EventKind::EditChanged) {
        if (event.id == kIdVertikalni) ZmenaVysky();
        if (event.id == kIdHorizontalni) ZmenaSirky();
        return;
    }
    if (event.kind == EventKind::SpinMoved) {
        if (event.id == kIdSpinVertikalni || event.id == kIdSpinHorizontalni) KrokSpinu(event.id, event.position);
        return;
    }
    if (event.kind != EventKind::Clicked) return;
    if (event.id >= kIdFormatA4 && event.id <= kIdFormatPosledni) {
        VyberFormat(event.id - kIdFormatA4);
        return;
    }
    switch (event.id) {
        case kIdPopis:
            popis = check(kIdPopis) != 0 ? 1 : 0;
            ZapamatovanyPopis() = popis != 0;
            break;
        case kIdSestMm:
            presah = 12;
            roztec = 6;
            setText(kIdPresah, Cislo(presah));
            setText(kIdRoztec, Cislo(roztec));
            break;
        default: break;
    }
}

void CTrDlgRamecek::onOk() {
    if (!ZOvladacu()) return;
    NajdiPoziciSpinu();
    AktualizujFormat();
    enable(kIdNetisk, netiskPovolen);
    UlozNastaveni();
    endDialog(cad::ui::kIdOk);
}
