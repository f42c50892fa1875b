// External references: block definitions that stand for another drawing file.
//
// The host keeps only the block record (BLOCK flags 4, 8 for an overlay, the
// path in BLOCK code 1) and the referenced drawing's layers, linetypes and text
// styles as dependent records "BLOCK|NAME" (flags 16 + 32): both are written
// with the host. The referenced drawing itself is read into a database of its
// own, kept in the host's xref registry for display and picks, and never
// written into the host.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "cad/db/database.h"

namespace cad::db {

using SearchPath = std::vector<std::filesystem::path>;

// What the host holds for each external reference block it tried to load.
class XrefRegistry {
public:
    struct Entry {
        std::unique_ptr<Database> database;  // null while unresolved
        std::filesystem::path file;          // where the drawing was found
        Status status = Status::Ok;          // why it is unresolved
        std::string message;
    };
    const Entry* find(ObjectId blockId) const;
    Entry& entry(ObjectId blockId) { return entries_[blockId]; }
    void erase(ObjectId blockId) { entries_.erase(blockId); }

private:
    std::unordered_map<ObjectId, Entry> entries_;
};

// Where the file of a reference is: the path as written (a relative one from
// the host drawing's folder, then from the current folder), then its file
// name beside the host drawing (Database::filename()), then in each folder of
// the search path. Empty when it is nowhere.
std::filesystem::path findXrefFile(const Database& host, const std::filesystem::path& written,
                                   const SearchPath& searchPath = {});

// Attaches the drawing at `path` (kept as written) as the external reference
// block `blockName` and loads it. DuplicateRecordName (with blockId set) when
// the host has that block; InvalidSymbolTableName for a bad name; FileNotFound,
// InvalidDxf or FileAccessError when the drawing cannot be read (nothing is
// added then); InvalidInput when the drawing would refer to itself.
Status attachXref(Database& host, const std::filesystem::path& path, std::string_view blockName, bool overlay,
                  ObjectId& blockId, const SearchPath& searchPath = {}, std::string* why = nullptr);

// Reads the referenced file again and refreshes the dependent symbols and the
// content. When the file is gone the reference is left unresolved.
Status reloadXref(Database& host, ObjectId blockId, const SearchPath& searchPath = {}, std::string* why = nullptr);

// Loads every external reference of the host that is not loaded yet (a host
// read from DXF has none loaded). Ok when all are resolved, otherwise the
// status of the first that is not; xrefStatus tells each one's.
Status resolveXrefs(Database& host, const SearchPath& searchPath = {});

// The loaded drawing of an external reference block; null when it is not loaded.
const Database* xrefDatabase(const Database& host, ObjectId blockId);

// Why a reference is or is not loaded: Ok, FileNotFound, InvalidDxf, ...;
// NotApplicable for a block that is no external reference, KeyNotFound for
// one that was never loaded. `message`, when given, receives the reason.
Status xrefStatus(const Database& host, ObjectId blockId, std::string* message = nullptr);

// The external reference blocks of the drawing.
std::vector<ObjectId> xrefBlockIds(const Database& host);

}  // namespace cad::db
