// Points, vectors and transforms of the drawing's 3D space.
#pragma once

#include <array>
#include <cmath>

namespace cad::db {

struct Vector3d {
    double x = 0, y = 0, z = 0;
    Vector3d operator+(const Vector3d& o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vector3d operator-(const Vector3d& o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vector3d operator*(double f) const { return {x * f, y * f, z * f}; }
    Vector3d operator-() const { return {-x, -y, -z}; }
    double dot(const Vector3d& o) const { return x * o.x + y * o.y + z * o.z; }
    Vector3d cross(const Vector3d& o) const { return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x}; }
    double length() const { return std::sqrt(dot(*this)); }
    Vector3d normal() const {
        const double l = length();
        return l > 0 ? *this * (1.0 / l) : *this;
    }
    bool operator==(const Vector3d&) const = default;
};

struct Point3d {
    double x = 0, y = 0, z = 0;
    Point3d operator+(const Vector3d& v) const { return {x + v.x, y + v.y, z + v.z}; }
    Point3d operator-(const Vector3d& v) const { return {x - v.x, y - v.y, z - v.z}; }
    Vector3d operator-(const Point3d& p) const { return {x - p.x, y - p.y, z - p.z}; }
    double distanceTo(const Point3d& p) const { return (*this - p).length(); }
    Vector3d asVector() const { return {x, y, z}; }
    bool operator==(const Point3d&) const = default;
};

// An affine transform: rows of a 3x4 matrix (rotation/scale and translation).
struct Matrix3d {
    std::array<std::array<double, 4>, 3> m{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}};

    static Matrix3d translation(const Vector3d& v);
    static Matrix3d rotationZ(double angle, const Point3d& center = {});
    static Matrix3d scaling(double factor, const Point3d& center = {});
    static Matrix3d scaling(double sx, double sy, double sz);
    // Maps a coordinate system (origin, axes given in world coordinates) to world.
    static Matrix3d alignCoordSys(const Point3d& origin, const Vector3d& xAxis, const Vector3d& yAxis,
                                  const Vector3d& zAxis);

    Point3d apply(const Point3d& p) const;
    Vector3d applyVector(const Vector3d& v) const;
    Matrix3d operator*(const Matrix3d& o) const;
    Matrix3d inverse() const;
    double scale() const;  // the length factor along the x axis
};

// The arbitrary axis algorithm of DXF: the object coordinate system of an extrusion.
Matrix3d ocsToWcs(const Vector3d& extrusion);

struct Extents {
    Point3d min{1e300, 1e300, 1e300};
    Point3d max{-1e300, -1e300, -1e300};
    bool valid() const { return min.x <= max.x; }
    void add(const Point3d& p);
    void add(const Extents& e);
};

}  // namespace cad::db
