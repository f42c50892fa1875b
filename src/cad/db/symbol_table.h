// Symbol tables (layers, linetypes, styles, blocks, ...) and their records.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "cad/db/database.h"
#include "cad/db/object.h"

namespace cad::db {

class SymbolTableRecord;

class SymbolTable : public DbObject {
public:
    explicit SymbolTable(TableKind kind);
    ObjectKind kind() const override { return ObjectKind::SymbolTable; }
    TableKind tableKind() const { return kind_; }

    // The record of that name, case-insensitive; KeyNotFound when there is none.
    Status lookup(std::string_view name, ObjectId& id, bool includeErased = false) const;
    Status getAt(std::string_view name, ObjectId& id) const { return lookup(name, id); }
    bool has(std::string_view name) const;
    bool has(ObjectId id) const;
    // Adds a new record; DuplicateRecordName when the name is taken. Needs a write open.
    Status add(std::unique_ptr<SymbolTableRecord> record, ObjectId* id = nullptr);
    // The same without the write-open check, for the host's own bookkeeping.
    Status addRecord(std::unique_ptr<SymbolTableRecord> record, ObjectId* id = nullptr);
    std::vector<ObjectId> records(bool includeErased = false) const;

    // Reader support: attaches a resident record in file order.
    void attach(ObjectId record);

private:
    void refreshCache() const;

    TableKind kind_;
    mutable std::unordered_map<std::string, ObjectId> cache_;
    mutable std::uint64_t cacheGeneration_ = ~0ULL;
};

class SymbolTableRecord : public DbObject {
public:
    // A new record of a table's kind, with the tags a valid record needs.
    static std::unique_ptr<SymbolTableRecord> create(TableKind kind);

    SymbolTableRecord(std::string dxfType, std::string_view subclass);
    ObjectKind kind() const override { return ObjectKind::SymbolTableRecord; }
    std::string_view recordSubclass() const { return subclass_; }
    Field field(int code) const { return {subclass_, code}; }

    std::string name() const { return getString(field(2)); }
    // DuplicateRecordName (95) when the owning table has another record of that name.
    virtual Status setName(std::string_view name);
    std::int64_t flags() const { return getInt(field(70)); }
    Status setFlags(std::int64_t flags) { return setInt(field(70), flags); }
    // A record that comes from an external reference ("XREF|name").
    bool isDependent() const;

private:
    std::string subclass_;
};

// True when the name is a valid symbol name.
bool isValidSymbolName(std::string_view name);

}  // namespace cad::db
