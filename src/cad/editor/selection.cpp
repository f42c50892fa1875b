/*
 * Finds drawing entities under a point, inside a window or touching a crossing window, follows a
 * pick down through nested block references, and parses typed selection replies. Every search
 * first filters with isSelectable (not erased, visible, layer neither off nor frozen). Window
 * selection requires the extents to lie inside the box; crossing selection also accepts
 * overlapping extents when the entity's outline actually enters the box, tested by Liang-Barsky
 * clipping. Nested picks compose block transforms level by level, including external references,
 * and list the containing references innermost first. SelectionSet keeps members in insertion
 * order, at most one per top-level id, each optionally carrying its nested pick.
 */
#include "cad/editor/selection.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "cad/db/block.h"
#include "cad/db/entities.h"
#include "cad/db/layer.h"
#include "cad/db/xref.h"
#include "cad/dxf/tag.h"
#include "cad/editor/input_text.h"

namespace cad::editor {

namespace {

// An axis-aligned box in XY; z is ignored and the bounds are inclusive.
struct Box {
    double minX, minY, maxX, maxY;
    bool contains(const db::Point3d& p) const { return p.x >= minX && p.x <= maxX && p.y >= minY && p.y <= maxY; }
    db::Point3d center() const { return {(minX + maxX) / 2, (minY + maxY) / 2, 0.0}; }
};

// Corners may come in any order: (5,1) and (2,4) give minX 2, minY 1, maxX 5, maxY 4.
Box boxOf(const db::Point3d& a, const db::Point3d& b) {
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

// Liang-Barsky: does the part of the line a + t(b - a), t in [t0, t1], enter the box?
bool clipLine(const db::Point3d& a, const db::Vector3d& d, double t0, double t1, const Box& box) {
    // Edges left, right, bottom, top: the line is inside edge i where t*p <= q. A zero p means
    // parallel to that edge, outside when q < 0. Example: a (0,0), d (10,0), box x 2..4: the left
    // edge gives r 0.2 raising t0, the right gives 0.4 lowering t1, so the clipped part is t in
    // [0.2, 0.4].
    const double p[4] = {-d.x, d.x, -d.y, d.y};
    const double q[4] = {a.x - box.minX, box.maxX - a.x, a.y - box.minY, box.maxY - a.y};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0.0) {
            if (q[i] < 0) return false;
            continue;
        }
        const double r = q[i] / p[i];
        // Negative p enters the box, raising the start; positive p leaves it, lowering the end.
        // Infinite t0 or t1 work because max and min with a finite r replace them.
        if (p[i] < 0) {
            t0 = std::max(t0, r);
        } else {
            t1 = std::min(t1, r);
        }
        // Strict comparison, so a line touching the box at a single point still counts.
        if (t0 > t1) return false;
    }
    return true;
}

bool segmentCrosses(const db::Point3d& a, const db::Point3d& b, const Box& box) {
    return clipLine(a, b - a, 0.0, 1.0, box);
}

bool chainCrosses(const std::vector<db::Point3d>& chain, const Box& box) {
    // A one-point chain counts when the point is inside; an empty chain never crosses.
    if (chain.size() == 1) return box.contains(chain.front());
    for (std::size_t i = 1; i < chain.size(); ++i) {
        if (segmentCrosses(chain[i - 1], chain[i], box)) return true;
    }
    return false;
}

bool outlineCrosses(const db::Outline& outline, const Box& box) {
    for (const auto& chain : outline.chains) {
        if (chainCrosses(chain, box)) return true;
    }
    // Each conic is tested as 96 chords through 97 sampled points between its t0 and t1.
    constexpr int kSteps = 96;
    for (const db::Conic& conic : outline.conics) {
        std::vector<db::Point3d> chain;
        for (int i = 0; i <= kSteps; ++i) chain.push_back(conic.at(conic.t0 + (conic.t1 - conic.t0) * i / kSteps));
        if (chainCrosses(chain, box)) return true;
    }
    for (const db::Point3d& p : outline.points) {
        if (box.contains(p)) return true;
    }
    for (const db::Region& region : outline.regions) {
        for (const auto& loop : region.loops) {
            if (chainCrosses(loop, box)) return true;
        }
        // The centre test catches a box lying wholly inside a filled region, where no loop edge
        // enters it.
        if (db::insideXY(box.center(), region)) return true;
    }
    constexpr double kInfinite = std::numeric_limits<double>::infinity();
    for (const db::EndlessLine& line : outline.endless) {
        // A line through both directions spans all t; a ray starts at its base.
        if (clipLine(line.base, line.direction, line.bothWays ? -kInfinite : 0.0, kInfinite, box)) return true;
    }
    return false;
}

bool extentsInside(const db::Extents& e, const Box& box) {
    // Invalid extents are never inside and never overlap.
    return e.valid() && e.min.x >= box.minX && e.max.x <= box.maxX && e.min.y >= box.minY && e.max.y <= box.maxY;
}

bool extentsOverlap(const db::Extents& e, const Box& box) {
    return e.valid() && e.min.x <= box.maxX && e.max.x >= box.minX && e.min.y <= box.maxY && e.max.y >= box.minY;
}

// An entity wholly inside is taken in both modes. Crossing mode then needs overlapping extents,
// and an entity without outline geometry is taken on that overlap alone.
bool inWindow(const db::Entity& entity, const Box& box, bool crossing) {
    db::Extents extents;
    if (entity.extents(extents) != db::Status::Ok) return false;
    if (extentsInside(extents, box)) return true;
    if (!crossing || !extentsOverlap(extents, box)) return false;
    const auto* shaped = dynamic_cast<const db::GeometricEntity*>(&entity);
    return !shaped || outlineCrosses(shaped->outline(), box);
}

const db::Entity* entityAt(const db::Database& db, db::ObjectId id) {
    // Null when the id is not an entity.
    return dynamic_cast<const db::Entity*>(db.objectAt(id));
}

std::vector<db::ObjectId> blockEntities(const db::Database& db, db::ObjectId space) {
    const auto* block = dynamic_cast<const db::BlockTableRecord*>(db.objectAt(space));
    // Empty when the space is not a block record.
    return block ? block->entityIds() : std::vector<db::ObjectId>{};
}

db::ObjectId topmostSelectable(const db::Database& db, const std::vector<db::ObjectId>& ids) {
    // Searched from the back, so the last selectable id in the list counts as topmost.
    for (auto it = ids.rbegin(); it != ids.rend(); ++it) {
        const db::Entity* entity = entityAt(db, *it);
        if (entity && isSelectable(*entity)) return *it;
    }
    return {};
}

// Follows a block reference down to what lies under the point inside it.
void descend(const db::Database& db, db::ObjectId referenceId, const db::Point3d& point, double aperture,
             NestedPick& pick) {
    const auto* reference = dynamic_cast<const db::BlockReference*>(db.objectAt(referenceId));
    // The recursion ends here when the picked entity is not a block reference.
    if (!reference) return;
    // Attributes lie in the coordinates of the block that holds the reference.
    const double parentScale = std::fabs(pick.transform.scale());
    // A degenerate transform stops the descent.
    if (parentScale <= 0) return;
    // The point and aperture move into the parent's coordinates: with scale 2, an aperture of 4
    // becomes 2.
    const db::Point3d parentPoint = pick.transform.inverse().apply(point);
    // Attributes are tried before the block contents; a hit ends the descent with the transform
    // left at the parent's.
    for (const db::ObjectId& attributeId : reference->attributeIds()) {
        const db::Entity* attribute = entityAt(db, attributeId);
        if (attribute && !attribute->isErased() && isSelectable(*attribute) &&
            attribute->hitTest(parentPoint, aperture / parentScale)) {
            pick.entity = attributeId;
            // Inserted at the front at each level, so the innermost reference ends up first.
            pick.containers.insert(pick.containers.begin(), referenceId);
            return;
        }
    }
    const db::ObjectId blockId = reference->blockTableRecord();
    const auto* block = dynamic_cast<const db::BlockTableRecord*>(db.objectAt(blockId));
    if (!block) return;
    const db::Database* blockDb = &db;
    db::ObjectId space = blockId;
    // An external reference's geometry lies in the model space of its own database; without that
    // database the descent stops.
    if (block->isFromExternalReference()) {
        blockDb = db::xrefDatabase(db, blockId);
        if (!blockDb) return;
        space = blockDb->modelSpaceId();
    }
    // Parent transform applied after the block's, mapping block coordinates to world.
    const db::Matrix3d toWorld = pick.transform * reference->blockTransform();
    const double scale = std::fabs(toWorld.scale());
    if (scale <= 0) return;
    const db::Point3d local = toWorld.inverse().apply(point);
    const double localAperture = aperture / scale;
    const db::ObjectId inner = topmostSelectable(*blockDb, db::entitiesAtPoint(*blockDb, space, local, localAperture));
    if (inner.isNull()) return;
    // The transform is updated only on descending into contents, so it ends up mapping the deepest
    // block to world.
    pick.entity = inner;
    pick.transform = toWorld;
    pick.containers.insert(pick.containers.begin(), referenceId);
    // The next level's own points are local to this block.
    descend(*blockDb, inner, point, aperture, pick);
}

}  // namespace

// ---------------------------------------------------------------- SelectionSet

db::ObjectId SelectionSet::name(std::size_t index) const {
    // An index out of range gives a null id.
    return index < members_.size() ? members_[index].id : db::ObjectId();
}

bool SelectionSet::add(db::ObjectId entity) {
    // Null ids and duplicates are refused; duplicates are judged by id alone.
    if (entity.isNull() || contains(entity)) return false;
    members_.push_back({entity, std::nullopt});
    return true;
}

bool SelectionSet::add(db::ObjectId topLevel, NestedPick pick) {
    // Keyed by the top-level id, so a second pick in the same reference is refused.
    if (topLevel.isNull() || contains(topLevel)) return false;
    members_.push_back({topLevel, std::move(pick)});
    return true;
}

bool SelectionSet::remove(db::ObjectId entity) {
    // Removes the one matching member; the others keep their order.
    const auto it = std::find_if(members_.begin(), members_.end(), [&](const Member& m) { return m.id == entity; });
    if (it == members_.end()) return false;
    members_.erase(it);
    return true;
}

bool SelectionSet::contains(db::ObjectId entity) const {
    return std::any_of(members_.begin(), members_.end(), [&](const Member& m) { return m.id == entity; });
}

std::vector<db::ObjectId> SelectionSet::ids() const {
    std::vector<db::ObjectId> result;
    result.reserve(members_.size());
    for (const Member& m : members_) result.push_back(m.id);
    return result;
}

const NestedPick* SelectionSet::nested(std::size_t index) const {
    // Null for an index out of range or a member without a nested pick.
    if (index >= members_.size() || !members_[index].nested) return nullptr;
    return &*members_[index].nested;
}

// ------------------------------------------------------------------ geometry

bool isSelectable(const db::Entity& entity) {
    if (entity.isErased() || !entity.isVisible()) return false;
    const db::Database* db = entity.database();
    // Without a database only erasure and visibility count; a missing layer record does not block
    // selection.
    if (!db) return true;
    const auto* layer = dynamic_cast<const db::LayerTableRecord*>(db->objectAt(entity.layerId()));
    return !layer || (!layer->isOff() && !layer->isFrozen());
}

std::vector<db::ObjectId> entitiesUnder(const db::Database& db, db::ObjectId space, const db::Point3d& point,
                                        double aperture) {
    std::vector<db::ObjectId> result;
    for (const db::ObjectId& id : db::entitiesAtPoint(db, space, point, aperture)) {
        const db::Entity* entity = entityAt(db, id);
        if (entity && isSelectable(*entity)) result.push_back(id);
    }
    return result;
}

db::ObjectId pickTopmost(const db::Database& db, db::ObjectId space, const db::Point3d& point, double aperture) {
    const auto under = entitiesUnder(db, space, point, aperture);
    // The last of the list is the topmost.
    return under.empty() ? db::ObjectId() : under.back();
}

std::vector<db::ObjectId> entitiesInWindow(const db::Database& db, db::ObjectId space, const db::Point3d& corner1,
                                           const db::Point3d& corner2, bool crossing) {
    const Box box = boxOf(corner1, corner2);
    std::vector<db::ObjectId> result;
    for (const db::ObjectId& id : blockEntities(db, space)) {
        const db::Entity* entity = entityAt(db, id);
        if (entity && isSelectable(*entity) && inWindow(*entity, box, crossing)) result.push_back(id);
    }
    return result;
}

std::vector<db::ObjectId> selectableEntities(const db::Database& db, db::ObjectId space) {
    std::vector<db::ObjectId> result;
    for (const db::ObjectId& id : blockEntities(db, space)) {
        const db::Entity* entity = entityAt(db, id);
        if (entity && isSelectable(*entity)) result.push_back(id);
    }
    return result;
}

db::ObjectId lastEntity(const db::Database& db, db::ObjectId space) {
    // Null id when the space holds nothing selectable.
    return topmostSelectable(db, blockEntities(db, space));
}

std::optional<NestedPick> nestedPickAt(const db::Database& db, db::ObjectId space, const db::Point3d& point,
                                       double aperture) {
    const db::ObjectId top = pickTopmost(db, space, point, aperture);
    if (top.isNull()) return std::nullopt;
    // Identity transform and no containers; if the top entity is not a reference the pick just
    // names it.
    NestedPick pick{top, point, db::Matrix3d(), {}};
    descend(db, top, point, aperture, pick);
    return pick;
}

// --------------------------------------------------------------------- replies

SelectionReply parseSelectionReply(std::string_view text, const db::Point3d& lastPoint) {
    SelectionReply reply;
    const std::vector<std::string> words = splitWords(text);
    if (words.empty()) {
        reply.kind = SelectionReply::Kind::Empty;
        return reply;
    }
    const std::string first = upperAscii(words.front());
    using Kind = SelectionReply::Kind;
    // A keyword with extra words is invalid: "L 5" gives Invalid.
    const auto single = [&](Kind kind) {
        reply.kind = words.size() == 1 ? kind : Kind::Invalid;
        return reply;
    };
    if (first == "ALL") return single(Kind::All);
    if (first == "L" || first == "LAST") return single(Kind::Last);
    if (first == "P" || first == "PREVIOUS") return single(Kind::Previous);
    if (first == "R" || first == "REMOVE") return single(Kind::Remove);
    if (first == "A" || first == "ADD") return single(Kind::Add);
    if (first == "W" || first == "WINDOW" || first == "C" || first == "CROSSING") {
        // The first letter tells W and WINDOW from C and CROSSING.
        const Kind kind = first.front() == 'W' ? Kind::Window : Kind::Crossing;
        // The keyword alone leaves hasCorners false.
        if (words.size() == 1) {
            reply.kind = kind;
            return reply;
        }
        // Exactly two more words are required; the second corner is parsed with the first as its
        // base point. Any other count, or a bad point, returns the reply unchanged.
        const auto a = words.size() == 3 ? parsePoint(words[1], lastPoint) : std::nullopt;
        const auto b = a ? parsePoint(words[2], *a) : std::nullopt;
        if (!a || !b) return reply;
        reply.kind = kind;
        reply.first = *a;
        reply.second = *b;
        reply.hasCorners = true;
        return reply;
    }
    if (first == "H") {
        std::string list;
        // Words are joined with commas, so "H 1A 2B,3C" becomes "1A,2B,3C," and yields 1A, 2B, 3C;
        // the trailing comma means find always succeeds while start is in range, and empty pieces
        // from doubled commas are skipped.
        for (std::size_t i = 1; i < words.size(); ++i) list += words[i] + ",";
        std::size_t start = 0;
        while (start < list.size()) {
            const std::size_t end = list.find(',', start);
            const std::string handle = list.substr(start, end - start);
            start = end + 1;
            if (handle.empty()) continue;
            std::uint64_t value = 0;
            // One bad handle spoils the whole reply.
            if (!dxf::parseHandle(handle, value)) return reply;
            reply.handles.push_back(value);
        }
        // "H" with no handles returns the reply unchanged.
        if (reply.handles.empty()) return reply;
        reply.kind = Kind::Handles;
        return reply;
    }
    // Anything else is tried as a point, parsing the whole text rather than its first word.
    if (const auto point = parsePoint(text, lastPoint)) {
        reply.kind = Kind::Point;
        reply.first = *point;
    }
    return reply;
}

}  // namespace cad::editor
