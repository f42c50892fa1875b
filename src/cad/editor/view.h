// The host's one view of a drawing and its coordinate systems.
//
// The host has no window: it shows the extents of the current space on a
// fixed screen of 1920 x 1080 pixels, looking straight down at the WCS XY
// plane without a twist, so display coordinates are world coordinates. The
// same view turns "dblclick" points into pixels and back and sizes the pick
// box (PICKBOX 3 pixels).
#pragma once

#include <string_view>

#include "cad/db/database.h"
#include "cad/db/geometry.h"

namespace cad::editor {

inline constexpr int kScreenWidth = 1920;
inline constexpr int kScreenHeight = 1080;
inline constexpr int kPickBoxPixels = 3;

struct Pixel {
    int x = 0;
    int y = 0;
    bool operator==(const Pixel&) const = default;
};

class FixedView {
public:
    // The view that shows the extents whole, centred; an invalid or empty
    // extents shows the limits given instead.
    static FixedView ofExtents(const db::Extents& extents, const db::Point3d& limitsMin, const db::Point3d& limitsMax);
    // The view of a space (model space or a layout block) of a drawing.
    static FixedView ofSpace(const db::Database& db, db::ObjectId space);

    db::Point3d center() const { return center_; }
    // Drawing units per pixel.
    double unitsPerPixel() const { return unitsPerPixel_; }
    double height() const { return unitsPerPixel_ * kScreenHeight; }
    double width() const { return unitsPerPixel_ * kScreenWidth; }
    // The pick box half-size in drawing units: PICKBOX pixels of this view.
    double aperture() const { return kPickBoxPixels * unitsPerPixel_; }

    // Pixel (0,0) is the top left corner, y grows downwards.
    db::Point3d pixelToWorld(Pixel pixel) const;
    Pixel worldToPixel(const db::Point3d& world) const;

private:
    db::Point3d center_;
    double unitsPerPixel_ = 1.0;
};

// A user coordinate system: origin and axes in WCS.
struct Ucs {
    db::Point3d origin;
    db::Vector3d xAxis{1, 0, 0};
    db::Vector3d yAxis{0, 1, 0};

    db::Vector3d zAxis() const { return xAxis.cross(yAxis).normal(); }
    bool isWorld() const;
    db::Matrix3d toWorld() const;
    db::Matrix3d fromWorld() const;
    db::Point3d pointToWorld(const db::Point3d& p) const { return toWorld().apply(p); }
    db::Point3d pointFromWorld(const db::Point3d& p) const { return fromWorld().apply(p); }
    db::Vector3d vectorToWorld(const db::Vector3d& v) const { return toWorld().applyVector(v); }
    db::Vector3d vectorFromWorld(const db::Vector3d& v) const { return fromWorld().applyVector(v); }

    // Axes made orthonormal: Y is made perpendicular to X in their plane.
    // False when the axes are parallel or zero.
    bool normalize();
};

// The UCS of model space ($UCSORG, $UCSXDIR, $UCSYDIR) or paper space ($PUCS...).
Ucs readUcs(const db::Database& db, bool paperSpace);
void writeUcs(db::Database& db, bool paperSpace, const Ucs& ucs, std::string_view name);
// Named UCS records of the UCS table.
bool readNamedUcs(const db::Database& db, std::string_view name, Ucs& out);
db::Status saveNamedUcs(db::Database& db, std::string_view name, const Ucs& ucs);

// Coordinate system codes of coordinate transforms.
enum CoordSystem : int { kWorld = 0, kUser = 1, kDisplay = 2, kPaperDisplay = 3 };

}  // namespace cad::editor
