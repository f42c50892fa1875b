// Linetype definition files (".lin") and compiled shape files (".shx"):
// reading them and loading a linetype into a drawing.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "cad/db/database.h"
#include "cad/db/status.h"

namespace cad::db {

// How a text or shape element of a ".lin" pattern is turned.
enum class LinRotation { Relative, Absolute, Upright };  // R=, A=, U=

// One element of a ".lin" pattern, with its embedded text or shape as the file names them.
struct LinDash {
    enum class Kind { Plain, Text, Shape };
    double length = 0.0;
    Kind kind = Kind::Plain;
    std::string text;       // the text, or the shape's name (or its number)
    std::string styleName;  // the text style, or the shape file ("ltypeshp.shx")
    double scale = 1.0;
    double rotation = 0.0;  // radians
    LinRotation rotationKind = LinRotation::Relative;
    double xOffset = 0.0;
    double yOffset = 0.0;
    bool operator==(const LinDash&) const = default;
};

struct LinDefinition {
    std::string name;
    std::string description;
    char alignment = 'A';
    std::vector<LinDash> dashes;
    std::size_t line = 0;  // of the "*NAME" header
};

struct LinError {
    std::size_t line = 0;
    std::string message;     // names the line: "line 7: ..."
    std::string definition;  // the linetype the line belongs to; empty outside any
};

struct LinFile {
    std::vector<LinDefinition> definitions;  // the good ones, in file order
    std::vector<LinError> errors;            // a definition with an error is left out
    // The definition of that name (case-insensitive); null when missing.
    const LinDefinition* find(std::string_view name) const;
    // The first error on the lines of that definition; null when none.
    const LinError* errorFor(std::string_view name) const;
};

// Parses the UTF-8 text of a ".lin" file.
LinFile parseLinFile(std::string_view text);

// The UTF-8 text of a file's bytes: a UTF-8 byte order mark is dropped, and
// bytes that are not valid UTF-8 are read as Windows-1250.
std::string decodeTextFile(std::string_view bytes);

// The number of the named shape (case-insensitive) in a compiled shape file
// ("AutoCAD-86 shapes 1.0"). FileNotFound when the file cannot be read,
// InvalidInput when it is not a shape file, KeyNotFound when the shape is missing.
Status findShapeNumber(const std::filesystem::path& shxFile, std::string_view shapeName, int& number);

// Adds the linetype of that name from the ".lin" file to the drawing, with the
// text styles and shape-file styles its elements use.
// DuplicateRecordName (95) when the drawing has the linetype already (callers
// treat that as success); FileNotFound when the file or the name is missing;
// InvalidInput when the definition has an error; KeyNotFound when a text style
// or a shape (looked up in the ".shx" file beside the ".lin" file) is missing.
// `why`, when given, receives a sentence for the user on failure.
Status loadLinetype(Database& db, const std::filesystem::path& linFile, std::string_view name,
                    std::string* why = nullptr);

// Replaces the definition of a linetype the drawing has with the one from the
// file, keeping its object id; loads it when the drawing lacks it.
Status reloadLinetype(Database& db, const std::filesystem::path& linFile, std::string_view name,
                      std::string* why = nullptr);

}  // namespace cad::db
