#include "cad/db/side_database.h"

#include <system_error>

#include "cad/db/block.h"
#include "cad/db/clone.h"
#include "cad/db/factory.h"
#include "cad/db/symbol_table.h"
#include "cad/db/transaction.h"
#include "cad/dxf/dxf_file.h"

namespace cad::db {

namespace {

void say(std::string* why, std::string text) {
    if (why) *why = std::move(text);
}

constexpr std::string_view kBegin = "AcDbBlockBegin";

}  // namespace

Status readDrawingFile(const std::filesystem::path& path, std::unique_ptr<Database>& out, std::string* why) {
    out.reset();
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        say(why, "the drawing " + path.string() + " does not exist");
        return Status::FileNotFound;
    }
    try {
        out = dxf::readDxf(path);
    } catch (const dxf::DxfError& e) {
        say(why, path.string() + ": " + e.what());
        return Status::InvalidDxf;
    } catch (const std::exception& e) {
        say(why, e.what());
        return Status::FileAccessError;
    }
    return Status::Ok;
}

Status saveDatabase(const Database& db, const std::filesystem::path& path, std::string* why) {
    try {
        dxf::writeDxf(db, path);
    } catch (const std::exception& e) {
        say(why, e.what());
        return Status::FileAccessError;
    }
    return Status::Ok;
}

Status addBlockDefinition(Database& db, std::string_view name, int flags, const Point3d& origin, ObjectId& blockId) {
    blockId = db.recordId(TableKind::Block, name);
    if (!blockId.isNull()) return Status::DuplicateRecordName;
    if (!isValidSymbolName(name)) return Status::InvalidSymbolTableName;
    ObjectPtr<SymbolTable> table;
    if (const Status s = openObject(table, db.blockTableId(), OpenMode::ForWrite); s != Status::Ok) return s;
    auto record = SymbolTableRecord::create(TableKind::Block);
    if (!record) return Status::NotApplicable;
    if (const Status s = record->setName(name); s != Status::Ok) return s;
    if (const Status s = table->add(std::move(record), &blockId); s != Status::Ok) return s;

    auto begin = createNewObject("BLOCK");
    begin->setString({kBegin, 2}, name);
    begin->setString({kBegin, 3}, name);
    begin->setInt({kBegin, 70}, flags);
    begin->setPoint({kBegin, 10}, origin);
    auto end = createNewObject("ENDBLK");
    ObjectId beginId, endId;
    if (const Status s = db.addObject(std::move(begin), blockId, &beginId); s != Status::Ok) return s;
    if (const Status s = db.addObject(std::move(end), blockId, &endId); s != Status::Ok) return s;
    static_cast<BlockTableRecord*>(db.objectAt(blockId))->attachMarkers(beginId, endId);
    return Status::Ok;
}

Status insertAsBlock(Database& target, const Database& source, std::string_view blockName, ObjectId& blockId) {
    blockId = target.recordId(TableKind::Block, blockName);
    if (!blockId.isNull()) return Status::DuplicateRecordName;
    const auto* model = dynamic_cast<const BlockTableRecord*>(source.objectAt(source.modelSpaceId()));
    if (!model) return Status::InvalidInput;

    // Everything made here goes again if a step fails.
    Transaction tr(target);
    const int flags = model->hasAttributeDefinitions() ? kBlockHasAttributes : 0;
    if (const Status s = addBlockDefinition(target, blockName, flags, source.headerPoint("$INSBASE"), blockId);
        s != Status::Ok) {
        return s;
    }
    if (ObjectPtr<BlockTableRecord> block; openObject(block, blockId, OpenMode::ForWrite) == Status::Ok) {
        block->setBlockInsertUnits(static_cast<int>(source.insunits()));
    }
    Cloner cloner(source, target);
    for (const ObjectId& entity : model->entityIds()) {
        if (const Status s = cloner.cloneEntity(entity, blockId); s != Status::Ok) return s;
    }
    if (const Status s = cloner.finish(); s != Status::Ok) return s;
    return tr.commit();
}

}  // namespace cad::db
