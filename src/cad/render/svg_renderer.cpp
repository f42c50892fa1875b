#include "cad/render/svg_renderer.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <optional>
#include <sstream>
#include <unordered_map>
#include <variant>
#include <vector>

#include "cad/db/annotation.h"
#include "cad/db/block.h"
#include "cad/db/color_palette.h"
#include "cad/db/dictionary.h"
#include "cad/db/entities.h"
#include "cad/db/layer.h"
#include "cad/db/linetype.h"
#include "cad/db/styles.h"
#include "cad/render/linetype_dasher.h"
#include "cad/db/text_codes.h"

namespace cad::render {

namespace {

using db::Conic;
using db::Matrix3d;
using db::plainMTextLines;
using db::plainText;
using db::Point3d;
using db::Vector3d;

constexpr int kMaxNesting = 16;
// Text height in CAD programs is the capital height; SVG sizes the em.
constexpr double kEmPerCapHeight = 1.0 / 0.72;
// Average character width of a drawing font per text height, for extents.
constexpr double kCharWidth = 0.6;
// Lineweights are paper millimetres: the picture stands for an A3 sheet across.
constexpr double kSheetWidthMm = 420.0;
constexpr double kThinnestPx = 0.5;

// --- what is drawn, in drawing coordinates -------------------------------------

struct Pen {
    std::uint32_t rgb = 0;
    double lineweightMm = 0.25;
    double widthUnits = 0.0;  // a wide polyline's width in drawing units
    DashPattern dashes;
};

struct ChainShape {
    std::vector<Point3d> points;
};
struct ConicShape {
    Conic conic;
};
struct FillShape {
    std::vector<std::vector<Point3d>> loops;
    double opacity = 1.0;
};
struct TextShape {
    Point3d origin;
    Vector3d x, y;  // one text unit along and across the baseline, in drawing coordinates
    double height = 1.0;
    double widthFactor = 1.0;
    double oblique = 0.0;
    std::string text;
    int anchor = 0;         // 0 start, 1 middle, 2 end
    double baseline = 0.0;  // of the baseline above the origin, text units
    double fitLength = 0.0; // text units; 0: natural width
};
struct DotShape {
    Point3d at;
};

struct Item {
    std::variant<ChainShape, ConicShape, FillShape, TextShape, DotShape> shape;
    Pen pen;
    int clip = -1;  // the viewport clip it is drawn in
};

struct ClipRect {
    Point3d min, max;
};

// What a block reference hands to the entities of its block.
struct Inherited {
    std::string layer = "0";
    std::uint32_t rgb = 0;
    std::string linetype = "Continuous";
    int lineweight = db::kLnWtByLwDefault;
};

struct Frame {
    Matrix3d toWcs;
    Inherited block;
    int depth = 0;
    int clip = -1;
    // Drawing units per paper unit that annotative objects are drawn at: the
    // current annotation scale in model space, 1 in paper space and inside
    // blocks (their references carry the scale).
    double annotation = 1.0;
};

struct LayerInfo {
    bool frozen = false, off = false;
    std::uint32_t rgb = 0;
    std::string linetype = "Continuous";
    int lineweight = db::kLnWtByLwDefault;
};

std::string lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

// Colour 7 and true white are drawn dark: the paper is white.
std::uint32_t onWhitePaper(std::uint32_t rgb) { return rgb == 0xFFFFFF ? 0x000000 : rgb; }

std::uint32_t colorRgb(const db::Color& color, std::uint32_t byLayer, std::uint32_t byBlock) {
    switch (color.method) {
        case db::Color::Method::ByLayer: return byLayer;
        case db::Color::Method::ByBlock: return byBlock;
        case db::Color::Method::True: return onWhitePaper(color.rgb);
        case db::Color::Method::Index: return onWhitePaper(db::paletteRgb(std::abs(color.index)));
    }
    return 0;
}

template <class T>
const T* peek(const db::Database& db, db::ObjectId id) {
    if (id.isNull()) return nullptr;
    const db::DbObject* object = db.objectAt(id);
    if (!object || object->isErased()) return nullptr;
    return dynamic_cast<const T*>(object);
}

// Drawing units per paper unit of the drawing's current annotation scale; 1 without one.
double currentAnnotationScale(const db::Database& db) {
    // The scale list is only read here; it takes the drawing as writable for its editing members.
    const db::ScaleList list(const_cast<db::Database&>(db));
    const std::optional<db::AnnotationScale> scale = list.find(list.currentScale());
    if (!scale || !(scale->paperUnits > 0) || !(scale->drawingUnits > 0)) return 1.0;
    return scale->drawingUnits / scale->paperUnits;
}

// --- collecting ------------------------------------------------------------

class Collector {
public:
    Collector(const db::Database& db, std::map<std::string, int>& leftOut) : db_(db), leftOut_(leftOut) {}

    std::vector<Item> items;
    std::vector<ClipRect> clips;

    void drawBlock(db::ObjectId blockId, const Frame& frame) {
        const auto* block = peek<db::BlockTableRecord>(db_, blockId);
        if (!block) return;
        for (const db::ObjectId& id : block->entityIds()) {
            const auto* entity = peek<db::Entity>(db_, id);
            if (entity) drawEntity(*entity, frame);
        }
    }

    // Paper space with each viewport showing model space, clipped to the viewport.
    void drawLayout(db::ObjectId blockId) {
        const auto* block = peek<db::BlockTableRecord>(db_, blockId);
        if (!block) return;
        for (const db::ObjectId& id : block->entityIds()) {
            const auto* entity = peek<db::Entity>(db_, id);
            if (!entity) continue;
            if (const auto* viewport = dynamic_cast<const db::Viewport*>(entity)) {
                drawViewport(*viewport);
                continue;
            }
            drawEntity(*entity, Frame{});
        }
    }

private:
    const db::Database& db_;
    std::map<std::string, int>& leftOut_;
    std::unordered_map<std::string, LayerInfo> layers_;
    std::unordered_map<std::string, std::optional<std::pair<std::vector<db::LinetypeDash>, double>>> linetypes_;

    void leaveOut(const std::string& what) { ++leftOut_[what]; }

    bool isAnnotativeRecord(db::TableKind kind, const std::string& name) const {
        const auto* record = peek<db::DbObject>(db_, db_.recordId(kind, name));
        return record && db::isAnnotative(*record);
    }

    // The factor the entity is drawn at: the frame's annotation scale when the
    // entity, its block or its style is annotative, otherwise 1.
    double annotationFactor(const db::Entity& entity, const Frame& frame) const {
        if (frame.annotation == 1.0) return 1.0;
        bool annotative = db::isAnnotative(entity);
        if (const auto* reference = dynamic_cast<const db::BlockReference*>(&entity)) {
            const auto* block = peek<db::BlockTableRecord>(db_, reference->blockTableRecord());
            annotative = annotative || (block && db::isAnnotative(*block));
        } else if (const auto* text = dynamic_cast<const db::Text*>(&entity)) {
            annotative = annotative || isAnnotativeRecord(db::TableKind::TextStyle, text->textStyleName());
        } else if (const auto* mtext = dynamic_cast<const db::MText*>(&entity)) {
            annotative = annotative || isAnnotativeRecord(db::TableKind::TextStyle, mtext->textStyleName());
        } else if (const auto* dimension = dynamic_cast<const db::AlignedDimension*>(&entity)) {
            annotative = annotative || isAnnotativeRecord(db::TableKind::DimStyle, dimension->dimensionStyleName());
        } else if (const auto* leader = dynamic_cast<const db::MLeader*>(&entity)) {
            const auto* style = peek<db::DbObject>(db_, leader->styleId());
            annotative = annotative || (style && db::isAnnotative(*style));
        }
        return annotative ? frame.annotation : 1.0;
    }

    const LayerInfo& layer(const std::string& name) {
        const std::string key = lower(name);
        if (const auto it = layers_.find(key); it != layers_.end()) return it->second;
        LayerInfo info;
        if (const auto* record = peek<db::LayerTableRecord>(db_, db_.recordId(db::TableKind::Layer, name))) {
            info.frozen = record->isFrozen();
            info.off = record->isOff();
            info.rgb = colorRgb(record->color(), 0, 0);
            info.linetype = record->linetype();
            info.lineweight = record->lineweight();
        }
        return layers_.emplace(key, info).first->second;
    }

    // The dashes of a linetype by name; nothing for continuous or unknown ones.
    const std::optional<std::pair<std::vector<db::LinetypeDash>, double>>& linetype(const std::string& name) {
        const std::string key = lower(name);
        if (const auto it = linetypes_.find(key); it != linetypes_.end()) return it->second;
        std::optional<std::pair<std::vector<db::LinetypeDash>, double>> found;
        if (const auto* record = peek<db::LinetypeTableRecord>(db_, db_.recordId(db::TableKind::Linetype, name))) {
            std::vector<db::LinetypeDash> dashes = record->dashes();
            if (!dashes.empty()) found.emplace(std::move(dashes), 0.0);
        }
        return linetypes_.emplace(key, std::move(found)).first->second;
    }

    double textStyleHeight(db::ObjectId styleId) const {
        const auto* style = peek<db::TextStyleTableRecord>(db_, styleId);
        return style && style->textSize() > 0 ? style->textSize() : 1.0;
    }

    DashPattern pattern(const std::string& name, double scale) {
        DashPattern out;
        const auto& dashes = linetype(name);
        if (!dashes) return out;
        for (std::size_t i = 0; i < dashes->first.size(); ++i) {
            const db::LinetypeDash& dash = dashes->first[i];
            out.elements.push_back(dash.length * scale);
            if (!dash.isText() || dash.text.empty()) continue;
            LinetypeTextMark mark;
            mark.element = i;
            mark.text = plainText(dash.text);
            mark.height = dash.scale * textStyleHeight(dash.styleId) * scale;
            mark.rotation = dash.rotation;
            mark.xOffset = dash.xOffset * scale;
            mark.yOffset = dash.yOffset * scale;
            mark.absoluteRotation = dash.hasAbsoluteRotation();
            mark.upright = dash.isUpright();
            out.texts.push_back(std::move(mark));
        }
        return out;
    }

    struct Resolved {
        std::string layer;
        std::string linetype;
        int lineweight = db::kLnWtByLwDefault;
        Pen pen;
    };

    Resolved resolve(const db::Entity& entity, const std::string& layerName, const Frame& frame) {
        const LayerInfo& info = layer(layerName);
        Resolved r;
        r.layer = layerName;
        r.pen.rgb = colorRgb(entity.color(), info.rgb, frame.block.rgb);
        const std::string linetypeName = entity.linetype();
        r.linetype = lower(linetypeName) == "bylayer" ? info.linetype
                     : lower(linetypeName) == "byblock" ? frame.block.linetype
                                                        : linetypeName;
        const int weight = entity.lineweight();
        r.lineweight = weight == db::kLnWtByLayer ? info.lineweight : weight == db::kLnWtByBlock ? frame.block.lineweight : weight;
        const int shown = r.lineweight >= 0 ? r.lineweight : static_cast<int>(db_.headerInt("$LWDEFAULT", 25));
        r.pen.lineweightMm = shown / 100.0;
        const double scale = db_.headerReal("$LTSCALE", 1.0) * entity.linetypeScale() * frame.toWcs.scale();
        r.pen.dashes = pattern(r.linetype, scale);
        return r;
    }

    void push(auto shape, const Pen& pen, const Frame& frame) { items.push_back({std::move(shape), pen, frame.clip}); }

    void drawEntity(const db::Entity& entity, const Frame& frame) {
        if (!entity.isVisible() || frame.depth > kMaxNesting) return;
        const std::string own = entity.layer();
        const std::string layerName = (frame.depth > 0 && own == "0") ? frame.block.layer : own;
        const LayerInfo& info = layer(layerName);
        // A reference on a layer that is off still shows what lies on other layers.
        const auto* reference = dynamic_cast<const db::BlockReference*>(&entity);
        if (info.frozen || (info.off && !reference)) return;
        const Resolved r = resolve(entity, layerName, frame);
        if (reference) {
            const double k = annotationFactor(*reference, frame);
            if (k == 1.0) return drawReference(*reference, r, frame);
            // Scaled about the insertion point, its attributes with it.
            const Vector3d at = reference->position().asVector();
            Frame scaled = frame;
            scaled.toWcs = frame.toWcs * Matrix3d::translation(at) * Matrix3d::scaling(k) * Matrix3d::translation(-at);
            scaled.annotation = 1.0;
            return drawReference(*reference, r, scaled);
        }
        if (const auto* dimension = dynamic_cast<const db::AlignedDimension*>(&entity)) return drawDimension(*dimension, r, frame);
        if (const auto* leader = dynamic_cast<const db::MLeader*>(&entity)) return drawLeader(*leader, r, frame);
        if (const auto* definition = dynamic_cast<const db::AttributeDefinition*>(&entity)) {
            // In a block only constant attributes show; the others become the references' attributes.
            if (frame.depth > 0 && (!definition->isConstant() || definition->isInvisible())) return;
            const std::string shown = definition->isConstant() ? definition->contents() : definition->tag();
            return drawText(*definition, shown, r, frame);
        }
        if (const auto* attribute = dynamic_cast<const db::Attribute*>(&entity)) {
            if (attribute->isInvisible()) return;
            return drawText(*attribute, attribute->contents(), r, frame);
        }
        if (const auto* text = dynamic_cast<const db::Text*>(&entity)) return drawText(*text, text->textString(), r, frame);
        if (const auto* mtext = dynamic_cast<const db::MText*>(&entity)) return drawMText(*mtext, r, frame);
        if (const auto* hatch = dynamic_cast<const db::Hatch*>(&entity)) return drawHatch(*hatch, r, frame);
        if (dynamic_cast<const db::Ray*>(&entity) || dynamic_cast<const db::Viewport*>(&entity)) {
            return leaveOut(entity.dxfType());
        }
        if (const auto* geometric = dynamic_cast<const db::GeometricEntity*>(&entity)) {
            return drawOutline(*geometric, r, frame);
        }
        leaveOut(entity.dxfType());
    }

    Frame childFrame(const Frame& frame, const Matrix3d& toWcs, const Resolved& r) const {
        Frame child;
        child.toWcs = toWcs;
        child.block = {r.layer, r.pen.rgb, r.linetype, r.lineweight};
        child.depth = frame.depth + 1;
        child.clip = frame.clip;
        return child;
    }

    void drawReference(const db::BlockReference& reference, const Resolved& r, const Frame& frame) {
        const auto* block = peek<db::BlockTableRecord>(db_, reference.blockTableRecord());
        if (!block) {
            leaveOut("INSERT of a missing block");
        } else if (block->isFromExternalReference()) {
            leaveOut("external reference " + block->name());
        } else {
            const Vector3d s = reference.scaleFactors();
            const Matrix3d placed = db::ocsToWcs(reference.normal()) *
                                    Matrix3d::translation(reference.getPoint({db::BlockReference::kSubclass, 10}).asVector()) *
                                    Matrix3d::rotationZ(reference.rotation());
            const Matrix3d local = Matrix3d::scaling(s.x, s.y, s.z) * Matrix3d::translation(-block->origin().asVector());
            // Arrays of references (MINSERT): spacing in the rotated, unscaled system.
            const int columns = std::max<int>(1, static_cast<int>(reference.getInt({db::BlockReference::kSubclass, 70}, 1)));
            const int rows = std::max<int>(1, static_cast<int>(reference.getInt({db::BlockReference::kSubclass, 71}, 1)));
            const double dx = reference.getReal({db::BlockReference::kSubclass, 44});
            const double dy = reference.getReal({db::BlockReference::kSubclass, 45});
            for (int row = 0; row < rows; ++row) {
                for (int column = 0; column < columns; ++column) {
                    const Matrix3d toWcs = frame.toWcs * placed * Matrix3d::translation({column * dx, row * dy, 0}) * local;
                    drawBlock(block->id(), childFrame(frame, toWcs, r));
                }
            }
        }
        // Attributes live beside the reference, in its space.
        if (layer(r.layer).off) return;
        for (const db::ObjectId& id : reference.attributeIds()) {
            if (const auto* attribute = peek<db::Attribute>(db_, id)) drawEntity(*attribute, frame);
        }
    }

    // An annotative dimension's graphics regenerated with its sizes at the annotation scale.
    void drawScaledDimension(const db::AlignedDimension& dimension, double k, const Resolved& r, const Frame& frame) {
        db::DimensionStyleValues style = db::dimensionStyleValues(db_, dimension.dimensionStyleName());
        for (double* size : {&style.arrowSize, &style.extensionOffset, &style.extensionExtend, &style.dimLineExtend,
                             &style.textHeight, &style.tickSize, &style.textGap}) {
            *size *= k;
        }
        const db::DimensionGraphics graphics = db::buildDimensionGraphics(dimension, style);
        const Frame child = childFrame(frame, frame.toWcs, r);
        for (const auto& part : graphics.parts) drawEntity(*part, child);
    }

    void drawDimension(const db::AlignedDimension& dimension, const Resolved& r, const Frame& frame) {
        if (const double k = annotationFactor(dimension, frame); k != 1.0) return drawScaledDimension(dimension, k, r, frame);
        const db::ObjectId blockId = dimension.blockId();
        if (peek<db::BlockTableRecord>(db_, blockId)) {
            const db::Field insert{db::AlignedDimension::kSubclass, 12};
            const Matrix3d moved =
                dimension.has(insert)
                    ? Matrix3d::translation(db::ocsToWcsPoint(dimension.getPoint(insert), dimension.normal()).asVector())
                    : Matrix3d();
            drawBlock(blockId, childFrame(frame, frame.toWcs * moved, r));
            return;
        }
        // No graphics block: the lines of the outline and the measurement.
        db::Outline outline;
        dimension.outline(outline, 0);
        addOutline(outline, r.pen, frame, false);
        const db::DimensionStyleValues style = db::dimensionStyleValues(db_, dimension.dimensionStyleName());
        const std::string text = db::formatMeasurement(dimension.measurement(), style, dimension.dimensionText());
        const Vector3d x = dimension.direction().length() > 0 ? dimension.direction().normal() : Vector3d{1, 0, 0};
        addText(dimension.textPosition(), x, dimension.normal().cross(x), style.textHeight, 1.0, 0.0, text, 1,
                style.textGap, 0.0, r.pen, frame);
    }

    void drawLeader(const db::MLeader& leader, const Resolved& r, const Frame& frame) {
        const double k = annotationFactor(leader, frame);
        const std::vector<Point3d> vertices = leader.leaderLineVertices();
        db::Outline outline;
        leader.outline(outline, 0);
        // The leader line comes first in the outline; the rest is the text's box.
        if (!vertices.empty() && !outline.chains.empty()) {
            db::Outline line;
            line.chains.push_back(outline.chains.front());
            addOutline(line, r.pen, frame, false);
            const std::vector<Point3d>& chain = outline.chains.front();
            if (chain.size() > 1) addArrow(chain[0], chain[1], leader.arrowHeadSize() * k, r.pen, frame);
        }
        if (leader.contentType() == db::MLeader::kBlockContent) leaveOut("MULTILEADER block content");
        if (leader.contentType() != db::MLeader::kMTextContent) return;
        const Vector3d x = leader.textDirection().length() > 0 ? leader.textDirection().normal() : Vector3d{1, 0, 0};
        addTextLines(plainMTextLines(leader.textContents()), leader.textLocation(), x, Vector3d{0, 0, 1}.cross(x),
                     leader.textHeight() * k, db::MText::kTopLeft, 1.0, r.pen, frame);
    }

    // A closed filled arrow head with its tip at tip, pointing away from from.
    void addArrow(const Point3d& tip, const Point3d& from, double size, const Pen& pen, const Frame& frame) {
        const Vector3d along = tip - from;
        if (along.length() <= 0 || size <= 0) return;
        const Vector3d d = along.normal();
        const Vector3d across{-d.y, d.x, 0};
        const Point3d base = tip - d * size;
        FillShape fill;
        fill.loops.push_back({frame.toWcs.apply(tip), frame.toWcs.apply(base + across * (size / 6)),
                              frame.toWcs.apply(base - across * (size / 6))});
        push(std::move(fill), pen, frame);
    }

    void drawText(const db::Text& text, const std::string& contents, const Resolved& r, const Frame& frame) {
        const auto* attribute = dynamic_cast<const db::AttributeBase*>(&text);
        // An annotative text grows about its anchor point (the alignment points of fitted text stay).
        const double h = text.height() * annotationFactor(text, frame);
        const Vector3d n = text.normal();
        Point3d origin = text.position();
        double rotation = text.rotation();
        double fit = 0.0;
        int anchor = 0;
        double baseline = 0.0;
        const db::TextHorzMode horizontal = text.horizontalMode();
        const db::TextVertMode vertical = text.verticalMode();
        if (horizontal == db::TextHorzMode::Aligned || horizontal == db::TextHorzMode::Fit) {
            const Point3d second = text.alignmentPoint();
            const Vector3d run = db::wcsToOcsVector(second - origin, n);
            if (std::hypot(run.x, run.y) > 0) {
                rotation = std::atan2(run.y, run.x);
                fit = std::hypot(run.x, run.y);
            }
        } else if (horizontal != db::TextHorzMode::Left || vertical != db::TextVertMode::Base) {
            origin = text.alignmentPoint();
            anchor = horizontal == db::TextHorzMode::Right ? 2 : horizontal == db::TextHorzMode::Left ? 0 : 1;
            if (horizontal == db::TextHorzMode::Mid || vertical == db::TextVertMode::Middle) baseline = -h / 2;
            if (vertical == db::TextVertMode::Top) baseline = -h;
            if (vertical == db::TextVertMode::Bottom) baseline = 0.2 * h;
        }
        const Vector3d x = db::ocsToWcsVector({std::cos(rotation), std::sin(rotation), 0}, n);
        const Vector3d y = n.cross(x);
        if (attribute && attribute->isMTextAttribute()) {
            addTextLines(plainMTextLines(contents), origin, x, y, h, db::MText::kTopLeft + anchor, 1.0, r.pen, frame);
            return;
        }
        addText(origin, x, y, h, text.widthFactor(), text.oblique(), plainText(contents), anchor, baseline, fit,
                r.pen, frame);
    }

    void drawMText(const db::MText& mtext, const Resolved& r, const Frame& frame) {
        const Vector3d n = mtext.normal();
        const Vector3d x = mtext.direction().length() > 0 ? mtext.direction().normal() : Vector3d{1, 0, 0};
        addTextLines(plainMTextLines(mtext.contents()), mtext.location(), x, n.cross(x).normal(),
                     mtext.textHeight() * annotationFactor(mtext, frame),
                     mtext.attachment(), mtext.getReal({db::MText::kSubclass, 44}, 1.0), r.pen, frame);
    }

    // Lines of a multi-line text placed by their attachment point (1 top left ... 9 bottom right).
    void addTextLines(const std::vector<std::string>& lines, const Point3d& location, const Vector3d& x,
                      const Vector3d& y, double h, int attachment, double spacingFactor, const Pen& pen,
                      const Frame& frame) {
        const int a = std::clamp(attachment, 1, 9) - 1;
        const double spacing = h * 5.0 / 3.0 * spacingFactor;
        const double block = h + spacing * static_cast<double>(lines.size() - 1);
        // The first baseline below the attachment point.
        const double first = a / 3 == 0 ? -h : a / 3 == 1 ? block / 2 - h : block - h;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].empty()) continue;
            addText(location, x, y, h, 1.0, 0.0, lines[i], a % 3, first - spacing * static_cast<double>(i), 0.0,
                    pen, frame);
        }
    }

    void addText(const Point3d& origin, const Vector3d& x, const Vector3d& y, double h, double widthFactor,
                 double oblique, std::string text, int anchor, double baseline, double fit, const Pen& pen,
                 const Frame& frame) {
        if (text.empty() || h <= 0) return;
        TextShape shape;
        shape.origin = frame.toWcs.apply(origin);
        shape.x = frame.toWcs.applyVector(x);
        shape.y = frame.toWcs.applyVector(y);
        shape.height = h;
        shape.widthFactor = widthFactor > 0 ? widthFactor : 1.0;
        shape.oblique = oblique;
        shape.text = std::move(text);
        shape.anchor = anchor;
        shape.baseline = baseline;
        shape.fitLength = fit;
        push(std::move(shape), pen, frame);
    }

    void drawHatch(const db::Hatch& hatch, const Resolved& r, const Frame& frame) {
        db::Outline outline;
        hatch.outline(outline, 0);
        outline.transform(frame.toWcs);
        Pen pen = r.pen;
        pen.dashes = {};
        // A pattern is shown as its boundary over a light tint of its colour.
        const double opacity = hatch.isSolidFill() ? 1.0 : 0.2;
        for (const db::Region& region : outline.regions) push(FillShape{region.loops, opacity}, pen, frame);
        if (hatch.isSolidFill()) return;
        for (auto& chain : outline.chains) push(ChainShape{std::move(chain)}, pen, frame);
    }

    void drawOutline(const db::GeometricEntity& entity, const Resolved& r, const Frame& frame) {
        db::Outline outline;
        entity.outline(outline, 0);
        Pen pen = r.pen;
        if (const auto* polyline = dynamic_cast<const db::LwPolyline*>(&entity)) {
            pen.widthUnits = polyline->constantWidth() * frame.toWcs.scale();
        }
        addOutline(outline, pen, frame, true);
    }

    void addOutline(db::Outline outline, const Pen& pen, const Frame& frame, bool withFills) {
        outline.transform(frame.toWcs);
        if (withFills) {
            for (const db::Region& region : outline.regions) push(FillShape{region.loops, 1.0}, pen, frame);
        }
        for (const Point3d& p : outline.points) push(DotShape{p}, pen, frame);
        for (const Conic& conic : outline.conics) {
            push(ConicShape{conic}, pen, frame);
            addLinetypeTexts(sampleConic(conic, 64), pen, frame);
        }
        for (auto& chain : outline.chains) {
            addLinetypeTexts(chain, pen, frame);
            push(ChainShape{std::move(chain)}, pen, frame);
        }
    }

    void addLinetypeTexts(const std::vector<Point3d>& chain, const Pen& pen, const Frame& frame) {
        if (pen.dashes.texts.empty()) return;
        Frame flat = frame;
        flat.toWcs = Matrix3d();
        for (const PlacedText& placed : placeTexts(chain, pen.dashes)) {
            const Vector3d x{std::cos(placed.angle), std::sin(placed.angle), 0};
            addText(placed.at, x, Vector3d{-x.y, x.x, 0}, placed.mark->height, 1.0, 0.0, placed.mark->text, 0,
                    0.0, 0.0, pen, flat);
        }
    }

public:
    static std::vector<Point3d> sampleConic(const Conic& conic, int steps) {
        std::vector<Point3d> points;
        for (int i = 0; i <= steps; ++i) points.push_back(conic.at(conic.t0 + (conic.t1 - conic.t0) * i / steps));
        return points;
    }

private:
    // A paper-space viewport: model space mapped into its rectangle (plan views).
    void drawViewport(const db::Viewport& viewport) {
        const db::Field status{db::Viewport::kSubclass, 68}, number{db::Viewport::kSubclass, 69};
        // Number 1 is paper space itself; status 0 or less is off.
        if (viewport.getInt(number, 2) == 1 || viewport.getInt(status, 1) <= 0) return;
        const Point3d center = viewport.centerPoint();
        const double w = viewport.width(), h = viewport.height();
        const double viewHeight = viewport.getReal({db::Viewport::kSubclass, 45});
        if (w <= 0 || h <= 0 || viewHeight <= 0) return;
        const Point3d viewCenter = viewport.getPoint({db::Viewport::kSubclass, 12});
        const Point3d target = viewport.getPoint({db::Viewport::kSubclass, 17});
        const double twist = db::toRadians(viewport.getReal({db::Viewport::kSubclass, 51}));
        const double scale = h / viewHeight;
        Frame frame;
        frame.toWcs = Matrix3d::translation(center.asVector()) * Matrix3d::scaling(scale) *
                      Matrix3d::rotationZ(twist) *
                      Matrix3d::translation({-viewCenter.x - target.x, -viewCenter.y - target.y, -target.z});
        frame.clip = static_cast<int>(clips.size());
        clips.push_back({{center.x - w / 2, center.y - h / 2, 0}, {center.x + w / 2, center.y + h / 2, 0}});
        drawBlock(db_.modelSpaceId(), frame);
    }
};

// --- writing -----------------------------------------------------------------

std::string num(double v) {
    if (std::abs(v) < 5e-4) return "0";
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.3f", v);
    std::string s(buffer);
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s;
}

std::string hex(std::uint32_t rgb) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "#%06x", rgb & 0xFFFFFF);
    return buffer;
}

std::string escapeXml(std::string_view text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default:
                if (static_cast<unsigned char>(c) >= 0x20 || c == '\t') out += c;
                break;
        }
    }
    return out;
}

double estimatedWidth(const TextShape& t) {
    if (t.fitLength > 0) return t.fitLength;
    std::size_t characters = 0;
    for (const char c : t.text) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return kCharWidth * t.height * t.widthFactor * static_cast<double>(characters);
}

void addExtents(db::Extents& e, const Item& item) {
    std::visit(
        [&](const auto& shape) {
            using T = std::decay_t<decltype(shape)>;
            if constexpr (std::is_same_v<T, ChainShape>) {
                for (const Point3d& p : shape.points) e.add(p);
            } else if constexpr (std::is_same_v<T, ConicShape>) {
                for (const Point3d& p : Collector::sampleConic(shape.conic, 32)) e.add(p);
            } else if constexpr (std::is_same_v<T, FillShape>) {
                for (const auto& loop : shape.loops) {
                    for (const Point3d& p : loop) e.add(p);
                }
            } else if constexpr (std::is_same_v<T, TextShape>) {
                const double w = estimatedWidth(shape);
                const double x0 = shape.fitLength > 0 ? 0.0 : -w * shape.anchor / 2.0;
                for (const double dx : {x0, x0 + w}) {
                    for (const double dy : {shape.baseline, shape.baseline + shape.height}) {
                        e.add(shape.origin + shape.x * dx + shape.y * dy);
                    }
                }
            } else {
                e.add(shape.at);
            }
        },
        item.shape);
}

class SvgWriter {
public:
    SvgWriter(const ViewTransform& view, double widthPx) : view_(view), pxPerMm_(widthPx / kSheetWidthMm) {}

    std::string point(const Point3d& p) const { return num(view_.x(p)) + "," + num(view_.y(p)); }

    std::string strokeAttributes(const Pen& pen) const {
        const double width = std::max({kThinnestPx, pen.lineweightMm * pxPerMm_, pen.widthUnits * view_.scale});
        std::string out = " fill=\"none\" stroke=\"" + hex(pen.rgb) + "\" stroke-width=\"" + num(width) + "\"";
        const SvgDashes dashes = svgDashes(pen.dashes, view_.scale);
        if (dashes.array.empty()) return out;
        out += " stroke-linecap=\"round\" stroke-dasharray=\"";
        for (std::size_t i = 0; i < dashes.array.size(); ++i) out += (i ? "," : "") + num(dashes.array[i]);
        out += "\"";
        if (dashes.offset != 0) out += " stroke-dashoffset=\"" + num(dashes.offset) + "\"";
        return out;
    }

    std::string operator()(const ChainShape& chain, const Pen& pen) const {
        if (chain.points.size() == 2) {
            return "<line x1=\"" + num(view_.x(chain.points[0])) + "\" y1=\"" + num(view_.y(chain.points[0])) +
                   "\" x2=\"" + num(view_.x(chain.points[1])) + "\" y2=\"" + num(view_.y(chain.points[1])) + "\"" +
                   strokeAttributes(pen) + "/>";
        }
        std::string points;
        for (const Point3d& p : chain.points) points += (points.empty() ? "" : " ") + point(p);
        return "<polyline points=\"" + points + "\"" + strokeAttributes(pen) + "/>";
    }

    std::string operator()(const ConicShape& shape, const Pen& pen) const {
        const Conic& c = shape.conic;
        const double ra = std::hypot(c.a.x, c.a.y), rb = std::hypot(c.b.x, c.b.y);
        const double cosine = ra > 0 && rb > 0 ? (c.a.x * c.b.x + c.a.y * c.b.y) / (ra * rb) : 1.0;
        if (std::abs(cosine) > 1e-6) {
            // Not an ellipse with these axes (a sheared block): drawn as a polyline.
            return (*this)(ChainShape{Collector::sampleConic(c, 96)}, pen);
        }
        const double rotation = db::toDegrees(std::atan2(-c.a.y, c.a.x));
        const double sweep = c.t1 - c.t0;
        const double rx = ra * view_.scale, ry = rb * view_.scale;
        if (sweep >= db::kTwoPi - 1e-9) {
            if (std::abs(ra - rb) <= 1e-9 * std::max(ra, rb)) {
                return "<circle cx=\"" + num(view_.x(c.center)) + "\" cy=\"" + num(view_.y(c.center)) + "\" r=\"" +
                       num(rx) + "\"" + strokeAttributes(pen) + "/>";
            }
            return "<ellipse cx=\"" + num(view_.x(c.center)) + "\" cy=\"" + num(view_.y(c.center)) + "\" rx=\"" +
                   num(rx) + "\" ry=\"" + num(ry) + "\" transform=\"rotate(" + num(rotation) + " " +
                   num(view_.x(c.center)) + " " + num(view_.y(c.center)) + ")\"" + strokeAttributes(pen) + "/>";
        }
        // Counter-clockwise in the drawing is clockwise on the screen: SVG's positive sweep.
        const bool counterClockwise = c.a.x * c.b.y - c.a.y * c.b.x > 0;
        return "<path d=\"M " + point(c.at(c.t0)) + " A " + num(rx) + " " + num(ry) + " " + num(rotation) + " " +
               (sweep > db::kPi ? "1" : "0") + " " + (counterClockwise ? "1" : "0") + " " + point(c.at(c.t1)) +
               "\"" + strokeAttributes(pen) + "/>";
    }

    std::string operator()(const FillShape& fill, const Pen& pen) const {
        std::string d;
        for (const auto& loop : fill.loops) {
            if (loop.empty()) continue;
            d += (d.empty() ? "M " : " M ") + point(loop[0]);
            for (std::size_t i = 1; i < loop.size(); ++i) d += " L " + point(loop[i]);
            d += " Z";
        }
        std::string out = "<path d=\"" + d + "\" fill=\"" + hex(pen.rgb) + "\" fill-rule=\"evenodd\" stroke=\"none\"";
        if (fill.opacity < 1.0) out += " fill-opacity=\"" + num(fill.opacity) + "\"";
        return out + "/>";
    }

    std::string operator()(const TextShape& t, const Pen& pen) const {
        // Text pixels (s along, t down) to picture pixels; see the text frame in TextShape.
        const double k = view_.scale;
        const double tanOblique = std::tan(t.oblique);
        const double a = t.widthFactor * t.x.x, b = -t.widthFactor * t.x.y;
        const double c = -tanOblique * t.x.x - t.y.x, d = tanOblique * t.x.y + t.y.y;
        // The matrix carries the drawing's scale of the text frame; the font size is in frame pixels.
        static constexpr const char* kAnchors[] = {"start", "middle", "end"};
        std::string out = "<text x=\"0\" y=\"" + num(-t.baseline * k) + "\" font-size=\"" +
                          num(t.height * k * kEmPerCapHeight) + "\" font-family=\"sans-serif\" fill=\"" + hex(pen.rgb) +
                          "\"";
        if (t.anchor > 0) out += std::string(" text-anchor=\"") + kAnchors[std::clamp(t.anchor, 0, 2)] + "\"";
        if (t.fitLength > 0) out += " textLength=\"" + num(t.fitLength * k / t.widthFactor) + "\" lengthAdjust=\"spacingAndGlyphs\"";
        out += " transform=\"matrix(" + num(a) + " " + num(b) + " " + num(c) + " " + num(d) + " " +
               num(view_.x(t.origin)) + " " + num(view_.y(t.origin)) + ")\" xml:space=\"preserve\">";
        return out + escapeXml(t.text) + "</text>";
    }

    std::string operator()(const DotShape& dot, const Pen& pen) const {
        return "<circle cx=\"" + num(view_.x(dot.at)) + "\" cy=\"" + num(view_.y(dot.at)) + "\" r=\"" +
               num(std::max(1.0, pen.lineweightMm * pxPerMm_)) + "\" fill=\"" + hex(pen.rgb) + "\" stroke=\"none\"/>";
    }

private:
    ViewTransform view_;
    double pxPerMm_;
};

// The paper-space block of a layout by name; the null id when there is none.
db::ObjectId layoutBlock(const db::Database& db, std::string_view name) {
    const auto* layouts = peek<db::Dictionary>(db, db.namedObject("ACAD_LAYOUT"));
    if (!layouts) return {};
    for (const auto& [key, id] : layouts->entries()) {
        if (lower(key) != lower(name)) continue;
        const auto* layout = peek<db::DbObject>(db, id);
        if (layout) return layout->getId({"AcDbLayout", 330});
    }
    return {};
}

}  // namespace

std::string leftOutSummary(const std::map<std::string, int>& leftOut) {
    std::string out;
    for (const auto& [what, count] : leftOut) out += (out.empty() ? "" : ", ") + std::to_string(count) + " " + what;
    return out;
}

RenderResult renderSvg(const db::Database& db, const RenderOptions& options) {
    RenderResult result;
    Collector collector(db, result.leftOut);
    const bool model = options.layout.empty() || lower(options.layout) == "model";
    if (model) {
        Frame model;
        model.annotation = currentAnnotationScale(db);
        collector.drawBlock(db.modelSpaceId(), model);
    } else {
        const db::ObjectId block = layoutBlock(db, options.layout);
        if (block.isNull()) {
            result.error = "no layout named \"" + options.layout + "\"";
            return result;
        }
        collector.drawLayout(block);
    }

    db::Extents extents;
    for (const Item& item : collector.items) {
        if (item.clip < 0) addExtents(extents, item);
    }
    for (const ClipRect& clip : collector.clips) {
        extents.add(clip.min);
        extents.add(clip.max);
    }
    if (!extents.valid()) {
        extents.add(Point3d{0, 0, 0});
        extents.add(Point3d{100, 100, 0});
    }
    const double widthPx = options.widthPx > 0 ? options.widthPx : 1600;
    const double margin = std::round(widthPx * 0.02);
    double spanX = extents.max.x - extents.min.x, spanY = extents.max.y - extents.min.y;
    if (spanX <= 0) spanX = std::max(spanY, 1.0);
    ViewTransform& view = result.view;
    view.scale = (widthPx - 2 * margin) / spanX;
    view.minX = extents.min.x;
    view.maxY = extents.max.y;
    view.margin = margin;
    const double heightPx = std::ceil(spanY * view.scale + 2 * margin);

    std::ostringstream svg;
    svg << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << num(widthPx) << "\" height=\"" << num(heightPx)
        << "\" viewBox=\"0 0 " << num(widthPx) << " " << num(heightPx) << "\">\n";
    if (!result.leftOut.empty()) svg << "<!-- left out: " << escapeXml(leftOutSummary(result.leftOut)) << " -->\n";
    svg << "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
    const SvgWriter writer(view, widthPx);
    if (!collector.clips.empty()) {
        svg << "<defs>\n";
        for (std::size_t i = 0; i < collector.clips.size(); ++i) {
            const ClipRect& r = collector.clips[i];
            svg << "<clipPath id=\"viewport" << i << "\"><rect x=\"" << num(view.x(r.min)) << "\" y=\""
                << num(view.y(r.max)) << "\" width=\"" << num((r.max.x - r.min.x) * view.scale) << "\" height=\""
                << num((r.max.y - r.min.y) * view.scale) << "\"/></clipPath>\n";
        }
        svg << "</defs>\n";
    }
    int openClip = -1;
    for (const Item& item : collector.items) {
        if (item.clip != openClip) {
            if (openClip >= 0) svg << "</g>\n";
            if (item.clip >= 0) svg << "<g clip-path=\"url(#viewport" << item.clip << ")\">\n";
            openClip = item.clip;
        }
        svg << std::visit([&](const auto& shape) { return writer(shape, item.pen); }, item.shape) << "\n";
    }
    if (openClip >= 0) svg << "</g>\n";
    svg << "</svg>\n";
    result.svg = svg.str();
    return result;
}

}  // namespace cad::render
