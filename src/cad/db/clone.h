// Deep cloning between drawings: entities with what they own, and the symbols
// and named objects they refer to, with every handle remapped into the target.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "cad/db/database.h"
#include "cad/dxf/tag.h"

namespace cad::db {

// How the symbols (layers, linetypes, text and dimension styles, blocks) of the
// source map onto the target.
enum class SymbolRule {
    // Same names; a record the target already has is used as it is (inserting a drawing).
    UseExisting,
    // Records named "PREFIX|name", flagged as dependent on a resolved external
    // reference, and refreshed from the source when the target has them already.
    Dependent,
};

// True for the group codes whose values are handles of other objects.
bool isHandleCode(int code);

// Clones in two steps: the clone calls copy objects (new handles in the
// target) and note what they became; finish() then rewrites the handles and
// names of every copy, finding or copying the symbols and named objects they
// refer to. Nothing the copies hold points into the source after finish().
class Cloner {
public:
    Cloner(const Database& source, Database& target, SymbolRule rule = SymbolRule::UseExisting,
           std::string prefix = {});

    // Copies a source entity, with its attributes or vertices, extension
    // dictionary and XDATA, to the end of a block of the target that the
    // caller has made in this clone (it is wired without a write open).
    Status cloneEntity(ObjectId sourceEntity, ObjectId targetBlock, ObjectId* clone = nullptr);
    // The target's record for a source symbol table record: the one of the
    // same (mapped) name, or a copy. Block definitions come with their entities.
    Status cloneSymbol(ObjectId sourceRecord, ObjectId& targetRecord);
    // Rewrites the handles and names of everything copied; the first failure.
    Status finish();

    // The name a source symbol has in the target.
    std::string targetName(TableKind kind, std::string_view name) const;
    // What each cloned or matched source object became, by source handle.
    const std::unordered_map<std::uint64_t, ObjectId>& idMap() const { return map_; }

private:
    using Adjust = std::function<void(dxf::Tags&)>;
    struct Work {
        ObjectId source;
        ObjectId target;
        bool isNew = true;  // made by this clone; otherwise refreshed through a write open
        Adjust adjust;      // applied after the translation (names, flags)
    };

    ObjectId copyObject(const DbObject& source, ObjectId owner, bool entity, Adjust adjust = {});
    void copyOwned(const DbObject& source, DbObject& copy);
    Status cloneBlock(const DbObject& source, ObjectId& out);
    Status addRecord(TableKind kind, std::unique_ptr<DbObject> record, ObjectId& id);
    std::string uniqueAnonymousName(char letter) const;

    void translate(const DbObject& source, dxf::Tags& tags);
    void translateXData(dxf::Tags& xdata);
    std::int64_t translateHandle(std::int64_t handle);
    std::string translateName(TableKind kind, const std::string& name);
    ObjectId namedObjectFor(ObjectId sourceId);
    Status apply(const Work& work, dxf::Tags tags, dxf::Tags xdata);
    void fail(Status status) {
        if (status_ == Status::Ok) status_ = status;
    }

    const Database& source_;
    Database& target_;
    SymbolRule rule_;
    std::string prefix_;
    std::unordered_map<std::uint64_t, ObjectId> map_;  // source handle -> target object
    std::vector<Work> work_;
    Status status_ = Status::Ok;
};

}  // namespace cad::db
