// The drawn shape of entities as simple pieces in WCS, and the geometry the
// entity classes share: extents, distances in the XY plane, bulges, object
// coordinate systems and NURBS curves.
#pragma once

#include <vector>

#include "cad/db/geometry.h"

namespace cad::db {

inline constexpr double kPi = 3.14159265358979323846;
inline constexpr double kTwoPi = 2.0 * kPi;

// An angle in [0, 2π).
double normalizeAngle(double angle);
inline double toRadians(double degrees) { return degrees * kPi / 180.0; }
inline double toDegrees(double radians) { return radians * 180.0 / kPi; }

// The points center + a·cos t + b·sin t for t in [t0, t1]: circles, arcs and
// ellipses, and what any affine transform makes of them.
struct Conic {
    Point3d center;
    Vector3d a{1, 0, 0}, b{0, 1, 0};
    double t0 = 0.0, t1 = kTwoPi;
    Point3d at(double t) const;
};

// A ray (one way) or construction line (both ways).
struct EndlessLine {
    Point3d base;
    Vector3d direction{1, 0, 0};
    bool bothWays = true;
};

// A filled area: closed loops combined even-odd (a hatch with its islands).
struct Region {
    std::vector<std::vector<Point3d>> loops;
};

// What an entity draws, in WCS: the one input of extents and hit tests, and
// what block references transform into place.
struct Outline {
    std::vector<std::vector<Point3d>> chains;  // polylines; a closed one repeats its first point
    std::vector<Conic> conics;
    std::vector<Point3d> points;
    std::vector<Region> regions;  // a point inside hits
    std::vector<EndlessLine> endless;

    bool empty() const;
    void transform(const Matrix3d& m);
    void append(const Outline& other);
    void addSegment(const Point3d& a, const Point3d& b) { chains.push_back({a, b}); }
    void addClosedChain(std::vector<Point3d> loop, bool filled);
    Extents extents() const;
    // True when something passes within aperture of the point, in the XY plane.
    bool passesNear(const Point3d& p, double aperture) const;
};

// Distances in the XY plane.
double distanceXY(const Point3d& p, const Point3d& a, const Point3d& b);
double distanceXY(const Point3d& p, const Conic& conic, double tolerance);
bool insideXY(const Point3d& p, const Region& region);

// Object coordinate systems (the DXF arbitrary axis algorithm).
Point3d ocsToWcsPoint(const Point3d& p, const Vector3d& normal);
Point3d wcsToOcsPoint(const Point3d& p, const Vector3d& normal);
Vector3d ocsToWcsVector(const Vector3d& v, const Vector3d& normal);
Vector3d wcsToOcsVector(const Vector3d& v, const Vector3d& normal);

// How an object coordinate system changes under a transform that keeps angles
// (moves, rotations, mirrors, uniform scales): the new normal keeps the
// orientation of the transformed OCS axes, so counter-clockwise stays so.
class OcsChange {
public:
    OcsChange(const Vector3d& normal, const Matrix3d& m);
    const Vector3d& newNormal() const { return newNormal_; }
    double scale() const { return scale_; }
    Point3d point(const Point3d& ocs) const;     // old OCS -> new OCS
    Vector3d vector(const Vector3d& ocs) const;  // old OCS -> new OCS
    double angle(double ocsAngle) const;         // radians, old OCS -> new OCS

private:
    Matrix3d oldToNew_;
    Vector3d newNormal_;
    double scale_ = 1.0;
};

// A transformed direction, keeping its length when the transform scales it.
Vector3d transformDirection(const Matrix3d& m, const Vector3d& v);
// The normal of a plane after a transform (orientation of the transformed axes).
Vector3d transformNormal(const Matrix3d& m, const Vector3d& normal);

// The arc a bulge makes between two points of a plane; false for a straight segment.
struct BulgeArc {
    Point3d center;
    double radius = 0.0;
    double startAngle = 0.0;
    double sweep = 0.0;  // signed: positive counter-clockwise
};
bool bulgeArc(const Point3d& from, const Point3d& to, double bulge, BulgeArc& arc);
double bulgeSegmentLength(const Point3d& from, const Point3d& to, double bulge);

// A vertex of a bulged path in its plane.
struct BulgePoint {
    double x = 0.0, y = 0.0, bulge = 0.0;
};
// Adds the path (plane coordinates at the elevation, mapped to WCS by toWcs).
void addBulgePath(Outline& out, const std::vector<BulgePoint>& path, bool closed, double elevation,
                  const Matrix3d& toWcs, bool filled = false);
// Points along the path, arcs in steps of at most maxStep radians.
std::vector<Point3d> sampleBulgePath(const std::vector<BulgePoint>& path, bool closed, double maxStep = kPi / 32);

// NURBS curves: knots of a clamped uniform curve, a point at a parameter, and
// points along every knot span.
std::vector<double> clampedKnots(int degree, std::size_t controlPoints);
Point3d nurbsPoint(int degree, const std::vector<double>& knots, const std::vector<Point3d>& controlPoints,
                   const std::vector<double>& weights, double u);
std::vector<Point3d> sampleNurbs(int degree, const std::vector<double>& knots,
                                 const std::vector<Point3d>& controlPoints, const std::vector<double>& weights,
                                 int perSpan);

double chainLength(const std::vector<Point3d>& chain);

}  // namespace cad::db
