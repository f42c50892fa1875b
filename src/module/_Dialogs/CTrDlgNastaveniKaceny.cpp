#include "_Dialogs/CTrDlgNastaveniKaceny.h"

#include <cmath>
#include <cstdio>
#include <optional>

#include "_Spolecny/CTorAc.h"
#include "_Spolecny/CTorFunkce.h"
#include "_Spolecny/Dialogs/CDoubleEdit.h"

namespace {

using cad::ui::Event;
using cad::ui::EventKind;

constexpr double kTolerance = 0.0001;
constexpr int kSkupinaJednotek = 1;
constexpr int kSkupinaVoleb = 2;
const char* const kChybaCisla = "Musíte zadat desetinné číslo!!";

bool Blizko(double a, double b) { return std::abs(a - b) < kTolerance; }

std::string Text(const char* format, double hodnota) {
    char text[64];
    std::snprintf(text, sizeof text, format, hodnota);
    return text;
}

}  // namespace

CTrDlgNastaveniKaceny::CTrDlgNastaveniKaceny()
    : CTrAcDialog(kSablona, L"Tarbenovy Vuvazoz pro BricsCad", L"Nastavení výškové kóty") {
    PridejOvladace();
}

void CTrDlgNastaveniKaceny::PridejOvladace() {
    using namespace cad::ui;
    add<RadioButton>(kIdRelativni, "Relativní kóta", kSkupinaVoleb);
    add<RadioButton>(kIdAbsolutni, "Absolutní kóty", kSkupinaVoleb);
    add<CheckBox>(kIdZnamenko, "Znaménko");
    auto& desetinna = add<ComboBox>(kIdDesetinna, "Desetinná místa");
    for (const char* polozka : {"0", "0.0", "0.00", "0.000", "0.0000"}) desetinna.addItem(polozka);
    add<RadioButton>(kIdMilimetry, "Milimetry", kSkupinaJednotek);
    add<RadioButton>(kIdMetry, "Metry", kSkupinaJednotek);
    add<RadioButton>(kIdJine, "Jiné", kSkupinaJednotek);
    add<CDoubleEdit>(kIdPrepocet, "Přepočet jednotek", kChybaCisla, "Chybný vstup", 3);
    add<StaticText>(kIdUcs, "UCS:");
    add<CDoubleEdit>(kIdBodX, "X", kChybaCisla, "Chybný vstup", 6);
    add<CDoubleEdit>(kIdBodY, "Y", kChybaCisla, "Chybný vstup", 6);
    add<Button>(kIdVyberBod, "Pick...");
    add<CDoubleEdit>(kIdVyska, "Výška:", kChybaCisla, "Chybný vstup", 3);
    add<CheckBox>(kIdZadavat, "Zadávat");
    add<CheckBox>(kIdViceradkovy, "Víceřádkový");
    add<EditControl>(kIdPopis, "Popis pod čarou");
    add<CheckBox>(kIdPridatAbsolutni, "Přidat absolutní výšku, +-0,00 =");
    add<CDoubleEdit>(kIdNulaAbsolutni, "Absolutní výška", kChybaCisla, "Chybný vstup", 3);
    add<StaticText>(kIdMnm, "m n.m.");
    add<Button>(kIdOk, "OK");
    add<Button>(kIdCancel, "Zrušit");

    PridejTip(kIdRelativni, L"Nastaví parametry pro relativní stavařskou kačenu (+/-0.000)");
    PridejTip(kIdAbsolutni, L"Nastaví parametry pro absulutní kačenu (256.25)");
    PridejTip(kIdDesetinna, L"Počet desetinných míst");
    PridejTip(kIdPopis, L"Zadejte doplňkový popis, který se bude psát pod čáru (třeba 1.NP...)");
    PridejTip(kIdZadavat, L"Vyžadovat při vkládání kačeny zadání doplňkového textu pod čarou?");
    PridejTip(kIdViceradkovy, L"Jednořádkový či víceřádkový doplňkový text pod čarou");
    PridejTip(kIdPrepocet, L"Měřítko pro přepočet výkresových jednotek na hodnotu kačeny");
    // Registered again for the same control: the later text is the one shown.
    PridejTip(kIdPrepocet, L"Měřítko pro přepočet jednotek výkresu a výškové kóty");
    PridejTip(kIdVyberBod, L"Zadejte bod na rovině 0,000 přímo v Autocadu...");
    for (const int id : {kIdBodX, kIdBodY, kIdVyska}) {
        PridejTip(id, L"Bod na základní rovině a odpovídající referenční výška, ukládá se pro pojenované UCS samostatně");
    }
    PridejTip(kIdZnamenko, L"Přidat znaméno i ke kladným (+) nebo nulovým (±) hodnotám?");
    PridejTip(kIdMilimetry, L"Výkres v milimetrech, výšková kóta v metrech (přepočet x 0.001)");
    PridejTip(kIdMetry, L"Výkres v metrech, výšková kóta v metrech (bez přepočtu)");
    PridejTip(kIdJine, L"Přepočet uživatelsky zadanou hodnotou");
    PridejTip(cad::ui::kIdOk, L"Uložit hodnoty a vrátit se k zadávání výškové kóty");
    PridejTip(cad::ui::kIdCancel, L"Neukládat hodnoty a vrátit se k zadávání výškové kóty");
    PridejTip(kIdPridatAbsolutni, L"Přidat pod odkazovou čáru i absolutní hodnotu?");
    PridejTip(kIdNulaAbsolutni, L"Zadej absolutni hodnotu odpovidajici +/-0,00");
}

CDoubleEdit& CTrDlgNastaveniKaceny::Cislo(int id) const { return get<CDoubleEdit>(id); }

void CTrDlgNastaveniKaceny::onInit() {
    inicializovano_ = false;
    setCheck(kIdZnamenko, znamenko ? 1 : 0);
    setCheck(kIdZadavat, zadavatPopis ? 1 : 0);
    setCheck(kIdViceradkovy, viceradkovyPopis ? 1 : 0);
    setCheck(kIdPridatAbsolutni, pridatAbsolutni ? 1 : 0);
    comboBox(kIdDesetinna).select(desetinnaMista >= 0 && desetinnaMista < 5 ? desetinnaMista : -1);
    NastavTextOvladace(kIdPopis, vychoziPopis);
    setText(kIdBodX, Text("%f", bodX));
    setText(kIdBodY, Text("%f", bodY));
    Cislo(kIdVyska).NastavHodnotu(vyskaZakladu);
    Cislo(kIdNulaAbsolutni).NastavHodnotu(nulaAbsolutni);
    Cislo(kIdPrepocet).NastavHodnotu(prepocet);
    NastavTextOvladace(kIdUcs, L"UCS: " + (nazevUcs.empty() ? std::wstring(L"***Nepojmenovaný***") : nazevUcs));
    AktualizujRychleVolby();
    AktualizujJednotky();
    AktualizujRozvrzeni(true);
}

void CTrDlgNastaveniKaceny::AktualizujJednotky() {
    if (const std::optional<double> v = Cislo(kIdPrepocet).Hodnota()) {
        const int radio = Blizko(1.0, *v) ? kIdMetry : (Blizko(0.001, *v) ? kIdMilimetry : kIdJine);
        checkRadioButton(kIdMilimetry, kIdJine, radio);
    }
    AktualizujRychleVolby();
}

void CTrDlgNastaveniKaceny::AktualizujRychleVolby() {
    // The first change notification comes while the dialog fills its controls.
    if (!inicializovano_) {
        inicializovano_ = true;
        return;
    }
    const std::optional<double> v = Cislo(kIdPrepocet).Hodnota();
    if (!v) return;
    const int desetinna = comboBox(kIdDesetinna).selectedIndex();
    const bool sZnamenkem = check(kIdZnamenko) != 0;
    if (Blizko(1.0, *v) && desetinna == 2 && !sZnamenkem) {
        checkRadioButton(kIdRelativni, kIdAbsolutni, kIdAbsolutni);
        AktualizujRozvrzeni(false);
    } else if (Blizko(0.001, *v) && desetinna == 3 && sZnamenkem) {
        checkRadioButton(kIdRelativni, kIdAbsolutni, kIdRelativni);
        AktualizujRozvrzeni(true);
    } else {
        setCheck(kIdRelativni, 0);
        setCheck(kIdAbsolutni, 0);
    }
}

void CTrDlgNastaveniKaceny::AktualizujRozvrzeni(bool povolit) {
    const bool zobrazeno = pridatAbsolutni && povolit;
    enable(kIdPridatAbsolutni, povolit);
    setVisible(kIdNulaAbsolutni, zobrazeno);
    setVisible(kIdMnm, zobrazeno);
    // The description is the absolute height while that is shown.
    enable(kIdZadavat, !zobrazeno);
    enable(kIdPopis, !zobrazeno);
    setVisible(kIdPopis, !zadavatPopis);
}

void CTrDlgNastaveniKaceny::NastavRychlouVolbu(bool relativni) {
    // So that the change of 314 does not run the quick-option update again.
    inicializovano_ = false;
    setText(kIdPrepocet, relativni ? "0.001" : "1");
    setCheck(kIdZnamenko, relativni ? 1 : 0);
    comboBox(kIdDesetinna).select(relativni ? 3 : 2);
    checkRadioButton(kIdMilimetry, kIdJine, relativni ? kIdMilimetry : kIdMetry);
    AktualizujRozvrzeni(relativni);
}

void CTrDlgNastaveniKaceny::VyberBod() {
    std::optional<cad::db::Point3d> bod;
    {
        const auto skryty = hideForPick();
        cad::db::Point3d vybrany;
        if (Editor().getPoint("\nZadej bod: ", vybrany) == cad::editor::InputStatus::Normal) bod = vybrany;
    }
    if (!bod) {
        endDialog(cad::ui::kIdCancel);
        return;
    }
    setText(kIdBodX, Text("%f", bod->x));
    setText(kIdBodY, Text("%f", bod->y));
    setFocus(kIdVyska);
    Cislo(kIdVyska).selectAll();
}

void CTrDlgNastaveniKaceny::onCommand(Event& event) {
    if (event.kind == EventKind::EditChanged && event.id == kIdPrepocet) {
        AktualizujJednotky();
        return;
    }
    if (event.kind == EventKind::SelectionChanged && event.id == kIdDesetinna) {
        AktualizujRychleVolby();
        return;
    }
    if (event.kind != EventKind::Clicked) return;
    switch (event.id) {
        case kIdRelativni: NastavRychlouVolbu(true); break;
        case kIdAbsolutni: NastavRychlouVolbu(false); break;
        case kIdMilimetry:
            setText(kIdPrepocet, "0.001");
            AktualizujRychleVolby();
            break;
        case kIdMetry:
            setText(kIdPrepocet, "1");
            AktualizujRychleVolby();
            break;
        case kIdJine:
            setFocus(kIdPrepocet);
            AktualizujRychleVolby();
            break;
        case kIdZnamenko: AktualizujRychleVolby(); break;
        case kIdPridatAbsolutni:
            pridatAbsolutni = check(kIdPridatAbsolutni);
            AktualizujRozvrzeni(true);
            break;
        case kIdZadavat:
            zadavatPopis = check(kIdZadavat);
            setVisible(kIdPopis, !zadavatPopis);
            break;
        case kIdVyberBod: VyberBod(); break;
        default: break;
    }
}

void CTrDlgNastaveniKaceny::onOk() {
    for (const int id : {kIdVyska, kIdNulaAbsolutni, kIdPrepocet, kIdBodX, kIdBodY}) {
        if (!Cislo(id).Hodnota()) {
            Cislo(id).showHint();
            return;
        }
    }
    vyskaZakladu = *Cislo(kIdVyska).Hodnota();
    nulaAbsolutni = *Cislo(kIdNulaAbsolutni).Hodnota();
    prepocet = *Cislo(kIdPrepocet).Hodnota();
    bodX = *Cislo(kIdBodX).Hodnota();
    bodY = *Cislo(kIdBodY).Hodnota();
    znamenko = check(kIdZnamenko) != 0 ? 1 : 0;
    zadavatPopis = check(kIdZadavat) != 0 ? 1 : 0;
    viceradkovyPopis = check(kIdViceradkovy) != 0 ? 1 : 0;
    pridatAbsolutni = check(kIdPridatAbsolutni) != 0 ? 1 : 0;
    if (const int index = comboBox(kIdDesetinna).selectedIndex(); index >= 0) desetinnaMista = index;
    vychoziPopis = TextOvladace(kIdPopis);
    endDialog(cad::ui::kIdOk);
}
