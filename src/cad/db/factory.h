// Creating objects by their DXF type, and the tags a new object starts with.
#pragma once

#include <memory>
#include <string_view>

#include "cad/db/database.h"
#include "cad/db/object.h"

namespace cad::db {

// The host class for a DXF type. Unknown entity types (inEntitySection) become
// plain entities and other unknown types plain objects: they keep their tags.
std::unique_ptr<DbObject> createObject(std::string_view dxfType, bool inEntitySection = false);

// A new object of a type with the tags a valid one needs, ready to be set up and added.
std::unique_ptr<DbObject> createNewObject(std::string_view dxfType);

template <class T>
std::unique_ptr<T> createNew(std::string_view dxfType) {
    auto object = createNewObject(dxfType);
    if (!dynamic_cast<T*>(object.get())) return nullptr;
    return std::unique_ptr<T>(static_cast<T*>(object.release()));
}

// Replaces the tags of a freshly made object by its type's template.
void applyTemplate(DbObject& object);

std::string_view recordTypeOf(TableKind kind);  // "LAYER" for TableKind::Layer, ...

bool isEntityType(std::string_view dxfType);

}  // namespace cad::db
