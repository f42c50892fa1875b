#include "cad/db/entities.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "cad/db/block.h"
#include "cad/db/database.h"
#include "cad/db/dictionary.h"
#include "cad/db/factory.h"
#include "cad/db/names.h"
#include "cad/db/object_types.h"
#include "cad/db/symbol_table.h"
#include "cad/db/text_codes.h"
#include "cad/db/xref.h"

namespace cad::db {

using dxf::Tag;
using dxf::Tags;

namespace {

constexpr int kMaxNesting = 16;

Point3d asPoint(const Vector3d& v) { return {v.x, v.y, v.z}; }
bool isZAxis(const Vector3d& n) { return std::abs(n.x) < 1e-12 && std::abs(n.y) < 1e-12 && n.z > 0; }

// Write access to a related object (a vertex, an attribute, a block): used as
// it is when already write-enabled (by the caller or a transaction), otherwise
// opened here for the lifetime of the guard.
template <class T>
class WriteAccess {
public:
    explicit WriteAccess(ObjectId id) {
        DbObject* raw = id.database() ? id.database()->objectAt(id) : nullptr;
        if (raw && !raw->isErased() && raw->isWriteEnabled()) {
            object_ = dynamic_cast<T*>(raw);
            status_ = object_ ? Status::Ok : Status::WrongObjectType;
            return;
        }
        status_ = openObject(ptr_, id, OpenMode::ForWrite);
        object_ = ptr_.get();
    }
    Status status() const { return status_; }
    T* operator->() const { return object_; }
    T& operator*() const { return *object_; }

private:
    ObjectPtr<T> ptr_;
    T* object_ = nullptr;
    Status status_ = Status::NullObjectId;
};

template <class T>
const T* peek(const Database* db, ObjectId id) {
    const DbObject* object = db ? db->objectAt(id) : nullptr;
    return object && !object->isErased() ? dynamic_cast<const T*>(object) : nullptr;
}

// Code points of UTF-8 text.
std::size_t characterCount(std::string_view text) {
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// TEXT strings: "%%c", "%%d", "%%p" and "%%nnn" are one character, "%%u" and "%%o" none.
std::size_t textCharacters(std::string_view text) { return characterCount(plainText(text)); }


// A filled text box: local rectangle (x0, y0, width, height) sheared by the
// oblique angle, rotated and placed at the origin of a plane mapped to WCS.
void addTextBox(Outline& out, const Matrix3d& planeToWcs, const Point3d& origin, double rotation, double x0, double y0,
                double width, double height, double obliqueAngle) {
    const double shear = std::tan(obliqueAngle);
    const double c = std::cos(rotation), s = std::sin(rotation);
    std::vector<Point3d> corners;
    for (const auto& [x, y] : {std::pair{x0, y0}, {x0 + width, y0}, {x0 + width, y0 + height}, {x0, y0 + height}}) {
        const double sx = x + y * shear;
        corners.push_back(planeToWcs.apply({origin.x + sx * c - y * s, origin.y + sx * s + y * c, origin.z}));
    }
    out.addClosedChain(std::move(corners), true);
}

// The box of MTEXT: x direction and normal in WCS, attachment 1..9.
void addMTextBox(Outline& out, const Point3d& location, const Vector3d& xDirection, const Vector3d& normal,
                 double height, double width, int attachment, std::string_view contents, double lineSpacing) {
    const std::vector<std::string> lines = plainMTextLines(contents);
    std::size_t longest = 0;
    for (const std::string& line : lines) longest = std::max(longest, characterCount(line));
    if (longest == 0 && lines.size() == 1) {
        out.points.push_back(location);
        return;
    }
    const double w = width > 0 ? width : static_cast<double>(longest) * height * 0.6;
    const double h = height + static_cast<double>(lines.size() - 1) * height * 5.0 / 3.0 * lineSpacing;
    const int a = std::clamp(attachment, 1, 9) - 1;
    const double x0 = -w * (a % 3) / 2.0;
    const double top = h * (a / 3) / 2.0;
    const Vector3d x = xDirection.length() > 0 ? xDirection.normal() : Vector3d{1, 0, 0};
    const Vector3d y = normal.cross(x).normal();
    std::vector<Point3d> corners;
    for (const auto& [cx, cy] : {std::pair{x0, top - h}, {x0 + w, top - h}, {x0 + w, top}, {x0, top}}) {
        corners.push_back(location + x * cx + y * cy);
    }
    out.addClosedChain(std::move(corners), true);
}

// The contents of MTEXT-like tags in [first, last): the 3 chunks then the final 1.
std::string joinedText(const Tags& tags, std::size_t first, std::size_t last) {
    std::string chunks, final;
    for (std::size_t i = first; i < last; ++i) {
        if (tags[i].code == 3) chunks += tags[i].text();
        if (tags[i].code == 1) final = tags[i].text();
    }
    return chunks + final;
}

// Text cut into pieces of at most 250 characters (never inside a UTF-8 sequence).
std::vector<std::string> textChunks(std::string_view text) {
    std::vector<std::string> chunks;
    std::size_t start = 0, count = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        const bool boundary = i == text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
        if (!boundary) continue;
        if (count == 250 && i < text.size()) {
            chunks.emplace_back(text.substr(start, i - start));
            start = i;
            count = 0;
        }
        ++count;
    }
    chunks.emplace_back(text.substr(start));
    return chunks;
}

// Adds the outline of a block's entities mapped by toWcs. For references, attribute
// definitions that do not show in them (all but constant ones) are left out.
void appendBlockOutline(const Database& db, ObjectId blockId, const Matrix3d& toWcs, int nesting, bool asReference,
                        Outline& out) {
    const auto* block = peek<BlockTableRecord>(&db, blockId);
    if (!block || nesting > kMaxNesting) return;
    for (const ObjectId& id : block->entityIds()) {
        const auto* entity = peek<GeometricEntity>(&db, id);
        if (!entity || !entity->isVisible()) continue;
        if (const auto* definition = dynamic_cast<const AttributeDefinition*>(entity)) {
            if (asReference && (!definition->isConstant() || definition->isInvisible())) continue;
        }
        Outline part;
        entity->outline(part, nesting + 1);
        part.transform(toWcs);
        out.append(part);
    }
}

// The SEQEND a parent with children (POLYLINE, INSERT) ends with.
Status ensureSequenceEnd(Database& db, ObjectState& state, ObjectId parent, const std::string& layer) {
    if (!state.tail.isNull() && !state.tail.isErased()) return Status::Ok;
    auto end = createNewObject("SEQEND");
    end->setString({kEntitySubclass, 8}, layer);
    ObjectId id;
    if (const Status s = db.addObject(std::move(end), parent, &id); s != Status::Ok) return s;
    state.tail = id;
    return Status::Ok;
}

}  // namespace

// --- GeometricEntity --------------------------------------------------------

Status GeometricEntity::extents(Extents& out) const {
    const Extents e = outline().extents();
    if (!e.valid()) return Status::NotApplicable;
    out = e;
    return Status::Ok;
}

bool GeometricEntity::hitTest(const Point3d& wcsPoint, double aperture) const {
    return outline().passesNear(wcsPoint, aperture);
}

Vector3d GeometricEntity::normalIn(std::string_view subclass) const {
    if (!has({subclass, 210})) return {0, 0, 1};
    const Vector3d n = getPoint({subclass, 210}, {0, 0, 1}).asVector();
    return n.length() > 0 ? n.normal() : Vector3d{0, 0, 1};
}

Status GeometricEntity::setNormalIn(std::string_view subclass, const Vector3d& normal) {
    if (normal.length() == 0) return Status::InvalidInput;
    const Vector3d n = normal.normal();
    if (isZAxis(n) && !has({subclass, 210})) return checkWrite();
    return setPoint({subclass, 210}, asPoint(n));
}

void GeometricEntity::scaleField(Field field, double factor) {
    if (const Tag* tag = find(field)) setReal(field, tag->real() * factor);
}

// --- Line and point ---------------------------------------------------------

Status Line::reverseCurve() {
    if (const Status s = checkWrite(); s != Status::Ok) return s;
    const Point3d start = getStartPoint(), end = getEndPoint();
    setStartPoint(end);
    return setEndPoint(start);
}

void Line::outline(Outline& out, int) const { out.addSegment(getStartPoint(), getEndPoint()); }

Status Line::transformBy(const Matrix3d& m) {
    if (const Status s = checkWrite(); s != Status::Ok) return s;
    setStartPoint(m.apply(getStartPoint()));
    setEndPoint(m.apply(getEndPoint()));
    // The extrusion is a direction here: thickness runs along it.
    const Vector3d extrusion = m.applyVector(normal());
    scaleField({kSubclass, 39}, extrusion.length());
    return setNormalIn(kSubclass, extrusion);
}

void PointEntity::outline(Outline& out, int) const { out.points.push_back(position()); }

Status PointEntity::transformBy(const Matrix3d& m) {
    if (const Status s = checkWrite(); s != Status::Ok) return s;
    setPosition(m.apply(position()));
    return setNormalIn(kSubclass, m.applyVector(normal()));
}

// --- Circle and arc ---------------------------------------------------------

namespace {

Conic circleConic(const Point3d& centerOcs, double radius, const Vector3d& normal, double t0, double t1) {
    const Matrix3d ocs = ocsToWcs(normal);
    Conic c;
    c.center = ocs.apply(centerOcs);
    c.a = ocs.applyVector({radius, 0, 0});
    c.b = ocs.applyVector({0, radius, 0});
    c.t0 = t0;
    c.t1 = t1;
    return c;
}

}  // namespace

Point3d Circle::center() const { return ocsToWcsPoint(getPoint({kSubclass, 10}), normal()); }

Status Circle::setCenter(const Point3d& wcs) { return setPoint({kSubclass, 10}, wcsToOcsPoint(wcs, normal())); }

Status Circle::setNormal(const Vector3d& n) {
    if (const Status s = checkWrite(); s != Status::Ok) return s;
    const Point3d c = center();
    if (const Status s = setNormalIn(kSubclass, n); s != Status::Ok) return s;
    return setCenter(c);
}

Point3d Circle::getStartPoint() const { return circleConic(getPoint({kSubclass, 10}), radius(), normal(), 0, 0).at(0); }

Status Circle::reverseCurve() { return setNormal(-normal()); }

void Circle::outline(Outline& out, int) const {
    out.conics.push_back(circleConic(getPoint({kSubclass, 10}), radius(), normal(), 0, kTwoPi));
}

Status Circle::transformBy(const Matrix3d& m) {
    if (const Status s = checkWrite(); s != Status::Ok) return s;
    const OcsChange change(normal(), m);
    const Point3d c = change.point(getPoint({kSubclass, 10}));
    setRadius(radius() * change.scale());
    scaleField({kSubclass, 39}, change.scale());
    setNormalIn(kSubclass, change.newNormal());
    return setPoint({kSubclass, 10}, c);
}

Point3d Arc::center() const { return ocsToWcsPoint(getPoint({kCircleSubclass, 10}), normal()); }

Status Arc::setCenter(const Point3d& wcs) { return setPoint({kCircleSubclass, 10}, wcsToOcsPoint(wcs, normal())); }

Status Arc::setNormal(const Vector3d& n) {
    if (const Status s = checkWrite(); s != Status::Ok) return s;
    const Point3d c = center();
    if (const Status s = setNormalIn(kCircleSubclass, n); s != Status::Ok) return s;
    return setCenter(c);
}

double Arc::sweep() const {
    const double s = normalizeAngle(endAngle() - startAngle());
    return s < 1e-12 ? kTwoPi : s;
}

Point3d Arc::getStartPoint() const {
    return circleConic(getPoint({kCircleSubclass, 10}), radius(), normal(), 0, 0).at(startAngle());
}

Point3d Arc::getEndPoint() const {
    return circleConic(getPoint({kCircleSubclass, 10}), radius(), normal(), 0, 0).at(endAngle());
}

Status Arc::reverseCurve() {
    if (const Status s = checkWrite(); s != Status::Ok) return s;
    const Point3d c = center(), start = getStartPoint(), end = getEndPoint();
    const Vector3d flipped = -normal();
    setNormalIn(kCircleSubclass, flipped);
    setCenter(c);
    // Seen from the other side the same points run from the old end to the old start.
    const Vector3d toEnd = wcsToOcsVector(end - c, flipped), toStart = wcsToOcsVector(start - c, flipped);
    setStartAngle(std::atan2(toEnd.y, toEnd.x));
    return setEndAngle(std::atan2(toStart.y, toStart.x));
}

void Arc::outline(Outline& out, int) const {
    const double start = startAngle();
    out.conics.push_back(circleConic(getPoint({kCircleSubclass, 10}), radius(), normal(), start, start + sweep()));
}

Status Arc::transformBy(const Matrix3d& m) {
    if (const Status s = checkWrite(); s != Status::Ok) return s;
    const OcsChange change(normal(), m);
    const Point3d c = change.point(getPoint({kCircleSubclass, 10}));
    const double start = change.angle(startAngle()), end = change.angle(endAngle());
    setRadius(radius() * change.scale());
    scaleField({kCircleSubclass, 39}, change.scale());
    setNormalIn(kCircleSubclass, change.newNormal());
    setPoint({kCircleSubclass, 10}, c);
    setStartAngle(start);
    return setEndAngle(end);
}

// --- Ellipse ----------------------------------------------------------------

Status Ellipse::setRadiusRatio(double ratio) {
    if (ratio <= 0 || ratio > 1) return Status::InvalidInput;
    return setReal({kSubclass, 40}, ratio);
}

Conic Ellipse::conic() const {
    Conic c;
    c.center = center();
    c.a = majorAxis();
    c.b = minorAxis();
    c.t0 = startParam();
    c.t1 = endParam();
    while (c.t1 <= c.t0) c.t1 += kTwoPi;
    return c;
}

Point3d Ellipse::pointAtParam(double t) const { return conic().at(t); }

bool Ellipse::isClosed() const {
    const Conic c = conic();
    return std::abs(c.t1 - c.t0 - kTwoPi) < 1e-9;
}

double Ellipse::getLength() const {
    const Conic c = conic();
    constexpr int kSteps = 2048;
    double length = 0.0;
    Point3d previous = c.at(c.t0);
    for (int i = 1; i <= kSteps; ++i) {
        const Point3d next = c.at(c.t0 + (c.t1 - c.t0) * i / kSteps);
        length += next.distanceTo(previous);
        previous = next;
    }
    return length;
}

Status Ellipse::reverseCurve() {
    if (const Status s = checkWrite(); s != Status::Ok) return s;
    // With the normal flipped the minor axis flips and parameter t names the point of -t.
    const bool closed = isClosed();
    const double start = startParam(), end = endParam();
    setNormal(-normal());
    if (closed) return Status::Ok;
    setStartParam(normalizeAngle(-end));
    return setEndParam(normalizeAngle(-start));
}

void Ellipse::outline(Outline& out, int) const { out.conics.push_back(conic()); }

Status Ellipse::transformBy(const Matrix3d& m) {
    if (const Status s = checkWrite(); s != Status::Ok) return s;
    Vector3d major = m.applyVector(majorAxis());
    Vector3d minor = m.applyVector(minorAxis());
    double start = startParam(), end = endParam();
    if (minor.length() > major.length()) {
        // The minor axis became the longer one: turn the parameters by a quarter.
        const Vector3d oldMajor = major;
        major = minor;
        minor = -oldMajor;
        start -= kPi / 2;
        end -= kPi / 2;
    }
    const Vector3d n = major.cross(minor);
    if (major.length() == 0 || n.length() == 0) return Status::InvalidInput;
    setCenter(m.apply(center()));
    setMajorAxis(major);
    setNormal(n.normal());
    setRadiusRatio(std::min(1.0, minor.length() / major.length()));
    if (!isClosed()) {
        setStartParam(normalizeAngle(start));
        setEndParam(normalizeAngle(end));
    }
    return Status::Ok;
}

// --- Spline -----------------------------------------------------------------

namespace {

// Reads a point whose x has the code at tags[i]; advances i past it.
Point3d readPoint(const Tags& tags, std::size_t& i, std::size_t last) {
    const int code = tags[i].code;
    Point3d p{tags[i].real(), 0, 0};
    ++i;
    if (i < last && tags[i].code == code + 10) p.y = tags[i++].real();
    if (i < last && tags[i].code == code + 20) p.z = tags[i++].real();
    return p;
}

// Overwrites the point whose x is at tags[i].
void writePointAt(Tags& tags, std::size_t i, const Point3d& p) {
    const int code = tags[i].code;
    tags[i].value = p.x;
    if (i + 1 < tags.size() && tags[i + 1].code == code + 10) tags[i + 1].value = p.y;
    if (i + 2 < tags.size() && tags[i + 2].code == code + 20) tags[i + 2].value = p.z;
}

void writePoint(Tags& tags, int code, const Point3d& p) {
    tags.emplace_back(code, p.x);
    tags.emplace_back(code + 10, p.y);
    tags.emplace_back(code + 20, p.z);
}

// Knots by averaging for interpolation at the parameters u (clamped ends).
std::vector<double> averagedKnots(int degree, const std::vector<double>& u) {
    const int n = static_cast<int>(u.size());
    std::vector<double> knots(static_cast<std::size_t>(n + degree + 1), 0.0);
    for (int i = n; i <= n + degree; ++i) knots[i] = 1.0;
    for (int j = 1; j < n - degree; ++j) {
        double sum = 0;
        for (int i = j; i < j + degree; ++i) sum += u[i];
        knots[j + degree] = sum / degree;
    }
    return knots;
}

// The B-spline basis functions of a degree at parameter t.
std::vector<double> basis(int degree, const std::vector<double>& knots, std::size_t count, double t) {
    std::vector<double> values(count, 0.0);
    for (std::size_t k = 0; k < count; ++k) {
        std::vector<Point3d> cps(count);
        cps[k] = {1, 0, 0};
        values[k] = nurbsPoint(degree, knots, cps, {}, t).x;
    }
    return values;
}

// Control points of a curve through the fit points (global interpolation, chord-length parameters).
bool interpolate(const std::vector<Point3d>& fit, int degree, std::vector<Point3d>& cps, std::vector<double>& knots) {
    const std::size_t n = fit.size();
    std::vector<double> u(n, 0.0);
    double total = 0;
    for (std::size_t i = 1; i < n; ++i) total += fit[i].distanceTo(fit[i - 1]);
    if (total == 0) return false;
    for (std::size_t i = 1; i < n; ++i) u[i] = u[i - 1] + fit[i].distanceTo(fit[i - 1]) / total;
    u.back() = 1.0;
    knots = averagedKnots(degree, u);
    std::vector<std::vector<double>> a(n);
    for (std::size_t i = 0; i < n; ++i) a[i] = basis(degree, knots, n, u[i]);
    std::vector<Point3d> b = fit;
    // Gaussian elimination with partial pivoting; the systems are small.
    for (std::size_t col = 0; col < n; ++col) {
        std::size_t pivot = col;
        for (std::size_t r = col + 1; r < n; ++r) {
            if (std::abs(a[r][col]) > std::abs(a[pivot][col])) pivot = r;
        }
        if (std::abs(a[pivot][col]) < 1e-14) return false;
        std::swap(a[col], a[pivot]);
        std::swap(b[col], b[pivot]);
        for (std::size_t r = 0; r < n; ++r) {
            if (r == col || a[r][col] == 0.0) continue;
            const double f = a[r][col] / a[col][col];
            for (std::size_t k = col; k < n; ++k) a[r][k] -= f * a[col][k];
            b[r] = b[r] - (b[col] - Point3d{}) * f;
        }
    }
    cps.resize(n);
    for (std::size_t i = 0; i < n; ++i) cps[i] = Point3d{} + (b[i] - Point3d{}) * (1.0 / a[i][i]);
    return true;
}

}  // namespace

Spline::Data Spline::data() const {
    Data d;
    const auto [first, last] = sectionRange(kSubclass);
    const Tags& tags = this->tags();
    for (std::size_t i = first; i < last;) {
        const Tag& t = tags[i];
        switch (t.code) {
            case 210: d.normal = readPoint(tags, i, last).asVector(); continue;
            case 10: d.controlPoints.push_back(readPoint(tags, i, last)); continue;
            case 11: d.fitPoints.push_back(readPoint(tags, i, last)); continue;
            case 12: d.hasStartTangent = true; d.startTangent = readPoint(tags, i, last).asVector(); continue;
            case 13: d.hasEndTangent = true; d.endTangent = readPoint(tags, i, last).asVector(); continue;
            case 70: d.flags = static_cast<int>(t.integer()); break;
            case 71: d.degree = static_cast<int>(t.integer()); break;
            case 40: d.knots.push_back(t.real()); break;
            case 41: d.weights.push_back(t.real()); break;
            case 42: d.knotTolerance = t.real(); break;
            case 43: d.controlTolerance = t.real(); break;
            case 44: d.fitTolerance = t.real(); break;
            default: break;
        }
        ++i;
    }
    return d;
}

Status Spline::setData(const Data& d) {
    if (d.degree < 1 || (d.controlPoints.empty() && d.fitPoints.size() < 2)) return Status::InvalidInput;
    if (!d.weights.empty() && d.weights.size() != d.controlPoints.size()) return Status::InvalidInput;
    if (!d.controlPoints.empty() && d.knots.size() != d.controlPoints.size() + static_cast<std::size_t>(d.degree) + 1) {
        return Status::InvalidInput;
    }
    Tags* tags = mutableTags();
    if (!tags) return Status::NotOpenForWrite;
    Tags section;
    writePoint(section, 210, asPoint(d.normal.length() > 0 ? d.normal.normal() : Vector3d{0, 0, 1}));
    const bool rational = std::any_of(d.weights.begin(), d.weights.end(), [](double w) { return w != 1.0; });
    section.emplace_back(70, rational ? (d.flags | kRational) : (d.flags & ~kRational));
    section.emplace_back(71, d.degree);
    section.emplace_back(72, static_cast<std::int64_t>(d.knots.size()));
    section.emplace_back(73, static_cast<std::int64_t>(d.controlPoints.size()));
    section.emplace_back(74, static_cast<std::int64_t>(d.fitPoints.size()));
    section.emplace_back(42, d.knotTolerance);
    section.emplace_back(43, d.controlTolerance);
    if (!d.fitPoints.empty()) section.emplace_back(44, d.fitTolerance);
    if (d.hasStartTangent) writePoint(section, 12, asPoint(d.startTangent));
    if (d.hasEndTangent) writePoint(section, 13, asPoint(d.endTangent));
    for (const double k : d.knots) section.emplace_back(40, k);
    if (rational) {
        for (const double w : d.weights) section.emplace_back(41, w);
    }
    for (const Point3d& p : d.controlPoints) writePoint(section, 10, p);
    for (const Point3d& p : d.fitPoints) writePoint(section, 11, p);
    auto [first, last] = sectionRange(kSubclass);
    if (first == last && !hasSubclass(kSubclass)) {
        tags->emplace_back(100, std::string(kSubclass));
        first = last = tags->size();
    }
    tags->erase(tags->begin() + static_cast<std::ptrdiff_t>(first), tags->begin() + static_cast<std::ptrdiff_t>(last));
    tags->insert(tags->begin() + static_cast<std::ptrdiff_t>(first), section.begin(), section.end());
    return Status::Ok;
}

Status Spline::setControlPoints(int degree, const std::vector<Point3d>& points, std::vector<double> knots,
                                std::vector<double> weights) {
    if (degree < 1 || points.size() <= static_cast<std::size_t>(degree)) return Status::InvalidInput;
    Data d = data();
    d.degree = degree;
    d.controlPoints = points;
    d.knots = knots.empty() ? clampedKnots(degree, points.size()) : std::move(knots);
    d.weights = std::move(weights);
    d.fitPoints.clear();
    d.hasStartTangent = d.hasEndTangent = false;
    return setData(d);
}

Status Spline::setFitPoints(const std::vector<Point3d>& points) {
    if (points.size() < 2) return Status::InvalidInput;
    Data d = data();
    d.degree = std::min<int>(3, static_cast<int>(points.size()) - 1);
    // Other programs draw from the control points: compute them through the fit points.
    if (!interpolate(points, d.degree, d.controlPoints, d.knots)) return Status::InvalidInput;
    d.weights.clear();
    d.fitPoints = points;
    return setData(d);
}

std::vector<Point3d> Spline::samples(int perSpan) const {
    const Data d = data();
    if (d.controlPoints.empty()) return d.fitPoints;
    return sampleNurbs(d.degree, d.knots, d.controlPoints, d.weights, perSpan);
}

Point3d Spline::getStartPoint() const {
    const std::vector<Point3d> points = samples(1);
    return points.empty() ? Point3d{} : points.front();
}

Point3d Spline::getEndPoint() const {
    const std::vector<Point3d> points = samples(1);
    return points.empty() ? Point3d{} : points.back();
}

Status Spline::reverseCurve() {
    if (const Status s = checkWrite(); s != Status::Ok) return s;
    Data d = data();
    std::reverse(d.controlPoints.begin(), d.controlPoints.end());
    std::reverse(d.weights.begin(), d.weights.end());
    std::reverse(d.fitPoints.begin(), d.fitPoints.end());
    if (!d.knots.empty()) {
        const double sum = d.knots.front() + d.knots.back();
        std::vector<double> reversed;
        for (auto it = d.knots.rbegin(); it != d.knots.rend(); ++it) reversed.push_back(sum - *it);
        d.knots = std::move(reversed);
    }
    std::swap(d.hasStartTangent, d.hasEndTangent);
    const Vector3d start = d.startTangent;
    d.startTangent = -d.endTangent;
    d.endTangent = -start;
    return setData(d);
}

void Spline::outline(Outline& out, int) const {
    std::vector<Point3d> points = samples(32);
    if (points.size() == 1) out.points.push_back(points.front());
    if (points.size() > 1) out.chains.push_back(std::move(points));
}

Status Spline::transformBy(const Matrix3d& m) {
    if (const Status s = checkWrite(); s != Status::Ok) return s;
    Data d = data();
    for (Point3d& p : d.controlPoints) p = m.apply(p);
    for (Point3d& p : d.fitPoints) p = m.apply(p);
    d.startTangent = m.applyVector(d.startTangent);
    d.endTangent = m.applyVector(d.endTangent);
    d.normal = transformNormal(m, d.normal);
    return setData(d);
}

// --- Ray and construction line ------------------------------------------------

Status Ray::setUnitDir(const Vector3d& v) {
    if (v.length() == 0) return Status::InvalidInput;
    return setPoint({subclass(), 11}, asPoint(v.normal()));
}

void Ray::outline(Outline& out, int) const {
    out.endless.push_back({basePoint(), unitDir(), dxfType() == "XLINE"});
}

Status Ray::transformBy(const Matrix3d& m) {
    if (const Status s = checkWrite(); s != Status::Ok) return s;
    setBasePoint(m.apply(basePoint()));
    return setUnitDir(m.applyVector(unitDir()));
}


// --- Lightweight polyline -----------------------------------------------------

namespace {

bool isLwVertexCode(int code) {
    return code == 10 || code == 20 || code == 30 || code == 91 || code == 40 || code == 41 || code == 42;
}

// The tag indices [begin, end) of the vertex run; empty where a first vertex would go.
std::pair<std::size_t, std::size_t> lwVertexRun(const DbObject& object) {
    const auto [first, last] = object.sectionRange(LwPolyline::kSubclass);
    const Tags& tags = object.tags();
    std::size_t begin = first;
    while (begin < last && tags[begin].code != 10) ++begin;
    if (begin == last) {
        std::size_t at = first;
        while (at < last && tags[at].code != 210) ++at;
        return {at, at};
    }
    std::size_t end = begin;
    while (end < last && isLwVertexCode(tags[end].code)) ++end;
    return {begin, end};
}

// Bulges and widths belong to the segment a vertex starts: reversed, segment k
// runs the other way and starts at the vertex that ended it.
template <class V, class Set>
void reverseSegments(const std::vector<V>& old, bool closed, Set set) {
    const std::size_t n = old.size();
    for (std::size_t j = 0; j < n; ++j) {
        const bool hasSegment = closed || j + 1 < n;
        if (!hasSegment) {
            set(j, 0.0, 0.0, 0.0);
            continue;
        }
        const std::size_t k = (2 * n - 2 - j) % n;
        set(j, -old[k].bulge, old[k].endWidth, old[k].startWidth);
    }
}

std::vector<BulgePoint> bulgePoints(const std::vector<LwVertex>& vertices) {
    std::vector<BulgePoint> points;
    for (const LwVertex& v : vertices) points.push_back({v.x, v.y, v.bulge});
    return points;
}

}  // namespace

std::vector<LwVertex> LwPolyline::vertices() const {
    std::vector<LwVertex> result;
    const auto [begin, end] = lwVertexRun(*this);
    const Tags& tags = this->tags();
    for (std::size_t i = begin; i < end; ++i) {
        const Tag& t = tags[i];
        if (t.code == 10) {
            result.emplace_back();
            result.back().x = t.real();
            continue;
        }
        if (result.empty()) continue;
        LwVertex& v = result.back();
        switch (t.code) {
            case 20: v.y = t.real(); break;
            case 40: v.startWidth = t.real(); break;
            case 41: v.endWidth = t.real(); break;
            case 42: v.bulge = t.real(); break;
            case 91: v.identifier = t.integer(); break;
            default: break;
        }
    }
    return result;
}

Status LwPolyline::setVertices(const std::vector<LwVertex>& vertices) {
    Tags* tags = mutableTags();
    if (!tags) return Status::NotOpenForWrite;
    Tags run;
    for (const LwVertex& v : vertices) {
        run.emplace_back(10, v.x);
        run.emplace_back(20, v.y);
        if (v.identifier != 0) run.emplace_back(91, v.identifier);
        if (v.startWidth != 0.0 || v.endWidth != 0.0) {
            run.emplace_back(40, v.startWidth);
            run.emplace_back(41, v.endWidth);
        }
        if (v.bulge != 0.0) run.emplace_back(42, v.bulge);
    }
    const auto [begin, end] = lwVertexRun(*this);
    tags->erase(tags->begin() + static_cast<std::ptrdiff_t>(begin), tags->begin() + static_cast<std::ptrdiff_t>(end));
    tags->insert(tags->begin() + static_cast<std::ptrdiff_t>(begin), run.begin(), run.end());
    return setInt({kSubclass, 90}, static_cast<std::int64_t>(vertices.size()));
}

std::size_t LwPolyline::numVerts() const { return vertices().size(); }

Status LwPolyline::addVertexAt(std::size_t index, const LwVertex& vertex) {
    std::vector<LwVertex> all = vertices();
    if (index > all.size()) return Status::InvalidInput;
    all.insert(all.begin() + static_cast<std::ptrdiff_t>(index), vertex);
    return setVertices(all);
}

Status LwPolyline::removeVertexAt(std::size_t index) {
    std::vector<LwVertex> all = vertices();
    if (index >= all.size()) return Status::InvalidInput;
    all.erase(all.begin() + static_cast<std::ptrdiff_t>(index));
    return setVertices(all);
}

Status LwPolyline::setVertexAt(std::size_t index, const LwVertex& vertex) {
    std::vector<LwVertex> all = vertices();
    if (index >= all.size()) return Status::InvalidInput;
    all[index] = vertex;
    return setVertices(all);
}

Point3d LwPolyline::pointAt(std::size_t index) const {
    const std::vector<LwVertex> all = vertices();
    if (index >= all.size()) return {};
    return ocsToWcsPoint({all[index].x, all[index].y, elevation()}, normal());
}

Status LwPolyline::setClosed(bool closed) {
    const std::int64_t flags = getInt({kSubclass, 70});
    return setInt({kSubclass, 70}, closed ? (flags | 1) : (flags & ~std::int64_t(1)));
}

Point3d LwPolyline::getStartPoint() const { return pointAt(0); }

Point3d LwPolyline::getEndPoint() const {
    const std::size_t n = numVerts();
    return isClosed() || n == 0 ? pointAt(0) : pointAt(n - 1);
}

double LwPolyline::getLength() const {
    const std::vector<LwVertex> all = vertices();
    if (all.size() < 2) return 0.0;
    const std::size_t segments = isClosed() ? all.size() : all.size() - 1;
    double length = 0.0;
    for (std::size_t i = 0; i < segments; ++i) {
        const LwVertex& a = all[i];
        const LwVertex& b = all[(i + 1) % all.size()];
        length += bulgeSegmentLength({a.x, a.y, 0}, {b.x, b.y, 0}, a.bulge);
    }
    return length;
}

Status LwPolyline::reverseCurve() {
    if (const Status s = checkWrite(); s != Status::Ok) return s;
    const std::vector<LwVertex> old = vertices();
    const std::size_t n = old.size();
    std::vector<LwVertex> reversed(old.rbegin(), old.rend());
    reverseSegments(old, isClosed(), [&](std::size_t j, double bulge, double start, double end) {
        reversed[j].bulge = bulge;
        reversed[j].startWidth = start;
        reversed[j].endWidth = end;
    });
    if (n < 2) return Status::Ok;
    return setVertices(reversed);
}

void LwPolyline::outline(Outline& out, int) const {
    addBulgePath(out, bulgePoints(vertices()), isClosed(), elevation(), ocsToWcs(normal()));
}

Status LwPolyline::transformBy(const Matrix3d& m) {
    if (const Status s = checkWrite(); s != Status::Ok) return s;
    const OcsChange change(normal(), m);
    std::vector<LwVertex> all = vertices();
    double newElevation = change.point({0, 0, elevation()}).z;
    for (std::size_t i = 0; i < all.size(); ++i) {
        const Point3d p = change.point({all[i].x, all[i].y, elevation()});
        all[i].x = p.x;
        all[i].y = p.y;
        all[i].startWidth *= change.scale();
        all[i].endWidth *= change.scale();
        if (i == 0) newElevation = p.z;
    }
    setVertices(all);
    if (has({kSubclass, 38}) || std::abs(newElevation) > 1e-12) setElevation(newElevation);
    scaleField({kSubclass, 43}, change.scale());
    scaleField({kSubclass, 39}, change.scale());
    return setNormalIn(kSubclass, change.newNormal());
}

// --- Polyline and its vertices ------------------------------------------------

std::string_view Vertex::subclass() const {
    for (const std::string_view name : {"AcDb3dPolylineVertex", "AcDbPolyFaceMeshVertex", "AcDbPolygonMeshVertex",
                                        "AcDbFaceRecord"}) {
        if (hasSubclass(name)) return name;
    }
    return "AcDb2dVertex";  // also files without subclass markers: their tags form one section
}

std::string_view Polyline::subclass() const {
    for (const std::string_view name : {"AcDb3dPolyline", "AcDbPolyFaceMesh", "AcDbPolygonMesh"}) {
        if (hasSubclass(name)) return name;
    }
    return "AcDb2dPolyline";
}

Status Vertex::setWidths(double start, double end) {
    if (const Status s = setReal({subclass(), 40}, start); s != Status::Ok) return s;
    return setReal({subclass(), 41}, end);
}

Status Vertex::setIs3d(bool threeD) {
    Tags* tags = mutableTags();
    if (!tags) return Status::NotOpenForWrite;
    if (is3d() == threeD) return Status::Ok;
    const std::string_view from = threeD ? "AcDb2dVertex" : "AcDb3dPolylineVertex";
    const std::string_view to = threeD ? "AcDb3dPolylineVertex" : "AcDb2dVertex";
    for (Tag& t : *tags) {
        if (t.code == 100 && t.text() == from) t = Tag(100, std::string(to));
    }
    const std::int64_t flags = getInt({subclass(), 70});
    return setInt({subclass(), 70}, threeD ? (flags | 32) : (flags & ~std::int64_t(32)));
}

Status Polyline::setIs3d(bool threeD) {
    if (const Status s = checkWrite(); s != Status::Ok) return s;
    if (!vertexIds().empty()) return Status::NotApplicable;
    if (is3d() == threeD) return Status::Ok;
    const std::string_view from = threeD ? "AcDb2dPolyline" : "AcDb3dPolyline";
    const std::string_view to = threeD ? "AcDb3dPolyline" : "AcDb2dPolyline";
    for (Tag& t : *mutableTags()) {
        if (t.code == 100 && t.text() == from) t = Tag(100, std::string(to));
    }
    const std::int64_t flags = getInt({to, 70});
    return setInt({to, 70}, threeD ? (flags | 8) : (flags & ~std::int64_t(8)));
}

Status Polyline::setClosed(bool closed) {
    const std::int64_t flags = polylineFlags();
    return setInt({subclass(), 70}, closed ? (flags | 1) : (flags & ~std::int64_t(1)));
}

std::vector<ObjectId> Polyline::vertexIds() const {
    std::vector<ObjectId> ids;
    for (const ObjectId& id : state().children) {
        if (!id.isErased()) ids.push_back(id);
    }
    return ids;
}

std::vector<Polyline::Node> Polyline::nodes() const {
    std::vector<Node> result;
    for (const ObjectId& id : vertexIds()) {
        const auto* v = peek<Vertex>(database(), id);
        // Frame control points of spline-fit polylines are not on the curve, face records of meshes no points.
        if (!v || (v->vertexFlags() & 16) != 0 || (v->vertexFlags() & (128 | 64)) == 128) continue;
        result.push_back({v->position(), v->bulge(), v->startWidth(), v->endWidth()});
    }
    return result;
}

std::vector<Point3d> Polyline::vertexPoints() const {
    std::vector<Point3d> points;
    const bool threeD = is3d();
    const Matrix3d ocs = ocsToWcs(normal());
    const double z = elevation();
    for (const Node& node : nodes()) points.push_back(threeD ? node.p : ocs.apply({node.p.x, node.p.y, z}));
    return points;
}

Status Polyline::appendVertex(std::unique_ptr<Vertex> vertex, ObjectId* id) {
    if (const Status s = checkWrite(); s != Status::Ok) return s;
    if (!vertex) return Status::InvalidInput;
    if (!database()) return Status::NotInDatabase;
    if ((polylineFlags() & (16 | 64)) == 0) vertex->setIs3d(is3d());  // mesh vertices come made
    vertex->setString({kEntitySubclass, 8}, layer());
    ObjectId added;
    if (const Status s = database()->addObject(std::move(vertex), this->id(), &added); s != Status::Ok) return s;
    ObjectState& state = writableState();
    state.children.push_back(added);
    if (id) *id = added;
    return ensureSequenceEnd(*database(), state, this->id(), layer());
}

Status Polyline::appendVertex(const Point3d& position, double bulge, ObjectId* id) {
    auto vertex = createNew<Vertex>("VERTEX");
    if (!vertex) return Status::WrongObjectType;
    vertex->setPosition(position);
    if (bulge != 0.0) vertex->setBulge(bulge);
    return appendVertex(std::move(vertex), id);
}

Point3d Polyline::getStartPoint() const {
    const std::vector<Point3d> points = vertexPoints();
    return points.empty() ? Point3d{} : points.front();
}

Point3d Polyline::getEndPoint() const {
    const std::vector<Point3d> points = vertexPoints();
    if (points.empty()) return {};
    return isClosed() ? points.front() : points.back();
}

double Polyline::getLength() const {
    const std::vector<Node> all = nodes();
    if (all.size() < 2) return 0.0;
    const std::size_t segments = isClosed() ? all.size() : all.size() - 1;
    double length = 0.0;
    for (std::size_t i = 0; i < segments; ++i) {
        const Node& a = all[i];
        const Node& b = all[(i + 1) % all.size()];
        length += is3d() ? a.p.distanceTo(b.p) : bulgeSegmentLength(a.p, b.p, a.bulge);
    }
    return length;
}

Status Polyline::reverseCurve() {
    if (const Status s = checkWrite(); s != Status::Ok) return s;
    std::vector<ObjectId> ids = vertexIds();
    struct Values {
        double bulge, startWidth, endWidth;
    };
    std::vector<Values> old;
    for (const ObjectId& id : ids) {
        const auto* v = peek<Vertex>(database(), id);
        old.push_back(v ? Values{v->bulge(), v->startWidth(), v->endWidth()} : Values{0, 0, 0});
    }
    std::reverse(ids.begin(), ids.end());
    std::vector<Values> reversed(old.size());
    reverseSegments(old, isClosed(), [&](std::size_t j, double bulge, double start, double end) {
        reversed[j] = {bulge, start, end};
    });
    if (!is3d()) {
        for (std::size_t j = 0; j < ids.size(); ++j) {
            WriteAccess<Vertex> vertex(ids[j]);
            if (vertex.status() != Status::Ok) return vertex.status();
            vertex->setBulge(reversed[j].bulge);
            vertex->setWidths(reversed[j].startWidth, reversed[j].endWidth);
        }
    }
    auto& children = writableState().children;
    std::reverse(children.begin(), children.end());
    return Status::Ok;
}

void Polyline::outline(Outline& out, int) const {
    const std::vector<Node> all = nodes();
    if (is3d()) {
        std::vector<Point3d> chain;
        for (const Node& node : all) chain.push_back(node.p);
        if (isClosed() && !chain.empty()) chain.push_back(chain.front());
        if (chain.size() == 1) out.points.push_back(chain.front());
        if (chain.size() > 1) out.chains.push_back(std::move(chain));
        return;
    }
    std::vector<BulgePoint> points;
    for (const Node& node : all) points.push_back({node.p.x, node.p.y, node.bulge});
    addBulgePath(out, points, isClosed(), elevation(), ocsToWcs(normal()));
}

Status Polyline::transformBy(const Matrix3d& m) {
    if (const Status s = checkWrite(); s != Status::Ok) return s;
    const bool threeD = is3d();
    const OcsChange change(normal(), m);
    const double z = elevation();
    const double newElevation = change.point({0, 0, z}).z;
    for (const ObjectId& id : vertexIds()) {
        WriteAccess<Vertex> vertex(id);
        if (vertex.status() != Status::Ok) return vertex.status();
        const Point3d p = vertex->position();
        if (threeD) {
            vertex->setPosition(m.apply(p));
            continue;
        }
        const Point3d q = change.point({p.x, p.y, z});
        vertex->setPosition({q.x, q.y, newElevation});
        if (vertex->startWidth() != 0.0 || vertex->endWidth() != 0.0) {
            vertex->setWidths(vertex->startWidth() * change.scale(), vertex->endWidth() * change.scale());
        }
    }
    if (threeD) return Status::Ok;
    setPoint({subclass(), 10}, {0, 0, newElevation});
    scaleField({subclass(), 40}, change.scale());
    scaleField({subclass(), 41}, change.scale());
    return setNormalIn(subclass(), change.newNormal());
}

// --- Text -------------------------------------------------------------------

Point3d Text::position() const { return ocsToWcsPoint(getPoint({kSubclass, 10}), normal()); }

Status Text::setPosition(const Point3d& wcs) { return setPoint({kSubclass, 10}, wcsToOcsPoint(wcs, normal())); }

Point3d Text::alignmentPoint() const {
    if (!has({kSubclass, 11})) return position();
    return ocsToWcsPoint(getPoint({kSubclass, 11}), normal());
}

Status Text::setAlignmentPoint(const Point3d& wcs) {
    return setPoint({kSubclass, 11}, wcsToOcsPoint(wcs, normal()));
}

Status Text::setTextStyleName(std::string_view name) {
    if (database() && database()->recordId(TableKind::TextStyle, name).isNull()) return Status::KeyNotFound;
    return setString({kSubclass, 7}, name);
}

namespace {

// TEXT keeps its vertical mode in a second AcDbText section: the index after its marker.
std::size_t secondTextSection(const Tags& tags) {
    int seen = 0;
    for (std::size_t i = 0; i < tags.size(); ++i) {
        if (tags[i].code == 100 && tags[i].text() == Text::kSubclass && ++seen == 2) return i + 1;
    }
    return tags.size() + 1;
}

}  // namespace

TextVertMode Text::verticalMode() const {
    const Tags& tags = this->tags();
    const std::size_t second = secondTextSection(tags);
    if (second > tags.size()) {
        // Files without subclass markers keep it with the rest.
        return static_cast<TextVertMode>(hasSubclass(kSubclass) ? 0 : getInt({kSubclass, 73}));
    }
    for (std::size_t i = second; i < tags.size() && tags[i].code != 100; ++i) {
        if (tags[i].code == 73) return static_cast<TextVertMode>(tags[i].integer());
    }
    return TextVertMode::Base;
}

Status Text::setVerticalMode(TextVertMode mode) {
    Tags* tags = mutableTags();
    if (!tags) return Status::NotOpenForWrite;
    const Tag value(73, static_cast<int>(mode));
    if (!hasSubclass(kSubclass)) return setInt({kSubclass, 73}, static_cast<int>(mode));
    std::size_t second = secondTextSection(*tags);
    if (second > tags->size()) {
        tags->emplace_back(100, std::string(kSubclass));
        second = tags->size();
    }
    for (std::size_t i = second; i < tags->size() && (*tags)[i].code != 100; ++i) {
        if ((*tags)[i].code == 73) {
            (*tags)[i] = value;
            return Status::Ok;
        }
    }
    tags->insert(tags->begin() + static_cast<std::ptrdiff_t>(second), value);
    return Status::Ok;
}

bool Text::isJustified() const {
    return horizontalMode() != TextHorzMode::Left || verticalMode() != TextVertMode::Base;
}

void Text::outline(Outline& out, int) const {
    const Matrix3d ocs = ocsToWcs(normal());
    const Point3d first = getPoint({kSubclass, 10});
    const std::string text = textString();
    if (text.empty()) {
        out.points.push_back(ocs.apply(first));
        return;
    }
    const double h = height();
    double w = h * widthFactor() * 0.6 * static_cast<double>(textCharacters(text));
    Point3d origin = first;
    double rotation = this->rotation(), x0 = 0.0, y0 = 0.0;
    const TextHorzMode horizontal = horizontalMode();
    if (horizontal == TextHorzMode::Aligned || horizontal == TextHorzMode::Fit) {
        // Fitted between the two points.
        const Point3d second = getPoint({kSubclass, 11}, first);
        if (std::hypot(second.x - first.x, second.y - first.y) > 0) {
            rotation = std::atan2(second.y - first.y, second.x - first.x);
            w = std::hypot(second.x - first.x, second.y - first.y);
        }
    } else if (isJustified()) {
        origin = getPoint({kSubclass, 11}, first);
        static constexpr double kShare[] = {0.0, 0.5, 1.0, 0.0, 0.5, 0.0};
        x0 = -w * kShare[std::clamp(static_cast<int>(horizontal), 0, 5)];
        switch (verticalMode()) {
            case TextVertMode::Middle: y0 = -h / 2; break;
            case TextVertMode::Top: y0 = -h; break;
            default: break;
        }
        if (horizontal == TextHorzMode::Mid) y0 = -h / 2;
    }
    addTextBox(out, ocs, origin, rotation, x0, y0, w, h, oblique());
}

Status Text::transformBy(const Matrix3d& m) {
    if (const Status s = checkWrite(); s != Status::Ok) return s;
    const OcsChange change(normal(), m);
    const Point3d first = change.point(getPoint({kSubclass, 10}));
    const bool hasSecond = has({kSubclass, 11});
    const Point3d second = change.point(getPoint({kSubclass, 11}));
    const double rotation = change.angle(this->rotation());
    setPoint({kSubclass, 10}, first);
    if (hasSecond) setPoint({kSubclass, 11}, second);
    setRotation(rotation);
    setHeight(height() * change.scale());
    scaleField({kSubclass, 39}, change.scale());
    return setNormalIn(kSubclass, change.newNormal());
}

// --- Attribute definitions and attributes ---------------------------------------

std::pair<std::size_t, std::size_t> AttributeBase::attributeRange() const {
    auto [first, last] = sectionRange(subclass_);
    const Tags& tags = this->tags();
    for (std::size_t i = first; i < last; ++i) {
        if (tags[i].code == 101) return {first, i};
    }
    return {first, last};
}

Tag AttributeBase::attributeTag(int code) const {
    const auto [first, last] = attributeRange();
    for (std::size_t i = first; i < last; ++i) {
        if (tags()[i].code == code) return tags()[i];
    }
    Tag none;
    none.code = code;
    return none;
}

Status AttributeBase::setAttributeTag(Tag tag) {
    Tags* tags = mutableTags();
    if (!tags) return Status::NotOpenForWrite;
    auto [first, last] = attributeRange();
    if (first == last && !hasSubclass(subclass_) && hasSubclass(kSubclass)) {
        // A section is added before any embedded object.
        std::size_t at = tags->size();
        for (std::size_t i = 0; i < tags->size(); ++i) {
            if ((*tags)[i].code == 101) {
                at = i;
                break;
            }
        }
        tags->insert(tags->begin() + static_cast<std::ptrdiff_t>(at), Tag(100, std::string(subclass_)));
        first = last = at + 1;
    }
    for (std::size_t i = first; i < last; ++i) {
        if ((*tags)[i].code == tag.code) {
            (*tags)[i] = std::move(tag);
            return Status::Ok;
        }
    }
    tags->insert(tags->begin() + static_cast<std::ptrdiff_t>(last), std::move(tag));
    return Status::Ok;
}

Status AttributeBase::setTag(std::string_view tag) {
    if (tag.empty() || tag.find_first_of(" \t\r\n") != std::string_view::npos) return Status::InvalidInput;
    return setAttributeTag(Tag(2, std::string(tag)));
}

Status AttributeBase::setInvisible(bool on) {
    const int flags = attributeFlags();
    return setAttributeFlags(on ? (flags | kInvisible) : (flags & ~kInvisible));
}

Status AttributeBase::setConstant(bool on) {
    const int flags = attributeFlags();
    return setAttributeFlags(on ? (flags | kConstant) : (flags & ~kConstant));
}

namespace {

// The lock flag is the 280 after the tag (the first 280 is the version).
std::size_t lockIndex(const Tags& tags, std::size_t first, std::size_t last) {
    bool afterTag = false;
    for (std::size_t i = first; i < last; ++i) {
        if (tags[i].code == 2) afterTag = true;
        if (afterTag && tags[i].code == 280) return i;
    }
    return last;
}

}  // namespace

bool AttributeBase::lockPositionInBlock() const {
    const auto [first, last] = attributeRange();
    const std::size_t at = lockIndex(tags(), first, last);
    return at < last && tags()[at].integer() != 0;
}

Status AttributeBase::setLockPositionInBlock(bool locked) {
    Tags* tags = mutableTags();
    if (!tags) return Status::NotOpenForWrite;
    const auto [first, last] = attributeRange();
    const std::size_t at = lockIndex(*tags, first, last);
    if (at < last) {
        (*tags)[at] = Tag(280, locked ? 1 : 0);
        return Status::Ok;
    }
    tags->insert(tags->begin() + static_cast<std::ptrdiff_t>(last), Tag(280, locked ? 1 : 0));
    return Status::Ok;
}

TextVertMode AttributeBase::verticalMode() const { return static_cast<TextVertMode>(attributeTag(74).integer()); }

Status AttributeBase::setVerticalMode(TextVertMode mode) { return setAttributeTag(Tag(74, static_cast<int>(mode))); }

bool AttributeBase::isMTextAttribute() const {
    return std::any_of(tags().begin(), tags().end(), [](const Tag& t) { return t.code == 101; });
}

std::string AttributeBase::mtextContents() const {
    const Tags& tags = this->tags();
    const auto embedded = std::find_if(tags.begin(), tags.end(), [](const Tag& t) { return t.code == 101; });
    if (embedded == tags.end()) return {};
    return joinedText(tags, static_cast<std::size_t>(embedded - tags.begin()), tags.size());
}

void AttributeBase::outline(Outline& out, int nesting) const {
    const Tags& tags = this->tags();
    const auto embedded = std::find_if(tags.begin(), tags.end(), [](const Tag& t) { return t.code == 101; });
    if (embedded == tags.end()) {
        Text::outline(out, nesting);
        return;
    }
    Point3d location = position();
    Vector3d direction = ocsToWcsVector({std::cos(rotation()), std::sin(rotation()), 0}, normal());
    double h = height(), width = 0.0;
    int attachment = 1;
    for (std::size_t i = static_cast<std::size_t>(embedded - tags.begin()) + 1; i < tags.size();) {
        const int code = tags[i].code;
        if (code == 10) {
            location = readPoint(tags, i, tags.size());
            continue;
        }
        if (code == 11) {
            direction = readPoint(tags, i, tags.size()).asVector();
            continue;
        }
        if (code == 40) h = tags[i].real();
        if (code == 41) width = tags[i].real();
        if (code == 71) attachment = static_cast<int>(tags[i].integer());
        ++i;
    }
    addMTextBox(out, location, direction, normal(), h, width, attachment, mtextContents(), 1.0);
}

Status AttributeBase::transformBy(const Matrix3d& m) {
    const OcsChange change(normal(), m);
    if (const Status s = Text::transformBy(m); s != Status::Ok) return s;
    Tags& tags = *mutableTags();
    // Newer files repeat the alignment point (OCS) after the attribute's own fields.
    const auto [first, last] = attributeRange();
    for (std::size_t i = first; i < last; ++i) {
        if (tags[i].code != 11) continue;
        std::size_t next = i;
        writePointAt(tags, i, change.point(readPoint(tags, next, last)));
        break;
    }
    const auto embedded = std::find_if(tags.begin(), tags.end(), [](const Tag& t) { return t.code == 101; });
    for (std::size_t i = static_cast<std::size_t>(embedded - tags.begin()); i < tags.size(); ++i) {
        std::size_t next = i;
        switch (tags[i].code) {
            case 10: writePointAt(tags, i, m.apply(readPoint(tags, next, tags.size()))); break;
            case 11: {
                const Vector3d v = m.applyVector(readPoint(tags, next, tags.size()).asVector());
                writePointAt(tags, i, asPoint(v.length() > 0 ? v.normal() : v));
                break;
            }
            case 40: case 41: case 46: tags[i].value = tags[i].real() * change.scale(); break;
            default: break;
        }
    }
    return Status::Ok;
}

// --- MText ------------------------------------------------------------------

Status MText::setAttachment(int point) {
    if (point < 1 || point > 9) return Status::InvalidInput;
    return setInt({kSubclass, 71}, point);
}

Vector3d MText::direction() const {
    if (has({kSubclass, 11})) {
        const Vector3d v = getPoint({kSubclass, 11}).asVector();
        if (v.length() > 0) return v.normal();
    }
    // Without a direction vector the rotation (degrees, as ezdxf and CAD programs write it) turns the OCS x axis.
    const double angle = toRadians(getReal({kSubclass, 50}));
    return ocsToWcsVector({std::cos(angle), std::sin(angle), 0}, normal());
}

Status MText::setDirection(const Vector3d& wcs) {
    if (wcs.length() == 0) return Status::InvalidInput;
    if (const Status s = setPoint({kSubclass, 11}, asPoint(wcs.normal())); s != Status::Ok) return s;
    if (has({kSubclass, 50})) removeField({kSubclass, 50});
    return Status::Ok;
}

Status MText::setTextStyleName(std::string_view name) {
    if (database() && database()->recordId(TableKind::TextStyle, name).isNull()) return Status::KeyNotFound;
    return setString({kSubclass, 7}, name);
}

std::string MText::contents() const {
    const auto [first, last] = sectionRange(kSubclass);
    return joinedText(tags(), first, last);
}

Status MText::setContents(std::string_view text) {
    Tags* tags = mutableTags();
    if (!tags) return Status::NotOpenForWrite;
    auto [first, last] = sectionRange(kSubclass);
    std::size_t at = last;
    for (std::size_t i = first; i < last;) {
        if ((*tags)[i].code == 1 || (*tags)[i].code == 3) {
            at = std::min(at, i);
            tags->erase(tags->begin() + static_cast<std::ptrdiff_t>(i));
            --last;
            continue;
        }
        ++i;
    }
    const std::vector<std::string> chunks = textChunks(text);
    Tags run;
    for (std::size_t i = 0; i < chunks.size(); ++i) run.emplace_back(i + 1 < chunks.size() ? 3 : 1, chunks[i]);
    tags->insert(tags->begin() + static_cast<std::ptrdiff_t>(at), run.begin(), run.end());
    return Status::Ok;
}

void MText::outline(Outline& out, int) const {
    addMTextBox(out, location(), direction(), normal(), textHeight(), width(), attachment(), contents(),
                getReal({kSubclass, 44}, 1.0));
}

Status MText::transformBy(const Matrix3d& m) {
    if (const Status s = checkWrite(); s != Status::Ok) return s;
    const Vector3d x = direction();
    const Vector3d y = normal().cross(x);
    const Vector3d newX = m.applyVector(x), newY = m.applyVector(y);
    const Vector3d newNormal = newX.cross(newY);
    const double scale = newX.length();
    if (scale == 0 || newNormal.length() == 0) return Status::InvalidInput;
    setLocation(m.apply(location()));
    setDirection(newX);
    setNormalIn(kSubclass, newNormal);
    setTextHeight(textHeight() * scale);
    scaleField({kSubclass, 41}, scale);
    scaleField({kSubclass, 46}, scale);
    return Status::Ok;
}


// --- Block reference ----------------------------------------------------------

ObjectId BlockReference::blockTableRecord() const {
    return database() ? database()->recordId(TableKind::Block, blockName()) : ObjectId();
}

Status BlockReference::setBlockTableRecord(ObjectId block) {
    const auto* record = peek<BlockTableRecord>(block.database(), block);
    if (!record) return Status::WrongObjectType;
    if (database() && block.database() != database()) return Status::InvalidInput;
    return setString({kSubclass, 2}, record->name());
}

Point3d BlockReference::position() const { return ocsToWcsPoint(getPoint({kSubclass, 10}), normal()); }

Status BlockReference::setPosition(const Point3d& wcs) {
    return setPoint({kSubclass, 10}, wcsToOcsPoint(wcs, normal()));
}

Vector3d BlockReference::scaleFactors() const {
    return {getReal({kSubclass, 41}, 1.0), getReal({kSubclass, 42}, 1.0), getReal({kSubclass, 43}, 1.0)};
}

Status BlockReference::setScaleFactors(const Vector3d& scale) {
    if (scale.x == 0 || scale.y == 0 || scale.z == 0) return Status::InvalidInput;
    if (const Status s = setReal({kSubclass, 41}, scale.x); s != Status::Ok) return s;
    setReal({kSubclass, 42}, scale.y);
    return setReal({kSubclass, 43}, scale.z);
}

Status BlockReference::setNormal(const Vector3d& n) {
    if (const Status s = checkWrite(); s != Status::Ok) return s;
    const Point3d p = position();
    if (const Status s = setNormalIn(kSubclass, n); s != Status::Ok) return s;
    return setPosition(p);
}

Matrix3d BlockReference::blockTransform() const {
    const auto* block = peek<BlockTableRecord>(database(), blockTableRecord());
    const Point3d origin = block ? block->origin() : Point3d{};
    const Vector3d s = scaleFactors();
    return ocsToWcs(normal()) * Matrix3d::translation(getPoint({kSubclass, 10}).asVector()) *
           Matrix3d::rotationZ(rotation()) * Matrix3d::scaling(s.x, s.y, s.z) * Matrix3d::translation(-origin.asVector());
}

std::vector<ObjectId> BlockReference::attributeIds() const {
    std::vector<ObjectId> ids;
    for (const ObjectId& id : state().children) {
        if (!id.isErased()) ids.push_back(id);
    }
    return ids;
}

Status BlockReference::appendAttribute(std::unique_ptr<Attribute> attribute, ObjectId* id) {
    if (const Status s = checkWrite(); s != Status::Ok) return s;
    if (!attribute) return Status::InvalidInput;
    if (!database()) return Status::NotInDatabase;
    ObjectId added;
    if (const Status s = database()->addObject(std::move(attribute), this->id(), &added); s != Status::Ok) return s;
    ObjectState& state = writableState();
    state.children.push_back(added);
    if (id) *id = added;
    // The "attributes follow" flag leads the section.
    Tags& tags = state.tags;
    const auto [first, last] = sectionRange(kSubclass);
    const auto flag = std::find_if(tags.begin() + static_cast<std::ptrdiff_t>(first),
                                   tags.begin() + static_cast<std::ptrdiff_t>(last), [](const Tag& t) { return t.code == 66; });
    if (flag != tags.begin() + static_cast<std::ptrdiff_t>(last)) {
        *flag = Tag(66, 1);
    } else {
        tags.insert(tags.begin() + static_cast<std::ptrdiff_t>(first), Tag(66, 1));
    }
    return ensureSequenceEnd(*database(), state, this->id(), layer());
}

void BlockReference::outline(Outline& out, int nesting) const {
    const Database* db = database();
    if (!db || nesting > kMaxNesting) return;
    const std::size_t before = out.chains.size() + out.conics.size() + out.points.size() + out.regions.size();
    const auto* block = peek<BlockTableRecord>(db, blockTableRecord());
    if (block) {
        const Vector3d s = scaleFactors();
        const Matrix3d placed = ocsToWcs(normal()) * Matrix3d::translation(getPoint({kSubclass, 10}).asVector()) *
                                Matrix3d::rotationZ(rotation());
        const Matrix3d local = Matrix3d::scaling(s.x, s.y, s.z) * Matrix3d::translation(-block->origin().asVector());
        // Arrays of references (MINSERT): spacing in the rotated, unscaled system.
        const int columns = std::max<int>(1, static_cast<int>(getInt({kSubclass, 70}, 1)));
        const int rows = std::max<int>(1, static_cast<int>(getInt({kSubclass, 71}, 1)));
        const double dx = getReal({kSubclass, 44}), dy = getReal({kSubclass, 45});
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < columns; ++c) {
                const Matrix3d toWcs = placed * Matrix3d::translation({c * dx, r * dy, 0}) * local;
                // An external reference shows the model space of its loaded drawing.
                const Database* xref = block->isFromExternalReference() ? xrefDatabase(*db, block->id()) : nullptr;
                if (xref) {
                    appendBlockOutline(*xref, xref->modelSpaceId(), toWcs, nesting, true, out);
                } else {
                    appendBlockOutline(*db, block->id(), toWcs, nesting, true, out);
                }
            }
        }
    }
    for (const ObjectId& id : attributeIds()) {
        const auto* attribute = peek<Attribute>(db, id);
        if (attribute && attribute->isVisible() && !attribute->isInvisible()) attribute->outline(out, nesting + 1);
    }
    const std::size_t after = out.chains.size() + out.conics.size() + out.points.size() + out.regions.size();
    if (after == before) out.points.push_back(position());
}

Status BlockReference::transformBy(const Matrix3d& m) {
    if (const Status s = checkWrite(); s != Status::Ok) return s;
    const Vector3d n = normal();
    const Matrix3d ocs = ocsToWcs(n);
    const double angle = rotation();
    const Vector3d s = scaleFactors();
    const Vector3d x = m.applyVector(ocs.applyVector({std::cos(angle), std::sin(angle), 0}) * s.x);
    const Vector3d y = m.applyVector(ocs.applyVector({-std::sin(angle), std::cos(angle), 0}) * s.y);
    const Vector3d z = m.applyVector(n * s.z);
    const Point3d p = m.apply(ocs.apply(getPoint({kSubclass, 10})));
    const Vector3d newNormal = transformNormal(m, n);
    const Vector3d xOcs = wcsToOcsVector(x, newNormal), yOcs = wcsToOcsVector(y, newNormal);
    const double newAngle = std::atan2(xOcs.y, xOcs.x);
    // The y axis may end up mirrored against the rotated OCS y: a negative scale.
    const double ySign = -std::sin(newAngle) * yOcs.x + std::cos(newAngle) * yOcs.y < 0 ? -1.0 : 1.0;
    const double zSign = z.dot(newNormal) < 0 ? -1.0 : 1.0;
    setNormalIn(kSubclass, newNormal);
    setPoint({kSubclass, 10}, wcsToOcsPoint(p, newNormal));
    setRotation(normalizeAngle(newAngle));
    setScaleFactors({x.length(), ySign * y.length(), zSign * z.length()});
    scaleField({kSubclass, 44}, x.length() / std::abs(s.x));
    scaleField({kSubclass, 45}, y.length() / std::abs(s.y));
    for (const ObjectId& id : attributeIds()) {
        WriteAccess<Attribute> attribute(id);
        if (attribute.status() != Status::Ok) return attribute.status();
        if (const Status st = attribute->transformBy(m); st != Status::Ok) return st;
    }
    return Status::Ok;
}

// --- Dimensions ---------------------------------------------------------------

namespace {

constexpr std::string_view kDimStyleSubclass = "AcDbDimStyleTableRecord";

struct DimensionLayout {
    Point3d p1, p2;  // definition points
    Point3d a1, a2;  // their feet on the dimension line
    Vector3d u, n;   // along the dimension line, and across it in the dimension's plane
};

DimensionLayout layoutOf(const AlignedDimension& dimension) {
    DimensionLayout l;
    l.p1 = dimension.xLine1Point();
    l.p2 = dimension.xLine2Point();
    l.u = dimension.direction();
    l.n = dimension.normal().cross(l.u).normal();
    const Point3d on = dimension.dimLinePoint();
    l.a1 = on + l.u * (l.p1 - on).dot(l.u);
    l.a2 = on + l.u * (l.p2 - on).dot(l.u);
    return l;
}

Status createAnonymousBlock(Database& db, std::string_view prefix, ObjectId& out) {
    WriteAccess<SymbolTable> table(db.blockTableId());
    if (table.status() != Status::Ok) return table.status();
    std::string name;
    for (int n = 1;; ++n) {
        name = std::string(prefix) + std::to_string(n);
        ObjectId existing;
        if (table->lookup(name, existing, true) != Status::Ok) break;
    }
    auto record = SymbolTableRecord::create(TableKind::Block);
    if (const Status s = record->setName(name); s != Status::Ok) return s;
    if (const Status s = table->add(std::move(record), &out); s != Status::Ok) return s;
    auto begin = createNewObject("BLOCK");
    begin->setString({"AcDbBlockBegin", 2}, name);
    begin->setString({"AcDbBlockBegin", 3}, name);
    begin->setInt({"AcDbBlockBegin", 70}, kBlockAnonymous);
    auto end = createNewObject("ENDBLK");
    ObjectId beginId, endId;
    if (const Status s = db.addObject(std::move(begin), out, &beginId); s != Status::Ok) return s;
    if (const Status s = db.addObject(std::move(end), out, &endId); s != Status::Ok) return s;
    static_cast<BlockTableRecord*>(db.objectAt(out))->attachMarkers(beginId, endId);
    return Status::Ok;
}

// The name of the record a handle tag points at.
std::string recordName(const Database& db, const Tag& handle) {
    const auto* record = peek<SymbolTableRecord>(&db, db.idFromHandle(static_cast<std::uint64_t>(handle.integer())));
    return record ? record->name() : std::string();
}

}  // namespace

bool DimensionStyleValues::ticks() const {
    return tickSize > 0 || sameName(arrowBlock, "_OBLIQUE") || sameName(arrowBlock, "_ARCHTICK");
}

DimensionStyleValues dimensionStyleValues(const Database& db, std::string_view styleName) {
    DimensionStyleValues v;
    const auto* record = peek<DbObject>(&db, db.recordId(TableKind::DimStyle, styleName));
    if (!record) return v;
    const auto real = [&](int code, double& out) {
        if (const Tag* t = record->find({kDimStyleSubclass, code})) out = t->real();
    };
    const auto integer = [&](int code, int& out) {
        if (const Tag* t = record->find({kDimStyleSubclass, code})) out = static_cast<int>(t->integer());
    };
    const auto flag = [&](int code, bool& out) {
        if (const Tag* t = record->find({kDimStyleSubclass, code})) out = t->integer() != 0;
    };
    real(41, v.arrowSize);
    real(42, v.extensionOffset);
    real(44, v.extensionExtend);
    real(46, v.dimLineExtend);
    real(140, v.textHeight);
    real(142, v.tickSize);
    real(144, v.linearFactor);
    real(147, v.textGap);
    integer(271, v.decimals);
    integer(77, v.textAbove);
    flag(75, v.suppressExt1);
    flag(76, v.suppressExt2);
    flag(281, v.suppressDim1);
    flag(282, v.suppressDim2);
    if (const Tag* t = record->find({kDimStyleSubclass, 340})) {
        if (std::string name = recordName(db, *t); !name.empty()) v.textStyle = std::move(name);
    }
    if (const Tag* t = record->find({kDimStyleSubclass, 342})) {
        v.arrowBlock = recordName(db, *t);
    } else if (const Tag* named = record->find({kDimStyleSubclass, 5})) {
        v.arrowBlock = named->text();  // older files name the arrow block
    }
    return v;
}

std::string formatMeasurement(double measurement, const DimensionStyleValues& style, std::string_view textOverride) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", std::clamp(style.decimals, 0, 8), measurement * style.linearFactor);
    std::string measured = buffer;
    if (measured.front() == '-' && measured.find_first_not_of("-0.") == std::string::npos) measured.erase(0, 1);
    if (textOverride.empty()) return measured;
    if (textOverride == " ") return {};  // one space suppresses the text
    std::string text(textOverride);
    if (const std::size_t at = text.find("<>"); at != std::string::npos) text.replace(at, 2, measured);
    return text;
}

Point3d AlignedDimension::textPosition() const { return ocsToWcsPoint(getPoint({kSubclass, 11}), normal()); }

Status AlignedDimension::setTextPosition(const Point3d& wcs) {
    if (const Status s = setPoint({kSubclass, 11}, wcsToOcsPoint(wcs, normal())); s != Status::Ok) return s;
    return setInt({kSubclass, 70}, getInt({kSubclass, 70}) | 128);
}

Status AlignedDimension::setDimensionStyleName(std::string_view name) {
    if (database() && database()->recordId(TableKind::DimStyle, name).isNull()) return Status::KeyNotFound;
    return setString({kSubclass, 3}, name);
}

Status AlignedDimension::setRotation(double radians) {
    Tags* tags = mutableTags();
    if (!tags) return Status::NotOpenForWrite;
    setReal({kAlignedSubclass, 50}, toDegrees(radians));
    setInt({kSubclass, 70}, getInt({kSubclass, 70}) & ~std::int64_t(15));
    if (!hasSubclass("AcDbRotatedDimension")) tags->emplace_back(100, "AcDbRotatedDimension");
    return Status::Ok;
}

ObjectId AlignedDimension::blockId() const {
    return database() ? database()->recordId(TableKind::Block, blockName()) : ObjectId();
}

Vector3d AlignedDimension::direction() const {
    if (isRotated()) return ocsToWcsVector({std::cos(rotation()), std::sin(rotation()), 0}, normal());
    const Vector3d along = xLine2Point() - xLine1Point();
    return along.length() > 0 ? along.normal() : ocsToWcsVector({1, 0, 0}, normal());
}

double AlignedDimension::measurement() const {
    const Vector3d between = xLine2Point() - xLine1Point();
    return isRotated() ? std::abs(between.dot(direction())) : between.length();
}

void AlignedDimension::outline(Outline& out, int nesting) const {
    const Database* db = database();
    const std::size_t before = out.chains.size() + out.conics.size() + out.regions.size();
    const ObjectId block = blockId();
    if (db && !block.isNull() && nesting <= kMaxNesting) {
        // The graphics are in WCS, moved by the clone insertion point when there is one.
        const Matrix3d toWcs = has({kSubclass, 12})
                                   ? Matrix3d::translation(ocsToWcsPoint(getPoint({kSubclass, 12}), normal()).asVector())
                                   : Matrix3d();
        appendBlockOutline(*db, block, toWcs, nesting, false, out);
    }
    if (out.chains.size() + out.conics.size() + out.regions.size() != before) return;
    const DimensionLayout l = layoutOf(*this);
    out.addSegment(l.p1, l.a1);
    out.addSegment(l.p2, l.a2);
    out.addSegment(l.a1, l.a2);
}

Status AlignedDimension::transformBy(const Matrix3d& m) {
    if (const Status s = checkWrite(); s != Status::Ok) return s;
    const Vector3d n = normal();
    const OcsChange change(n, m);
    const bool hasInsert = has({kSubclass, 12});
    const Point3d insert = ocsToWcsPoint(getPoint({kSubclass, 12}), n);
    for (const Field field : {Field{kSubclass, 10}, Field{kAlignedSubclass, 13}, Field{kAlignedSubclass, 14}}) {
        setPoint(field, m.apply(getPoint(field)));
    }
    setPoint({kSubclass, 11}, change.point(getPoint({kSubclass, 11})));
    if (hasInsert) setPoint({kSubclass, 12}, change.point(getPoint({kSubclass, 12})));
    if (isRotated()) setReal({kAlignedSubclass, 50}, toDegrees(change.angle(rotation())));
    for (const int code : {51, 53}) {
        if (const Tag* t = find({kSubclass, code})) setReal({kSubclass, code}, toDegrees(change.angle(toRadians(t->real()))));
    }
    setNormalIn(kSubclass, change.newNormal());
    // The graphics block moves with its dimension.
    const auto* block = peek<BlockTableRecord>(database(), blockId());
    if (!block || !block->isAnonymous()) return Status::Ok;
    const Matrix3d content = hasInsert ? Matrix3d::translation(-m.apply(insert).asVector()) * m *
                                             Matrix3d::translation(insert.asVector())
                                       : m;
    for (const ObjectId& id : block->entityIds()) {
        WriteAccess<Entity> entity(id);
        if (entity.status() != Status::Ok) return entity.status();
        const Status s = entity->transformBy(content);
        if (s != Status::Ok && s != Status::NotApplicable) return s;
    }
    return Status::Ok;
}

DimensionGraphics buildDimensionGraphics(const AlignedDimension& dimension, const DimensionStyleValues& style) {
    DimensionGraphics out;
    const Database* db = dimension.database();
    const DimensionLayout l = layoutOf(dimension);
    std::vector<std::unique_ptr<Entity>>& parts = out.parts;
    const auto line = [&](const Point3d& a, const Point3d& b) {
        auto entity = createNew<Line>("LINE");
        entity->setStartPoint(a);
        entity->setEndPoint(b);
        parts.push_back(std::move(entity));
    };
    // Extension lines: from the offset off the object to beyond the dimension line.
    const bool suppressExt[] = {style.suppressExt1, style.suppressExt2};
    const Point3d defs[] = {l.p1, l.p2}, feet[] = {l.a1, l.a2};
    for (int i = 0; i < 2; ++i) {
        if (suppressExt[i]) continue;
        const Vector3d toLine = feet[i] - defs[i];
        const Vector3d e = toLine.length() > 1e-12 ? toLine.normal() : l.n;
        line(defs[i] + e * style.extensionOffset, feet[i] + e * style.extensionExtend);
    }
    // The dimension line; ticks let it run past the extension lines.
    const bool ticks = style.ticks();
    const double beyond = ticks ? style.dimLineExtend : 0.0;
    const Vector3d along = l.a2 - l.a1;
    const Vector3d toward = along.length() > 1e-12 ? along.normal() : l.u;
    const Point3d start = l.a1 - toward * beyond, end = l.a2 + toward * beyond;
    const Point3d middle = l.a1 + along * 0.5;
    if (!style.suppressDim1 && !style.suppressDim2) line(start, end);
    if (style.suppressDim1 && !style.suppressDim2) line(middle, end);
    if (!style.suppressDim1 && style.suppressDim2) line(start, middle);
    // Arrow heads or ticks at both feet.
    const bool suppressDim[] = {style.suppressDim1, style.suppressDim2};
    const Vector3d across = dimension.normal().cross(toward).normal();
    for (int i = 0; i < 2; ++i) {
        if (suppressDim[i]) continue;
        const Vector3d inward = i == 0 ? toward : -toward;
        if (ticks) {
            const double size = style.tickSize > 0 ? style.tickSize : style.arrowSize;
            const Vector3d slant = (toward + across) * (size / 2);
            line(feet[i] - slant, feet[i] + slant);
            continue;
        }
        const Point3d base = feet[i] + inward * style.arrowSize;
        const Vector3d half = across * (style.arrowSize / 6);
        auto arrow = createNew<Solid>("SOLID");
        arrow->setPointAt(0, feet[i]);
        arrow->setPointAt(1, base + half);
        arrow->setPointAt(2, base - half);
        arrow->setPointAt(3, base - half);
        parts.push_back(std::move(arrow));
    }
    // The text, readable from below or from the right, above the line or centred on it.
    const std::string text = formatMeasurement(dimension.measurement(), style, dimension.dimensionText());
    if (!text.empty()) {
        const Vector3d reading = (toward.x < -1e-9 || (std::abs(toward.x) <= 1e-9 && toward.y < 0)) ? -toward : toward;
        const Vector3d up = dimension.normal().cross(reading).normal();
        auto mtext = createNew<MText>("MTEXT");
        mtext->setContents(text);
        mtext->setTextHeight(style.textHeight);
        const bool knownStyle = db && !db->recordId(TableKind::TextStyle, style.textStyle).isNull();
        mtext->setTextStyleName(knownStyle ? style.textStyle : "Standard");
        mtext->setDirection(reading);
        mtext->setNormal(dimension.normal());
        if (!dimension.isUsingDefaultTextPosition()) {
            mtext->setAttachment(MText::kMiddleCenter);
            mtext->setLocation(dimension.textPosition());
        } else if (style.textAbove != 0) {
            mtext->setAttachment(MText::kBottomCenter);
            mtext->setLocation(middle + up * style.textGap);
            out.textMiddle = middle + up * (style.textGap + style.textHeight / 2);
        } else {
            mtext->setAttachment(MText::kMiddleCenter);
            mtext->setLocation(middle);
            out.textMiddle = middle;
        }
        parts.push_back(std::move(mtext));
    }
    for (auto& part : parts) part->setColor(Color::byBlock());
    return out;
}

Status rebuildDimensionBlock(AlignedDimension& dimension, const DimensionStyleValues& style) {
    Database* db = dimension.database();
    if (!db) return Status::NotInDatabase;
    if (!dimension.isWriteEnabled()) return Status::NotOpenForWrite;
    ObjectId blockId = dimension.blockId();
    const auto* existing = peek<BlockTableRecord>(db, blockId);
    if (!existing || !existing->isAnonymous()) {
        if (const Status s = createAnonymousBlock(*db, "*D", blockId); s != Status::Ok) return s;
        dimension.setString({AlignedDimension::kSubclass, 2}, peek<BlockTableRecord>(db, blockId)->name());
    }
    WriteAccess<BlockTableRecord> block(blockId);
    if (block.status() != Status::Ok) return block.status();
    for (const ObjectId& id : block->entityIds()) {
        WriteAccess<Entity> old(id);
        if (old.status() == Status::Ok) old->erase();
    }
    DimensionGraphics graphics = buildDimensionGraphics(dimension, style);
    if (graphics.textMiddle) {
        dimension.setPoint({AlignedDimension::kSubclass, 11}, wcsToOcsPoint(*graphics.textMiddle, dimension.normal()));
    }
    dimension.setReal({AlignedDimension::kSubclass, 42}, dimension.measurement());
    for (auto& part : graphics.parts) {
        if (const Status s = block->appendEntity(std::move(part)); s != Status::Ok) return s;
    }
    return Status::Ok;
}


// --- Multileader ----------------------------------------------------------------

namespace {

constexpr int kStructural = -2;

bool isOpening(const Tag& t, int code, std::string_view text) { return t.code == code && t.isText() && t.text() == text; }
bool isClosing(const Tag& t) {
    return (t.code == 301 || t.code == 303 || t.code == 305) && t.isText() && t.text() == "}";
}

enum class Role { None, Point, Direction, Normal, Length };

// What the value under a code means at a nesting level of the multileader's tags.
Role multileaderRole(int level, int code) {
    switch (level) {
        case 0: return code == 41 || code == 42 || code == 45 ? Role::Length : Role::None;
        case 1:
            if (code == 10 || code == 12 || code == 15 || code == 110) return Role::Point;
            if (code == 13 || code == 111 || code == 112) return Role::Direction;
            if (code == 11 || code == 14) return Role::Normal;
            if (code == 40 || code == 41 || code == 43 || code == 44 || code == 140 || code == 142 || code == 143 ||
                code == 145) {
                return Role::Length;
            }
            return Role::None;
        case 2:
            if (code == 10 || code == 12 || code == 13) return Role::Point;
            if (code == 11) return Role::Direction;
            return code == 40 ? Role::Length : Role::None;
        case 3: return code == 10 || code == 11 || code == 12 ? Role::Point : Role::None;
        default: return Role::None;
    }
}

}  // namespace

std::vector<int> MLeader::levels() const {
    const Tags& tags = this->tags();
    std::vector<int> result(tags.size(), -1);
    const auto [first, last] = sectionRange(kSubclass);
    int level = 0;
    for (std::size_t i = first; i < last; ++i) {
        const Tag& t = tags[i];
        result[i] = kStructural;
        if (isOpening(t, 300, "CONTEXT_DATA{")) level = 1;
        else if (isOpening(t, 302, "LEADER{")) level = 2;
        else if (isOpening(t, 304, "LEADER_LINE{")) level = 3;
        else if (isClosing(t)) level = std::max(0, level - 1);
        else result[i] = level;
    }
    return result;
}

const Tag* MLeader::findAt(int level, int code) const {
    const std::vector<int> lv = levels();
    for (std::size_t i = 0; i < lv.size(); ++i) {
        if (lv[i] == level && tags()[i].code == code) return &tags()[i];
    }
    return nullptr;
}

Status MLeader::setAt(int level, int code, Tag tag) {
    const Tag* found = findAt(level, code);
    if (!found) return Status::KeyNotFound;
    const std::size_t index = static_cast<std::size_t>(found - tags().data());
    Tags* tags = mutableTags();
    if (!tags) return Status::NotOpenForWrite;
    (*tags)[index] = std::move(tag);
    return Status::Ok;
}

ObjectId MLeader::styleId() const {
    const Tag* t = findAt(0, 340);
    return t && database() ? database()->idFromHandle(static_cast<std::uint64_t>(t->integer())) : ObjectId();
}

Status MLeader::setStyleId(ObjectId style) { return setAt(0, 340, Tag(340, static_cast<std::int64_t>(style.handle()))); }

int MLeader::contentType() const {
    const Tag* t = findAt(0, 172);
    return t ? static_cast<int>(t->integer()) : kMTextContent;
}

std::string MLeader::textContents() const {
    const Tag* t = findAt(1, 304);
    return t ? t->text() : std::string();
}

Status MLeader::setTextContents(std::string_view text) { return setAt(1, 304, Tag(304, std::string(text))); }

Point3d MLeader::textLocation() const {
    const Tag* t = findAt(1, 12);
    if (!t) return {};
    std::size_t i = static_cast<std::size_t>(t - tags().data());
    return readPoint(tags(), i, tags().size());
}

Status MLeader::setTextLocation(const Point3d& p) {
    const Tag* t = findAt(1, 12);
    if (!t) return Status::KeyNotFound;
    const std::size_t i = static_cast<std::size_t>(t - tags().data());
    Tags* tags = mutableTags();
    if (!tags) return Status::NotOpenForWrite;
    writePointAt(*tags, i, p);
    return Status::Ok;
}

Vector3d MLeader::textDirection() const {
    const Tag* t = findAt(1, 13);
    if (!t) return {1, 0, 0};
    std::size_t i = static_cast<std::size_t>(t - tags().data());
    return readPoint(tags(), i, tags().size()).asVector();
}

Status MLeader::setTextDirection(const Vector3d& wcs) {
    if (wcs.length() <= 0) return Status::InvalidInput;
    const Tag* t = findAt(1, 13);
    if (!t) return Status::KeyNotFound;
    const std::size_t i = static_cast<std::size_t>(t - tags().data());
    Tags* tags = mutableTags();
    if (!tags) return Status::NotOpenForWrite;
    const Vector3d direction = wcs.normal();
    writePointAt(*tags, i, {direction.x, direction.y, direction.z});
    // 42 is the content's rotation, kept in step with the direction.
    setAt(1, 42, Tag(42, std::atan2(direction.y, direction.x)));
    return Status::Ok;
}

ObjectId MLeader::textStyleId() const {
    const Tag* t = findAt(1, 340);
    return t && database() ? database()->idFromHandle(static_cast<std::uint64_t>(t->integer())) : ObjectId();
}

Status MLeader::setTextStyleId(ObjectId style) {
    const Tag value(340, static_cast<std::int64_t>(style.handle()));
    if (const Status s = setAt(1, 340, value); s != Status::Ok) return s;
    return setAt(0, 343, Tag(343, static_cast<std::int64_t>(style.handle())));
}

double MLeader::textHeight() const {
    const Tag* t = findAt(1, 41);
    return t ? t->real() : 0.0;
}

Status MLeader::setTextHeight(double height) {
    if (height <= 0) return Status::InvalidInput;
    return setAt(1, 41, Tag(41, height));
}

std::vector<Point3d> MLeader::leaderLineVertices() const {
    std::vector<Point3d> points;
    const Tags& tags = this->tags();
    const std::vector<int> lv = levels();
    bool inside = false;
    for (std::size_t i = 0; i < tags.size();) {
        if (lv[i] == kStructural && isOpening(tags[i], 304, "LEADER_LINE{")) inside = true;
        else if (inside && lv[i] == kStructural && isClosing(tags[i])) break;
        else if (inside && lv[i] == 3 && tags[i].code == 10) {
            points.push_back(readPoint(tags, i, tags.size()));
            continue;
        }
        ++i;
    }
    return points;
}

Status MLeader::setLeaderLineVertices(const std::vector<Point3d>& points) {
    Tags* tags = mutableTags();
    if (!tags) return Status::NotOpenForWrite;
    const std::vector<int> lv = levels();
    std::size_t open = tags->size();
    for (std::size_t i = 0; i < tags->size(); ++i) {
        if (lv[i] == kStructural && isOpening((*tags)[i], 304, "LEADER_LINE{")) {
            open = i;
            break;
        }
    }
    if (open == tags->size()) return Status::KeyNotFound;
    std::size_t close = open + 1;
    while (close < tags->size() && !isClosing((*tags)[close])) ++close;
    const auto first = tags->begin() + static_cast<std::ptrdiff_t>(open + 1);
    const auto last = tags->begin() + static_cast<std::ptrdiff_t>(close);
    tags->erase(std::remove_if(first, last, [](const Tag& t) { return t.code == 10 || t.code == 20 || t.code == 30; }),
                last);
    Tags run;
    for (const Point3d& p : points) writePoint(run, 10, p);
    tags->insert(tags->begin() + static_cast<std::ptrdiff_t>(open + 1), run.begin(), run.end());
    return Status::Ok;
}

Point3d MLeader::lastLeaderPoint() const {
    const Tag* t = findAt(2, 10);
    if (!t) return {};
    std::size_t i = static_cast<std::size_t>(t - tags().data());
    return readPoint(tags(), i, tags().size());
}

double MLeader::arrowHeadSize() const {
    const Tag* t = findAt(0, 42);
    return t ? t->real() : 0.0;
}

Status MLeader::setArrowHeadSize(double size) {
    if (size < 0) return Status::InvalidInput;
    if (const Status s = setAt(0, 42, Tag(42, size)); s != Status::Ok) return s;
    return setAt(1, 140, Tag(140, size));
}

bool MLeader::hasDogleg() const {
    const Tag* t = findAt(0, 291);
    return t && t->integer() != 0;
}

double MLeader::doglegLength() const {
    const Tag* t = findAt(0, 41);
    return t ? t->real() : 0.0;
}

Status MLeader::setDoglegLength(double length) {
    if (length < 0) return Status::InvalidInput;
    if (const Status s = setAt(0, 41, Tag(41, length)); s != Status::Ok) return s;
    return setAt(2, 40, Tag(40, length));
}

Status MLeader::setDatabaseDefaults(const Database& db) {
    if (!isWriteEnabled()) return Status::NotOpenForWrite;
    ObjectId style = db.headerId("$CMLEADERSTYLE");
    if (style.isNull()) {
        if (const auto* styles = peek<Dictionary>(&db, db.namedObject("ACAD_MLEADERSTYLE"))) styles->lookup("Standard", style);
    }
    ObjectId textStyle = db.recordId(TableKind::TextStyle, db.headerString("$TEXTSTYLE", "Standard"));
    if (textStyle.isNull()) textStyle = db.recordId(TableKind::TextStyle, "Standard");
    const ObjectId linetype = db.recordId(TableKind::Linetype, "ByBlock");
    const auto handle = [](ObjectId id) { return static_cast<std::int64_t>(id.handle()); };
    setAt(0, 340, Tag(340, handle(style)));
    setAt(0, 341, Tag(341, handle(linetype)));
    setAt(0, 343, Tag(343, handle(textStyle)));
    setAt(1, 340, Tag(340, handle(textStyle)));
    // Sizes as the style gives them.
    if (const auto* values = peek<DbObject>(&db, style)) {
        constexpr std::string_view kStyle = "AcDbMLeaderStyle";
        if (const Tag* t = values->find({kStyle, 44})) setArrowHeadSize(t->real());
        if (const Tag* t = values->find({kStyle, 43})) setDoglegLength(t->real());
        if (const Tag* t = values->find({kStyle, 45}); t && t->real() > 0) setTextHeight(t->real());
        if (const Tag* t = values->find({kStyle, 42})) setAt(1, 145, Tag(145, t->real()));
    }
    return Status::Ok;
}

Status MLeader::setLeader(const std::vector<Point3d>& points) {
    if (points.size() < 2) return Status::InvalidInput;
    if (const Status s = setLeaderLineVertices({points.begin(), points.end() - 1}); s != Status::Ok) return s;
    Tags& tags = *mutableTags();
    const Point3d last = points.back(), previous = points[points.size() - 2];
    const double side = last.x >= previous.x ? 1.0 : -1.0;
    const auto pointAt = [&](int level, int code, const Point3d& p) {
        if (const Tag* t = findAt(level, code)) writePointAt(tags, static_cast<std::size_t>(t - tags.data()), p);
    };
    pointAt(2, 10, last);
    pointAt(2, 11, {side, 0, 0});
    setAt(2, 290, Tag(290, 1));
    setAt(2, 291, Tag(291, 1));
    const Point3d doglegEnd = last + Vector3d{side * (hasDogleg() ? doglegLength() : 0.0), 0, 0};
    pointAt(1, 10, doglegEnd);
    const Tag* gapTag = findAt(1, 145);
    const double gap = gapTag ? gapTag->real() : 0.0, h = textHeight();
    // The leader meets the middle of the first text line, on the side facing it.
    double x = doglegEnd.x + gap;
    if (side < 0) {
        const std::vector<std::string> lines = plainMTextLines(textContents());
        std::size_t longest = 0;
        for (const std::string& line : lines) longest = std::max(longest, characterCount(line));
        x = doglegEnd.x - gap - static_cast<double>(longest) * h * 0.6;
    }
    pointAt(1, 12, {x, doglegEnd.y + h / 2, doglegEnd.z});
    return Status::Ok;
}

void MLeader::outline(Outline& out, int) const {
    std::vector<Point3d> chain = leaderLineVertices();
    const Point3d last = lastLeaderPoint();
    chain.push_back(last);
    if (hasDogleg()) {
        const Tag* vector = findAt(2, 11);
        const Tag* length = findAt(2, 40);
        if (vector && length) {
            std::size_t i = static_cast<std::size_t>(vector - tags().data());
            const Vector3d direction = readPoint(tags(), i, tags().size()).asVector();
            if (direction.length() > 0) chain.push_back(last + direction.normal() * length->real());
        }
    }
    if (chain.size() > 1) out.chains.push_back(std::move(chain));
    if (contentType() != kMTextContent) return;
    const auto vectorAt = [&](int code, const Vector3d& fallback) {
        const Tag* t = findAt(1, code);
        if (!t) return fallback;
        std::size_t i = static_cast<std::size_t>(t - tags().data());
        return readPoint(tags(), i, tags().size()).asVector();
    };
    const Tag* width = findAt(1, 43);
    addMTextBox(out, textLocation(), vectorAt(13, {1, 0, 0}), vectorAt(11, {0, 0, 1}), textHeight(),
                width ? width->real() : 0.0, MText::kTopLeft, textContents(), 1.0);
}

Status MLeader::transformBy(const Matrix3d& m) {
    Tags* tags = mutableTags();
    if (!tags) return Status::NotOpenForWrite;
    const std::vector<int> lv = levels();
    const double scale = m.scale();
    for (std::size_t i = 0; i < tags->size();) {
        const Role role = lv[i] < 0 ? Role::None : multileaderRole(lv[i], (*tags)[i].code);
        const std::size_t at = i;
        switch (role) {
            case Role::Point: writePointAt(*tags, at, m.apply(readPoint(*tags, i, tags->size()))); continue;
            case Role::Direction: {
                const Vector3d v = m.applyVector(readPoint(*tags, i, tags->size()).asVector());
                writePointAt(*tags, at, asPoint(v.length() > 0 ? v.normal() : v));
                continue;
            }
            case Role::Normal:
                writePointAt(*tags, at, asPoint(transformNormal(m, readPoint(*tags, i, tags->size()).asVector())));
                continue;
            case Role::Length: (*tags)[at].value = (*tags)[at].real() * scale; break;
            case Role::None: break;
        }
        ++i;
    }
    return Status::Ok;
}

// --- Hatch ------------------------------------------------------------------

namespace {

// Reads the tags of a subclass section in order.
class Cursor {
public:
    Cursor(const Tags& tags, std::size_t first, std::size_t last) : tags_(tags), i_(first), last_(last) {}
    bool done() const { return i_ >= last_; }
    bool at(int code) const { return i_ < last_ && tags_[i_].code == code; }
    std::size_t index() const { return i_; }
    void skip() { ++i_; }
    std::int64_t integer(int code, std::int64_t fallback = 0) { return at(code) ? tags_[i_++].integer() : fallback; }
    double real(int code, double fallback = 0.0) { return at(code) ? tags_[i_++].real() : fallback; }
    // A 2D point (x under the code, y under the next tag); remembers where it starts.
    Point3d point(int code, std::vector<std::size_t>& roles, double z) {
        Point3d p{0, 0, z};
        if (!at(code)) return p;
        roles.push_back(i_);
        p.x = tags_[i_++].real();
        if (i_ < last_) p.y = tags_[i_++].real();
        return p;
    }

private:
    const Tags& tags_;
    std::size_t i_, last_;
};

struct HatchParse {
    Outline shape;  // object coordinates at the elevation
    Region area;
    // Tag indices of values by what a transform does to them.
    std::vector<std::size_t> points, vectors, lengths, ccwAngles, cwAngles;
    std::size_t countIndex = 0;
    bool hasCount = false;
    std::size_t pathsEnd = 0;  // where another boundary path goes
};

void addArcEdge(HatchParse& h, std::vector<Point3d>& loop, Conic conic, bool ccw) {
    const int n = std::max(2, static_cast<int>(std::ceil((conic.t1 - conic.t0) / (kPi / 32))));
    for (int k = 0; k <= n; ++k) {
        const double t = ccw ? conic.t0 + (conic.t1 - conic.t0) * k / n : conic.t1 - (conic.t1 - conic.t0) * k / n;
        loop.push_back(conic.at(t));
    }
    h.shape.conics.push_back(conic);
}

// Arc and ellipse edges store clockwise angles as their complements (360 - a).
void edgeSweep(double start, double end, bool ccw, Conic& conic) {
    conic.t0 = toRadians(ccw ? start : 360.0 - end);
    conic.t1 = toRadians(ccw ? end : 360.0 - start);
    while (conic.t1 <= conic.t0) conic.t1 += kTwoPi;
}

void parseEdges(Cursor& c, HatchParse& h, std::vector<Point3d>& loop, double z) {
    const std::int64_t edges = c.integer(93);
    for (std::int64_t k = 0; k < edges && c.at(72); ++k) {
        const std::int64_t type = c.integer(72);
        if (type == 1) {
            const Point3d a = c.point(10, h.points, z), b = c.point(11, h.points, z);
            h.shape.addSegment(a, b);
            loop.push_back(a);
            loop.push_back(b);
        } else if (type == 2) {
            Conic conic;
            conic.center = c.point(10, h.points, z);
            if (c.at(40)) h.lengths.push_back(c.index());
            const double r = c.real(40);
            const std::size_t angles = c.index();
            const double start = c.real(50), end = c.real(51);
            const bool ccw = c.integer(73, 1) != 0;
            (ccw ? h.ccwAngles : h.cwAngles).insert((ccw ? h.ccwAngles : h.cwAngles).end(), {angles, angles + 1});
            conic.a = {r, 0, 0};
            conic.b = {0, r, 0};
            edgeSweep(start, end, ccw, conic);
            addArcEdge(h, loop, conic, ccw);
        } else if (type == 3) {
            Conic conic;
            conic.center = c.point(10, h.points, z);
            const Point3d major = c.point(11, h.vectors, 0);
            const double ratio = c.real(40, 1.0);
            const double start = c.real(50), end = c.real(51);
            const bool ccw = c.integer(73, 1) != 0;
            conic.a = major.asVector();
            conic.b = Vector3d{-major.y, major.x, 0} * ratio;
            edgeSweep(start, end, ccw, conic);
            addArcEdge(h, loop, conic, ccw);
        } else if (type == 4) {
            const int degree = static_cast<int>(c.integer(94, 3));
            const bool rational = c.integer(73) != 0;
            c.integer(74);
            const std::int64_t knotCount = c.integer(95), pointCount = c.integer(96);
            std::vector<double> knots;
            for (std::int64_t i = 0; i < knotCount && c.at(40); ++i) knots.push_back(c.real(40));
            std::vector<Point3d> cps;
            std::vector<double> weights;
            for (std::int64_t i = 0; i < pointCount && c.at(10); ++i) {
                cps.push_back(c.point(10, h.points, z));
                if (rational && c.at(42)) weights.push_back(c.real(42));
            }
            if (c.at(97)) {
                const std::int64_t fits = c.integer(97);
                for (std::int64_t i = 0; i < fits && c.at(11); ++i) c.point(11, h.points, z);
                if (c.at(12)) c.point(12, h.vectors, 0);
                if (c.at(13)) c.point(13, h.vectors, 0);
            }
            std::vector<Point3d> samples = sampleNurbs(degree, knots, cps, weights, 16);
            for (Point3d& p : samples) p.z = z;
            loop.insert(loop.end(), samples.begin(), samples.end());
            if (samples.size() > 1) h.shape.chains.push_back(std::move(samples));
        } else {
            return;  // an edge type this host does not know: stop reading the path
        }
    }
}

HatchParse parseHatch(const Tags& tags, std::size_t first, std::size_t last, double z) {
    HatchParse h;
    Cursor c(tags, first, last);
    while (!c.done() && !c.at(91)) c.skip();
    h.pathsEnd = c.index();
    if (c.done()) return h;
    h.countIndex = c.index();
    h.hasCount = true;
    const std::int64_t paths = c.integer(91);
    for (std::int64_t p = 0; p < paths && c.at(92); ++p) {
        const std::int64_t flags = c.integer(92);
        std::vector<Point3d> loop;
        if (flags & 2) {
            const bool bulged = c.integer(72) != 0;
            const bool closed = c.integer(73, 1) != 0;
            const std::int64_t n = c.integer(93);
            std::vector<BulgePoint> vertices;
            for (std::int64_t k = 0; k < n && c.at(10); ++k) {
                const Point3d v = c.point(10, h.points, z);
                vertices.push_back({v.x, v.y, bulged ? c.real(42) : 0.0});
            }
            addBulgePath(h.shape, vertices, closed, z, Matrix3d());
            loop = sampleBulgePath(vertices, true);
            for (Point3d& q : loop) q.z = z;
        } else {
            parseEdges(c, h, loop, z);
        }
        const std::int64_t sources = c.integer(97);
        for (std::int64_t k = 0; k < sources && c.at(330); ++k) c.skip();
        if (!loop.empty()) h.area.loops.push_back(std::move(loop));
    }
    h.pathsEnd = c.index();
    // Pattern lines and seed points.
    while (!c.done()) {
        const std::size_t i = c.index();
        switch (tags[i].code) {
            case 52: case 53: h.ccwAngles.push_back(i); break;
            case 41: case 49: h.lengths.push_back(i); break;
            case 43: case 10: h.points.push_back(i); c.skip(); break;
            case 45: h.vectors.push_back(i); c.skip(); break;
            default: break;
        }
        c.skip();
    }
    return h;
}

}  // namespace

Status Hatch::appendLoop(const std::vector<BulgePoint>& loop) {
    if (loop.size() < 2) return Status::InvalidInput;
    Tags* tags = mutableTags();
    if (!tags) return Status::NotOpenForWrite;
    const auto [first, last] = sectionRange(kSubclass);
    const HatchParse h = parseHatch(*tags, first, last, elevation());
    if (!h.hasCount) return Status::InvalidInput;
    const bool bulged = std::any_of(loop.begin(), loop.end(), [](const BulgePoint& p) { return p.bulge != 0.0; });
    Tags path{Tag(92, 3), Tag(72, bulged ? 1 : 0), Tag(73, 1), Tag(93, static_cast<std::int64_t>(loop.size()))};
    for (const BulgePoint& p : loop) {
        path.emplace_back(10, p.x);
        path.emplace_back(20, p.y);
        if (bulged) path.emplace_back(42, p.bulge);
    }
    path.emplace_back(97, 0);
    const std::int64_t count = (*tags)[h.countIndex].integer();
    tags->insert(tags->begin() + static_cast<std::ptrdiff_t>(h.pathsEnd), path.begin(), path.end());
    (*tags)[h.countIndex] = Tag(91, count + 1);
    return Status::Ok;
}

void Hatch::outline(Outline& out, int) const {
    const auto [first, last] = sectionRange(kSubclass);
    HatchParse h = parseHatch(tags(), first, last, elevation());
    if (!h.area.loops.empty()) h.shape.regions.push_back(std::move(h.area));
    h.shape.transform(ocsToWcs(normal()));
    out.append(h.shape);
}

Status Hatch::transformBy(const Matrix3d& m) {
    Tags* tags = mutableTags();
    if (!tags) return Status::NotOpenForWrite;
    const double z = elevation();
    const OcsChange change(normal(), m);
    const auto [first, last] = sectionRange(kSubclass);
    const HatchParse h = parseHatch(*tags, first, last, z);
    const auto set = [&](std::size_t i, double value) { (*tags)[i].value = value; };
    for (const std::size_t i : h.points) {
        const Point3d p = change.point({(*tags)[i].real(), (*tags)[i + 1].real(), z});
        set(i, p.x);
        set(i + 1, p.y);
    }
    for (const std::size_t i : h.vectors) {
        const Vector3d v = change.vector({(*tags)[i].real(), (*tags)[i + 1].real(), 0});
        set(i, v.x);
        set(i + 1, v.y);
    }
    for (const std::size_t i : h.lengths) set(i, (*tags)[i].real() * change.scale());
    for (const std::size_t i : h.ccwAngles) set(i, toDegrees(change.angle(toRadians((*tags)[i].real()))));
    for (const std::size_t i : h.cwAngles) {
        set(i, 360.0 - toDegrees(change.angle(toRadians(360.0 - (*tags)[i].real()))));
    }
    setPoint({kSubclass, 10}, {0, 0, change.point({0, 0, z}).z});
    return setNormalIn(kSubclass, change.newNormal());
}

// --- Solid, 3D face and viewport -------------------------------------------------

Point3d Solid::pointAt(int index) const {
    return ocsToWcsPoint(getPoint({kSubclass, 10 + std::clamp(index, 0, 3)}), normal());
}

Status Solid::setPointAt(int index, const Point3d& wcs) {
    if (index < 0 || index > 3) return Status::InvalidInput;
    return setPoint({kSubclass, 10 + index}, wcsToOcsPoint(wcs, normal()));
}

void Solid::outline(Outline& out, int) const {
    // The corners are filled in the order 1, 2, 4, 3; a triangle repeats its third.
    const Point3d p0 = pointAt(0), p1 = pointAt(1), p2 = pointAt(2), p3 = pointAt(3);
    if (p3 == p2) {
        out.addClosedChain({p0, p1, p2}, true);
        return;
    }
    out.addClosedChain({p0, p1, p3, p2}, true);
}

Status Solid::transformBy(const Matrix3d& m) {
    if (const Status s = checkWrite(); s != Status::Ok) return s;
    const OcsChange change(normal(), m);
    for (int i = 0; i < 4; ++i) setPoint({kSubclass, 10 + i}, change.point(getPoint({kSubclass, 10 + i})));
    scaleField({kSubclass, 39}, change.scale());
    return setNormalIn(kSubclass, change.newNormal());
}

Point3d Face::vertexAt(int index) const { return getPoint({kSubclass, 10 + std::clamp(index, 0, 3)}); }

Status Face::setVertexAt(int index, const Point3d& p) {
    if (index < 0 || index > 3) return Status::InvalidInput;
    return setPoint({kSubclass, 10 + index}, p);
}

void Face::outline(Outline& out, int) const {
    std::vector<Point3d> corners{vertexAt(0), vertexAt(1), vertexAt(2)};
    if (vertexAt(3) != vertexAt(2)) corners.push_back(vertexAt(3));
    out.addClosedChain(std::move(corners), false);
}

Status Face::transformBy(const Matrix3d& m) {
    if (const Status s = checkWrite(); s != Status::Ok) return s;
    for (int i = 0; i < 4; ++i) setVertexAt(i, m.apply(vertexAt(i)));
    return Status::Ok;
}

Status Viewport::setSize(double width, double height) {
    if (width <= 0 || height <= 0) return Status::InvalidInput;
    if (const Status s = setReal({kSubclass, 40}, width); s != Status::Ok) return s;
    return setReal({kSubclass, 41}, height);
}

void Viewport::outline(Outline& out, int) const {
    const Point3d c = centerPoint();
    const double w = width() / 2, h = height() / 2;
    out.addClosedChain({{c.x - w, c.y - h, c.z}, {c.x + w, c.y - h, c.z}, {c.x + w, c.y + h, c.z}, {c.x - w, c.y + h, c.z}},
                       false);
}

Status Viewport::transformBy(const Matrix3d& m) {
    if (const Status s = checkWrite(); s != Status::Ok) return s;
    setCenterPoint(m.apply(centerPoint()));
    return setSize(width() * m.applyVector({1, 0, 0}).length(), height() * m.applyVector({0, 1, 0}).length());
}

// --- Block contents -------------------------------------------------------------

Extents blockExtents(const Database& db, ObjectId block) {
    Outline out;
    appendBlockOutline(db, block, Matrix3d(), 0, false, out);
    return out.extents();
}

std::vector<ObjectId> entitiesAtPoint(const Database& db, ObjectId space, const Point3d& point, double aperture) {
    std::vector<ObjectId> hits;
    const auto* block = peek<BlockTableRecord>(&db, space);
    if (!block) return hits;
    for (const ObjectId& id : block->entityIds()) {
        const auto* entity = peek<Entity>(&db, id);
        if (entity && entity->isVisible() && entity->hitTest(point, aperture)) hits.push_back(id);
    }
    return hits;
}


// --- Type rows --------------------------------------------------------------------

namespace {

Tags xyz(int code, double x, double y, double z) { return {Tag(code, x), Tag(code + 10, y), Tag(code + 20, z)}; }

Tags join(std::initializer_list<Tags> parts) {
    Tags all;
    for (const Tags& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

constexpr std::int64_t kByBlockColor = -1056964608;  // the raw true-colour value "by block"

// A multileader with one leader of one line and MTEXT content; setDatabaseDefaults
// fills the handles, setLeader and setTextContents the rest.
Tags multileaderTags() {
    return join({
        {Tag(100, "AcDbEntity"), Tag(8, "0"), Tag(100, "AcDbMLeader"), Tag(270, 2), Tag(300, "CONTEXT_DATA{"),
         Tag(40, 1.0)},
        xyz(10, 0, 0, 0),
        {Tag(41, 4.0), Tag(140, 4.0), Tag(145, 2.0), Tag(174, 1), Tag(175, 1), Tag(176, 0), Tag(177, 0), Tag(290, 1),
         Tag(304, "")},
        xyz(11, 0, 0, 1),
        {Tag(340, 0)},
        xyz(12, 0, 0, 0),
        xyz(13, 1, 0, 0),
        {Tag(42, 0.0), Tag(43, 0.0), Tag(44, 0.0), Tag(45, 1.0), Tag(170, 1), Tag(90, kByBlockColor), Tag(171, 1),
         Tag(172, 5), Tag(91, -939524096), Tag(141, 1.5), Tag(92, 0), Tag(291, 0), Tag(292, 0), Tag(173, 0),
         Tag(293, 0), Tag(142, 0.0), Tag(143, 0.0), Tag(294, 0), Tag(295, 1), Tag(296, 0)},
        xyz(110, 0, 0, 0),
        xyz(111, 1, 0, 0),
        xyz(112, 0, 1, 0),
        {Tag(297, 0), Tag(302, "LEADER{"), Tag(290, 1), Tag(291, 1)},
        xyz(10, 0, 0, 0),
        xyz(11, 1, 0, 0),
        {Tag(90, 0), Tag(40, 8.0), Tag(304, "LEADER_LINE{")},
        xyz(10, 0, 0, 0),
        {Tag(91, 0), Tag(92, kByBlockColor), Tag(305, "}"), Tag(271, 0), Tag(303, "}"), Tag(272, 9), Tag(273, 9),
         Tag(301, "}"), Tag(340, 0), Tag(90, 0), Tag(170, 1), Tag(91, kByBlockColor), Tag(341, 0), Tag(171, -2),
         Tag(290, 1), Tag(291, 1), Tag(41, 8.0), Tag(42, 4.0), Tag(172, 2), Tag(343, 0), Tag(173, 1), Tag(95, 1),
         Tag(174, 1), Tag(175, 0), Tag(92, kByBlockColor), Tag(292, 0), Tag(93, kByBlockColor)},
        xyz(10, 1, 1, 1),
        {Tag(43, 0.0), Tag(176, 0), Tag(293, 0), Tag(294, 0), Tag(178, 0), Tag(179, 1), Tag(45, 1.0), Tag(271, 0),
         Tag(272, 9), Tag(273, 9), Tag(295, 0)},
    });
}

// The AcDbText part every single-line text starts with.
Tags textTags() {
    return join({xyz(10, 0, 0, 0),
                 {Tag(40, 2.5), Tag(1, ""), Tag(50, 0.0), Tag(41, 1.0), Tag(51, 0.0), Tag(7, "Standard"), Tag(71, 0),
                  Tag(72, 0)},
                 xyz(11, 0, 0, 0), xyz(210, 0, 0, 1)});
}

Tags viewportTags() {
    return join({xyz(10, 0, 0, 0),
                 {Tag(40, 100.0), Tag(41, 100.0), Tag(68, 1), Tag(69, 2), Tag(12, 0.0), Tag(22, 0.0), Tag(13, 0.0),
                  Tag(23, 0.0), Tag(14, 10.0), Tag(24, 10.0), Tag(15, 10.0), Tag(25, 10.0)},
                 xyz(16, 0, 0, 1), xyz(17, 0, 0, 0),
                 {Tag(42, 50.0), Tag(43, 0.0), Tag(44, 0.0), Tag(45, 100.0), Tag(50, 0.0), Tag(51, 0.0), Tag(72, 1000),
                  Tag(90, 32864), Tag(1, ""), Tag(281, 0), Tag(71, 1), Tag(74, 0)},
                 xyz(110, 0, 0, 0), xyz(111, 1, 0, 0), xyz(112, 0, 1, 0),
                 {Tag(79, 0), Tag(146, 0.0), Tag(170, 0), Tag(61, 5)}});
}

}  // namespace

void appendEntityTypes(std::vector<TypeRow>& rows) {
    const Tags origin = xyz(10, 0, 0, 0);
    const Tags zAxis = xyz(210, 0, 0, 1);
    rows.push_back({"LINE", make<Line>, entityTags("AcDbLine", join({origin, xyz(11, 1, 0, 0)}))});
    rows.push_back({"POINT", make<PointEntity>, entityTags("AcDbPoint", origin)});
    rows.push_back({"CIRCLE", make<Circle>, entityTags("AcDbCircle", join({origin, {Tag(40, 1.0)}}))});
    rows.push_back({"ARC", make<Arc>,
                    join({entityTags("AcDbCircle", join({origin, {Tag(40, 1.0)}})),
                          {Tag(100, "AcDbArc"), Tag(50, 0.0), Tag(51, 180.0)}})});
    rows.push_back({"ELLIPSE", make<Ellipse>,
                    entityTags("AcDbEllipse", join({origin, xyz(11, 1, 0, 0), zAxis,
                                                    {Tag(40, 1.0), Tag(41, 0.0), Tag(42, kTwoPi)}}))});
    rows.push_back({"SPLINE", make<Spline>,
                    entityTags("AcDbSpline", join({zAxis, {Tag(70, 8), Tag(71, 3), Tag(72, 0), Tag(73, 0), Tag(74, 0),
                                                           Tag(42, 1e-10), Tag(43, 1e-10)}}))});
    rows.push_back({"RAY", make<Ray>, entityTags("AcDbRay", join({origin, xyz(11, 1, 0, 0)}))});
    rows.push_back({"XLINE", make<Xline>, entityTags("AcDbXline", join({origin, xyz(11, 1, 0, 0)}))});
    rows.push_back({"LWPOLYLINE", make<LwPolyline>,
                    entityTags("AcDbPolyline", {Tag(90, 0), Tag(70, 0), Tag(43, 0.0)})});
    rows.push_back({"POLYLINE", make<Polyline>,
                    entityTags("AcDb2dPolyline", join({{Tag(66, 1)}, origin, {Tag(70, 0)}}))});
    rows.push_back({"VERTEX", make<Vertex>,
                    join({entityTags("AcDbVertex", {}),
                          {Tag(100, "AcDb2dVertex")}, origin, {Tag(70, 0)}})});
    rows.push_back({"TEXT", make<Text>, join({entityTags("AcDbText", textTags()), {Tag(100, "AcDbText"), Tag(73, 0)}})});
    rows.push_back({"ATTDEF", make<AttributeDefinition>,
                    join({entityTags("AcDbText", textTags()),
                          {Tag(100, "AcDbAttributeDefinition"), Tag(280, 0), Tag(3, ""), Tag(2, "TAG"), Tag(70, 0),
                           Tag(74, 0), Tag(280, 0)}})});
    rows.push_back({"ATTRIB", make<Attribute>,
                    join({entityTags("AcDbText", textTags()),
                          {Tag(100, "AcDbAttribute"), Tag(280, 0), Tag(2, "TAG"), Tag(70, 0), Tag(74, 0), Tag(280, 0)}})});
    rows.push_back({"MTEXT", make<MText>,
                    entityTags("AcDbMText", join({origin,
                                                  {Tag(40, 2.5), Tag(41, 0.0), Tag(71, 1), Tag(72, 5), Tag(1, ""),
                                                   Tag(7, "Standard")},
                                                  zAxis, xyz(11, 1, 0, 0), {Tag(73, 1), Tag(44, 1.0)}}))});
    rows.push_back({"INSERT", make<BlockReference>,
                    entityTags("AcDbBlockReference",
                               join({{Tag(2, "")}, origin, {Tag(41, 1.0), Tag(42, 1.0), Tag(43, 1.0), Tag(50, 0.0)}, zAxis}))});
    rows.push_back({"DIMENSION", make<AlignedDimension>,
                    join({entityTags("AcDbDimension",
                                     join({{Tag(280, 0), Tag(2, "")}, origin, xyz(11, 0, 0, 0),
                                           {Tag(70, 33), Tag(71, 5), Tag(42, 0.0), Tag(3, "Standard")}, zAxis})),
                          {Tag(100, "AcDbAlignedDimension")}, xyz(13, 0, 0, 0), xyz(14, 0, 0, 0)})});
    rows.push_back({"MULTILEADER", make<MLeader>, multileaderTags()});
    rows.push_back({"HATCH", make<Hatch>,
                    entityTags("AcDbHatch", join({origin, zAxis,
                                                  {Tag(2, "SOLID"), Tag(70, 1), Tag(71, 0), Tag(91, 0), Tag(75, 1),
                                                   Tag(76, 1), Tag(98, 0)}}))});
    rows.push_back({"SOLID", make<Solid>,
                    entityTags("AcDbTrace", join({origin, xyz(11, 0, 0, 0), xyz(12, 0, 0, 0), xyz(13, 0, 0, 0), zAxis}))});
    rows.push_back({"3DFACE", make<Face>,
                    entityTags("AcDbFace", join({origin, xyz(11, 0, 0, 0), xyz(12, 0, 0, 0), xyz(13, 0, 0, 0),
                                                 {Tag(70, 0)}}))});
    rows.push_back({"VIEWPORT", make<Viewport>, entityTags("AcDbViewport", viewportTags())});
}

}  // namespace cad::db
