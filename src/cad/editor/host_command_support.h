// What the host's own commands share: the drawing they work on, adding
// entities with the current properties, texts of numbers and points, and the
// selection of objects with the pick-first set.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "cad/db/entities.h"
#include "cad/editor/session.h"

namespace cad::editor::detail {

struct CommandContext {
    Session& session;
    Editor& editor;
    Document& document;
    db::Database& db;
};

// The context of the current drawing; nullopt (and a message) without one.
std::optional<CommandContext> commandContext(Session& session);

// Adds an entity to the current space with the current layer, linetype and
// colour (CLAYER, CELTYPE, CECOLOR); the null id (and a message) on failure.
db::ObjectId addEntity(CommandContext& context, std::unique_ptr<db::Entity> entity);

// "12.5000" and "10.0000,5.0000,0.0000" as prompts show defaults.
std::string formatNumber(double value);
std::string formatPoint(const db::Point3d& p);
// Degrees of an angle in radians, as a prompt shows it ("90").
std::string formatAngle(double radians);

// The rotation of the UCS X axis seen from above, added to angles typed in the UCS.
double ucsRotation(const Editor& editor);

// The objects a command works on: the pick-first set when the command was
// started with one, otherwise "Select objects:" (Normal with a set).
InputStatus selectObjects(CommandContext& context, SelectionSet& out);

// Where a text goes and how it looks, as TEXT and -ATTDEF ask for it.
struct TextPlacement {
    db::Point3d point;  // UCS
    db::TextHorzMode horizontal = db::TextHorzMode::Left;
    db::TextVertMode vertical = db::TextVertMode::Base;
    double height = 2.5;
    double rotation = 0.0;  // radians in the UCS
    std::string style = "Standard";
};
InputStatus askTextPlacement(CommandContext& context, TextPlacement& out);
void applyTextPlacement(CommandContext& context, db::Text& text, const TextPlacement& placement);

// Insertion point, scale and rotation of a block reference (-INSERT, -XREF).
struct Placement {
    db::Point3d point;  // UCS
    db::Vector3d scale{1, 1, 1};
    double rotation = 0.0;  // radians in the UCS
};
InputStatus askPlacement(CommandContext& context, Placement& out);

// The layer of that name, made when missing; the null id for an invalid name.
db::ObjectId ensureLayer(db::Database& db, std::string_view name);

void registerDrawCommands(Session& session);
void registerBlockCommands(Session& session);
void registerModifyCommands(Session& session);
void registerFileCommands(Session& session);

}  // namespace cad::editor::detail
