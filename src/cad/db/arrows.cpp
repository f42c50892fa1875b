#include "cad/db/arrows.h"

#include <vector>

#include "cad/db/block.h"
#include "cad/db/factory.h"
#include "cad/db/names.h"

namespace cad::db {

using dxf::Tag;
using dxf::Tags;

namespace {

enum class PartKind { Line, Polyline, Circle, Arc, Solid };

struct Point2 {
    double x = 0, y = 0, bulge = 0;
};

// One entity of an arrow block. Points: the ends of a line, the vertices of a
// polyline, the centre of a circle or arc, the corners of a solid.
struct ArrowPart {
    PartKind kind;
    std::vector<Point2> points;
    double size = 0;  // radius of a circle or arc, constant width of a polyline
    double startDegrees = 0, endDegrees = 0;
    bool closed = false;
};

struct ArrowShape {
    std::string_view name;
    std::vector<ArrowPart> parts;
};

ArrowPart line(double x1, double y1, double x2, double y2) { return {PartKind::Line, {{x1, y1}, {x2, y2}}}; }
ArrowPart polyline(std::vector<Point2> points, bool closed, double width = 0) {
    return {PartKind::Polyline, std::move(points), width, 0, 0, closed};
}
ArrowPart circle(double x, double y, double radius) { return {PartKind::Circle, {{x, y}}, radius}; }
ArrowPart arc(double x, double y, double radius, double start, double end) {
    return {PartKind::Arc, {{x, y}}, radius, start, end};
}
// A SOLID's corners in DXF order: the third and fourth swap against the outline.
ArrowPart solid(Point2 a, Point2 b, Point2 c, Point2 d) { return {PartKind::Solid, {a, b, c, d}}; }
// A filled dot: a closed polyline of two half circles whose width fills it.
ArrowPart dot(double outerDiameter) {
    const double r = outerDiameter / 4;
    return polyline({{-r, 0, 1}, {r, 0, 1}}, true, outerDiameter / 2);
}

// The arrows with their tip at the origin, one drawing unit long.
const std::vector<ArrowShape>& arrowShapes() {
    constexpr double h = 1.0 / 6.0;                  // half width of the closed and open arrows
    constexpr double h30 = 0.2679491924311227;       // tan 15°
    constexpr double datum = 0.5773502691896257;     // tan 30°
    constexpr double integral = 0.3535533905932738;  // radius of the integral sign's arcs
    static const std::vector<ArrowShape> shapes = {
        {"_CLOSEDBLANK", {polyline({{-1, h}, {0, 0}, {-1, -h}}, true)}},
        {"_CLOSED", {polyline({{-1, h}, {0, 0}, {-1, -h}}, true), line(0, 0, -1, 0)}},
        {"_DOT", {line(-0.5, 0, -1, 0), dot(1.0)}},
        {"_ARCHTICK", {polyline({{-0.5, -0.5}, {0.5, 0.5}}, false, 0.15)}},
        {"_OBLIQUE", {line(-0.5, -0.5, 0.5, 0.5)}},
        {"_OPEN", {polyline({{-1, h}, {0, 0}, {-1, -h}}, false), line(0, 0, -1, 0)}},
        {"_ORIGIN", {circle(0, 0, 0.5), line(0, 0, -1, 0)}},
        {"_ORIGIN2", {circle(0, 0, 0.5), circle(0, 0, 0.25), line(-0.5, 0, -1, 0)}},
        {"_OPEN90", {polyline({{-0.5, 0.5}, {0, 0}, {-0.5, -0.5}}, false), line(0, 0, -1, 0)}},
        {"_OPEN30", {polyline({{-1, h30}, {0, 0}, {-1, -h30}}, false), line(0, 0, -1, 0)}},
        {"_DOTSMALL", {dot(0.25)}},
        {"_DOTBLANK", {circle(0, 0, 0.5), line(-0.5, 0, -1, 0)}},
        {"_SMALL", {circle(0, 0, 0.25)}},
        {"_BOXBLANK", {polyline({{-0.5, -0.5}, {0.5, -0.5}, {0.5, 0.5}, {-0.5, 0.5}}, true), line(-0.5, 0, -1, 0)}},
        {"_BOXFILLED", {solid({-0.5, -0.5}, {0.5, -0.5}, {-0.5, 0.5}, {0.5, 0.5}), line(-0.5, 0, -1, 0)}},
        {"_DATUMBLANK", {polyline({{0, datum}, {0, -datum}, {-1, 0}}, true)}},
        {"_DATUMFILLED", {solid({0, datum}, {0, -datum}, {-1, 0}, {-1, 0})}},
        {"_INTEGRAL", {arc(-integral, 0, integral, 270, 360), arc(integral, 0, integral, 90, 180)}},
        {"_NONE", {}},
    };
    return shapes;
}

const ArrowShape* shapeOf(std::string_view name) {
    for (const ArrowShape& shape : arrowShapes()) {
        if (sameName(shape.name, name)) return &shape;
    }
    return nullptr;
}

// The tags every arrow entity starts with: layer 0, everything ByBlock.
Tags entityStart(std::string_view subclass) {
    return {Tag(100, "AcDbEntity"), Tag(8, "0"), Tag(6, "ByBlock"), Tag(62, 0), Tag(370, -2),
            Tag(100, std::string(subclass))};
}

void appendXyz(Tags& tags, int code, const Point2& p) {
    tags.emplace_back(code, p.x);
    tags.emplace_back(code + 10, p.y);
    tags.emplace_back(code + 20, 0.0);
}

std::pair<std::string_view, Tags> entityOf(const ArrowPart& part) {
    switch (part.kind) {
        case PartKind::Line: {
            Tags tags = entityStart("AcDbLine");
            appendXyz(tags, 10, part.points[0]);
            appendXyz(tags, 11, part.points[1]);
            return {"LINE", tags};
        }
        case PartKind::Polyline: {
            Tags tags = entityStart("AcDbPolyline");
            tags.emplace_back(90, static_cast<std::int64_t>(part.points.size()));
            tags.emplace_back(70, part.closed ? 1 : 0);
            tags.emplace_back(43, part.size);
            for (const Point2& v : part.points) {
                tags.emplace_back(10, v.x);
                tags.emplace_back(20, v.y);
                if (v.bulge != 0) tags.emplace_back(42, v.bulge);
            }
            return {"LWPOLYLINE", tags};
        }
        case PartKind::Circle: {
            Tags tags = entityStart("AcDbCircle");
            appendXyz(tags, 10, part.points[0]);
            tags.emplace_back(40, part.size);
            return {"CIRCLE", tags};
        }
        case PartKind::Arc: {
            Tags tags = entityStart("AcDbCircle");
            appendXyz(tags, 10, part.points[0]);
            tags.emplace_back(40, part.size);
            tags.emplace_back(100, "AcDbArc");
            tags.emplace_back(50, part.startDegrees);
            tags.emplace_back(51, part.endDegrees);
            return {"ARC", tags};
        }
        case PartKind::Solid: {
            Tags tags = entityStart("AcDbTrace");
            for (int i = 0; i < 4; ++i) appendXyz(tags, 10 + i, part.points[static_cast<std::size_t>(i)]);
            return {"SOLID", tags};
        }
    }
    return {};
}

// A new empty block with its BLOCK and ENDBLK entities.
ObjectId defineBlock(Database& db, std::string_view name) {
    auto* table = dynamic_cast<SymbolTable*>(db.objectAt(db.blockTableId()));
    auto record = SymbolTableRecord::create(TableKind::Block);
    if (!table || !record || record->setName(name) != Status::Ok) return {};
    ObjectId id;
    if (table->addRecord(std::move(record), &id) != Status::Ok) return {};
    auto begin = createNewObject("BLOCK");
    begin->setString({"AcDbBlockBegin", 2}, name);
    begin->setString({"AcDbBlockBegin", 3}, name);
    auto end = createNewObject("ENDBLK");
    ObjectId beginId, endId;
    db.addObject(std::move(begin), id, &beginId);
    db.addObject(std::move(end), id, &endId);
    static_cast<BlockTableRecord*>(db.objectAt(id))->attachMarkers(beginId, endId);
    return id;
}

Status drawArrow(ObjectId blockId, const ArrowShape& shape) {
    ObjectPtr<BlockTableRecord> block;
    if (const Status s = openObject(block, blockId, OpenMode::ForWrite); s != Status::Ok) return s;
    for (const ArrowPart& part : shape.parts) {
        auto [type, tags] = entityOf(part);
        auto entity = createNew<Entity>(type);
        if (!entity) return Status::WrongObjectType;
        *entity->mutableTags() = std::move(tags);
        if (const Status s = block->appendEntity(std::move(entity)); s != Status::Ok) return s;
    }
    return Status::Ok;
}

}  // namespace

std::span<const std::string_view> standardArrowNames() {
    static const std::vector<std::string_view> names = [] {
        std::vector<std::string_view> result;
        for (const ArrowShape& shape : arrowShapes()) result.push_back(shape.name);
        return result;
    }();
    return names;
}

std::string_view standardArrowName(std::string_view name) {
    const ArrowShape* shape = shapeOf(name);
    return shape ? shape->name : std::string_view();
}

bool isStandardArrowName(std::string_view name) { return shapeOf(name) != nullptr; }

ObjectId ensureArrowBlock(Database& db, std::string_view name) {
    if (const ObjectId existing = db.recordId(TableKind::Block, name); !existing.isNull()) return existing;
    const ArrowShape* shape = shapeOf(name);
    if (!shape) return {};
    const ObjectId block = defineBlock(db, shape->name);
    if (block.isNull() || drawArrow(block, *shape) != Status::Ok) return {};
    return block;
}

}  // namespace cad::db
