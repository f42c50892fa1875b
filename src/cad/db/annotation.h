// Annotation scales and annotative objects.
//
// A drawing's scales are SCALE objects in the named objects dictionary
// "ACAD_SCALELIST"; the current one is $CANNOSCALE (by name). An annotative
// entity keeps one context data object per scale it supports, as CAD programs
// store it: extension dictionary -> "AcDbContextDataManager" ->
// "ACDB_ANNOTATIONSCALES" -> "*A1", "*A2", ... each pointing (340) at a SCALE.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cad/db/database.h"
#include "cad/db/object_types.h"

namespace cad::db {

struct AnnotationScale {
    ObjectId id;
    std::string key;   // the entry's key in ACAD_SCALELIST ("A0", ...)
    std::string name;  // "1:50"
    double paperUnits = 1.0;
    double drawingUnits = 1.0;
    bool isUnitScale = false;  // 290: the 1:1 scale
    double factor() const { return drawingUnits != 0 ? paperUnits / drawingUnits : 0.0; }
};

class ScaleList {
public:
    explicit ScaleList(Database& db) : db_(db) {}

    // In dictionary order.
    std::vector<AnnotationScale> scales() const;
    // By name, any case.
    std::optional<AnnotationScale> find(std::string_view name) const;
    // DuplicateRecordName when the name exists; InvalidInput for an empty name
    // or units that are not positive.
    Status add(std::string_view name, double paperUnits, double drawingUnits, ObjectId* id = nullptr);
    // Gives an existing scale new units (it keeps its name and identity).
    // KeyNotFound when there is no such scale; InvalidInput for units that are not positive.
    Status setUnits(std::string_view name, double paperUnits, double drawingUnits);
    // CannotBeErasedByCaller for the current scale and for a scale that an
    // entity or a style points at; KeyNotFound when there is no such scale.
    Status remove(std::string_view name);
    bool isInUse(ObjectId scale) const;

    // $CANNOSCALE.
    std::string currentScale() const;
    Status setCurrentScale(std::string_view name);

private:
    ObjectId dictionaryId() const;
    Database& db_;
};

// The context data type CAD programs use for an entity ("ACDB_MTEXTOBJECTCONTEXTDATA_CLASS"
// for MTEXT, ...); empty for an entity that cannot be annotative.
std::string_view contextDataTypeOf(const DbObject& entity);
// The context data types, for the CLASSES section: dxf name, class name.
struct ContextDataClass {
    std::string_view dxfName;
    std::string_view className;
};
std::span<const ContextDataClass> contextDataClasses();

// Adds the scale (by name) to an entity open for write. Ok when the entity
// already has it; KeyNotFound for an unknown scale; NotApplicable for a type
// that cannot carry scales.
Status addScaleToEntity(DbObject& entity, std::string_view scaleName);
// The SCALE objects of an entity, in the order they were added.
std::vector<ObjectId> scalesOfEntity(const DbObject& entity);
// Removes the scale from an entity open for write. KeyNotFound when the entity
// does not have it; CannotBeErasedByCaller for the last scale of an annotative entity.
Status removeScaleFromEntity(DbObject& entity, std::string_view scaleName);

// The annotative flag, kept as CAD programs keep it: XDATA of "AcadAnnotative"
// (1000 "AnnotativeData", 1002 "{", 1070 1, 1070 on/off, 1002 "}"); a
// multileader style also has its 296 flag. Text, dimension and multileader
// styles, block records and the annotative entity types take it. Making an
// entity annotative gives it the current scale when it has none; clearing the
// flag drops its scales. NotApplicable for other objects.
// canBeAnnotative: whether the object takes the flag at all.
bool canBeAnnotative(const DbObject& object);
bool isAnnotative(const DbObject& object);
Status setAnnotative(DbObject& object, bool annotative);

// The type rows of the context data objects (called by appendStyleTypes).
void appendAnnotationTypes(std::vector<TypeRow>& rows);

}  // namespace cad::db
