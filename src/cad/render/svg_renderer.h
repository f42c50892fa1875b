// Drawings as SVG pictures: model space or a layout drawn as a drafter
// expects to see it on white paper (colours, linetypes, lineweights, texts,
// dimensions, multileaders, blocks, hatches), with what could not be drawn named.
#pragma once

#include <map>
#include <string>

#include "cad/db/database.h"
#include "cad/db/geometry.h"

namespace cad::render {

struct RenderOptions {
    std::string layout;      // empty or "Model": model space; otherwise a paper-space layout by name
    double widthPx = 1600;   // the picture's width in pixels
};

// Drawing coordinates (WCS, or paper space) to picture pixels: y points down.
struct ViewTransform {
    double scale = 1.0;  // pixels per drawing unit
    double minX = 0.0, maxY = 0.0, margin = 0.0;
    double x(const db::Point3d& p) const { return margin + (p.x - minX) * scale; }
    double y(const db::Point3d& p) const { return margin + (maxY - p.y) * scale; }
};

struct RenderResult {
    std::string svg;
    ViewTransform view;
    std::map<std::string, int> leftOut;  // what was not drawn, by kind, with counts
    std::string error;                   // set when nothing could be drawn (an unknown layout)
};

RenderResult renderSvg(const db::Database& db, const RenderOptions& options = {});

// "3 SPLINE, 1 IMAGE"; empty when nothing was left out.
std::string leftOutSummary(const std::map<std::string, int>& leftOut);

}  // namespace cad::render
