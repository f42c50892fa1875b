#include "cad/db/annotation.h"

#include <algorithm>
#include <cmath>

#include "cad/db/dictionary.h"
#include "cad/db/factory.h"
#include "cad/db/names.h"
#include "cad/db/styles.h"

namespace cad::db {

using dxf::Tag;
using dxf::Tags;

namespace {

constexpr std::string_view kScaleSubclass = "AcDbScale";
constexpr std::string_view kContextSubclass = "AcDbObjectContextData";
constexpr std::string_view kScaleContextSubclass = "AcDbAnnotScaleObjectContextData";
constexpr std::string_view kManagerKey = "AcDbContextDataManager";
constexpr std::string_view kScalesKey = "ACDB_ANNOTATIONSCALES";
constexpr std::string_view kAnnotativeApp = "AcadAnnotative";

constexpr ContextDataClass kContextClasses[] = {
    {"ACDB_MTEXTOBJECTCONTEXTDATA_CLASS", "AcDbMTextObjectContextData"},
    {"ACDB_TEXTOBJECTCONTEXTDATA_CLASS", "AcDbTextObjectContextData"},
    {"ACDB_ALDIMOBJECTCONTEXTDATA_CLASS", "AcDbAlignedDimensionObjectContextData"},
    {"ACDB_ANGDIMOBJECTCONTEXTDATA_CLASS", "AcDbAngularDimensionObjectContextData"},
    {"ACDB_DMDIMOBJECTCONTEXTDATA_CLASS", "AcDbDiametricDimensionObjectContextData"},
    {"ACDB_RADIMOBJECTCONTEXTDATA_CLASS", "AcDbRadialDimensionObjectContextData"},
    {"ACDB_RADIMLGOBJECTCONTEXTDATA_CLASS", "AcDbRadialDimensionLargeObjectContextData"},
    {"ACDB_ORDDIMOBJECTCONTEXTDATA_CLASS", "AcDbOrdinateDimensionObjectContextData"},
    {"ACDB_MLEADEROBJECTCONTEXTDATA_CLASS", "AcDbMLeaderObjectContextData"},
    {"ACDB_LEADEROBJECTCONTEXTDATA_CLASS", "AcDbLeaderObjectContextData"},
    {"ACDB_BLKREFOBJECTCONTEXTDATA_CLASS", "AcDbBlkRefObjectContextData"},
    {"ACDB_HATCHSCALECONTEXTDATA_CLASS", "AcDbHatchScaleContextData"},
    {"ACDB_FCFOBJECTCONTEXTDATA_CLASS", "AcDbFcfObjectContextData"},
};

// Entity type -> context data type; dimensions go by their subtype below.
constexpr std::pair<std::string_view, std::string_view> kContextOfEntity[] = {
    {"MTEXT", "ACDB_MTEXTOBJECTCONTEXTDATA_CLASS"},
    {"TEXT", "ACDB_TEXTOBJECTCONTEXTDATA_CLASS"},
    {"ATTRIB", "ACDB_TEXTOBJECTCONTEXTDATA_CLASS"},
    {"ATTDEF", "ACDB_TEXTOBJECTCONTEXTDATA_CLASS"},
    {"LARGE_RADIAL_DIMENSION", "ACDB_RADIMLGOBJECTCONTEXTDATA_CLASS"},
    {"MULTILEADER", "ACDB_MLEADEROBJECTCONTEXTDATA_CLASS"},
    {"LEADER", "ACDB_LEADEROBJECTCONTEXTDATA_CLASS"},
    {"INSERT", "ACDB_BLKREFOBJECTCONTEXTDATA_CLASS"},
    {"HATCH", "ACDB_HATCHSCALECONTEXTDATA_CLASS"},
    {"TOLERANCE", "ACDB_FCFOBJECTCONTEXTDATA_CLASS"},
};

// By the dimension type in the low bits of 70: rotated, aligned, angular,
// diameter, radius, three-point angular, ordinate.
constexpr std::string_view kContextOfDimension[] = {
    "ACDB_ALDIMOBJECTCONTEXTDATA_CLASS", "ACDB_ALDIMOBJECTCONTEXTDATA_CLASS", "ACDB_ANGDIMOBJECTCONTEXTDATA_CLASS",
    "ACDB_DMDIMOBJECTCONTEXTDATA_CLASS", "ACDB_RADIMOBJECTCONTEXTDATA_CLASS", "ACDB_ANGDIMOBJECTCONTEXTDATA_CLASS",
    "ACDB_ORDDIMOBJECTCONTEXTDATA_CLASS",
};

// The non-entity objects that take the annotative flag.
constexpr std::string_view kAnnotativeObjectTypes[] = {"STYLE", "DIMSTYLE", "MLEADERSTYLE", "BLOCK_RECORD"};

AnnotationScale scaleOf(const DbObject& object, std::string key) {
    AnnotationScale scale;
    scale.id = object.id();
    scale.key = std::move(key);
    scale.name = object.getString({kScaleSubclass, 300});
    scale.paperUnits = object.getReal({kScaleSubclass, 140}, 1.0);
    scale.drawingUnits = object.getReal({kScaleSubclass, 141}, 1.0);
    scale.isUnitScale = object.getInt({kScaleSubclass, 290}) != 0;
    return scale;
}

// True when neither the object nor any of its owners is erased.
bool isLive(const Database& db, ObjectId id) {
    for (int depth = 0; depth < 64 && !id.isNull(); ++depth) {
        const DbObject* object = db.objectAt(id);
        if (!object || object->isErased()) return false;
        id = object->ownerId();
    }
    return true;
}

bool pointsAt(const DbObject& object, std::uint64_t handle) {
    return std::any_of(object.tags().begin(), object.tags().end(), [&](const Tag& tag) {
        const dxf::ValueKind kind = dxf::kindOfCode(tag.code);
        return (kind == dxf::ValueKind::Handle) && tag.isInteger() && static_cast<std::uint64_t>(tag.integer()) == handle;
    });
}

const Dictionary* dictionaryAt(const Database& db, ObjectId id) { return dynamic_cast<const Dictionary*>(db.objectAt(id)); }

// The sub-dictionary under a key; made (hard-owning, as CAD programs make these) when asked.
Status childDictionary(Database& db, ObjectId parentId, std::string_view key, bool create, ObjectId& out) {
    out = {};
    const Dictionary* parent = dictionaryAt(db, parentId);
    if (!parent) return Status::WrongObjectType;
    if (parent->lookup(key, out) == Status::Ok) {
        return dictionaryAt(db, out) ? Status::Ok : Status::WrongObjectType;
    }
    if (!create) return Status::KeyNotFound;
    ObjectPtr<Dictionary> writable;
    if (const Status s = openObject(writable, parentId, OpenMode::ForWrite); s != Status::Ok) return s;
    auto child = std::make_unique<Dictionary>();
    child->mutableTags()->assign({Tag(100, "AcDbDictionary"), Tag(280, 1), Tag(281, 1)});
    child->addReactor(parentId);
    return writable->setAt(key, std::move(child), &out);
}

// The ACDB_ANNOTATIONSCALES dictionary of an entity.
Status scalesDictionary(DbObject& entity, bool create, ObjectId& out) {
    out = {};
    Database* db = entity.database();
    if (!db) return Status::NotInDatabase;
    if (entity.extensionDictionary().isNull()) {
        if (!create) return Status::KeyNotFound;
        if (const Status s = entity.createExtensionDictionary(); s != Status::Ok) return s;
    }
    ObjectId manager;
    if (const Status s = childDictionary(*db, entity.extensionDictionary(), kManagerKey, create, manager); s != Status::Ok) {
        return s;
    }
    return childDictionary(*db, manager, kScalesKey, create, out);
}

const Dictionary* scalesDictionaryIfAny(const DbObject& entity) {
    const Database* db = entity.database();
    if (!db) return nullptr;
    const Dictionary* ext = dictionaryAt(*db, entity.extensionDictionary());
    ObjectId manager, scales;
    if (!ext || ext->lookup(kManagerKey, manager) != Status::Ok) return nullptr;
    const Dictionary* managerDictionary = dictionaryAt(*db, manager);
    if (!managerDictionary || managerDictionary->lookup(kScalesKey, scales) != Status::Ok) return nullptr;
    return dictionaryAt(*db, scales);
}

struct ContextEntry {
    std::string key;
    ObjectId context;
    ObjectId scale;
};

std::vector<ContextEntry> contextEntries(const DbObject& entity) {
    std::vector<ContextEntry> result;
    const Dictionary* scales = scalesDictionaryIfAny(entity);
    if (!scales) return result;
    for (const auto& [key, id] : scales->entries()) {
        const DbObject* context = entity.database()->objectAt(id);
        const ObjectId scale = context ? context->getId({kScaleContextSubclass, 340}) : ObjectId();
        if (!scale.isNull() && !scale.isErased()) result.push_back({key, id, scale});
    }
    return result;
}

std::string unusedKey(const Dictionary& dictionary, std::string_view prefix, int first) {
    for (int n = first;; ++n) {
        std::string key = std::string(prefix) + std::to_string(n);
        if (!dictionary.has(key)) return key;
    }
}

Status eraseEntry(ObjectId dictionaryId, const ContextEntry& entry) {
    ObjectPtr<Dictionary> dictionary;
    if (const Status s = openObject(dictionary, dictionaryId, OpenMode::ForWrite); s != Status::Ok) return s;
    dictionary->remove(entry.key);
    ObjectPtr<DbObject> context;
    if (const Status s = openObject(context, entry.context, OpenMode::ForWrite); s != Status::Ok) return s;
    return context->erase();
}

Status setDefaultContext(ObjectId context, bool isDefault) {
    ObjectPtr<DbObject> object;
    if (const Status s = openObject(object, context, OpenMode::ForWrite); s != Status::Ok) return s;
    return object->setInt({kContextSubclass, 290}, isDefault ? 1 : 0);
}

Status dropAllScales(DbObject& entity) {
    ObjectId dictionaryId;
    if (scalesDictionary(entity, false, dictionaryId) != Status::Ok) return Status::Ok;
    for (const ContextEntry& entry : contextEntries(entity)) {
        if (const Status s = eraseEntry(dictionaryId, entry); s != Status::Ok) return s;
    }
    return Status::Ok;
}

bool takesAnnotativeFlag(const DbObject& object) {
    if (object.kind() == ObjectKind::Entity) return !contextDataTypeOf(object).empty();
    return std::find(std::begin(kAnnotativeObjectTypes), std::end(kAnnotativeObjectTypes), object.dxfType()) !=
           std::end(kAnnotativeObjectTypes);
}

}  // namespace

// ------------------------------------------------------------- scale list

ObjectId ScaleList::dictionaryId() const { return db_.namedObject("ACAD_SCALELIST"); }

std::vector<AnnotationScale> ScaleList::scales() const {
    std::vector<AnnotationScale> result;
    const Dictionary* dictionary = dictionaryAt(db_, dictionaryId());
    if (!dictionary) return result;
    for (const auto& [key, id] : dictionary->entries()) {
        const DbObject* object = db_.objectAt(id);
        if (object && object->dxfType() == "SCALE") result.push_back(scaleOf(*object, key));
    }
    return result;
}

std::optional<AnnotationScale> ScaleList::find(std::string_view name) const {
    for (AnnotationScale& scale : scales()) {
        if (sameName(scale.name, name)) return std::move(scale);
    }
    return std::nullopt;
}

Status ScaleList::add(std::string_view name, double paperUnits, double drawingUnits, ObjectId* id) {
    const bool valid = std::isfinite(paperUnits) && std::isfinite(drawingUnits) && paperUnits > 0 && drawingUnits > 0;
    if (name.empty() || !valid) return Status::InvalidInput;
    if (find(name)) return Status::DuplicateRecordName;
    ObjectId listId;
    if (const Status s = getOrCreateDictionary(db_.namedObjectsDictionaryId(), "ACAD_SCALELIST", true, listId);
        s != Status::Ok) {
        return s;
    }
    ObjectPtr<Dictionary> list;
    if (const Status s = openObject(list, listId, OpenMode::ForWrite); s != Status::Ok) return s;
    auto scale = createNewObject("SCALE");
    scale->setString({kScaleSubclass, 300}, name);
    scale->setReal({kScaleSubclass, 140}, paperUnits);
    scale->setReal({kScaleSubclass, 141}, drawingUnits);
    scale->setInt({kScaleSubclass, 290}, paperUnits == drawingUnits ? 1 : 0);
    return list->setAt(unusedKey(*list, "A", static_cast<int>(list->size())), std::move(scale), id);
}

Status ScaleList::setUnits(std::string_view name, double paperUnits, double drawingUnits) {
    const bool valid = std::isfinite(paperUnits) && std::isfinite(drawingUnits) && paperUnits > 0 && drawingUnits > 0;
    if (!valid) return Status::InvalidInput;
    const std::optional<AnnotationScale> scale = find(name);
    if (!scale) return Status::KeyNotFound;
    ObjectPtr<DbObject> object;
    if (const Status s = openObject(object, scale->id, OpenMode::ForWrite); s != Status::Ok) return s;
    if (const Status s = object->setReal({kScaleSubclass, 140}, paperUnits); s != Status::Ok) return s;
    if (const Status s = object->setReal({kScaleSubclass, 141}, drawingUnits); s != Status::Ok) return s;
    return object->setInt({kScaleSubclass, 290}, paperUnits == drawingUnits ? 1 : 0);
}

bool ScaleList::isInUse(ObjectId scale) const {
    const std::uint64_t handle = scale.handle();
    if (handle == 0) return false;
    const ObjectId list = dictionaryId();
    for (std::uint32_t slot = 1; slot < db_.slotCount(); ++slot) {
        const ObjectId id(&db_, slot);
        const DbObject* object = db_.objectAt(id);
        if (!object || id == list || id == scale || object->isErased()) continue;
        if (pointsAt(*object, handle) && isLive(db_, id)) return true;
    }
    return false;
}

Status ScaleList::remove(std::string_view name) {
    const std::optional<AnnotationScale> scale = find(name);
    if (!scale) return Status::KeyNotFound;
    if (sameName(scale->name, currentScale()) || isInUse(scale->id)) return Status::CannotBeErasedByCaller;
    ObjectPtr<Dictionary> list;
    if (const Status s = openObject(list, dictionaryId(), OpenMode::ForWrite); s != Status::Ok) return s;
    ObjectPtr<DbObject> object;
    if (const Status s = openObject(object, scale->id, OpenMode::ForWrite); s != Status::Ok) return s;
    if (const Status s = list->remove(scale->key); s != Status::Ok) return s;
    return object->erase();
}

std::string ScaleList::currentScale() const { return db_.headerString("$CANNOSCALE", "1:1"); }

Status ScaleList::setCurrentScale(std::string_view name) {
    const std::optional<AnnotationScale> scale = find(name);
    if (!scale) return Status::KeyNotFound;
    db_.setHeaderString("$CANNOSCALE", scale->name, 1);
    return Status::Ok;
}

// ------------------------------------------------------ scales of entities

std::span<const ContextDataClass> contextDataClasses() { return kContextClasses; }

std::string_view contextDataTypeOf(const DbObject& entity) {
    if (entity.kind() != ObjectKind::Entity) return {};
    if (entity.dxfType() == "DIMENSION") {
        const auto type = static_cast<std::size_t>(entity.getInt({"AcDbDimension", 70}) & 7);
        return type < std::size(kContextOfDimension) ? kContextOfDimension[type] : std::string_view();
    }
    for (const auto& [type, context] : kContextOfEntity) {
        if (type == entity.dxfType()) return context;
    }
    return {};
}

std::vector<ObjectId> scalesOfEntity(const DbObject& entity) {
    std::vector<ObjectId> result;
    for (const ContextEntry& entry : contextEntries(entity)) result.push_back(entry.scale);
    return result;
}

Status addScaleToEntity(DbObject& entity, std::string_view scaleName) {
    const std::string_view type = contextDataTypeOf(entity);
    if (type.empty()) return Status::NotApplicable;
    Database* db = entity.database();
    if (!db) return Status::NotInDatabase;
    if (!entity.isWriteEnabled()) return Status::NotOpenForWrite;
    const std::optional<AnnotationScale> scale = ScaleList(*db).find(scaleName);
    if (!scale) return Status::KeyNotFound;
    const std::vector<ObjectId> existing = scalesOfEntity(entity);
    if (std::find(existing.begin(), existing.end(), scale->id) != existing.end()) return Status::Ok;
    ObjectId dictionaryId;
    if (const Status s = scalesDictionary(entity, true, dictionaryId); s != Status::Ok) return s;
    ObjectPtr<Dictionary> dictionary;
    if (const Status s = openObject(dictionary, dictionaryId, OpenMode::ForWrite); s != Status::Ok) return s;
    auto context = createNewObject(type);
    context->setInt({kContextSubclass, 290}, existing.empty() ? 1 : 0);
    context->setId({kScaleContextSubclass, 340}, scale->id);
    context->addReactor(dictionaryId);
    return dictionary->setAt(unusedKey(*dictionary, "*A", 1), std::move(context));
}

Status removeScaleFromEntity(DbObject& entity, std::string_view scaleName) {
    Database* db = entity.database();
    if (!db) return Status::NotInDatabase;
    if (!entity.isWriteEnabled()) return Status::NotOpenForWrite;
    const std::optional<AnnotationScale> scale = ScaleList(*db).find(scaleName);
    if (!scale) return Status::KeyNotFound;
    const std::vector<ContextEntry> entries = contextEntries(entity);
    const auto it = std::find_if(entries.begin(), entries.end(), [&](const ContextEntry& e) { return e.scale == scale->id; });
    if (it == entries.end()) return Status::KeyNotFound;
    // An annotative entity keeps at least one scale, as in CAD programs.
    if (entries.size() == 1 && isAnnotative(entity)) return Status::CannotBeErasedByCaller;
    const bool wasDefault = db->objectAt(it->context)->getInt({kContextSubclass, 290}) != 0;
    ObjectId dictionaryId;
    if (const Status s = scalesDictionary(entity, false, dictionaryId); s != Status::Ok) return s;
    if (const Status s = eraseEntry(dictionaryId, *it); s != Status::Ok) return s;
    if (!wasDefault) return Status::Ok;
    for (const ContextEntry& entry : entries) {
        if (entry.context != it->context) return setDefaultContext(entry.context, true);
    }
    return Status::Ok;
}

// ------------------------------------------------------- annotative flag

bool canBeAnnotative(const DbObject& object) { return takesAnnotativeFlag(object); }

bool isAnnotative(const DbObject& object) {
    if (object.dxfType() == "MLEADERSTYLE" && object.getInt({MLeaderStyle::kSubclass, 296}) != 0) return true;
    const Tags data = object.xdata(kAnnotativeApp);
    // 1001 AcadAnnotative, 1000 AnnotativeData, 1002 {, 1070 version, 1070 flag, 1002 }
    const auto marker = std::find_if(data.begin(), data.end(),
                                     [](const Tag& t) { return t.code == 1000 && t.text() == "AnnotativeData"; });
    int shorts = 0;
    for (auto it = marker; it != data.end(); ++it) {
        if (it->code == 1070 && ++shorts == 2) return it->integer() != 0;
    }
    return false;
}

Status setAnnotative(DbObject& object, bool annotative) {
    if (!takesAnnotativeFlag(object)) return Status::NotApplicable;
    if (!object.isWriteEnabled()) return Status::NotOpenForWrite;
    const bool entity = object.kind() == ObjectKind::Entity;
    if (entity && !object.database()) return Status::NotInDatabase;
    if (entity && !annotative) {
        if (const Status s = dropAllScales(object); s != Status::Ok) return s;
    }
    const Tags data{Tag(1001, std::string(kAnnotativeApp)), Tag(1000, "AnnotativeData"), Tag(1002, "{"),
                    Tag(1070, 1), Tag(1070, annotative ? 1 : 0), Tag(1002, "}")};
    if (const Status s = object.setXData(data); s != Status::Ok) return s;
    if (object.dxfType() == "MLEADERSTYLE") {
        if (const Status s = object.setInt({MLeaderStyle::kSubclass, 296}, annotative ? 1 : 0); s != Status::Ok) return s;
    }
    if (!entity || !annotative || !scalesOfEntity(object).empty()) return Status::Ok;
    // A new annotative entity supports the current scale (or the first one when that is gone).
    const ScaleList list(*object.database());
    std::string scale = list.currentScale();
    if (!list.find(scale)) {
        const std::vector<AnnotationScale> all = list.scales();
        if (all.empty()) return Status::KeyNotFound;
        scale = all.front().name;
    }
    return addScaleToEntity(object, scale);
}

void appendAnnotationTypes(std::vector<TypeRow>& rows) {
    for (const ContextDataClass& cls : kContextClasses) {
        const std::string_view type = cls.dxfName;
        rows.push_back({type, [type] { return std::make_unique<DbObject>(std::string(type)); },
                        {Tag(100, std::string(kContextSubclass)), Tag(70, 4), Tag(290, 1),
                         Tag(100, std::string(kScaleContextSubclass)), Tag(340, 0)}});
    }
}

}  // namespace cad::db
