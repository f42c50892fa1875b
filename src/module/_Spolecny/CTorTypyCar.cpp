#include "_Spolecny/CTorTypyCar.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include "_Spolecny/CTorAc.h"
#include "_Spolecny/CTorException.h"
#include "_Spolecny/CTorFunkce.h"
#include "_Spolecny/CTorKatalogy.h"
#include "_Spolecny/CTorRegistry.h"
#include "_Spolecny/CTorStyly.h"
#include "cad/db/factory.h"
#include "cad/db/lin_file.h"
#include "cad/db/linetype.h"
#include "cad/db/names.h"
#include "cad/db/styles.h"
#include "cad/db/symbol_table.h"

namespace {

constexpr std::string_view kTorModule = "CTorTypyCar";

using cad::db::ObjectId;
using cad::db::ObjectPtr;
using cad::db::OpenMode;
using cad::db::Status;

std::filesystem::path Cesta(const std::wstring& text) { return std::filesystem::path(WideNaUtf8(text)); }

// Engineering linetypes begin with "_".
std::wstring SouborProTypCary(const std::wstring& nazev) {
    return AdresarTypuCar() + std::wstring(!nazev.empty() && nazev.front() == L'_' ? kSouborTechnickychCar
                                                                                     : kSouborZakladnichCar);
}

bool JeNacten(Status s) { return s == Status::Ok || s == Status::DuplicateRecordName; }

// The name between the leading "*" and the first ",", trimmed; empty when the line defines none.
std::wstring NazevZRadku(std::wstring_view radek) {
    const std::size_t hvezda = radek.find_first_not_of(L" \t\r\n");
    if (hvezda == std::wstring_view::npos || radek[hvezda] != L'*') return {};
    const std::size_t carka = radek.find(L',', hvezda + 1);
    if (carka == std::wstring_view::npos) return {};
    const std::wstring_view mezi = radek.substr(hvezda + 1, carka - hvezda - 1);
    const std::size_t od = mezi.find_first_not_of(L" \t");
    if (od == std::wstring_view::npos) return {};
    return std::wstring(mezi.substr(od, mezi.find_last_not_of(L" \t") - od + 1));
}

// A linetype's definition as a pattern to copy onto another record.
struct DefiniceCary {
    std::string nazev;
    std::string popis;
    int zarovnani = 'A';
    std::vector<cad::db::LinetypeDash> carky;
    double delka = 0.0;
};

DefiniceCary PrectiDefinici(const cad::db::LinetypeTableRecord& typ) {
    return {typ.name(), typ.description(), typ.alignment(), typ.dashes(), typ.patternLength()};
}

int ZapisDefinici(const DefiniceCary& definice, cad::db::LinetypeTableRecord& typ) {
    int soucet = static_cast<int>(typ.setName(definice.nazev));
    soucet += static_cast<int>(typ.setDescription(definice.popis));
    soucet += static_cast<int>(typ.setAlignment(definice.zarovnani));
    soucet += static_cast<int>(typ.setDashes(definice.carky));
    soucet += static_cast<int>(typ.setPatternLength(definice.delka));
    return soucet;
}

// The first name "_TRW_" + name + one character, from "0" upwards, that the table does not hold.
std::string VolnyNazev(const cad::db::SymbolTable& tabulka, const std::string& nazev) {
    for (int znak = '0'; znak < 127; ++znak) {
        std::string kandidat = "_TRW_" + nazev + static_cast<char>(znak);
        if (cad::db::isValidSymbolName(kandidat) && !tabulka.has(kandidat)) return kandidat;
    }
    TOR_THROW(L"Nelze najít volný název pro typ čáry " + Utf8NaWide(nazev));
}

// Moves the drawing's linetypes of the listed names out of the way.
void UvolniNazvy(const std::map<std::wstring, ObjectId>& typy, const cad::db::SymbolTable& tabulka) {
    for (const auto& [nazev, id] : typy) {
        const std::string utf8 = WideNaUtf8(nazev);
        ObjectId existujici;
        if (tabulka.getAt(utf8, existujici) != Status::Ok) continue;
        ObjectPtr<cad::db::SymbolTableRecord> typ;
        if (openObject(typ, existujici, OpenMode::ForWrite) != Status::Ok) {
            TOR_THROW(L"Nelze otevřít typ čáry " + nazev + L" pro zápis");
        }
        if (const Status s = typ->setName(VolnyNazev(tabulka, utf8)); s != Status::Ok) {
            TOR_THROW_CODE(L"Nelze přejmenovat typ čáry " + nazev, s);
        }
    }
}

// Takes the definition of the freshly loaded linetype and erases that copy.
DefiniceCary VezmiVzor(const cad::db::SymbolTable& tabulka, const std::wstring& nazev) {
    ObjectId id;
    ObjectPtr<cad::db::LinetypeTableRecord> vzor;
    if (tabulka.getAt(WideNaUtf8(nazev), id) != Status::Ok || openObject(vzor, id, OpenMode::ForWrite) != Status::Ok) {
        TOR_THROW(L"Ltype načtený jako vzor nejde otevřít");
    }
    DefiniceCary definice = PrectiDefinici(*vzor);
    if (vzor->erase() != Status::Ok) TOR_THROW(L"Ltype načtený jako vzor nejde vymazat");
    return definice;
}

bool Aktualizuj(ObjectId id, const DefiniceCary& definice) {
    ObjectPtr<cad::db::LinetypeTableRecord> typ;
    if (openObject(typ, id, OpenMode::ForWrite) != Status::Ok) return false;
    return ZapisDefinici(definice, *typ) == 0;
}

}  // namespace

std::wstring AdresarTypuCar() { return CTorRegistry::Adresar(L"LIN", CTorRegistry::kCommonDataPath, true, false); }

void NactiTypCary(const std::wstring& nazev, cad::db::Database& db) {
    const std::wstring soubor = SouborProTypCary(nazev);
    const std::string utf8 = WideNaUtf8(nazev);
    if (JeNacten(cad::db::loadLinetype(db, Cesta(soubor), utf8))) return;
    // A complex linetype needs its text or shape style in the drawing first.
    if (nazev.empty() || nazev.front() != L'_') {
        if (NastavTextStyl(L"TR_TXT_MALY", db).isNull()) TOR_THROW(L"Nelze vytvořit TR_TXT_MALY pro čáry s textem");
    } else {
        ZajistiStylTvaru(db);
    }
    if (const Status s = cad::db::loadLinetype(db, Cesta(soubor), utf8); !JeNacten(s)) {
        TOR_THROW_CODE(L"Nelze načíst standardní typy čar ze souboru, možná jen není nastavena správná vyhlednávací "
                       L"cesta nebo je otevřene LineTypeTable",
                       s);
    }
}

ObjectId ZajistiStylTvaru(cad::db::Database& db) {
    ObjectPtr<cad::db::SymbolTable> tabulka;
    if (openObject(tabulka, db.textStyleTableId(), OpenMode::ForRead) != Status::Ok) {
        TOR_THROW(L"Nelze získat AcDbTextStyleTableIterator");
    }
    const std::string hledany = WideNaUtf8(kSouborTvaru);
    for (const ObjectId& id : tabulka->records()) {
        ObjectPtr<cad::db::TextStyleTableRecord> styl;
        if (openObject(styl, id, OpenMode::ForRead) != Status::Ok) {
            TOR_THROW(L"Nelze otevřít AcDbTextStyleTableRecord pro čtení");
        }
        if (cad::db::sameName(styl->fileName(), hledany)) return id;
    }
    if (tabulka.upgradeOpen() != Status::Ok) TOR_THROW(L"Nelze přeotevřít AcDbTextStyleTableRecord pro zápis");
    auto styl = cad::db::createNew<cad::db::TextStyleTableRecord>("STYLE");
    styl->setFileName(WideNaUtf8(AdresarTypuCar() + std::wstring(kSouborTvaru)));
    styl->setIsShapeFile(true);
    ObjectId id;
    if (tabulka->add(std::move(styl), &id) != Status::Ok) TOR_THROW(L"Nelze přidat záznam do LineType Table");
    return id;
}

void NactiNazvyTypuCar(std::map<std::wstring, std::wstring>& mapa, const std::wstring& soubor) {
    std::ifstream vstup(Cesta(soubor), std::ios::binary);
    if (!vstup) TOR_THROW(L"Nelze otevřít .lin soubor");
    const std::string bajty{std::istreambuf_iterator<char>(vstup), std::istreambuf_iterator<char>()};
    std::istringstream radky(cad::db::decodeTextFile(bajty));
    for (std::string radek; std::getline(radky, radek);) {
        const std::wstring nazev = NazevZRadku(Utf8NaWide(radek));
        if (!nazev.empty()) mapa[NormalizujNazev(nazev)] = nazev;
    }
}

void AktualizujTypyCar(const std::map<std::wstring, ObjectId>& typy, cad::db::Database& db) {
    {
        ObjectPtr<cad::db::SymbolTable> tabulka;
        if (openObject(tabulka, db.linetypeTableId(), OpenMode::ForRead) != Status::Ok) {
            TOR_THROW(L"Nelze otevřít LineType table for writting");
        }
        UvolniNazvy(typy, *tabulka);
    }
    for (const auto& [nazev, id] : typy) NactiTypCary(nazev, db);

    ObjectPtr<cad::db::SymbolTable> tabulka;
    if (openObject(tabulka, db.linetypeTableId(), OpenMode::ForRead) != Status::Ok) {
        TOR_THROW(L"Nelze otevřít LineType table for writting");
    }
    int aktualizovano = 0;
    for (const auto& [nazev, id] : typy) {
        const DefiniceCary definice = VezmiVzor(*tabulka, nazev);
        if (Aktualizuj(id, definice)) {
            ++aktualizovano;
        } else {
            TiskniText(L"\nNelze aktualizovat typ čáry %ls", nazev.c_str());
        }
    }
    TiskniText(L"\nBylo přejmenováno a zaktualizováno %i typů čar (Linetype)", aktualizovano);
}
