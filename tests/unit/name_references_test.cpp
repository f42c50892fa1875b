// Renaming a layer, linetype, text style or dimension style takes along what
// names it: entity fields, layer linetypes and the header's current records.
#include <gtest/gtest.h>

#include "cad/db/block.h"
#include "cad/db/database.h"
#include "cad/db/entity.h"
#include "cad/db/factory.h"
#include "cad/db/layer.h"
#include "cad/db/symbol_table.h"
#include "cad/db/transaction.h"

using namespace cad::db;
using cad::dxf::Tag;
using cad::dxf::Tags;

namespace {

ObjectId addRecord(Database& db, TableKind kind, std::string_view name) {
    ObjectPtr<SymbolTable> table;
    EXPECT_EQ(openObject(table, db.tableId(kind), OpenMode::ForWrite), Status::Ok);
    auto record = SymbolTableRecord::create(kind);
    record->setName(name);
    ObjectId id;
    EXPECT_EQ(table->add(std::move(record), &id), Status::Ok);
    return id;
}

ObjectId addEntity(Database& db, std::string_view type, Tags tags) {
    auto entity = createNew<Entity>(type);
    *entity->mutableTags() = std::move(tags);
    ObjectPtr<BlockTableRecord> model;
    EXPECT_EQ(openObject(model, db.modelSpaceId(), OpenMode::ForWrite), Status::Ok);
    ObjectId id;
    EXPECT_EQ(model->appendEntity(std::move(entity), &id), Status::Ok);
    return id;
}

std::string fieldOf(ObjectId id, Field field) { return id.database()->objectAt(id)->getString(field); }

Status rename(ObjectId record, std::string_view name) {
    ObjectPtr<SymbolTableRecord> open;
    if (const Status s = openObject(open, record, OpenMode::ForWrite); s != Status::Ok) return s;
    return open->setName(name);
}

struct Drawing {
    std::unique_ptr<Database> db = Database::createNew();
    ObjectId linetype = addRecord(*db, TableKind::Linetype, "OLD_LT");
    ObjectId layer = addRecord(*db, TableKind::Layer, "Old_Layer");
    ObjectId textStyle = addRecord(*db, TableKind::TextStyle, "OLD_TS");
    ObjectId dimStyle = addRecord(*db, TableKind::DimStyle, "OLD_DS");
    ObjectId text = addEntity(*db, "TEXT",
                              {Tag(100, "AcDbEntity"), Tag(8, "OLD_LAYER"), Tag(6, "old_lt"), Tag(100, "AcDbText"),
                               Tag(10, 0.0), Tag(20, 0.0), Tag(30, 0.0), Tag(40, 2.5), Tag(1, "x"), Tag(7, "OLD_TS")});
    ObjectId mtext = addEntity(*db, "MTEXT",
                               {Tag(100, "AcDbEntity"), Tag(8, "0"), Tag(100, "AcDbMText"), Tag(10, 0.0),
                                Tag(20, 0.0), Tag(30, 0.0), Tag(40, 2.5), Tag(1, "y"), Tag(7, "old_ts")});
    ObjectId dimension = addEntity(*db, "DIMENSION",
                                   {Tag(100, "AcDbEntity"), Tag(8, "0"), Tag(100, "AcDbDimension"), Tag(2, "*D1"),
                                    Tag(10, 0.0), Tag(20, 0.0), Tag(30, 0.0), Tag(70, 0), Tag(3, "OLD_DS")});
    Drawing() {
        ObjectPtr<LayerTableRecord> open;
        EXPECT_EQ(openObject(open, layer, OpenMode::ForWrite), Status::Ok);
        EXPECT_EQ(open->setLinetype("OLD_LT"), Status::Ok);
        db->setHeaderString("$CLAYER", "Old_Layer", 8);
        db->setHeaderString("$CELTYPE", "OLD_LT", 6);
        db->setHeaderString("$TEXTSTYLE", "OLD_TS", 7);
        db->setHeaderString("$DIMSTYLE", "OLD_DS", 2);
    }
};

TEST(NameReferences, ARenamedRecordTakesAlongWhatNamesIt) {
    Drawing d;
    const Field entityLayer{"AcDbEntity", 8}, entityLinetype{"AcDbEntity", 6};
    const struct {
        ObjectId record;
        const char* newName;
        std::vector<std::pair<ObjectId, Field>> references;
        const char* header;
    } cases[] = {
        {d.layer, "New_Layer", {{d.text, entityLayer}}, "$CLAYER"},
        {d.linetype, "NEW_LT", {{d.text, entityLinetype}, {d.layer, {"AcDbLayerTableRecord", 6}}}, "$CELTYPE"},
        {d.textStyle, "NEW_TS", {{d.text, {"AcDbText", 7}}, {d.mtext, {"AcDbMText", 7}}}, "$TEXTSTYLE"},
        {d.dimStyle, "NEW_DS", {{d.dimension, {"AcDbDimension", 3}}}, "$DIMSTYLE"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(rename(c.record, c.newName), Status::Ok) << c.newName;
        for (const auto& [id, field] : c.references) EXPECT_EQ(fieldOf(id, field), c.newName) << c.newName;
        EXPECT_EQ(d.db->headerString(c.header), c.newName);
    }
    // What named another record stays.
    EXPECT_EQ(fieldOf(d.mtext, entityLayer), "0");
    EXPECT_EQ(fieldOf(d.dimension, {"AcDbDimension", 2}), "*D1");
}

TEST(NameReferences, AnAbortedRenameRestoresTheReferences) {
    Drawing d;
    {
        Transaction tr(*d.db);
        SymbolTableRecord* layer = nullptr;
        ASSERT_EQ(tr.getObject(layer, d.layer, OpenMode::ForWrite), Status::Ok);
        ASSERT_EQ(layer->setName("Renamed"), Status::Ok);
        EXPECT_EQ(fieldOf(d.text, {"AcDbEntity", 8}), "Renamed");
    }
    EXPECT_EQ(dynamic_cast<const SymbolTableRecord*>(d.db->objectAt(d.layer))->name(), "Old_Layer");
    EXPECT_EQ(fieldOf(d.text, {"AcDbEntity", 8}), "OLD_LAYER");
}

}  // namespace
