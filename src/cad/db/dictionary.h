// Dictionaries and extension records.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cad/db/object.h"

namespace cad::db {

class Dictionary : public DbObject {
public:
    Dictionary() : DbObject("DICTIONARY") {}
    explicit Dictionary(std::string dxfType) : DbObject(std::move(dxfType)) {}

    // Key lookups ignore case, as in CAD programs.
    Status lookup(std::string_view key, ObjectId& id) const;
    Status getAt(std::string_view key, ObjectId& id) const { return lookup(key, id); }
    bool has(std::string_view key) const;
    bool has(ObjectId id) const;
    std::string keyOf(ObjectId id) const;
    // Adds a new object under the key (the dictionary owns it); replaces what the key held.
    Status setAt(std::string_view key, std::unique_ptr<DbObject> object, ObjectId* id = nullptr);
    // Files a resident object under the key.
    Status setAt(std::string_view key, ObjectId id);
    Status remove(std::string_view key);
    // Drawing set-up: points the key at a resident object without opening the
    // dictionary (no undo, no notification). A key already there is reused, even one
    // naming no object (a damaged file), so a key never appears twice.
    void wireEntry(std::string_view key, ObjectId id);
    std::vector<std::pair<std::string, ObjectId>> entries() const;
    std::size_t size() const;

    bool isHardOwner() const { return getInt({"AcDbDictionary", 280}, 0) != 0; }

private:
    int entryCode() const { return isHardOwner() ? 360 : 350; }
    // The index of the key's "3" tag in its section of tags; npos when the key is not there.
    std::size_t entryIndex(const dxf::Tags& tags, std::string_view key) const;
};

// An extension record: a list of typed values under DXF group codes.
class Xrecord : public DbObject {
public:
    Xrecord() : DbObject("XRECORD") {}
    // The values after the cloning flag.
    dxf::Tags data() const;
    Status setData(const dxf::Tags& data);
};

// Opens (or with create, makes) the sub-dictionary of a dictionary.
Status getOrCreateDictionary(ObjectId parent, std::string_view key, bool create, ObjectId& out);

}  // namespace cad::db
