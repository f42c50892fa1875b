// Selection sets and the geometry of picks: what lies under a point, inside a
// window or crossing it, and what a nested pick finds inside block references.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cad/db/database.h"
#include "cad/db/entity.h"
#include "cad/db/geometry.h"
#include "cad/editor/values.h"

namespace cad::editor {

// What a nested pick found.
struct NestedPick {
    db::ObjectId entity;                   // the innermost entity under the pick (maybe of an xref's drawing)
    db::Point3d pickPoint;                 // WCS
    db::Matrix3d transform;                // the entity's own coordinates to WCS (identity at the top)
    std::vector<db::ObjectId> containers;  // the block references around it, innermost first
};

// A selection set. Freed (emptied) when it goes out of scope, like every set
// the module takes.
class SelectionSet {
public:
    SelectionSet() = default;
    SelectionSet(const SelectionSet&) = default;
    SelectionSet& operator=(const SelectionSet&) = default;
    SelectionSet(SelectionSet&&) noexcept = default;
    SelectionSet& operator=(SelectionSet&&) noexcept = default;
    ~SelectionSet() { free(); }

    std::size_t length() const { return members_.size(); }
    bool empty() const { return members_.empty(); }
    // The entity at an index; the null id past the end.
    db::ObjectId name(std::size_t index) const;
    // False when the entity is null or already in the set.
    bool add(db::ObjectId entity);
    // Adds a member found by a nested pick: the top-level entity with its pick.
    bool add(db::ObjectId topLevel, NestedPick pick);
    bool remove(db::ObjectId entity);
    bool contains(db::ObjectId entity) const;
    void free() { members_.clear(); }
    std::vector<db::ObjectId> ids() const;
    // The nested pick of a member selected in a nested mode; null otherwise.
    const NestedPick* nested(std::size_t index) const;

private:
    struct Member {
        db::ObjectId id;
        std::optional<NestedPick> nested;
    };
    std::vector<Member> members_;
};

// An entity that a pick can find: visible and on a layer that is on and thawed.
bool isSelectable(const db::Entity& entity);

// The selectable entities of a space within aperture of a WCS point, in
// drawing order (the last is on top).
std::vector<db::ObjectId> entitiesUnder(const db::Database& db, db::ObjectId space, const db::Point3d& point,
                                        double aperture);
// The topmost of them; the null id when there is none.
db::ObjectId pickTopmost(const db::Database& db, db::ObjectId space, const db::Point3d& point, double aperture);

// Window (entities whose extents lie inside the rectangle) or crossing (also
// those whose drawn shape crosses it). Corners in WCS, any two opposite ones.
std::vector<db::ObjectId> entitiesInWindow(const db::Database& db, db::ObjectId space, const db::Point3d& corner1,
                                           const db::Point3d& corner2, bool crossing);
// Every selectable entity of a space, in drawing order.
std::vector<db::ObjectId> selectableEntities(const db::Database& db, db::ObjectId space);
// The last selectable entity drawn in a space; the null id when there is none.
db::ObjectId lastEntity(const db::Database& db, db::ObjectId space);

// A nested pick: the topmost entity under the point, followed into block
// references (their attributes first, then their block's entities, external
// references into their drawing) down to the innermost entity.
std::optional<NestedPick> nestedPickAt(const db::Database& db, db::ObjectId space, const db::Point3d& point,
                                       double aperture);

// A reply at a selection prompt, as typed.
struct SelectionReply {
    enum class Kind { Empty, Point, All, Last, Previous, Window, Crossing, Handles, Remove, Add, Invalid };
    Kind kind = Kind::Invalid;
    db::Point3d first;   // UCS: the point, or the first corner
    db::Point3d second;  // UCS: the second corner
    bool hasCorners = false;  // "W" and "C" typed with both corners on the line
    std::vector<std::uint64_t> handles;
};
// Parses a reply: a point, ALL, L, P, W x1,y1 x2,y2, C x1,y1 x2,y2, H h1,h2,
// R, A (and their long forms Last, Previous, Window, Crossing, Remove, Add).
SelectionReply parseSelectionReply(std::string_view text, const db::Point3d& lastPoint);

}  // namespace cad::editor
