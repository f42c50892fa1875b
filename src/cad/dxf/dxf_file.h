// Reading and writing drawings as ASCII DXF.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "cad/db/database.h"
#include "cad/dxf/tag_stream.h"

namespace cad::dxf {

// Reads a drawing. Throws DxfError (naming the line) for malformed input and
// std::runtime_error when the file cannot be read.
std::unique_ptr<db::Database> readDxf(const std::filesystem::path& path);
std::unique_ptr<db::Database> readDxfText(std::string_view text);

// Writes the drawing as DXF R2018 in UTF-8. The file is written under a
// temporary name and renamed into place, so a failed save leaves the old file
// whole. Throws std::runtime_error with the reason on failure.
void writeDxf(const db::Database& db, const std::filesystem::path& path);
std::string writeDxfText(const db::Database& db);

}  // namespace cad::dxf
