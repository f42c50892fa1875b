#include "cad/db/drawing_setup.h"

#include <random>

#include "cad/db/block.h"
#include "cad/db/dictionary.h"
#include "cad/db/factory.h"
#include "cad/db/symbol_table.h"

namespace cad::db {

using dxf::Tag;
using dxf::Tags;

namespace {

// The classes of the non-entity types a drawing may hold, as CAD programs declare them.
struct ClassRow {
    std::string_view dxfName, cppName, application;
    int proxyFlags;
    bool isEntity;
};
constexpr ClassRow kClasses[] = {
    {"ACDBDICTIONARYWDFLT", "AcDbDictionaryWithDefault", "ObjectDBX Classes", 0, false},
    {"ACDBPLACEHOLDER", "AcDbPlaceHolder", "ObjectDBX Classes", 0, false},
    {"LAYOUT", "AcDbLayout", "ObjectDBX Classes", 0, false},
    {"DICTIONARYVAR", "AcDbDictionaryVar", "ObjectDBX Classes", 0, false},
    {"TABLESTYLE", "AcDbTableStyle", "ObjectDBX Classes", 4095, false},
    {"MATERIAL", "AcDbMaterial", "ObjectDBX Classes", 1153, false},
    {"VISUALSTYLE", "AcDbVisualStyle", "ObjectDBX Classes", 4095, false},
    {"SCALE", "AcDbScale", "ObjectDBX Classes", 1153, false},
    {"MLEADERSTYLE", "AcDbMLeaderStyle", "ACDB_MLEADERSTYLE_CLASS", 4095, false},
    {"MULTILEADER", "AcDbMLeader", "ACDB_MLEADER_CLASS", 3071, true},
    {"CELLSTYLEMAP", "AcDbCellStyleMap", "ObjectDBX Classes", 1152, false},
    {"XRECORD", "AcDbXrecord", "ObjectDBX Classes", 0, false},
    {"ACDB_BLOCKREPRESENTATION_DATA", "AcDbBlockRepresentationData", "ObjectDBX Classes", 1153, false},
    {"ACAD_EVALUATION_GRAPH", "AcDbEvalGraph", "ObjectDBX Classes", 1153, false},
    {"BLOCKVISIBILITYPARAMETER", "AcDbBlockVisibilityParameter", "ObjectDBX Classes", 1153, false},
    {"BLOCKLINEARPARAMETER", "AcDbBlockLinearParameter", "ObjectDBX Classes", 1153, false},
    {"BLOCKFLIPPARAMETER", "AcDbBlockFlipParameter", "ObjectDBX Classes", 1153, false},
    {"ACDB_DYNAMICBLOCKPURGEPREVENTER_VERSION", "AcDbDynamicBlockPurgePreventer", "ObjectDBX Classes", 0, false},
    {"ACDBASSOCNETWORK", "AcDbAssocNetwork", "ObjectDBX Classes", 0, false},
    {"SUN", "AcDbSun", "SCENEOE", 1153, false},
    // The context data of annotative entities, one class a kind of entity (annotation.cpp).
    {"ACDB_MTEXTOBJECTCONTEXTDATA_CLASS", "AcDbMTextObjectContextData", "ObjectDBX Classes", 1153, false},
    {"ACDB_TEXTOBJECTCONTEXTDATA_CLASS", "AcDbTextObjectContextData", "ObjectDBX Classes", 1153, false},
    {"ACDB_ALDIMOBJECTCONTEXTDATA_CLASS", "AcDbAlignedDimensionObjectContextData", "ObjectDBX Classes", 1153, false},
    {"ACDB_ANGDIMOBJECTCONTEXTDATA_CLASS", "AcDbAngularDimensionObjectContextData", "ObjectDBX Classes", 1153, false},
    {"ACDB_DMDIMOBJECTCONTEXTDATA_CLASS", "AcDbDiametricDimensionObjectContextData", "ObjectDBX Classes", 1153, false},
    {"ACDB_RADIMOBJECTCONTEXTDATA_CLASS", "AcDbRadialDimensionObjectContextData", "ObjectDBX Classes", 1153, false},
    {"ACDB_RADIMLGOBJECTCONTEXTDATA_CLASS", "AcDbRadialDimensionLargeObjectContextData", "ObjectDBX Classes", 1153, false},
    {"ACDB_ORDDIMOBJECTCONTEXTDATA_CLASS", "AcDbOrdinateDimensionObjectContextData", "ObjectDBX Classes", 1153, false},
    {"ACDB_MLEADEROBJECTCONTEXTDATA_CLASS", "AcDbMLeaderObjectContextData", "ObjectDBX Classes", 1153, false},
    {"ACDB_LEADEROBJECTCONTEXTDATA_CLASS", "AcDbLeaderObjectContextData", "ObjectDBX Classes", 1153, false},
    {"ACDB_BLKREFOBJECTCONTEXTDATA_CLASS", "AcDbBlkRefObjectContextData", "ObjectDBX Classes", 1153, false},
    {"ACDB_HATCHSCALECONTEXTDATA_CLASS", "AcDbHatchScaleContextData", "ObjectDBX Classes", 1153, false},
    {"ACDB_FCFOBJECTCONTEXTDATA_CLASS", "AcDbFcfObjectContextData", "ObjectDBX Classes", 1153, false},
};

constexpr std::string_view kDefaultScales[][3] = {
    // name, paper units, drawing units
    {"1:1", "1.0", "1.0"},     {"1:2", "1.0", "2.0"},     {"1:4", "1.0", "4.0"},     {"1:5", "1.0", "5.0"},
    {"1:8", "1.0", "8.0"},     {"1:10", "1.0", "10.0"},   {"1:16", "1.0", "16.0"},   {"1:20", "1.0", "20.0"},
    {"1:30", "1.0", "30.0"},   {"1:40", "1.0", "40.0"},   {"1:50", "1.0", "50.0"},   {"1:100", "1.0", "100.0"},
    {"2:1", "2.0", "1.0"},     {"4:1", "4.0", "1.0"},     {"8:1", "8.0", "1.0"},     {"10:1", "10.0", "1.0"},
    {"100:1", "100.0", "1.0"},
};

// The object an id of the drawing's structure names, of the class the structure needs.
// A damaged file can name anything there (a record for a dictionary, nothing at all).
template <class T>
T& structural(Database& db, ObjectId id, const std::string& what) {
    auto* object = dynamic_cast<T*>(db.objectAt(id));
    if (!object) {
        const DbObject* found = db.objectAt(id);
        throw DrawingStructureError(what + " is " + (found ? "a " + found->dxfType() : "missing"));
    }
    return *object;
}

SymbolTable& ensureTable(Database& db, TableKind kind) {
    if (db.tableId(kind).isNull()) {
        auto table = std::make_unique<SymbolTable>(kind);
        table->rawState().tags = {Tag(2, std::string(tableName(kind))), Tag(100, "AcDbSymbolTable"), Tag(70, 0)};
        if (kind == TableKind::DimStyle) {
            table->rawState().tags.push_back(Tag(100, "AcDbDimStyleTable"));
            table->rawState().tags.push_back(Tag(71, 0));
        }
        ObjectId id;
        db.addObject(std::move(table), {}, &id);
        db.setTableId(kind, id);
    }
    return structural<SymbolTable>(db, db.tableId(kind), "a symbol table of the drawing");
}

ObjectId ensureRecord(Database& db, TableKind kind, std::string_view name, const Tags& extra = {}) {
    SymbolTable& table = ensureTable(db, kind);
    ObjectId id;
    if (table.lookup(name, id) == Status::Ok) return id;
    auto record = SymbolTableRecord::create(kind);
    record->setName(name);
    for (const Tag& t : extra) record->setString({record->recordSubclass(), t.code}, t.text());
    table.addRecord(std::move(record), &id);
    return id;
}

void ensureBlockMarkers(Database& db, ObjectId blockId) {
    auto* block = &structural<BlockTableRecord>(db, blockId, "a record of the block table");
    if (!block->blockBeginId().isNull()) return;
    auto begin = createNewObject("BLOCK");
    begin->setString({"AcDbBlockBegin", 2}, block->name());
    begin->setString({"AcDbBlockBegin", 3}, block->name());
    if (block->name() == "*Paper_Space") begin->setInt({"AcDbEntity", 67}, 1);
    auto end = createNewObject("ENDBLK");
    if (block->name() == "*Paper_Space") end->setInt({"AcDbEntity", 67}, 1);
    ObjectId beginId, endId;
    db.addObject(std::move(begin), blockId, &beginId);
    db.addObject(std::move(end), blockId, &endId);
    block->attachMarkers(beginId, endId);
}

Dictionary& ensureRoot(Database& db) {
    if (db.namedObjectsDictionaryId().isNull()) {
        auto root = createNewObject("DICTIONARY");
        ObjectId id;
        db.addObject(std::move(root), {}, &id);
        db.setNamedObjectsDictionaryId(id);
    }
    return structural<Dictionary>(db, db.namedObjectsDictionaryId(), "the root dictionary");
}

// A dictionary entry of the root, made with the given type when missing.
ObjectId ensureEntry(Database& db, Dictionary& parent, std::string_view key, std::string_view type) {
    ObjectId id;
    if (parent.lookup(key, id) == Status::Ok) return id;
    auto object = createNewObject(type);
    db.addObject(std::move(object), parent.id(), &id);
    parent.wireEntry(key, id);
    return id;
}

void ensureLayout(Database& db, Dictionary& layouts, std::string_view name, ObjectId blockId, int tabOrder) {
    ObjectId id;
    if (layouts.lookup(name, id) == Status::Ok) return;
    id = ensureEntry(db, layouts, name, "LAYOUT");
    ObjectPtr<DbObject> layout;
    ObjectPtr<BlockTableRecord> block;
    if (openObject(layout, id, OpenMode::ForWrite) != Status::Ok ||
        openObject(block, blockId, OpenMode::ForWrite) != Status::Ok) {
        return;
    }
    layout->setString({"AcDbLayout", 1}, name);
    layout->setInt({"AcDbLayout", 70}, name == "Model" ? 1 : 0);
    layout->setInt({"AcDbLayout", 71}, tabOrder);
    layout->setId({"AcDbLayout", 330}, blockId);
    block->setLayoutId(id);
}

void setHeaderDefault(Database& db, std::string_view name, Tags values) {
    if (!db.headerVariable(name)) db.setHeaderVariable(name, std::move(values));
}

}  // namespace

std::string newGuid() {
    std::random_device device;
    std::mt19937_64 engine(device());
    std::uniform_int_distribution<int> digit(0, 15);
    const char* hex = "0123456789ABCDEF";
    std::string guid = "{";
    for (int i = 0; i < 32; ++i) {
        if (i == 8 || i == 12 || i == 16 || i == 20) guid += '-';
        int d = digit(engine);
        if (i == 12) d = 4;                 // version 4
        if (i == 16) d = 8 | (d & 3);       // variant
        guid += hex[d];
    }
    return guid + "}";
}

void completeDrawing(Database& db) {
    for (const TableKind kind : kAllTables) ensureTable(db, kind);
    ensureRecord(db, TableKind::AppId, "ACAD");
    ensureRecord(db, TableKind::Linetype, "ByBlock");
    ensureRecord(db, TableKind::Linetype, "ByLayer");
    ensureRecord(db, TableKind::Linetype, "Continuous", {Tag(3, "Solid line")});
    ensureRecord(db, TableKind::Layer, "0");
    ensureRecord(db, TableKind::TextStyle, "Standard", {Tag(3, "txt")});
    ensureRecord(db, TableKind::DimStyle, "Standard");
    ensureRecord(db, TableKind::Viewport, "*Active");
    const ObjectId model = ensureRecord(db, TableKind::Block, "*Model_Space");
    const ObjectId paper = ensureRecord(db, TableKind::Block, "*Paper_Space");
    ensureBlockMarkers(db, model);
    ensureBlockMarkers(db, paper);
    for (const ObjectId& id : structural<SymbolTable>(db, db.blockTableId(), "the block table").records()) {
        ensureBlockMarkers(db, id);
    }

    Dictionary& root = ensureRoot(db);
    const auto rootDictionary = [&](std::string_view key) -> Dictionary& {
        return structural<Dictionary>(db, ensureEntry(db, root, key, "DICTIONARY"),
                                      "the " + std::string(key) + " entry of the root dictionary");
    };
    ensureEntry(db, root, "ACAD_GROUP", "DICTIONARY");
    auto& layouts = rootDictionary("ACAD_LAYOUT");
    ensureLayout(db, layouts, "Model", model, 0);
    ensureLayout(db, layouts, "Layout1", paper, 1);
    auto& styles = rootDictionary("ACAD_MLEADERSTYLE");
    const bool hadStandardMleader = styles.has("Standard");
    const ObjectId standardMleader = ensureEntry(db, styles, "Standard", "MLEADERSTYLE");
    if (ObjectPtr<DbObject> style; !hadStandardMleader && openObject(style, standardMleader, OpenMode::ForWrite) == Status::Ok) {
        {
            style->setId({"AcDbMLeaderStyle", 340}, db.recordId(TableKind::Linetype, "ByBlock"));
            style->setId({"AcDbMLeaderStyle", 342}, db.recordId(TableKind::TextStyle, "Standard"));
        }
    }
    auto& tableStyles = rootDictionary("ACAD_TABLESTYLE");
    ensureEntry(db, tableStyles, "Standard", "TABLESTYLE");
    auto& scales = rootDictionary("ACAD_SCALELIST");
    if (scales.entries().empty()) {
        int index = 0;
        for (const auto& row : kDefaultScales) {
            char key[16];
            std::snprintf(key, sizeof key, "A%d", index);
            DbObject* scale = db.objectAt(ensureEntry(db, scales, key, "SCALE"));
            scale->rawState().tags = {Tag(100, "AcDbScale"), Tag(70, 0), Tag(300, std::string(row[0])),
                                      Tag(140, std::stod(std::string(row[1]))), Tag(141, std::stod(std::string(row[2]))),
                                      Tag(290, index == 0 ? 1 : 0)};
            ++index;
        }
    }

    setHeaderDefault(db, "$INSBASE", {Tag(10, 0.0), Tag(20, 0.0), Tag(30, 0.0)});
    setHeaderDefault(db, "$EXTMIN", {Tag(10, 0.0), Tag(20, 0.0), Tag(30, 0.0)});
    setHeaderDefault(db, "$EXTMAX", {Tag(10, 0.0), Tag(20, 0.0), Tag(30, 0.0)});
    setHeaderDefault(db, "$LIMMIN", {Tag(10, 0.0), Tag(20, 0.0)});
    setHeaderDefault(db, "$LIMMAX", {Tag(10, 420.0), Tag(20, 297.0)});
    setHeaderDefault(db, "$LTSCALE", {Tag(40, 1.0)});
    setHeaderDefault(db, "$MSLTSCALE", {Tag(70, 1)});
    setHeaderDefault(db, "$PSLTSCALE", {Tag(70, 1)});
    setHeaderDefault(db, "$TILEMODE", {Tag(70, 1)});
    setHeaderDefault(db, "$CLAYER", {Tag(8, "0")});
    setHeaderDefault(db, "$CELTYPE", {Tag(6, "ByLayer")});
    setHeaderDefault(db, "$CECOLOR", {Tag(62, 256)});
    setHeaderDefault(db, "$CELTSCALE", {Tag(40, 1.0)});
    setHeaderDefault(db, "$TEXTSTYLE", {Tag(7, "Standard")});
    setHeaderDefault(db, "$DIMSTYLE", {Tag(2, "Standard")});
    setHeaderDefault(db, "$CMLEADERSTYLE", {Tag(340, static_cast<std::int64_t>(standardMleader.handle()))});
    setHeaderDefault(db, "$CANNOSCALE", {Tag(1, "1:1")});
    setHeaderDefault(db, "$MEASUREMENT", {Tag(70, 1)});
    setHeaderDefault(db, "$LUNITS", {Tag(70, 2)});
    setHeaderDefault(db, "$INSUNITS", {Tag(70, 4)});
    setHeaderDefault(db, "$UCSORG", {Tag(10, 0.0), Tag(20, 0.0), Tag(30, 0.0)});
    setHeaderDefault(db, "$UCSXDIR", {Tag(10, 1.0), Tag(20, 0.0), Tag(30, 0.0)});
    setHeaderDefault(db, "$UCSYDIR", {Tag(10, 0.0), Tag(20, 1.0), Tag(30, 0.0)});
    setHeaderDefault(db, "$PUCSORG", {Tag(10, 0.0), Tag(20, 0.0), Tag(30, 0.0)});
    setHeaderDefault(db, "$PUCSXDIR", {Tag(10, 1.0), Tag(20, 0.0), Tag(30, 0.0)});
    setHeaderDefault(db, "$PUCSYDIR", {Tag(10, 0.0), Tag(20, 1.0), Tag(30, 0.0)});
    setHeaderDefault(db, "$FINGERPRINTGUID", {Tag(2, newGuid())});
    setHeaderDefault(db, "$VERSIONGUID", {Tag(2, newGuid())});
}

std::vector<Tags> classesToWrite(const Database& db) {
    std::vector<Tags> result = db.classes();
    const auto declared = [&](std::string_view name) {
        for (const Tags& cls : result) {
            for (const Tag& t : cls) {
                if (t.code == 1 && t.text() == name) return true;
            }
        }
        return false;
    };
    std::vector<bool> used(std::size(kClasses), false);
    for (std::uint32_t slot = 1; slot < db.slotCount(); ++slot) {
        const DbObject* object = db.objectAt(ObjectId(const_cast<Database*>(&db), slot));
        if (!object || object->isErased()) continue;
        for (std::size_t i = 0; i < std::size(kClasses); ++i) {
            if (kClasses[i].dxfName == object->dxfType()) used[i] = true;
        }
    }
    for (std::size_t i = 0; i < std::size(kClasses); ++i) {
        const ClassRow& row = kClasses[i];
        if (!used[i] || declared(row.dxfName)) continue;
        result.push_back({Tag(0, "CLASS"), Tag(1, std::string(row.dxfName)), Tag(2, std::string(row.cppName)),
                          Tag(3, std::string(row.application)), Tag(90, row.proxyFlags), Tag(91, 0),
                          Tag(280, 0), Tag(281, row.isEntity ? 1 : 0)});
    }
    return result;
}

std::unique_ptr<Database> Database::createNew(Units units) {
    auto db = std::make_unique<Database>();
    db->setHeaderString("$ACADVER", "AC1032");
    db->setHeaderString("$DWGCODEPAGE", "ANSI_1252", 3);
    completeDrawing(*db);
    db->setInsunits(units);
    if (units == Units::Meters) db->setHeaderPoint("$LIMMAX", {0.42, 0.297, 0}, false);
    return db;
}

}  // namespace cad::db
