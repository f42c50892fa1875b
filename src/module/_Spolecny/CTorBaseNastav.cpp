#include "_Spolecny/CTorBaseNastav.h"

#include "_Spolecny/CTorAc.h"
#include "_Spolecny/CTorException.h"
#include "_Spolecny/CTorFunkce.h"
#include "_Spolecny/CTorRegistry.h"
#include "_Spolecny/CTorXRecord.h"
#include "_Spolecny/_Materialy/CTorAktualniMaterial.h"
#include "_Spolecny/_Materialy/CTorSezMaterialu.h"

namespace {

constexpr std::string_view kTorModule = "CTorBaseNastav";
constexpr std::wstring_view kNastaveni = L"Nastaveni";

bool g_existuje = false;  // only one settings object may live at a time

std::wstring KlicCommon() { return std::wstring(CTorRegistry::kSdilenyKlic) + L"Common"; }

}  // namespace

CTorBaseNastav::CTorBaseNastav() {
    if (g_existuje) TOR_THROW(L"CTorBaseNastav: Pouze jedna instance třídy je povolena.");
    g_existuje = true;
    std::wstring predpona;
    if (CTorRegistry::CtiString(cad::registry::Hive::User, KlicCommon(), L"PREDPONA", predpona) ||
        CTorRegistry::CtiString(cad::registry::Hive::User,
                                std::wstring(CTorRegistry::kKlicProduktu) + std::wstring(kNastaveni), L"PREDPONA",
                                predpona)) {
        predpony_.globalni = predpona;
        predpony_.vykresu = predpona;
    }
    bool nastaveno = false;
    if (CTorRegistry::CtiBool(L"NASTAVENO", nastaveno, kNastaveni)) nastaveno_ = nastaveno;
    unsigned short prepinace = 0;
    if (CTorRegistry::CtiToggles(L"Glob_prepinace", prepinace, kNastaveni)) prepinace_ = prepinace;
}

CTorBaseNastav::~CTorBaseNastav() {
    // A failed write must not end the unload abnormally: it is reported on the command line.
    try {
        CTorRegistry::ZapisBool(L"NASTAVENO", nastaveno_, kNastaveni);
        CTorRegistry::ZapisToggles(L"Glob_prepinace", prepinace_, kNastaveni);
        seznamMaterialu_.reset();
        CTorRegistry::ZapisString(KlicCommon(), L"PREDPONA", predpony_.globalni);
    } catch (const std::exception& e) {
        if (cad::editor::hasHost()) TiskniText(L"\n%ls", Utf8NaWide(e.what()).c_str());
    }
    g_existuje = false;
}

void CTorBaseNastav::ZapamatujOdpoved(int zprava, int odpoved) { odpovedi_.try_emplace(zprava, odpoved); }

std::optional<int> CTorBaseNastav::Odpoved(int zprava) const {
    const auto it = odpovedi_.find(zprava);
    if (it == odpovedi_.end()) return std::nullopt;
    return it->second;
}

void CTorBaseNastav::ZapomenOdpoved(int zprava) { odpovedi_.erase(zprava); }

std::wstring CTorBaseNastav::PredponaVykresu() {
    cad::db::Database& db = PracovniVykres();
    const std::wstring identita = Utf8NaWide(db.headerString("$FINGERPRINTGUID"));
    if (!predpony_.identitaVykresu.empty() && predpony_.identitaVykresu == identita) return predpony_.vykresu;
    CTorXRecord store(db);
    std::wstring predpona;
    if (!store.CtiString(L"VORKASTEL", L"PREDPONA", predpona) || predpona.empty()) {
        predpona = predpony_.globalni;
        store.ZapisString(L"VORKASTEL", L"PREDPONA", predpona);
    }
    predpony_.vykresu = predpona;
    predpony_.identitaVykresu = identita;
    return predpona;
}

void CTorBaseNastav::ZapomenVykres() {
    predpony_.identitaVykresu.clear();
    if (aktualniMaterial_) aktualniMaterial_->identitaVykresu.clear();
}

CTorAktualniMaterialStav& CTorBaseNastav::AktualniMaterialStav() {
    if (!aktualniMaterial_) aktualniMaterial_ = std::make_unique<CTorAktualniMaterialStav>();
    return *aktualniMaterial_;
}

CTorBaseNastav& NastaveniModulu() {
    CTorBaseNastav* nastaveni = Nastaveni();
    if (!nastaveni) TOR_THROW(L"Nastavení není vytvořeno");
    return *nastaveni;
}
