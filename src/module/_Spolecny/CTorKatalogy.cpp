// The catalogues of the drawing standards as data tables, in the order and with
// the values drafters of the office know them by.
#include "_Spolecny/CTorKatalogy.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "_Spolecny/CTorFunkce.h"

namespace {

// ---- standard layers ------------------------------------------------------

constexpr const wchar_t* kPlna = L"*CONT*";
constexpr int kVychozi = kTloustkaVychozi;
constexpr int kTrubky = SkupinaTrubky;
constexpr int kOstatni = SkupinaOstatni;

struct RadekHladiny {
    const wchar_t* nazev;
    const wchar_t* staryNazev;  // empty: none
    short barva;                // ACI
    const wchar_t* typCary;
    int tloustka;               // hundredths of a millimetre
    unsigned char tisk;
    int skupina;
};

// Lineweights: 53 = 0.53 mm ("popisy_050" too), 25, 60, 35; kVychozi = the host's default.
constexpr RadekHladiny kHladiny[] = {
    {L"ZT-voda_SV", L"zti-VODA-SV", 150, L"SV", 53, 1, kTrubky},
    {L"ZT-voda_TUV", L"zti-VODA-TUV", 10, L"TUV", 53, 1, kTrubky},
    {L"ZT-voda_CIRK", L"zti-VODA-CIRK", 210, L"CIRKULACE", 53, 1, kTrubky},
    {L"ZT-voda_POŽ", L"zti-VODA-POZ", 150, kPlna, 53, 1, kTrubky},
    {L"ZT-voda_UŽIT", L"", 102, L"UZITKOVA", 53, 1, kTrubky},
    {L"ZT-ostatní", L"zti-OSTATNI", 120, kPlna, 25, 1, kOstatni},
    {L"ZT-V_stoupačky", L"zti-V-STOUPACKY", 120, kPlna, 25, 1, kOstatni},
    {L"ZT-K_stoupačky", L"zti-K-STOUPACKY", 120, kPlna, 25, 1, kOstatni},
    {L"ZT-kanalizace", L"zti-KAN-OBECNE", 43, kPlna, 60, 1, kTrubky},
    {L"ZT-kan_pod_str", L"zti-KAN-POD-STR", 43, L"TUV", 60, 1, kTrubky},
    {L"ZT-kan_v_podl", L"zti-KAN-V-PODL", 43, L"KAN-PODL", 60, 1, kTrubky},
    {L"ZT-deš_kan_v_podl", L"zti-KAN-D-PODL", 10, L"DESTAK_PODL", 60, 1, kTrubky},
    {L"ZT-deš_kan_pod_str", L"zti-KAN-D-STROP", 10, L"DESTAK_STROP", 60, 1, kTrubky},
    {L"ZT-čerp_kan_v_podl", L"zti-KAN-C-PODL", 150, L"CERPANA_PODL", 60, 1, kTrubky},
    {L"ZT-čerp_kan_pod_str", L"zti-KAN-C-STROP", 150, L"CERPANA_STROP", 60, 1, kTrubky},
    {L"UT-topná", L"ut-TOPNA", 10, kPlna, 53, 1, kTrubky},
    {L"UT-vratná", L"ut-VRATNA", 150, L"KAN-PODL", 53, 1, kTrubky},
    {L"UT-radiátory", L"ut-RADIATORY", 120, kPlna, 25, 1, kOstatni},
    {L"UT-radiátory_popisy", L"", 120, kPlna, kVychozi, 1, kOstatni},
    {L"zařizovací_předměty", L"zti-ZARIZOVACI PREDMETY", 7, kPlna, kVychozi, 1, kOstatni},
    {L"ZT-tečkovaná", L"", 120, L"TEČKOVANÁ", 25, 1, kOstatni},
    {L"ZT-plynovod", L"zti-PLYN", 50, L"PLYN", 60, 1, kTrubky},
    {L"kóty", L"zti-KOTY", 4, kPlna, kVychozi, 1, kOstatni},
    {L"kóty_výškové", L"zti-KOTY-VYSKOVE", 4, kPlna, kVychozi, 1, kOstatni},
    {L"popisy_020", L"zti-POPISY-020", 4, kPlna, kVychozi, 1, kOstatni},
    {L"popisy_035", L"zti-POPISY-035", 20, kPlna, 35, 1, kOstatni},
    {L"popisy_050", L"zti-POPISY-050", 90, kPlna, 53, 1, kOstatni},
    {L"popisy_nadpis", L"zti-POPISY-NADPIS", 20, kPlna, kVychozi, 1, kOstatni},
    {L"šrafy", L"zti-SRAFY", 8, kPlna, kVychozi, 1, kOstatni},
    {L"tepelná_izolace", L"zti-IZOL-TEP", 140, L"IZOLACE", kVychozi, 1, kOstatni},
    {L"rámeček", L"zti-RAMECEK", 7, kPlna, 25, 1, kOstatni},
    {L"terén", L"zti-TEREN", 3, kPlna, kVychozi, 1, kOstatni},
    {L"XRefs", L"zti-REFERENCE", 8, kPlna, kVychozi, 1, kOstatni},
    {L"osy", L"zti-OSY", 3, L"SV", kVychozi, 1, kOstatni},
    {L"netisk", L"zti-NETISK", 85, kPlna, kVychozi, 0, kOstatni},
};

// ---- standard styles ------------------------------------------------------

struct RadekTextStylu {
    const wchar_t* nazev;
    const wchar_t* soubor;
    const wchar_t* pismo;
    double vyska;
    double sirka;
    bool tucne;
    bool kurziva;
};

constexpr RadekTextStylu kTextStyly[] = {
    {L"TR_TXT_MALY", L"ArialN.ttf", L"Arial Narrow", 0.0, 1.0, false, false},
    {L"TR_TXT_VELKY", L"ArialN.ttf", L"Arial Narrow", 0.0, 1.0, false, false},
};

struct RadekMLStylu {
    const wchar_t* nazev;
    const wchar_t* textStyl;
    double vyskaTextu;
    double velikostSipky;
    int druhSipky;
};

constexpr RadekMLStylu kMLStyly[] = {
    {L"TR_SIPKA", L"TR_TXT_MALY", 2.0, 1.5, kSipkaVychozi},
    {L"TR_POZICE", L"TR_TXT_VELKY", 3.5, 1.5, kSipkaVychozi},
    {L"TR_TECKA", L"TR_TXT_MALY", 2.0, 0.6, kSipkaTecka},
    {L"TR_VYTYCENI", L"TR_TXT_MALY", 2.0, 0.6, kSipkaTecka},
};

// The columns that differ between the dimension styles; all of them use
// "TR_TXT_MALY", the "_OBLIQUE" arrow, no suffix, text above the line and DIMTVP 0.5.
struct RadekKotStylu {
    const wchar_t* nazev;
    int prizpusobeni;  // DIMATFIT
    int posunTextu;    // DIMTMOVE
    int zarovnani;     // DIMJUST
    int nuly;          // DIMZIN
    int desetinneMisto;  // DIMDEC
    double faktor;       // DIMLFAC
    double zaokrouhleni; // DIMRND
    bool potlacitVynasecky;  // DIMSE1, DIMSE2
    bool potlacitKotu1;      // DIMSD1
    bool potlacitKotu2;      // DIMSD2
    bool uzivatelskyText;    // DIMUPT
};

constexpr RadekKotStylu kKotStyly[] = {
    {L"TR_VNEJSI", 2, 2, 0, 8, 0, 1.0, 5.0, false, false, false, false},
    {L"TR_VNEJSI_M", 2, 2, 0, 0, 2, 1.0, 0.0, false, false, false, false},
    {L"TR_VNITRNI", 2, 2, 0, 8, 0, 1.0, 5.0, true, false, false, false},
    {L"TR_VNITRNI_M", 2, 2, 0, 0, 2, 1.0, 0.0, true, false, false, false},
    {L"TR_VODA1", 2, 0, 1, 0, 3, 0.001, 0.0, true, false, true, false},
    {L"TR_VODA2", 2, 0, 2, 0, 3, 0.001, 0.0, true, false, false, false},
    {L"TR_KANREZ", 3, 0, 0, 0, 3, 0.001, 0.0, true, true, true, true},
    {L"TR_KANSTAN", 3, 0, 0, 0, 3, 0.001, 0.0, true, true, true, true},
};

// ---- annotation scales ----------------------------------------------------

struct RadekMeritka {
    const wchar_t* nazev;
    double faktor;  // drawing units per paper unit
};

constexpr RadekMeritka kMeritkaMilimetry[] = {
    {L"1:5", 5.0},     {L"1:10", 10.0},   {L"1:20", 20.0},   {L"1:25", 25.0},   {L"1:50", 50.0},
    {L"1:75", 75.0},   {L"1:100", 100.0}, {L"1:150", 150.0}, {L"1:200", 200.0},
};

constexpr RadekMeritka kMeritkaMetry[] = {
    {L"1:100m", 0.1}, {L"1:150m", 0.15}, {L"1:200m", 0.2}, {L"1:250m", 0.25},
    {L"1:500m", 0.5}, {L"1:1000m", 1.0}, {L"1:2000m", 2.0},
};

constexpr int kJednotkyMetry = 6;  // INSUNITS

// ---- older tools' style names ---------------------------------------------

struct RadekPrevodu {
    const wchar_t* stary;
    const wchar_t* novy;
};

constexpr RadekPrevodu kPrevodTextStylu[] = {
    {L"TEXT-MH-P", L"TR_TXT_MALY"}, {L"TEXT-MH", L"TR_TXT_MALY"},      {L"TEXT-020", L"TR_TXT_MALY"},
    {L"TEXT-035", L"TR_TXT_MALY"},  {L"TEXT-050", L"TR_TXT_VELKY"},    {L"TEXT-NADPIS", L"TR_TXT_VELKY"},
};

constexpr RadekPrevodu kPrevodMLStylu[] = {
    {L"MH_POZICE", L"TR_POZICE"},
    {L"MH_SIPKA", L"TR_SIPKA"},
    {L"MH_TECKA", L"TR_TECKA"},
    {L"MH_VYTYCENI", L"TR_VYTYCENI"},
};

// "P_VODA2" becomes "TR_VODA1" and "P_VODA1" becomes "TR_VODA2": the older
// tools numbered the two water styles the other way round.
constexpr RadekPrevodu kPrevodKotStylu[] = {
    {L"P_VNEJSI", L"TR_VNEJSI"},    {L"P_M_VNEJSI", L"TR_VNEJSI_M"}, {L"P_VNITRNI", L"TR_VNITRNI"},
    {L"P_M_VNITRNI", L"TR_VNITRNI_M"}, {L"P_VODA2", L"TR_VODA1"},    {L"P_VODA1", L"TR_VODA2"},
    {L"KANALIZACE", L"TR_KANREZ"},  {L"KANALIZACE+", L"TR_KANREZ"},  {L"KANALIZACE-", L"TR_KANREZ"},
    {L"KANALIZACE-S", L"TR_KANREZ"}, {L"STANICENI", L"TR_KANSTAN"},
};

// ---- folding of letters with diacritics ------------------------------------

struct RadekSkladani {
    const wchar_t* pismena;
    wchar_t zaklad;
};

constexpr RadekSkladani kSkladani[] = {
    {L"ÁÂÄĂĄ", L'A'}, {L"áâäăą", L'a'}, {L"ÇĆČ", L'C'}, {L"çćč", L'c'}, {L"ĎĐ", L'D'},   {L"ďđ", L'd'},
    {L"ÉËĘĚ", L'E'},  {L"éëęě", L'e'},  {L"ÍÎ", L'I'},  {L"íî", L'i'},  {L"ĹĽŁ", L'L'},  {L"ĺľł", L'l'},
    {L"ŃŇ", L'N'},    {L"ńň", L'n'},    {L"ÓÔÖŐ", L'O'}, {L"óôöő", L'o'}, {L"ŔŘ", L'R'},  {L"ŕř", L'r'},
    {L"ŚŞŠ", L'S'},   {L"ßśşš", L's'},  {L"ŢŤ", L'T'},  {L"ţť", L't'},  {L"ÚÜŮŰ", L'U'}, {L"úüůű", L'u'},
    {L"Ý", L'Y'},     {L"ý", L'y'},     {L"ŹŻŽ", L'Z'}, {L"źżž", L'z'},
};

const std::map<wchar_t, wchar_t>& MapaSkladani() {
    static const std::map<wchar_t, wchar_t> mapa = [] {
        std::map<wchar_t, wchar_t> m;
        for (const RadekSkladani& r : kSkladani) {
            for (const wchar_t* c = r.pismena; *c != L'\0'; ++c) m.emplace(*c, r.zaklad);
        }
        return m;
    }();
    return mapa;
}

template <class Zaznam, class Radek, std::size_t N, class Prevod>
std::map<std::wstring, Zaznam> Katalog(const Radek (&radky)[N], Prevod prevod) {
    std::map<std::wstring, Zaznam> katalog;
    for (const Radek& r : radky) katalog.emplace(NormalizujNazev(r.nazev), prevod(r));
    return katalog;
}

template <std::size_t N>
std::map<std::wstring, std::wstring> Prevod(const RadekPrevodu (&radky)[N]) {
    std::map<std::wstring, std::wstring> mapa;
    for (const RadekPrevodu& r : radky) mapa.emplace(r.stary, r.novy);  // the first value of a key stays
    return mapa;
}

template <std::size_t N>
std::map<double, std::wstring> Meritka(const RadekMeritka (&radky)[N]) {
    std::map<double, std::wstring> mapa;
    for (const RadekMeritka& r : radky) mapa.emplace(r.faktor, r.nazev);
    return mapa;
}

}  // namespace

void OdstranDiakritiku(std::wstring& text) {
    const auto& mapa = MapaSkladani();
    for (wchar_t& c : text) {
        const auto it = mapa.find(c);
        if (it != mapa.end()) c = it->second;
    }
}

std::wstring VelkaPismena(std::wstring_view text) {
    const std::string utf8 = WideNaUtf8(text);
    icu::UnicodeString unicode =
        icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
    unicode.toUpper(icu::Locale("cs", "CZ"));
    std::string upper;
    unicode.toUTF8String(upper);
    return Utf8NaWide(upper);
}

std::wstring NormalizujNazev(std::wstring_view name) {
    std::wstring folded(name);
    OdstranDiakritiku(folded);
    return VelkaPismena(folded);
}

const std::map<std::wstring, CTorStdHladina>& KatalogHladin() {
    static const auto katalog = Katalog<CTorStdHladina>(kHladiny, [](const RadekHladiny& r) {
        return CTorStdHladina{r.nazev, r.barva, r.tloustka, r.typCary, r.staryNazev, r.tisk, r.skupina, {}};
    });
    return katalog;
}

const std::map<std::wstring, CTorStdTextStyl>& KatalogTextStylu() {
    static const auto katalog = Katalog<CTorStdTextStyl>(kTextStyly, [](const RadekTextStylu& r) {
        return CTorStdTextStyl{r.nazev, r.soubor, r.pismo, r.vyska, r.sirka, r.tucne, r.kurziva};
    });
    return katalog;
}

const std::map<std::wstring, CTorStdMLStyl>& KatalogMLStylu() {
    static const auto katalog = Katalog<CTorStdMLStyl>(kMLStyly, [](const RadekMLStylu& r) {
        return CTorStdMLStyl{r.nazev, r.textStyl, r.vyskaTextu, r.velikostSipky, r.druhSipky};
    });
    return katalog;
}

const std::map<std::wstring, CTorStdKotStyl>& KatalogKotStylu() {
    static const auto katalog = Katalog<CTorStdKotStyl>(kKotStyly, [](const RadekKotStylu& r) {
        CTorStdKotStyl s;
        s.nazev = r.nazev;
        s.textStyl = L"TR_TXT_MALY";
        s.sipka = L"_OBLIQUE";
        s.prizpusobeni = r.prizpusobeni;
        s.textNad = 1;
        s.posunTextu = r.posunTextu;
        s.zarovnani = r.zarovnani;
        s.nuly = r.nuly;
        s.desetinneMisto = r.desetinneMisto;
        s.faktor = r.faktor;
        s.zaokrouhleni = r.zaokrouhleni;
        s.svislaPoloha = 0.5;
        s.potlacitKotu1 = r.potlacitKotu1;
        s.potlacitKotu2 = r.potlacitKotu2;
        s.potlacitVynasecky = r.potlacitVynasecky;
        s.uzivatelskyText = r.uzivatelskyText;
        return s;
    });
    return katalog;
}

const std::map<double, std::wstring>& SeznamMeritek(int jednotky) {
    static const auto milimetry = Meritka(kMeritkaMilimetry);
    static const auto metry = Meritka(kMeritkaMetry);
    return jednotky == kJednotkyMetry ? metry : milimetry;
}

const std::map<std::wstring, std::wstring>& PrevodTextStylu() {
    static const auto mapa = Prevod(kPrevodTextStylu);
    return mapa;
}

const std::map<std::wstring, std::wstring>& PrevodMLStylu() {
    static const auto mapa = Prevod(kPrevodMLStylu);
    return mapa;
}

const std::map<std::wstring, std::wstring>& PrevodKotStylu() {
    static const auto mapa = Prevod(kPrevodKotStylu);
    return mapa;
}
