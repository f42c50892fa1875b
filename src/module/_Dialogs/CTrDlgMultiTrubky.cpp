#include "_Dialogs/CTrDlgMultiTrubky.h"

#include <unicode/coll.h>

#include <algorithm>
#include <cwchar>

#include "_Spolecny/CTorAc.h"
#include "_Spolecny/CTorException.h"
#include "_Spolecny/CTorFunkce.h"
#include "_Spolecny/CTorKatalogy.h"
#include "_Spolecny/CTorSet.h"
#include "cad/db/layer.h"
#include "cad/db/symbol_table.h"
#include "cad/editor/session.h"
#include "cad/ui/validated_edit.h"

namespace {

constexpr std::string_view kTorModule = "CTrDlgMultiTrubky";

using cad::ui::Button;
using cad::ui::Event;
using cad::ui::EventKind;
using cad::ui::RadioButton;
using cad::ui::StaticText;

constexpr int kSkupinaZdroje = 1;
constexpr int kSkupinaVedeni = 2;
constexpr int kKrokSpinu = 10;  // millimetres per step of the spin

// Names of the drawing's layers that do not come from an external reference.
std::set<std::wstring> NactiHladinyVykresu() {
    cad::db::Database& db = PracovniVykres();
    cad::db::ObjectPtr<cad::db::SymbolTable> tabulka;
    if (cad::db::openObject(tabulka, db.layerTableId(), cad::db::OpenMode::ForRead) != cad::db::Status::Ok) {
        TOR_THROW(L"Nelze otevřít LayerStyle table for reading");
    }
    std::set<std::wstring> nazvy;
    for (const cad::db::ObjectId id : tabulka->records()) {
        cad::db::ObjectPtr<cad::db::LayerTableRecord> hladina;
        if (cad::db::openObject(hladina, id, cad::db::OpenMode::ForRead) != cad::db::Status::Ok) continue;
        if (!hladina->isDependent()) nazvy.insert(Utf8NaWide(hladina->name()));
    }
    return nazvy;
}

// The standard pipe layers under the drawing's prefix.
std::set<std::wstring> NactiStandardniTrubky() {
    std::set<std::wstring> standardni;
    SeznamStdHladin(SkupinaTrubky, standardni);
    std::set<std::wstring> nazvy;
    for (const std::wstring& nazev : standardni) nazvy.insert(NazevSPredponou(nazev));
    return nazvy;
}

cad::ui::TextRules PravidlaRoztece() {
    cad::ui::TextRules pravidla;
    pravidla.keystroke = cad::ui::matchesWhole("[0-9]*");
    pravidla.whole = cad::ui::matchesWhole("[0-9]+");
    pravidla.hint = "Zadejte celé číslo";
    return pravidla;
}

// The leading digits of a text as a number (0 without any), as the spacing is read.
int CeleCislo(const std::string& text) { return static_cast<int>(std::wcstol(Utf8NaWide(text).c_str(), nullptr, 10)); }

}  // namespace

CTrDlgMultiTrubky::CTrDlgMultiTrubky(std::vector<std::wstring> nazvyHladin, std::wstring roztec, int typVedeni)
    : CTrAcDialog(kSablona, L"Multičáry", L"Nastavení multitrubky"),
      hladinyVykresu_(NactiHladinyVykresu()),
      standardni_(NactiStandardniTrubky()),
      nazvy_(std::move(nazvyHladin)),
      roztec_(std::move(roztec)),
      vedeni_(std::clamp(typVedeni, 0, 2)) {
    PridejOvladace();
}

CTrDlgMultiTrubky::~CTrDlgMultiTrubky() = default;

void CTrDlgMultiTrubky::PridejOvladace() {
    add<RadioButton>(kIdVykres, "Výkres", kSkupinaZdroje);
    add<RadioButton>(kIdStandardni, "Standardní", kSkupinaZdroje);
    add<StaticText>(kIdNadpisZdroj, "Zdrojové hladiny");
    add<StaticText>(kIdNadpisCil, "Hladiny pro multitrubky");
    add<CDragAndDropListBoxMulti>(kIdZdroj, "Zdrojové hladiny");
    auto& cil = add<CDragAndDropListBox>(kIdCil, "Hladiny pro multitrubky");
    cil.acceptDropsFrom(kIdZdroj);
    add<Button>(kIdPridej, ">");
    add<Button>(kIdOdeber, "<");
    add<Button>(kIdNahoru, "UP");
    add<Button>(kIdDolu, "DW");
    add<Button>(kIdPrehod, "PR");
    add<Button>(kIdVybratZVykresu, "Vybrat z výkresu");
    add<Button>(kIdVymazatVse, "Vymazat vše");
    add<StaticText>(kIdPopisRoztece, "Rozteč:");
    add<cad::ui::ValidatedEdit>(kIdRoztec, "Rozteč:", PravidlaRoztece());
    add<StaticText>(kIdJednotka, "mm");
    auto& spin = add<cad::ui::SpinControl>(kIdSpin, kIdRoztec, 3, 100);
    spin.setBuddyNumber(false);  // the text is millimetres, the position tens of them
    add<cad::ui::GroupBox>(kIdSkupinaVedeni, "Zadání multitrubky");
    add<RadioButton>(kIdHorni, "Horní trubka", kSkupinaVedeni);
    add<RadioButton>(kIdStred, "Střed", kSkupinaVedeni);
    add<RadioButton>(kIdSpodni, "Spodní trubka", kSkupinaVedeni);
    add<Button>(cad::ui::kIdOk, "Kreslit..");
    add<Button>(cad::ui::kIdCancel, "Cancel");

    PridejTip(kIdVykres, L"Zobrazit seznam hladin z výkresu");
    PridejTip(kIdStandardni, L"Zobrazit seznam standarních hladin utilit (pro trubky)");
    PridejTip(kIdZdroj, L"Zdrojový seznam hladin,přetáhněte potřebné hladiny do pravého seznamu myší nebo tlačítky "
                        L"mezi seznamy");
    PridejTip(kIdCil, L"Seznam hladin pro tvorbu multičáry.Přetáhněte potřebné hladiny z levého seznamu myší nebo "
                      L"tlačítky mezi seznamy pořadí hladin je možné měnit přetažením nebo tlačítky vpravo");
    PridejTip(kIdVybratZVykresu, L"Naplnit seznam hladin vybráním entit z výkresu");
    PridejTip(kIdVymazatVse, L"Vypráznit seznam hladin");
    PridejTip(kIdRoztec, L"Rozteč mezi jednotlivými trubkami v milimetrech v případě jiných jednotek (JEDNOTKY) se "
                         L"přepočítá, např. 100 mm pro <m> bdue 0.1 a pro <cm> 10");
    PridejTip(cad::ui::kIdCancel, L"Opustí dialog bez uložení změn");
    PridejTip(cad::ui::kIdOk, L"Kreslit multitrubku s nastavenými parametry");
    PridejTip(kIdPridej, L"Přesunout vybranou hladinu z levého okna do pravého");
    PridejTip(kIdOdeber, L"Vymazat vybranou hladinu z pravého seznamu");
    PridejTip(kIdNahoru, L"Přesune vybranou hladinu o jednu pozici výš");
    PridejTip(kIdDolu, L"Přesune vybranou hladinu o jednu pozici níž");
    PridejTip(kIdPrehod, L"Prohodí pořadí hladin");
    PridejTip(kIdHorni, L"Vodicí trubka bude nahoře (při kreslení zleva doprava)");
    PridejTip(kIdStred, L"Vodicí trubka bude uprostřed (při kreslení zleva doprava)");
    PridejTip(kIdSpodni, L"Vodicí trubka bude dole (při kreslení zleva doprava)");
}

void CTrDlgMultiTrubky::onInit() {
    UErrorCode stav = U_ZERO_ERROR;
    razeni_.reset(icu::Collator::createInstance(icu::Locale("cs", "CZ"), stav));
    if (U_FAILURE(stav) || !razeni_) {
        razeni_.reset();
        TiskniText(L"\nNepodařilo se nastavit národní třídění");
    } else {
        const icu::Collator* razeni = razeni_.get();
        Zdroj().setSortOrder([razeni](const std::string& a, const std::string& b) {
            UErrorCode chyba = U_ZERO_ERROR;
            return razeni->compareUTF8(a, b, chyba) == UCOL_LESS;
        });
    }
    NaplnZdroj();
    for (const std::wstring& nazev : nazvy_) Cil().addItem(WideNaUtf8(nazev));
    NastavTextOvladace(kIdRoztec, roztec_);
    PrectiRoztec();
    checkRadioButton(kIdVykres, kIdStandardni, zdrojStandardni_ ? kIdStandardni : kIdVykres);
    static constexpr int kVedeni[] = {kIdHorni, kIdStred, kIdSpodni};
    checkRadioButton(kIdHorni, kIdSpodni, kVedeni[vedeni_]);
}

void CTrDlgMultiTrubky::NaplnZdroj() {
    Zdroj().clear();
    for (const std::wstring& nazev : zdrojStandardni_ ? standardni_ : hladinyVykresu_) {
        Zdroj().addItem(WideNaUtf8(nazev));
    }
}

void CTrDlgMultiTrubky::PridejDoCile(int zdrojovaPolozka) {
    if (zdrojovaPolozka < 0 || zdrojovaPolozka >= Zdroj().count()) return;
    Cil().addItem(Zdroj().item(zdrojovaPolozka).text());
}

void CTrDlgMultiTrubky::PridejVybrane() {
    for (const int polozka : Zdroj().selectedIndices()) PridejDoCile(polozka);
}

void CTrDlgMultiTrubky::Odeber() {
    const int vybrana = Cil().selectedIndex();
    if (vybrana < 0) return;
    Cil().removeItem(vybrana);
    Cil().select(std::min(vybrana, Cil().count() - 1));
}

void CTrDlgMultiTrubky::Posun(int smer) {
    cad::ui::ListBox& cil = Cil();
    const int vybrana = cil.selectedIndex();
    const int cilova = vybrana + smer;
    if (cil.count() < 2 || vybrana < 0 || cilova < 0 || cilova >= cil.count()) return;
    const cad::ui::ListItem polozka = cil.item(vybrana);
    cil.removeItem(vybrana);
    cil.insertItem(cilova, polozka.text(), polozka.data);
    cil.select(cilova);
}

void CTrDlgMultiTrubky::Prehod() {
    cad::ui::ListBox& cil = Cil();
    const int pocet = cil.count();
    if (pocet < 2) return;
    const int vybrana = cil.selectedIndex();
    std::vector<cad::ui::ListItem> polozky;
    for (int i = pocet - 1; i >= 0; --i) polozky.push_back(cil.item(i));
    cil.clear();
    for (const cad::ui::ListItem& polozka : polozky) cil.addItem(polozka.text(), polozka.data);
    cil.select(vybrana < 0 ? -1 : pocet - 1 - vybrana);
}

void CTrDlgMultiTrubky::VyberZVykresu() {
    std::vector<std::string> nazvy;
    bool vybrano = false;
    {
        const auto skryty = hideForPick();
        const cad::editor::ValueList filtr = {
            cad::editor::Value::group(-4, "<or"), cad::editor::Value::group(0, "LWPOLYLINE"),
            cad::editor::Value::group(0, "LINE"), cad::editor::Value::group(0, "INSERT"),
            cad::editor::Value::group(-4, "or>"),
        };
        const std::string vyzva = "\nVyber úsečky, polyline, nebo bloky: ";
        cad::editor::SelectionSet vyber;
        vybrano = Editor().select(vyber, ":$", {}, filtr, {vyzva, vyzva}) == cad::editor::InputStatus::Normal;
        for (size_t i = 0; vybrano && i < vyber.length(); ++i) {
            cad::db::ObjectPtr<cad::db::Entity> entita;
            if (cad::db::openObject(entita, vyber.name(i), cad::db::OpenMode::ForRead) != cad::db::Status::Ok) {
                TiskniText(L"\nNepodařilo se otevřít entitu ke čtení");
                continue;
            }
            nazvy.push_back(entita->layer());
        }
    }
    if (!vybrano) return;
    Cil().clear();
    for (const std::string& nazev : nazvy) Cil().addItem(nazev);
}

void CTrDlgMultiTrubky::PrectiRoztec() {
    const int hodnota = CeleCislo(text(kIdRoztec));
    spin(kIdSpin).setPosition(hodnota / kKrokSpinu);
    naKroku_ = hodnota % kKrokSpinu == 0;
}

// A spacing between two steps goes to the step the spin moved towards.
void CTrDlgMultiTrubky::PosunSpin(int pozice) {
    if (!naKroku_ && CeleCislo(text(kIdRoztec)) > pozice * kKrokSpinu) {
        ++pozice;
        spin(kIdSpin).setPosition(pozice);
    }
    setText(kIdRoztec, std::to_string(pozice * kKrokSpinu));
    naKroku_ = true;
}

void CTrDlgMultiTrubky::onOk() {
    if (Cil().count() < 2) {
        ZobrazZpravu(L"Je nutné vybrat minimálně dvě trubky", cad::ui::Buttons::Ok, cad::ui::Icon::Warning);
        return;
    }
    nazvy_.clear();
    for (int i = 0; i < Cil().count(); ++i) nazvy_.push_back(Utf8NaWide(Cil().item(i).text()));
    const int radio = checkedRadioButton(kIdHorni, kIdSpodni);
    if (radio != 0) vedeni_ = radio - kIdHorni;
    roztec_ = TextOvladace(kIdRoztec);
    endDialog(cad::ui::kIdOk);
}

void CTrDlgMultiTrubky::onCommand(Event& event) {
    if (event.kind == EventKind::Clicked) {
        switch (event.id) {
            case kIdVykres:
            case kIdStandardni: {
                const int standardni = event.id == kIdStandardni ? 1 : 0;
                if (standardni == zdrojStandardni_) return;
                zdrojStandardni_ = standardni;
                NaplnZdroj();
                return;
            }
            case kIdPridej: return PridejVybrane();
            case kIdOdeber: return Odeber();
            case kIdNahoru: return Posun(-1);
            case kIdDolu: return Posun(1);
            case kIdPrehod: return Prehod();
            case kIdVymazatVse: return Cil().clear();
            case kIdVybratZVykresu: return VyberZVykresu();
            default: return;
        }
    }
    if (event.kind == EventKind::DoubleClicked && event.id == kIdZdroj) return PridejDoCile(event.item);
    // The source list keeps its sorted order: nothing is moved within it.
    if (event.kind == EventKind::Dropped && event.id == kIdZdroj) {
        event.handled = true;
        return;
    }
    if (event.kind == EventKind::EditChanged && event.id == kIdRoztec) return PrectiRoztec();
    if (event.kind == EventKind::SpinMoved && event.id == kIdSpin) return PosunSpin(event.position);
}

int DialogMultiTrubky(std::vector<std::wstring>& nazvyHladin, std::wstring& roztec, int& typVedeni) {
    CTrDlgMultiTrubky dialog(nazvyHladin, roztec, typVedeni);
    const int vysledek = cad::editor::host().ui().runModal(dialog);
    if (vysledek != cad::ui::kIdOk) return vysledek;
    nazvyHladin = dialog.NazvyHladin();
    roztec = dialog.Roztec();
    typVedeni = dialog.TypVedeni();
    return vysledek;
}
