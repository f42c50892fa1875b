#include "_Spolecny/CTorStyly.h"

#include <utility>
#include <vector>

#include "_Spolecny/CTorAc.h"
#include "_Spolecny/CTorAnno.h"
#include "_Spolecny/CTorException.h"
#include "_Spolecny/CTorFunkce.h"
#include "cad/db/arrows.h"
#include "cad/db/dictionary.h"
#include "cad/db/factory.h"
#include "cad/db/symbol_table.h"

namespace {

constexpr std::string_view kTorModule = "CTorStyly";

using cad::db::DimVar;
using cad::db::ObjectId;
using cad::db::ObjectPtr;
using cad::db::OpenMode;
using cad::db::Status;

constexpr std::string_view kTeckaSipka = "_DOT";

int Stav(Status s) { return static_cast<int>(s); }

// The drawing whose records a style points at: its own, or the working one for a style not yet added.
cad::db::Database& VykresStylu(const cad::db::DbObject& styl) {
    return styl.database() ? *styl.database() : PracovniVykres();
}

template <class Zaznam>
const Zaznam* NajdiVKatalogu(const std::map<std::wstring, Zaznam>& katalog, const std::wstring& nazev) {
    const auto it = katalog.find(NormalizujNazev(nazev));
    return it == katalog.end() ? nullptr : &it->second;
}

// Makes a style just added annotative; the result is ignored as the creators do.
void UdelejAnotativni(ObjectId id) {
    ObjectPtr<cad::db::DbObject> styl;
    if (openObject(styl, id, OpenMode::ForWrite) != Status::Ok) return;
    NastavAnotativni(styl.get());
}

// Adds a new record to a symbol table of the drawing.
ObjectId PridejDoTabulky(cad::db::Database& db, ObjectId tabulkaId, std::unique_ptr<cad::db::SymbolTableRecord> zaznam,
                         std::wstring_view chybaOtevreni, std::wstring_view chybaPridani) {
    ObjectPtr<cad::db::SymbolTable> tabulka;
    if (openObject(tabulka, tabulkaId, OpenMode::ForWrite) != Status::Ok) TOR_THROW(std::wstring(chybaOtevreni));
    ObjectId id;
    if (const Status s = tabulka->add(std::move(zaznam), &id); s != Status::Ok) {
        TOR_THROW_CODE(std::wstring(chybaPridani), s);
    }
    return id;
}

int NastavTextStylVeVykresu(const CTorStdTextStyl& zaznam, cad::db::TextStyleTableRecord& styl) {
    cad::db::FontDescriptor pismo;
    pismo.typeface = WideNaUtf8(zaznam.pismo);
    pismo.bold = zaznam.tucne;
    pismo.italic = zaznam.kurziva;
    pismo.charset = 1;
    pismo.pitchAndFamily = 0;
    int soucet = Stav(styl.setFileName(WideNaUtf8(zaznam.soubor)));
    styl.setIsShapeFile(false);
    soucet += Stav(styl.setFont(pismo));
    styl.setIsVertical(false);
    soucet += Stav(styl.setObliquingAngle(0.0));
    soucet += Stav(styl.setPriorSize(2.0));
    soucet += Stav(styl.setTextSize(zaznam.vyska));
    soucet += Stav(styl.setXScale(zaznam.sirka));
    styl.setFlagBits(0);
    return soucet;
}

int NastavMLStylVeVykresu(const CTorStdMLStyl& zaznam, cad::db::MLeaderStyle& styl, cad::db::Database& db) {
    using cad::db::LeaderDirection;
    using cad::db::TextAttachment;
    int soucet = Stav(styl.setTextStyleId(NastavTextStyl(zaznam.textStyl, db)));
    soucet += Stav(styl.setTextHeight(zaznam.vyskaTextu));
    soucet += Stav(styl.setLeaderLineType(cad::db::LeaderLineType::Straight));
    soucet += Stav(styl.setTextAttachmentType(TextAttachment::MiddleOfText, LeaderDirection::Left));
    soucet += Stav(styl.setTextAttachmentType(TextAttachment::MiddleOfText, LeaderDirection::Right));
    soucet += Stav(styl.setArrowSize(zaznam.velikostSipky));
    soucet += Stav(styl.setContentType(cad::db::MLeaderContentType::MText));
    soucet += Stav(styl.setDoglegLength(1.0));
    soucet += Stav(styl.setLandingGap(zaznam.vyskaTextu * 0.5));
    soucet += Stav(styl.setTextAlignAlwaysLeft(false));
    soucet += Stav(styl.setAlignSpace(4.0));
    soucet += Stav(styl.setEnableDogleg(true));
    return soucet;
}

// The arrow block by name, defined when it is a standard arrow; null for the closed filled arrow.
Status SipkaPodleNazvu(cad::db::Database& db, const std::wstring& nazev, ObjectId& blok) {
    blok = {};
    if (nazev.empty()) return Status::Ok;
    blok = cad::db::ensureArrowBlock(db, WideNaUtf8(nazev));
    return blok.isNull() ? Status::KeyNotFound : Status::Ok;
}

int NastavKotStylVeVykresu(const CTorStdKotStyl& zaznam, cad::db::DimStyleTableRecord& styl, cad::db::Database& db) {
    ObjectId sipka;
    const Status stavSipky = SipkaPodleNazvu(db, zaznam.sipka, sipka);
    const auto ano = [](bool b) { return std::int64_t{b ? 1 : 0}; };
    const std::vector<std::pair<DimVar, cad::db::DimValue>> hodnoty = {
        // Fixed for every standard dimension style.
        {DimVar::DIMCLRT, std::int64_t{0}},
        {DimVar::DIMCLRD, std::int64_t{0}},
        {DimVar::DIMCLRE, std::int64_t{0}},
        {DimVar::DIMFXLON, std::int64_t{0}},
        {DimVar::DIMASZ, 2.5},
        {DimVar::DIMDLE, 1.25},
        {DimVar::DIMEXO, 2.5},
        {DimVar::DIMEXE, 1.25},
        {DimVar::DIMGAP, 0.63},
        {DimVar::DIMDSEP, std::int64_t{'.'}},
        {DimVar::DIMLUNIT, std::int64_t{2}},
        {DimVar::DIMSAH, std::int64_t{0}},
        {DimVar::DIMSOXD, std::int64_t{0}},
        {DimVar::DIMTOFL, std::int64_t{1}},
        {DimVar::DIMTIH, std::int64_t{0}},
        {DimVar::DIMTOH, std::int64_t{0}},
        {DimVar::DIMTXT, 2.0},
        // From the record.
        {DimVar::DIMTXSTY, NastavTextStyl(zaznam.textStyl, db)},
        {DimVar::DIMBLK, sipka},
        {DimVar::DIMLFAC, zaznam.faktor},
        {DimVar::DIMPOST, WideNaUtf8(zaznam.pripona)},
        {DimVar::DIMRND, zaznam.zaokrouhleni},
        {DimVar::DIMDEC, std::int64_t{zaznam.desetinneMisto}},
        {DimVar::DIMSD1, ano(zaznam.potlacitKotu1)},
        {DimVar::DIMSD2, ano(zaznam.potlacitKotu2)},
        {DimVar::DIMSE1, ano(zaznam.potlacitVynasecky)},
        {DimVar::DIMSE2, ano(zaznam.potlacitVynasecky)},
        {DimVar::DIMATFIT, std::int64_t{zaznam.prizpusobeni}},
        {DimVar::DIMTAD, std::int64_t{zaznam.textNad}},
        {DimVar::DIMTVP, zaznam.svislaPoloha},
        {DimVar::DIMTMOVE, std::int64_t{zaznam.posunTextu}},
        {DimVar::DIMUPT, ano(zaznam.uzivatelskyText)},
        {DimVar::DIMJUST, std::int64_t{zaznam.zarovnani}},
        {DimVar::DIMZIN, std::int64_t{zaznam.nuly}},
    };
    int soucet = Stav(stavSipky);
    for (const auto& [promenna, hodnota] : hodnoty) soucet += Stav(styl.setDimValue(promenna, hodnota));
    return soucet;
}

// The "_DOT" block; defined as a CAD program does it, by setting DIMBLK (which keeps that value).
ObjectId BlokTecky(cad::db::Database& db) {
    if (db.recordId(cad::db::TableKind::Block, kTeckaSipka).isNull()) {
        if (Editor().setVar("DIMBLK", cad::editor::Value::string(std::string(kTeckaSipka))) !=
            cad::editor::InputStatus::Normal) {
            TOR_THROW(L"Nelze nastavit proměnnou DIMBLK");
        }
    }
    ObjectPtr<cad::db::SymbolTable> bloky;
    if (openObject(bloky, db.blockTableId(), OpenMode::ForRead) != Status::Ok) {
        TOR_THROW(L"Nelze otevřít Block table for reading");
    }
    ObjectId blok;
    if (bloky->getAt(kTeckaSipka, blok) != Status::Ok) TOR_THROW(L"Nelze nastavit proměnnou DIMBLK");
    return blok;
}

ObjectId PridejMLStyl(cad::db::Database& db, const std::wstring& nazev, std::unique_ptr<cad::db::MLeaderStyle> styl) {
    ObjectPtr<cad::db::Dictionary> pojmenovane;
    if (openObject(pojmenovane, db.namedObjectsDictionaryId(), OpenMode::ForRead) != Status::Ok) {
        TOR_THROW(L"Nelze otevřít AcDbNamedObjectDictionary for read");
    }
    ObjectId stylyId;
    ObjectPtr<cad::db::Dictionary> styly;
    if (pojmenovane->getAt("ACAD_MLEADERSTYLE", stylyId) != Status::Ok ||
        openObject(styly, stylyId, OpenMode::ForWrite) != Status::Ok) {
        TOR_THROW(L"Nelze otevřít AcDbMLeaderDictionary for write");
    }
    ObjectId id;
    if (const Status s = styly->setAt(WideNaUtf8(nazev), std::move(styl), &id); s != Status::Ok) {
        TOR_THROW_CODE(L"Nelze vytvořit otevřít AcDbMLeaderDictionary for write", s);
    }
    return id;
}

}  // namespace

// ------------------------------------------------------------ entry points

ObjectId NastavTextStyl(const std::wstring& nazev, cad::db::Database& db) {
    if (nazev.empty()) return {};
    if (const ObjectId id = db.recordId(cad::db::TableKind::TextStyle, WideNaUtf8(nazev)); !id.isNull()) return id;
    const CTorStdTextStyl* zaznam = NajdiVKatalogu(KatalogTextStylu(), nazev);
    return zaznam ? VytvorTextStyl(*zaznam, db) : ObjectId();
}

ObjectId NastavMLStyl(const std::wstring& nazev, cad::db::Database& db) {
    if (nazev.empty()) return {};
    if (const ObjectId id = cad::db::mleaderStyleId(db, WideNaUtf8(nazev)); !id.isNull()) return id;
    const CTorStdMLStyl* zaznam = NajdiVKatalogu(KatalogMLStylu(), nazev);
    return zaznam ? VytvorMLStyl(*zaznam, db) : ObjectId();
}

ObjectId NastavKotStyl(const std::wstring& nazev, cad::db::Database& db) {
    if (nazev.empty()) return {};
    if (const ObjectId id = db.recordId(cad::db::TableKind::DimStyle, WideNaUtf8(nazev)); !id.isNull()) return id;
    const CTorStdKotStyl* zaznam = NajdiVKatalogu(KatalogKotStylu(), nazev);
    return zaznam ? VytvorKotStyl(*zaznam, db) : ObjectId();
}

ObjectId NastavTextStyl(const std::wstring& nazev) { return NastavTextStyl(nazev, PracovniVykres()); }
ObjectId NastavMLStyl(const std::wstring& nazev) { return NastavMLStyl(nazev, PracovniVykres()); }
ObjectId NastavKotStyl(const std::wstring& nazev) { return NastavKotStyl(nazev, PracovniVykres()); }

// ---------------------------------------------------------------- creators

ObjectId VytvorTextStyl(const CTorStdTextStyl& zaznam, cad::db::Database& db) {
    auto styl = cad::db::createNew<cad::db::TextStyleTableRecord>("STYLE");
    const int soucet = Stav(styl->setName(WideNaUtf8(zaznam.nazev))) + NastavTextStylVeVykresu(zaznam, *styl);
    if (soucet != 0) TOR_THROW(L"Přiřazení hodnot do TextStyleRecord neproběhlo v pořádku");
    const ObjectId id = PridejDoTabulky(db, db.textStyleTableId(), std::move(styl), L"Nelze otevřít TexTStyleTable",
                                        L"Nelze přidat TexTStyleTableRecord do databáze");
    UdelejAnotativni(id);
    return id;
}

ObjectId VytvorMLStyl(const CTorStdMLStyl& zaznam, cad::db::Database& db) {
    auto styl = cad::db::createNew<cad::db::MLeaderStyle>("MLEADERSTYLE");
    // Leaders ByBlock, as the drawing's "Standard" style draws them.
    int soucet = Stav(styl->setId({cad::db::MLeaderStyle::kSubclass, 340},
                                  db.recordId(cad::db::TableKind::Linetype, "ByBlock")));
    soucet += Stav(styl->setDescription(WideNaUtf8(zaznam.nazev)));
    soucet += NastavMLStylVeVykresu(zaznam, *styl, db);
    if (soucet != 0) TOR_THROW(L"Nepodařilo se nastavit některou z hodnot pro AcDbMLeaderStyle");
    if (zaznam.druhSipky == kSipkaTecka && styl->setArrowSymbolId(BlokTecky(db)) != Status::Ok) {
        TOR_THROW(L"Nepodařilo se nastavit některou z hodnot pro AcDbMLeaderStyle");
    }
    const ObjectId id = PridejMLStyl(db, zaznam.nazev, std::move(styl));
    UdelejAnotativni(id);
    return id;
}

ObjectId VytvorKotStyl(const CTorStdKotStyl& zaznam, cad::db::Database& db) {
    auto styl = cad::db::createNew<cad::db::DimStyleTableRecord>("DIMSTYLE");
    const int soucet = Stav(styl->setName(WideNaUtf8(zaznam.nazev))) + NastavKotStylVeVykresu(zaznam, *styl, db);
    if (soucet != 0) TOR_THROW(L"Přiřazení hodnot do DimStyleRecord neproběhlo v pořádku");
    const ObjectId id = PridejDoTabulky(db, db.dimStyleTableId(), std::move(styl), L"Nelze otevřít DimStyleTable pro zápis",
                                        L"Nelze přidat DimStyleRecord do databáze");
    UdelejAnotativni(id);
    return id;
}

ObjectId VytvorTextStyl(const CTorStdTextStyl& zaznam) { return VytvorTextStyl(zaznam, PracovniVykres()); }
ObjectId VytvorMLStyl(const CTorStdMLStyl& zaznam) { return VytvorMLStyl(zaznam, PracovniVykres()); }
ObjectId VytvorKotStyl(const CTorStdKotStyl& zaznam) { return VytvorKotStyl(zaznam, PracovniVykres()); }

// ------------------------------------------------------- property setters

int NastavVlastnostiTextStylu(const CTorStdTextStyl& zaznam, cad::db::TextStyleTableRecord& styl) {
    return NastavTextStylVeVykresu(zaznam, styl);
}

int NastavVlastnostiMLStylu(const CTorStdMLStyl& zaznam, cad::db::MLeaderStyle& styl) {
    return NastavMLStylVeVykresu(zaznam, styl, VykresStylu(styl));
}

int NastavVlastnostiKotStylu(const CTorStdKotStyl& zaznam, cad::db::DimStyleTableRecord& styl) {
    return NastavKotStylVeVykresu(zaznam, styl, VykresStylu(styl));
}
