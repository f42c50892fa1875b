// Drawings read beside the current one: reading and saving them, and inserting
// one into another as a block definition.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "cad/db/database.h"

namespace cad::db {

// Reads a DXF drawing into a database of its own. FileNotFound when the file
// is missing, FileAccessError when it cannot be read, InvalidDxf when it is
// not a valid drawing; `why`, when given, receives the reader's message.
Status readDrawingFile(const std::filesystem::path& path, std::unique_ptr<Database>& out, std::string* why = nullptr);

// Writes the drawing as DXF, atomically. FileAccessError when it cannot be written.
Status saveDatabase(const Database& db, const std::filesystem::path& path, std::string* why = nullptr);

// Copies the model space of the source into a new block definition of the
// target named blockName, with the source's insertion base as its origin and
// its units. Entities come with their attributes, vertices, extension
// dictionaries and XDATA; the layers, linetypes, styles and block definitions
// they use come along unless the target has records of those names, which are
// used as they are. Every handle in the copies is one of the target.
// DuplicateRecordName (with blockId set) when the target has such a block already.
Status insertAsBlock(Database& target, const Database& source, std::string_view blockName, ObjectId& blockId);

// Adds an empty block definition (record, BLOCK and ENDBLK) with the BLOCK flags
// (block.h BlockFlags) and origin. DuplicateRecordName when the name is taken.
Status addBlockDefinition(Database& db, std::string_view name, int flags, const Point3d& origin, ObjectId& blockId);

}  // namespace cad::db
