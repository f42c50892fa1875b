#include "_Spolecny/_Materialy/CTorMaterial.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cwctype>

#include "_Spolecny/CTorException.h"
#include "_Spolecny/_Materialy/CTorArchiv.h"
#include "_Spolecny/_Materialy/CTorSezMaterialu.h"

namespace {

constexpr std::string_view kTorModule = "CTorMaterial";

constexpr std::uint8_t kVerzeProfilu = 7;
constexpr std::uint8_t kVerzeMaterialu = 5;
constexpr std::uint8_t kZnackaKonce = 255;
constexpr std::size_t kKapacitaStarehoPopisu = 15;
constexpr std::size_t kMaxUrs = kKapacitaURS - 1;
constexpr std::size_t kMaxPredpona = kKapacitaPredpony - 1;
constexpr std::size_t kMaxVyrobce = 25;
constexpr int kIndexStaregoDN225 = 15;  // profile records before version 3 lack the "DN 225" row
constexpr int kPosledniTenkaStena = 18;  // up to DN 350 the default wall is 3 mm, above 5 mm
constexpr float kVychoziDrsnostPodleNazvu = 0.00001f;

const wchar_t* const kVyssiVerze = L"Nelze načíst, soubor byl uložen vyšší verzí programu, aktualizujte program";

bool PlatneDN(int dn) { return dn >= 0 && dn < kPocetDN; }

// printf's "%.Nf" without the locale: the decimal separator is always ".".
std::wstring Cislo(double hodnota, int desetinna) {
    char buffer[64];
    const auto [konec, chyba] =
        std::to_chars(buffer, buffer + sizeof(buffer), hodnota, std::chars_format::fixed, desetinna);
    if (chyba != std::errc()) TOR_THROW(L"Nepodařilo se vytvořit popis");
    return std::wstring(buffer, konec);
}

std::uint32_t NenuloveUmisteni(std::uint32_t umisteni) { return umisteni == 0 ? kUmisteniVse : umisteni; }
std::uint32_t NenuloveUrceni(std::uint32_t urceni) { return urceni == 0 ? kUrceniVse : urceni; }

// A C-library conversion of a decimal number with "." (leading blanks skipped, the longest number taken, else 0).
double PrevedDesetinne(const std::wstring& text) {
    std::string uzky;
    for (const wchar_t c : text) uzky.push_back(c < 128 ? static_cast<char>(c) : '?');
    std::size_t zacatek = 0;
    while (zacatek < uzky.size() && std::isspace(static_cast<unsigned char>(uzky[zacatek]))) ++zacatek;
    if (zacatek < uzky.size() && uzky[zacatek] == '+') ++zacatek;
    double hodnota = 0.0;
    const auto vysledek = std::from_chars(uzky.data() + zacatek, uzky.data() + uzky.size(), hodnota);
    return vysledek.ec == std::errc() ? hodnota : 0.0;
}

CTorProstredi& ProstrediMaterialu(const CTorMaterial* material) {
    return material && material->Seznam() ? material->Seznam()->Prostredi() : CTorProstredi::Tiche();
}

// Values read from a file are never trusted as table indices.
int IndexTabulky(int index, std::size_t velikost) {
    return index >= -1 && index < static_cast<int>(velikost) ? index : -1;
}

}  // namespace

// ---------------------------------------------------------------- reference slots

CTorOdkazovany::~CTorOdkazovany() {
    // Copies may carry registrations of slots that hold another object: only slots holding this one are nulled.
    for (CTorRefZaklad* odkaz : odkazy_) {
        if (odkaz->objekt_ == this) odkaz->objekt_ = nullptr;
    }
}

void CTorOdkazovany::PridejOdkaz(CTorRefZaklad* odkaz) {
    if (std::find(odkazy_.begin(), odkazy_.end(), odkaz) != odkazy_.end()) {
        TOR_THROW(L"Předaný odkaz již existuje v seznamu odkazů");
    }
    odkazy_.push_back(odkaz);
}

void CTorOdkazovany::OdeberOdkaz(CTorRefZaklad* odkaz) {
    if (odkazy_.empty()) TOR_THROW(L"Počet ukazatelů je 0");
    const auto it = std::find(odkazy_.begin(), odkazy_.end(), odkaz);
    if (it == odkazy_.end()) TOR_THROW(L"Předaný ukazatel není v seznamu odkazů");
    odkazy_.erase(it);
}

void CTorOdkazovany::PresmerujVlastniOdkazy() {
    for (CTorRefZaklad* odkaz : odkazy_) {
        CTorOdkazovany* drivejsi = odkaz->objekt_;
        if (drivejsi == this) continue;
        if (drivejsi) {
            auto& jeho = drivejsi->odkazy_;
            jeho.erase(std::remove(jeho.begin(), jeho.end(), odkaz), jeho.end());
        }
        odkaz->objekt_ = this;
    }
}

void CTorRefZaklad::Prirad(CTorOdkazovany* objekt) {
    if (objekt == objekt_) return;
    if (objekt) objekt->PridejOdkaz(this);
    if (objekt_) {
        // A slot copied into a working copy's registrations may be missing here; leaving is then quiet.
        auto& seznam = objekt_->odkazy_;
        seznam.erase(std::remove(seznam.begin(), seznam.end(), this), seznam.end());
    }
    objekt_ = objekt;
}

// ---------------------------------------------------------------- labels

CTorPopisy VytvorPopisy(int popisovani, std::wstring_view predpona, std::wstring_view pripona, bool vnitrniFormat,
                        double dn, double vnitrni, double stena) {
    const double vnejsi = vnitrni + 2.0 * stena;
    CTorPopisy popisy;
    switch (popisovani) {
        case kPopisDN:
            popisy.popis = L"DN " + Cislo(dn, 0);
            popisy.kratky = Cislo(dn, 0);
            break;
        case kPopisDxT:
            popisy.popis = Cislo(vnejsi, 0) + L"x" + Cislo(stena, 1);
            popisy.kratky = L"d" + Cislo(vnejsi, 0);
            break;
        default:
            popisy.popis = std::wstring(predpona) + Cislo(vnitrniFormat ? vnitrni : vnejsi, 0) + std::wstring(pripona);
            popisy.kratky = L"d" + Cislo(vnejsi, 0);
            break;
    }
    if (popisy.popis.size() > kMaxPopis || popisy.kratky.size() > kMaxKratkyPopis) {
        TOR_THROW(L"Nepodařilo se vytvořit popis");
    }
    return popisy;
}

// ---------------------------------------------------------------- profile

CTorProfil::CTorProfil(CTorMaterial* vlastnik, int dn) : dn_(dn), material_(vlastnik) {}

CTorProfil::CTorProfil(CTorMaterial* vlastnik, const CTorProfil& zdroj) : material_(vlastnik) {
    KopirujHodnoty(zdroj);
    KopirujOdkazy(zdroj);
    AktualizujPopis();
}

void CTorProfil::KopirujHodnoty(const CTorProfil& zdroj) {
    dn_ = zdroj.dn_;
    vnitrni_ = zdroj.vnitrni_;
    stena_ = zdroj.stena_;
    sirka_ = zdroj.sirka_;
    ursMaterial_ = zdroj.ursMaterial_;
    ursMontaz_ = zdroj.ursMontaz_;
}

void CTorProfil::ZmenaSeznamu() {
    if (material_) material_->ZmenaSeznamu();
}

std::wstring CTorProfil::CisloDN() const {
    return PlatneDN(dn_) ? Cislo(kTabulkaDN[static_cast<std::size_t>(dn_)].dn, 0) : std::wstring();
}

void CTorProfil::NastavVnitrni(float prumer) {
    vnitrni_ = prumer;
    ZmenaSeznamu();
}

void CTorProfil::NastavStenu(float stena) {
    stena_ = stena;
    ZmenaSeznamu();
}

void CTorProfil::NastavSirku(int sirka) {
    sirka_ = sirka;
    ZmenaSeznamu();
}

void CTorProfil::NastavUrsMaterial(std::wstring_view kod) {
    if (kod.size() > kMaxUrs) TOR_THROW(L"Chyba při kopírování řetězce");
    ursMaterial_ = kod;
    ZmenaSeznamu();
}

void CTorProfil::NastavUrsMontaz(std::wstring_view kod) {
    if (kod.size() > kMaxUrs) TOR_THROW(L"Chyba při kopírování řetězce");
    ursMontaz_ = kod;
    ZmenaSeznamu();
}

void CTorProfil::AktualizujPopis() {
    if (!PlatneDN(dn_)) TOR_THROW(L"Nepodařilo se vytvořit popis");
    const CTorMaterial* m = material_;
    CTorPopisy popisy = VytvorPopisy(m ? m->Popisovani() : kPopisDxT, m ? m->Predpona() : std::wstring_view(),
                                     m ? m->Pripona() : std::wstring_view(), m && m->VnitrniFormat(),
                                     kTabulkaDN[static_cast<std::size_t>(dn_)].dn, vnitrni_, stena_);
    popis_ = std::move(popisy.popis);
    kratkyPopis_ = std::move(popisy.kratky);
}

bool CTorProfil::ZmenDN(int dn, bool prevzitNominalni) {
    if (dn == dn_ || !PlatneDN(dn)) return false;
    if (material_ && !material_->PrekliciProfil(dn_, dn)) return false;
    dn_ = dn;
    if (prevzitNominalni) vnitrni_ = kTabulkaDN[static_cast<std::size_t>(dn)].dn;
    AktualizujPopis();
    ZmenaSeznamu();
    return true;
}

bool CTorProfil::OpravNactene() {
    bool opraveno = false;
    if (!std::isfinite(vnitrni_) || vnitrni_ <= 0.0f) {
        vnitrni_ = kTabulkaDN[static_cast<std::size_t>(dn_)].dn;
        opraveno = true;
    }
    if (!std::isfinite(stena_) || stena_ < 0.0f) {
        stena_ = 3.0f;
        opraveno = true;
    }
    return opraveno;
}

bool CTorProfil::Serialize(CTorArchiv& ar) {
    if (ar.JeUkladani()) {
        ar.ZapisU8(kVerzeProfilu);
        ar.ZapisU16(static_cast<std::uint16_t>(dn_));
        ar.ZapisF32(vnitrni_);
        ar.ZapisF32(stena_);
        ar.ZapisI32(sirka_);
        ar.ZapisText(ursMaterial_, kKapacitaURS);
        ar.ZapisText(ursMontaz_, kKapacitaURS);
        return true;
    }
    const std::uint8_t verze = ar.CtiU8();
    if (verze >= kZnackaKonce) return false;
    if (verze > kVerzeProfilu) TOR_THROW(kVyssiVerze);
    dn_ = ar.CtiI16();
    if (verze <= 2 && dn_ >= kIndexStaregoDN225) ++dn_;
    if (!PlatneDN(dn_)) TOR_THROW(L"Neplatný index DN profilu");
    vnitrni_ = ar.CtiF32();
    stena_ = ar.CtiF32();
    if (verze <= 6) ar.Preskoc(4);
    if (verze >= 5) sirka_ = ar.CtiI32();
    const bool ukoncene = verze >= 4;
    ursMaterial_ = ar.CtiText(kKapacitaURS, ukoncene);
    if (verze >= 5) ursMontaz_ = ar.CtiText(kKapacitaURS, ukoncene);
    if (verze <= 5) ar.CtiText(verze <= 1 ? kKapacitaURS : kKapacitaStarehoPopisu, ukoncene);  // old label
    if (OpravNactene()) {
        CTorProstredi& prostredi = ProstrediMaterialu(material_);
        if (!prostredi.Odpoved(kZpravaChybneHodnoty)) {
            const std::wstring text = L"U materiálu " + (material_ ? material_->Nazev() : std::wstring()) +
                                      L" byly načteny chybné hodnoty u profilu DN " + CisloDN() +
                                      L", \nbudou nastaveny implicitní hodnoty - po načtení zkontrolujte.";
            const int odpoved = prostredi.Dotaz(L"Nalezena chybná hodnota při načítání materiálu", text, 1, true,
                                                CTorProstredi::Ikona::Varovani, {});
            if (odpoved & 128) prostredi.ZapamatujOdpoved(kZpravaChybneHodnoty, odpoved);
        }
    }
    AktualizujPopis();
    return true;
}

// ---------------------------------------------------------------- material

CTorMaterial::CTorMaterial(CTorSezMaterialu* seznam) : seznam_(seznam) {}

CTorMaterial::CTorMaterial(CTorSezMaterialu* seznam, std::wstring_view nazev, std::uint32_t umisteni,
                           std::uint32_t urceni)
    : nazev_(nazev),
      drsnost_(kVychoziDrsnostPodleNazvu),
      umisteni_(NenuloveUmisteni(umisteni)),
      urceni_(NenuloveUrceni(urceni)),
      seznam_(seznam) {}

CTorMaterial::CTorMaterial(CTorSezMaterialu* seznam, const CTorMaterial& zdroj) : seznam_(seznam) {
    nazev_ = zdroj.nazev_;
    indexVSouboru_ = zdroj.indexVSouboru_;
    PrevezmiAtributy(zdroj);
    for (const auto& [dn, profil] : zdroj.profily_) profily_.emplace(dn, std::make_unique<CTorProfil>(this, *profil));
    KopirujOdkazy(zdroj);
}

CTorMaterial::~CTorMaterial() = default;

void CTorMaterial::ZmenaSeznamu() {
    if (seznam_) seznam_->ZmenaSeznamu();
}

CTorMaterialAttr CTorMaterial::Atributy() const {
    CTorMaterialAttr a;
    a.nazev = nazev_;
    a.vyrobce = vyrobce_;
    a.popis = popis_;
    a.pn = pn_;
    a.sdr = sdr_;
    a.drsnost = drsnost_;
    a.drsnostText = Cislo(drsnost_, 5);
    a.umisteni = umisteni_;
    a.urceni = urceni_;
    a.popisovani = popisovani_;
    a.druhProfilu = druhProfilu_;
    a.predpona = predpona_;
    a.pripona = pripona_;
    a.vnitrniFormat = vnitrniFormat_;
    a.nazevVykres = nazevVykres_;
    return a;
}

void CTorMaterial::NastavNazevVykres(std::wstring_view text) {
    nazevVykres_ = text;
    ZmenaSeznamu();
}

void CTorMaterial::NastavPopis(std::wstring_view text) {
    popis_ = text;
    ZmenaSeznamu();
}

void CTorMaterial::NastavVyrobce(std::wstring_view text) {
    vyrobce_ = text;
    ZmenaSeznamu();
}

void CTorMaterial::PrevezmiAtributy(const CTorMaterial& zdroj) {
    const bool popisyJinak = popisovani_ != zdroj.popisovani_ || predpona_ != zdroj.predpona_ ||
                             pripona_ != zdroj.pripona_ || vnitrniFormat_ != zdroj.vnitrniFormat_;
    popisovani_ = zdroj.popisovani_;
    predpona_ = zdroj.predpona_;
    pripona_ = zdroj.pripona_;
    vnitrniFormat_ = zdroj.vnitrniFormat_;
    nazevVykres_ = zdroj.nazevVykres_;
    popis_ = zdroj.popis_;
    vyrobce_ = zdroj.vyrobce_;
    drsnost_ = zdroj.drsnost_;
    umisteni_ = zdroj.umisteni_;
    urceni_ = zdroj.urceni_;
    pn_ = zdroj.pn_;
    sdr_ = zdroj.sdr_;
    druhProfilu_ = zdroj.druhProfilu_;
    if (popisyJinak) PrelabelujVse();
    ZmenaSeznamu();
}

void CTorMaterial::NastavAtributy(const CTorMaterialAttr& a) {
    // Everything is checked before anything changes, so a refused record leaves the material whole.
    if (a.nazev != nazev_) TOR_THROW(L"Jméno materiálu v předané struktuře nesouhlasí");
    if (a.vyrobce.size() > kMaxVyrobce) TOR_THROW(L"Příliš dlouhý výrobce");
    if (a.pn == -1 || a.sdr == -1) TOR_THROW(L"SDR nebo PN nenalezeno v seznamu ");
    if (a.predpona.size() > kMaxPredpona || a.pripona.size() > kMaxPredpona) {
        TOR_THROW(L"Chyba při kopírování řetězce v paměti");
    }
    const double drsnost = a.drsnost == kDrsnostZTextu ? PrevedDesetinne(a.drsnostText) : a.drsnost;
    const bool popisyJinak = popisovani_ != a.popisovani || predpona_ != a.predpona || pripona_ != a.pripona ||
                             vnitrniFormat_ != a.vnitrniFormat;
    // Labels are tried first: a format that does not fit any profile is refused as a whole.
    std::vector<CTorPopisy> popisy;
    if (popisyJinak) {
        for (const auto& [dn, p] : profily_) {
            popisy.push_back(VytvorPopisy(a.popisovani, a.predpona, a.pripona, a.vnitrniFormat,
                                          kTabulkaDN[static_cast<std::size_t>(dn)].dn, p->vnitrni_, p->stena_));
        }
    }
    drsnost_ = static_cast<float>(drsnost);
    nazevVykres_ = a.nazevVykres;
    vyrobce_ = a.vyrobce;
    popis_ = a.popis;
    pn_ = a.pn;
    sdr_ = a.sdr;
    druhProfilu_ = a.druhProfilu;
    umisteni_ = a.umisteni;
    urceni_ = a.urceni;
    popisovani_ = a.popisovani;
    vnitrniFormat_ = a.vnitrniFormat;
    predpona_ = a.predpona;
    pripona_ = a.pripona;
    if (popisyJinak) {
        std::size_t i = 0;
        for (auto& [dn, p] : profily_) {
            p->popis_ = std::move(popisy[i].popis);
            p->kratkyPopis_ = std::move(popisy[i].kratky);
            ++i;
        }
    }
    ZmenaSeznamu();
}

void CTorMaterial::PrelabelujVse() {
    for (auto& [dn, p] : profily_) p->AktualizujPopis();
}

CTorProfil* CTorMaterial::Profil(int dn) const {
    const auto it = profily_.find(dn);
    return it == profily_.end() ? nullptr : it->second.get();
}

bool CTorMaterial::VlozProfil(std::unique_ptr<CTorProfil> profil) {
    const int dn = profil->DN();
    return profily_.emplace(dn, std::move(profil)).second;
}

bool CTorMaterial::PrekliciProfil(int stare, int nove) {
    if (profily_.count(nove) != 0) return false;
    auto uzel = profily_.extract(stare);
    if (uzel.empty()) return false;
    uzel.key() = nove;
    profily_.insert(std::move(uzel));
    return true;
}

CTorProfil* CTorMaterial::PridejProfil(int dn) {
    if (!PlatneDN(dn) || profily_.count(dn) != 0) return nullptr;
    const CTorRadekDN& radek = kTabulkaDN[static_cast<std::size_t>(dn)];
    const float stenaVychozi = dn <= kPosledniTenkaStena ? 3.0f : 5.0f;
    auto profil = std::make_unique<CTorProfil>(this, dn);
    if (popisovani_ == kPopisDN) {
        profil->stena_ = stenaVychozi;
        profil->vnitrni_ = radek.dn;
    } else if (sdr_ > 0 && sdr_ < static_cast<int>(kTabulkaSDR.size())) {
        const double vnejsi = radek.vnejsiPrumer;
        const double stena = vnejsi / kTabulkaSDR[static_cast<std::size_t>(sdr_)].sdr;
        profil->stena_ = static_cast<float>(stena);
        profil->vnitrni_ = static_cast<float>(vnejsi - 2.0 * stena);
    } else {
        profil->stena_ = stenaVychozi;
        profil->vnitrni_ = static_cast<float>(radek.vnejsiPrumer - 2.0 * stenaVychozi);
    }
    profil->AktualizujPopis();
    CTorProfil* vlozeny = profil.get();
    profily_.emplace(dn, std::move(profil));
    ZmenaSeznamu();
    return vlozeny;
}

bool CTorMaterial::VymazProfil(int dn) {
    const auto it = profily_.find(dn);
    if (it == profily_.end() || it->second->JePouzity()) return false;
    profily_.erase(it);
    ZmenaSeznamu();
    return true;
}

void CTorMaterial::VymazVsechnyProfily() {
    profily_.clear();
    ZmenaSeznamu();
}

void CTorMaterial::GenerujRaduProfilu(int od, int do_) {
    VymazVsechnyProfily();
    for (int dn = od; dn <= do_; ++dn) {
        if (!PridejProfil(dn)) TOR_THROW(L"Nelze přidat profil");
    }
}

int CTorMaterial::PrvniVolneDN(int od) const {
    for (int dn = std::max(od, 0); dn < kPocetDN; ++dn) {
        if (profily_.count(dn) == 0) return dn;
    }
    return -1;
}

std::size_t CTorMaterial::PridejProfilyZ(const CTorMaterial& jiny) {
    bool pridano = false;
    for (const auto& [dn, profil] : jiny.profily_) {
        if (profily_.count(dn) != 0) continue;
        auto kopie = std::make_unique<CTorProfil>(this, *profil);
        kopie->ZapomenVlastniOdkazy();
        profily_.emplace(dn, std::move(kopie));
        pridano = true;
    }
    if (pridano) ZmenaSeznamu();
    return profily_.size();
}

void CTorMaterial::SloucitProfily(const CTorMaterial& jiny, bool prepsat) {
    for (const auto& [dn, profil] : jiny.profily_) {
        CTorProfil* stavajici = Profil(dn);
        if (!stavajici) {
            // The copies carry no registrations: the other material's slots stay with it.
            auto kopie = std::make_unique<CTorProfil>(this, *profil);
            kopie->ZapomenVlastniOdkazy();
            if (!VlozProfil(std::move(kopie))) TOR_THROW(L"Nelze vložit profil");
        } else if (prepsat) {
            stavajici->KopirujHodnoty(*profil);
            stavajici->AktualizujPopis();
        }
    }
    ZmenaSeznamu();
}

bool CTorMaterial::JeShodny(const CTorMaterial& jiny) const {
    if (nazev_ != jiny.nazev_ || nazevVykres_ != jiny.nazevVykres_ || popis_ != jiny.popis_ ||
        vyrobce_ != jiny.vyrobce_ || profily_.size() != jiny.profily_.size()) {
        return false;
    }
    return std::equal(profily_.begin(), profily_.end(), jiny.profily_.begin(), [](const auto& a, const auto& b) {
        const CTorProfil& p = *a.second;
        const CTorProfil& q = *b.second;
        return p.dn_ == q.dn_ && std::fabs(p.vnitrni_ - q.vnitrni_) < 0.001 && std::fabs(p.stena_ - q.stena_) < 0.0001 &&
               p.ursMaterial_ == q.ursMaterial_;
    });
}

CTorProfil& CTorMaterial::NajdiProfilPodleID(double prumer) const {
    if (profily_.empty()) TOR_THROW(L"Nenalezen zadny platny profil");
    CTorProfil* nejblizsi = nullptr;
    double nejmensi = 0.0;
    for (const auto& [dn, p] : profily_) {
        const double vzdalenost = std::fabs(p->Vnitrni() - prumer);
        if (!nejblizsi || vzdalenost < nejmensi) {
            nejblizsi = p.get();
            nejmensi = vzdalenost;
        }
    }
    return *nejblizsi;
}

CTorProfil& CTorMaterial::NajdiProfilPodleOD(double prumer) const {
    if (profily_.empty()) TOR_THROW(L"Nenalezen zadny platny profil");
    CTorProfil* nejblizsi = nullptr;
    double nejmensi = 0.0;
    for (const auto& [dn, p] : profily_) {
        const double vzdalenost = std::fabs(p->Vnejsi() - prumer);
        if (!nejblizsi || vzdalenost < nejmensi) {
            nejblizsi = p.get();
            nejmensi = vzdalenost;
        }
    }
    return *nejblizsi;
}

void CTorMaterial::ZapomenOdkazy() {
    ZapomenVlastniOdkazy();
    for (auto& [dn, p] : profily_) p->ZapomenVlastniOdkazy();
}

void CTorMaterial::PresmerujOdkazy() {
    PresmerujVlastniOdkazy();
    for (auto& [dn, p] : profily_) p->PresmerujVlastniOdkazy();
}

bool CTorMaterial::MaPouziteCasti() const {
    if (JePouzity()) return true;
    return std::any_of(profily_.begin(), profily_.end(), [](const auto& p) { return p.second->JePouzity(); });
}

bool CTorMaterial::Serialize(CTorArchiv& ar, bool jenPouzite) {
    if (ar.JeUkladani()) {
        ar.ZapisU8(kVerzeMaterialu);
        ar.ZapisU8(static_cast<std::uint8_t>(popisovani_));
        ar.ZapisU8(vnitrniFormat_ ? 1 : 0);
        ar.ZapisText(predpona_, kKapacitaPredpony);
        ar.ZapisText(pripona_, kKapacitaPredpony);
        ar.ZapisRetezec(nazev_);
        ar.ZapisRetezec(popis_);
        ar.ZapisRetezec(vyrobce_);
        ar.ZapisF32(drsnost_);
        ar.ZapisU16(static_cast<std::uint16_t>(urceni_));
        ar.ZapisU16(static_cast<std::uint16_t>(umisteni_));
        ar.ZapisI16(static_cast<std::int16_t>(pn_));
        ar.ZapisI16(static_cast<std::int16_t>(sdr_));
        ar.ZapisU8(druhProfilu_);
        for (const auto& [dn, p] : profily_) {
            if (!jenPouzite || p->JePouzity()) p->Serialize(ar);
        }
        ar.ZapisU8(kZnackaKonce);
        return true;
    }
    const std::uint8_t verze = ar.CtiU8();
    if (verze >= kZnackaKonce) return false;
    if (verze > 6) TOR_THROW(kVyssiVerze);
    if (verze <= 2) {
        popisovani_ = ar.CtiU8() != 0 ? kPopisDN : kPopisDxT;
    } else {
        popisovani_ = ar.CtiU8();
        if (popisovani_ > kPopisUzivatel) popisovani_ = kPopisDxT;
        vnitrniFormat_ = ar.CtiU8() != 0;
        const bool ukoncene = verze >= 4;
        predpona_ = ar.CtiText(kKapacitaPredpony, ukoncene);
        pripona_ = ar.CtiText(kKapacitaPredpony, ukoncene);
    }
    nazev_ = ar.CtiRetezec();
    popis_ = ar.CtiRetezec();
    vyrobce_ = ar.CtiRetezec();
    drsnost_ = ar.CtiF32();
    urceni_ = NenuloveUrceni(ar.CtiU16());
    umisteni_ = NenuloveUmisteni(ar.CtiU16());
    pn_ = IndexTabulky(ar.CtiI16(), kTabulkaPN.size());
    sdr_ = IndexTabulky(ar.CtiI16(), kTabulkaSDR.size());
    if (verze >= 5) {
        druhProfilu_ = ar.CtiU8();
        if (druhProfilu_ > kObdelnik) druhProfilu_ = kKruh;
    }
    const auto nactiProfil = [&]() {
        auto profil = std::make_unique<CTorProfil>(this, 0);
        if (!profil->Serialize(ar)) return false;
        if (!VlozProfil(std::move(profil))) TOR_THROW(L"Nelze vložit profil");
        return true;
    };
    if (verze <= 1) {
        const std::uint64_t pocet = ar.CtiU64();
        for (std::uint64_t i = 0; i < pocet && nactiProfil(); ++i) {
        }
    } else {
        while (nactiProfil()) {
        }
    }
    nazevVykres_ = verze >= 6 ? ar.CtiRetezec() : nazev_;
    return true;
}
