// The host's own commands and what they share.
#include <cmath>
#include <cstdio>

#include "cad/db/block.h"
#include "cad/db/factory.h"
#include "cad/db/layer.h"
#include "cad/db/styles.h"
#include "cad/db/symbol_table.h"
#include "cad/editor/host_command_support.h"

namespace cad::editor {

void registerHostCommands(Session& session) {
    detail::registerDrawCommands(session);
    detail::registerBlockCommands(session);
    detail::registerModifyCommands(session);
    detail::registerFileCommands(session);
}

namespace detail {

// The message goes to the console rather than the editor. The context refers to the current
// document and its database, so it is valid only while that document stays open.
std::optional<CommandContext> commandContext(Session& session) {
    Document* document = session.currentDocument();
    if (!document) {
        session.console().write("\nNo drawing is open.");
        return std::nullopt;
    }
    return CommandContext{session, session.editor(), *document, document->database()};
}

db::ObjectId addEntity(CommandContext& context, std::unique_ptr<db::Entity> entity) {
    if (!entity) return {};
    Editor& editor = context.editor;
    // CLAYER is applied only when that layer exists in the drawing; otherwise the entity keeps the
    // layer it was created with.
    if (const auto layer = editor.stringVar("CLAYER"); layer && !context.db.recordId(db::TableKind::Layer, *layer).isNull()) {
        entity->setLayer(*layer);
    }
    // CELTYPE is applied as given, without checking the linetype table; "ByLayer" in any ASCII
    // case leaves the entity's linetype untouched.
    if (const auto linetype = editor.stringVar("CELTYPE"); linetype && !equalsIgnoreCase(*linetype, "ByLayer")) {
        entity->setLinetype(*linetype);
    }
    // Only BYLAYER, BYBLOCK and integer color indexes are handled; any other CECOLOR text leaves
    // the entity's color as created.
    if (const auto color = editor.stringVar("CECOLOR"); color && !equalsIgnoreCase(*color, "BYLAYER")) {
        if (equalsIgnoreCase(*color, "BYBLOCK")) {
            entity->setColor(db::Color::byBlock());
        } else if (const auto index = parseInteger(*color)) {
            entity->setColorIndex(static_cast<int>(*index));
        }
    }
    db::ObjectPtr<db::BlockTableRecord> space;
    // The entity is appended to the space the session reports as current, opened for writing. A
    // failure to open or to append prints the status and returns the null id.
    db::Status status = db::openObject(space, context.session.currentSpaceId(), db::OpenMode::ForWrite);
    db::ObjectId id;
    if (status == db::Status::Ok) status = space->appendEntity(std::move(entity), &id);
    if (status != db::Status::Ok) {
        editor.print(std::string("\nThe object could not be added: ") + db::statusName(status));
        return {};
    }
    return id;
}

std::string formatNumber(double value) {
    char buffer[64];
    // Always four decimals, so 12.5 becomes "12.5000" and -0.00001 becomes "-0.0000".
    std::snprintf(buffer, sizeof buffer, "%.4f", value);
    return buffer;
}

std::string formatPoint(const db::Point3d& p) {
    return formatNumber(p.x) + "," + formatNumber(p.y) + "," + formatNumber(p.z);
}

std::string formatAngle(double radians) {
    char buffer[64];
    // %g drops trailing zeros and keeps six significant digits, so pi/2 shows "90" and pi/3 shows
    // "60", and 1/3 of a degree in radians shows "0.333333".
    std::snprintf(buffer, sizeof buffer, "%g", db::toDegrees(radians));
    return buffer;
}

double ucsRotation(const Editor& editor) {
    const db::Vector3d x = editor.ucs().xAxis;
    // Only the X and Y components count: an X axis of (0,1,0) gives pi/2, and (1,0,0) gives 0.
    return std::atan2(x.y, x.x);
}

InputStatus selectObjects(CommandContext& context, SelectionSet& out) {
    Editor& editor = context.editor;
    // The pick-first set is used through the "_I" selection; if that does not return Normal, the
    // user is prompted as usual. Clearing it after use keeps a later command from reusing the same
    // set.
    if (!editor.pickFirst().empty() && editor.select(out, "_I") == InputStatus::Normal) {
        editor.clearPickFirst();
        return InputStatus::Normal;
    }
    return editor.select(out);
}

// ------------------------------------------------------------------- texts

namespace {

struct Justification {
    std::string_view keyword;
    db::TextHorzMode horizontal;
    db::TextVertMode vertical;
    std::string_view pointName;
};

// "Middle" uses the Mid horizontal mode on the baseline, while "MC" uses Center and the vertical
// Middle, so the two place text differently even though both prompt for a "middle point".
constexpr Justification kJustifications[] = {
    {"Left", db::TextHorzMode::Left, db::TextVertMode::Base, "start point"},
    {"Center", db::TextHorzMode::Center, db::TextVertMode::Base, "center point"},
    {"Right", db::TextHorzMode::Right, db::TextVertMode::Base, "right endpoint of text baseline"},
    {"Middle", db::TextHorzMode::Mid, db::TextVertMode::Base, "middle point"},
    {"TL", db::TextHorzMode::Left, db::TextVertMode::Top, "top-left point"},
    {"TC", db::TextHorzMode::Center, db::TextVertMode::Top, "top-center point"},
    {"TR", db::TextHorzMode::Right, db::TextVertMode::Top, "top-right point"},
    {"ML", db::TextHorzMode::Left, db::TextVertMode::Middle, "middle-left point"},
    {"MC", db::TextHorzMode::Center, db::TextVertMode::Middle, "middle point"},
    {"MR", db::TextHorzMode::Right, db::TextVertMode::Middle, "middle-right point"},
    {"BL", db::TextHorzMode::Left, db::TextVertMode::Bottom, "bottom-left point"},
    {"BC", db::TextHorzMode::Center, db::TextVertMode::Bottom, "bottom-center point"},
    {"BR", db::TextHorzMode::Right, db::TextVertMode::Bottom, "bottom-right point"},
};

// Gives 0.0 when the name does not resolve to a text-style record; a positive result is a fixed
// height that replaces the height prompt.
double fixedStyleHeight(const db::Database& db, std::string_view style) {
    const auto* record = dynamic_cast<const db::TextStyleTableRecord*>(db.objectAt(db.recordId(db::TableKind::TextStyle, style)));
    return record ? record->textSize() : 0.0;
}

}  // namespace

InputStatus askTextPlacement(CommandContext& context, TextPlacement& out) {
    Editor& editor = context.editor;
    // The style and size start from the TEXTSTYLE and TEXTSIZE variables, falling back to
    // "Standard" and 2.5 when those are unset.
    out.style = editor.stringVar("TEXTSTYLE").value_or("Standard");
    const double size = editor.realVar("TEXTSIZE").value_or(2.5);
    editor.print("\nCurrent text style:  \"" + out.style + "\"  Text height:  " + formatNumber(size) +
                 "  Annotative:  No  Justify:  Left");
    std::string pointName = "start point";
    // The point prompt repeats until a point is given. Style and Justify only change the placement
    // and loop back, and a non-keyword, non-point status ends the function with that status.
    while (true) {
        editor.initGet(0, "Justify Style");
        const InputStatus status = editor.getPoint("\nSpecify " + pointName + " of text or [Justify/Style]: ", out.point);
        if (status == InputStatus::Normal) break;
        if (status != InputStatus::Keyword) return status;
        if (editor.input() == "Style") {
            std::string style;
            // Only Cancel aborts; an empty reply keeps the current style, and an unknown name is
            // reported before the point prompt returns.
            if (editor.getString("\nEnter style name or [?] <" + out.style + ">: ", style) == InputStatus::Cancel) {
                return InputStatus::Cancel;
            }
            if (style.empty()) continue;
            if (context.db.recordId(db::TableKind::TextStyle, style).isNull()) {
                editor.print("\nCannot find text style \"" + style + "\".");
                continue;
            }
            out.style = style;
            // Writing TEXTSTYLE makes the next text command start with this style.
            editor.setVar("TEXTSTYLE", Value::string(style));
            continue;
        }
        // Every keyword other than "Style" is treated as Justify here.
        editor.initGet(0, "Left Center Right Middle TL TC TR ML MC MR BL BC BR");
        std::string keyword;
        const InputStatus chosen =
            editor.getKeyword("\nEnter an option [Left/Center/Right/Middle/TL/TC/TR/ML/MC/MR/BL/BC/BR]: ", keyword);
        // Only Cancel aborts. A keyword that matches no table row leaves the justification
        // unchanged and the loop prompts for the point again.
        if (chosen == InputStatus::Cancel) return chosen;
        for (const Justification& j : kJustifications) {
            if (keyword == j.keyword) {
                out.horizontal = j.horizontal;
                out.vertical = j.vertical;
                pointName = j.pointName;
            }
        }
    }
    const double fixed = fixedStyleHeight(context.db, out.style);
    // A style with a fixed height, say 5.0, sets the height to 5.0 with no prompt and leaves
    // TEXTSIZE unchanged.
    out.height = fixed > 0 ? fixed : size;
    if (fixed <= 0) {
        editor.initGet(kNoZero | kNoNegative);
        const InputStatus status = editor.getDistance("\nSpecify height <" + formatNumber(size) + ">: ", out.height, &out.point);
        // Enter (None) takes the TEXTSIZE default. The insertion point is passed as the base
        // point, and the result is saved back to TEXTSIZE for the next text.
        if (status == InputStatus::None) out.height = size;
        else if (status != InputStatus::Normal) return status;
        editor.setVar("TEXTSIZE", Value::real(out.height));
    }
    // The last rotation is kept as text in the session memory under "text.rotation"; try_emplace
    // stores "0" the first time, so stod always has a value to read.
    const double lastRotation = std::stod(context.session.memory().try_emplace("text.rotation", "0").first->second);
    const InputStatus status =
        editor.getAngle("\nSpecify rotation angle of text <" + formatAngle(lastRotation) + ">: ", out.rotation, &out.point);
    if (status == InputStatus::None) out.rotation = lastRotation;
    else if (status != InputStatus::Normal) return status;
    char remembered[64];
    // %.17g prints enough digits for the double to read back unchanged through stod on the next
    // call.
    std::snprintf(remembered, sizeof remembered, "%.17g", out.rotation);
    context.session.memory()["text.rotation"] = remembered;
    return InputStatus::Normal;
}

void applyTextPlacement(CommandContext& context, db::Text& text, const TextPlacement& placement) {
    const db::Point3d wcs = context.editor.ucsToWorld(placement.point);
    text.setTextStyleName(placement.style);
    text.setHeight(placement.height);
    // The rotation was entered relative to the UCS, so the UCS X-axis angle is added. For example,
    // 0 typed with the UCS X axis pointing along world Y gives pi/2.
    text.setRotation(placement.rotation + ucsRotation(context.editor));
    text.setPosition(wcs);
    // The default Left/Base justification needs only the position. Any other justification also
    // sets the modes and uses the same WCS point as the alignment point.
    if (placement.horizontal != db::TextHorzMode::Left || placement.vertical != db::TextVertMode::Base) {
        text.setHorizontalMode(placement.horizontal);
        text.setVerticalMode(placement.vertical);
        text.setAlignmentPoint(wcs);
    }
}

// ------------------------------------------------------- block placement

InputStatus askPlacement(CommandContext& context, Placement& out) {
    Editor& editor = context.editor;
    bool scaleGiven = false;
    bool rotationGiven = false;
    // Scale and Rotate can be answered before the insertion point; each sets a flag so its prompt
    // is skipped after the point is given.
    while (true) {
        editor.initGet(0, "Scale Rotate");
        const InputStatus status = editor.getPoint("\nSpecify insertion point or [Scale/Rotate]: ", out.point);
        if (status == InputStatus::Normal) break;
        if (status != InputStatus::Keyword) return status;
        if (editor.input() == "Scale") {
            double factor = 1.0;
            editor.initGet(kNoZero);
            const InputStatus s = editor.getReal("\nSpecify scale factor for XYZ axes <1>: ", factor);
            if (s == InputStatus::Cancel) return s;
            // Only a typed factor changes the scale, but the flag is set on any non-cancel reply.
            // Enter therefore keeps the current scale and still skips the X/Y prompts.
            if (s == InputStatus::Normal) out.scale = {factor, factor, factor};
            scaleGiven = true;
        } else {
            const InputStatus s = editor.getAngle("\nSpecify rotation angle <0>: ", out.rotation);
            if (s == InputStatus::Cancel) return s;
            // The flag is set on any non-cancel reply, so the later rotation prompt is skipped.
            rotationGiven = true;
        }
    }
    if (!scaleGiven) {
        double x = 1.0;
        editor.initGet(kNoZero);
        InputStatus s = editor.getReal("\nEnter X scale factor, specify opposite corner, or [Corner/XYZ] <1>: ", x);
        if (s == InputStatus::Cancel) return s;
        // Any non-Normal reply other than Cancel, such as Enter, falls back to 1. The Y default is
        // the X value just chosen.
        if (s != InputStatus::Normal) x = 1.0;
        double y = x;
        editor.initGet(kNoZero);
        s = editor.getReal("\nEnter Y scale factor <use X scale factor>: ", y);
        if (s == InputStatus::Cancel) return s;
        if (s != InputStatus::Normal) y = x;
        // Z takes the X factor: X 2 and Y 3 give a scale of (2,3,2).
        out.scale = {x, y, x};
    }
    if (!rotationGiven) {
        // The insertion point is passed as the base for the angle, and a reply other than Normal
        // or Cancel resets the rotation to 0.
        const InputStatus s = editor.getAngle("\nSpecify rotation angle <0>: ", out.rotation, &out.point);
        if (s == InputStatus::Cancel) return s;
        if (s != InputStatus::Normal) out.rotation = 0.0;
    }
    return InputStatus::Normal;
}

db::ObjectId ensureLayer(db::Database& db, std::string_view name) {
    // An existing layer is returned before validation, so a name already in the table is never
    // rejected here.
    if (const db::ObjectId existing = db.recordId(db::TableKind::Layer, name); !existing.isNull()) return existing;
    if (!db::isValidSymbolName(name)) return {};
    auto record = db::SymbolTableRecord::create(db::TableKind::Layer);
    // Each step (validating the name, creating and naming the record, opening the layer table for
    // write, adding the record) returns the null id on failure, so a non-null result always refers
    // to a layer in the table.
    if (!record || record->setName(name) != db::Status::Ok) return {};
    db::ObjectPtr<db::SymbolTable> table;
    db::ObjectId id;
    if (db::openObject(table, db.layerTableId(), db::OpenMode::ForWrite) != db::Status::Ok) return {};
    if (table->add(std::move(record), &id) != db::Status::Ok) return {};
    return id;
}

}  // namespace detail
}  // namespace cad::editor
