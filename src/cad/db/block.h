// Block table records: model space, layouts, block definitions and external references.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "cad/db/entity.h"
#include "cad/db/symbol_table.h"

namespace cad::db {

// Flags of the BLOCK entity.
enum BlockFlags : int {
    kBlockAnonymous = 1,
    kBlockHasAttributes = 2,
    kBlockExternal = 4,
    kBlockOverlay = 8,
    kBlockDependent = 16,
    kBlockResolved = 32,
};

class BlockTableRecord : public SymbolTableRecord {
public:
    BlockTableRecord() : SymbolTableRecord("BLOCK_RECORD", "AcDbBlockTableRecord") {}

    // Renames the record together with its BLOCK entity.
    Status setName(std::string_view name) override;

    // The entities of the block, in drawing order.
    std::vector<ObjectId> entityIds(bool includeErased = false) const;
    // Makes the entity resident in this block. Needs the block open for write.
    Status appendEntity(std::unique_ptr<Entity> entity, ObjectId* id = nullptr);

    ObjectId blockBeginId() const { return state().head; }
    ObjectId blockEndId() const { return state().tail; }

    Point3d origin() const;
    Status setOrigin(const Point3d& origin);
    int blockFlags() const;
    Status setBlockFlags(int flags);
    bool isLayout() const;
    bool isAnonymous() const { return (blockFlags() & kBlockAnonymous) != 0; }
    bool hasAttributeDefinitions() const;
    bool isFromExternalReference() const { return (blockFlags() & kBlockExternal) != 0; }
    bool isOverlaid() const { return (blockFlags() & kBlockOverlay) != 0; }
    std::string pathName() const;
    Status setPathName(std::string_view path);
    std::string comments() const;

    ObjectId layoutId() const { return getId(field(340)); }
    Status setLayoutId(ObjectId layout) { return setId(field(340), layout); }
    // The units of the block's geometry (INSUNITS numbering).
    int blockInsertUnits() const { return static_cast<int>(getInt(field(70), 0)); }
    Status setBlockInsertUnits(int units) { return setInt(field(70), units); }

    // Every block reference (INSERT) of this block in the drawing.
    std::vector<ObjectId> blockReferenceIds() const;

    // Reader and new-drawing support: the BLOCK and ENDBLK entities and the entity list.
    void attachMarkers(ObjectId begin, ObjectId end);
    void attachEntity(ObjectId entity);

private:
    Status changeBegin(const std::function<void(DbObject&)>& change);
};

}  // namespace cad::db
