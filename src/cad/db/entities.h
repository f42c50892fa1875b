// The entity classes of the drawing: typed views over the DXF tags of lines,
// arcs, polylines, texts, block references, dimensions and multileaders.
//
// Every property lives in the tags (and in the children and tail of an
// object's state), so transactions and the writer see every change. Points
// are WCS unless a name says otherwise; angles are radians (DXF keeps degrees
// where it does, the accessors convert).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cad/db/entity.h"
#include "cad/db/entity_geometry.h"

namespace cad::db {

// An entity whose drawn shape the host knows: extents and hit tests come from it.
class GeometricEntity : public Entity {
public:
    using Entity::Entity;
    // Adds the drawn shape in WCS; nesting counts the block references around it.
    virtual void outline(Outline& out, int nesting) const = 0;
    Outline outline() const {
        Outline out;
        outline(out, 0);
        return out;
    }
    Status extents(Extents& out) const override;
    bool hitTest(const Point3d& wcsPoint, double aperture) const override;

protected:
    // The extrusion (210) of a subclass section; +Z when missing.
    Vector3d normalIn(std::string_view subclass) const;
    // Writes the extrusion; +Z is left implicit where the tags have none.
    Status setNormalIn(std::string_view subclass, const Vector3d& normal);
    // Multiplies a length field when present.
    void scaleField(Field field, double factor);
};

// Curves: a start, an end, a length and a direction that can be reversed.
class Curve : public GeometricEntity {
public:
    using GeometricEntity::GeometricEntity;
    virtual Point3d getStartPoint() const = 0;
    virtual Point3d getEndPoint() const = 0;
    virtual double getLength() const = 0;
    virtual bool isClosed() const { return false; }
    // Reverses the direction keeping the shape.
    virtual Status reverseCurve() = 0;
};

class Line : public Curve {
public:
    static constexpr std::string_view kSubclass = "AcDbLine";
    Line() : Curve("LINE") {}

    Point3d getStartPoint() const override { return getPoint({kSubclass, 10}); }
    Point3d getEndPoint() const override { return getPoint({kSubclass, 11}); }
    Status setStartPoint(const Point3d& p) { return setPoint({kSubclass, 10}, p); }
    Status setEndPoint(const Point3d& p) { return setPoint({kSubclass, 11}, p); }
    Vector3d normal() const { return normalIn(kSubclass); }
    double thickness() const { return getReal({kSubclass, 39}); }

    double getLength() const override { return getStartPoint().distanceTo(getEndPoint()); }
    Status reverseCurve() override;
    void outline(Outline& out, int nesting) const override;
    Status transformBy(const Matrix3d& m) override;
};

class PointEntity : public GeometricEntity {
public:
    static constexpr std::string_view kSubclass = "AcDbPoint";
    PointEntity() : GeometricEntity("POINT") {}

    Point3d position() const { return getPoint({kSubclass, 10}); }
    Status setPosition(const Point3d& p) { return setPoint({kSubclass, 10}, p); }
    Vector3d normal() const { return normalIn(kSubclass); }

    void outline(Outline& out, int nesting) const override;
    Status transformBy(const Matrix3d& m) override;
};

class Circle : public Curve {
public:
    static constexpr std::string_view kSubclass = "AcDbCircle";
    Circle() : Curve("CIRCLE") {}

    Point3d center() const;
    Status setCenter(const Point3d& wcs);
    double radius() const { return getReal({kSubclass, 40}); }
    Status setRadius(double r) { return r > 0 ? setReal({kSubclass, 40}, r) : Status::InvalidInput; }
    Vector3d normal() const { return normalIn(kSubclass); }
    // Keeps the centre where it is in WCS.
    Status setNormal(const Vector3d& normal);

    Point3d getStartPoint() const override;
    Point3d getEndPoint() const override { return getStartPoint(); }
    double getLength() const override { return kTwoPi * radius(); }
    bool isClosed() const override { return true; }
    Status reverseCurve() override;
    void outline(Outline& out, int nesting) const override;
    Status transformBy(const Matrix3d& m) override;
};

class Arc : public Curve {
public:
    static constexpr std::string_view kCircleSubclass = "AcDbCircle";
    static constexpr std::string_view kSubclass = "AcDbArc";
    Arc() : Curve("ARC") {}

    Point3d center() const;
    Status setCenter(const Point3d& wcs);
    double radius() const { return getReal({kCircleSubclass, 40}); }
    Status setRadius(double r) { return r > 0 ? setReal({kCircleSubclass, 40}, r) : Status::InvalidInput; }
    Vector3d normal() const { return normalIn(kCircleSubclass); }
    Status setNormal(const Vector3d& normal);
    // Counter-clockwise about the normal, in the arc's object coordinate system.
    double startAngle() const { return toRadians(getReal({kSubclass, 50})); }
    double endAngle() const { return toRadians(getReal({kSubclass, 51})); }
    Status setStartAngle(double radians) { return setReal({kSubclass, 50}, toDegrees(normalizeAngle(radians))); }
    Status setEndAngle(double radians) { return setReal({kSubclass, 51}, toDegrees(normalizeAngle(radians))); }
    double sweep() const;  // (0, 2π]

    Point3d getStartPoint() const override;
    Point3d getEndPoint() const override;
    double getLength() const override { return radius() * sweep(); }
    // Flips the normal: the same points, run the other way.
    Status reverseCurve() override;
    void outline(Outline& out, int nesting) const override;
    Status transformBy(const Matrix3d& m) override;
};

class Ellipse : public Curve {
public:
    static constexpr std::string_view kSubclass = "AcDbEllipse";
    Ellipse() : Curve("ELLIPSE") {}

    Point3d center() const { return getPoint({kSubclass, 10}); }
    Status setCenter(const Point3d& p) { return setPoint({kSubclass, 10}, p); }
    // The end of the major axis, relative to the centre.
    Vector3d majorAxis() const { return getPoint({kSubclass, 11}).asVector(); }
    Status setMajorAxis(const Vector3d& v) { return setPoint({kSubclass, 11}, {v.x, v.y, v.z}); }
    Vector3d minorAxis() const { return normal().cross(majorAxis()) * radiusRatio(); }
    double radiusRatio() const { return getReal({kSubclass, 40}, 1.0); }
    Status setRadiusRatio(double ratio);
    double startParam() const { return getReal({kSubclass, 41}); }
    double endParam() const { return getReal({kSubclass, 42}, kTwoPi); }
    Status setStartParam(double t) { return setReal({kSubclass, 41}, t); }
    Status setEndParam(double t) { return setReal({kSubclass, 42}, t); }
    Vector3d normal() const { return normalIn(kSubclass); }
    Status setNormal(const Vector3d& n) { return setPoint({kSubclass, 210}, {n.x, n.y, n.z}); }
    Point3d pointAtParam(double t) const;

    Point3d getStartPoint() const override { return pointAtParam(startParam()); }
    Point3d getEndPoint() const override { return pointAtParam(endParam()); }
    double getLength() const override;
    bool isClosed() const override;
    Status reverseCurve() override;
    void outline(Outline& out, int nesting) const override;
    Status transformBy(const Matrix3d& m) override;

private:
    Conic conic() const;
};

class Spline : public Curve {
public:
    static constexpr std::string_view kSubclass = "AcDbSpline";
    enum Flags : int { kClosed = 1, kPeriodic = 2, kRational = 4, kPlanar = 8, kLinear = 16 };
    Spline() : Curve("SPLINE") {}

    // Everything of the AcDbSpline subclass, read and written as one.
    struct Data {
        int flags = kPlanar;
        int degree = 3;
        std::vector<double> knots;
        std::vector<Point3d> controlPoints;
        std::vector<double> weights;  // empty unless rational
        std::vector<Point3d> fitPoints;
        bool hasStartTangent = false, hasEndTangent = false;
        Vector3d startTangent, endTangent;
        Vector3d normal{0, 0, 1};
        double knotTolerance = 1e-10, controlTolerance = 1e-10, fitTolerance = 1e-10;
    };
    Data data() const;
    Status setData(const Data& data);

    int degree() const { return static_cast<int>(getInt({kSubclass, 71}, 3)); }
    int flags() const { return static_cast<int>(getInt({kSubclass, 70})); }
    std::vector<double> knots() const { return data().knots; }
    std::vector<Point3d> controlPoints() const { return data().controlPoints; }
    std::vector<Point3d> fitPoints() const { return data().fitPoints; }
    // A clamped curve through the control points (knots made uniform when not given).
    Status setControlPoints(int degree, const std::vector<Point3d>& points, std::vector<double> knots = {},
                            std::vector<double> weights = {});
    Status setFitPoints(const std::vector<Point3d>& points);

    Point3d getStartPoint() const override;
    Point3d getEndPoint() const override;
    double getLength() const override { return chainLength(samples(64)); }
    bool isClosed() const override { return (flags() & kClosed) != 0; }
    Status reverseCurve() override;
    void outline(Outline& out, int nesting) const override;
    Status transformBy(const Matrix3d& m) override;

private:
    std::vector<Point3d> samples(int perSpan) const;
};

// RAY and XLINE: a base point and a direction, endless one or both ways.
class Ray : public GeometricEntity {
public:
    static constexpr std::string_view kSubclass = "AcDbRay";
    Ray() : GeometricEntity("RAY") {}
    Point3d basePoint() const { return getPoint({subclass(), 10}); }
    Status setBasePoint(const Point3d& p) { return setPoint({subclass(), 10}, p); }
    Vector3d unitDir() const { return getPoint({subclass(), 11}, {1, 0, 0}).asVector(); }
    Status setUnitDir(const Vector3d& v);
    void outline(Outline& out, int nesting) const override;
    Status transformBy(const Matrix3d& m) override;

protected:
    explicit Ray(std::string type) : GeometricEntity(std::move(type)) {}
    virtual std::string_view subclass() const { return kSubclass; }
};

class Xline : public Ray {
public:
    static constexpr std::string_view kSubclass = "AcDbXline";
    Xline() : Ray("XLINE") {}

protected:
    std::string_view subclass() const override { return kSubclass; }
};

// A vertex of a lightweight polyline, in the polyline's object coordinate system.
struct LwVertex {
    double x = 0.0, y = 0.0;
    double startWidth = 0.0, endWidth = 0.0;
    double bulge = 0.0;             // of the segment that starts here
    std::int64_t identifier = 0;    // 91, written when not zero
    bool operator==(const LwVertex&) const = default;
};

class LwPolyline : public Curve {
public:
    static constexpr std::string_view kSubclass = "AcDbPolyline";
    LwPolyline() : Curve("LWPOLYLINE") {}

    std::vector<LwVertex> vertices() const;
    Status setVertices(const std::vector<LwVertex>& vertices);
    std::size_t numVerts() const;
    Status addVertexAt(std::size_t index, const LwVertex& vertex);
    Status removeVertexAt(std::size_t index);
    Status setVertexAt(std::size_t index, const LwVertex& vertex);
    // The vertex in WCS.
    Point3d pointAt(std::size_t index) const;

    bool isClosed() const override { return (getInt({kSubclass, 70}) & 1) != 0; }
    Status setClosed(bool closed);
    double constantWidth() const { return getReal({kSubclass, 43}); }
    Status setConstantWidth(double width) { return setReal({kSubclass, 43}, width); }
    double elevation() const { return getReal({kSubclass, 38}); }
    Status setElevation(double z) { return setReal({kSubclass, 38}, z); }
    Vector3d normal() const { return normalIn(kSubclass); }
    Status setNormal(const Vector3d& n) { return setPoint({kSubclass, 210}, {n.x, n.y, n.z}); }

    Point3d getStartPoint() const override;
    Point3d getEndPoint() const override;
    double getLength() const override;
    Status reverseCurve() override;
    void outline(Outline& out, int nesting) const override;
    Status transformBy(const Matrix3d& m) override;
};

// A VERTEX of a POLYLINE: OCS for 2D polylines, WCS for 3D ones.
class Vertex : public Entity {
public:
    Vertex() : Entity("VERTEX") {}
    bool is3d() const { return hasSubclass("AcDb3dPolylineVertex"); }
    Point3d position() const { return getPoint({subclass(), 10}); }
    Status setPosition(const Point3d& p) { return setPoint({subclass(), 10}, p); }
    double bulge() const { return getReal({subclass(), 42}); }
    Status setBulge(double b) { return setReal({subclass(), 42}, b); }
    double startWidth() const { return getReal({subclass(), 40}); }
    double endWidth() const { return getReal({subclass(), 41}); }
    Status setWidths(double start, double end);
    int vertexFlags() const { return static_cast<int>(getInt({subclass(), 70})); }
    // Turns a 2D vertex into the vertex of a 3D polyline or back.
    Status setIs3d(bool threeD);

private:
    std::string_view subclass() const;
};

// POLYLINE: 2D (OCS, bulges and widths) or 3D (flag 8), with VERTEX children and a SEQEND.
class Polyline : public Curve {
public:
    Polyline() : Curve("POLYLINE") {}

    // 3D polylines and meshes keep their vertices in WCS.
    bool is3d() const { return (polylineFlags() & (8 | 16 | 64)) != 0; }
    // Only before vertices are appended.
    Status setIs3d(bool threeD);
    int polylineFlags() const { return static_cast<int>(getInt({subclass(), 70})); }
    bool isClosed() const override { return (polylineFlags() & 1) != 0; }
    Status setClosed(bool closed);
    double elevation() const { return getPoint({subclass(), 10}).z; }
    Vector3d normal() const { return normalIn(subclass()); }

    std::vector<ObjectId> vertexIds() const;
    // The vertices in WCS.
    std::vector<Point3d> vertexPoints() const;
    // Makes the vertex a child of this resident polyline, adding the SEQEND when missing.
    Status appendVertex(std::unique_ptr<Vertex> vertex, ObjectId* id = nullptr);
    // A new vertex at a point (OCS for 2D polylines, WCS for 3D ones).
    Status appendVertex(const Point3d& position, double bulge = 0.0, ObjectId* id = nullptr);

    Point3d getStartPoint() const override;
    Point3d getEndPoint() const override;
    double getLength() const override;
    Status reverseCurve() override;
    void outline(Outline& out, int nesting) const override;
    Status transformBy(const Matrix3d& m) override;

private:
    std::string_view subclass() const;
    struct Node {
        Point3d p;  // OCS for 2D
        double bulge, startWidth, endWidth;
    };
    std::vector<Node> nodes() const;
};

enum class TextHorzMode { Left = 0, Center = 1, Right = 2, Aligned = 3, Mid = 4, Fit = 5 };
enum class TextVertMode { Base = 0, Bottom = 1, Middle = 2, Top = 3 };

// TEXT, and the single-line part of ATTDEF and ATTRIB.
class Text : public GeometricEntity {
public:
    static constexpr std::string_view kSubclass = "AcDbText";
    Text() : GeometricEntity("TEXT") {}

    Point3d position() const;
    Status setPosition(const Point3d& wcs);
    Point3d alignmentPoint() const;
    Status setAlignmentPoint(const Point3d& wcs);
    double height() const { return getReal({kSubclass, 40}); }
    Status setHeight(double h) { return h > 0 ? setReal({kSubclass, 40}, h) : Status::InvalidInput; }
    double rotation() const { return toRadians(getReal({kSubclass, 50})); }
    Status setRotation(double radians) { return setReal({kSubclass, 50}, toDegrees(radians)); }
    double widthFactor() const { return getReal({kSubclass, 41}, 1.0); }
    Status setWidthFactor(double f) { return f > 0 ? setReal({kSubclass, 41}, f) : Status::InvalidInput; }
    double oblique() const { return toRadians(getReal({kSubclass, 51})); }
    Status setOblique(double radians) { return setReal({kSubclass, 51}, toDegrees(radians)); }
    std::string textStyleName() const { return getString({kSubclass, 7}, "Standard"); }
    Status setTextStyleName(std::string_view name);
    TextHorzMode horizontalMode() const { return static_cast<TextHorzMode>(getInt({kSubclass, 72})); }
    Status setHorizontalMode(TextHorzMode mode) { return setInt({kSubclass, 72}, static_cast<int>(mode)); }
    virtual TextVertMode verticalMode() const;
    virtual Status setVerticalMode(TextVertMode mode);
    std::string textString() const { return getString({kSubclass, 1}); }
    Status setTextString(std::string_view text) { return setString({kSubclass, 1}, text); }
    Vector3d normal() const { return normalIn(kSubclass); }

    void outline(Outline& out, int nesting) const override;
    Status transformBy(const Matrix3d& m) override;

protected:
    explicit Text(std::string type) : GeometricEntity(std::move(type)) {}
    bool isJustified() const;
};

// The part of ATTDEF and ATTRIB after the AcDbText subclass: tag, flags, the
// lock flag and an embedded MTEXT of multi-line attributes (kept as read).
class AttributeBase : public Text {
public:
    enum Flags : int { kInvisible = 1, kConstant = 2, kVerify = 4, kPreset = 8 };

    std::string tag() const { return attributeTag(2).text(); }
    Status setTag(std::string_view tag);
    int attributeFlags() const { return static_cast<int>(attributeTag(70).integer()); }
    Status setAttributeFlags(int flags) { return setAttributeTag(dxf::Tag(70, flags)); }
    bool isInvisible() const { return (attributeFlags() & kInvisible) != 0; }
    Status setInvisible(bool on);
    bool isConstant() const { return (attributeFlags() & kConstant) != 0; }
    Status setConstant(bool on);
    bool lockPositionInBlock() const;
    Status setLockPositionInBlock(bool locked);
    TextVertMode verticalMode() const override;
    Status setVerticalMode(TextVertMode mode) override;

    // Multi-line attributes carry an embedded MTEXT after a 101 marker.
    bool isMTextAttribute() const;
    // The text of the embedded MTEXT (its 3 chunks and final 1 joined).
    std::string mtextContents() const;
    // The text shown: the embedded MTEXT's when there is one, else the single line.
    std::string contents() const { return isMTextAttribute() ? mtextContents() : textString(); }

    void outline(Outline& out, int nesting) const override;
    // Moves the embedded MTEXT of multi-line attributes along.
    Status transformBy(const Matrix3d& m) override;

protected:
    AttributeBase(std::string type, std::string_view subclass) : Text(std::move(type)), subclass_(subclass) {}
    // The attribute section up to the embedded object, as tag indices.
    std::pair<std::size_t, std::size_t> attributeRange() const;
    dxf::Tag attributeTag(int code) const;
    Status setAttributeTag(dxf::Tag tag);

private:
    std::string_view subclass_;
};

class AttributeDefinition : public AttributeBase {
public:
    static constexpr std::string_view kSubclass = "AcDbAttributeDefinition";
    AttributeDefinition() : AttributeBase("ATTDEF", kSubclass) {}
    std::string prompt() const { return attributeTag(3).text(); }
    Status setPrompt(std::string_view prompt) { return setAttributeTag(dxf::Tag(3, std::string(prompt))); }
    std::string defaultValue() const { return textString(); }
    Status setDefaultValue(std::string_view value) { return setTextString(value); }
};

class Attribute : public AttributeBase {
public:
    static constexpr std::string_view kSubclass = "AcDbAttribute";
    Attribute() : AttributeBase("ATTRIB", kSubclass) {}
};

class MText : public GeometricEntity {
public:
    static constexpr std::string_view kSubclass = "AcDbMText";
    // Attachment points: 1 top left ... 9 bottom right, row by row.
    enum Attachment : int { kTopLeft = 1, kTopCenter, kTopRight, kMiddleLeft, kMiddleCenter, kMiddleRight,
                            kBottomLeft, kBottomCenter, kBottomRight };
    MText() : GeometricEntity("MTEXT") {}

    Point3d location() const { return getPoint({kSubclass, 10}); }
    Status setLocation(const Point3d& p) { return setPoint({kSubclass, 10}, p); }
    double textHeight() const { return getReal({kSubclass, 40}); }
    Status setTextHeight(double h) { return h > 0 ? setReal({kSubclass, 40}, h) : Status::InvalidInput; }
    double width() const { return getReal({kSubclass, 41}); }
    Status setWidth(double w) { return setReal({kSubclass, 41}, w); }
    int attachment() const { return static_cast<int>(getInt({kSubclass, 71}, 1)); }
    Status setAttachment(int point);
    // The text's x direction in WCS.
    Vector3d direction() const;
    Status setDirection(const Vector3d& wcs);
    std::string textStyleName() const { return getString({kSubclass, 7}, "Standard"); }
    Status setTextStyleName(std::string_view name);
    Vector3d normal() const { return normalIn(kSubclass); }
    Status setNormal(const Vector3d& n) { return setNormalIn(kSubclass, n); }
    // The contents: the 3 chunks and the final 1 joined; written back in chunks of 250 characters.
    std::string contents() const;
    Status setContents(std::string_view text);

    void outline(Outline& out, int nesting) const override;
    Status transformBy(const Matrix3d& m) override;
};

// INSERT: a block placed with its attributes (children) and SEQEND.
class BlockReference : public GeometricEntity {
public:
    static constexpr std::string_view kSubclass = "AcDbBlockReference";
    BlockReference() : GeometricEntity("INSERT") {}

    std::string blockName() const { return getString({kSubclass, 2}); }
    ObjectId blockTableRecord() const;
    Status setBlockTableRecord(ObjectId block);
    Point3d position() const;
    Status setPosition(const Point3d& wcs);
    Vector3d scaleFactors() const;
    Status setScaleFactors(const Vector3d& scale);
    double rotation() const { return toRadians(getReal({kSubclass, 50})); }
    Status setRotation(double radians) { return setReal({kSubclass, 50}, toDegrees(radians)); }
    Vector3d normal() const { return normalIn(kSubclass); }
    Status setNormal(const Vector3d& n);

    // Block coordinates to WCS, the block's origin included.
    Matrix3d blockTransform() const;

    std::vector<ObjectId> attributeIds() const;
    // Makes the attribute a child of this resident reference (SEQEND and the 66 flag as needed).
    Status appendAttribute(std::unique_ptr<Attribute> attribute, ObjectId* id = nullptr);

    void outline(Outline& out, int nesting) const override;
    // Moves the attributes with the reference.
    Status transformBy(const Matrix3d& m) override;
};

// The values of a dimension style that shape a dimension's graphics.
struct DimensionStyleValues {
    double arrowSize = 2.5;         // DIMASZ 41
    double extensionOffset = 0.625; // DIMEXO 42
    double extensionExtend = 1.25;  // DIMEXE 44
    double dimLineExtend = 0.0;     // DIMDLE 46
    double textHeight = 2.5;        // DIMTXT 140
    double tickSize = 0.0;          // DIMTSZ 142
    double linearFactor = 1.0;      // DIMLFAC 144
    double textGap = 0.625;         // DIMGAP 147
    int decimals = 2;               // DIMDEC 271
    int textAbove = 1;              // DIMTAD 77
    bool suppressExt1 = false;      // DIMSE1 75
    bool suppressExt2 = false;      // DIMSE2 76
    bool suppressDim1 = false;      // DIMSD1 281
    bool suppressDim2 = false;      // DIMSD2 282
    std::string textStyle = "Standard";  // DIMTXSTY 340
    std::string arrowBlock;              // DIMBLK 342; empty: closed filled
    bool ticks() const;
};
// The values of a DIMSTYLE record; what the record lacks keeps the metric defaults above.
DimensionStyleValues dimensionStyleValues(const Database& db, std::string_view styleName);
// The measurement as the dimension shows it: DIMLFAC and DIMDEC applied, "<>" in the override replaced.
std::string formatMeasurement(double measurement, const DimensionStyleValues& style, std::string_view textOverride);

// DIMENSION of the linear kinds: aligned (type 1) and rotated (type 0, angle 50).
class AlignedDimension : public GeometricEntity {
public:
    static constexpr std::string_view kSubclass = "AcDbDimension";
    static constexpr std::string_view kAlignedSubclass = "AcDbAlignedDimension";
    AlignedDimension() : GeometricEntity("DIMENSION") {}

    int dimensionType() const { return static_cast<int>(getInt({kSubclass, 70}) & 15); }
    bool isRotated() const { return dimensionType() == 0; }
    Point3d xLine1Point() const { return getPoint({kAlignedSubclass, 13}); }
    Point3d xLine2Point() const { return getPoint({kAlignedSubclass, 14}); }
    Status setXLine1Point(const Point3d& p) { return setPoint({kAlignedSubclass, 13}, p); }
    Status setXLine2Point(const Point3d& p) { return setPoint({kAlignedSubclass, 14}, p); }
    // A point on the dimension line.
    Point3d dimLinePoint() const { return getPoint({kSubclass, 10}); }
    Status setDimLinePoint(const Point3d& p) { return setPoint({kSubclass, 10}, p); }
    Point3d textPosition() const;
    // Places the text there for good (flag 128).
    Status setTextPosition(const Point3d& wcs);
    bool isUsingDefaultTextPosition() const { return (getInt({kSubclass, 70}) & 128) == 0; }
    std::string dimensionText() const { return getString({kSubclass, 1}); }
    Status setDimensionText(std::string_view text) { return setString({kSubclass, 1}, text); }
    std::string dimensionStyleName() const { return getString({kSubclass, 3}, "Standard"); }
    Status setDimensionStyleName(std::string_view name);
    // Rotated dimensions measure along this angle; setting one makes the dimension rotated.
    double rotation() const { return toRadians(getReal({kAlignedSubclass, 50})); }
    Status setRotation(double radians);
    Vector3d normal() const { return normalIn(kSubclass); }
    std::string blockName() const { return getString({kSubclass, 2}); }
    ObjectId blockId() const;

    // The measured distance between the definition points along the dimension's direction.
    double measurement() const;
    // The direction the dimension measures in.
    Vector3d direction() const;

    void outline(Outline& out, int nesting) const override;
    // Moves the graphics block's entities along.
    Status transformBy(const Matrix3d& m) override;
};

// A dimension's graphics as rebuildDimensionBlock makes them, built apart from
// the drawing (neither the dimension nor its block changes): extension lines,
// dimension line, arrows or ticks and the text, coloured by block. textMiddle:
// where the text's middle lands when the dimension places it itself.
struct DimensionGraphics {
    std::vector<std::unique_ptr<Entity>> parts;
    std::optional<Point3d> textMiddle;
};
DimensionGraphics buildDimensionGraphics(const AlignedDimension& dimension, const DimensionStyleValues& style);

// (Re)builds the anonymous *D block of the dimension's graphics: extension
// lines, dimension line, arrows or ticks and the text. Needs the dimension
// resident and open for write.
Status rebuildDimensionBlock(AlignedDimension& dimension, const DimensionStyleValues& style);

// MULTILEADER: the tags kept as read; typed access to the leader and its text.
class MLeader : public GeometricEntity {
public:
    static constexpr std::string_view kSubclass = "AcDbMLeader";
    enum ContentType : int { kNoContent = 0, kBlockContent = 1, kMTextContent = 2, kToleranceContent = 3 };
    MLeader() : GeometricEntity("MULTILEADER") {}

    ObjectId styleId() const;
    Status setStyleId(ObjectId style);
    int contentType() const;
    std::string textContents() const;
    Status setTextContents(std::string_view text);
    Point3d textLocation() const;
    Status setTextLocation(const Point3d& p);
    // The x direction of the MTEXT content in WCS (its rotation follows it).
    Vector3d textDirection() const;
    Status setTextDirection(const Vector3d& wcs);
    // The text style of the MTEXT content (the leader's own and its content's).
    ObjectId textStyleId() const;
    Status setTextStyleId(ObjectId style);
    double textHeight() const;
    Status setTextHeight(double height);
    // The vertices of the first leader line, arrow head first.
    std::vector<Point3d> leaderLineVertices() const;
    Status setLeaderLineVertices(const std::vector<Point3d>& points);
    // Where the leader meets its dogleg.
    Point3d lastLeaderPoint() const;
    double arrowHeadSize() const;
    Status setArrowHeadSize(double size);
    bool hasDogleg() const;
    double doglegLength() const;
    Status setDoglegLength(double length);

    // The drawing's current multileader style and the Standard text style.
    Status setDatabaseDefaults(const Database& db);
    // Lays out one leader through the points (arrow head first, the last where the
    // dogleg starts) with the text beyond the dogleg.
    Status setLeader(const std::vector<Point3d>& points);

    void outline(Outline& out, int nesting) const override;
    Status transformBy(const Matrix3d& m) override;

private:
    // Tag indices by nesting level: 0 the entity, 1 CONTEXT_DATA, 2 LEADER, 3 LEADER_LINE.
    std::vector<int> levels() const;
    const dxf::Tag* findAt(int level, int code) const;
    Status setAt(int level, int code, dxf::Tag tag);
};

class Hatch : public GeometricEntity {
public:
    static constexpr std::string_view kSubclass = "AcDbHatch";
    Hatch() : GeometricEntity("HATCH") {}
    std::string patternName() const { return getString({kSubclass, 2}); }
    bool isSolidFill() const { return getInt({kSubclass, 70}) == 1; }
    int numLoops() const { return static_cast<int>(getInt({kSubclass, 91})); }
    double elevation() const { return getPoint({kSubclass, 10}).z; }
    Vector3d normal() const { return normalIn(kSubclass); }
    // Adds a closed polyline boundary loop (object coordinates).
    Status appendLoop(const std::vector<BulgePoint>& loop);
    void outline(Outline& out, int nesting) const override;
    Status transformBy(const Matrix3d& m) override;
};

// SOLID (OCS) and 3DFACE (WCS): four corners.
class Solid : public GeometricEntity {
public:
    static constexpr std::string_view kSubclass = "AcDbTrace";
    Solid() : GeometricEntity("SOLID") {}
    // Corner 0..3 in WCS.
    Point3d pointAt(int index) const;
    Status setPointAt(int index, const Point3d& wcs);
    Vector3d normal() const { return normalIn(kSubclass); }
    void outline(Outline& out, int nesting) const override;
    Status transformBy(const Matrix3d& m) override;
};

class Face : public GeometricEntity {
public:
    static constexpr std::string_view kSubclass = "AcDbFace";
    Face() : GeometricEntity("3DFACE") {}
    Point3d vertexAt(int index) const;
    Status setVertexAt(int index, const Point3d& p);
    void outline(Outline& out, int nesting) const override;
    Status transformBy(const Matrix3d& m) override;
};

class Viewport : public GeometricEntity {
public:
    static constexpr std::string_view kSubclass = "AcDbViewport";
    Viewport() : GeometricEntity("VIEWPORT") {}
    Point3d centerPoint() const { return getPoint({kSubclass, 10}); }
    Status setCenterPoint(const Point3d& p) { return setPoint({kSubclass, 10}, p); }
    double width() const { return getReal({kSubclass, 40}); }
    double height() const { return getReal({kSubclass, 41}); }
    Status setSize(double width, double height);
    void outline(Outline& out, int nesting) const override;
    Status transformBy(const Matrix3d& m) override;
};

// The extents of a block's entities in its own coordinates; invalid when it draws nothing.
Extents blockExtents(const Database& db, ObjectId block);
// The entities of a block (model space, a layout) that pass within aperture of the point, in drawing order.
std::vector<ObjectId> entitiesAtPoint(const Database& db, ObjectId space, const Point3d& point, double aperture);

}  // namespace cad::db
