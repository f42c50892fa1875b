#include "_Spolecny/Dialogs/CTrDlgPredpony.h"

#include "_Spolecny/CTorFunkce.h"
#include "_Spolecny/CTorKatalogy.h"
#include "_Spolecny/CTorPredpony.h"
#include "cad/ui/list_controls.h"
#include "cad/ui/validated_edit.h"

namespace {

using cad::ui::CheckBox;
using cad::ui::Event;
using cad::ui::EventKind;
using cad::ui::StaticText;

// A lower-case letter becomes upper case by the Czech rules as it is typed.
char32_t VelkyZnak(char32_t c) {
    const std::wstring velky = VelkaPismena(std::wstring(1, static_cast<wchar_t>(c)));
    return velky.size() == 1 ? static_cast<char32_t>(velky[0]) : c;
}

cad::ui::TextRules PravidlaPredpony() {
    cad::ui::TextRules pravidla;
    pravidla.keystroke = [](std::string_view text) { return JsouZnakyPredpony(Utf8NaWide(text)); };
    pravidla.whole = [](std::string_view text) { return JePlatnaPredpona(Utf8NaWide(text)); };
    pravidla.transform = VelkyZnak;
    pravidla.hint = "Zadejte 2 nebo 3 písmena či číslice";
    return pravidla;
}

}  // namespace

CTrDlgPredpony::CTrDlgPredpony(std::wstring predponaVykresu, std::wstring predponaGlobalni,
                               const NastaveniPredpony& volby, bool novaGlobalni)
    : cad::ui::Dialog(kSablona, "Nastavení předpon hladin", "Nastavení předpony"),
      vykresu_(std::move(predponaVykresu)),
      globalni_(std::move(predponaGlobalni)),
      volby_(volby),
      novaGlobalni_(novaGlobalni) {
    PridejOvladace();
}

void CTrDlgPredpony::PridejOvladace() {
    add<StaticText>(kIdTextNahore, novaGlobalni_ ? "Nastavte co s předponami v aktuálním výkrese:"
                                                 : "Ve výkresu je jiná předpona, než je nastavená");
    add<StaticText>(kIdTextPouzit, "Použít:");
    add<cad::ui::ValidatedEdit>(kIdPredponaVykresu, "Předpona výkresu", PravidlaPredpony());
    add<cad::ui::ValidatedEdit>(kIdPredponaGlobalni, "Globální předpona", PravidlaPredpony());
    add<cad::ui::RadioButton>(kIdPouzitVykresu, "Předponu nastavenou ve výkresu", 1);
    add<cad::ui::RadioButton>(kIdPouzitGlobalni, "Globálně nastavenou předponu", 1);
    add<CheckBox>(kIdPrenastavitDwg, "Přenastavit předponu v dwg");
    add<CheckBox>(kIdPrenastavitNazvy, "Přenastavit názvy hladin");
    add<CheckBox>(kIdSjednotit, "Sjednotit i další hladiny", true);
    auto& strom = add<cad::ui::TreeList>(kIdNalezene, "Nalezené předpony");
    strom.addColumn("Předpona");
    strom.setCheckBoxes(true);
    add<CheckBox>(kIdNeptat, "Příště se neptat");
    add<cad::ui::Button>(cad::ui::kIdOk, "OK");
    add<cad::ui::Button>(cad::ui::kIdCancel, "Zrušit");

    setToolTip(kIdPredponaVykresu, "Předpona nastavená v aktuálním výkrese");
    setToolTip(kIdPredponaGlobalni, "Globální předpona nastavená v utilitách");
    setToolTip(kIdPouzitVykresu, "Nastavit globální předponu podle předpony v aktuálním výkresu");
    setToolTip(kIdPouzitGlobalni, "Nastavit předponu ve výkresu podle globální předpony");
    setToolTip(kIdPrenastavitDwg, "Přenastavit předponu v aktuálním výkrese");
    setToolTip(kIdPrenastavitNazvy, "Vyměnit předponu v názvech hladin v aktuálním výkrese");
    setToolTip(kIdSjednotit, "Vyměnit i další nalezené předpony v názvech hladin");
    setToolTip(kIdNalezene, "Seznam předpon nalezených v aktuálním výkrese");
    setToolTip(kIdNeptat, "Příště se neptat a použít vždy toto nastavení");
    setToolTip(cad::ui::kIdOk, "Ukončí dialog a provede nastavené volby");
    setToolTip(cad::ui::kIdCancel, "Použije předponu z výkresu a nic nemění, nepřejmenovává a neslučuje");
}

void CTrDlgPredpony::onInit() {
    setText(kIdPredponaVykresu, WideNaUtf8(vykresu_));
    setText(kIdPredponaGlobalni, WideNaUtf8(globalni_));
    checkRadioButton(kIdPouzitVykresu, kIdPouzitGlobalni, volby_.pouzitGlobalni ? kIdPouzitGlobalni : kIdPouzitVykresu);
    setCheck(kIdPrenastavitDwg, volby_.prenastavitDwg ? 1 : 0);
    setCheck(kIdPrenastavitNazvy, volby_.prenastavitNazvy ? 1 : 0);
    setCheck(kIdSjednotit, volby_.sjednotit);
    setCheck(kIdNeptat, volby_.neptat ? 1 : 0);
    setVisible(kIdNeptat, !novaGlobalni_);
    NajdiPredpony();
    auto& strom = treeList(kIdNalezene);
    strom.clear();
    for (const std::wstring& predpona : nalezene_) strom.addRow({WideNaUtf8(predpona)});
}

void CTrDlgPredpony::NajdiPredpony() {
    nalezene_ = NajdiPredponyVeVykresu(Utf8NaWide(text(kIdPredponaGlobalni)), Utf8NaWide(text(kIdPredponaVykresu)));
}

void CTrDlgPredpony::onOk() {
    for (const int id : {kIdPredponaVykresu, kIdPredponaGlobalni}) {
        auto& edit = get<cad::ui::ValidatedEdit>(id);
        if (!edit.isValid()) {
            edit.showHint();
            return;
        }
    }
    endDialog(cad::ui::kIdOk);
}

void CTrDlgPredpony::onCommand(Event& event) {
    if (event.id == kIdNalezene && event.kind == EventKind::ItemChecked) SjednotitPodlePolozek();
    if (event.id == kIdSjednotit && event.kind == EventKind::Clicked) PolozkyPodleSjednotit();
}

void CTrDlgPredpony::SjednotitPodlePolozek() {
    const auto radky = treeList(kIdNalezene).rows();
    size_t zaskrtnute = 0;
    for (const cad::ui::TreeRow* radek : radky) zaskrtnute += radek->check != 0 ? 1 : 0;
    setCheck(kIdSjednotit, zaskrtnute == 0 ? 0 : (zaskrtnute == radky.size() ? 1 : 2));
}

void CTrDlgPredpony::PolozkyPodleSjednotit() {
    const int stav = check(kIdSjednotit) == 1 ? 1 : 0;
    for (cad::ui::TreeRow* radek : treeList(kIdNalezene).rows()) radek->check = stav;
}

std::wstring CTrDlgPredpony::PredponaVykresu() const { return Utf8NaWide(text(kIdPredponaVykresu)); }
std::wstring CTrDlgPredpony::PredponaGlobalni() const { return Utf8NaWide(text(kIdPredponaGlobalni)); }
bool CTrDlgPredpony::Neptat() const { return check(kIdNeptat) != 0; }
bool CTrDlgPredpony::PouzitGlobalni() const {
    return checkedRadioButton(kIdPouzitVykresu, kIdPouzitGlobalni) == kIdPouzitGlobalni;
}
bool CTrDlgPredpony::PrenastavitDwg() const { return check(kIdPrenastavitDwg) != 0; }
bool CTrDlgPredpony::PrenastavitNazvy() const { return check(kIdPrenastavitNazvy) != 0; }
int CTrDlgPredpony::Sjednotit() const { return check(kIdSjednotit); }
