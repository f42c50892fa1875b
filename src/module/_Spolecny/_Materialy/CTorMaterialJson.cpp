#include "_Spolecny/_Materialy/CTorMaterialJson.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <span>
#include <type_traits>

#include "_Spolecny/CTorFunkce.h"

namespace {

using Attr = CTorMaterialAttr;

[[noreturn]] void Odmitni(const CTorJson& kde, const std::wstring& co) {
    wchar_t buffer[512];
    std::swprintf(buffer, std::size(buffer), L"%ls (řádek %i)", co.c_str(), kde.Radek());
    throw CTorJsonChyba(buffer);
}

// ---------------------------------------------------------------- names of enumerations and bits

struct Jmeno {
    const char* jmeno;
    int hodnota;
};
constexpr Jmeno kOznaceni[] = {{"DN", kPopisDN}, {"DxT", kPopisDxT}, {"uzivatelske", kPopisUzivatel}};
constexpr Jmeno kDruhyProfilu[] = {{"kruhovy", kKruh},
                                   {"vejcity_videnska_norma", kVejceVidenske},
                                   {"vejcity_prazska_norma", kVejcePrazske},
                                   {"tlamovy", kTlama},
                                   {"obdelnikovy", kObdelnik}};
constexpr Jmeno kUmisteni[] = {{"vnitrni", kUmisteniZTI}, {"site", kUmisteniSite}};
constexpr Jmeno kUrceni[] = {{"kanalizace", kUrceniKanalizace},
                             {"tlakova_kanalizace", kUrceniTlakKanalizace},
                             {"voda", kUrceniVoda},
                             {"plyn", kUrceniPlyn},
                             {"topeni", kUrceniTeplo}};

std::wstring Volby(std::span<const Jmeno> jmena) {
    std::wstring volby;
    for (const Jmeno& j : jmena) volby += (volby.empty() ? L"\"" : L", \"") + Utf8NaWide(j.jmeno) + L"\"";
    return volby;
}

template <class Tabulka>
std::wstring VolbyTabulky(const Tabulka& tabulka) {
    std::wstring volby;
    for (const auto& radek : tabulka) volby += (volby.empty() ? L"\"" : L", \"") + std::wstring(radek.popis) + L"\"";
    return volby + L" nebo null";
}

// A value outside the names (from a foreign file) is written as its number, so it survives.
CTorJson JmenoNa(std::span<const Jmeno> jmena, int hodnota) {
    for (const Jmeno& j : jmena) {
        if (j.hodnota == hodnota) return CTorJson::Text(j.jmeno);
    }
    return CTorJson::Cislo(static_cast<std::int64_t>(hodnota));
}

std::int64_t CeleVRozsahu(const CTorJson& j, std::int64_t od, std::int64_t do_) {
    const std::int64_t hodnota = j.JakoCele();
    if (hodnota < od || hodnota > do_) Odmitni(j, L"číslo mimo rozsah");
    return hodnota;
}

// Reading takes the names only: a number would be too easy to mistake ("PN": 16).
int JmenoZ(std::span<const Jmeno> jmena, const CTorJson& j) {
    if (!j.JeText()) Odmitni(j, L"očekáván název, možné jsou " + Volby(jmena));
    const std::string& text = j.JakoText();
    for (const Jmeno& jm : jmena) {
        if (text == jm.jmeno) return jm.hodnota;
    }
    Odmitni(j, L"neznámá hodnota \"" + Utf8NaWide(text) + L"\", možné jsou " + Volby(jmena));
}

CTorJson BityNa(std::span<const Jmeno> jmena, std::uint32_t bity) {
    CTorJson pole = CTorJson::Pole();
    for (const Jmeno& j : jmena) {
        if (bity & static_cast<std::uint32_t>(j.hodnota)) pole.Pridej(CTorJson::Text(j.jmeno));
        bity &= ~static_cast<std::uint32_t>(j.hodnota);
    }
    if (bity != 0) pole.Pridej(CTorJson::Cislo(static_cast<std::int64_t>(bity)));
    return pole;
}

std::uint32_t BityZ(std::span<const Jmeno> jmena, const CTorJson& j) {
    std::uint32_t bity = 0;
    for (const CTorJson& prvek : j.JakoPole()) {
        bity |= prvek.JeCislo() ? static_cast<std::uint32_t>(CeleVRozsahu(prvek, 0, 0xFFFF))
                                : static_cast<std::uint32_t>(JmenoZ(jmena, prvek));
    }
    return bity;
}

// ---------------------------------------------------------------- the material's keys

struct RadekMaterialu {
    const char* klic;
    bool povinny;
    CTorJson (*na)(const Attr&);
    void (*z)(const CTorJson&, Attr&);
};

template <std::wstring Attr::*C>
constexpr RadekMaterialu Text(const char* klic, bool povinny = false) {
    return {klic, povinny, [](const Attr& a) { return CTorJson::Text(WideNaUtf8(a.*C)); },
            [](const CTorJson& j, Attr& a) { a.*C = Utf8NaWide(j.JakoText()); }};
}

template <bool Attr::*C>
constexpr RadekMaterialu Logicky(const char* klic) {
    return {klic, false, [](const Attr& a) { return CTorJson::Logicky(a.*C); },
            [](const CTorJson& j, Attr& a) { a.*C = j.JakoLogicky(); }};
}

template <auto C, const auto& Jmena>
constexpr RadekMaterialu Vycet(const char* klic) {
    using Typ = std::remove_reference_t<decltype(std::declval<Attr&>().*C)>;
    return {klic, false, [](const Attr& a) { return JmenoNa(Jmena, static_cast<int>(a.*C)); },
            [](const CTorJson& j, Attr& a) { a.*C = static_cast<Typ>(JmenoZ(Jmena, j)); }};
}

template <std::uint32_t Attr::*C, const auto& Jmena>
constexpr RadekMaterialu Bity(const char* klic) {
    return {klic, false, [](const Attr& a) { return BityNa(Jmena, a.*C); },
            [](const CTorJson& j, Attr& a) { a.*C = BityZ(Jmena, j); }};
}

// A row index of the PN or SDR table: its label, null for "not set" (-1); an index outside
// the table (a foreign file) is written as its number and refused on reading.
template <int Attr::*C, const auto& Tabulka>
constexpr RadekMaterialu Index(const char* klic) {
    return {klic, true,
            [](const Attr& a) {
                const int index = a.*C;
                if (index == -1) return CTorJson();
                if (index >= 0 && index < static_cast<int>(Tabulka.size())) {
                    return CTorJson::Text(WideNaUtf8(Tabulka[static_cast<std::size_t>(index)].popis));
                }
                return CTorJson::Cislo(static_cast<std::int64_t>(index));
            },
            [](const CTorJson& j, Attr& a) {
                if (j.JeNull()) {
                    a.*C = -1;
                } else {
                    if (!j.JeText()) Odmitni(j, L"očekáván popisek, možné jsou " + VolbyTabulky(Tabulka));
                    const std::wstring text = Utf8NaWide(j.JakoText());
                    for (std::size_t i = 0; i < Tabulka.size(); ++i) {
                        if (text == Tabulka[i].popis) {
                            a.*C = static_cast<int>(i);
                            return;
                        }
                    }
                    Odmitni(j, L"neznámá hodnota \"" + text + L"\", možné jsou " + VolbyTabulky(Tabulka));
                }
            }};
}

constexpr RadekMaterialu Drsnost(const char* klic) {
    return {klic, true, [](const Attr& a) { return CTorJson::Cislo(static_cast<float>(a.drsnost)); },
            [](const CTorJson& j, Attr& a) { a.drsnost = j.JakoFloat(); }};
}

// Writing order is this order; "profily" follows.
const RadekMaterialu kRadkyMaterialu[] = {
    Text<&Attr::nazev>("nazev", true),
    Text<&Attr::nazevVykres>("nazevVykres"),
    Text<&Attr::popis>("popis"),
    Text<&Attr::vyrobce>("vyrobce"),
    Vycet<&Attr::popisovani, kOznaceni>("oznaceni"),
    Text<&Attr::predpona>("predpona"),
    Text<&Attr::pripona>("pripona"),
    Logicky<&Attr::vnitrniFormat>("popisVnitrnim"),
    Index<&Attr::pn, kTabulkaPN>("PN"),
    Index<&Attr::sdr, kTabulkaSDR>("SDR"),
    Drsnost("drsnost"),
    Bity<&Attr::umisteni, kUmisteni>("umisteni"),
    Bity<&Attr::urceni, kUrceni>("ucel"),
    Vycet<&Attr::druhProfilu, kDruhyProfilu>("druhProfilu"),
};
constexpr const char* kKlicProfily = "profily";

// ---------------------------------------------------------------- the profile's keys

// The DN row is the profile's key: written as its DN number, read before the profile exists.
constexpr const char* kKlicDN = "DN";
// Read only: the outer diameter in place of the inner one.
constexpr const char* kKlicVnejsi = "D";

struct RadekProfilu {
    const char* klic;
    CTorJson (*na)(const CTorProfil&);
    void (*z)(const CTorJson&, CTorProfil&);
};

template <float (CTorProfil::*Cti)() const, void (CTorProfil::*Nastav)(float)>
constexpr RadekProfilu Realne(const char* klic) {
    return {klic, [](const CTorProfil& p) { return CTorJson::Cislo((p.*Cti)()); },
            [](const CTorJson& j, CTorProfil& p) { (p.*Nastav)(j.JakoFloat()); }};
}

template <const std::wstring& (CTorProfil::*Cti)() const, void (CTorProfil::*Nastav)(std::wstring_view)>
constexpr RadekProfilu TextProfilu(const char* klic) {
    return {klic, [](const CTorProfil& p) { return CTorJson::Text(WideNaUtf8((p.*Cti)())); },
            [](const CTorJson& j, CTorProfil& p) { (p.*Nastav)(Utf8NaWide(j.JakoText())); }};
}

const RadekProfilu kRadkyProfilu[] = {
    {kKlicDN, [](const CTorProfil& p) {
         return CTorJson::Cislo(static_cast<std::int64_t>(kTabulkaDN[static_cast<std::size_t>(p.DN())].dn));
     },
     nullptr},
    Realne<&CTorProfil::Vnitrni, &CTorProfil::NastavVnitrni>("di"),
    Realne<&CTorProfil::Stena, &CTorProfil::NastavStenu>("s"),
    {"sirka", [](const CTorProfil& p) { return CTorJson::Cislo(static_cast<std::int64_t>(p.Sirka())); },
     [](const CTorJson& j, CTorProfil& p) {
         p.NastavSirku(static_cast<int>(
             CeleVRozsahu(j, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max())));
     }},
    TextProfilu<&CTorProfil::UrsMaterial, &CTorProfil::NastavUrsMaterial>("ursMaterial"),
    TextProfilu<&CTorProfil::UrsMontaz, &CTorProfil::NastavUrsMontaz>("ursMontaz"),
};

// ---------------------------------------------------------------- reading helpers

// Every key of the object must be one of the table's (typing errors are not ignored).
template <class Radky>
void KontrolujKlice(const CTorJson& objekt, const Radky& radky, std::initializer_list<const char*> dalsi) {
    for (const auto& [klic, hodnota] : objekt.JakoObjekt()) {
        bool znamy = false;
        for (const auto& radek : radky) znamy = znamy || klic == radek.klic;
        for (const char* k : dalsi) znamy = znamy || klic == k;
        if (!znamy) Odmitni(hodnota, L"neznámý klíč \"" + Utf8NaWide(klic) + L"\"");
    }
}

const CTorJson& Povinny(const CTorJson& objekt, const char* klic) {
    const CTorJson* clen = objekt.Clen(klic);
    if (!clen) Odmitni(objekt, L"chybí klíč \"" + Utf8NaWide(klic) + L"\"");
    return *clen;
}

// The model's own refusal (a CTorException) without its source line and module.
std::wstring ZpravaModelu(const CTorException& e) {
    std::string text = e.what();
    const std::size_t konec = text.find(", Line ");
    if (konec != std::string::npos) text.resize(konec);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return Utf8NaWide(text);
}

int IndexDN(const CTorJson& j) {
    const std::int64_t dn = j.JakoCele();
    for (std::size_t i = 0; i < kTabulkaDN.size(); ++i) {
        if (static_cast<std::int64_t>(kTabulkaDN[i].dn) == dn) return static_cast<int>(i);
    }
    Odmitni(j, L"DN " + std::to_wstring(dn) + L" není v tabulce DN");
}

void NactiProfil(const CTorJson& objekt, CTorMaterial& material) {
    KontrolujKlice(objekt, kRadkyProfilu, {kKlicVnejsi});
    const CTorJson& dnJson = Povinny(objekt, kKlicDN);
    const int dn = IndexDN(dnJson);
    CTorProfil* profil = material.PridejProfil(dn);
    if (!profil) Odmitni(dnJson, L"profil DN " + std::to_wstring(static_cast<int>(kTabulkaDN[dn].dn)) + L" je uveden dvakrát");
    const CTorJson* vnitrni = objekt.Clen("di");
    const CTorJson* vnejsi = objekt.Clen(kKlicVnejsi);
    if (vnitrni && vnejsi) Odmitni(*vnejsi, L"profil udává \"D\" i \"di\", jen jedno z nich");
    if (!vnitrni && !vnejsi) Odmitni(objekt, L"profil neudává \"di\" ani \"D\"");
    Povinny(objekt, "s");
    for (const RadekProfilu& radek : kRadkyProfilu) {
        const CTorJson* hodnota = objekt.Clen(radek.klic);
        if (hodnota && radek.z) radek.z(*hodnota, *profil);
    }
    if (vnejsi) {
        const double di = static_cast<double>(vnejsi->JakoFloat()) - 2.0 * static_cast<double>(profil->Stena());
        profil->NastavVnitrni(static_cast<float>(di));
    }
    // What a file could not hold is refused here rather than repaired when it is read back.
    if (!std::isfinite(profil->Vnitrni()) || profil->Vnitrni() <= 0.0f) {
        Odmitni(objekt, L"vnitřní průměr profilu musí být kladný");
    }
    if (!std::isfinite(profil->Stena()) || profil->Stena() < 0.0f) Odmitni(objekt, L"tloušťka stěny nesmí být záporná");
    profil->AktualizujPopis();
}

void NactiMaterial(const CTorJson& objekt, CTorSezMaterialu& seznam) {
    KontrolujKlice(objekt, kRadkyMaterialu, {kKlicProfily});
    Attr atributy;
    atributy.popisovani = kPopisDxT;
    for (const RadekMaterialu& radek : kRadkyMaterialu) {
        const CTorJson* hodnota = radek.povinny ? &Povinny(objekt, radek.klic) : objekt.Clen(radek.klic);
        if (hodnota) radek.z(*hodnota, atributy);
    }
    if (!objekt.Clen("nazevVykres")) atributy.nazevVykres = atributy.nazev;
    const CTorJson& profily = Povinny(objekt, kKlicProfily);
    CTorMaterial* material = seznam.PridejMaterial(atributy.nazev, atributy.umisteni, atributy.urceni);
    if (!material) Odmitni(objekt, L"materiál je uveden dvakrát");
    material->NastavAtributy(atributy);
    for (const CTorJson& profil : profily.JakoPole()) NactiProfil(profil, *material);
}

}  // namespace

CTorJson MaterialNaJson(const CTorMaterial& material) {
    const Attr atributy = material.Atributy();
    CTorJson objekt = CTorJson::Objekt();
    for (const RadekMaterialu& radek : kRadkyMaterialu) objekt.Pridej(radek.klic, radek.na(atributy));
    CTorJson profily = CTorJson::Pole();
    for (const auto& [dn, profil] : material.Profily()) {
        CTorJson radekProfilu = CTorJson::Objekt();
        for (const RadekProfilu& radek : kRadkyProfilu) radekProfilu.Pridej(radek.klic, radek.na(*profil));
        profily.Pridej(std::move(radekProfilu));
    }
    objekt.Pridej(kKlicProfily, std::move(profily));
    return objekt;
}

CTorJson MaterialyNaJson(const CTorSezMaterialu& seznam) {
    CTorJson dokument = CTorJson::Objekt();
    dokument.Pridej("format", CTorJson::Text(std::string(kJsonFormatMaterialu)));
    dokument.Pridej("verze", CTorJson::Cislo(static_cast<std::int64_t>(kJsonVerzeMaterialu)));
    CTorJson materialy = CTorJson::Pole();
    for (const auto& [nazev, material] : seznam.Materialy()) materialy.Pridej(MaterialNaJson(*material));
    dokument.Pridej("materialy", std::move(materialy));
    return dokument;
}

std::string ExportujMaterialy(const CTorSezMaterialu& seznam) { return PisJson(MaterialyNaJson(seznam)); }

void MaterialyZJson(const CTorJson& dokument, CTorSezMaterialu& seznam) {
    for (const auto& [klic, hodnota] : dokument.JakoObjekt()) {
        if (klic != "format" && klic != "verze" && klic != "materialy") {
            Odmitni(hodnota, L"neznámý klíč \"" + Utf8NaWide(klic) + L"\"");
        }
    }
    const CTorJson& format = Povinny(dokument, "format");
    if (format.JakoText() != kJsonFormatMaterialu) {
        Odmitni(format, L"formát \"" + Utf8NaWide(format.JakoText()) + L"\" není \"toru-materialy\"");
    }
    const CTorJson& verze = Povinny(dokument, "verze");
    if (verze.JakoCele() > kJsonVerzeMaterialu) Odmitni(verze, L"soubor je vyšší verze, aktualizujte program");
    for (const CTorJson& objekt : Povinny(dokument, "materialy").JakoPole()) {
        const CTorJson* nazev = objekt.Typ() == CTorJson::Druh::Objekt ? objekt.Clen("nazev") : nullptr;
        const std::wstring jmeno = nazev && nazev->JeText() ? Utf8NaWide(nazev->JakoText()) : std::wstring();
        try {
            NactiMaterial(objekt, seznam);
        } catch (const CTorJsonChyba& e) {
            throw CTorJsonChyba(L"Materiál \"" + jmeno + L"\": " + e.Text());
        } catch (const CTorException& e) {
            wchar_t radek[32];
            std::swprintf(radek, std::size(radek), L" (řádek %i)", objekt.Radek());
            throw CTorJsonChyba(L"Materiál \"" + jmeno + L"\": " + ZpravaModelu(e) + radek);
        }
    }
}

void ImportujMaterialy(std::string_view text, CTorSezMaterialu& seznam) { MaterialyZJson(CtiJson(text), seznam); }
