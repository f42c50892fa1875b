// LINE, PLINE, CIRCLE, ARC, TEXT and MTEXT.
#include <cmath>
#include <cstdio>

#include "cad/db/entity_geometry.h"
#include "cad/db/factory.h"
#include "cad/editor/host_command_support.h"

namespace cad::editor::detail {

namespace {

// Below this magnitude a normal's x or y, or the three-point determinant, counts as zero.
constexpr double kTiny = 1e-12;

// True only for a normal along world +Z (x and y both under kTiny, z positive); callers then skip
// setNormal and keep the entity's default normal.
bool isWorldZ(const db::Vector3d& normal) {
    return std::fabs(normal.x) < kTiny && std::fabs(normal.y) < kTiny && normal.z > 0;
}

// The angle in an entity's object coordinate system of a direction given by
// its angle in the UCS XY plane.
double ocsAngle(const Editor& editor, double ucsAngle) {
    // The direction becomes a unit vector in the UCS XY plane, goes to world, and then into the
    // OCS of the UCS Z axis, because arc angles are stored in that OCS. With the world UCS an
    // angle of 1.2 comes back as 1.2.
    const Ucs ucs = editor.ucs();
    const db::Vector3d world = ucs.vectorToWorld({std::cos(ucsAngle), std::sin(ucsAngle), 0.0});
    const db::Vector3d ocs = db::wcsToOcsVector(world, ucs.zAxis());
    return std::atan2(ocs.y, ocs.x);
}

// The angle in radians of the step from `from` to `to` in the XY plane, in (-π, π]; z plays no
// part.
double angleOf(const db::Point3d& from, const db::Point3d& to) { return std::atan2(to.y - from.y, to.x - from.x); }

// The circle through three points of the UCS XY plane; false when they are in line.
bool circleThrough(const db::Point3d& a, const db::Point3d& b, const db::Point3d& c, db::Point3d& center,
                   double& radius) {
    // d is four times the signed area of triangle abc, so near zero means the points are in line.
    // For a=(0,0), b=(2,0), c=(0,2): d = 8, the centre is (1,1) and the radius is √2.
    const double d = 2 * (a.x * (b.y - c.y) + b.x * (c.y - a.y) + c.x * (a.y - b.y));
    if (std::fabs(d) < kTiny) return false;
    const double a2 = a.x * a.x + a.y * a.y;
    const double b2 = b.x * b.x + b.y * b.y;
    const double c2 = c.x * c.x + c.y * c.y;
    // The centre takes a's z: the three points are treated as lying in one UCS plane.
    center = {(a2 * (b.y - c.y) + b2 * (c.y - a.y) + c2 * (a.y - b.y)) / d,
              (a2 * (c.x - b.x) + b2 * (a.x - c.x) + c2 * (b.x - a.x)) / d, a.z};
    radius = std::hypot(a.x - center.x, a.y - center.y);
    return true;
}

// The points come in UCS and are stored in world coordinates; a null id comes back when the entity
// could not be made or added.
db::ObjectId addLine(CommandContext& context, const db::Point3d& from, const db::Point3d& to) {
    auto line = db::createNew<db::Line>("LINE");
    if (!line) return {};
    line->setStartPoint(context.editor.ucsToWorld(from));
    line->setEndPoint(context.editor.ucsToWorld(to));
    return addEntity(context, std::move(line));
}

// The entity is erased only when it opens for write; any other status leaves it as it is.
void eraseEntity(db::ObjectId id) {
    db::ObjectPtr<db::Entity> entity;
    if (db::openObject(entity, id, db::OpenMode::ForWrite) == db::Status::Ok) entity->erase();
}

// ---------------------------------------------------------------------- LINE

void lineCommand(Session& session) {
    // Without a context the command ends before any prompt.
    auto context = commandContext(session);
    if (!context) return;
    Editor& editor = context->editor;
    db::Point3d first;
    // Any status but Normal ends LINE before anything is drawn.
    if (editor.getPoint("\nSpecify first point: ", first) != InputStatus::Normal) return;
    std::vector<db::Point3d> points{first};
    std::vector<db::ObjectId> segments;
    while (true) {
        // Close is offered only from two segments on; with a single segment it would retrace that
        // segment.
        const bool canClose = segments.size() >= 2;
        editor.initGet(0, canClose ? "Close Undo" : "Undo");
        db::Point3d next;
        // points.back() is passed as the base point for this answer.
        const InputStatus status = editor.getPoint(
            canClose ? "\nSpecify next point or [Close/Undo]: " : "\nSpecify next point or [Undo]: ", points.back(), next);
        if (status == InputStatus::Normal) {
            const db::ObjectId id = addLine(*context, points.back(), next);
            // A failed add ends the command; the segments drawn so far stay.
            if (id.isNull()) return;
            segments.push_back(id);
            points.push_back(next);
            continue;
        }
        // Any status other than a point or a keyword ends the command, and every drawn segment
        // stays.
        if (status != InputStatus::Keyword) return;
        // Close draws the segment back to the first point and ends LINE; the result of that add is
        // not checked.
        if (editor.input() == "Close") {
            addLine(*context, points.back(), points.front());
            return;
        }
        // Undo with nothing drawn keeps prompting from the first point.
        if (segments.empty()) {
            editor.print("\nAll segments already undone.");
            continue;
        }
        // Undo erases the last segment and drops its end point, so points always holds one more
        // entry than segments; LASTPOINT moves back to the new last point.
        eraseEntity(segments.back());
        segments.pop_back();
        points.pop_back();
        editor.setLastPoint(points.back());
    }
}

// --------------------------------------------------------------------- PLINE

struct PolylineVertex {
    // Kept in UCS until addPolyline converts all the vertices at once.
    db::Point3d point;  // UCS
    // Bulge of the segment leaving this vertex, 0 for a straight one.
    double bulge = 0.0;
    // These widths apply at the start and end of the segment leaving this vertex.
    double startWidth = 0.0;
    double endWidth = 0.0;
};

// Rotates v counter-clockwise by angle in the XY plane; z is set to 0.
db::Vector3d rotated(const db::Vector3d& v, double angle) {
    return {v.x * std::cos(angle) - v.y * std::sin(angle), v.x * std::sin(angle) + v.y * std::cos(angle), 0.0};
}

// The bulge of an arc from `from` to `to` leaving `from` along `tangent`.
double tangentBulge(const db::Vector3d& tangent, const db::Point3d& from, const db::Point3d& to, double& turn) {
    // turn is the signed angle from the tangent to the chord, positive when the chord lies to the
    // left. A tangential arc turns by twice that, so its bulge, a quarter of the included angle's
    // tangent, is tan(turn/2). Tangent (1,0) and chord (1,1) give turn π/4 and bulge ≈ 0.414, a
    // quarter circle.
    const db::Vector3d chord = to - from;
    const double cross = tangent.x * chord.y - tangent.y * chord.x;
    const double dot = tangent.x * chord.x + tangent.y * chord.y;
    turn = std::atan2(cross, dot);
    return std::tan(turn / 2);
}

// Vertices go from UCS to world to the OCS of the UCS Z axis. Only x and y are kept per vertex, so
// the first vertex's OCS z becomes the elevation.
db::ObjectId addPolyline(CommandContext& context, const std::vector<PolylineVertex>& vertices, bool closed) {
    auto polyline = db::createNew<db::LwPolyline>("LWPOLYLINE");
    if (!polyline) return {};
    const db::Vector3d normal = context.editor.ucs().zAxis();
    std::vector<db::LwVertex> ocsVertices;
    double elevation = 0.0;
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        const db::Point3d ocs = db::wcsToOcsPoint(context.editor.ucsToWorld(vertices[i].point), normal);
        if (i == 0) elevation = ocs.z;
        ocsVertices.push_back({ocs.x, ocs.y, vertices[i].startWidth, vertices[i].endWidth, vertices[i].bulge, 0});
    }
    // The normal is set only when it is not world Z, and the elevation only when it is not zero.
    if (!isWorldZ(normal)) polyline->setNormal(normal);
    if (elevation != 0.0) polyline->setElevation(elevation);
    polyline->setVertices(ocsVertices);
    if (closed) polyline->setClosed(true);
    return addEntity(context, std::move(polyline));
}

// Enter at either prompt keeps the shown value: the start keeps its old width and the end defaults
// to the new start. Only Cancel is passed back; any other status counts as Enter. For example,
// start 0.5, then Enter, then 2 gives start 0.5 and end 2.
InputStatus askWidths(Editor& editor, bool half, double& start, double& end) {
    const std::string what = half ? "half-width" : "width";
    double value = start;
    InputStatus status = editor.getDistance("\nSpecify starting " + what + " <" + formatNumber(start) + ">: ", value);
    if (status == InputStatus::Cancel) return status;
    if (status == InputStatus::Normal) start = value;
    value = start;
    status = editor.getDistance("\nSpecify ending " + what + " <" + formatNumber(start) + ">: ", value);
    if (status == InputStatus::Cancel) return status;
    end = status == InputStatus::Normal ? value : start;
    return InputStatus::Normal;
}

void plineCommand(Session& session) {
    auto context = commandContext(session);
    if (!context) return;
    Editor& editor = context->editor;
    db::Point3d start;
    if (editor.getPoint("\nSpecify start point: ", start) != InputStatus::Normal) return;
    // PLINEWID seeds both widths; the width is 0 when the variable has no real value.
    double width = editor.realVar("PLINEWID").value_or(0.0);
    editor.print("\nCurrent line-width is " + formatNumber(width));
    double startWidth = width;
    double endWidth = width;
    std::vector<PolylineVertex> vertices{{start, 0.0, width, width}};
    // tangents and vertices grow and shrink together, so tangents.back() is the direction at the
    // current end; the first entry, +X, is what an arc or a Length from the start point follows.
    std::vector<db::Vector3d> tangents{{1, 0, 0}};  // the direction leaving each vertex's predecessor
    bool arcMode = false;
    bool closed = false;
    // finish runs once, after the loop. A polyline needs at least two vertices, and the last end
    // width goes to PLINEWID whether or not anything was drawn.
    const auto finish = [&] {
        if (vertices.size() >= 2) addPolyline(*context, vertices, closed);
        editor.setVar("PLINEWID", Value::real(endWidth));
    };
    while (true) {
        // Close is offered from three vertices on, that is, after two segments.
        const bool canClose = vertices.size() >= 3;
        db::Point3d next;
        InputStatus status;
        if (arcMode) {
            // Arc mode offers "CLose" and line mode offers "Close"; both reach the final else
            // below, because no other keyword test matches them.
            editor.initGet(0, canClose ? "CLose Halfwidth Line Undo Width" : "Halfwidth Line Undo Width");
            status = editor.getPoint(canClose ? "\nSpecify endpoint of arc or [CLose/Halfwidth/Line/Undo/Width]: "
                                              : "\nSpecify endpoint of arc or [Halfwidth/Line/Undo/Width]: ",
                                     vertices.back().point, next);
        } else {
            editor.initGet(0, canClose ? "Arc Close Halfwidth Length Undo Width" : "Arc Halfwidth Length Undo Width");
            status = editor.getPoint(canClose ? "\nSpecify next point or [Arc/Close/Halfwidth/Length/Undo/Width]: "
                                              : "\nSpecify next point or [Arc/Halfwidth/Length/Undo/Width]: ",
                                     vertices.back().point, next);
        }
        if (status == InputStatus::Keyword) {
            const std::string keyword = editor.input();
            // Switching modes only changes how the next point is joined; no vertex is added.
            if (keyword == "Arc") { arcMode = true; continue; }
            if (keyword == "Line") { arcMode = false; continue; }
            if (keyword == "Width" || keyword == "Halfwidth") {
                // Cancel at a width prompt ends PLINE, and what was entered is still drawn.
                if (askWidths(editor, keyword == "Halfwidth", startWidth, endWidth) != InputStatus::Normal) break;
                // Half-widths are doubled so that the stored widths are full widths; half-widths
                // 0.5 and 1 become widths 1 and 2.
                if (keyword == "Halfwidth") {
                    startWidth *= 2;
                    endWidth *= 2;
                }
                // The new widths apply at once to the segment leaving the current end vertex.
                vertices.back().startWidth = startWidth;
                vertices.back().endWidth = endWidth;
                continue;
            }
            // Undo drops the last vertex and its tangent and straightens the segment that now ends
            // the polyline; with only the start vertex left it does nothing.
            if (keyword == "Undo") {
                if (vertices.size() > 1) {
                    vertices.pop_back();
                    tangents.pop_back();
                    vertices.back().bulge = 0.0;
                    editor.setLastPoint(vertices.back().point);
                }
                continue;
            }
            // Length continues along the current direction: the last segment's end tangent, or +X
            // at the start. Any status but Normal goes back to the point prompt.
            if (keyword == "Length") {
                double length = 0.0;
                if (editor.getDistance("\nSpecify length of line: ", length) != InputStatus::Normal) continue;
                const db::Vector3d direction = tangents.back().normal();
                next = vertices.back().point + direction * length;
                // From here the length point is added the same way as a picked point.
                status = InputStatus::Normal;
            } else {  // Close / CLose: the last segment back to the start
                // A closing arc takes its bulge from the end tangent. Closing in line mode leaves
                // the bulge at 0, and the closed flag supplies the last straight segment.
                if (arcMode) {
                    double turn = 0.0;
                    vertices.back().bulge = tangentBulge(tangents.back(), vertices.back().point, vertices.front().point, turn);
                }
                closed = true;
                break;
            }
        }
        // Any status other than Normal ends the loop, and what there is gets drawn.
        if (status != InputStatus::Normal) break;
        PolylineVertex& last = vertices.back();
        // In line mode the new tangent is the segment itself. An arc ends on its start tangent
        // turned by twice turn, its included angle: tangent (1,0) with turn π/4 gives an end
        // tangent of (0,1).
        db::Vector3d tangent = next - last.point;
        if (arcMode) {
            double turn = 0.0;
            last.bulge = tangentBulge(tangents.back(), last.point, next, turn);
            tangent = rotated(tangents.back(), 2 * turn);
        }
        // The current widths are written to the segment just finished, and the next segment starts
        // at this end width, so tapers join without a step. Widths 1 then 3 make this segment 1→3
        // and the next one 3→3.
        last.startWidth = startWidth;
        last.endWidth = endWidth;
        startWidth = endWidth;
        vertices.push_back({next, 0.0, startWidth, endWidth});
        tangents.push_back(tangent);
    }
    finish();
}

// -------------------------------------------------------------------- CIRCLE

db::ObjectId addCircle(CommandContext& context, const db::Point3d& center, double radius) {
    // A radius of 0 or less returns a null id, and nothing is added.
    auto circle = db::createNew<db::Circle>("CIRCLE");
    if (!circle || radius <= 0) return {};
    const db::Vector3d normal = context.editor.ucs().zAxis();
    if (!isWorldZ(normal)) circle->setNormal(normal);
    circle->setCenter(context.editor.ucsToWorld(center));
    circle->setRadius(radius);
    return addEntity(context, std::move(circle));
}

void circleCommand(Session& session) {
    auto context = commandContext(session);
    if (!context) return;
    Editor& editor = context->editor;
    // Session memory keeps the last radius as text between runs of CIRCLE.
    auto& memory = session.memory();
    db::Point3d center;
    editor.initGet(0, "3P 2P");
    InputStatus status = editor.getPoint("\nSpecify center point for circle or [3P/2P]: ", center);
    // Both keywords ask for two points on the circle; the second is asked with the first as its
    // base point.
    if (status == InputStatus::Keyword) {
        const bool three = editor.input() == "3P";
        db::Point3d a, b, c;
        if (editor.getPoint("\nSpecify first point on circle: ", a) != InputStatus::Normal) return;
        if (editor.getPoint("\nSpecify second point on circle: ", a, b) != InputStatus::Normal) return;
        double radius = 0.0;
        if (three) {
            if (editor.getPoint("\nSpecify third point on circle: ", b, c) != InputStatus::Normal) return;
            if (!circleThrough(a, b, c, center, radius)) {
                editor.print("\nThe points are in line: no circle passes through them.");
                return;
            }
        } else {
            // With 2P the two points are the ends of a diameter: (0,0) and (4,0) give centre (2,0)
            // and radius 2.
            center = {(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2};
            radius = a.distanceTo(b) / 2;
        }
        addCircle(*context, center, radius);
        return;
    }
    if (status != InputStatus::Normal) return;
    // The remembered radius is the default; it is 0 when none is stored, and then no <default> is
    // shown.
    const double lastRadius = memory.count("circle.radius") ? std::stod(memory["circle.radius"]) : 0.0;
    const std::string defaultText = lastRadius > 0 ? " <" + formatNumber(lastRadius) + ">" : "";
    double radius = lastRadius;
    // The centre is passed as the base point, so a picked point gives the radius as its distance
    // from the centre.
    editor.initGet(kNoZero | kNoNegative, "Diameter");
    status = editor.getDistance("\nSpecify radius of circle or [Diameter]" + defaultText + ": ", radius, &center);
    if (status == InputStatus::Keyword) {
        // The diameter default is twice the remembered radius. The answer is halved whatever
        // status came back, and the checks below decide which radius is used.
        double diameter = 2 * lastRadius;
        editor.initGet(kNoZero | kNoNegative);
        status = editor.getDistance(
            "\nSpecify diameter of circle" + (lastRadius > 0 ? " <" + formatNumber(diameter) + ">" : "") + ": ",
            diameter, &center);
        radius = diameter / 2;
    }
    // Enter (None) takes the remembered radius. A radius of 0 or less, as when nothing was
    // remembered, then ends the command without drawing.
    if (status == InputStatus::None) radius = lastRadius;
    else if (status != InputStatus::Normal) return;
    if (radius <= 0) return;
    // %.17g keeps enough digits for std::stod to read back the same double.
    char remembered[64];
    std::snprintf(remembered, sizeof remembered, "%.17g", radius);
    memory["circle.radius"] = remembered;
    addCircle(*context, center, radius);
}

// ----------------------------------------------------------------------- ARC

// An arc counter-clockwise from start to end about the centre (UCS).
db::ObjectId addArc(CommandContext& context, const db::Point3d& center, const db::Point3d& start,
                    const db::Point3d& end) {
    // The radius comes from the start point; the end point only gives a direction, so it need not
    // lie on the circle.
    const double radius = std::hypot(start.x - center.x, start.y - center.y);
    if (radius <= kTiny) {
        context.editor.print("\nThe arc has no radius.");
        return {};
    }
    auto arc = db::createNew<db::Arc>("ARC");
    if (!arc) return {};
    const db::Vector3d normal = context.editor.ucs().zAxis();
    if (!isWorldZ(normal)) arc->setNormal(normal);
    arc->setCenter(context.editor.ucsToWorld(center));
    arc->setRadius(radius);
    // Both angles are measured in the UCS about the centre, then converted to OCS angles for the
    // entity.
    arc->setStartAngle(ocsAngle(context.editor, angleOf(center, start)));
    arc->setEndAngle(ocsAngle(context.editor, angleOf(center, end)));
    return addEntity(context, std::move(arc));
}

void arcCommand(Session& session) {
    auto context = commandContext(session);
    if (!context) return;
    Editor& editor = context->editor;
    db::Point3d start, second, end, center;
    editor.initGet(0, "Center");
    InputStatus status = editor.getPoint("\nSpecify start point of arc or [Center]: ", start);
    if (status == InputStatus::Keyword) {
        if (editor.getPoint("\nSpecify center point of arc: ", center) != InputStatus::Normal) return;
        // The start and end points are asked with the centre as their base point.
        if (editor.getPoint("\nSpecify start point of arc: ", center, start) != InputStatus::Normal) return;
        if (editor.getPoint("\nSpecify end point of arc: ", center, end) != InputStatus::Normal) return;
        addArc(*context, center, start, end);
        return;
    }
    if (status != InputStatus::Normal) return;
    editor.initGet(0, "Center End");
    // The start point is the base point for the second answer.
    status = editor.getPoint("\nSpecify second point of arc or [Center/End]: ", start, second);
    if (status == InputStatus::Keyword) {
        if (editor.input() == "Center") {
            if (editor.getPoint("\nSpecify center point of arc: ", start, center) != InputStatus::Normal) return;
            if (editor.getPoint("\nSpecify end point of arc: ", center, end) != InputStatus::Normal) return;
        } else {
            // With End, the centre is asked relative to the end point; both branches then draw
            // counter-clockwise from start to end.
            if (editor.getPoint("\nSpecify end point of arc: ", start, end) != InputStatus::Normal) return;
            if (editor.getPoint("\nSpecify center point of arc: ", end, center) != InputStatus::Normal) return;
        }
        addArc(*context, center, start, end);
        return;
    }
    if (status != InputStatus::Normal) return;
    if (editor.getPoint("\nSpecify end point of arc: ", second, end) != InputStatus::Normal) return;
    double radius = 0.0;
    // For three points, the circle through them gives the centre; points in line end the command
    // with a message.
    if (!circleThrough(start, second, end, center, radius)) {
        editor.print("\nThe points are in line: no arc passes through them.");
        return;
    }
    // Counter-clockwise when the second point lies to the left of the chord's way.
    const double turn = (second.x - start.x) * (end.y - second.y) - (second.y - start.y) * (end.x - second.x);
    // turn is the z of the cross product of start→second and second→end, and a positive value is a
    // left turn. The arc is then drawn counter-clockwise as given; otherwise start and end swap so
    // that it still passes through second. For (1,0), (0,1), (-1,0): turn = 2.
    if (turn > 0) addArc(*context, center, start, end);
    else addArc(*context, center, end, start);
}

// ---------------------------------------------------------------------- TEXT

void textCommand(Session& session) {
    auto context = commandContext(session);
    if (!context) return;
    TextPlacement placement;
    // Placement prompts come first; any status but Normal ends TEXT.
    if (askTextPlacement(*context, placement) != InputStatus::Normal) return;
    std::string contents;
    if (context->editor.getString("\nEnter text: ", contents, true) != InputStatus::Normal) return;
    // An empty answer draws nothing.
    if (contents.empty()) return;
    auto text = db::createNew<db::Text>("TEXT");
    if (!text) return;
    applyTextPlacement(*context, *text, placement);
    text->setTextString(contents);
    addEntity(*context, std::move(text));
}

// --------------------------------------------------------------------- MTEXT

constexpr std::string_view kAttachments[] = {"TL", "TC", "TR", "ML", "MC", "MR", "BL", "BC", "BR"};

void mtextCommand(Session& session) {
    auto context = commandContext(session);
    if (!context) return;
    Editor& editor = context->editor;
    // Defaults come from TEXTSTYLE and TEXTSIZE, or else Standard and 2.5.
    std::string style = editor.stringVar("TEXTSTYLE").value_or("Standard");
    double height = editor.realVar("TEXTSIZE").value_or(2.5);
    double rotation = 0.0;
    int attachment = db::MText::kTopLeft;
    editor.print("\nCurrent text style:  \"" + style + "\"  Text height:  " + formatNumber(height) + "  Annotative:  No");
    db::Point3d first, opposite;
    if (editor.getPoint("\nSpecify first corner: ", first) != InputStatus::Normal) return;
    // Only the Width option sets this; otherwise the width comes from the two corners below.
    double width = -1.0;
    while (true) {
        editor.initGet(0, "Height Justify Rotation Style Width");
        // The corner prompt repeats after each option until a corner or a width closes the box.
        const InputStatus status =
            editor.getCorner("\nSpecify opposite corner or [Height/Justify/Rotation/Style/Width]: ", first, opposite);
        if (status == InputStatus::Normal) break;
        // Any status other than a corner or a keyword ends MTEXT.
        if (status != InputStatus::Keyword) return;
        const std::string keyword = editor.input();
        if (keyword == "Height") {
            editor.initGet(kNoZero | kNoNegative);
            double value = height;
            // Only a Normal answer replaces the height.
            if (editor.getDistance("\nSpecify height <" + formatNumber(height) + ">: ", value, &first) == InputStatus::Normal) {
                height = value;
            }
        } else if (keyword == "Rotation") {
            double value = 0.0;
            // Only a Normal answer replaces the rotation.
            if (editor.getAngle("\nSpecify rotation angle <" + formatAngle(rotation) + ">: ", value, &first) == InputStatus::Normal) {
                rotation = value;
            }
        } else if (keyword == "Style") {
            std::string name;
            editor.getString("\nEnter style name <" + style + ">: ", name);
            // A style name is taken only when the drawing's text style table has a record with
            // that name; otherwise the current style stays.
            if (!name.empty() && !context->db.recordId(db::TableKind::TextStyle, name).isNull()) style = name;
        } else if (keyword == "Justify") {
            editor.initGet(0, "TL TC TR ML MC MR BL BC BR");
            std::string value;
            if (editor.getKeyword("\nEnter justification [TL/TC/TR/ML/MC/MR/BL/BC/BR] <TL>: ", value) == InputStatus::Normal) {
                // Attachment numbers run from 1 to 9 in kAttachments order, TL = 1 to BR = 9;
                // Enter or an unmatched value leaves the attachment unchanged.
                for (std::size_t i = 0; i < std::size(kAttachments); ++i) {
                    if (value == kAttachments[i]) attachment = static_cast<int>(i) + 1;
                }
            }
        } else {  // Width: the box ends at that width, no second corner
            editor.initGet(kNoNegative);
            // The width is measured from the first corner. The box then has zero height, and only
            // its width is used below.
            if (editor.getDistance("\nSpecify width: ", width, &first) != InputStatus::Normal) return;
            opposite = {first.x + width, first.y, first.z};
            break;
        }
    }
    std::string contents;
    // Non-empty lines are joined with the MTEXT paragraph code \P; an empty line ends the input,
    // and any status but Normal drops it all.
    while (true) {
        std::string line;
        const InputStatus status = editor.getString("\nMText: ", line, true);
        if (status != InputStatus::Normal) return;
        if (line.empty()) break;
        if (!contents.empty()) contents += "\\P";
        contents += line;
    }
    if (contents.empty()) return;
    const double minX = std::min(first.x, opposite.x), maxX = std::max(first.x, opposite.x);
    const double minY = std::min(first.y, opposite.y), maxY = std::max(first.y, opposite.y);
    // The attachment 1..9 splits into a column (left, centre, right) and a row (top, middle,
    // bottom) of the box. MC = 5 gives column 1 and row 1, so the location is the box centre; z
    // comes from the first corner.
    const int column = (attachment - 1) % 3;
    const int row = (attachment - 1) / 3;
    const db::Point3d location{column == 0 ? minX : (column == 1 ? (minX + maxX) / 2 : maxX),
                               row == 0 ? maxY : (row == 1 ? (minY + maxY) / 2 : minY), first.z};
    auto mtext = db::createNew<db::MText>("MTEXT");
    if (!mtext) return;
    mtext->setLocation(editor.ucsToWorld(location));
    mtext->setTextHeight(height);
    // The box width is the text width, whichever corner lies to the left.
    mtext->setWidth(maxX - minX);
    mtext->setAttachment(attachment);
    mtext->setTextStyleName(style);
    const Ucs ucs = editor.ucs();
    // The rotation is a UCS angle, converted to a world direction vector.
    mtext->setDirection(ucs.vectorToWorld({std::cos(rotation), std::sin(rotation), 0.0}));
    mtext->setContents(contents);
    addEntity(*context, std::move(mtext));
}

}  // namespace

// Each command goes into the host group under the same global and local name. The lambda holds
// session by reference, so the session must outlive these command entries.
void registerDrawCommands(Session& session) {
    CommandStack& commands = session.commands();
    const auto add = [&](std::string_view name, void (*command)(Session&)) {
        commands.addCommand(kHostCommandGroup, name, name, kCommandModal, [&session, command] { command(session); });
    };
    add("LINE", lineCommand);
    add("PLINE", plineCommand);
    add("CIRCLE", circleCommand);
    add("ARC", arcCommand);
    add("TEXT", textCommand);
    add("MTEXT", mtextCommand);
}

}  // namespace cad::editor::detail
