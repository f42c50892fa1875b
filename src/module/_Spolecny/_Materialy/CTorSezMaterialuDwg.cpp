#include "_Spolecny/_Materialy/CTorSezMaterialuDwg.h"

#include "_Spolecny/CTorAc.h"
#include "_Spolecny/CTorBaseNastav.h"
#include "_Spolecny/CTorCmd.h"
#include "_Spolecny/CTorDwg.h"
#include "_Spolecny/CTorException.h"
#include "_Spolecny/CTorFunkce.h"
#include "_Spolecny/CTorRegistry.h"
#include "cad/editor/session.h"

namespace {

constexpr std::string_view kTorModule = "CTorSezMaterialu";

cad::ui::Icon IkonaHostitele(CTorProstredi::Ikona ikona) {
    switch (ikona) {
        case CTorProstredi::Ikona::Informace: return cad::ui::Icon::Information;
        case CTorProstredi::Ikona::Varovani: return cad::ui::Icon::Warning;
        case CTorProstredi::Ikona::Chyba: return cad::ui::Icon::Error;
        case CTorProstredi::Ikona::Otaznik: return cad::ui::Icon::Question;
        case CTorProstredi::Ikona::Zadna: break;
    }
    return cad::ui::Icon::None;
}

}  // namespace

int CTorProstrediModulu::Dotaz(const std::wstring& instrukce, const std::wstring& obsah, int tlacitka,
                               bool nabidnoutNezobrazovat, Ikona ikona, const std::wstring& rozsireni) {
    return DotazTorMsgBox(instrukce, obsah, tlacitka, nabidnoutNezobrazovat, IkonaHostitele(ikona), rozsireni);
}

std::optional<int> CTorProstrediModulu::Odpoved(int zprava) const {
    return Nastaveni() ? Nastaveni()->Odpoved(zprava) : std::nullopt;
}

void CTorProstrediModulu::ZapamatujOdpoved(int zprava, int odpoved) {
    if (Nastaveni()) Nastaveni()->ZapamatujOdpoved(zprava, odpoved);
}

void CTorProstrediModulu::ZapomenOdpoved(int zprava) {
    if (Nastaveni()) Nastaveni()->ZapomenOdpoved(zprava);
}

void CTorProstrediModulu::Zprava(const std::wstring& text, const std::wstring& titulek, Ikona ikona) {
    ZobrazZpravu(text, cad::ui::Buttons::Ok, IkonaHostitele(ikona), titulek);
}

void CTorProstrediModulu::ChybaSouboru(const std::wstring& hlavniText, const std::wstring& text) {
    cad::ui::TaskDialog dialog;
    dialog.windowTitle = WideNaUtf8(kNazevAplikace);
    dialog.mainInstruction = WideNaUtf8(hlavniText);
    dialog.content = WideNaUtf8(text);
    dialog.commonButtons = cad::ui::kTaskOk;
    dialog.mainIcon = cad::ui::Icon::Error;
    cad::editor::host().ui().taskDialog(dialog);
}

void CTorProstrediModulu::HlasVyjimku(const std::exception& e) { ZobrazVyjimku(e); }

std::filesystem::path CTorProstrediModulu::AdresarMaterialu(bool instalacni, bool zalozit) {
    const int typ = instalacni ? CTorRegistry::kCommonInstallPath : CTorRegistry::kCommonDataPath;
    return std::filesystem::path(WideNaUtf8(CTorRegistry::Adresar(kAdresarMaterialu, typ, false, zalozit)));
}

CTorProstredi& ProstrediModulu() {
    // Stateless: the answer memory lives in the settings object.
    static CTorProstrediModulu prostredi;
    return prostredi;
}

CTorSezMaterialu& ObecnySeznam() {
    CTorBaseNastav* nastaveni = Nastaveni();
    if (!nastaveni) TOR_THROW(L"Nastavení programu není k dispozici");
    std::unique_ptr<CTorSezMaterialu>& seznam = nastaveni->SeznamMaterialu();
    if (!seznam) {
        seznam = std::make_unique<CTorSezMaterialu>(&ProstrediModulu());
        seznam->Nacti(false);
    }
    return *seznam;
}
