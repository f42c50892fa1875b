// The table of object types beyond the core ones: each type's class and the
// tags a new object of it starts with. factory.cpp reads it.
#pragma once

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "cad/db/object.h"

namespace cad::db {

struct TypeRow {
    std::string_view type;
    std::function<std::unique_ptr<DbObject>()> make;
    dxf::Tags newTags;  // after the handle and owner
};

template <class T>
std::unique_ptr<DbObject> make() {
    return std::make_unique<T>();
}

// The tags of a new symbol table record and of a new entity of a subclass.
dxf::Tags recordTags(std::string_view subclass, dxf::Tags rest);
dxf::Tags entityTags(std::string_view subclass, dxf::Tags rest);

// Adds the rows of the entity and object classes (object_types.cpp), which
// gathers the rows of each family from its own file.
void appendObjectTypes(std::vector<TypeRow>& rows);
void appendEntityTypes(std::vector<TypeRow>& rows);    // entities.cpp
void appendStyleTypes(std::vector<TypeRow>& rows);     // styles.cpp
void appendLinetypeTypes(std::vector<TypeRow>& rows);  // linetype.cpp

}  // namespace cad::db
