/*
 * Copies objects from one database into another in two passes. The clone calls create each copy
 * with the source's raw tags, map the source handle to the new id in map_ and queue a Work item.
 * copyOwned then recurses into children, the tail, the extension dictionary and handle-owned
 * objects. finish() rebuilds each queued copy's tags from its source: it remaps handles through
 * map_ and rewrites symbol names through kNameReferences, copying any symbol or named object not
 * yet mapped, which queues more work. cloneSymbol and translateHandle check map_ first, so
 * recursion through references ends, and the first failure is kept in status_.
 */
#include "cad/db/clone.h"

#include <algorithm>

#include "cad/db/block.h"
#include "cad/db/dictionary.h"
#include "cad/db/factory.h"
#include "cad/db/names.h"
#include "cad/db/symbol_table.h"

namespace cad::db {

using dxf::Tag;
using dxf::Tags;

namespace {

// References by name: the code of a type that names a record of a table.
// An empty type stands for every entity (in its common AcDbEntity part).
struct NameReference {
    // Empty for the common part of any entity; otherwise compared with the object's DXF type,
    // which can also be a record type such as LAYER.
    std::string_view type;
    int code;
    TableKind table;
};
// Example: a TEXT entity's 7 "Notes" becomes the target's name for that style, "X|Notes" under
// Dependent with prefix "X".
constexpr NameReference kNameReferences[] = {
    {"", 8, TableKind::Layer},          {"", 6, TableKind::Linetype},
    {"TEXT", 7, TableKind::TextStyle},  {"ATTRIB", 7, TableKind::TextStyle},
    {"ATTDEF", 7, TableKind::TextStyle}, {"MTEXT", 7, TableKind::TextStyle},
    {"INSERT", 2, TableKind::Block},    {"DIMENSION", 2, TableKind::Block},
    {"DIMENSION", 3, TableKind::DimStyle}, {"LEADER", 3, TableKind::DimStyle},
    {"TOLERANCE", 3, TableKind::DimStyle}, {"LAYER", 6, TableKind::Linetype},
};

// Symbols every drawing has under the same name: never prefixed.
bool isSharedName(TableKind kind, std::string_view name) {
    switch (kind) {
        // "0" is compared exactly; Defpoints and the three linetypes go through sameName.
        case TableKind::Layer: return name == "0" || sameName(name, "Defpoints");
        case TableKind::Linetype:
            return sameName(name, "ByBlock") || sameName(name, "ByLayer") || sameName(name, "Continuous");
        // Any block name starting with '*' is treated as shared, so targetName never prefixes it;
        // cloneBlock renames anonymous blocks itself.
        case TableKind::Block: return !name.empty() && name.front() == '*';
        default: return false;
    }
}

// Only these five kinds get the Dependent prefix; any other table kind keeps its names.
bool isPrefixedKind(TableKind kind) {
    return kind == TableKind::Layer || kind == TableKind::Linetype || kind == TableKind::TextStyle ||
           kind == TableKind::DimStyle || kind == TableKind::Block;
}

bool isLayoutName(std::string_view name) {
    const std::string folded = foldName(name);
    return folded.rfind("*model_space", 0) == 0 || folded.rfind("*paper_space", 0) == 0;
}

// Replaces only the first tag with the code; when no tag has it, nothing is added.
void setFirst(Tags& tags, int code, const Tag& value) {
    for (Tag& t : tags) {
        if (t.code == code) {
            t = value;
            return;
        }
    }
}

// The tags of an entity's common part: up to the second subclass marker (all of an R12 entity).
std::pair<std::size_t, std::size_t> commonPart(const Tags& tags) {
    // Example: codes [5, 330, 100, 8, 100, 10] put markers at 2 and 4, giving {0, 4}, so the 8 at
    // index 3 is common.
    std::size_t markers = 0;
    for (std::size_t i = 0; i < tags.size(); ++i) {
        if (tags[i].code == 100 && ++markers == 2) return {0, i};
    }
    return {0, tags.size()};
}

const SymbolTable* tableOf(const Database& db, const DbObject& record) {
    return dynamic_cast<const SymbolTable*>(db.objectAt(record.ownerId()));
}

}  // namespace

// DXF handle codes; translate() remaps each integer tag that carries one of them.
bool isHandleCode(int code) {
    return (code >= 320 && code <= 369) || (code >= 390 && code <= 399) || code == 480 || code == 481;
}

Cloner::Cloner(const Database& source, Database& target, SymbolRule rule, std::string prefix)
    : source_(source), target_(target), rule_(rule), prefix_(std::move(prefix)) {
    // Mapping the source root dictionary onto the target's means references to it, and the walk in
    // namedObjectFor, stop there instead of copying it.
    map_[source.namedObjectsDictionaryId().handle()] = target.namedObjectsDictionaryId();
}

std::string Cloner::targetName(TableKind kind, std::string_view name) const {
    // Example: with prefix "X" under Dependent, layer "Walls" becomes "X|Walls" while "0" and
    // "*U2" stay; under UseExisting every name is kept.
    if (rule_ != SymbolRule::Dependent || !isPrefixedKind(kind) || isSharedName(kind, name)) return std::string(name);
    return prefix_ + "|" + std::string(name);
}

ObjectId Cloner::copyObject(const DbObject& source, ObjectId owner, bool entity, Adjust adjust) {
    std::unique_ptr<DbObject> object = createObject(source.dxfType(), entity);
    // The source's tags for now: finish() translates them.
    object->rawState().tags = source.tags();
    ObjectId id;
    if (const Status s = target_.addObject(std::move(object), owner, &id); s != Status::Ok) {
        // The failure is kept in status_, and the null id tells callers nothing was made.
        fail(s);
        return {};
    }
    // Recorded before copyOwned runs, so its map check treats this object as already copied.
    map_[source.handle()] = id;
    work_.push_back({source.id(), id, true, std::move(adjust)});
    copyOwned(source, *target_.objectAt(id));
    return id;
}

void Cloner::copyOwned(const DbObject& source, DbObject& copy) {
    const ObjectState& state = source.state();
    // Children and markers that are missing or erased in the source are skipped.
    const auto live = [&](ObjectId id) { return source_.objectAt(id) && !id.isErased(); };
    for (const ObjectId& child : state.children) {
        if (!live(child)) continue;
        const ObjectId made = copyObject(*source_.objectAt(child), copy.id(), true);
        if (!made.isNull()) copy.rawState().children.push_back(made);
    }
    if (live(state.tail)) copy.rawState().tail = copyObject(*source_.objectAt(state.tail), copy.id(), true);
    if (live(state.extensionDictionary)) {
        copy.rawState().extensionDictionary = copyObject(*source_.objectAt(state.extensionDictionary), copy.id(), false);
    }
    // Objects the source owns through its handles: the entries of a dictionary, hard-owned objects.
    const bool dictionary = dynamic_cast<const Dictionary*>(&source) != nullptr;
    for (const Tag& tag : source.tags()) {
        // Only 360, and 350 inside a dictionary, count as ownership. An object is copied only if
        // the source is its owner and it is not already in map_. These copies are not added to the
        // copy's children; finish() reaches them through the remapped handles.
        if (!tag.isInteger() || !(tag.code == 360 || (dictionary && tag.code == 350))) continue;
        const ObjectId owned = source_.idFromHandle(static_cast<std::uint64_t>(tag.integer()));
        const DbObject* object = source_.objectAt(owned);
        if (!object || object->isErased() || object->ownerId() != source.id() || map_.count(object->handle())) continue;
        copyObject(*object, copy.id(), object->kind() == ObjectKind::Entity);
    }
}

Status Cloner::cloneEntity(ObjectId sourceEntity, ObjectId targetBlock, ObjectId* clone) {
    const DbObject* source = source_.objectAt(sourceEntity);
    auto* block = dynamic_cast<BlockTableRecord*>(target_.objectAt(targetBlock));
    if (!source || !block) return Status::NullObjectId;
    if (source->kind() != ObjectKind::Entity) return Status::WrongObjectType;
    const ObjectId made = copyObject(*source, targetBlock, true);
    // Returns the first recorded failure, which may come from an earlier call.
    if (made.isNull()) return status_;
    // Attached directly rather than through appendEntity, so no paper space flag is set; the copy
    // keeps the source's 67 tag.
    block->attachEntity(made);
    if (clone) *clone = made;
    return Status::Ok;
}

Status Cloner::addRecord(TableKind kind, std::unique_ptr<DbObject> object, ObjectId& id) {
    auto* table = dynamic_cast<SymbolTable*>(target_.objectAt(target_.tableId(kind)));
    auto* record = dynamic_cast<SymbolTableRecord*>(object.get());
    if (!table || !record) return Status::WrongObjectType;
    // Ownership moves from object to a pointer typed as the record it was cast to.
    object.release();
    std::unique_ptr<SymbolTableRecord> owned(record);
    if (!owned->name().empty()) return table->addRecord(std::move(owned), &id);
    // Shape-file styles have no name, so the table's name check does not apply.
    if (const Status s = target_.addObject(std::move(owned), table->id(), &id); s != Status::Ok) return s;
    table->attach(id);
    return Status::Ok;
}

Status Cloner::cloneSymbol(ObjectId sourceRecord, ObjectId& targetRecord) {
    targetRecord = {};
    const DbObject* source = source_.objectAt(sourceRecord);
    const auto* record = dynamic_cast<const SymbolTableRecord*>(source);
    const SymbolTable* table = record ? tableOf(source_, *record) : nullptr;
    if (!table) return Status::WrongObjectType;
    // Already mapped, including a record that is still being copied further up the call chain: the
    // same target is returned, which ends cycles.
    if (const auto it = map_.find(source->handle()); it != map_.end()) {
        targetRecord = it->second;
        return Status::Ok;
    }
    const TableKind kind = table->tableKind();
    if (kind == TableKind::Block) return cloneBlock(*source, targetRecord);

    const std::string name = record->name();
    const bool shapeFile = kind == TableKind::TextStyle && name.empty() && (record->flags() & 1);
    const std::string newName = targetName(kind, name);
    const bool dependent = newName != name;
    // Sets the first code 2 to the target name. For a prefixed record it also ORs 16 and 32 into
    // the first 70, the values block.h names dependent and resolved, so flags 0 become 48.
    // Shape-file styles are left as they are.
    const auto adjust = [newName, dependent, shapeFile](Tags& tags) {
        if (shapeFile) return;
        setFirst(tags, 2, Tag(2, newName));
        if (!dependent) return;
        for (Tag& t : tags) {
            if (t.code == 70) {
                t = Tag(70, t.integer() | 16 | 32);
                return;
            }
        }
    };
    ObjectId existing;
    if (shapeFile) {
        // An unnamed shape-file style is the one of the same file.
        const std::string font = record->getString(record->field(3));
        const auto* styles = dynamic_cast<const SymbolTable*>(target_.objectAt(target_.textStyleTableId()));
        // The loop does not stop at a match, so among several matching styles the last one wins.
        for (const ObjectId& id : styles ? styles->records() : std::vector<ObjectId>{}) {
            const auto* style = dynamic_cast<const SymbolTableRecord*>(target_.objectAt(id));
            if (style && style->name().empty() && (style->flags() & 1) && sameName(style->getString(style->field(3)), font)) {
                existing = id;
            }
        }
    } else {
        existing = target_.recordId(kind, newName);
    }
    if (!existing.isNull()) {
        map_[source->handle()] = existing;
        // Under Dependent an existing record is refreshed from the source through a write open;
        // under UseExisting it is used unchanged and nothing is queued.
        if (dependent) work_.push_back({sourceRecord, existing, false, adjust});
        targetRecord = existing;
        return Status::Ok;
    }

    std::unique_ptr<DbObject> copy = createObject(source->dxfType());
    copy->rawState().tags = source->tags();
    adjust(copy->rawState().tags);  // the name now, so that the table takes it
    ObjectId id;
    if (const Status s = addRecord(kind, std::move(copy), id); s != Status::Ok) return s;
    map_[source->handle()] = id;
    // finish() rebuilds the tags from the source, so the same adjust is queued to set the name
    // again.
    work_.push_back({sourceRecord, id, true, adjust});
    copyOwned(*source, *target_.objectAt(id));
    targetRecord = id;
    // status_ rather than Ok, so a failure while copying owned objects is reported here.
    return status_;
}

std::string Cloner::uniqueAnonymousName(char letter) const {
    // Example: source "*U7", with *U1 and *U2 taken in the target, becomes "*U3".
    for (int n = 1;; ++n) {
        const std::string name = std::string("*") + letter + std::to_string(n);
        if (target_.recordId(TableKind::Block, name).isNull()) return name;
    }
}

Status Cloner::cloneBlock(const DbObject& source, ObjectId& out) {
    const auto& block = static_cast<const BlockTableRecord&>(source);
    const std::string name = block.name();
    if (isLayoutName(name)) {
        // Layouts are never copied; their handles map onto the target's own.
        out = target_.recordId(TableKind::Block, name);
        if (!out.isNull()) map_[source.handle()] = out;
        // A layout missing from the target gives KeyNotFound and no mapping.
        return out.isNull() ? Status::KeyNotFound : Status::Ok;
    }
    const bool anonymous = name.size() > 1 && name.front() == '*';
    // An anonymous block always gets a fresh name and a new copy; a named one reuses a target
    // block of its mapped name.
    const std::string newName = anonymous ? uniqueAnonymousName(name[1]) : targetName(TableKind::Block, name);
    if (!anonymous) {
        out = target_.recordId(TableKind::Block, newName);
        // Reused as it is under either rule; unlike other symbols, an existing block is not
        // refreshed.
        if (!out.isNull()) {
            map_[source.handle()] = out;
            return Status::Ok;
        }
    }
    const auto adjustRecord = [newName](Tags& tags) {
        setFirst(tags, 2, Tag(2, newName));
        setFirst(tags, 340, Tag(340, 0));  // a definition has no layout
    };
    std::unique_ptr<DbObject> copy = createObject("BLOCK_RECORD");
    copy->rawState().tags = source.tags();
    adjustRecord(copy->rawState().tags);
    if (const Status s = addRecord(TableKind::Block, std::move(copy), out); s != Status::Ok) return s;
    // Mapped before its entities are cloned, so references to this block, including its own,
    // resolve to the new record.
    map_[source.handle()] = out;
    work_.push_back({source.id(), out, true, adjustRecord});

    auto* made = static_cast<BlockTableRecord*>(target_.objectAt(out));
    const auto adjustBegin = [newName](Tags& tags) {
        setFirst(tags, 2, Tag(2, newName));
        setFirst(tags, 3, Tag(3, newName));
    };
    const DbObject* begin = source_.objectAt(block.blockBeginId());
    const DbObject* end = source_.objectAt(block.blockEndId());
    if (!begin || !end) return Status::InvalidInput;
    // The BLOCK and ENDBLK copies are owned by the new record; adjustBegin writes the new name
    // into the BLOCK's 2 and 3.
    const ObjectId beginCopy = copyObject(*begin, out, true, adjustBegin);
    const ObjectId endCopy = copyObject(*end, out, true);
    made->attachMarkers(beginCopy, endCopy);
    // Non-erased entities in drawing order; the first failure stops the loop.
    for (const ObjectId& entity : block.entityIds()) {
        if (const Status s = cloneEntity(entity, out); s != Status::Ok) return s;
    }
    return status_;
}

std::string Cloner::translateName(TableKind kind, const std::string& name) {
    const ObjectId sourceRecord = source_.recordId(kind, name);
    // A name the source table lacks is kept as written.
    if (sourceRecord.isNull()) return name;
    ObjectId targetRecord;
    if (const Status s = cloneSymbol(sourceRecord, targetRecord); s != Status::Ok) {
        fail(s);
        return name;
    }
    const auto* record = dynamic_cast<const SymbolTableRecord*>(target_.objectAt(targetRecord));
    return record ? record->name() : name;
}

ObjectId Cloner::namedObjectFor(ObjectId sourceId) {
    // The keys from the source's root dictionary down to the object.
    std::vector<std::pair<std::string, ObjectId>> path;
    // Walks owners up to the source root, collecting the key under which each dictionary holds the
    // next object.
    for (ObjectId at = sourceId; at != source_.namedObjectsDictionaryId();) {
        const DbObject* object = source_.objectAt(at);
        const auto* parent = object ? dynamic_cast<const Dictionary*>(source_.objectAt(object->ownerId())) : nullptr;
        // An owner that is not a dictionary, a missing key, or a chain deeper than 33 levels gives
        // the null id; the depth limit also ends a cyclic chain.
        if (!parent || path.size() > 32) return {};
        std::string key = parent->keyOf(at);
        if (key.empty()) return {};
        path.emplace_back(std::move(key), at);
        at = parent->id();
    }
    // Example: an object under key "B" of a dictionary stored under root key "A" reuses the
    // target's "A" when present, and adds "B" only if it is missing.
    std::reverse(path.begin(), path.end());
    ObjectId parent = target_.namedObjectsDictionaryId();
    for (std::size_t i = 0; i < path.size(); ++i) {
        const auto& [key, sourceObject] = path[i];
        const bool last = i + 1 == path.size();
        const auto* dictionary = dynamic_cast<const Dictionary*>(target_.objectAt(parent));
        if (!dictionary) return {};
        ObjectId found;
        if (dictionary->lookup(key, found) != Status::Ok) {
            const DbObject* object = source_.objectAt(sourceObject);
            if (object->dxfType() == "LAYOUT") return {};  // layouts are never copied
            if (last) {
                found = copyObject(*object, parent, false);
            } else {
                // A dictionary on the way: copied without its other entries.
                auto copy = createObject(object->dxfType());
                Tags& tags = copy->rawState().tags;
                // Drops each key (code 3) together with the 350 or 360 handle that follows it.
                for (std::size_t t = 0; t < object->tags().size(); ++t) {
                    const Tag& tag = object->tags()[t];
                    const bool entry = tag.code == 3 && t + 1 < object->tags().size() &&
                                       (object->tags()[t + 1].code == 350 || object->tags()[t + 1].code == 360);
                    if (entry) {
                        ++t;
                        continue;
                    }
                    tags.push_back(tag);
                }
                if (target_.addObject(std::move(copy), parent, &found) != Status::Ok) return {};
                map_[object->handle()] = found;
            }
            ObjectPtr<Dictionary> open;
            if (found.isNull() || openObject(open, parent, OpenMode::ForWrite) != Status::Ok ||
                open->setAt(key, found) != Status::Ok) {
                return {};
            }
        }
        // try_emplace keeps any mapping copyObject already made.
        map_.try_emplace(sourceObject.handle(), found);
        parent = found;
    }
    return parent;
}

std::int64_t Cloner::translateHandle(std::int64_t handle) {
    // 0 means no reference; a handle the source does not know also yields 0.
    if (handle == 0) return 0;
    const auto at = static_cast<std::uint64_t>(handle);
    if (const auto it = map_.find(at); it != map_.end()) return static_cast<std::int64_t>(it->second.handle());
    const ObjectId sourceId = source_.idFromHandle(at);
    const DbObject* object = source_.objectAt(sourceId);
    if (!object) return 0;
    ObjectId found;
    switch (object->kind()) {
        case ObjectKind::SymbolTableRecord:
            if (const Status s = cloneSymbol(sourceId, found); s != Status::Ok) fail(s);
            break;
        case ObjectKind::SymbolTable:
            // A table maps onto the target's table of the same kind.
            found = target_.tableId(static_cast<const SymbolTable*>(object)->tableKind());
            break;
        // Other objects are matched or copied through their path of dictionary keys.
        case ObjectKind::Object: found = namedObjectFor(sourceId); break;
        case ObjectKind::Entity: break;  // an entity outside what is cloned
    }
    return static_cast<std::int64_t>(found.handle());
}

void Cloner::translate(const DbObject& source, Tags& tags) {
    for (Tag& tag : tags) {
        if (isHandleCode(tag.code) && tag.isInteger()) tag = Tag(tag.code, translateHandle(tag.integer()));
    }
    const bool entity = source.kind() == ObjectKind::Entity;
    const auto [commonFirst, commonLast] = commonPart(tags);
    for (const NameReference& ref : kNameReferences) {
        const bool common = ref.type.empty();
        // Common rows apply only to entities and only within the common part; typed rows apply
        // over all tags of a matching type.
        if (common ? !entity : ref.type != source.dxfType()) continue;
        const std::size_t first = common ? commonFirst : 0;
        const std::size_t last = common ? commonLast : tags.size();
        for (std::size_t i = first; i < last; ++i) {
            if (tags[i].code == ref.code && tags[i].isText()) tags[i] = Tag(ref.code, translateName(ref.table, tags[i].text()));
        }
    }
}

void Cloner::translateXData(Tags& xdata) {
    for (Tag& tag : xdata) {
        if (tag.code == 1001) {
            // Each application named in XDATA is registered in the target; a failure is recorded.
            if (const Status s = target_.registerApplication(tag.text()); s != Status::Ok) fail(s);
        } else if (tag.code == 1003) {
            tag = Tag(1003, translateName(TableKind::Layer, tag.text()));
        } else if (tag.code == 1005 && tag.isInteger()) {
            tag = Tag(1005, translateHandle(tag.integer()));
        }
    }
}

Status Cloner::apply(const Work& work, Tags tags, Tags xdata) {
    if (work.isNew) {
        // A new copy's state is replaced directly, without a write open.
        ObjectState& state = target_.objectAt(work.target)->rawState();
        state.tags = std::move(tags);
        state.xdata = std::move(xdata);
        // Keeps only the reactors whose source is in map_; the rest are dropped.
        state.reactors.clear();
        for (const ObjectId& reactor : source_.objectAt(work.source)->reactors()) {
            const auto it = map_.find(reactor.handle());
            if (it != map_.end()) state.reactors.push_back(it->second);
        }
        return Status::Ok;
    }
    ObjectPtr<DbObject> object;
    if (const Status s = openObject(object, work.target, OpenMode::ForWrite); s != Status::Ok) return s;
    *object->mutableTags() = std::move(tags);
    // Iterates a copy, since setXData changes the object's XDATA; each existing application is set
    // to its name tag alone.
    for (const Tag& tag : Tags(object->allXData())) {
        if (tag.code == 1001) object->setXData({tag});
    }
    Tags group;
    // Example: [1001 A, 1000 x, 1001 B, 1070 5] gives two setXData calls, one for each
    // application.
    const auto flush = [&] {
        if (!group.empty()) object->setXData(group);
        group.clear();
    };
    for (Tag& tag : xdata) {
        if (tag.code == 1001) flush();
        group.push_back(std::move(tag));
    }
    flush();
    return Status::Ok;
}

Status Cloner::finish() {
    // Translating may find symbols that are copied in turn: the list grows while it is walked.
    for (std::size_t i = 0; i < work_.size(); ++i) {
        // Copied by value, because translating can push_back onto work_ and reallocate it.
        const Work work = work_[i];
        const DbObject* source = source_.objectAt(work.source);
        Tags tags = source->tags();
        Tags xdata = source->allXData();
        translate(*source, tags);
        translateXData(xdata);
        // adjust runs after translate, so the names and flags it sets take precedence.
        if (work.adjust) work.adjust(tags);
        // A failure is recorded and the remaining work still runs.
        if (const Status s = apply(work, std::move(tags), std::move(xdata)); s != Status::Ok) fail(s);
    }
    // status_ is not reset, so an earlier failure is returned by later finish() calls too.
    work_.clear();
    return status_;
}

}  // namespace cad::db
