/*
 * Builds the host's single fixed view and reads and writes user coordinate systems. FixedView fits
 * the extents of a space, or its limits when the extents are invalid, onto the 1920 x 1080 screen,
 * and converts between pixels and world points with one scale used in both directions. Ucs holds
 * an origin and two axes that normalize() makes orthonormal. readUcs and readNamedUcs run it on
 * the axes they read and replace or reject axes it cannot fix. writeUcs and saveNamedUcs store the
 * axes as points, in header variables or in UCS table records.
 */
#include "cad/editor/view.h"

#include <algorithm>
#include <cmath>

#include "cad/db/entities.h"
#include "cad/db/symbol_table.h"

namespace cad::editor {

namespace {

// Lengths below this count as zero, both for the view scale of a degenerate extents and for the
// axes tested in Ucs::normalize.
constexpr double kTolerance = 1e-12;

struct UcsHeaderNames {
    std::string_view origin, xDir, yDir, name;
};
// Header variable names of the current UCS; the paper space set differs only by a leading P, and
// readUcs and writeUcs pick one by their paperSpace flag.
constexpr UcsHeaderNames kModelUcs{"$UCSORG", "$UCSXDIR", "$UCSYDIR", "$UCSNAME"};
constexpr UcsHeaderNames kPaperUcs{"$PUCSORG", "$PUCSXDIR", "$PUCSYDIR", "$PUCSNAME"};

}  // namespace

// ------------------------------------------------------------------ FixedView

FixedView FixedView::ofExtents(const db::Extents& extents, const db::Point3d& limitsMin, const db::Point3d& limitsMax) {
    db::Point3d low = limitsMin;
    db::Point3d high = limitsMax;
    if (extents.valid()) {
        low = extents.min;
        high = extents.max;
    }
    FixedView view;
    view.center_ = {(low.x + high.x) / 2, (low.y + high.y) / 2, 0.0};
    // The larger ratio decides, so the whole box fits: extents 0..1920 by 0..540 give
    // max(1920/1920, 540/1080) = 1 unit per pixel, filling the width with room above and below.
    const double perPixel = std::max((high.x - low.x) / kScreenWidth, (high.y - low.y) / kScreenHeight);
    // A single point or nothing at all still needs a scale: one unit per pixel.
    view.unitsPerPixel_ = perPixel > kTolerance ? perPixel : 1.0;
    return view;
}

FixedView FixedView::ofSpace(const db::Database& db, db::ObjectId space) {
    // Any block other than model space counts as paper space and reads the paper limits; the
    // limits matter only when the block has no valid extents.
    const bool paper = space != db.modelSpaceId();
    const db::Point3d limitsMin = db.headerPoint(paper ? "$PLIMMIN" : "$LIMMIN", {0, 0, 0});
    const db::Point3d limitsMax = db.headerPoint(paper ? "$PLIMMAX" : "$LIMMAX", {420, 297, 0});
    return ofExtents(db::blockExtents(db, space), limitsMin, limitsMax);
}

db::Point3d FixedView::pixelToWorld(Pixel pixel) const {
    // The screen's top-left corner: with centre (960, 270) and 1 unit per pixel, left = 0 and top
    // = 810, so pixel (0,0) maps to (0, 810, 0) and y grows downwards.
    const double left = center_.x - unitsPerPixel_ * kScreenWidth / 2;
    const double top = center_.y + unitsPerPixel_ * kScreenHeight / 2;
    return {left + pixel.x * unitsPerPixel_, top - pixel.y * unitsPerPixel_, 0.0};
}

Pixel FixedView::worldToPixel(const db::Point3d& world) const {
    const double left = center_.x - unitsPerPixel_ * kScreenWidth / 2;
    const double top = center_.y + unitsPerPixel_ * kScreenHeight / 2;
    // The inverse of pixelToWorld, rounded to the nearest pixel; Z of the world point is ignored,
    // so points off the XY plane project straight down.
    return {static_cast<int>(std::lround((world.x - left) / unitsPerPixel_)),
            static_cast<int>(std::lround((top - world.y) / unitsPerPixel_))};
}

// ------------------------------------------------------------------------ Ucs

bool Ucs::isWorld() const {
    // An exact comparison without tolerance, so axes that differ from the WCS only by rounding do
    // not count as the world.
    return origin == db::Point3d{} && xAxis == db::Vector3d{1, 0, 0} && yAxis == db::Vector3d{0, 1, 0};
}

db::Matrix3d Ucs::toWorld() const { return db::Matrix3d::alignCoordSys(origin, xAxis, yAxis, zAxis()); }

db::Matrix3d Ucs::fromWorld() const { return toWorld().inverse(); }

bool Ucs::normalize() {
    const db::Vector3d x = xAxis.normal();
    // The normal is taken from the axes as given, before X is rescaled; it is near zero when X and
    // Y are parallel or either is zero.
    const db::Vector3d z = xAxis.cross(yAxis);
    if (x.length() < kTolerance || z.length() < kTolerance) return false;
    xAxis = x;
    // Y is rebuilt as Z cross X, which keeps it in the plane of the given axes on the side of the
    // given Y: X (2,0,0) and Y (1,1,0) give Z (0,0,2) and Y (0,1,0).
    yAxis = z.normal().cross(x).normal();
    return true;
}

Ucs readUcs(const db::Database& db, bool paperSpace) {
    const UcsHeaderNames& names = paperSpace ? kPaperUcs : kModelUcs;
    Ucs ucs;
    ucs.origin = db.headerPoint(names.origin, {});
    ucs.xAxis = db.headerPoint(names.xDir, {1, 0, 0}).asVector();
    ucs.yAxis = db.headerPoint(names.yDir, {0, 1, 0}).asVector();
    // Header axes that cannot be made orthonormal yield the world UCS rather than a failure.
    if (!ucs.normalize()) return Ucs{};
    return ucs;
}

void writeUcs(db::Database& db, bool paperSpace, const Ucs& ucs, std::string_view name) {
    const UcsHeaderNames& names = paperSpace ? kPaperUcs : kModelUcs;
    db.setHeaderPoint(names.origin, ucs.origin);
    // The axes are stored as given, as points, without being normalized here.
    db.setHeaderPoint(names.xDir, {ucs.xAxis.x, ucs.xAxis.y, ucs.xAxis.z});
    db.setHeaderPoint(names.yDir, {ucs.yAxis.x, ucs.yAxis.y, ucs.yAxis.z});
    db.setHeaderString(names.name, name, 2);
}

bool readNamedUcs(const db::Database& db, std::string_view name, Ucs& out) {
    const db::ObjectId id = db.recordId(db::TableKind::Ucs, name);
    if (id.isNull()) return false;
    db::ObjectPtr<db::SymbolTableRecord> record;
    if (db::openObject(record, id, db::OpenMode::ForRead) != db::Status::Ok) return false;
    Ucs ucs;
    // DXF group codes 10, 11 and 12 hold the origin, X direction and Y direction; missing axes
    // default to the WCS axes, and OUT is left untouched on every failure path.
    ucs.origin = record->getPoint(record->field(10));
    ucs.xAxis = record->getPoint(record->field(11), {1, 0, 0}).asVector();
    ucs.yAxis = record->getPoint(record->field(12), {0, 1, 0}).asVector();
    if (!ucs.normalize()) return false;
    out = ucs;
    return true;
}

db::Status saveNamedUcs(db::Database& db, std::string_view name, const Ucs& ucs) {
    if (!db::isValidSymbolName(name)) return db::Status::InvalidSymbolTableName;
    db::ObjectId id = db.recordId(db::TableKind::Ucs, name);
    // A missing record is first created, named and added to the UCS table, which yields the ID
    // that the write below uses; an existing record is updated in place.
    if (id.isNull()) {
        auto record = db::SymbolTableRecord::create(db::TableKind::Ucs);
        if (!record) return db::Status::NotApplicable;
        if (const db::Status s = record->setName(name); s != db::Status::Ok) return s;
        db::ObjectPtr<db::SymbolTable> table;
        if (const db::Status s = db::openObject(table, db.ucsTableId(), db::OpenMode::ForWrite); s != db::Status::Ok) {
            return s;
        }
        if (const db::Status s = table->add(std::move(record), &id); s != db::Status::Ok) return s;
    }
    db::ObjectPtr<db::SymbolTableRecord> record;
    if (const db::Status s = db::openObject(record, id, db::OpenMode::ForWrite); s != db::Status::Ok) return s;
    record->setPoint(record->field(10), ucs.origin);
    record->setPoint(record->field(11), {ucs.xAxis.x, ucs.xAxis.y, ucs.xAxis.z});
    return record->setPoint(record->field(12), {ucs.yAxis.x, ucs.yAxis.y, ucs.yAxis.z});
}

}  // namespace cad::editor
