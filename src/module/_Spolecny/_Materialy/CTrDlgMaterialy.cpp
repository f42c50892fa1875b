#include "_Spolecny/_Materialy/CTrDlgMaterialy.h"

#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

#include "_Spolecny/CTorAc.h"
#include "_Spolecny/CTorDwg.h"
#include "_Spolecny/CTorException.h"
#include "_Spolecny/CTorFunkce.h"
#include "_Spolecny/CTorRegistry.h"
#include "_Spolecny/_Materialy/CTorMaterial.h"
#include "_Spolecny/_Materialy/CTorSezMaterialu.h"
#include "_Spolecny/_Materialy/CTrDlgGetDN.h"
#include "_Spolecny/_Materialy/CTrDlgMatPopis.h"
#include "cad/editor/session.h"
#include "cad/ui/text.h"
#include "cad/ui/user_interface.h"

namespace {

constexpr std::string_view kTorModule = "CTrDlgMaterialy";

using cad::ui::Button;
using cad::ui::CellKind;
using cad::ui::Event;
using cad::ui::EventKind;
using cad::ui::TreeRow;

// Columns of the profile list.
enum Sloupec : int { kSloupecProfil = 0, kSloupecOD, kSloupecStena, kSloupecID, kSloupecDN, kSloupecSirka };
constexpr int kSirkaProfilu = 400;

// Buttons 1 to 3 of the standard-file question.
enum TlacitkoStandardu : int { kVymazatStavajici = 101, kPridatMaterialy = 102, kZrusitNacitani = 103 };

std::string Utf8(std::wstring_view text) { return WideNaUtf8(text); }

std::string Format(const char* format, double hodnota) {
    char text[64];
    std::snprintf(text, sizeof text, format, hodnota);
    return text;
}

// A number cell: digits with one decimal point, "," typed as ".".
cad::ui::TextRules PravidlaCisla() {
    cad::ui::TextRules pravidla;
    pravidla.keystroke = cad::ui::matchesWhole(R"([0-9]*(\.[0-9]*)?)");
    pravidla.whole = cad::ui::matchesWhole(R"(^([0-9]*[.])?[0-9]+$)");
    pravidla.transform = [](char32_t c) { return c == U',' ? U'.' : c; };
    pravidla.hint = "Zadejte desetinné číslo";
    return pravidla;
}

// The DN values of the neighbouring rows bound the diameters typed into a cell
// (none for the smallest two and the largest index).
struct Meze {
    std::optional<double> dolni;
    std::optional<double> horni;
};
Meze MezeDN(int dn) {
    if (dn < 2 || dn > kPocetDN - 2) return {};
    return {kTabulkaDN[dn - 1].dn, kTabulkaDN[dn + 1].dn};
}

int IndexDN(std::string_view popis) {
    for (int i = 0; i < kPocetDN; ++i) {
        if (Utf8(kTabulkaDN[i].popis) == popis) return i;
    }
    return -1;
}

cad::ui::UserInterface& Rozhrani() { return cad::editor::host().ui(); }

}  // namespace

void CTorZahodKopii::operator()(CTorSezMaterialu* kopie) const {
    if (!kopie) return;
    kopie->ZapomenOdkazy();
    delete kopie;
}

int EditujMaterialy(CTorSezMaterialu& seznam, CTorFiltrMaterialu filtr, CTorMaterial*& aktualni) {
    CTrDlgMatEdituj dialog(seznam, filtr, aktualni);
    const int vysledek = Rozhrani().runModal(dialog);
    if (vysledek == cad::ui::kIdOk) aktualni = dialog.VybranyMaterial();
    return vysledek == cad::ui::kIdOk ? cad::ui::kIdOk : cad::ui::kIdCancel;
}

CTrDlgMatEdituj::CTrDlgMatEdituj(CTorSezMaterialu& zdroj, CTorFiltrMaterialu filtr, const CTorMaterial* aktualni)
    : CTrDlgMatVyber(kSablona, "Editace materiálů", "Dialog pro zadání materiálů", zdroj, filtr, nullptr, false, true),
      zdroj_(zdroj),
      pracovni_(new CTorSezMaterialu(&zdroj.Prostredi())) {
    pracovni_->PriradZ(zdroj);
    seznam_ = pracovni_.get();
    aktualni_ = aktualni ? pracovni_->Najdi(aktualni->Nazev()) : nullptr;
    PridejOvladaceEditace();
    PridejTipyEditace();
}

CTrDlgMatEdituj::~CTrDlgMatEdituj() = default;

void CTrDlgMatEdituj::PridejOvladaceEditace() {
    control(cad::ui::kIdOk).setLabel("OK");
    add<cad::ui::CheckBox>(kIdZTI, "ZTI");
    add<cad::ui::CheckBox>(kIdSite, "Inženýrské sítě");
    add<Button>(kIdPridejMaterial, "+");
    add<Button>(kIdVymazMaterial, "X");
    add<Button>(kIdKopirujMaterial, "%");
    add<Button>(kIdEditujMaterial, "...");
    add<Button>(kIdZrusEditaci, "Zruš..");
    add<Button>(kIdUlozEditaci, "Ulož..");
    add<Button>(kIdPridejProfil, "+");
    add<Button>(kIdVymazProfil, "X");
    add<Button>(kIdVymazatVse, "Vymazat vše");
    add<Button>(kIdGenerovat, "Generovat...");
    add<Button>(kIdNactiSoubor, "Načíst ze souboru...");
    add<Button>(kIdNactiStandard, "Načíst standardní...");
    auto& ursMaterial = add<cad::ui::EditControl>(kIdUrsMaterial, "Kód URS materiál:");
    auto& ursMontaz = add<cad::ui::EditControl>(kIdUrsMontaz, "Kód URS montáž:");
    ursMaterial.setLimit(static_cast<int>(kKapacitaURS) - 1);
    ursMontaz.setLimit(static_cast<int>(kKapacitaURS) - 1);
}

void CTrDlgMatEdituj::PridejTipyEditace() {
    const std::pair<int, const char*> tipy[] = {
        {kIdGenerovat, "Generovat automaticky řadu profilů"},
        {kIdZrusEditaci, "Zrušit provedené změny"},
        {kIdUlozEditaci, "Uložit provedené změny"},
        {kIdTeplo, "Materiál vhodný pro tepelné systémy"},
        {kIdKanalizace, "Materiál je vhodný pro kanalizační systémy"},
        {kIdKanTlakova, "Materiál je vhodný pro systémy tlakové (a podtlakové) kanalizace"},
        {kIdPlyn, "Materiál je vhodný pro plynovodní systémy"},
        {kIdVoda, "Materiál je vhodný pro vodovodní systémy"},
        {kIdZTI, "Materiál je vhodný pro vnitřní systémy - potrubí uvnitř objektu"},
        {kIdSite, "Materiál je vhodný pro inženýrské sítě, přípojky a rozvody v zemi"},
        {kIdDrsnost, "Zadej desetinné číslo od 0.01 do 3.01"},
        {kIdSDR, "Charakterisktika profilu OD/s - SDr"},
        {kIdPN, "Tlaková řada"},
        {kIdNazev, "Unikátní název materiálu (max. 20 znaků) - pro evidenci"},
        {kIdNazevVykresu, "Název materiálu, který se bude zobrazovat ve výkrese (max. 20 znaků) - nemusí být unikátní"},
        {kIdPopis, "Podrobný název (popis) materiálu"},
        {kIdVyrobce, "Výrobce / distributor materiálu (max. 25 znaků)"},
        {kIdVymazProfil, "Vymaž profil"},
        {kIdVymazatVse, "Vymaž všechny profily"},
        {kIdPridejProfil, "Přidej profil"},
        {kIdEditujMaterial, "Edituj materiál"},
        {kIdPridejMaterial, "Přidej materiál"},
        {kIdKopirujMaterial, "Kopíruj materiál"},
        {kIdVymazMaterial, "Vymaž materiál"},
        {kIdFiltrZTI, "Zobrazit materály vhodné pro vnitřní a venkovní instalace ZTI"},
        {kIdFiltrSite, "Zobrazit materály vhodné pro inženýrské sítě"},
        {kIdFiltrVseUmisteni, "Zobrazit všechny materiály"},
        {kIdDN, "Materiál bude popisován DN"},
        {kIdDxT, "Materiál bude popisován jako Dxt (vnější x stěna)"},
        {kIdJiny, "Materiál bude popisován uživatelsky nadefinovaným popisem"},
        {kIdKruh, "Standardní kruhový profil"},
        {kIdTlama, "Tlamový profil"},
        {kIdVejce, "Vejčitá stoka Vídeňského normálu"},
        {kIdVejcePraha, "Vejčitá stoka Pražského normálu"},
        {kIdObdelnik, "Obdélníkový profil (např. kolektor, apod.)"},
        {kIdSeznamProfilu, "Seznam profilů"},
        {kIdSeznamMaterialu, "Seznam materiálů"},
        {kIdNactiSoubor, "Načte materiály z externího souboru"},
        {kIdNactiStandard, "Načte standardní materiály ze vestavěného souboru programu"},
        {kIdNapoveda, "Spustí online help"},
        {cad::ui::kIdOk, "Opustí dialog s uložením provedených změn, bez výběru"},
        {cad::ui::kIdCancel, "Opustí dialog bez uložení provedených změn"},
        // Each code edit carries the wording of its own label.
        {kIdUrsMaterial, "Kód položky v ceníku URS pro materiál (volitelně)"},
        {kIdUrsMontaz, "Kód položky v ceníku URS pro montáž (volitelně)"},
    };
    for (const auto& [id, tip] : tipy) setToolTip(id, tip);
}

void CTrDlgMatEdituj::onInit() {
    CTrDlgMatVyber::onInit();
    setVisible(kIdEditace, false);
    NastavRezim(kProhlizeni);
}

// ---------------------------------------------------------------- profile list

void CTrDlgMatEdituj::VytvorSeznamProfilu() {
    auto& profily = treeList(kIdSeznamProfilu);
    profily.addColumn("Profil", 80);
    for (const char* nadpis : {"OD", "Stěna", "ID"}) {
        profily.column(profily.addColumn(nadpis, 60, CellKind::Number)).rules = PravidlaCisla();
    }
    auto& dn = profily.column(profily.addColumn("DN", 60, CellKind::Choice));
    for (const CTorRadekDN& radek : kTabulkaDN) dn.choices.push_back(Utf8(radek.popis));
    profily.column(profily.addColumn("Sirka", kSirkaProfilu - 340, CellKind::None)).rules = PravidlaCisla();
}

void CTrDlgMatEdituj::NastavSloupceProfilu(const CTorMaterial* material) {
    const bool kruh = !material || material->DruhProfilu() == kKruh;
    auto& profily = treeList(kIdSeznamProfilu);
    profily.column(kSloupecID).header = kruh ? "ID" : "Výška";
    profily.column(kSloupecSirka).edit = kruh ? CellKind::None : CellKind::Number;
}

void CTrDlgMatEdituj::ObnovRadekProfilu(const CTorProfil& profil, TreeRow& radek) const {
    const CTorMaterial* material = profil.Material();
    const bool kruh = !material || material->DruhProfilu() == kKruh;
    radek.cells = {
        Utf8(profil.Popis()),
        Format("%.0f", profil.Vnejsi()),
        Format("%.2f", profil.Stena()),
        Format("%.1f", profil.Vnitrni()),
        Utf8(kTabulkaDN.at(profil.DN()).popis),
        kruh ? std::to_string(static_cast<int>(profil.Vnitrni())) : std::to_string(profil.Sirka()),
    };
    radek.data = profil.DN();
}

TreeRow& CTrDlgMatEdituj::PridejRadekProfilu(CTorProfil& profil) {
    TreeRow& radek = treeList(kIdSeznamProfilu).addRow({}, profil.DN());
    ObnovRadekProfilu(profil, radek);
    profil.polozka = reinterpret_cast<std::intptr_t>(&radek);
    return radek;
}

void CTrDlgMatEdituj::SeradProfily() {
    treeList(kIdSeznamProfilu).sortChildren(nullptr, [](const TreeRow& a, const TreeRow& b) { return a.data < b.data; });
}

void CTrDlgMatEdituj::ZobrazMaterial(CTorMaterial* material) {
    CTrDlgMatVyber::ZobrazMaterial(material);
    ZobrazKody(ProfilRadku(treeList(kIdSeznamProfilu).selected()));
    ZapniTlacitkaProfilu();
}

void CTrDlgMatEdituj::ZobrazKody(const CTorProfil* profil) {
    setText(kIdUrsMaterial, profil ? Utf8(profil->UrsMaterial()) : std::string());
    setText(kIdUrsMontaz, profil ? Utf8(profil->UrsMontaz()) : std::string());
    enable(kIdUrsMaterial, profil != nullptr);
    enable(kIdUrsMontaz, profil != nullptr);
}

// The code texts belong to the profile shown; they are stored as the edit is left,
// which comes before any other action (another profile, another material, OK).
void CTrDlgMatEdituj::UlozKody() {
    CTorProfil* profil = ProfilRadku(treeList(kIdSeznamProfilu).selected());
    if (!profil) return;
    const std::wstring material = Utf8NaWide(cad::ui::text::trim(text(kIdUrsMaterial)));
    const std::wstring montaz = Utf8NaWide(cad::ui::text::trim(text(kIdUrsMontaz)));
    if (material != profil->UrsMaterial()) profil->NastavUrsMaterial(material);
    if (montaz != profil->UrsMontaz()) profil->NastavUrsMontaz(montaz);
}

void CTrDlgMatEdituj::ZapniTlacitkaProfilu() {
    const bool zapnout = rezim_ == kProhlizeni && aktualni_ != nullptr;
    for (const int id : {kIdPridejProfil, kIdVymazProfil, kIdVymazatVse, kIdGenerovat}) enable(id, zapnout);
}

// ---------------------------------------------------------------- modes

void CTrDlgMatEdituj::NastavRezim(Rezim rezim) {
    rezim_ = rezim;
    const bool prohlizeni = rezim == kProhlizeni;
    for (const int id : {int(kIdSeznamMaterialu), int(kIdFiltrKanalizace), int(kIdFiltrTlakKan), int(kIdFiltrVoda),
                         int(kIdFiltrPlyn), int(kIdFiltrTeplo), int(kIdFiltrVseUrceni), int(kIdFiltrZTI),
                         int(kIdFiltrSite), int(kIdFiltrVseUmisteni), int(kIdPridejMaterial), int(kIdVymazMaterial),
                         int(kIdKopirujMaterial), int(kIdEditujMaterial), int(kIdNactiSoubor),
                         int(kIdNactiStandard)}) {
        enable(id, prohlizeni);
    }
    ZapniTlacitkaProfilu();
    setVisible(kIdUlozEditaci, !prohlizeni);
    setVisible(kIdZrusEditaci, !prohlizeni);
    ZapniDetaily(!prohlizeni);
    enable(kIdZTI, !prohlizeni);
    enable(kIdSite, !prohlizeni);
    if (prohlizeni) editovany_ = nullptr;
}

void CTrDlgMatEdituj::ZacniEditaci(Rezim rezim) {
    CTorMaterial* vybrany = MaterialRadku();
    if (rezim == kPridani) {
        CTorMaterialAttr prazdne;
        prazdne.drsnostText = L"0.01";
        prazdne.pn = 0;
        prazdne.sdr = 0;
        if (vybrany) {
            prazdne.popisovani = vybrany->Popisovani();
            prazdne.predpona = vybrany->Predpona();
            prazdne.pripona = vybrany->Pripona();
            prazdne.vnitrniFormat = vybrany->VnitrniFormat();
        }
        editovany_ = nullptr;
        ZobrazAtributy(prazdne);
    } else {
        if (!vybrany) return;
        ZobrazAtributy(vybrany->Atributy());
    }
    NastavRezim(rezim);
    editovany_ = rezim == kPridani ? nullptr : vybrany;
    setFocus(kIdNazev);
}

void CTrDlgMatEdituj::UlozEditaci() {
    if (rezim_ == kProhlizeni) return;
    for (const int id : {kIdNazev, kIdNazevVykresu, kIdVyrobce, kIdDrsnost}) {
        auto& pole = get<cad::ui::ValidatedEdit>(id);
        if (!pole.isValid()) {
            pole.showHint();
            return;
        }
    }
    DoplnNazevVykresu();
    const CTorMaterialAttr atributy = AtributyZPoli();
    if (atributy.nazev.empty()) {
        ZobrazZpravu(L"Název nesmí být prázdný", cad::ui::Buttons::Ok, cad::ui::Icon::Warning);
        return;
    }
    auto& materialy = listBox(kIdSeznamMaterialu);
    CTorMaterial* material = nullptr;
    if (rezim_ == kPridani || rezim_ == kKopirovani) {
        material = pracovni_->PridejMaterial(atributy.nazev);
        if (!material) {
            ZobrazZpravu(L"Tento název již existuje u jiného materiálu, možná jen není zobrazen\n(přepněte filtry)",
                         cad::ui::Buttons::Ok, cad::ui::Icon::Warning);
            return;
        }
        try {
            material->NastavAtributy(atributy);
            if (rezim_ == kKopirovani && editovany_) material->PridejProfilyZ(*editovany_);
        } catch (...) {
            // A material that could not take the fields is not kept half made.
            pracovni_->VymazMaterial(atributy.nazev);
            throw;
        }
        const int radek = materialy.addItem(Utf8(material->Nazev()));
        materialy.setItemText(radek, 1, Utf8(material->Popis()));
        materialy.setItemText(radek, 2, Utf8(material->Vyrobce()));
        materialy.select(radek);
    } else {
        material = editovany_;
        if (!material) TOR_THROW(L"Nenalezena datová položka materiálu");
        if (atributy.nazev.size() > 20) TOR_THROW(L"Příliš dlouhý název");
        if (!pracovni_->PrejmenujMaterial(atributy.nazev, *material)) {
            ZobrazZpravu(L"Tento název již existuje u jiného materiálu", cad::ui::Buttons::Ok, cad::ui::Icon::Warning);
            return;
        }
        material->NastavAtributy(atributy);
        const int radek = materialy.selectedIndex();
        if (radek >= 0) {
            materialy.setItemText(radek, 0, Utf8(material->Nazev()));
            materialy.setItemText(radek, 1, Utf8(material->Popis()));
            materialy.setItemText(radek, 2, Utf8(material->Vyrobce()));
        }
        SeradRadky();
    }
    NastavRezim(kProhlizeni);
    ZobrazMaterial(material);
}

void CTrDlgMatEdituj::ZrusEditaci() {
    NastavRezim(kProhlizeni);
    ZobrazMaterial(MaterialRadku());
}

void CTrDlgMatEdituj::DoplnNazevVykresu() {
    if (rezim_ == kProhlizeni) return;
    if (!cad::ui::text::trim(text(kIdNazevVykresu)).empty()) return;
    setText(kIdNazevVykresu, cad::ui::text::trim(text(kIdNazev)));
}

void CTrDlgMatEdituj::FormatPopisu() {
    CTrDlgMatPopis popis(atributy_->predpona, atributy_->pripona, atributy_->vnitrniFormat);
    if (ui().runModal(popis) != cad::ui::kIdOk) {
        checkRadioButton(kIdDN, kIdJiny, kIdDN + atributy_->popisovani);
        return;
    }
    atributy_->popisovani = kPopisUzivatel;
    atributy_->predpona = popis.Predpona();
    atributy_->pripona = popis.Pripona();
    atributy_->vnitrniFormat = popis.VnitrniFormat();
    checkRadioButton(kIdDN, kIdJiny, kIdJiny);
}

// A material is meant for somewhere and for something: the last location or
// purpose box cannot be cleared.
void CTrDlgMatEdituj::HlidejZaskrtnuti(int id) {
    if (check(id) != 0) return;
    bool posledni = false;
    if (id == kIdZTI || id == kIdSite) {
        posledni = check(id == kIdZTI ? kIdSite : kIdZTI) == 0;
    } else {
        posledni = true;
        for (const int urceni : {kIdVoda, kIdPlyn, kIdKanalizace, kIdKanTlakova, kIdTeplo}) {
            if (check(urceni) != 0) posledni = false;
        }
    }
    if (!posledni) return;
    setCheck(id, 1);
    control(kIdNazev).showBalloon("Označte alesoň jednu možnost", "Pro něco ten materiál určen být musí");
}

// ---------------------------------------------------------------- materials and profiles

void CTrDlgMatEdituj::VymazMaterial() {
    CTorMaterial* material = MaterialRadku();
    if (!material) return;
    auto& materialy = listBox(kIdSeznamMaterialu);
    const int radek = materialy.selectedIndex();
    // A used material stays, without a word.
    if (!pracovni_->VymazMaterial(material->Nazev())) return;
    aktualni_ = nullptr;
    materialy.removeItem(radek);
    materialy.select(materialy.count() == 0 ? -1 : std::min(radek, materialy.count() - 1));
    ZobrazMaterial(MaterialRadku());
}

void CTrDlgMatEdituj::PridejProfil() {
    CTorMaterial* material = aktualni_;
    if (!material) return;
    const CTorProfil* vybrany = ProfilRadku(treeList(kIdSeznamProfilu).selected());
    const int od = vybrany ? vybrany->DN() : 0;
    int dn = material->PrvniVolneDN(od);
    if (dn < 0 && od != 0) {
        if (ZobrazZpravu(L"Nelze přidat již další DN, přidat od začátku?", cad::ui::Buttons::YesNo,
                         cad::ui::Icon::Question) != cad::ui::kIdYes) {
            return;
        }
        dn = material->PrvniVolneDN(0);
    }
    if (dn < 0) {
        ZobrazZpravu(L"Nelze přidat již další DN !!", cad::ui::Buttons::Ok, cad::ui::Icon::Error);
        return;
    }
    CTorProfil* profil = material->PridejProfil(dn);
    if (!profil) TOR_THROW(L"Nelze přidat profil");
    TreeRow& radek = PridejRadekProfilu(*profil);
    SeradProfily();
    treeList(kIdSeznamProfilu).select(&radek);
    ZobrazKody(profil);
}

void CTrDlgMatEdituj::VymazProfil() {
    auto& profily = treeList(kIdSeznamProfilu);
    TreeRow* radek = profily.selected();
    CTorProfil* profil = ProfilRadku(radek);
    if (!profil) return;
    if (profil->JePouzity()) {
        ZobrazZpravu(L"Profil je používán, nelze jej vymazat", cad::ui::Buttons::Ok, cad::ui::Icon::Warning);
        return;
    }
    const int index = profily.indexOf(*radek);
    if (!aktualni_->VymazProfil(profil->DN())) return;
    profily.removeRow(*radek);
    const auto& zbyle = profily.roots();
    if (!zbyle.empty()) profily.select(zbyle[std::min<size_t>(index, zbyle.size() - 1)].get());
    ZobrazKody(ProfilRadku(profily.selected()));
}

void CTrDlgMatEdituj::VymazVsechnyProfily() {
    if (!aktualni_) return;
    if (ZobrazZpravu(L"Opravdu vymazat všechny profily?\ntento krok je nevratný", cad::ui::Buttons::YesNo,
                     cad::ui::Icon::Question) != cad::ui::kIdYes) {
        return;
    }
    aktualni_->VymazVsechnyProfily();
    treeList(kIdSeznamProfilu).clear();
    ZobrazKody(nullptr);
}

void CTrDlgMatEdituj::Generuj() {
    if (!aktualni_) return;
    CTrDlgGetDN rozsah;
    if (ui().runModal(rozsah) != cad::ui::kIdOk) return;
    aktualni_->GenerujRaduProfilu(rozsah.Od(), rozsah.Do());
    ZobrazProfily(aktualni_);
    ZobrazKody(ProfilRadku(treeList(kIdSeznamProfilu).selected()));
}

// The cell rules keep a profile's diameters within reach of its DN.
void CTrDlgMatEdituj::UpravBunku(Event& event) {
    CTorProfil* profil = ProfilRadku(event.row);
    if (!profil) {
        event.refuse("Nenalezena datová položka profilu");
        return;
    }
    if (event.column == kSloupecDN) {
        const int dn = IndexDN(event.text);
        if (dn != profil->DN() && aktualni_->Profil(dn)) {
            event.refuse("DN již existuje, zadejte jiné DN");
            return;
        }
        profil->ZmenDN(dn, false);
        profil->AktualizujPopis();
        ObnovRadekProfilu(*profil, *event.row);
        SeradProfily();
        event.handled = true;
        return;
    }
    const double hodnota = std::strtod(event.text.c_str(), nullptr);
    const Meze meze = MezeDN(profil->DN());
    double stena = profil->Stena();
    double vnitrni = profil->Vnitrni();
    double vnejsi = profil->Vnejsi();
    switch (event.column) {
        case kSloupecOD: {
            const double novyVnitrni = hodnota - 2.0 * stena;
            if (meze.dolni && novyVnitrni <= 0.9 * *meze.dolni) {
                stena = (hodnota - *meze.dolni) / 2.0;
            } else if (meze.horni && novyVnitrni >= 1.1 * *meze.horni) {
                stena = (hodnota - *meze.horni) / 2.0;
            }
            vnitrni = hodnota - 2.0 * stena;
            break;
        }
        case kSloupecStena: {
            const double novyVnitrni = vnejsi - 2.0 * hodnota;
            if (novyVnitrni <= 0.0) {
                event.refuse("OD - 2x stěna je menší než 0, trubka nemá díru");
                return;
            }
            if (meze.dolni && novyVnitrni <= *meze.dolni) {
                vnejsi = *meze.dolni + 2.0 * hodnota;
            } else if (meze.horni && novyVnitrni >= *meze.horni) {
                vnejsi = *meze.horni + 2.0 * hodnota;
            }
            stena = hodnota;
            vnitrni = vnejsi - 2.0 * hodnota;
            break;
        }
        case kSloupecID:
            if ((meze.dolni && hodnota <= 0.9 * *meze.dolni) || (meze.horni && hodnota >= 1.1 * *meze.horni)) {
                event.refuse("Zadaný průměr neodpovídá zadanému DN, nejprve změňte DN");
                return;
            }
            vnitrni = hodnota;
            stena = (vnejsi - hodnota) / 2.0;
            break;
        case kSloupecSirka:
            profil->NastavSirku(static_cast<int>(std::trunc(hodnota)));
            break;
        default:
            event.refuse("Sloupec nelze upravit");
            return;
    }
    const float puvodniStena = profil->Stena();
    const float puvodniVnitrni = profil->Vnitrni();
    profil->NastavStenu(static_cast<float>(stena));
    profil->NastavVnitrni(static_cast<float>(vnitrni));
    try {
        profil->AktualizujPopis();
    } catch (...) {
        // A label that does not fit leaves the profile as it was.
        profil->NastavStenu(puvodniStena);
        profil->NastavVnitrni(puvodniVnitrni);
        profil->AktualizujPopis();
        event.refuse("Nepodařilo se vytvořit popis");
        throw;
    }
    ObnovRadekProfilu(*profil, *event.row);
    event.handled = true;
}

// ---------------------------------------------------------------- loading

void CTrDlgMatEdituj::NactiZeSouboru() {
    cad::ui::FileDialog vyber;
    vyber.title = "Vyhledej soubor pro načtení katalogu potrubí";
    vyber.filters = {{"Katalogy potrubí", "*.trp"}};
    vyber.initialFolder = Utf8(CTorRegistry::InstalacniCesta(CTorRegistry::kCommonDataPath));
    const auto soubor = ui().openFileDialog(vyber);
    if (!soubor) return;

    cad::ui::TaskDialog dotaz;
    dotaz.windowTitle = Utf8(kNazevAplikace);
    dotaz.mainInstruction = "Vymazat před načtením všechny materiály? (používané materiály vymazat nelze)";
    dotaz.content =
        "Pozor, tento krok je nevratný. \nNE - načtené materiály budou přidány\n a v případě výskytu identických "
        "názvů budete vyzváni k přepsání";
    dotaz.commonButtons = cad::ui::kTaskYes | cad::ui::kTaskNo | cad::ui::kTaskCancel;
    dotaz.mainIcon = cad::ui::Icon::Warning;
    const int odpoved = ui().taskDialog(dotaz).button;
    if (odpoved != cad::ui::kIdYes && odpoved != cad::ui::kIdNo) return;

    const std::wstring nazev = aktualni_ ? aktualni_->Nazev() : std::wstring();
    aktualni_ = nullptr;
    if (odpoved == cad::ui::kIdYes) VymazNepouzite();
    if (pracovni_->NactiSoubor(*soubor) == CTorSezMaterialu::Cteni::NelzeOtevrit) {
        ZobrazZpravu(L"Nelze otevřít soubor " + Utf8NaWide(soubor->string()), cad::ui::Buttons::Ok,
                     cad::ui::Icon::Error, L"Neočekávaná výjimka");
    }
    aktualni_ = pracovni_->Najdi(nazev);
    PoNacteni();
}

void CTrDlgMatEdituj::NactiStandardni() {
    cad::ui::TaskDialog dotaz;
    dotaz.windowTitle = Utf8(kNazevAplikace);
    dotaz.mainInstruction = "Vymazat stávající materiály?";
    dotaz.content =
        "Vymazat před načtením všechny materiály (používané materiály vymazat nelze)?\nPozor, tento krok je "
        "nevratný.\n(V případě výskytu identických názvů budete vyzváni k přepsání)";
    dotaz.customButtons = {{kVymazatStavajici, "Vymazat stávající"},
                           {kPridatMaterialy, "Přidat materiály"},
                           {kZrusitNacitani, "Zrušit načítání"}};
    // Closing the box without an answer loads nothing.
    dotaz.defaultButton = kZrusitNacitani;
    dotaz.mainIcon = cad::ui::Icon::Warning;
    const int odpoved = ui().taskDialog(dotaz).button;
    if (odpoved != kVymazatStavajici && odpoved != kPridatMaterialy) return;

    const std::wstring nazev = aktualni_ ? aktualni_->Nazev() : std::wstring();
    aktualni_ = nullptr;
    if (odpoved == kVymazatStavajici) VymazNepouzite();
    pracovni_->Nacti(true);
    aktualni_ = pracovni_->Najdi(nazev);
    PoNacteni();
}

// Used materials cannot be deleted: they stay in the working copy (and a material
// of the same name read afterwards merges into them), so that the copy never holds
// registrations outside its list.
void CTrDlgMatEdituj::VymazNepouzite() {
    listBox(kIdSeznamMaterialu).clear();
    std::vector<std::wstring> nazvy;
    for (const auto& [nazev, material] : pracovni_->Materialy()) nazvy.push_back(nazev);
    for (const std::wstring& nazev : nazvy) pracovni_->VymazMaterial(nazev);
}

void CTrDlgMatEdituj::PoNacteni() {
    pracovni_->NastavUlozeno(false);
    filtr_ = CTorFiltrMaterialu{};
    NastavFiltrovaciTlacitka();
    NaplnSeznam(filtr_);
}

// ---------------------------------------------------------------- events and closing

void CTrDlgMatEdituj::onCommand(Event& event) {
    bool moje = true;
    ProvedSHlasenim([&] {
        if (event.kind == EventKind::Clicked) {
            switch (event.id) {
                case kIdPridejMaterial: return ZacniEditaci(kPridani);
                case kIdKopirujMaterial: return ZacniEditaci(kKopirovani);
                case kIdEditujMaterial: return ZacniEditaci(kEditace);
                case kIdVymazMaterial: return VymazMaterial();
                case kIdUlozEditaci: return UlozEditaci();
                case kIdZrusEditaci: return ZrusEditaci();
                case kIdPridejProfil: return PridejProfil();
                case kIdVymazProfil: return VymazProfil();
                case kIdVymazatVse: return VymazVsechnyProfily();
                case kIdGenerovat: return Generuj();
                case kIdNactiSoubor: return NactiZeSouboru();
                case kIdNactiStandard: return NactiStandardni();
                case kIdJiny: return FormatPopisu();
                case kIdDN:
                case kIdDxT: atributy_->popisovani = event.id - kIdDN; return;
                case kIdZTI:
                case kIdSite:
                case kIdVoda:
                case kIdPlyn:
                case kIdKanalizace:
                case kIdKanTlakova:
                case kIdTeplo: return HlidejZaskrtnuti(event.id);
                default: break;
            }
        }
        if (event.kind == EventKind::DoubleClicked && event.id == kIdSeznamMaterialu) return ZacniEditaci(kEditace);
        if (event.kind == EventKind::SelectionChanged && event.id == kIdSeznamProfilu) {
            return ZobrazKody(ProfilRadku(event.row));
        }
        if (event.kind == EventKind::EditKillFocus && event.id == kIdNazev) return DoplnNazevVykresu();
        if (event.kind == EventKind::EditKillFocus && (event.id == kIdUrsMaterial || event.id == kIdUrsMontaz)) {
            return UlozKody();
        }
        if (event.kind == EventKind::CellEdited && event.id == kIdSeznamProfilu) return UpravBunku(event);
        moje = false;
    });
    if (!moje) CTrDlgMatVyber::onCommand(event);
}

void CTrDlgMatEdituj::onOk() {
    // Enter while a material is being edited applies the fields.
    if (rezim_ != kProhlizeni) {
        ProvedSHlasenim([&] { UlozEditaci(); });
        return;
    }
    ProvedSHlasenim([&] {
        if (!pracovni_->Ulozeno()) pracovni_->Uloz();
        const std::wstring nazev = aktualni_ ? aktualni_->Nazev() : std::wstring();
        zdroj_.PriradZ(*pracovni_);
        vybranyMaterial_ = zdroj_.Najdi(nazev);
        pracovni_->ZapomenOdkazy();
        zdroj_.PresmerujOdkazy();
        endDialog(cad::ui::kIdOk);
    });
}

void CTrDlgMatEdituj::onCancel() {
    // Escape while a material is being edited drops the fields.
    if (rezim_ != kProhlizeni) {
        ProvedSHlasenim([&] { ZrusEditaci(); });
        return;
    }
    ProvedSHlasenim([&] {
        if (!pracovni_->Ulozeno()) {
            const int odpoved =
                ZobrazZpravu(L"Uložit provedené změny do souboru?", cad::ui::Buttons::YesNoCancel, cad::ui::Icon::Question);
            if (odpoved == cad::ui::kIdCancel) return;
            // The file gets the changes; the list in memory stays as it was.
            if (odpoved == cad::ui::kIdYes) pracovni_->Uloz();
        }
        pracovni_->ZapomenOdkazy();
        endDialog(cad::ui::kIdCancel);
    });
}
