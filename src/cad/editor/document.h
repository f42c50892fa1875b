// An open drawing and what the editor keeps for it between commands.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "cad/db/database.h"

namespace cad::editor {

// The editor's memory of one drawing: what "L", "P" and "@" refer to and the
// objects picked before a command.
struct DocumentState {
    db::Point3d lastPoint;                  // LASTPOINT: what "@dx,dy" is relative to
    std::vector<db::ObjectId> pickFirst;    // the pick-first set
    std::vector<db::ObjectId> previous;     // the previous selection ("P")
};

class Document {
public:
    Document(std::unique_ptr<db::Database> database, std::filesystem::path path)
        : database_(std::move(database)), path_(std::move(path)) {}

    db::Database& database() { return *database_; }
    const db::Database& database() const { return *database_; }
    // The file it was read from or is saved to; empty for a new drawing not yet saved.
    const std::filesystem::path& path() const { return path_; }
    void setPath(std::filesystem::path path) { path_ = std::move(path); }
    // "Drawing1.dxf" for a new drawing, else the file name.
    std::string name() const;
    // The N of "DrawingN.dxf": the session numbers its new drawings.
    void setUntitledNumber(int number) { untitledNumber_ = number; }

    DocumentState& state() { return state_; }

private:
    std::unique_ptr<db::Database> database_;
    std::filesystem::path path_;
    DocumentState state_;
    int untitledNumber_ = 1;
};

}  // namespace cad::editor
