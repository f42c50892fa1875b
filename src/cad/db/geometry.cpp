/*
 * Implements the affine matrix, the OCS matrix and the bounding box that the database geometry
 * shares. Matrix3d keeps three rows of four values, with the translation in the last column and an
 * implied row 0 0 0 1. Products compose right to left, so the right-hand factor applies first.
 * ocsToWcs builds the matrix whose columns are an object coordinate system's axes.
 */
#include "cad/db/geometry.h"

#include <algorithm>

namespace cad::db {

Matrix3d Matrix3d::translation(const Vector3d& v) {
    Matrix3d t;
    t.m[0][3] = v.x;
    t.m[1][3] = v.y;
    t.m[2][3] = v.z;
    return t;
}

// Moves the centre to the origin, rotates, then moves back. Rotating (2,0) by π/2 about (1,0)
// gives (1,1).
Matrix3d Matrix3d::rotationZ(double angle, const Point3d& center) {
    Matrix3d r;
    const double c = std::cos(angle), s = std::sin(angle);
    r.m[0] = {c, -s, 0, 0};
    r.m[1] = {s, c, 0, 0};
    return translation(center.asVector()) * r * translation(-center.asVector());
}

Matrix3d Matrix3d::scaling(double factor, const Point3d& center) {
    return translation(center.asVector()) * scaling(factor, factor, factor) * translation(-center.asVector());
}

Matrix3d Matrix3d::scaling(double sx, double sy, double sz) {
    Matrix3d s;
    s.m[0][0] = sx;
    s.m[1][1] = sy;
    s.m[2][2] = sz;
    return s;
}

Matrix3d Matrix3d::alignCoordSys(const Point3d& origin, const Vector3d& xAxis, const Vector3d& yAxis,
                                 const Vector3d& zAxis) {
    Matrix3d a;
    a.m[0] = {xAxis.x, yAxis.x, zAxis.x, origin.x};
    a.m[1] = {xAxis.y, yAxis.y, zAxis.y, origin.y};
    a.m[2] = {xAxis.z, yAxis.z, zAxis.z, origin.z};
    return a;
}

Point3d Matrix3d::apply(const Point3d& p) const {
    return {m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z + m[0][3],
            m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z + m[1][3],
            m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z + m[2][3]};
}

Vector3d Matrix3d::applyVector(const Vector3d& v) const {
    return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
            m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
}

// The translation column starts from this matrix's translation. It then adds this matrix's linear
// part applied to o's translation, as the implied bottom row requires.
Matrix3d Matrix3d::operator*(const Matrix3d& o) const {
    Matrix3d r;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 4; ++j) {
            double sum = j == 3 ? m[i][3] : 0.0;
            for (int k = 0; k < 3; ++k) sum += m[i][k] * o.m[k][j];
            r.m[i][j] = sum;
        }
    }
    return r;
}

// Inverts the 3×3 part by adjugate over determinant, then sets the translation to −(inverse · t).
// A singular matrix returns a default-constructed one.
Matrix3d Matrix3d::inverse() const {
    const auto& a = m;
    const double det = a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
                       a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
                       a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
    Matrix3d r;
    if (det == 0) return r;
    const double inv = 1.0 / det;
    r.m[0][0] = (a[1][1] * a[2][2] - a[1][2] * a[2][1]) * inv;
    r.m[0][1] = (a[0][2] * a[2][1] - a[0][1] * a[2][2]) * inv;
    r.m[0][2] = (a[0][1] * a[1][2] - a[0][2] * a[1][1]) * inv;
    r.m[1][0] = (a[1][2] * a[2][0] - a[1][0] * a[2][2]) * inv;
    r.m[1][1] = (a[0][0] * a[2][2] - a[0][2] * a[2][0]) * inv;
    r.m[1][2] = (a[0][2] * a[1][0] - a[0][0] * a[1][2]) * inv;
    r.m[2][0] = (a[1][0] * a[2][1] - a[1][1] * a[2][0]) * inv;
    r.m[2][1] = (a[0][1] * a[2][0] - a[0][0] * a[2][1]) * inv;
    r.m[2][2] = (a[0][0] * a[1][1] - a[0][1] * a[1][0]) * inv;
    const Vector3d t = r.applyVector({a[0][3], a[1][3], a[2][3]});
    r.m[0][3] = -t.x;
    r.m[1][3] = -t.y;
    r.m[2][3] = -t.z;
    return r;
}

double Matrix3d::scale() const { return applyVector({1, 0, 0}).length(); }

// A normal equal to +Z, or of zero length, keeps the default matrix. The x axis is Wz × normal, or
// Wy × normal when both of the normal's x and y components are below 1/64.
Matrix3d ocsToWcs(const Vector3d& extrusion) {
    const Vector3d az = extrusion.normal();
    if (az == Vector3d{0, 0, 1} || az.length() == 0) return {};
    const double limit = 1.0 / 64.0;
    const Vector3d ax = (std::abs(az.x) < limit && std::abs(az.y) < limit) ? Vector3d{0, 1, 0}.cross(az).normal()
                                                                          : Vector3d{0, 0, 1}.cross(az).normal();
    const Vector3d ay = az.cross(ax).normal();
    return Matrix3d::alignCoordSys({}, ax, ay, az);
}

void Extents::add(const Point3d& p) {
    min = {std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z)};
    max = {std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z)};
}

// Skips a box that reports itself invalid, so an empty box contributes no corners.
void Extents::add(const Extents& e) {
    if (!e.valid()) return;
    add(e.min);
    add(e.max);
}

}  // namespace cad::db
