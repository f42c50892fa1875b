// Shape definition files (".shp", text) compiled into shape files (".shx",
// "AutoCAD-86 shapes 1.0"), the files complex linetypes draw their shapes from.
// findShapeNumber (lin_file.h) reads what compileShapes writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "cad/db/status.h"

namespace cad::db {

// One shape: its number, its name and its definition bytes as stored
// (the terminating 0 included, the name not).
struct ShapeDefinition {
    int number = 0;
    std::string name;
    std::vector<std::uint8_t> bytes;
    std::size_t line = 0;  // of the "*number,defbytes,name" header
};

struct ShapeError {
    std::size_t line = 0;
    std::string message;  // names the line: "line 7: ..."
};

struct ShapeSource {
    std::vector<ShapeDefinition> shapes;  // the good ones, in file order
    std::vector<ShapeError> errors;       // a shape with an error is left out
};

// Parses the text of a ".shp" file: "*number,defbytes,name" headers, each
// followed by comma-separated definition bytes (decimal, or hexadecimal
// when written with a leading 0; parentheses only group) that end with 0.
// A byte count that differs from the header's defbytes is an error.
ShapeSource parseShapeSource(std::string_view text);

// The bytes of a ".shx" file holding the shapes, indexed in number order.
// The shapes must have distinct numbers (parseShapeSource ensures it).
std::string writeShapeFile(std::vector<ShapeDefinition> shapes);

// Compiles a ".shp" file into a ".shx" file (written whole or not at all).
// FileNotFound when the source cannot be read, InvalidInput when it has errors
// (all of them in `why`, one a line), FileAccessError when the output cannot
// be written.
Status compileShapeFile(const std::filesystem::path& shpFile, const std::filesystem::path& shxFile,
                        std::string* why = nullptr);

}  // namespace cad::db
