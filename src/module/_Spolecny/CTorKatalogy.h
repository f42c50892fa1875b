// The fixed catalogues of the drawing standards: standard layers, text,
// multileader and dimension styles, the scale lists and the tables that map the
// older tools' style names to the standard ones. All of them are data, kept in
// CTorKatalogy.cpp; the maps are built on first use and never change.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cad/db/object_id.h"

// Pairs of ids (the one to merge away or replace, the one that takes its place).
using ParyId = std::vector<std::pair<cad::db::ObjectId, cad::db::ObjectId>>;

// Groups of standard layers (bit mask).
enum SkupinaHladiny : int {
    SkupinaTrubky = 1,    // pipe layers
    SkupinaOstatni = 2,   // the other standard layers
    SkupinaUzivatel = 4,  // layers a script defined; never in the catalogue
};
inline constexpr int kVsechnySkupiny = 31;

// Lineweight "default" of the host, in hundredths of a millimetre.
inline constexpr int kTloustkaVychozi = -3;
// The linetype name that stands for the drawing's continuous linetype.
inline constexpr std::wstring_view kTypCaryPlna = L"*CONT*";

struct CTorStdHladina {
    std::wstring nazev;         // standard name without prefix, as the catalogue writes it
    short barva = 7;            // ACI colour index
    int tloustka = kTloustkaVychozi;  // hundredths of a millimetre
    std::wstring typCary{kTypCaryPlna};
    std::wstring staryNazev;    // the older tools' name, without prefix; empty when none
    unsigned char tisk = 1;     // 1 plotted, 0 not plotted
    int skupina = 0;            // SkupinaHladiny bits
    ParyId slucit;              // filled by the old-name conversion in a working copy
};

struct CTorStdTextStyl {
    std::wstring nazev;
    std::wstring soubor;  // font file
    std::wstring pismo;   // typeface
    double vyska = 0.0;   // 0: the height is given when text is written
    double sirka = 1.0;   // width factor
    bool tucne = false;
    bool kurziva = false;
};

// Arrow kinds of multileader styles.
enum DruhSipky : int { kSipkaVychozi = 0, kSipkaTecka = 1 };

struct CTorStdMLStyl {
    std::wstring nazev;
    std::wstring textStyl;  // a name of the text style catalogue
    double vyskaTextu = 0.0;
    double velikostSipky = 0.0;
    int druhSipky = kSipkaVychozi;
};

// A dimension style; each field names the dimension variable it feeds.
struct CTorStdKotStyl {
    std::wstring nazev;
    std::wstring textStyl;          // DIMTXSTY
    std::wstring sipka;             // DIMBLK
    std::wstring pripona;           // DIMPOST
    int prizpusobeni = 0;           // DIMATFIT
    int textNad = 1;                // DIMTAD
    int posunTextu = 0;             // DIMTMOVE
    int zarovnani = 0;              // DIMJUST
    int nuly = 0;                   // DIMZIN
    int desetinneMisto = 0;         // DIMDEC
    double faktor = 1.0;            // DIMLFAC
    double zaokrouhleni = 0.0;      // DIMRND
    double svislaPoloha = 0.5;      // DIMTVP
    bool potlacitKotu1 = false;     // DIMSD1
    bool potlacitKotu2 = false;     // DIMSD2
    bool potlacitVynasecky = false; // DIMSE1 and DIMSE2
    bool uzivatelskyText = false;   // DIMUPT
};

// Letters with diacritics folded to the plain letter (Czech and neighbours), in place.
void OdstranDiakritiku(std::wstring& text);
// Upper case by the rules of the Czech locale.
std::wstring VelkaPismena(std::wstring_view text);
// The key under which catalogue names compare: folded, then upper-cased.
std::wstring NormalizujNazev(std::wstring_view name);

// Catalogues keyed by the normalised name, in key order.
const std::map<std::wstring, CTorStdHladina>& KatalogHladin();
const std::map<std::wstring, CTorStdTextStyl>& KatalogTextStylu();
const std::map<std::wstring, CTorStdMLStyl>& KatalogMLStylu();
const std::map<std::wstring, CTorStdKotStyl>& KatalogKotStylu();

// Annotation scales: drawing units per paper unit to the scale name, ascending.
// INSUNITS 6 (metres) takes the metre list, every other value the millimetre list.
const std::map<double, std::wstring>& SeznamMeritek(int jednotky);

// The older tools' style names to the standard names (keys as exact text).
const std::map<std::wstring, std::wstring>& PrevodTextStylu();
const std::map<std::wstring, std::wstring>& PrevodMLStylu();
const std::map<std::wstring, std::wstring>& PrevodKotStylu();
