#include "_Spolecny/CTorCmd.h"

#include "_Spolecny/CTorAc.h"
#include "_Spolecny/CTorDwg.h"
#include "_Spolecny/CTorException.h"
#include "_Spolecny/CTorFunkce.h"
#include "_Spolecny/CTorKatalogy.h"
#include "cad/db/block.h"
#include "cad/db/entities.h"
#include "cad/db/symbol_table.h"

namespace {

constexpr std::string_view kTorModule = "CTorCmd";
constexpr const wchar_t* kObnovte = L"....doporučujeme restaurovat výkres!!!!";

using cad::db::Entity;
using cad::db::ObjectId;
using cad::db::OpenMode;
using cad::db::Status;
using cad::db::TransactionManager;

// The name of a symbol table record, empty when it cannot be read.
std::string NazevZaznamu(TransactionManager& tm, ObjectId id) {
    cad::db::SymbolTableRecord* record = nullptr;
    if (id.isNull() || tm.getObject(record, id, OpenMode::ForRead) != Status::Ok) return {};
    return record->name();
}

// The new id for an old one, or the null id when the list has no such pair.
ObjectId Nahrada(const std::vector<std::pair<ObjectId, ObjectId>>& pary, ObjectId stary) {
    for (const auto& [old, replacement] : pary) {
        if (old == stary) return replacement;
    }
    return {};
}

}  // namespace

namespace CTorCmd {

bool SeSubEntitami(TransactionManager& tm, Entity& entity, const std::function<bool(Entity&)>& change) {
    const bool result = change(entity);
    for (const ObjectId& child : entity.state().children) {
        Entity* sub = nullptr;
        if (tm.getObject(sub, child, OpenMode::ForWrite) == Status::Ok) change(*sub);
    }
    return result;
}

ProjdiDwgFce::~ProjdiDwgFce() {
    if (transaction_ && transaction_->numActiveTransactions() > 0) transaction_->abortTransaction();
}

int ProjdiVykres(ProjdiDwgFce& fce, int vyber, bool verbose, int pruchody) {
    TiskniText(L"\n");
    cad::db::Database& db = fce.Vykres();
    TransactionManager& tm = db.transactionManager();
    int zmeneno = 0, neslo = 0, otevreno = 0;
    const auto zrus = [&] {
        if (fce.transaction_ && tm.numActiveTransactions() > 0) tm.abortTransaction();
        fce.transaction_ = nullptr;
        fce.nesting_ = 0;
    };
    try {
        if (!fce.transaction_) {
            tm.startTransaction();
            fce.transaction_ = &tm;
        }
        ++fce.nesting_;
        cad::db::SymbolTable* table = nullptr;
        if (tm.getObject(table, db.blockTableId(), OpenMode::ForRead) != Status::Ok) {
            TOR_THROW(L"Nelze otevřít BlockTable pro čtení");
        }
        const ObjectId model = db.modelSpaceId();
        const bool pracovni = cad::editor::hasHost() && cad::editor::host().workingDatabase() == &db;
        const ObjectId aktualni = pracovni ? cad::editor::host().currentSpaceId() : ObjectId();
        for (int pruchod = 0; pruchod < pruchody; ++pruchod) {
            for (const ObjectId& id : table->records()) {
                cad::db::BlockTableRecord* record = nullptr;
                if (tm.getObject(record, id, OpenMode::ForRead) != Status::Ok) {
                    if (verbose) TiskniText(L"\nNelze získat BlockRecord%ls", kObnovte);
                    continue;
                }
                const bool layout = record->isLayout();
                const bool vzit = ((vyber & kModelSpace) && id == model) || ((vyber & kLayouty) && layout && id != model) ||
                                  ((vyber & kDefiniceBloku) && !layout) || ((vyber & kAktualniProstor) && id == aktualni);
                if (!vzit) continue;
                ++fce.nesting_;
                for (const ObjectId& entity : record->entityIds()) {
                    ++otevreno;
                    const int result = entity.isNull() ? -1 : fce.Proved(entity);
                    if (result == -1) {
                        ++neslo;
                    } else {
                        zmeneno += result;
                    }
                }
                --fce.nesting_;
            }
        }
        if (--fce.nesting_ == 0) {
            tm.endTransaction();
            fce.transaction_ = nullptr;
        }
    } catch (const CTorException& e) {
        zrus();
        ZobrazVyjimku(e);
        TiskniText(L"\nChyba při procházení výkresu%ls", kObnovte);
        throw;
    } catch (const std::exception&) {
        zrus();
        ZobrazZpravu(std::wstring(L"\nNeočekávaná chyba při procházení výkresu") + kObnovte, cad::ui::Buttons::Ok,
                     cad::ui::Icon::Error);
        TiskniText(L"\nChyba při procházení výkresu%ls", kObnovte);
        return 0;
    }
    if (verbose) {
        TiskniText(L"\nZměněno %i entit, nešlo změnit %i entit (celkem otevřeno %i entit)", zmeneno, neslo, otevreno);
    }
    return zmeneno;
}

int ZmenHladinu::Proved(ObjectId id) {
    TransactionManager& tm = *Transakce();
    Entity* entity = nullptr;
    if (tm.getObject(entity, id, OpenMode::ForWrite) != Status::Ok) return -1;
    const ObjectId nova = Nahrada(pary, entity->layerId());
    if (nova.isNull()) return 0;
    const std::string jmeno = NazevZaznamu(tm, nova);
    const bool ok = SeSubEntitami(tm, *entity, [&](Entity& e) { return e.setLayer(jmeno) == Status::Ok; });
    return ok ? 1 : 0;
}

int ZmenTS_DS_MLS::Proved(ObjectId id) {
    TransactionManager& tm = *Transakce();
    Entity* entity = nullptr;
    if (tm.getObject(entity, id, OpenMode::ForWrite) != Status::Ok) return -1;
    cad::db::Database& db = Vykres();
    int vysledek = 0;
    // A style named by a field: replaced by the name of its pair's second record.
    const auto mapujJmeno = [&](cad::db::DbObject& object, cad::db::Field field, cad::db::TableKind kind,
                                const std::vector<std::pair<ObjectId, ObjectId>>& pary) {
        if (!object.has(field)) return;
        const ObjectId nova = Nahrada(pary, db.recordId(kind, object.getString(field)));
        if (nova.isNull()) return;
        vysledek = object.setString(field, NazevZaznamu(tm, nova)) == Status::Ok ? 1 : 0;
    };
    const auto mapujId = [&](cad::db::DbObject& object, cad::db::Field field,
                             const std::vector<std::pair<ObjectId, ObjectId>>& pary) {
        const ObjectId nova = Nahrada(pary, object.getId(field));
        if (nova.isNull()) return;
        vysledek = object.setId(field, nova) == Status::Ok ? 1 : 0;
    };
    const std::string& typ = entity->dxfType();
    if (typ == "MULTILEADER") {
        mapujId(*entity, {"AcDbMLeader", 343}, textStyly);
        mapujId(*entity, {"AcDbMLeader", 340}, mleaderStyly);
    } else if (typ == "TEXT" || typ == "ATTRIB" || typ == "ATTDEF") {
        mapujJmeno(*entity, {"AcDbText", 7}, cad::db::TableKind::TextStyle, textStyly);
    } else if (typ == "MTEXT") {
        mapujJmeno(*entity, {"AcDbMText", 7}, cad::db::TableKind::TextStyle, textStyly);
    } else if (typ == "DIMENSION") {
        mapujJmeno(*entity, {"AcDbDimension", 3}, cad::db::TableKind::DimStyle, kotStyly);
    }
    for (const ObjectId& child : entity->state().children) {
        Entity* sub = nullptr;
        if (tm.getObject(sub, child, OpenMode::ForWrite) == Status::Ok) {
            mapujJmeno(*sub, {"AcDbText", 7}, cad::db::TableKind::TextStyle, textStyly);
        }
    }
    const ObjectId typCary = Nahrada(typyCar, db.recordId(cad::db::TableKind::Linetype, entity->linetype()));
    if (!typCary.isNull()) {
        const std::string jmeno = NazevZaznamu(tm, typCary);
        vysledek = SeSubEntitami(tm, *entity, [&](Entity& e) { return e.setLinetype(jmeno) == Status::Ok; }) ? 1 : 0;
    }
    return vysledek;
}

int CNajdiBlokRefs::Proved(ObjectId id) {
    if (id.objectType() != "INSERT") return 0;
    TransactionManager& tm = *Transakce();
    cad::db::BlockReference* reference = nullptr;
    if (tm.getObject(reference, id, OpenMode::ForRead) != Status::Ok) return 0;
    const ObjectId definice = reference->blockTableRecord();
    bool shoda = false;
    if (!blok.isNull()) {
        shoda = definice == blok;
    } else {
        cad::db::BlockTableRecord* record = nullptr;
        if (tm.getObject(record, definice, OpenMode::ForRead) != Status::Ok) {
            TOR_THROW(L"Nelze otevřít definici bloku pro čtení");
        }
        const std::wstring jmeno = VelkaPismena(Utf8NaWide(record->name()));
        shoda = castecne ? jmeno.find(vzor) != std::wstring::npos : jmeno == vzor;
    }
    if (!shoda) return 0;
    nalezene.push_back(id);
    return 1;
}

}  // namespace CTorCmd

int DotazTorMsgBox(const std::wstring& instrukce, const std::wstring& obsah, int tlacitka, bool nabidnoutNezobrazovat,
                   cad::ui::Icon ikona, const std::wstring& rozsireni) {
    // Mask value, caption and the dialog's button id: the standard ids let Escape
    // answer "Zrušit" where it is offered, otherwise "Ne".
    struct Tlacitko {
        int hodnota;
        const wchar_t* popisek;
        int id;
    };
    static constexpr Tlacitko kTlacitka[] = {
        {kTlOk, L"Ok", cad::ui::kIdOk},           {kTlAno, L"Ano", cad::ui::kIdYes},
        {kTlNe, L"Ne", cad::ui::kIdNo},           {kTlZrusit, L"Zrušit", cad::ui::kIdCancel},
        {kTlAnoVsem, L"Ano všem", 1000 + kTlAnoVsem}, {kTlNeVsem, L"Ne všem", 1000 + kTlNeVsem},
    };
    cad::ui::TaskDialog dialog;
    dialog.windowTitle = WideNaUtf8(kNazevAplikace);
    dialog.mainInstruction = WideNaUtf8(instrukce);
    dialog.content = WideNaUtf8(obsah);
    dialog.mainIcon = ikona;
    for (const Tlacitko& t : kTlacitka) {
        if (tlacitka & t.hodnota) dialog.customButtons.push_back({t.id, WideNaUtf8(t.popisek)});
    }
    if (nabidnoutNezobrazovat) dialog.verificationText = "Již více nezobrazovat";
    dialog.footer = WideNaUtf8(rozsireni);
    const cad::ui::TaskDialogResult result = cad::editor::host().ui().taskDialog(dialog);
    int odpoved = 0;
    for (const Tlacitko& t : kTlacitka) {
        if (t.id == result.button) odpoved = t.hodnota;
    }
    if (odpoved == kTlAnoVsem) odpoved = kOdpovedAnoVsem;
    if (odpoved == kTlNeVsem) odpoved = kOdpovedNeVsem;
    return odpoved + (result.verificationChecked ? kNezobrazovat : 0);
}
