#include "_Spolecny/_Materialy/CTorSezMaterialu.h"

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <iterator>

#include "_Spolecny/CTorException.h"
#include "_Spolecny/CTorFunkce.h"
#include "_Spolecny/_Materialy/CTorArchiv.h"

namespace {

constexpr std::string_view kTorModule = "CTorSezMaterialu";

constexpr std::uint8_t kVerzeSeznamu = 3;
constexpr std::uint8_t kZnackaKonce = 255;
constexpr std::wstring_view kNazevAplikace = L"Tarbenovy Vuvazoz pro BricsCad";
constexpr std::wstring_view kNeocekavanaVyjimka = L"Neočekávaná výjimka";

// Buttons and answers of the question box.
constexpr int kTlOk = 1;
constexpr int kTlAno = 2;
constexpr int kTlNe = 4;
constexpr int kTlZrusit = 8;
constexpr int kTlAnoVsem = 16;
constexpr int kTlNeVsem = 32;
constexpr int kNezobrazovat = 128;
constexpr int kOdpovedNe = kTlNe;

std::wstring Text(const std::filesystem::path& cesta) { return Utf8NaWide(cesta.string()); }

bool NactiBajtySouboru(const std::filesystem::path& soubor, std::vector<std::uint8_t>& data) {
    std::ifstream vstup(soubor, std::ios::binary);
    if (!vstup) return false;
    data.assign(std::istreambuf_iterator<char>(vstup), std::istreambuf_iterator<char>());
    return !vstup.bad();
}

// Texts of the two materials: an empty one takes the other's text, in either direction.
void DoplnPrazdne(CTorMaterial& a, CTorMaterial& b, const std::wstring& (CTorMaterial::*cti)() const,
                  void (CTorMaterial::*nastav)(std::wstring_view)) {
    const std::wstring ta = (a.*cti)();
    const std::wstring tb = (b.*cti)();
    if (ta == tb) return;
    if (ta.empty()) (a.*nastav)(tb);
    if (tb.empty()) (b.*nastav)(ta);
}

// Puts a written file's data on the disk, so that a power cut after the rename leaves
// the new file and never an empty one.
bool ZapisNaDisk(const std::filesystem::path& soubor) {
    const int fd = ::open(soubor.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    return ::close(fd) == 0 && ok;
}

}  // namespace

// ---------------------------------------------------------------- the environment's defaults

int CTorProstredi::Dotaz(const std::wstring&, const std::wstring&, int tlacitka, bool, Ikona, const std::wstring&) {
    // As Escape answers a box: "Zrušit" where offered, else "Ne", else the only button.
    if (tlacitka & kTlZrusit) return kTlZrusit;
    if (tlacitka & kTlNe) return kTlNe;
    return kTlOk;
}

std::filesystem::path CTorProstredi::AdresarMaterialu(bool, bool) {
    TOR_THROW(L"Nelze načíst Install/Data Path z registru Windows (z HKLM ani z HKCU), chyba instalace programu");
}

CTorProstredi& CTorProstredi::Tiche() {
    // Holds no state: every member is a default that remembers nothing.
    static CTorProstredi tiche;
    return tiche;
}

// ---------------------------------------------------------------- the list

CTorSezMaterialu::CTorSezMaterialu(CTorProstredi* prostredi)
    : prostredi_(prostredi ? prostredi : &CTorProstredi::Tiche()) {}

CTorSezMaterialu::~CTorSezMaterialu() = default;

CTorMaterial* CTorSezMaterialu::Najdi(std::wstring_view nazev) const {
    const auto it = materialy_.find(std::wstring(nazev));
    return it == materialy_.end() ? nullptr : it->second.get();
}

CTorMaterial* CTorSezMaterialu::PridejMaterial(std::wstring_view nazev, std::uint32_t umisteni, std::uint32_t urceni) {
    return VlozMaterial(std::make_unique<CTorMaterial>(this, nazev, umisteni, urceni));
}

CTorMaterial* CTorSezMaterialu::VlozMaterial(std::unique_ptr<CTorMaterial> material) {
    if (!material || materialy_.count(material->Nazev()) != 0) return nullptr;
    material->NastavSeznam(this);
    CTorMaterial* vlozeny = material.get();
    materialy_.emplace(material->Nazev(), std::move(material));
    ZmenaSeznamu();
    return vlozeny;
}

bool CTorSezMaterialu::VymazMaterial(std::wstring_view nazev) {
    const auto it = materialy_.find(std::wstring(nazev));
    if (it == materialy_.end() || it->second->JePouzity()) return false;
    materialy_.erase(it);
    ZmenaSeznamu();
    return true;
}

bool CTorSezMaterialu::PrejmenujMaterial(std::wstring_view novyNazev, CTorMaterial& material) {
    const std::wstring novy(novyNazev);
    if (novy == material.Nazev()) return true;
    if (materialy_.count(novy) != 0) return false;
    auto uzel = materialy_.extract(material.Nazev());
    if (uzel.empty()) return false;
    uzel.key() = novy;
    materialy_.insert(std::move(uzel));
    material.Prejmenuj(novy);
    ZmenaSeznamu();
    return true;
}

void CTorSezMaterialu::Vyprazdni(bool ponechatPouzite) {
    for (auto& [nazev, material] : materialy_) {
        if (ponechatPouzite && material->JePouzity()) {
            material->NastavSeznam(nullptr);
            odlozene_.push_back(std::move(material));
        }
    }
    materialy_.clear();
    ulozeno_ = true;
}

void CTorSezMaterialu::PriradZ(const CTorSezMaterialu& jiny) {
    if (&jiny == this) return;
    Vyprazdni(true);
    for (const auto& [nazev, material] : jiny.materialy_) {
        materialy_.emplace(nazev, std::make_unique<CTorMaterial>(this, *material));
    }
    ulozeno_ = jiny.ulozeno_;
}

void CTorSezMaterialu::ZapomenOdkazy() {
    for (auto& [nazev, material] : materialy_) material->ZapomenOdkazy();
}

void CTorSezMaterialu::PresmerujOdkazy() {
    for (auto& [nazev, material] : materialy_) material->PresmerujOdkazy();
    std::erase_if(odlozene_, [](const std::unique_ptr<CTorMaterial>& m) { return !m->MaPouziteCasti(); });
}

bool CTorSezMaterialu::Porovnej(CTorMaterial& obecny, CTorMaterial& projektovy, bool striktne, int& odpoved) {
    if (striktne) return obecny.JeShodny(projektovy);
    DoplnPrazdne(obecny, projektovy, &CTorMaterial::NazevVykres, &CTorMaterial::NastavNazevVykres);
    DoplnPrazdne(obecny, projektovy, &CTorMaterial::Popis, &CTorMaterial::NastavPopis);
    DoplnPrazdne(obecny, projektovy, &CTorMaterial::Vyrobce, &CTorMaterial::NastavVyrobce);

    std::wstring rozdily;
    bool chybi = false;
    bool lisi = false;
    for (const auto& [dn, p] : projektovy.Profily()) {
        const CTorProfil* g = obecny.Profil(dn);
        if (!g) {
            chybi = true;
            rozdily += L"\n - Chybějící profil: " + p->Popis();
            continue;
        }
        if (std::fabs(g->Vnitrni() - p->Vnitrni()) < 0.001 && std::fabs(g->Stena() - p->Stena()) < 0.0001 &&
            g->UrsMaterial() == p->UrsMaterial()) {
            continue;
        }
        lisi = true;
        rozdily += L"\n - Odlišný profil (obecný: " + g->Popis() + L" - projekt: " + p->Popis() + L")";
    }
    if (!chybi && !lisi) return true;
    if (!lisi) {
        odpoved = kTlAno;
        return false;
    }
    if (const std::optional<int> zapamatovana = prostredi_->Odpoved(kZpravaProjektovaKopie);
        zapamatovana && *zapamatovana != 0) {
        odpoved = *zapamatovana;
        return false;
    }
    odpoved = prostredi_->Dotaz(
        L"Přepsat materiál <" + obecny.Nazev() + L"> v obecnémseznamu materiálem z projektu?",
        L"Materiál, který je obsažen v projektu se liší od materiálu v obecném seznamu\nPokud odpovíte NE bude "
        L"materiál v projektu upraven na parametry obecného materiálu",
        kTlAno | kTlNe | kTlAnoVsem | kTlNeVsem, false, CTorProstredi::Ikona::Zadna, L"\n\nRozdílné profily:" + rozdily);
    if (odpoved & kNezobrazovat) prostredi_->ZapamatujOdpoved(kZpravaProjektovaKopie, odpoved);
    return false;
}

void CTorSezMaterialu::NactiMaterial(std::unique_ptr<CTorMaterial> nacteny, int index, bool projekt, bool& zmeneno) {
    CTorMaterial* stavajici = Najdi(nacteny->Nazev());
    if (!stavajici) {
        stavajici = VlozMaterial(std::move(nacteny));
        zmeneno = true;
    } else {
        int odpoved = kOdpovedNe;
        if (!Porovnej(*stavajici, *nacteny, !projekt, odpoved)) {
            const bool prepsat = (odpoved & kTlAno) != 0;
            stavajici->SloucitProfily(*nacteny, prepsat);
            if (prepsat) stavajici->PrevezmiAtributy(*nacteny);
            zmeneno = true;
        }
    }
    stavajici->NastavIndexVSouboru(index);
}

void CTorSezMaterialu::Serialize(CTorArchiv& ar, bool projekt) {
    if (ar.JeUkladani()) {
        ar.ZapisU8(kVerzeSeznamu);
        int index = 0;
        for (const auto& [nazev, material] : materialy_) {
            if (projekt && !material->JePouzity()) continue;
            if (projekt) material->NastavIndexVSouboru(index++);
            material->Serialize(ar, projekt);
        }
        ar.ZapisU8(kZnackaKonce);
        return;
    }
    prostredi_->ZapomenOdpoved(kZpravaChybneHodnoty);
    prostredi_->ZapomenOdpoved(kZpravaProjektovaKopie);
    for (auto& [nazev, material] : materialy_) material->NastavIndexVSouboru(-2);
    bool zmeneno = false;

    const std::uint8_t verze = ar.CtiU8();
    if (verze > kVerzeSeznamu) {
        TOR_THROW(L"Nelze načíst, soubor byl uložen vyšší verzí programu, aktualizujte program");
    }
    // Versions 0 and 1 count their materials; later ones end with the marker.
    std::uint64_t zbyva = verze <= 1 ? ar.CtiU64() : UINT64_MAX;
    int index = 0;
    while (zbyva > 0) {
        auto material = std::make_unique<CTorMaterial>(this);
        if (!material->Serialize(ar)) break;
        NactiMaterial(std::move(material), index++, projekt, zmeneno);
        if (verze <= 1) --zbyva;
    }
    if (verze <= 2) ar.Preskoc(3 * sizeof(std::uint32_t));

    ulozeno_ = true;
    prostredi_->ZapomenOdpoved(kZpravaProjektovaKopie);
    if (projekt && zmeneno) Uloz();
}

std::vector<std::uint8_t> CTorSezMaterialu::Bajty(bool jenPouzite) {
    CTorArchiv ar;
    Serialize(ar, jenPouzite);
    return ar.Data();
}

void CTorSezMaterialu::NactiBajty(std::span<const std::uint8_t> data, bool projekt) {
    CTorArchiv ar(data);
    Serialize(ar, projekt);
}

CTorSezMaterialu::Cteni CTorSezMaterialu::NactiSoubor(const std::filesystem::path& soubor, bool projekt) {
    std::vector<std::uint8_t> data;
    if (!NactiBajtySouboru(soubor, data)) return Cteni::NelzeOtevrit;
    try {
        NactiBajty(data, projekt);
        return Cteni::Ok;
    } catch (const CTorArchivChyba&) {
        prostredi_->Zprava(L"Chyba při čtení ze souboru", std::wstring(kNeocekavanaVyjimka),
                           CTorProstredi::Ikona::Chyba);
    } catch (const CTorException& e) {
        prostredi_->HlasVyjimku(e);
    }
    return Cteni::Chyba;
}

std::filesystem::path CTorSezMaterialu::CestaObecna(bool zalozit) const {
    return prostredi_->AdresarMaterialu(false, zalozit) / std::filesystem::path(WideNaUtf8(kSouborObecny));
}

bool CTorSezMaterialu::Nacti(bool standardni) {
    std::filesystem::path soubor;
    try {
        soubor = standardni ? prostredi_->AdresarMaterialu(true, false) / WideNaUtf8(kSouborStandardni)
                            : CestaObecna(false);
    } catch (const CTorException& e) {
        prostredi_->HlasVyjimku(e);
        return false;
    }
    Cteni cteni = NactiSoubor(soubor);
    if (cteni == Cteni::NelzeOtevrit && !standardni) {
        cteni = NactiSoubor(soubor.parent_path() / WideNaUtf8(kSouborObecnyStary));
    }
    if (cteni == Cteni::NelzeOtevrit) {
        if (standardni) {
            prostredi_->ChybaSouboru(L"Nelze otevřít soubor:\n" + Text(soubor),
                                     L"\nDoporučujeme přeinstalovat program " + std::wstring(kNazevAplikace));
            return false;
        }
        prostredi_->ChybaSouboru(L"Nelze otevřít soubor:\n" + Text(soubor), L"Bude načten standardní soubor");
        const bool nacteno = Nacti(true);
        if (nacteno) Uloz();
        return nacteno;
    }
    if (cteni == Cteni::Chyba) return false;
    // The standard contents are offered for saving.
    ulozeno_ = !standardni;
    for (auto& [nazev, material] : materialy_) material->NastavIndexVSouboru(-2);
    return true;
}

bool CTorSezMaterialu::Uloz() {
    if (materialy_.empty()) return true;
    std::filesystem::path soubor;
    try {
        soubor = CestaObecna(true);
    } catch (const CTorException& e) {
        prostredi_->HlasVyjimku(e);
        return false;
    }
    if (!UlozSoubor(soubor)) return false;
    ulozeno_ = true;
    return true;
}

bool CTorSezMaterialu::UlozSoubor(const std::filesystem::path& soubor) {
    std::vector<std::uint8_t> data;
    try {
        data = Bajty(false);
    } catch (const std::exception&) {
        return false;
    }
    // Written beside the file and renamed over it: a failed write leaves the previous file whole.
    std::filesystem::path docasny = soubor;
    docasny += ".tmp" + std::to_string(::getpid());
    {
        std::ofstream vystup(docasny, std::ios::binary | std::ios::trunc);
        if (!vystup) {
            prostredi_->ChybaSouboru(L"Nelze otevřít soubor:\n" + Text(soubor), L"Nelze uložit provedené změny");
            return false;
        }
        vystup.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
        vystup.close();
        if (vystup.fail() || !ZapisNaDisk(docasny)) {
            std::error_code ignorovano;
            std::filesystem::remove(docasny, ignorovano);
            prostredi_->Zprava(L"Chyba při zápisu do souboru", std::wstring(kNeocekavanaVyjimka),
                               CTorProstredi::Ikona::Chyba);
            return false;
        }
    }
    std::error_code chyba;
    std::filesystem::rename(docasny, soubor, chyba);
    if (chyba) {
        std::error_code ignorovano;
        std::filesystem::remove(docasny, ignorovano);
        prostredi_->Zprava(L"Chyba při zápisu do souboru", std::wstring(kNeocekavanaVyjimka),
                           CTorProstredi::Ikona::Chyba);
        return false;
    }
    return true;
}
