#include "_Spolecny/_Materialy/CTorAktualniMaterial.h"

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "_Spolecny/CTorAc.h"
#include "_Spolecny/CTorBaseNastav.h"
#include "_Spolecny/CTorException.h"
#include "_Spolecny/CTorFunkce.h"
#include "_Spolecny/CTorRegistry.h"
#include "_Spolecny/CTorXRecord.h"
#include "_Spolecny/_Materialy/CTorSezMaterialu.h"
#include "_Spolecny/_Materialy/CTorSezMaterialuDwg.h"
#include "_Spolecny/_Materialy/CTrDlgVyberMaterialu.h"

namespace {

constexpr std::string_view kTorModule = "CTorAktualniMaterial";
constexpr std::wstring_view kNastaveni = L"Nastaveni";

// The profiles a created material gets: "DN 10" to "DN 100".
constexpr int kPrvniDN = 1;
constexpr int kPosledniDN = 11;

// The attributes of a material made from stored values.
struct UlozeneHodnoty {
    double drsnost = 0.01;
    long pn = 3;       // "PN 16"
    long sdr = 2;      // "SDr 7.4"
    long popis = kPopisDxT;
};

bool PlatneHodnoty(const UlozeneHodnoty& h) {
    // Indices outside the tables would make labels from rows that do not exist.
    return h.pn >= 0 && h.pn < static_cast<long>(kTabulkaPN.size()) && h.sdr >= 0 &&
           h.sdr < static_cast<long>(kTabulkaSDR.size()) && h.popis >= kPopisDN && h.popis <= kPopisUzivatel;
}

std::wstring KlicNastaveni() { return std::wstring(CTorRegistry::kKlicProduktu) + std::wstring(kNastaveni); }

std::optional<UlozeneHodnoty> HodnotyZVykresu() {
    const CTorXRecord vykres;
    UlozeneHodnoty h;
    if (!vykres.CtiReal(kSkupinaKoty, L"CurMatDrsnost", h.drsnost) || !vykres.CtiInt(kSkupinaKoty, L"CurMatPN", h.pn) ||
        !vykres.CtiInt(kSkupinaKoty, L"CurMatSDR", h.sdr) || !vykres.CtiInt(kSkupinaKoty, L"CurMatPop", h.popis)) {
        return std::nullopt;
    }
    if (!PlatneHodnoty(h)) return std::nullopt;
    return h;
}

std::optional<UlozeneHodnoty> HodnotyZRegistru(std::wstring& nazev) {
    UlozeneHodnoty h;
    std::wstring jmeno;
    if (!CTorRegistry::CtiString(cad::registry::Hive::User, KlicNastaveni(), L"CurMat", jmeno) ||
        !CTorRegistry::CtiDouble(L"CurMatDrsnost", h.drsnost, kNastaveni) ||
        !CTorRegistry::CtiInt(L"CurMatPN", h.pn, kNastaveni) || !CTorRegistry::CtiInt(L"CurMatSDR", h.sdr, kNastaveni) ||
        !CTorRegistry::CtiInt(L"CurMatPop", h.popis, kNastaveni)) {
        return std::nullopt;
    }
    if (jmeno.empty() || !PlatneHodnoty(h)) return std::nullopt;
    nazev = jmeno;
    return h;
}

void ZapisHodnotyDoVykresu(const UlozeneHodnoty& h) {
    CTorXRecord vykres;
    vykres.ZapisReal(kSkupinaKoty, L"CurMatDrsnost", h.drsnost);
    vykres.ZapisInt(kSkupinaKoty, L"CurMatPN", h.pn);
    vykres.ZapisInt(kSkupinaKoty, L"CurMatSDR", h.sdr);
    vykres.ZapisInt(kSkupinaKoty, L"CurMatPop", h.popis);
}

// The roughness kept as a 32-bit float, written as the decimal number it was given as (0.01, not 0.0099999998).
double DrsnostJakoDesetinne(float drsnost) {
    char text[32];
    std::snprintf(text, sizeof text, "%.7g", static_cast<double>(drsnost));
    return std::strtod(text, nullptr);
}

// The name of the current material: the drawing's, else the registry's, else the default.
std::wstring NazevAktualnihoMaterialu() {
    std::wstring nazev;
    if (CTorXRecord().CtiString(kSkupinaKoty, L"CurMat", nazev) && !nazev.empty()) return nazev;
    if (CTorRegistry::CtiString(cad::registry::Hive::User, KlicNastaveni(), L"CurMat", nazev) && !nazev.empty()) {
        return nazev;
    }
    return std::wstring(kVychoziMaterial);
}

bool MaMaterialProZTI(const CTorSezMaterialu& seznam) {
    for (const auto& [nazev, material] : seznam.Materialy()) {
        if ((material->Umisteni() & kUmisteniZTI) != 0 && material->Urceni() != 0) return true;
    }
    return false;
}

CTorAktualniMaterialStav& Stav() { return NastaveniModulu().AktualniMaterialStav(); }

}  // namespace

CTorMaterial& AktualniMaterial() {
    CTorSezMaterialu& seznam = ObecnySeznam();
    CTorAktualniMaterialStav& stav = Stav();
    const std::wstring identita = Utf8NaWide(PracovniVykres().headerString("$FINGERPRINTGUID"));
    if (stav.identitaVykresu == identita && stav.material) return *stav.material;

    stav.identitaVykresu = identita;
    // The material of another drawing does not answer for this one.
    stav.material = nullptr;
    const std::wstring nazev = NazevAktualnihoMaterialu();
    stav.nazev = nazev;

    if (!MaMaterialProZTI(seznam)) {
        ZobrazZpravu(L"V databázi materiálů nejsou žádné materiály pro ZTI\nbude přidán předdefinovaný materiál " +
                         nazev + L"\npro nastavení spusťte dialog materiálů v nastavení Utilit",
                     cad::ui::Buttons::Ok, cad::ui::Icon::Error);
        return VytvorMaterialZUlozenych(nazev);
    }
    if (CTorMaterial* nalezeny = seznam.Najdi(nazev)) {
        stav.material = nalezeny;
        return *nalezeny;
    }
    const int odpoved = ZobrazZpravu(L"V databázi materiálů nebyl nalezen defaultní materiál \n" + nazev +
                                         L".....vybrat jiný?\n\n(v opačném případě bude vytvořen se standardními "
                                         L"parametry)",
                                     cad::ui::Buttons::YesNo, cad::ui::Icon::Error);
    if (odpoved == cad::ui::kIdYes && VyberAktualniMaterial() && stav.material) return *stav.material;
    return VytvorMaterialZUlozenych(nazev);
}

bool VyberAktualniMaterial() {
    CTorSezMaterialu& seznam = ObecnySeznam();
    CTorAktualniMaterialStav& stav = Stav();
    const CTorVysledekVyberu vyber =
        VyberMaterial(seznam, CTorFiltrMaterialu{kUmisteniZTI, kUrceniVse}, stav.material.get(), false);
    if (vyber.vysledek != cad::ui::kIdOk || !vyber.material) return false;
    stav.material = vyber.material;
    UlozAktualniMaterial(*vyber.material);
    return true;
}

void UlozAktualniMaterial(const CTorMaterial& material) {
    Stav().nazev = material.Nazev();
    CTorXRecord vykres;
    vykres.ZapisString(kSkupinaKoty, L"CurMat", material.Nazev());
    ZapisHodnotyDoVykresu({DrsnostJakoDesetinne(material.Drsnost()), material.PN(), material.SDR(),
                           material.Popisovani()});
}

CTorMaterial& VytvorMaterialZUlozenych(std::wstring nazev) {
    CTorSezMaterialu& seznam = ObecnySeznam();
    CTorAktualniMaterialStav& stav = Stav();

    std::optional<UlozeneHodnoty> hodnoty = HodnotyZVykresu();
    if (!hodnoty) {
        hodnoty = HodnotyZRegistru(nazev);
        if (!hodnoty) hodnoty = UlozeneHodnoty{};
        ZapisHodnotyDoVykresu(*hodnoty);
    }

    CTorMaterialAttr atributy;
    atributy.nazev = nazev;
    atributy.drsnost = hodnoty->drsnost;
    atributy.pn = static_cast<int>(hodnoty->pn);
    atributy.sdr = static_cast<int>(hodnoty->sdr);
    atributy.popisovani = static_cast<int>(hodnoty->popis);
    atributy.umisteni = kUmisteniZTI;
    atributy.urceni = kUrceniVse;
    atributy.druhProfilu = kKruh;

    const bool jmenoVolne = seznam.Najdi(nazev) == nullptr;
    auto material = std::make_unique<CTorMaterial>(jmenoVolne ? &seznam : nullptr, nazev, kUmisteniZTI, kUrceniVse);
    material->NastavAtributy(atributy);
    material->GenerujRaduProfilu(kPrvniDN, kPosledniDN);

    if (!jmenoVolne) {
        // The name is held by a material for other locations: this one stays out of the list.
        stav.material = material.get();
        stav.mimoSeznam = std::move(material);
        stav.nazev = nazev;
        return *stav.material;
    }
    CTorMaterial* vlozeny = seznam.VlozMaterial(std::move(material));
    if (!vlozeny) TOR_THROW(L"Nelze vložit materiál " + nazev + L" do seznamu materiálů");
    seznam.Uloz();
    stav.material = vlozeny;
    stav.nazev = nazev;
    return *vlozeny;
}
