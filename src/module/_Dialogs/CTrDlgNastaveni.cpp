#include "_Dialogs/CTrDlgNastaveni.h"

#include <cstdio>
#include <cstdlib>

#include "_Dialogs/CTrDlgAbout.h"
#include "_Spolecny/CTorAc.h"
#include "_Spolecny/CTorAnno.h"
#include "_Spolecny/CTorDwg.h"
#include "_Spolecny/CTorFunkce.h"
#include "_Spolecny/CTorKatalogy.h"
#include "_Spolecny/CTorPredpony.h"
#include "_Spolecny/CTorPrevod.h"
#include "_Spolecny/CTorRegistry.h"
#include "_Spolecny/CTorXRecord.h"
#include "_Spolecny/_Materialy/CTorAktualniMaterial.h"
#include "_Spolecny/_Materialy/CTorSezMaterialuDwg.h"
#include "_Spolecny/_Materialy/CTrDlgMaterialy.h"
#include "cad/ui/list_controls.h"
#include "cad/ui/validated_edit.h"

namespace {

using cad::ui::Button;
using cad::ui::CheckBox;
using cad::ui::Event;
using cad::ui::EventKind;

constexpr std::wstring_view kNastaveni = L"Nastaveni";
constexpr std::wstring_view kNastaveniDlg = L"Nastaveni_dlg";
constexpr int kMilimetry = 4;
constexpr int kMetry = 6;

// Each toggle's check box and its bit: one table for both directions of the exchange.
struct BitPrepinace {
    int id;
    unsigned short bit;
};
constexpr BitPrepinace kBity[] = {
    {CTrDlgNastaveni::kIdVicenasobnyVyber, kVicenasobnyVyber},
    {CTrDlgNastaveni::kIdVolbaTextJakoMText, kTextJakoMText},
    {CTrDlgNastaveni::kIdPrenastavovatHladiny, kPrenastavovatHladiny},
    {CTrDlgNastaveni::kIdPrednastavovatUchopeni, kPrednastavovatUchopeni},
    {CTrDlgNastaveni::kIdEditovatAtributy, kEditovatAtributyNaPlose},
    {CTrDlgNastaveni::kIdJednoradkoveAtributy, kIJednoradkoveAtributy},
    {CTrDlgNastaveni::kIdByLayerBarva, kByLayerBarva},
    {CTrDlgNastaveni::kIdByLayerTypCary, kByLayerTypCary},
    {CTrDlgNastaveni::kIdByLayerTloustka, kByLayerTloustka},
};

std::wstring KlicCommon() { return std::wstring(CTorRegistry::kSdilenyKlic) + L"Common"; }
std::wstring KlicNastaveni() { return std::wstring(CTorRegistry::kKlicProduktu) + std::wstring(kNastaveni); }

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
    pravidla.maxLength = 3;
    pravidla.title = "Neodpovídající formát předpony";
    pravidla.hint = "Předpona musí mít minimálně 2 znaky, maximálně 3\nsestávající z písmen a čísel!!";
    return pravidla;
}

// The roughness kept as a 32-bit float, stored as the decimal number it was given as (0.01, not 0.0099999998).
double DrsnostJakoDesetinne(float drsnost) {
    char text[32];
    std::snprintf(text, sizeof text, "%.7g", static_cast<double>(drsnost));
    return std::strtod(text, nullptr);
}

int JednotkyVykresu() { return static_cast<int>(PracovniVykres().insunits()); }

}  // namespace

CTrDlgNastaveni::CTrDlgNastaveni(NastaveniPredpony& predpony, std::wstring predpona, unsigned short prepinace)
    : CTrAcDialog(kSablona, kNazevAplikace, L"Nastavení utilit"),
      predpony_(predpony),
      predpona_(std::move(predpona)),
      prepinace_(prepinace) {
    CTorRegistry::CtiInt(L"PREVED_STYLY", prevedStyly_, kNastaveniDlg);
    CTorRegistry::CtiInt(L"PREVED_HLADINY", prevedHladiny_, kNastaveniDlg);
    CTorRegistry::CtiInt(L"PREVED_LT", prevedLT_, kNastaveniDlg);
    CTorRegistry::CtiInt(L"MAZAT_MERITKA", mazatMeritka_, kNastaveniDlg);
    PridejOvladace();
    PridejTipy();
}

CTrDlgNastaveni::~CTrDlgNastaveni() { UlozVolby(); }

void CTrDlgNastaveni::UlozVolby() noexcept {
    try {
        CTorRegistry::ZapisInt(L"PREVED_STYLY", prevedStyly_, kNastaveniDlg);
        CTorRegistry::ZapisInt(L"PREVED_HLADINY", prevedHladiny_, kNastaveniDlg);
        CTorRegistry::ZapisInt(L"PREVED_LT", prevedLT_, kNastaveniDlg);
        CTorRegistry::ZapisInt(L"MAZAT_MERITKA", mazatMeritka_, kNastaveniDlg);
    } catch (const std::exception& e) {
        ZobrazVyjimku(e);
    }
}

void CTrDlgNastaveni::PridejOvladace() {
    using namespace cad::ui;
    add<ValidatedEdit>(kIdPredpona, "Předpona pro hladiny - globální:", PravidlaPredpony());
    add<EditControl>(kIdPredponaVykresu, "(v aktuálním výkrese)").setReadOnly(true);
    add<Button>(kIdDialogPredpony, "...");
    add<CheckBox>(kIdVicenasobnyVyber, "Vícenásobný výběr");
    add<CheckBox>(kIdPrednastavovatUchopeni, "Přednastavovat uchopení");
    add<CheckBox>(kIdVolbaTextJakoMText, "Text jako MTEXT");
    add<CheckBox>(kIdPrenastavovatHladiny, "Přenastavovat hladiny").enable(false);
    add<CheckBox>(kIdEditovatAtributy, "Editovat atributy na ploše");
    add<CheckBox>(kIdJednoradkoveAtributy, ".....i jednořádkové atributy");
    add<CheckBox>(kIdByLayerBarva, "Pro barvu entity");
    add<CheckBox>(kIdByLayerTypCary, "Pro typ čáry");
    add<CheckBox>(kIdByLayerTloustka, "Pro tloušťku čáry");
    add<CheckBox>(kIdPrevedStyly, "Styly kót, textů a odkazů");
    add<CheckBox>(kIdPrevedTypyCar, "Typy čar");
    add<CheckBox>(kIdPrevedHladiny, "Názvy hladin");
    add<Button>(kIdPrevest, "Převést");
    add<StaticText>(kIdJednotky, "Jednotky:");
    add<Button>(kIdPridejMeritka, "Přidej měřítka");
    add<CheckBox>(kIdVymazatMeritka, "Vymazat stará měřítka");
    add<Button>(kIdUchopeni, "Uchopení...").enable(false);
    add<Button>(kIdMaterialy, "Materiály...");
    add<EditControl>(kIdMaterial, "Defaultní materiál:").setReadOnly(true);
    add<Button>(kIdVyberMaterial, "Vyber....");
    add<Button>(kIdAbout, "About..");
    add<Button>(kIdOdstranitZDwg, "Odstranit nastavení z DWG");
    // The font group is disabled in the template and has no function.
    add<GroupBox>(kIdSkupinaFontu, "Nastavení fontů").enable(false);
    add<ComboBox>(kIdFontMale, "Malé popisy").enable(false);
    add<EditControl>(kIdFontMaleVelikost, "").enable(false);
    add<SpinControl>(kIdSpinMale, kIdFontMaleVelikost, 0, 100).enable(false);
    add<ComboBox>(kIdFontVelke, "Velké popisy").enable(false);
    add<EditControl>(kIdFontVelkeVelikost, "").enable(false);
    add<SpinControl>(kIdSpinVelke, kIdFontVelkeVelikost, 0, 100).enable(false);
    add<Button>(kIdOk, "OK");
    add<Button>(kIdCancel, "Cancel");
}

void CTrDlgNastaveni::PridejTipy() {
    PridejTip(kIdPredpona, L"Zadej předponu pro standardní hladiny (dvě až tři písmena) - název hladinu bude např. "
                           L"SO_zt-VODA_SV");
    PridejTip(kIdDialogPredpony, L"Dialog pro nastavení a sjednocení předpony pro aktuální výkres");
    PridejTip(kIdVicenasobnyVyber, L"U příkazů jako RA, apod., vybírat pouze jeden objekt nebo více...");
    PridejTip(kIdPrednastavovatUchopeni, L"Nastavovat předdefinované uchopení pro jednotlivé příkazy");
    PridejTip(kIdVolbaTextJakoMText, L"Standardní popisy tvořit jako MTEXT (pokud není zatrženo, bude vytvořen řádkový "
                                     L"text (DTEXT)");
    PridejTip(kIdPrenastavovatHladiny,
              L"Nastavovat u systémových hladin Utilit čáru, tloušťu a barvu na defaultní hodnoty");
    PridejTip(kIdEditovatAtributy, L"Editovat víceřádkové atributy na ploše autocadu (jako text)");
    PridejTip(kIdJednoradkoveAtributy, L"Editovat i jednořádkové atributy na ploše autocadu (jako text)");
    PridejTip(kIdByLayerBarva, L"Nastavovat při změně hladiny nebo příkazu LT1, SS, SSA  barvu entity na 'ByLayer'?");
    PridejTip(kIdByLayerTypCary,
              L"Nastavovat při změně hladiny nebo příkazu LT1, SS, SSA  typ čáry entity na 'ByLayer'?");
    PridejTip(kIdByLayerTloustka,
              L"Nastavovat při změně hladiny nebo příkazu LT1, SS, SSA  tloušťku čáry entity na 'ByLayer'?");
    PridejTip(kIdPrevedStyly, L"Převést názvy kótovacích stylů, textových stylů a stylů odkazu ze starých utilit");
    PridejTip(kIdPrevedTypyCar, L"Převést názvy typů čar (včetně typů čar pro sítě) ze starých utilit");
    PridejTip(kIdPrevedHladiny, L"Převést názvy hladin (včetně nastavené předpony) ze starých utilit");
    PridejTip(kIdPrevest, L"Převést názvy stylů typů čar a hladin ze starých utilit");
    PridejTip(kIdPridejMeritka, L"Přidat aktuální sadu měřítek do výkresu, v závislosti na nastavených jednotkách (m "
                                L"nebo mm)...");
    PridejTip(kIdVymazatMeritka,
              L"Před přidáním standardních měřítek vymazat všechna stará, nepoužívaná měřítka z výkresu");
    PridejTip(kIdUchopeni, L"Nastavit skupiny uchopení pro přednastavené ikony utilit...");
    PridejTip(kIdMaterialy, L"Dialog pro správu materiálů a profilů potrubí");
    PridejTip(kIdAbout, L"O programu: verze, sestavení a datum utilit");
}

void CTrDlgNastaveni::onInit() {
    predpona_ = predpony_.globalni;
    VymenData(false);
    NastavTextOvladace(kIdPredponaVykresu, NastaveniModulu().PredponaVykresu());
}

void CTrDlgNastaveni::VymenData(bool zOvladacu) {
    struct Volba {
        int id;
        long& hodnota;
    };
    const Volba volby[] = {
        {kIdPrevedStyly, prevedStyly_},
        {kIdPrevedHladiny, prevedHladiny_},
        {kIdPrevedTypyCar, prevedLT_},
        {kIdVymazatMeritka, mazatMeritka_},
    };
    if (zOvladacu) {
        predpona_ = TextOvladace(kIdPredpona).substr(0, 3);
        for (const Volba& v : volby) v.hodnota = check(v.id) != 0 ? 1 : 0;
        for (const BitPrepinace& b : kBity) {
            const bool zaskrtnuto = check(b.id) != 0;
            if (zaskrtnuto != ((prepinace_ & b.bit) != 0)) prepinace_ ^= b.bit;
        }
    } else {
        NastavTextOvladace(kIdPredpona, predpona_);
        for (const Volba& v : volby) setCheck(v.id, v.hodnota != 0 ? 1 : 0);
        for (const BitPrepinace& b : kBity) setCheck(b.id, (prepinace_ & b.bit) != 0 ? 1 : 0);
    }
    ZobrazJednotky();
    ZobrazMaterial();
}

void CTrDlgNastaveni::ZobrazJednotky() {
    const int jednotky = JednotkyVykresu();
    const bool meritka = jednotky == kMilimetry || jednotky == kMetry;
    const wchar_t* nazev = jednotky == kMilimetry ? L"milimetry" : (jednotky == kMetry ? L"metry" : L"jiné");
    NastavTextOvladace(kIdJednotky, std::wstring(L"Jednotky: ") + nazev);
    enable(kIdPridejMeritka, meritka);
    enable(kIdVymazatMeritka, meritka);
}

void CTrDlgNastaveni::ZobrazMaterial() {
    std::wstring nazev;
    ProvedSHlasenim([&] { nazev = AktualniMaterial().Nazev(); });
    NastavTextOvladace(kIdMaterial, nazev);
}

bool CTrDlgNastaveni::PredponaPlatna() const { return get<cad::ui::ValidatedEdit>(kIdPredpona).isValid(); }

void CTrDlgNastaveni::ZmenaPredpony() {
    const bool platna = PredponaPlatna();
    if (!platna) get<cad::ui::ValidatedEdit>(kIdPredpona).showHint();
    enable(cad::ui::kIdOk, platna);
}

void CTrDlgNastaveni::onOk() {
    if (!PredponaPlatna()) {
        get<cad::ui::ValidatedEdit>(kIdPredpona).showHint();
        return;
    }
    VymenData(true);
    predpony_.globalni = predpona_;
    // A store that fails reports itself; the dialog still closes with what it shows.
    ProvedSHlasenim([&] { CTorRegistry::ZapisString(KlicCommon(), L"PREDPONA", predpony_.globalni); });
    CTorXRecord().ZapisString(L"VORKASTEL", L"PREDPONA", predpony_.vykresu);
    endDialog(cad::ui::kIdOk);
}

void CTrDlgNastaveni::onCommand(Event& event) {
    if (event.kind == EventKind::EditChanged && event.id == kIdPredpona) {
        ZmenaPredpony();
        return;
    }
    if (event.kind != EventKind::Clicked) return;
    switch (event.id) {
        case kIdPrevest: Prevest(); break;
        case kIdPridejMeritka: PridatMeritka(); break;
        case kIdDialogPredpony: UpravitPredpony(); break;
        case kIdMaterialy: SpravaMaterialu(); break;
        case kIdVyberMaterial: VybratMaterial(); break;
        case kIdOdstranitZDwg: CTorXRecord().OdstranNastaveniZDwg(); break;
        case kIdAbout: ProvedSHlasenim(ZobrazAbout); break;
        default: break;
    }
}

void CTrDlgNastaveni::Prevest() {
    VymenData(true);
    const int maska = static_cast<int>(prevedStyly_ * kPrevedStyly + prevedHladiny_ * kPrevedHladiny +
                                       prevedLT_ * kPrevedTypyCar);
    if (!ProvedSHlasenim([maska] { PrevedStareNazvy(maska); })) return;
    ZobrazZpravu(L"Vše bylo převedeno\ndoporučujeme otevřít a zavřít výkres\nu některých bloků je nutné\npoužít příkaz "
                 L"'SYNCHRONIZOVAT'",
                 cad::ui::Buttons::Ok, cad::ui::Icon::Information);
}

void CTrDlgNastaveni::PridatMeritka() {
    mazatMeritka_ = check(kIdVymazatMeritka) != 0 ? 1 : 0;
    const int jednotky = JednotkyVykresu();
    if (jednotky != kMilimetry && jednotky != kMetry) {
        ZobrazZpravu(L"Měřítka lze založit pouze pro milimetry nebo metry\nnastavte jednotky výkresu příkazem JEDNOTKY",
                     cad::ui::Buttons::Ok, cad::ui::Icon::Information);
        return;
    }
    ProvedSHlasenim([&] {
        if (mazatMeritka_) SmazMeritka(&PracovniVykres());
        PridejMeritka(jednotky);
        ZobrazZpravu(L"Měřítka byla úspěšně přidána", cad::ui::Buttons::Ok, cad::ui::Icon::Information);
    });
}

void CTrDlgNastaveni::UpravitPredpony() {
    VymenData(true);
    std::optional<std::wstring> globalni;
    if (!ProvedSHlasenim([&] { globalni = DialogPredpony(predpona_); }) || !globalni) return;
    // The prefix dialog settled the global prefix and may have reset the drawing's.
    predpona_ = *globalni;
    VymenData(false);
    NastavTextOvladace(kIdPredponaVykresu, predpony_.vykresu);
}

void CTrDlgNastaveni::SpravaMaterialu() {
    ProvedSHlasenim([] {
        CTorMaterial* zvyrazneny = NastaveniModulu().AktualniMaterialStav().material.get();
        // Managing the materials does not change the current one.
        EditujMaterialy(ObecnySeznam(), CTorFiltrMaterialu{}, zvyrazneny);
    });
    ZobrazMaterial();
}

void CTrDlgNastaveni::VybratMaterial() {
    ProvedSHlasenim([] {
        if (!VyberAktualniMaterial()) return;
        const CTorMaterial* material = NastaveniModulu().AktualniMaterialStav().material.get();
        if (!material) return;
        CTorRegistry::ZapisString(KlicNastaveni(), L"CurMat", material->Nazev());
        CTorRegistry::ZapisDouble(L"CurMatDrsnost", DrsnostJakoDesetinne(material->Drsnost()), kNastaveni);
        CTorRegistry::ZapisInt(L"CurMatPN", material->PN(), kNastaveni);
        CTorRegistry::ZapisInt(L"CurMatSDR", material->SDR(), kNastaveni);
        CTorRegistry::ZapisInt(L"CurMatPop", material->Popisovani(), kNastaveni);
    });
    ZobrazMaterial();
}

void SpustDialogNastaveni() {
    CTorBaseNastav& nastaveni = NastaveniModulu();
    CTrDlgNastaveni dialog(nastaveni.Predpony(), nastaveni.Predpony().globalni, nastaveni.Prepinace());
    if (cad::editor::host().ui().runModal(dialog) != cad::ui::kIdOk) return;
    // The dialog's OK has made the typed prefix the global one and stored both prefixes.
    nastaveni.NastavNastaveno(true);
    nastaveni.NastavPrepinace(dialog.Prepinace());
}
