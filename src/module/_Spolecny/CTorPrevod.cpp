#include "_Spolecny/CTorPrevod.h"

#include <unicode/ucnv.h>

#include <cwctype>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "_Spolecny/CTorAc.h"
#include "_Spolecny/CTorCmd.h"
#include "_Spolecny/CTorException.h"
#include "_Spolecny/CTorFunkce.h"
#include "_Spolecny/CTorRegistry.h"
#include "_Spolecny/CTorSet.h"
#include "_Spolecny/CTorStyly.h"
#include "_Spolecny/CTorTypyCar.h"
#include "cad/db/dictionary.h"
#include "cad/db/layer.h"
#include "cad/db/styles.h"
#include "cad/db/symbol_table.h"

namespace {

constexpr std::string_view kTorModule = "CTorPrevod";

using cad::db::Database;
using cad::db::ObjectId;
using cad::db::ObjectPtr;
using cad::db::OpenMode;
using cad::db::Status;
using cad::db::TableKind;

// The conversion file is Windows-1250 text, one character per byte.
std::wstring Cp1250NaWide(std::string_view bytes) {
    if (bytes.empty()) return {};
    std::string utf8(bytes.size() * 3 + 1, '\0');
    UErrorCode error = U_ZERO_ERROR;
    const int32_t n = ucnv_convert("UTF-8", "windows-1250", utf8.data(), static_cast<int32_t>(utf8.size()),
                                   bytes.data(), static_cast<int32_t>(bytes.size()), &error);
    if (U_FAILURE(error)) return Utf8NaWide(bytes);
    utf8.resize(static_cast<std::size_t>(n));
    return Utf8NaWide(utf8);
}

std::wstring Orizni(std::wstring_view text) {
    const auto mezera = [](wchar_t c) { return std::iswspace(static_cast<wint_t>(c)) != 0; };
    while (!text.empty() && mezera(text.front())) text.remove_prefix(1);
    while (!text.empty() && mezera(text.back())) text.remove_suffix(1);
    return std::wstring(text);
}

std::vector<std::wstring> RozdelRadek(std::wstring_view radek) {
    std::vector<std::wstring> pole;
    std::size_t od = 0;
    while (od <= radek.size()) {
        const std::size_t konec = std::min(radek.find(L';', od), radek.size());
        if (std::wstring hodnota = Orizni(radek.substr(od, konec - od)); !hodnota.empty()) pole.push_back(std::move(hodnota));
        od = konec + 1;
    }
    return pole;
}

// A linetype name without its leading and trailing runs of "_", "-", "." and space.
std::wstring BezOkraju(const std::wstring& nazev) {
    constexpr std::wstring_view okraje = L"_-. ";
    const std::size_t od = nazev.find_first_not_of(okraje);
    if (od == std::wstring::npos) return {};
    return nazev.substr(od, nazev.find_last_not_of(okraje) - od + 1);
}

std::wstring NazevZaznamu(ObjectId id) {
    ObjectPtr<cad::db::SymbolTableRecord> zaznam;
    if (openObject(zaznam, id, OpenMode::ForRead) != Status::Ok) return {};
    return Utf8NaWide(zaznam->name());
}

ObjectId NajdiZaznam(const Database& db, TableKind druh, const std::wstring& nazev) {
    return db.recordId(druh, WideNaUtf8(nazev));
}

ObjectId Nahrada(const ParyId& pary, ObjectId stary) {
    for (const auto& [old, nova] : pary) {
        if (old == stary) return nova;
    }
    return {};
}

// ------------------------------------------------------------------ styles

// What differs between the three kinds of styles a run converts.
struct DruhStylu {
    const wchar_t* popis;  // as the summary line names them
    ObjectId (*najdi)(const Database&, const std::wstring&);
    // Renames the old style and applies the catalogue record of the new name; true when both succeed.
    bool (*prejmenuj)(ObjectId stary, const std::wstring& novy);
};

template <class Styl, class Zaznam>
bool PrejmenujStyl(ObjectId stary, const std::wstring& novy, const std::map<std::wstring, Zaznam>& katalog,
                   int (*nastav)(const Zaznam&, Styl&)) {
    const auto zaznam = katalog.find(NormalizujNazev(novy));
    if (zaznam == katalog.end()) TOR_THROW(L"Nenalezen název v mapě");
    ObjectPtr<Styl> styl;
    if (openObject(styl, stary, OpenMode::ForWrite) != Status::Ok) return false;
    const bool prejmenovan = styl->setName(WideNaUtf8(novy)) == Status::Ok;
    return nastav(zaznam->second, *styl) == 0 && prejmenovan;
}

const DruhStylu kTextoveStyly{
    L"textových stylů",
    [](const Database& db, const std::wstring& n) { return NajdiZaznam(db, TableKind::TextStyle, n); },
    [](ObjectId stary, const std::wstring& novy) {
        return PrejmenujStyl<cad::db::TextStyleTableRecord>(stary, novy, KatalogTextStylu(), &NastavVlastnostiTextStylu);
    }};
const DruhStylu kMLStyly{
    L"stylů multiodkazu",
    [](const Database& db, const std::wstring& n) { return cad::db::mleaderStyleId(db, WideNaUtf8(n)); },
    [](ObjectId stary, const std::wstring& novy) {
        return PrejmenujStyl<cad::db::MLeaderStyle>(stary, novy, KatalogMLStylu(), &NastavVlastnostiMLStylu);
    }};
const DruhStylu kKotStyly{
    L"kótovacích stylů",
    [](const Database& db, const std::wstring& n) { return NajdiZaznam(db, TableKind::DimStyle, n); },
    [](ObjectId stary, const std::wstring& novy) {
        return PrejmenujStyl<cad::db::DimStyleTableRecord>(stary, novy, KatalogKotStylu(), &NastavVlastnostiKotStylu);
    }};

struct VysledekStylu {
    int nalezeno = 0;
    int prevedeno = 0;
};

// Renames the old styles of one kind, or lists them for merging when the new one exists.
VysledekStylu PrevedStyly(Database& db, const DruhStylu& druh, const std::map<std::wstring, std::wstring>& tabulka,
                          ParyId& pary) {
    VysledekStylu vysledek;
    for (const auto& [stary, novy] : tabulka) {
        const ObjectId staryId = druh.najdi(db, stary);
        if (staryId.isNull()) continue;
        ++vysledek.nalezeno;
        if (const ObjectId novyId = druh.najdi(db, novy); !novyId.isNull()) {
            pary.emplace_back(staryId, novyId);
            continue;
        }
        if (druh.prejmenuj(staryId, novy)) ++vysledek.prevedeno;
    }
    return vysledek;
}

void TiskniStyly(const DruhStylu& druh, const VysledekStylu& vysledek, const ParyId& pary) {
    TiskniText(L"\nNalezeno: %i a přejmenováno %i starých %ls. %i bude sloučeno", vysledek.nalezeno,
               vysledek.prevedeno, druh.popis, static_cast<int>(pary.size()));
}

// ----------------------------------------------------- current records

ObjectId AktualniZaznam(const Database& db, TableKind druh, std::string_view promenna) {
    return db.recordId(druh, db.headerString(promenna));
}

// Makes the record current in the header variable of its kind.
void NastavAktualni(Database& db, ObjectId id) {
    const std::string_view typ = id.objectType();
    if (typ == "MLEADERSTYLE") {
        db.setHeaderId("$CMLEADERSTYLE", id, 340);
        return;
    }
    if (typ == "DIMSTYLE") {
        cad::db::setCurrentDimStyle(db, id);
        return;
    }
    const std::string nazev = WideNaUtf8(NazevZaznamu(id));
    if (typ == "STYLE") db.setHeaderString("$TEXTSTYLE", nazev, 7);
    if (typ == "LTYPE") db.setHeaderString("$CELTYPE", nazev, 6);
}

// ------------------------------------------- text styles inside styles

int PrevedVKotovacichStylech(Database& db, const ParyId& pary) {
    ObjectPtr<cad::db::SymbolTable> tabulka;
    if (openObject(tabulka, db.dimStyleTableId(), OpenMode::ForRead) != Status::Ok) {
        TOR_THROW(L"Nelze otevřít DimStyle table for reading");
    }
    int pocet = 0;
    for (const ObjectId& id : tabulka->records()) {
        ObjectPtr<cad::db::DimStyleTableRecord> styl;
        if (openObject(styl, id, OpenMode::ForWrite) != Status::Ok || styl->isDependent()) continue;
        const ObjectId novy = Nahrada(pary, styl->dimId(cad::db::DimVar::DIMTXSTY));
        if (!novy.isNull() && styl->setDimId(cad::db::DimVar::DIMTXSTY, novy) == Status::Ok) ++pocet;
    }
    return pocet;
}

// The entries of a dictionary of the named objects dictionary.
std::vector<ObjectId> PolozkySlovniku(Database& db, std::string_view klic) {
    ObjectPtr<cad::db::Dictionary> nod;
    if (openObject(nod, db.namedObjectsDictionaryId(), OpenMode::ForRead) != Status::Ok) {
        TOR_THROW(L"Nelze otevřít AcDbDictionary pro čtení");
    }
    ObjectId slovnikId;
    ObjectPtr<cad::db::Dictionary> slovnik;
    if (nod->getAt(klic, slovnikId) != Status::Ok || openObject(slovnik, slovnikId, OpenMode::ForRead) != Status::Ok) {
        TOR_THROW(L"Nelze otevřít AcDbDictionary pro čtení");
    }
    std::vector<ObjectId> polozky;
    for (const auto& [nazev, id] : slovnik->entries()) polozky.push_back(id);
    return polozky;
}

int PrevedVMLStylech(Database& db, const ParyId& pary) {
    int pocet = 0;
    for (const ObjectId& id : PolozkySlovniku(db, "ACAD_MLEADERSTYLE")) {
        ObjectPtr<cad::db::MLeaderStyle> styl;
        if (openObject(styl, id, OpenMode::ForWrite) != Status::Ok) continue;
        const ObjectId novy = Nahrada(pary, styl->textStyleId());
        if (!novy.isNull() && styl->setTextStyleId(novy) == Status::Ok) ++pocet;
    }
    return pocet;
}

// A table style names the text style of each cell kind (group 7: data, then
// the header and title rows); the data row decides, all three follow it.
void PrevedVTabulkovychStylech(Database& db, const ParyId& pary) {
    for (const ObjectId& id : PolozkySlovniku(db, "ACAD_TABLESTYLE")) {
        ObjectPtr<cad::db::DbObject> styl;
        if (openObject(styl, id, OpenMode::ForWrite) != Status::Ok) continue;
        const cad::db::Field radek{"AcDbTableStyle", 7};
        if (!styl->has(radek)) continue;
        const ObjectId novy = Nahrada(pary, db.recordId(TableKind::TextStyle, styl->getString(radek)));
        if (novy.isNull()) continue;
        const std::string nazev = WideNaUtf8(NazevZaznamu(novy));
        const auto [od, po] = styl->sectionRange("AcDbTableStyle");
        cad::dxf::Tags* tagy = styl->mutableTags();
        if (!tagy) continue;
        for (std::size_t i = od; i < po && i < tagy->size(); ++i) {
            if ((*tagy)[i].code == 7) (*tagy)[i].value = nazev;
        }
    }
}

}  // namespace

// ------------------------------------------------------------ public

std::wstring SouborPrevoduLT() { return CTorRegistry::InstalacniCesta(CTorRegistry::kInstallPath) + L"TR_prevodLT.tru"; }

void NactiPrevodLT(std::map<std::wstring, std::vector<std::wstring>>& prevod) { NactiPrevodLT(prevod, SouborPrevoduLT()); }

void NactiPrevodLT(std::map<std::wstring, std::vector<std::wstring>>& prevod, const std::wstring& soubor) {
    std::ifstream vstup(std::filesystem::path(WideNaUtf8(soubor)), std::ios::binary);
    if (!vstup) {
        TiskniText(L"\nNepodařilo se otevřít soubor <%ls> pro čtení", soubor.c_str());
        TOR_THROW(L"Nelze otevřít soubor s definicí převodní tabulky, opravte instalaci");
    }
    NactiPrevodLT(prevod, vstup);
}

void NactiPrevodLT(std::map<std::wstring, std::vector<std::wstring>>& prevod, std::istream& vstup) {
    std::string radek;
    while (std::getline(vstup, radek)) {
        std::vector<std::wstring> pole = RozdelRadek(Cp1250NaWide(radek));
        if (pole.size() < 2) continue;
        const std::wstring novy = pole.front();
        pole.erase(pole.begin());
        prevod[novy] = std::move(pole);
    }
}

std::map<std::wstring, std::wstring> StareTypyCar(const std::map<std::wstring, std::vector<std::wstring>>& prevod) {
    std::map<std::wstring, std::wstring> stare;
    for (const auto& [novy, stareNazvy] : prevod) {
        for (const std::wstring& stary : stareNazvy) stare.emplace(stary, novy);
    }
    return stare;
}

PrevodniTabulky VytvorPrevodniTabulky() {
    PrevodniTabulky tabulky;
    tabulky.textStyly = PrevodTextStylu();
    tabulky.mlStyly = PrevodMLStylu();
    tabulky.kotStyly = PrevodKotStylu();
    const std::wstring adresar = AdresarTypuCar();
    NactiNazvyTypuCar(tabulky.stdTypyCar, adresar + std::wstring(kSouborTechnickychCar));
    std::map<std::wstring, std::vector<std::wstring>> prevod;
    NactiPrevodLT(prevod);
    tabulky.stareTypyCar = StareTypyCar(prevod);
    NactiNazvyTypuCar(tabulky.stdTypyCar, adresar + std::wstring(kSouborZakladnichCar));
    return tabulky;
}

void PrevedTypyCar(const PrevodniTabulky& tabulky, ParyId& typyCar, Database& db) {
    std::map<std::wstring, ObjectId> aktualizovat;
    {
        ObjectPtr<cad::db::SymbolTable> tabulka;
        if (openObject(tabulka, db.linetypeTableId(), OpenMode::ForRead) != Status::Ok) {
            TOR_THROW(L"Nelze otevřít table for reading");
        }
        for (const ObjectId& id : tabulka->records()) {
            ObjectPtr<cad::db::SymbolTableRecord> typ;
            if (openObject(typ, id, OpenMode::ForRead) != Status::Ok || typ->isDependent()) continue;
            const std::wstring nazev = Utf8NaWide(typ->name());
            if (const auto stary = tabulky.stareTypyCar.find(BezOkraju(nazev)); stary != tabulky.stareTypyCar.end()) {
                const std::wstring& novy = stary->second;
                const ObjectId existujici = NajdiZaznam(db, TableKind::Linetype, novy);
                if (!existujici.isNull() && existujici != id) {
                    typyCar.emplace_back(id, existujici);
                    aktualizovat.emplace(novy, existujici);
                } else if (const auto v = aktualizovat.find(novy); v == aktualizovat.end()) {
                    aktualizovat.emplace(novy, id);
                } else {
                    typyCar.emplace_back(id, v->second);
                }
                continue;
            }
            const auto standardni = tabulky.stdTypyCar.find(NormalizujNazev(nazev));
            if (standardni != tabulky.stdTypyCar.end()) aktualizovat.emplace(standardni->second, id);
        }
    }
    AktualizujTypyCar(aktualizovat, db);
}

int PrevedTypyCarVHladinach(const ParyId& typyCar) {
    Database& db = PracovniVykres();
    ObjectPtr<cad::db::SymbolTable> tabulka;
    if (openObject(tabulka, db.layerTableId(), OpenMode::ForRead) != Status::Ok) {
        TOR_THROW(L"Nelze otevřít LayerStyle table for reading");
    }
    int prevedeno = 0, neprevedeno = 0;
    for (const ObjectId& id : tabulka->records()) {
        ObjectPtr<cad::db::LayerTableRecord> hladina;
        if (openObject(hladina, id, OpenMode::ForWrite) != Status::Ok || hladina->isDependent()) continue;
        const ObjectId novy = Nahrada(typyCar, db.recordId(TableKind::Linetype, hladina->linetype()));
        if (novy.isNull()) continue;
        const std::wstring nazevTypu = NazevZaznamu(novy);
        hladina->setLinetype(WideNaUtf8(nazevTypu));
        if (db.recordId(TableKind::Linetype, hladina->linetype()) != novy) {
            ++neprevedeno;
            continue;
        }
        ++prevedeno;
        TiskniText(L"\nHladina:    %ls    LType:   %ls", Utf8NaWide(hladina->name()).c_str(), nazevTypu.c_str());
    }
    TiskniText(L"\nBylo převedeno %i typů čar v hladinách, nebylo možné převést %i typů čar v hladinách", prevedeno,
               neprevedeno);
    return prevedeno;
}

void PrevedTextStylyVeStylech(const ParyId& textStyly) {
    Database& db = PracovniVykres();
    TiskniText(L"\nBylo převedeno %i textových stylů v kótovacích stylech", PrevedVKotovacichStylech(db, textStyly));
    TiskniText(L"\nBylo převedeno %i textových stylů v M-Leader stylech", PrevedVMLStylech(db, textStyly));
    PrevedVTabulkovychStylech(db, textStyly);
}

int SmazStareStyly(const ParyId& pary, ObjectId aktualni) {
    int nesmazano = 0;
    for (const auto& [stary, novy] : pary) {
        if (stary == aktualni && !stary.isNull()) NastavAktualni(*stary.database(), novy);
        ObjectPtr<cad::db::DbObject> objekt;
        if (openObject(objekt, stary, OpenMode::ForWrite) != Status::Ok) {
            ++nesmazano;
            continue;
        }
        objekt->erase();
    }
    return nesmazano;
}

void PrevedStareNazvy(int priznaky) {
    Database& db = PracovniVykres();
    if (priznaky & kPrevedHladiny) {
        CTorStdHladina drzitel;
        drzitel.skupina = kVsechnySkupiny;
        drzitel.tisk = 1;
        PrevedStareHladiny(drzitel);
    }
    const PrevodniTabulky tabulky = VytvorPrevodniTabulky();
    ParyId textStyly, mlStyly, kotStyly, typyCar;
    if (priznaky & kPrevedTypyCar) PrevedTypyCar(tabulky, typyCar, db);
    if (priznaky & kPrevedStyly) {
        const VysledekStylu ml = PrevedStyly(db, kMLStyly, tabulky.mlStyly, mlStyly);
        const VysledekStylu kot = PrevedStyly(db, kKotStyly, tabulky.kotStyly, kotStyly);
        const VysledekStylu text = PrevedStyly(db, kTextoveStyly, tabulky.textStyly, textStyly);
        TiskniStyly(kTextoveStyly, text, textStyly);
        TiskniStyly(kMLStyly, ml, mlStyly);
        TiskniStyly(kKotStyly, kot, kotStyly);
        TiskniText(L"\n");
    }
    const ObjectId aktualniText = AktualniZaznam(db, TableKind::TextStyle, "$TEXTSTYLE");
    const ObjectId aktualniML = db.headerId("$CMLEADERSTYLE");
    const ObjectId aktualniKot = AktualniZaznam(db, TableKind::DimStyle, "$DIMSTYLE");
    const ObjectId aktualniTyp = AktualniZaznam(db, TableKind::Linetype, "$CELTYPE");
    if (!textStyly.empty()) PrevedTextStylyVeStylech(textStyly);
    if (!typyCar.empty()) PrevedTypyCarVHladinach(typyCar);

    CTorCmd::ZmenTS_DS_MLS zmena(db);
    zmena.mleaderStyly = mlStyly;
    zmena.textStyly = textStyly;
    zmena.kotStyly = kotStyly;
    zmena.typyCar = typyCar;
    CTorCmd::ProjdiVykres(zmena, CTorCmd::kCelyVykres);

    const int nesmazano = SmazStareStyly(textStyly, aktualniText) + SmazStareStyly(kotStyly, aktualniKot) +
                          SmazStareStyly(mlStyly, aktualniML) + SmazStareStyly(typyCar, aktualniTyp);
    if (nesmazano != 0) TiskniText(L"\nNepodařilo se smazat %i starých stylů", nesmazano);
}
