/*
 * Reduces entity geometry to plain WCS pieces and measures them. An Outline holds chains, conics,
 * points, filled regions and endless lines; transform, append, extents and passesNear work across
 * all of these lists, and the hit test leans on the XY distance helpers and the even-odd insideXY.
 * Bulged paths go through bulgeArc, either into conics and chains (addBulgePath) or into sampled
 * points (sampleBulgePath). The OCS helpers and OcsChange build on the matrix from ocsToWcs, and
 * NURBS points come from de Boor's algorithm, with clamped uniform knots replacing a knot vector
 * that does not fit.
 */
#include "cad/db/entity_geometry.h"

#include <algorithm>
#include <cmath>

namespace cad::db {

// fmod keeps the sign of its input, so a negative remainder is shifted up once: -3π/2 becomes π/2.
// A tiny negative remainder can round to exactly 2π after the shift, and the last line folds that
// back to 0.
double normalizeAngle(double angle) {
    double a = std::fmod(angle, kTwoPi);
    if (a < 0) a += kTwoPi;
    return a >= kTwoPi ? 0.0 : a;
}

Point3d Conic::at(double t) const { return center + a * std::cos(t) + b * std::sin(t); }

bool Outline::empty() const {
    return chains.empty() && conics.empty() && points.empty() && regions.empty() && endless.empty();
}

// Positions take the full affine map with its translation. Conic axes and line directions are
// offsets, so they take only the linear part. Because a and b map linearly, a circle under shear
// or non-uniform scale is still a valid conic.
void Outline::transform(const Matrix3d& m) {
    for (auto& chain : chains) {
        for (Point3d& p : chain) p = m.apply(p);
    }
    for (Conic& c : conics) {
        c.center = m.apply(c.center);
        c.a = m.applyVector(c.a);
        c.b = m.applyVector(c.b);
    }
    for (Point3d& p : points) p = m.apply(p);
    for (Region& region : regions) {
        for (auto& loop : region.loops) {
            for (Point3d& p : loop) p = m.apply(p);
        }
    }
    for (EndlessLine& line : endless) {
        line.base = m.apply(line.base);
        line.direction = m.applyVector(line.direction);
    }
}

void Outline::append(const Outline& other) {
    chains.insert(chains.end(), other.chains.begin(), other.chains.end());
    conics.insert(conics.end(), other.conics.begin(), other.conics.end());
    points.insert(points.end(), other.points.begin(), other.points.end());
    regions.insert(regions.end(), other.regions.begin(), other.regions.end());
    endless.insert(endless.end(), other.endless.begin(), other.endless.end());
}

// The region receives the loop as given, before the closing point is appended. The chain gets the
// first point repeated, following the chain convention. An empty loop adds nothing.
void Outline::addClosedChain(std::vector<Point3d> loop, bool filled) {
    if (loop.empty()) return;
    if (filled) regions.push_back({{loop}});
    loop.push_back(loop.front());
    chains.push_back(std::move(loop));
}

namespace {

// The parameter in [t0, t0 + 2π) that names the same point as t.
double intoSweep(double t, double t0) { return t0 + normalizeAngle(t - t0); }

// Coordinate k is center_k + a_k cos t + b_k sin t. It peaks at t = atan2(b_k, a_k) and bottoms
// out half a turn later. Each such t is counted only if it falls inside the sweep, and the end
// points cover arcs that stop short of an extreme. For the unit circle over a full sweep, x gives
// t = 0 and π, y gives π/2 and 3π/2, and z is skipped.
void addConicExtents(const Conic& c, Extents& e) {
    e.add(c.at(c.t0));
    e.add(c.at(c.t1));
    const double as[3] = {c.a.x, c.a.y, c.a.z};
    const double bs[3] = {c.b.x, c.b.y, c.b.z};
    for (int k = 0; k < 3; ++k) {
        if (as[k] == 0.0 && bs[k] == 0.0) continue;
        const double extreme = std::atan2(bs[k], as[k]);
        for (const double t : {extreme, extreme + kPi}) {
            const double inside = intoSweep(t, c.t0);
            if (inside <= c.t1) e.add(c.at(inside));
        }
    }
}

double distanceXY(const Point3d& p, const Point3d& q) { return std::hypot(p.x - q.x, p.y - q.y); }

// Projects p onto the line in XY. A ray clamps the parameter at 0, so points behind it measure to
// the base. A direction with no XY length falls back to the distance to the base.
double distanceToEndless(const Point3d& p, const EndlessLine& line) {
    const double dx = line.direction.x, dy = line.direction.y;
    const double len2 = dx * dx + dy * dy;
    if (len2 == 0.0) return distanceXY(p, line.base);
    double t = ((p.x - line.base.x) * dx + (p.y - line.base.y) * dy) / len2;
    if (!line.bothWays) t = std::max(t, 0.0);
    return std::hypot(p.x - (line.base.x + dx * t), p.y - (line.base.y + dy * t));
}

}  // namespace

Extents Outline::extents() const {
    Extents e;
    for (const auto& chain : chains) {
        for (const Point3d& p : chain) e.add(p);
    }
    for (const Conic& c : conics) addConicExtents(c, e);
    for (const Point3d& p : points) e.add(p);
    for (const Region& region : regions) {
        for (const auto& loop : region.loops) {
            for (const Point3d& p : loop) e.add(p);
        }
    }
    // Endless lines have no extents; their base point stands for them.
    for (const EndlessLine& line : endless) e.add(line.base);
    return e;
}

// Returns on the first hit. A one-point chain has no segments, so it is tested as a point. Regions
// hit anywhere inside, not only near their edges.
bool Outline::passesNear(const Point3d& p, double aperture) const {
    for (const Point3d& q : points) {
        if (distanceXY(p, q) <= aperture) return true;
    }
    for (const auto& chain : chains) {
        if (chain.size() == 1 && distanceXY(p, chain.front()) <= aperture) return true;
        for (std::size_t i = 1; i < chain.size(); ++i) {
            if (distanceXY(p, chain[i - 1], chain[i]) <= aperture) return true;
        }
    }
    // The 1e-12 floor keeps the ellipse chord step positive when the aperture is 0.
    const double tolerance = std::max(aperture * 0.05, 1e-12);
    for (const Conic& c : conics) {
        if (distanceXY(p, c, tolerance) <= aperture) return true;
    }
    for (const EndlessLine& line : endless) {
        if (distanceToEndless(p, line) <= aperture) return true;
    }
    for (const Region& region : regions) {
        if (insideXY(p, region)) return true;
    }
    return false;
}

double distanceXY(const Point3d& p, const Point3d& a, const Point3d& b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    if (len2 == 0.0) return distanceXY(p, a);
    const double t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0, 1.0);
    return std::hypot(p.x - (a.x + dx * t), p.y - (a.y + dy * t));
}

double distanceXY(const Point3d& p, const Conic& c, double tolerance) {
    const double ax = c.a.x, ay = c.a.y, bx = c.b.x, by = c.b.y;
    const double ra = std::hypot(ax, ay), rb = std::hypot(bx, by);
    const double r = std::max(ra, rb);
    if (r == 0.0) return distanceXY(p, c.center);
    // Seen from above a circle stays a circle: measure exactly.
    if (std::abs(ra - rb) <= 1e-9 * r && std::abs(ax * bx + ay * by) <= 1e-9 * r * r) {
        const double dx = p.x - c.center.x, dy = p.y - c.center.y;
        // For perpendicular projected axes of equal length r, the dot products of p − center with
        // b and a give the parameter angle of p's direction. Inside the sweep, the nearest
        // distance is |ρ − r|. Outside it, the nearest point of the arc is one of its ends.
        const double t = std::atan2(dx * bx + dy * by, dx * ax + dy * ay);
        if (c.t1 - c.t0 >= kTwoPi - 1e-12 || intoSweep(t, c.t0) <= c.t1) return std::abs(std::hypot(dx, dy) - r);
        return std::min(distanceXY(p, c.at(c.t0)), distanceXY(p, c.at(c.t1)));
    }
    // Otherwise an ellipse: chords whose sagitta stays below the tolerance.
    const double step = tolerance >= r ? kPi / 2 : 2.0 * std::acos(1.0 - tolerance / r);
    const int n = std::clamp(static_cast<int>(std::ceil((c.t1 - c.t0) / step)), 8, 4096);
    double best = 1e300;
    Point3d previous = c.at(c.t0);
    for (int i = 1; i <= n; ++i) {
        const Point3d next = c.at(c.t0 + (c.t1 - c.t0) * i / n);
        best = std::min(best, distanceXY(p, previous, next));
        previous = next;
    }
    return best;
}

// Uses even-odd ray casting over the edges of all loops together, so a point inside an island
// toggles twice and counts as outside. Each loop closes through the edge from its last vertex to
// its first. The division runs only for edges that cross p's height, so their y difference is
// never zero.
bool insideXY(const Point3d& p, const Region& region) {
    bool inside = false;
    for (const auto& loop : region.loops) {
        const std::size_t n = loop.size();
        for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
            const Point3d& a = loop[i];
            const Point3d& b = loop[j];
            if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
        }
    }
    return inside;
}

Point3d ocsToWcsPoint(const Point3d& p, const Vector3d& normal) { return ocsToWcs(normal).apply(p); }
Point3d wcsToOcsPoint(const Point3d& p, const Vector3d& normal) { return ocsToWcs(normal).inverse().apply(p); }
Vector3d ocsToWcsVector(const Vector3d& v, const Vector3d& normal) { return ocsToWcs(normal).applyVector(v); }
Vector3d wcsToOcsVector(const Vector3d& v, const Vector3d& normal) {
    return ocsToWcs(normal).inverse().applyVector(v);
}

Vector3d transformDirection(const Matrix3d& m, const Vector3d& v) { return m.applyVector(v); }

// Maps the OCS x and y axes through m and crosses them, so a mirror flips the normal with the
// axes' handedness. If m flattens the plane, the cross product vanishes and the old normal is
// kept.
Vector3d transformNormal(const Matrix3d& m, const Vector3d& normal) {
    const Matrix3d ocs = ocsToWcs(normal);
    const Vector3d x = m.applyVector(ocs.applyVector({1, 0, 0}));
    const Vector3d y = m.applyVector(ocs.applyVector({0, 1, 0}));
    const Vector3d n = x.cross(y);
    return n.length() > 0 ? n.normal() : normal;
}

// The product composes right to left: old OCS coordinates go to WCS, then through m, then into the
// new OCS. scale_ is the length of the mapped OCS x axis.
OcsChange::OcsChange(const Vector3d& normal, const Matrix3d& m) {
    const Matrix3d oldOcs = ocsToWcs(normal);
    newNormal_ = transformNormal(m, normal);
    oldToNew_ = ocsToWcs(newNormal_).inverse() * m * oldOcs;
    scale_ = m.applyVector(oldOcs.applyVector({1, 0, 0})).length();
}

Point3d OcsChange::point(const Point3d& ocs) const { return oldToNew_.apply(ocs); }
Vector3d OcsChange::vector(const Vector3d& ocs) const { return oldToNew_.applyVector(ocs); }

double OcsChange::angle(double ocsAngle) const {
    const Vector3d v = vector({std::cos(ocsAngle), std::sin(ocsAngle), 0});
    return normalizeAngle(std::atan2(v.y, v.x));
}

// The bulge is tan(sweep/4). The centre lies on the chord's left normal (−dy, dx)/chord at the
// given offset from the midpoint. From (0,0) to (2,0) with bulge 1: sweep π, offset 0, centre
// (1,0), radius 2/(2·sin(π/2)) = 1, start angle π. On false, arc is left untouched.
bool bulgeArc(const Point3d& from, const Point3d& to, double bulge, BulgeArc& arc) {
    const double dx = to.x - from.x, dy = to.y - from.y;
    const double chord = std::hypot(dx, dy);
    if (std::abs(bulge) < 1e-12 || chord == 0.0) return false;
    const double sweep = 4.0 * std::atan(bulge);
    // The centre lies on the chord's left normal, at this signed distance from its middle.
    const double offset = chord / 2.0 * (1.0 - bulge * bulge) / (2.0 * bulge);
    arc.center = {(from.x + to.x) / 2.0 - dy / chord * offset, (from.y + to.y) / 2.0 + dx / chord * offset, from.z};
    arc.radius = chord / (2.0 * std::abs(std::sin(sweep / 2.0)));
    arc.startAngle = std::atan2(from.y - arc.center.y, from.x - arc.center.x);
    arc.sweep = sweep;
    return true;
}

double bulgeSegmentLength(const Point3d& from, const Point3d& to, double bulge) {
    BulgeArc arc;
    if (!bulgeArc(from, to, bulge, arc)) return std::hypot(to.x - from.x, to.y - from.y);
    return arc.radius * std::abs(arc.sweep);
}

// Straight segments gather into one chain. Each arc ends that chain (kept only if it has a
// segment), adds a conic, and restarts the chain at its end point. A closed path adds the segment
// back to the first vertex, and a single vertex becomes a point.
void addBulgePath(Outline& out, const std::vector<BulgePoint>& path, bool closed, double elevation,
                  const Matrix3d& toWcs, bool filled) {
    if (path.empty()) return;
    const auto at = [&](std::size_t i) { return Point3d{path[i].x, path[i].y, elevation}; };
    if (path.size() == 1) {
        out.points.push_back(toWcs.apply(at(0)));
        return;
    }
    std::vector<Point3d> chain{toWcs.apply(at(0))};
    const std::size_t segments = closed ? path.size() : path.size() - 1;
    for (std::size_t i = 0; i < segments; ++i) {
        const Point3d from = at(i), to = at((i + 1) % path.size());
        BulgeArc arc;
        if (!bulgeArc(from, to, path[i].bulge, arc)) {
            chain.push_back(toWcs.apply(to));
            continue;
        }
        if (chain.size() > 1) out.chains.push_back(std::move(chain));
        Conic c;
        c.center = toWcs.apply(arc.center);
        c.a = toWcs.applyVector({arc.radius, 0, 0});
        c.b = toWcs.applyVector({0, arc.radius, 0});
        // Conic parameters must rise from t0 to t1, so a clockwise arc is stored from its end
        // angle. For example, start π/2 with sweep −π/2 becomes t0 = 0 and t1 = π/2, which covers
        // the same points.
        c.t0 = arc.sweep > 0 ? arc.startAngle : arc.startAngle + arc.sweep;
        c.t1 = c.t0 + std::abs(arc.sweep);
        out.conics.push_back(c);
        chain = {toWcs.apply(to)};
    }
    if (chain.size() > 1) out.chains.push_back(std::move(chain));
    if (!filled) return;
    std::vector<Point3d> loop = sampleBulgePath(path, true);
    for (Point3d& p : loop) p = toWcs.apply({p.x, p.y, elevation});
    out.regions.push_back({{std::move(loop)}});
}

// Each segment emits its start vertex plus n − 1 interior arc points, where n =
// ceil(|sweep|/maxStep) with a minimum of 1. A semicircle at π/32 gives 31 interior points. All z
// values are 0, so callers set the elevation.
std::vector<Point3d> sampleBulgePath(const std::vector<BulgePoint>& path, bool closed, double maxStep) {
    std::vector<Point3d> points;
    if (path.empty()) return points;
    const std::size_t segments = closed ? path.size() : path.size() - 1;
    for (std::size_t i = 0; i < segments; ++i) {
        const Point3d from{path[i].x, path[i].y, 0};
        const BulgePoint& next = path[(i + 1) % path.size()];
        const Point3d to{next.x, next.y, 0};
        points.push_back(from);
        BulgeArc arc;
        if (!bulgeArc(from, to, path[i].bulge, arc)) continue;
        const int n = std::max(1, static_cast<int>(std::ceil(std::abs(arc.sweep) / maxStep)));
        for (int k = 1; k < n; ++k) {
            const double t = arc.startAngle + arc.sweep * k / n;
            points.push_back({arc.center.x + arc.radius * std::cos(t), arc.center.y + arc.radius * std::sin(t), 0});
        }
    }
    points.push_back(closed ? points.front() : Point3d{path.back().x, path.back().y, 0});
    return points;
}

// Builds degree + 1 zeros, then the interior knots, then degree + 1 copies of n − degree. Degree 3
// with 5 control points gives 0 0 0 0 1 2 2 2 2, which is n + degree + 1 = 9 knots. A degree below
// 1, or too few points for the degree, gives no knots.
std::vector<double> clampedKnots(int degree, std::size_t controlPoints) {
    std::vector<double> knots;
    const int n = static_cast<int>(controlPoints);
    if (degree < 1 || n <= degree) return knots;
    for (int i = 0; i <= degree; ++i) knots.push_back(0.0);
    for (int i = 1; i < n - degree; ++i) knots.push_back(static_cast<double>(i));
    for (int i = 0; i <= degree; ++i) knots.push_back(static_cast<double>(n - degree));
    return knots;
}

namespace {

bool validKnots(int degree, const std::vector<double>& knots, std::size_t controlPoints) {
    if (knots.size() != controlPoints + static_cast<std::size_t>(degree) + 1) return false;
    return std::is_sorted(knots.begin(), knots.end());
}

}  // namespace

// Runs de Boor's algorithm on homogeneous points (x·w, y·w, z·w, w). Weights count only when there
// is one per control point; otherwise the curve is non-rational. No control points give a default
// point, and an unusable degree gives the first control point.
Point3d nurbsPoint(int degree, const std::vector<double>& knotsIn, const std::vector<Point3d>& cps,
                   const std::vector<double>& weights, double u) {
    const int n = static_cast<int>(cps.size());
    if (n == 0) return {};
    if (degree < 1 || n <= degree) return cps.front();
    const std::vector<double> knots = validKnots(degree, knotsIn, cps.size()) ? knotsIn : clampedKnots(degree, cps.size());
    const int p = degree;
    // u is clamped to the domain [knots[p], knots[n]]. The span search stops at n − 1, so the end
    // parameter evaluates in the last span rather than past it.
    u = std::clamp(u, knots[p], knots[n]);
    int k = p;
    while (k < n - 1 && knots[k + 1] <= u) ++k;
    struct H {
        double x, y, z, w;
    };
    std::vector<H> d(static_cast<std::size_t>(p) + 1);
    for (int j = 0; j <= p; ++j) {
        const Point3d& c = cps[static_cast<std::size_t>(j + k - p)];
        const double w = weights.size() == cps.size() ? weights[static_cast<std::size_t>(j + k - p)] : 1.0;
        d[j] = {c.x * w, c.y * w, c.z * w, w};
    }
    // A zero-length knot interval uses alpha 0 rather than dividing by zero.
    for (int r = 1; r <= p; ++r) {
        for (int j = p; j >= r; --j) {
            const double left = knots[j + k - p], right = knots[j + 1 + k - r];
            const double alpha = right > left ? (u - left) / (right - left) : 0.0;
            d[j] = {(1 - alpha) * d[j - 1].x + alpha * d[j].x, (1 - alpha) * d[j - 1].y + alpha * d[j].y,
                    (1 - alpha) * d[j - 1].z + alpha * d[j].z, (1 - alpha) * d[j - 1].w + alpha * d[j].w};
        }
    }
    const H& h = d[p];
    return h.w != 0.0 ? Point3d{h.x / h.w, h.y / h.w, h.z / h.w} : Point3d{h.x, h.y, h.z};
}

// Takes perSpan samples from the start of each nonempty span, then the end point. A clamped cubic
// over 5 control points has two spans, so perSpan 4 yields 9 points. An unusable degree returns
// the control points themselves.
std::vector<Point3d> sampleNurbs(int degree, const std::vector<double>& knotsIn, const std::vector<Point3d>& cps,
                                 const std::vector<double>& weights, int perSpan) {
    const int n = static_cast<int>(cps.size());
    if (degree < 1 || n <= degree) return cps;
    const std::vector<double> knots = validKnots(degree, knotsIn, cps.size()) ? knotsIn : clampedKnots(degree, cps.size());
    std::vector<Point3d> points;
    for (int k = degree; k < n; ++k) {
        const double a = knots[k], b = knots[k + 1];
        if (b <= a) continue;
        for (int i = 0; i < perSpan; ++i) points.push_back(nurbsPoint(degree, knots, cps, weights, a + (b - a) * i / perSpan));
    }
    points.push_back(nurbsPoint(degree, knots, cps, weights, knots[n]));
    return points;
}

double chainLength(const std::vector<Point3d>& chain) {
    double length = 0.0;
    for (std::size_t i = 1; i < chain.size(); ++i) length += chain[i].distanceTo(chain[i - 1]);
    return length;
}

}  // namespace cad::db
