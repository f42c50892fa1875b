/*
 * Exercises the drawing database's object access rules: opening objects by id for read or write
 * through ObjectPtr, the conflicts and type checks openObject reports, symbol table names compared
 * without regard to case, undo through Transaction including nesting, and named dictionaries
 * holding typed Xrecord data. Each test starts from Database::createNew, and most add layers with
 * addLayer. Several checks depend on an ObjectPtr being closed, either explicitly or at the end of
 * its scope, before the same object is opened again in a conflicting mode.
 */
#include <gtest/gtest.h>

#include "cad/db/block.h"
#include "cad/db/database.h"
#include "cad/db/dictionary.h"
#include "cad/db/factory.h"
#include "cad/db/layer.h"
#include "cad/db/transaction.h"

using namespace cad::db;

namespace {

// Adds a layer record to db's layer table and returns its id. It uses EXPECT rather than ASSERT
// because gtest's ASSERT macros only work in functions returning void. The table pointer closes
// when this returns, so callers can open the table for write again.
ObjectId addLayer(Database& db, std::string_view name) {
    ObjectPtr<SymbolTable> table;
    EXPECT_EQ(openObject(table, db.layerTableId(), OpenMode::ForWrite), Status::Ok);
    auto layer = SymbolTableRecord::create(TableKind::Layer);
    EXPECT_EQ(layer->setName(name), Status::Ok);
    ObjectId id;
    EXPECT_EQ(table->add(std::move(layer), &id), Status::Ok);
    return id;
}

}  // namespace

TEST(OpenClose, WriteNeedsAWriteOpen) {
    auto db = Database::createNew();
    const ObjectId id = addLayer(*db, "A");
    ObjectPtr<LayerTableRecord> layer;
    ASSERT_EQ(openObject(layer, id, OpenMode::ForRead), Status::Ok);
    // A read open refuses writes, and upgradeOpen then switches the same pointer to write without
    // closing it.
    EXPECT_EQ(layer->setIsLocked(true), Status::NotOpenForWrite);
    ASSERT_EQ(layer.upgradeOpen(), Status::Ok);
    EXPECT_EQ(layer->setIsLocked(true), Status::Ok);
    // Without this close, the write open below would conflict with the open this pointer still
    // holds.
    layer.close();
    EXPECT_FALSE(layer);
    // Closed exactly once: a fresh write open succeeds.
    ASSERT_EQ(openObject(layer, id, OpenMode::ForWrite), Status::Ok);
    EXPECT_TRUE(layer->isLocked());
}

TEST(OpenClose, ConflictingOpensAreRefused) {
    auto db = Database::createNew();
    const ObjectId id = addLayer(*db, "A");
    ObjectPtr<LayerTableRecord> reader, writer;
    ASSERT_EQ(openObject(reader, id, OpenMode::ForRead), Status::Ok);
    // A reader blocks a writer and, further down, a writer blocks a reader; the status names the
    // mode already held.
    EXPECT_EQ(openObject(writer, id, OpenMode::ForWrite), Status::WasOpenForRead);
    reader.close();
    ASSERT_EQ(openObject(writer, id, OpenMode::ForWrite), Status::Ok);
    EXPECT_EQ(openObject(reader, id, OpenMode::ForRead), Status::WasOpenForWrite);
    ObjectPtr<BlockTableRecord> wrongType;
    writer.close();
    // The id is valid but names a layer, so opening it as a block table record fails on type.
    EXPECT_EQ(openObject(wrongType, id, OpenMode::ForRead), Status::WrongObjectType);
    // A default-constructed ObjectId is null and gives NullObjectId rather than a type or mode
    // error.
    EXPECT_EQ(openObject(wrongType, ObjectId(), OpenMode::ForRead), Status::NullObjectId);
}

TEST(OpenClose, EntityOnLockedLayerIsNotOpenedForWrite) {
    auto db = Database::createNew();
    const ObjectId layerId = addLayer(*db, "Locked");
    // The line exists outside the database until appendEntity takes ownership of it and fills
    // lineId.
    auto line = createNew<Entity>("LINE");
    ASSERT_TRUE(line);
    ASSERT_EQ(line->setLayer("Locked"), Status::Ok);
    ObjectId lineId;
    {
        ObjectPtr<BlockTableRecord> model;
        ASSERT_EQ(openObject(model, db->modelSpaceId(), OpenMode::ForWrite), Status::Ok);
        ASSERT_EQ(model->appendEntity(std::move(line), &lineId), Status::Ok);
        ObjectPtr<Entity> resident;
        ASSERT_EQ(openObject(resident, lineId, OpenMode::ForWrite), Status::Ok);
        // A layer name with no record in the layer table is refused.
        EXPECT_EQ(resident->setLayer("Missing"), Status::KeyNotFound);
    }
    {
        ObjectPtr<LayerTableRecord> layer;
        ASSERT_EQ(openObject(layer, layerId, OpenMode::ForWrite), Status::Ok);
        // The line is closed at this point, because its scope ended above; the status of the lock
        // is not checked.
        layer->setIsLocked(true);
    }
    ObjectPtr<Entity> entity;
    // With its layer locked, the entity can still be read but can be neither opened for write nor
    // upgraded to write.
    EXPECT_EQ(openObject(entity, lineId, OpenMode::ForWrite), Status::OnLockedLayer);
    EXPECT_EQ(openObject(entity, lineId, OpenMode::ForRead), Status::Ok);
    EXPECT_EQ(entity.upgradeOpen(), Status::OnLockedLayer);
}

TEST(SymbolTable, NamesAreUniqueWithoutRegardToCase) {
    auto db = Database::createNew();
    const ObjectId a = addLayer(*db, "Kóty");
    // Case folding covers non-ASCII letters, so KÓTY finds the record added as Kóty.
    EXPECT_EQ(db->recordId(TableKind::Layer, "KÓTY"), a);
    ObjectPtr<SymbolTable> table;
    ASSERT_EQ(openObject(table, db->layerTableId(), OpenMode::ForWrite), Status::Ok);
    auto twin = SymbolTableRecord::create(TableKind::Layer);
    twin->setName("kóty");
    // A name that differs only in case counts as a duplicate.
    EXPECT_EQ(table->add(std::move(twin)), Status::DuplicateRecordName);
    // The table must be closed before addLayer opens it for write again.
    table.close();

    const ObjectId b = addLayer(*db, "B");
    ObjectPtr<LayerTableRecord> layer;
    ASSERT_EQ(openObject(layer, b, OpenMode::ForWrite), Status::Ok);
    EXPECT_EQ(static_cast<int>(layer->setName("KÓTY")), 95);
    // A name containing '<' is refused.
    EXPECT_EQ(layer->setName("bad<name"), Status::InvalidSymbolTableName);
    // Renaming also updates the table's lookup: the new name is found in any case, and the old one
    // is no longer found.
    EXPECT_EQ(layer->setName("C"), Status::Ok);
    EXPECT_EQ(db->recordId(TableKind::Layer, "c"), b);
    EXPECT_TRUE(db->recordId(TableKind::Layer, "B").isNull());
}

TEST(Transaction, AbortRestoresChangesAndRemovesCreatedObjects) {
    auto db = Database::createNew();
    const ObjectId layerId = addLayer(*db, "A");
    {
        // Leaving this scope without commit aborts the transaction, which undoes changes made
        // while it was active.
        Transaction tx(*db);
        LayerTableRecord* layer = nullptr;
        ASSERT_EQ(tx.getObject(layer, layerId, OpenMode::ForWrite), Status::Ok);
        layer->setColor(Color::fromIndex(1));
        layer->setName("Renamed");
        // This layer is added through a plain open, not through tx, yet the abort still removes
        // it.
        addLayer(*db, "New");
        // No commit: the scope aborts.
    }
    EXPECT_TRUE(db->recordId(TableKind::Layer, "New").isNull());
    EXPECT_TRUE(db->recordId(TableKind::Layer, "Renamed").isNull());
    ObjectPtr<LayerTableRecord> layer;
    ASSERT_EQ(openObject(layer, layerId, OpenMode::ForRead), Status::Ok);
    EXPECT_EQ(layer->name(), "A");
    // The name returns to A and the colour to 7, the value a fresh layer has, since addLayer sets
    // no colour.
    EXPECT_EQ(layer->color().index, 7);
    EXPECT_FALSE(layer->isWriteEnabled());
}

TEST(Transaction, InnerAbortKeepsOuterChanges) {
    auto db = Database::createNew();
    const ObjectId layerId = addLayer(*db, "A");
    Transaction outer(*db);
    LayerTableRecord* layer = nullptr;
    // The raw pointer stays valid for as long as outer is active; the inner transactions do not
    // close it.
    ASSERT_EQ(outer.getObject(layer, layerId, OpenMode::ForWrite), Status::Ok);
    layer->setColor(Color::fromIndex(2));
    {
        Transaction inner(*db);
        LayerTableRecord* again = nullptr;
        ASSERT_EQ(inner.getObject(again, layerId, OpenMode::ForWrite), Status::Ok);
        again->setColor(Color::fromIndex(3));
        // The inner abort undoes only what was changed while inner was active, so the colour
        // returns to 2, not 7.
        EXPECT_EQ(inner.abort(), Status::Ok);
    }
    EXPECT_EQ(layer->color().index, 2);
    {
        Transaction inner(*db);
        // The write goes through outer's pointer. inner's commit keeps the change, but only as far
        // as outer: outer's abort below still undoes it.
        layer->setColor(Color::fromIndex(4));
        EXPECT_EQ(inner.commit(), Status::Ok);
    }
    EXPECT_EQ(layer->color().index, 4);
    // The outer abort reverts everything since it began, including what the committed inner
    // transaction kept, back to 7.
    EXPECT_EQ(outer.abort(), Status::Ok);
    ObjectPtr<LayerTableRecord> check;
    ASSERT_EQ(openObject(check, layerId, OpenMode::ForRead), Status::Ok);
    EXPECT_EQ(check->color().index, 7);
}

TEST(Dictionary, ExtensionRecordsKeepTypedValues) {
    auto db = Database::createNew();
    ObjectId dictId;
    // true allows the dictionary to be created; the call below passes false, so it only looks up,
    // and it finds the dictionary even though the case differs.
    ASSERT_EQ(getOrCreateDictionary(db->namedObjectsDictionaryId(), "TORUTILS", true, dictId), Status::Ok);
    ObjectId again;
    ASSERT_EQ(getOrCreateDictionary(db->namedObjectsDictionaryId(), "torutils", false, again), Status::Ok);
    EXPECT_EQ(again, dictId);

    // One DXF value of each kind: a string (1), a real (40), integers under 70 and 90, where 70000
    // does not fit 16 bits, and a point split over 10/20/30.
    const cad::dxf::Tags values{{1, "Příliš"}, {40, 2.5}, {70, 3}, {90, 70000}, {10, 1.0}, {20, 2.0}, {30, 3.0}};
    {
        ObjectPtr<Dictionary> dict;
        ASSERT_EQ(openObject(dict, dictId, OpenMode::ForWrite), Status::Ok);
        auto record = createNew<Xrecord>("XRECORD");
        ASSERT_EQ(record->setData(values), Status::Ok);
        // setAt takes ownership of the record. The scope closes the write-open dictionary before
        // it is opened for read below.
        ASSERT_EQ(dict->setAt("Glob_prepinace", std::move(record)), Status::Ok);
    }
    ObjectPtr<Dictionary> dict;
    ASSERT_EQ(openObject(dict, dictId, OpenMode::ForRead), Status::Ok);
    ObjectId recordId;
    // Dictionary keys are matched without regard to case, as symbol table names are.
    ASSERT_EQ(dict->getAt("GLOB_PREPINACE", recordId), Status::Ok);
    ObjectPtr<Xrecord> record;
    ASSERT_EQ(openObject(record, recordId, OpenMode::ForRead), Status::Ok);
    // The values read back compare equal tag by tag, including the kind of each value.
    EXPECT_EQ(record->data(), values);
    EXPECT_EQ(dict->getAt("missing", recordId), Status::KeyNotFound);
}
