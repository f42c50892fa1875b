// Linetype patterns as drawn: the SVG dash array of a pattern, and where the
// texts of a complex linetype stand along a drawn line.
#pragma once

#include <string>
#include <vector>

#include "cad/db/geometry.h"

namespace cad::render {

// A text a complex linetype draws at the end of one of its elements.
struct LinetypeTextMark {
    std::size_t element = 0;  // the element it follows
    std::string text;
    double height = 0.0;      // drawing units
    double rotation = 0.0;    // radians, from the line unless absolute
    double xOffset = 0.0, yOffset = 0.0;
    bool absoluteRotation = false;
    bool upright = false;
};

// A pattern scaled to drawing units: > 0 a dash, < 0 a gap, 0 a dot. Empty: continuous.
struct DashPattern {
    std::vector<double> elements;
    std::vector<LinetypeTextMark> texts;
    bool continuous() const;
    double period() const;
};

// The alternating dash/gap lengths an SVG stroke-dasharray takes (dash first),
// multiplied by factor, and the dash offset that starts the line where the
// pattern starts. Empty for a continuous pattern.
struct SvgDashes {
    std::vector<double> array;
    double offset = 0.0;
};
SvgDashes svgDashes(const DashPattern& pattern, double factor);

// A linetype text placed along a line.
struct PlacedText {
    const LinetypeTextMark* mark = nullptr;
    db::Point3d at;
    double angle = 0.0;  // of the text's baseline, radians
};
// The texts of the pattern along the polyline (drawing units), repeating the pattern from its start.
std::vector<PlacedText> placeTexts(const std::vector<db::Point3d>& polyline, const DashPattern& pattern);

}  // namespace cad::render
