#include "_Spolecny/_Materialy/CTrDlgVyberMaterialu.h"

#include <unicode/coll.h>
#include <unicode/locid.h>

#include <cstdio>
#include <regex>

#include "_Spolecny/CTorAc.h"
#include "_Spolecny/CTorDwg.h"
#include "_Spolecny/CTorException.h"
#include "_Spolecny/CTorFunkce.h"
#include "_Spolecny/_Materialy/CTorMaterial.h"
#include "_Spolecny/_Materialy/CTorSezMaterialu.h"
#include "_Spolecny/_Materialy/CTrDlgMaterialy.h"
#include "cad/editor/session.h"
#include "cad/ui/text.h"
#include "cad/ui/user_interface.h"

namespace {

constexpr std::string_view kTorModule = "CTrDlgVyberMaterialu";

using cad::ui::Button;
using cad::ui::CheckBox;
using cad::ui::ComboBox;
using cad::ui::Event;
using cad::ui::EventKind;
using cad::ui::RadioButton;
using cad::ui::StaticText;
using cad::ui::ValidatedEdit;

// Radio groups of the dialog.
enum Skupina : int { kSkupinaUmisteni = 1, kSkupinaUrceni = 2, kSkupinaPopisu = 3, kSkupinaDruhu = 4 };

// Widths of the two lists (the columns "the rest of the width less ...").
constexpr int kSirkaMaterialu = 420;
constexpr int kSirkaProfilu = 400;

// A heading in the emphasised font; the one the user must act on is drawn red.
class CNadpis : public StaticText {
public:
    using StaticText::StaticText;
    void NastavCerveny(bool cerveny) { cerveny_ = cerveny; }
    std::string describeValue() const override { return cerveny_ ? "bold, red (255, 0, 0)" : "bold"; }

private:
    bool cerveny_ = false;
};

std::string Utf8(std::wstring_view text) { return WideNaUtf8(text); }

// The purposes of the filter radios 11020..11025 and the locations of 11030..11032.
constexpr int kUrceniFiltru[] = {kUrceniKanalizace, kUrceniTlakKanalizace, kUrceniVoda, kUrceniPlyn, kUrceniTeplo,
                                 kUrceniVse};
constexpr int kUmisteniFiltru[] = {kUmisteniZTI, kUmisteniSite, kUmisteniVse};

// The purpose check boxes of the detail fields with their bits.
struct BitPole {
    int id;
    std::uint32_t bit;
};
constexpr BitPole kPoleUrceni[] = {
    {CTrDlgMatVyber::kIdKanalizace, kUrceniKanalizace}, {CTrDlgMatVyber::kIdKanTlakova, kUrceniTlakKanalizace},
    {CTrDlgMatVyber::kIdVoda, kUrceniVoda},             {CTrDlgMatVyber::kIdPlyn, kUrceniPlyn},
    {CTrDlgMatVyber::kIdTeplo, kUrceniTeplo},
};

// Roughness: a decimal number from 0.01 to 3.0, "," typed as ".".
cad::ui::TextRules PravidlaDrsnosti() {
    cad::ui::TextRules pravidla;
    pravidla.keystroke = cad::ui::matchesWhole(R"([-+]?[0-9]*(\.[0-9]*)?)");
    const auto cislo = cad::ui::matchesWhole(R"(^[+-]?([0-9]*[.])?[0-9]+$)");
    pravidla.whole = [cislo](std::string_view text) {
        if (!cislo(text)) return false;
        const double hodnota = std::strtod(std::string(text).c_str(), nullptr);
        return hodnota >= 0.01 && hodnota <= 3.0;
    };
    pravidla.transform = [](char32_t c) { return c == U',' ? U'.' : c; };
    pravidla.title = "Zadání mimo rozsah";
    pravidla.hint = "Hydraulická drsnost potrubí [mm]\nod 0.01 do 3.0";
    return pravidla;
}

// Names and the manufacturer: a keystroke beyond the maximum length is refused.
cad::ui::TextRules PravidlaDelky(int delka) {
    cad::ui::TextRules pravidla;
    pravidla.maxLength = delka;
    pravidla.title = "Příliš dlouhý název";
    pravidla.hint = "Maximální délka je omezena na " + std::to_string(delka) + " znaků";
    return pravidla;
}

std::string Format(const char* format, double hodnota) {
    char text[64];
    std::snprintf(text, sizeof text, format, hodnota);
    return text;
}

}  // namespace

CTorVysledekVyberu VyberMaterial(CTorSezMaterialu& seznam, CTorFiltrMaterialu filtr, CTorMaterial* aktualni,
                                 bool rezimProfilu) {
    CTrDlgMatVyber dialog(seznam, filtr, aktualni, rezimProfilu);
    CTorVysledekVyberu vysledek;
    vysledek.vysledek = cad::editor::host().ui().runModal(dialog);
    if (vysledek.vysledek == cad::ui::kIdOk) {
        vysledek.material = dialog.VybranyMaterial();
        vysledek.profil = dialog.VybranyProfil();
    }
    return vysledek;
}

CTrDlgMatVyber::CTrDlgMatVyber(CTorSezMaterialu& seznam, CTorFiltrMaterialu filtr, CTorMaterial* aktualni,
                               bool rezimProfilu)
    : CTrDlgMatVyber(kSablona, Utf8(kNazevAplikace), "Dialog pro výběr materiálů", seznam, filtr, aktualni,
                     rezimProfilu, false) {}

CTrDlgMatVyber::CTrDlgMatVyber(int sablona, std::string titulek, std::string nadpis, CTorSezMaterialu& seznam,
                               CTorFiltrMaterialu filtr, CTorMaterial* aktualni, bool rezimProfilu, bool editace)
    : cad::ui::Dialog(sablona, std::move(titulek), std::move(nadpis)),
      seznam_(&seznam),
      filtr_(filtr),
      aktualni_(aktualni),
      rezimProfilu_(rezimProfilu),
      editace_(editace),
      atributy_(std::make_unique<CTorMaterialAttr>()) {
    UErrorCode stav = U_ZERO_ERROR;
    razeni_.reset(icu::Collator::createInstance(icu::Locale("cs", "CZ"), stav));
    if (U_FAILURE(stav) || !razeni_) TOR_THROW(L"Nelze vytvořit české řazení");
    // Letter case is ignored, diacritics are not.
    razeni_->setStrength(icu::Collator::SECONDARY);
    PridejOvladace();
    PridejTipy();
}

CTrDlgMatVyber::~CTrDlgMatVyber() = default;

void CTrDlgMatVyber::PridejOvladace() {
    add<RadioButton>(kIdFiltrZTI, "ZTI", kSkupinaUmisteni);
    add<RadioButton>(kIdFiltrSite, "Inženýrské sítě", kSkupinaUmisteni);
    add<RadioButton>(kIdFiltrVseUmisteni, "Vše", kSkupinaUmisteni);
    add<RadioButton>(kIdFiltrKanalizace, "Kanalizace", kSkupinaUrceni);
    add<RadioButton>(kIdFiltrTlakKan, "Tlak. kan.", kSkupinaUrceni);
    add<RadioButton>(kIdFiltrVoda, "Voda", kSkupinaUrceni);
    add<RadioButton>(kIdFiltrPlyn, "Plyn", kSkupinaUrceni);
    add<RadioButton>(kIdFiltrTeplo, "Tpl.", kSkupinaUrceni);
    add<RadioButton>(kIdFiltrVseUrceni, "Vše", kSkupinaUrceni);
    add<CNadpis>(kIdNadpisMaterialy, "Materiály potrubí");
    add<CNadpis>(kIdNadpisProfily, "Profily");

    auto& materialy = add<cad::ui::ListBox>(kIdSeznamMaterialu, "Materiály");
    materialy.setColumns({"Zkrác. název", "Plný název / popis", "Výrobce"});
    const icu::Collator* razeni = razeni_.get();
    materialy.setSortOrder([razeni](const std::string& a, const std::string& b) {
        UErrorCode stav = U_ZERO_ERROR;
        return razeni->compareUTF8(a, b, stav) == UCOL_LESS;
    });
    add<cad::ui::TreeList>(kIdSeznamProfilu, "Profily");

    add<CheckBox>(kIdVoda, "Voda");
    add<CheckBox>(kIdPlyn, "Plyn");
    add<CheckBox>(kIdKanalizace, "Kanalizace");
    add<CheckBox>(kIdKanTlakova, "Kan. tlaková");
    add<CheckBox>(kIdTeplo, "Teplovody/UT");
    add<ValidatedEdit>(kIdNazev, "Název:", PravidlaDelky(20));
    add<ValidatedEdit>(kIdNazevVykresu, "Popis:", PravidlaDelky(20));
    add<ValidatedEdit>(kIdVyrobce, "Výrobce:", PravidlaDelky(25));
    add<cad::ui::EditControl>(kIdPopis, "Podrobný popis");
    auto& pn = add<ComboBox>(kIdPN, "Tl. třída:");
    for (const CTorRadekPN& radek : kTabulkaPN) pn.addItem(Utf8(radek.popis));
    auto& sdr = add<ComboBox>(kIdSDR, "SDr:");
    for (const CTorRadekSDR& radek : kTabulkaSDR) sdr.addItem(Utf8(radek.popis));
    add<ValidatedEdit>(kIdDrsnost, "Drsnost [mm]:", PravidlaDrsnosti());
    add<RadioButton>(kIdDN, "DN", kSkupinaPopisu);
    add<RadioButton>(kIdDxT, "D x t", kSkupinaPopisu);
    add<RadioButton>(kIdJiny, "Jiný", kSkupinaPopisu);
    add<RadioButton>(kIdKruh, "Kruh", kSkupinaDruhu);
    add<RadioButton>(kIdVejce, "Vejce", kSkupinaDruhu);
    add<RadioButton>(kIdVejcePraha, "Vejce - Praha", kSkupinaDruhu);
    add<RadioButton>(kIdTlama, "Tlama", kSkupinaDruhu);
    add<RadioButton>(kIdObdelnik, "Obdélník", kSkupinaDruhu);

    add<Button>(kIdEditace, "Editace materiálů...");
    add<Button>(kIdNapoveda, "?");
    add<Button>(cad::ui::kIdCancel, "Zruš");
    add<Button>(cad::ui::kIdOk, "Vyber");
}

void CTrDlgMatVyber::PridejTipy() {
    setToolTip(kIdFiltrKanalizace, "Zobrazit materály vhodné pro kanalizaci");
    setToolTip(kIdFiltrTlakKan, "Zobrazit materály vhodné pro tlakovou kanalizaci");
    setToolTip(kIdFiltrVoda, "Zobrazit materály vhodné pro vodovod");
    setToolTip(kIdFiltrPlyn, "Zobrazit materiály vhodné pro plynovod");
    setToolTip(kIdFiltrTeplo, "Zobrazit materály vhodné pro tepelné sítě / vytápění");
    setToolTip(kIdFiltrVseUrceni, "Zobrazit všechny materiály");
    setToolTip(kIdFiltrZTI, "Zobrazit skuinu materálů pro vnitřní instalace (ZTI, UT)");
    setToolTip(kIdFiltrSite, "Zobrazit materály vhodné pro inženýské sítě");
    setToolTip(kIdFiltrVseUmisteni, "Zobrazit kompletní materály");
    setToolTip(kIdSeznamMaterialu, "Seznam materiálů");
    setToolTip(cad::ui::kIdOk, "Vyber aktivní materiál");
    setToolTip(kIdEditace, "Otevře dialog pro editaci materiálové databáze");
}

void CTrDlgMatVyber::onInit() {
    if (!editace_) {
        auto& materialy = get<CNadpis>(kIdNadpisMaterialy);
        auto& profily = get<CNadpis>(kIdNadpisProfily);
        if (rezimProfilu_) {
            profily.setText("Vyber profil potrubí");
        } else {
            materialy.setText("Vyber materiál potrubí");
        }
        materialy.NastavCerveny(!rezimProfilu_);
        profily.NastavCerveny(rezimProfilu_);
    }
    VytvorSeznamProfilu();
    enable(kIdSeznamProfilu, rezimProfilu_ || editace_);
    NastavFiltrovaciTlacitka();
    ZapniDetaily(false);
    ProvedSHlasenim([&] { NaplnSeznam(filtr_); });
}

void CTrDlgMatVyber::NastavFiltrovaciTlacitka() {
    int urceni = kIdFiltrVseUrceni;
    if (filtr_.urceni != kUrceniVse) {
        for (int bit = 0; bit < 5; ++bit) {
            if (filtr_.urceni & (1 << bit)) {
                urceni = kIdFiltrKanalizace + bit;
                break;
            }
        }
    }
    checkRadioButton(kIdFiltrKanalizace, kIdFiltrVseUrceni, urceni);
    const int umisteni = filtr_.umisteni >= 1 && filtr_.umisteni <= 3 ? filtr_.umisteni : 3;
    checkRadioButton(kIdFiltrZTI, kIdFiltrVseUmisteni, kIdFiltrZTI - 1 + umisteni);
}

void CTrDlgMatVyber::ZapniDetaily(bool zapnout) {
    for (const int id : {kIdVoda, kIdPlyn, kIdKanalizace, kIdKanTlakova, kIdTeplo, kIdNazev, kIdNazevVykresu,
                         kIdVyrobce, kIdPopis, kIdPN, kIdSDR, kIdDrsnost, kIdDN, kIdDxT, kIdJiny, kIdKruh, kIdVejce,
                         kIdVejcePraha, kIdTlama, kIdObdelnik}) {
        enable(id, zapnout);
    }
}

void CTrDlgMatVyber::VytvorSeznamProfilu() {
    auto& profily = treeList(kIdSeznamProfilu);
    profily.addColumn("Profil", 80);
    profily.addColumn("DN", kSirkaProfilu - 100);
}

cad::ui::TreeRow& CTrDlgMatVyber::PridejRadekProfilu(CTorProfil& profil) {
    auto& radek = treeList(kIdSeznamProfilu)
                      .addRow({Utf8(profil.Popis()), Utf8(kTabulkaDN.at(profil.DN()).popis)}, profil.DN());
    profil.polozka = reinterpret_cast<std::intptr_t>(&radek);
    return radek;
}

void CTrDlgMatVyber::NaplnSeznam(const CTorFiltrMaterialu& filtr) {
    auto& materialy = listBox(kIdSeznamMaterialu);
    materialy.clear();
    for (const auto& [nazev, material] : seznam_->Materialy()) {
        if ((material->Umisteni() & static_cast<std::uint32_t>(filtr.umisteni)) == 0) continue;
        if ((material->Urceni() & static_cast<std::uint32_t>(filtr.urceni)) == 0) continue;
        const int radek = materialy.addItem(Utf8(material->Nazev()));
        materialy.setItemText(radek, 1, Utf8(material->Popis()));
        materialy.setItemText(radek, 2, Utf8(material->Vyrobce()));
    }
    VyberRadekMaterialu(aktualni_);
}

void CTrDlgMatVyber::VyberRadekMaterialu(const CTorMaterial* material) {
    auto& materialy = listBox(kIdSeznamMaterialu);
    int radek = -1;
    for (int i = 0; material && i < materialy.count(); ++i) {
        if (materialy.item(i).text() == Utf8(material->Nazev())) radek = i;
    }
    if (radek < 0 && materialy.count() > 0) radek = 0;
    materialy.select(radek);
    ZobrazMaterial(MaterialRadku());
}

void CTrDlgMatVyber::SeradRadky() {
    auto& materialy = listBox(kIdSeznamMaterialu);
    const std::string vybrany = materialy.selectedIndex() >= 0 ? materialy.text() : std::string();
    std::vector<cad::ui::ListItem> polozky;
    for (int i = 0; i < materialy.count(); ++i) polozky.push_back(materialy.item(i));
    materialy.clear();
    for (const cad::ui::ListItem& polozka : polozky) {
        const int radek = materialy.addItem(polozka.text(0));
        for (size_t sloupec = 1; sloupec < polozka.texts.size(); ++sloupec) {
            materialy.setItemText(radek, static_cast<int>(sloupec), polozka.texts[sloupec]);
        }
    }
    if (!vybrany.empty()) {
        for (int i = 0; i < materialy.count(); ++i) {
            if (materialy.item(i).text() == vybrany) materialy.select(i);
        }
    }
}

CTorMaterial* CTrDlgMatVyber::MaterialRadku() const {
    const auto& materialy = listBox(kIdSeznamMaterialu);
    const int radek = materialy.selectedIndex();
    if (radek < 0) return nullptr;
    CTorMaterial* material = seznam_->Najdi(Utf8NaWide(materialy.item(radek).text()));
    if (!material) TOR_THROW(L"Nenalezena datová položka materiálu");
    return material;
}

CTorProfil* CTrDlgMatVyber::ProfilRadku(const cad::ui::TreeRow* radek) const {
    if (!radek || !aktualni_) return nullptr;
    return aktualni_->Profil(static_cast<int>(radek->data));
}

void CTrDlgMatVyber::ZobrazMaterial(CTorMaterial* material) {
    aktualni_ = material;
    CTorMaterialAttr atributy;
    if (material) {
        atributy = material->Atributy();
    } else {
        atributy.drsnostText = L"0.01";
        atributy.pn = 0;
        atributy.sdr = 0;
    }
    ZobrazAtributy(atributy);
    NastavSloupceProfilu(material);
    ZobrazProfily(material);
}

void CTrDlgMatVyber::ZobrazAtributy(const CTorMaterialAttr& atributy) {
    *atributy_ = atributy;
    setText(kIdNazev, Utf8(atributy.nazev));
    setText(kIdNazevVykresu, Utf8(atributy.nazevVykres));
    setText(kIdVyrobce, Utf8(atributy.vyrobce));
    setText(kIdPopis, Utf8(atributy.popis));
    std::string drsnost = Utf8(atributy.drsnostText);
    if (drsnost.empty()) drsnost = Format("%.5f", atributy.drsnost);
    setText(kIdDrsnost, drsnost);
    comboBox(kIdPN).select(atributy.pn);
    comboBox(kIdSDR).select(atributy.sdr);
    const int popisovani = atributy.popisovani >= kPopisDN && atributy.popisovani <= kPopisUzivatel
                               ? atributy.popisovani
                               : kPopisDxT;
    checkRadioButton(kIdDN, kIdJiny, kIdDN + popisovani);
    const int druh = atributy.druhProfilu <= kObdelnik ? int(atributy.druhProfilu) : int(kKruh);
    checkRadioButton(kIdKruh, kIdObdelnik, kIdKruh + druh);
    for (const BitPole& pole : kPoleUrceni) setCheck(pole.id, (atributy.urceni & pole.bit) != 0);
    if (find(CTrDlgMatEdituj::kIdZTI)) setCheck(CTrDlgMatEdituj::kIdZTI, (atributy.umisteni & kUmisteniZTI) != 0);
    if (find(CTrDlgMatEdituj::kIdSite)) setCheck(CTrDlgMatEdituj::kIdSite, (atributy.umisteni & kUmisteniSite) != 0);
}

CTorMaterialAttr CTrDlgMatVyber::AtributyZPoli() const {
    CTorMaterialAttr atributy = *atributy_;
    atributy.nazev = Utf8NaWide(cad::ui::text::trim(text(kIdNazev)));
    atributy.nazevVykres = Utf8NaWide(cad::ui::text::trim(text(kIdNazevVykresu)));
    atributy.vyrobce = Utf8NaWide(cad::ui::text::trimRight(text(kIdVyrobce)));
    atributy.popis = Utf8NaWide(cad::ui::text::trimRight(text(kIdPopis)));
    atributy.pn = comboBox(kIdPN).selectedIndex();
    atributy.sdr = comboBox(kIdSDR).selectedIndex();
    atributy.drsnost = kDrsnostZTextu;
    atributy.drsnostText = Utf8NaWide(cad::ui::text::trim(text(kIdDrsnost)));
    atributy.popisovani = checkedRadioButton(kIdDN, kIdJiny) - kIdDN;
    atributy.druhProfilu = static_cast<std::uint8_t>(checkedRadioButton(kIdKruh, kIdObdelnik) - kIdKruh);
    atributy.urceni = 0;
    for (const BitPole& pole : kPoleUrceni) {
        if (check(pole.id)) atributy.urceni |= pole.bit;
    }
    if (find(CTrDlgMatEdituj::kIdZTI) && find(CTrDlgMatEdituj::kIdSite)) {
        atributy.umisteni = 0;
        if (check(CTrDlgMatEdituj::kIdZTI)) atributy.umisteni |= kUmisteniZTI;
        if (check(CTrDlgMatEdituj::kIdSite)) atributy.umisteni |= kUmisteniSite;
    }
    return atributy;
}

void CTrDlgMatVyber::ZobrazProfily(CTorMaterial* material) {
    auto& profily = treeList(kIdSeznamProfilu);
    profily.clear();
    if (!material) return;
    for (const auto& [dn, profil] : material->Profily()) PridejRadekProfilu(*profil);
    if (!profily.roots().empty()) profily.select(profily.roots().front().get());
}

void CTrDlgMatVyber::onOk() {
    ProvedSHlasenim([&] {
        CTorMaterial* material = MaterialRadku();
        if (!material) {
            ZobrazZpravu(L"Není vybrána žádný materiál", cad::ui::Buttons::Ok, cad::ui::Icon::Warning);
            return;
        }
        CTorProfil* profil = nullptr;
        if (rezimProfilu_) {
            profil = ProfilRadku(treeList(kIdSeznamProfilu).selected());
            if (!profil) {
                ZobrazZpravu(L"Není vybrána žádný profil", cad::ui::Buttons::Ok, cad::ui::Icon::Warning);
                return;
            }
        }
        vybranyMaterial_ = material;
        vybranyProfil_ = profil;
        endDialog(cad::ui::kIdOk);
    });
}

void CTrDlgMatVyber::onCommand(Event& event) {
    ProvedSHlasenim([&] {
        if (event.kind == EventKind::Clicked) {
            if ((event.id >= kIdFiltrKanalizace && event.id <= kIdFiltrVseUrceni) ||
                (event.id >= kIdFiltrZTI && event.id <= kIdFiltrVseUmisteni)) {
                ZmenaFiltru(event.id);
            } else if (event.id == kIdEditace) {
                Editace();
            } else if (event.id == kIdNapoveda) {
                OtevriNapovedu(editace_ ? 5 : 4);
            }
            return;
        }
        if (event.kind == EventKind::SelectionChanged && event.id == kIdSeznamMaterialu) {
            ZobrazMaterial(MaterialRadku());
            return;
        }
        if (event.kind == EventKind::DoubleClicked && !editace_) {
            if (event.id == kIdSeznamMaterialu) DvojklikMaterialu();
            if (event.id == kIdSeznamProfilu) DvojklikProfilu(event.row);
        }
    });
}

void CTrDlgMatVyber::ZmenaFiltru(int id) {
    if (id >= kIdFiltrKanalizace && id <= kIdFiltrVseUrceni) filtr_.urceni = kUrceniFiltru[id - kIdFiltrKanalizace];
    if (id >= kIdFiltrZTI && id <= kIdFiltrVseUmisteni) filtr_.umisteni = kUmisteniFiltru[id - kIdFiltrZTI];
    NaplnSeznam(filtr_);
}

void CTrDlgMatVyber::DvojklikMaterialu() {
    if (rezimProfilu_) {
        ZobrazZpravu(L"Je třeba vybrat profil z vedlejšího seznamu", cad::ui::Buttons::Ok, cad::ui::Icon::Information);
        return;
    }
    CTorMaterial* material = MaterialRadku();
    if (!material) return;
    vybranyMaterial_ = material;
    endDialog(cad::ui::kIdOk);
}

void CTrDlgMatVyber::DvojklikProfilu(cad::ui::TreeRow* radek) {
    CTorProfil* profil = ProfilRadku(radek);
    if (!profil) return;
    vybranyMaterial_ = aktualni_;
    vybranyProfil_ = profil;
    endDialog(cad::ui::kIdOk);
}

void CTrDlgMatVyber::Editace() {
    CTorMaterial* aktualni = aktualni_;
    int vysledek = cad::ui::kIdCancel;
    try {
        vysledek = EditujMaterialy(*seznam_, filtr_, aktualni);
    } catch (const std::exception&) {
        ZobrazZpravu(L"Nelze otevřít dialog editace materiálů - neznámá chyba", cad::ui::Buttons::Ok,
                     cad::ui::Icon::Error);
        return;
    }
    if (vysledek != cad::ui::kIdOk) return;
    // The list now holds new copies of every material.
    aktualni_ = aktualni;
    filtr_ = CTorFiltrMaterialu{};
    NastavFiltrovaciTlacitka();
    NaplnSeznam(filtr_);
}

void CTrDlgMatVyber::OtevriNapovedu(int tema) {
    const std::filesystem::path adresar = seznam_->Prostredi().AdresarMaterialu(true, false);
    ui().openHelp(adresar / WideNaUtf8(L"Materiály - help.chm"), tema);
}
