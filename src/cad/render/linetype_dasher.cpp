#include "cad/render/linetype_dasher.h"

#include <cmath>

namespace cad::render {

namespace {

constexpr double kPi = 3.14159265358979323846;
// At most this many pattern repeats are walked for texts: a tiny pattern on a long line is noise.
constexpr double kMaxRepeats = 10000;

}  // namespace

bool DashPattern::continuous() const {
    bool hasGap = false, hasDash = false;
    for (const double e : elements) (e < 0 ? hasGap : hasDash) = true;
    return !(hasGap && hasDash) || period() <= 0;
}

double DashPattern::period() const {
    double sum = 0;
    for (const double e : elements) sum += std::abs(e);
    return sum;
}

SvgDashes svgDashes(const DashPattern& pattern, double factor) {
    if (pattern.continuous()) return {};
    const std::vector<double>& e = pattern.elements;
    const std::size_t n = e.size();
    // Start at a dash that follows a gap, so that the array alternates dash, gap.
    std::size_t start = 0;
    while (!(e[start] >= 0 && e[(start + n - 1) % n] < 0)) ++start;
    double before = 0;
    for (std::size_t i = 0; i < start; ++i) before += std::abs(e[i]);
    SvgDashes out;
    bool lastIsGap = true;
    for (std::size_t k = 0; k < n; ++k) {
        const double v = e[(start + k) % n];
        const bool gap = v < 0;
        if (!out.array.empty() && gap == lastIsGap) {
            out.array.back() += std::abs(v) * factor;
        } else {
            out.array.push_back(std::abs(v) * factor);
        }
        lastIsGap = gap;
    }
    const double period = pattern.period();
    out.offset = std::fmod(period - before, period) * factor;
    return out;
}

std::vector<PlacedText> placeTexts(const std::vector<db::Point3d>& polyline, const DashPattern& pattern) {
    std::vector<PlacedText> placed;
    const double period = pattern.period();
    if (pattern.texts.empty() || period <= 0 || polyline.size() < 2) return placed;
    double total = 0;
    for (std::size_t i = 1; i < polyline.size(); ++i) total += polyline[i].distanceTo(polyline[i - 1]);
    if (total / period > kMaxRepeats) return placed;
    // The distance of each mark within one pattern.
    std::vector<double> ends;
    double run = 0;
    for (const double e : pattern.elements) ends.push_back(run += std::abs(e));
    std::size_t segment = 1;
    double segmentStart = 0;
    for (double base = 0; base < total; base += period) {
        for (const LinetypeTextMark& mark : pattern.texts) {
            if (mark.element >= ends.size()) continue;
            const double at = base + ends[mark.element];
            if (at > total) continue;
            while (segment + 1 < polyline.size() &&
                   segmentStart + polyline[segment].distanceTo(polyline[segment - 1]) < at) {
                segmentStart += polyline[segment].distanceTo(polyline[segment - 1]);
                ++segment;
            }
            const db::Point3d& a = polyline[segment - 1];
            const db::Point3d& b = polyline[segment];
            const double length = a.distanceTo(b);
            if (length <= 0) continue;
            const db::Vector3d dir = (b - a) * (1.0 / length);
            const db::Vector3d normal{-dir.y, dir.x, 0};
            const double lineAngle = std::atan2(dir.y, dir.x);
            double angle = mark.absoluteRotation ? mark.rotation : lineAngle + mark.rotation;
            const db::Point3d onLine = a + dir * (at - segmentStart);
            db::Point3d where = onLine + dir * mark.xOffset + normal * mark.yOffset;
            if (mark.upright && std::cos(angle) < -1e-9) {
                // Turned to read left to right: the text keeps its place on the line.
                angle += kPi;
                where = onLine - dir * mark.xOffset - normal * mark.yOffset;
            }
            placed.push_back({&mark, where, angle});
        }
    }
    return placed;
}

}  // namespace cad::render
