#include "cad/editor/system_variables.h"

#include <cstdio>

#include "cad/db/annotation.h"
#include "cad/db/arrows.h"
#include "cad/db/block.h"
#include "cad/db/dictionary.h"
#include "cad/db/names.h"
#include "cad/db/styles.h"
#include "cad/db/symbol_table.h"
#include "cad/editor/input_text.h"
#include "cad/editor/session.h"

namespace cad::editor {

namespace {

// A variable of the table: kept in a header variable of the drawing (code is
// the group code of its value) or, without a header name, by the session.
struct VariableRow {
    std::string_view name;
    VariableKind kind;
    std::string_view header;
    int code;
    bool readOnly;
    double number;          // default of integers and reals
    std::string_view text;  // default of texts
};

using K = VariableKind;

// One table for reading and writing. Defaults are those of a metric drawing.
constexpr VariableRow kVariables[] = {
    // integers
    {"INSUNITS", K::Integer, "$INSUNITS", 70, false, 4, ""},
    {"INSUNITSDEFSOURCE", K::Integer, "", 0, false, 4, ""},
    {"INSUNITSDEFTARGET", K::Integer, "", 0, false, 4, ""},
    {"OSMODE", K::Integer, "$OSMODE", 70, false, 0, ""},
    {"TILEMODE", K::Integer, "$TILEMODE", 70, false, 1, ""},
    {"MSLTSCALE", K::Integer, "$MSLTSCALE", 70, false, 1, ""},
    {"PSLTSCALE", K::Integer, "$PSLTSCALE", 70, false, 1, ""},
    {"DIMZIN", K::Integer, "$DIMZIN", 70, false, 8, ""},
    {"DIMASSOC", K::Integer, "$DIMASSOC", 280, false, 2, ""},
    {"LUNITS", K::Integer, "$LUNITS", 70, false, 2, ""},
    {"LUPREC", K::Integer, "$LUPREC", 70, false, 4, ""},
    {"AUNITS", K::Integer, "$AUNITS", 70, false, 0, ""},
    {"AUPREC", K::Integer, "$AUPREC", 70, false, 0, ""},
    {"ANGDIR", K::Integer, "$ANGDIR", 70, false, 0, ""},
    {"ORTHOMODE", K::Integer, "$ORTHOMODE", 70, false, 0, ""},
    {"MIRRTEXT", K::Integer, "$MIRRTEXT", 70, false, 0, ""},
    {"ATTMODE", K::Integer, "$ATTMODE", 70, false, 1, ""},
    {"PDMODE", K::Integer, "$PDMODE", 70, false, 0, ""},
    {"MEASUREMENT", K::Integer, "$MEASUREMENT", 70, false, 1, ""},
    {"CELWEIGHT", K::Integer, "$CELWEIGHT", 370, false, -1, ""},
    {"FILLMODE", K::Integer, "$FILLMODE", 70, false, 1, ""},
    {"PLINEGEN", K::Integer, "$PLINEGEN", 70, false, 0, ""},
    {"USERI1", K::Integer, "$USERI1", 70, false, 0, ""},
    {"USERI2", K::Integer, "$USERI2", 70, false, 0, ""},
    {"USERI3", K::Integer, "$USERI3", 70, false, 0, ""},
    {"USERI4", K::Integer, "$USERI4", 70, false, 0, ""},
    {"USERI5", K::Integer, "$USERI5", 70, false, 0, ""},
    {"ATTREQ", K::Integer, "", 0, false, 1, ""},
    {"ATTDIA", K::Integer, "", 0, false, 0, ""},
    {"FILEDIA", K::Integer, "", 0, false, 0, ""},
    {"CMDDIA", K::Integer, "", 0, false, 0, ""},
    {"CMDECHO", K::Integer, "", 0, false, 1, ""},
    {"EXPERT", K::Integer, "", 0, false, 0, ""},
    {"NOMUTT", K::Integer, "", 0, false, 0, ""},
    {"PICKBOX", K::Integer, "", 0, true, 3, ""},
    {"PICKFIRST", K::Integer, "", 0, false, 1, ""},
    {"PICKADD", K::Integer, "", 0, false, 2, ""},
    {"OSNAPCOORD", K::Integer, "", 0, false, 1, ""},
    {"HIGHLIGHT", K::Integer, "", 0, false, 1, ""},
    {"ERRNO", K::Integer, "", 0, false, 0, ""},
    // reals
    {"LTSCALE", K::Real, "$LTSCALE", 40, false, 1.0, ""},
    {"CELTSCALE", K::Real, "$CELTSCALE", 40, false, 1.0, ""},
    {"TEXTSIZE", K::Real, "$TEXTSIZE", 40, false, 2.5, ""},
    {"DIMSCALE", K::Real, "$DIMSCALE", 40, false, 1.0, ""},
    {"DIMASZ", K::Real, "$DIMASZ", 40, false, 2.5, ""},
    {"DIMTXT", K::Real, "$DIMTXT", 40, false, 2.5, ""},
    {"DIMEXO", K::Real, "$DIMEXO", 40, false, 0.625, ""},
    {"DIMEXE", K::Real, "$DIMEXE", 40, false, 1.25, ""},
    {"DIMGAP", K::Real, "$DIMGAP", 40, false, 0.625, ""},
    {"DIMLFAC", K::Real, "$DIMLFAC", 40, false, 1.0, ""},
    {"PLINEWID", K::Real, "$PLINEWID", 40, false, 0.0, ""},
    {"ANGBASE", K::Real, "$ANGBASE", 50, false, 0.0, ""},
    {"ELEVATION", K::Real, "$ELEVATION", 40, false, 0.0, ""},
    {"THICKNESS", K::Real, "$THICKNESS", 40, false, 0.0, ""},
    {"PDSIZE", K::Real, "$PDSIZE", 40, false, 0.0, ""},
    {"FILLETRAD", K::Real, "$FILLETRAD", 40, false, 0.0, ""},
    {"USERR1", K::Real, "$USERR1", 40, false, 0.0, ""},
    {"USERR2", K::Real, "$USERR2", 40, false, 0.0, ""},
    {"USERR3", K::Real, "$USERR3", 40, false, 0.0, ""},
    {"USERR4", K::Real, "$USERR4", 40, false, 0.0, ""},
    {"USERR5", K::Real, "$USERR5", 40, false, 0.0, ""},
    // texts
    {"CLAYER", K::Text, "$CLAYER", 8, false, 0, "0"},
    {"CELTYPE", K::Text, "$CELTYPE", 6, false, 0, "ByLayer"},
    {"TEXTSTYLE", K::Text, "$TEXTSTYLE", 7, false, 0, "Standard"},
    {"DIMSTYLE", K::Text, "$DIMSTYLE", 2, false, 0, "Standard"},
    {"DIMBLK", K::Text, "$DIMBLK", 1, false, 0, ""},
    {"DIMBLK1", K::Text, "$DIMBLK1", 1, false, 0, ""},
    {"DIMBLK2", K::Text, "$DIMBLK2", 1, false, 0, ""},
    {"DIMLDRBLK", K::Text, "$DIMLDRBLK", 1, false, 0, ""},
    {"DIMTXSTY", K::Text, "$DIMTXSTY", 7, false, 0, "Standard"},
    {"DIMPOST", K::Text, "$DIMPOST", 1, false, 0, ""},
    {"CANNOSCALE", K::Text, "$CANNOSCALE", 1, false, 0, "1:1"},
    {"PROJECTNAME", K::Text, "$PROJECTNAME", 1, false, 0, ""},
    {"HPNAME", K::Text, "", 0, false, 0, "ANSI31"},
    // points
    {"EXTMIN", K::Point, "$EXTMIN", 10, true, 0, ""},
    {"EXTMAX", K::Point, "$EXTMAX", 10, true, 0, ""},
    {"LIMMIN", K::Point, "$LIMMIN", 10, false, 0, ""},
    {"LIMMAX", K::Point, "$LIMMAX", 10, false, 0, ""},
    {"INSBASE", K::Point, "$INSBASE", 10, false, 0, ""},
};

// Variables whose value the session works out (handled by getComputed/setComputed).
struct ComputedRow {
    std::string_view name;
    VariableKind kind;
    bool readOnly;
};
constexpr ComputedRow kComputed[] = {
    {"CECOLOR", K::Text, false},      {"CMLEADERSTYLE", K::Text, false}, {"LASTPOINT", K::Point, false},
    {"UCSORG", K::Point, true},       {"UCSXDIR", K::Point, true},       {"UCSYDIR", K::Point, true},
    {"UCSNAME", K::Text, true},       {"WORLDUCS", K::Integer, true},    {"CVPORT", K::Integer, false},
    {"CTAB", K::Text, false},         {"VIEWCTR", K::Point, true},       {"VIEWSIZE", K::Real, true},
    {"SCREENSIZE", K::Point, true},   {"DWGNAME", K::Text, true},        {"DWGPREFIX", K::Text, true},
    {"DWGTITLED", K::Integer, true},  {"PRODUCT", K::Text, true},        {"PROGRAM", K::Text, true},
    {"PLATFORM", K::Text, true},      {"ACADVER", K::Text, true},
};

const VariableRow* findRow(std::string_view name) {
    for (const VariableRow& row : kVariables) {
        if (equalsIgnoreCase(row.name, name)) return &row;
    }
    return nullptr;
}

const ComputedRow* findComputed(std::string_view name) {
    for (const ComputedRow& row : kComputed) {
        if (equalsIgnoreCase(row.name, name)) return &row;
    }
    return nullptr;
}

Value integerValue(std::int64_t v) {
    return (v >= -32768 && v <= 32767) ? Value::shortInt(static_cast<int>(v)) : Value::longInt(v);
}

Value defaultValue(const VariableRow& row) {
    switch (row.kind) {
        case K::Integer: return integerValue(static_cast<std::int64_t>(row.number));
        case K::Real: return Value::real(row.number);
        case K::Text: return Value::string(std::string(row.text));
        case K::Point: return Value::point({});
    }
    return Value::nil();
}

Value headerValue(const db::Database& db, const VariableRow& row) {
    switch (row.kind) {
        case K::Integer: return integerValue(db.headerInt(row.header, static_cast<std::int64_t>(row.number)));
        case K::Real: return Value::real(db.headerReal(row.header, row.number));
        case K::Text: return Value::string(db.headerString(row.header, row.text));
        case K::Point: return Value::point(db.headerPoint(row.header, {}));
    }
    return Value::nil();
}

bool isInteger(const Value& v) { return v.type == kShort || v.type == kLong; }
bool isPoint(const Value& v) { return (v.type == kPoint3d || v.type == kPoint2d) && std::holds_alternative<db::Point3d>(v.data); }

// The value converted to the variable's kind; false when it is of another type.
bool typedValue(VariableKind kind, const Value& in, Value& out) {
    switch (kind) {
        case K::Integer:
            if (!isInteger(in)) return false;
            out = integerValue(in.integer());
            return true;
        case K::Real:
            if (in.type != kReal && in.type != kAngle && !isInteger(in)) return false;
            out = Value::real(in.realValue());
            return true;
        case K::Text:
            if (!in.isString()) return false;
            out = Value::string(in.text());
            return true;
        case K::Point:
            if (!isPoint(in)) return false;
            out = Value::point(in.pointValue());
            return true;
    }
    return false;
}

// A name a drawing must have a record of before a variable may name it.
bool recordExists(const db::Database& db, db::TableKind kind, std::string_view name) {
    return !db.recordId(kind, name).isNull();
}

void writeHeader(db::Database& db, const VariableRow& row, const Value& value) {
    switch (row.kind) {
        case K::Integer: db.setHeaderInt(row.header, value.integer(), row.code); break;
        case K::Real: db.setHeaderReal(row.header, value.realValue(), row.code); break;
        case K::Text: db.setHeaderString(row.header, value.text(), row.code); break;
        case K::Point: {
            const dxf::Tags* old = db.headerVariable(row.header);
            const bool threeD = !old || old->size() != 2;
            db.setHeaderPoint(row.header, value.pointValue(), threeD);
            break;
        }
    }
}

// Checks a value against what the drawing has; false rejects it.
bool acceptable(db::Database& db, const VariableRow& row, Value& value) {
    const std::string name = upperAscii(row.name);
    if (name == "CLAYER") return recordExists(db, db::TableKind::Layer, value.text());
    if (name == "TEXTSTYLE" || name == "DIMTXSTY") return recordExists(db, db::TableKind::TextStyle, value.text());
    if (name == "DIMSTYLE") return recordExists(db, db::TableKind::DimStyle, value.text());
    if (name == "CELTYPE") {
        return equalsIgnoreCase(value.text(), "ByLayer") || equalsIgnoreCase(value.text(), "ByBlock") ||
               recordExists(db, db::TableKind::Linetype, value.text());
    }
    if (name == "CANNOSCALE") {
        db::ScaleList scales(db);
        const auto scale = scales.find(value.text());
        if (!scale) return false;
        value = Value::string(scale->name);
        return true;
    }
    if (name == "DIMBLK" || name == "DIMBLK1" || name == "DIMBLK2" || name == "DIMLDRBLK") {
        const std::string_view text = trim(value.text());
        if (text.empty() || text == "." || equalsIgnoreCase(text, "_ClosedFilled") ||
            equalsIgnoreCase(text, "ClosedFilled")) {
            value = Value::string("");
            return true;
        }
        // An arrow's block is defined when the variable names it.
        const db::ObjectId block = db::ensureArrowBlock(db, text);
        if (block.isNull()) return false;
        const auto* record = dynamic_cast<const db::SymbolTableRecord*>(db.objectAt(block));
        value = Value::string(record ? record->name() : std::string(text));
        return true;
    }
    if (name == "TILEMODE") return value.integer() == 0 || value.integer() == 1;
    if (name == "INSUNITS" || name == "INSUNITSDEFSOURCE" || name == "INSUNITSDEFTARGET") {
        return value.integer() >= 0 && value.integer() <= 20;
    }
    return true;
}

std::string colorText(std::int64_t index) {
    if (index == 256) return "BYLAYER";
    if (index == 0) return "BYBLOCK";
    return std::to_string(index);
}

std::optional<std::int64_t> colorIndex(std::string_view text) {
    static constexpr std::pair<std::string_view, int> kNames[] = {
        {"BYLAYER", 256}, {"BYBLOCK", 0}, {"RED", 1},  {"YELLOW", 2}, {"GREEN", 3},
        {"CYAN", 4},      {"BLUE", 5},    {"MAGENTA", 6}, {"WHITE", 7},
    };
    for (const auto& [name, index] : kNames) {
        if (equalsIgnoreCase(name, trim(text))) return index;
    }
    const auto number = parseInteger(text);
    if (number && *number >= 0 && *number <= 256) return *number;
    return std::nullopt;
}

// The layout of that name (ACAD_LAYOUT) and its block.
db::ObjectId layoutBlock(const db::Database& db, std::string_view name, std::string* canonical) {
    const auto* layouts = dynamic_cast<const db::Dictionary*>(db.objectAt(db.namedObject("ACAD_LAYOUT")));
    if (!layouts) return {};
    for (const auto& [key, id] : layouts->entries()) {
        const db::DbObject* layout = db.objectAt(id);
        if (!layout || layout->isErased()) continue;
        const std::string layoutName = layout->getString({"AcDbLayout", 1}, key);
        if (!db::sameName(layoutName, name)) continue;
        if (canonical) *canonical = layoutName;
        return layout->getId({"AcDbLayout", 330});
    }
    return {};
}

std::string layoutNameOf(const db::Database& db, db::ObjectId block) {
    const auto* record = dynamic_cast<const db::BlockTableRecord*>(db.objectAt(block));
    const db::DbObject* layout = record ? db.objectAt(record->layoutId()) : nullptr;
    return layout ? layout->getString({"AcDbLayout", 1}, "Layout1") : std::string("Layout1");
}

std::string mleaderStyleName(const db::Database& db) {
    const db::ObjectId style = db.headerId("$CMLEADERSTYLE");
    const auto* styles = dynamic_cast<const db::Dictionary*>(db.objectAt(db.namedObject("ACAD_MLEADERSTYLE")));
    if (!styles || style.isNull()) return "Standard";
    const std::string key = styles->keyOf(style);
    return key.empty() ? "Standard" : key;
}

}  // namespace

bool SystemVariables::exists(std::string_view name) const {
    return findRow(trim(name)) || findComputed(trim(name));
}

bool SystemVariables::isReadOnly(std::string_view name) const {
    if (const VariableRow* row = findRow(trim(name))) return row->readOnly;
    if (const ComputedRow* row = findComputed(trim(name))) return row->readOnly;
    return false;
}

VariableKind SystemVariables::kind(std::string_view name) const {
    if (const VariableRow* row = findRow(trim(name))) return row->kind;
    if (const ComputedRow* row = findComputed(trim(name))) return row->kind;
    return VariableKind::Text;
}

std::vector<std::string> SystemVariables::names() const {
    std::vector<std::string> result;
    for (const VariableRow& row : kVariables) result.emplace_back(row.name);
    for (const ComputedRow& row : kComputed) result.emplace_back(row.name);
    return result;
}

InputStatus SystemVariables::get(std::string_view name, Value& out) {
    const std::string upper = upperAscii(trim(name));
    bool handled = false;
    const InputStatus computed = getComputed(upper, out, handled);
    if (handled) return computed;
    const VariableRow* row = findRow(upper);
    if (!row) return InputStatus::Error;
    const db::Database* db = session_.workingDatabase();
    if (db && !row->header.empty() && db->headerVariable(row->header)) {
        out = headerValue(*db, *row);
        return InputStatus::Normal;
    }
    const auto kept = kept_.find(upper);
    out = kept != kept_.end() ? kept->second : defaultValue(*row);
    return InputStatus::Normal;
}

InputStatus SystemVariables::set(std::string_view name, const Value& value) {
    const std::string upper = upperAscii(trim(name));
    bool handled = false;
    const InputStatus computed = setComputed(upper, value, handled);
    if (handled) return computed;
    const VariableRow* row = findRow(upper);
    if (!row) return InputStatus::Error;
    Value typed;
    if (row->readOnly || !typedValue(row->kind, value, typed)) return InputStatus::Rejected;
    db::Database* db = session_.workingDatabase();
    if (db && !acceptable(*db, *row, typed)) return InputStatus::Rejected;
    if (upper == "TILEMODE" && db) {
        // Paper space is worked in from the layout's own viewport.
        session_.setCurrentViewport(typed.integer() == 0 ? 1 : 2);
    }
    // Dimension variables belong to the drawing, as in CAD programs, even when its header lacks them so far.
    const bool inDrawing = db && !row->header.empty() && (db->headerVariable(row->header) || db::findDimVariable(upper));
    if (inDrawing) {
        writeHeader(*db, *row, typed);
    } else {
        kept_[upper] = typed;
    }
    return InputStatus::Normal;
}

InputStatus SystemVariables::getComputed(const std::string& name, Value& out, bool& handled) {
    handled = findComputed(name) != nullptr;
    if (!handled) return InputStatus::Error;
    const db::Database* db = session_.workingDatabase();
    Editor& editor = session_.editor();
    const Document* document = session_.currentDocument();
    if (name == "PRODUCT" || name == "PROGRAM") {
        out = Value::string("toru");
    } else if (name == "PLATFORM") {
        out = Value::string("Linux");
    } else if (name == "ACADVER") {
        out = Value::string("24.1 toru");
    } else if (name == "SCREENSIZE") {
        out = Value::point({static_cast<double>(kScreenWidth), static_cast<double>(kScreenHeight), 0.0});
    } else if (!db || !document) {
        return InputStatus::Error;
    } else if (name == "CECOLOR") {
        out = Value::string(colorText(db->headerInt("$CECOLOR", 256)));
    } else if (name == "CMLEADERSTYLE") {
        out = Value::string(mleaderStyleName(*db));
    } else if (name == "LASTPOINT") {
        out = Value::point(editor.lastPoint());
    } else if (name == "UCSORG" || name == "UCSXDIR" || name == "UCSYDIR") {
        const Ucs ucs = editor.ucs();
        const db::Vector3d v = name == "UCSORG" ? ucs.origin.asVector() : (name == "UCSXDIR" ? ucs.xAxis : ucs.yAxis);
        out = Value::point({v.x, v.y, v.z});
    } else if (name == "UCSNAME") {
        out = Value::string(db->headerString(session_.inPaperSpace() ? "$PUCSNAME" : "$UCSNAME", ""));
    } else if (name == "WORLDUCS") {
        out = Value::shortInt(editor.ucs().isWorld() ? 1 : 0);
    } else if (name == "CVPORT") {
        out = Value::shortInt(session_.currentViewport());
    } else if (name == "CTAB") {
        out = Value::string(db->headerInt("$TILEMODE", 1) != 0 ? "Model"
                                                                : layoutNameOf(*db, session_.currentLayoutBlock()));
    } else if (name == "VIEWCTR") {
        out = Value::point(editor.worldToUcs(editor.view().center()));
    } else if (name == "VIEWSIZE") {
        out = Value::real(editor.view().height());
    } else if (name == "DWGNAME") {
        out = Value::string(document->name());
    } else if (name == "DWGPREFIX") {
        std::error_code ec;
        std::filesystem::path folder = document->path().empty()
                                           ? std::filesystem::current_path(ec)
                                           : std::filesystem::absolute(document->path(), ec).parent_path();
        std::string text = folder.string();
        if (text.empty() || text.back() != '/') text += '/';
        out = Value::string(text);
    } else if (name == "DWGTITLED") {
        out = Value::shortInt(document->path().empty() ? 0 : 1);
    } else {
        return InputStatus::Error;
    }
    return InputStatus::Normal;
}

InputStatus SystemVariables::setComputed(const std::string& name, const Value& value, bool& handled) {
    const ComputedRow* row = findComputed(name);
    handled = row != nullptr;
    if (!handled) return InputStatus::Error;
    if (row->readOnly) return InputStatus::Rejected;
    db::Database* db = session_.workingDatabase();
    if (!db) return InputStatus::Error;
    if (name == "CECOLOR") {
        const auto index = value.isString() ? colorIndex(value.text())
                                            : (isInteger(value) ? std::optional<std::int64_t>(value.integer()) : std::nullopt);
        if (!index || *index < 0 || *index > 256) return InputStatus::Rejected;
        db->setHeaderInt("$CECOLOR", *index, 62);
        return InputStatus::Normal;
    }
    if (name == "CMLEADERSTYLE") {
        if (!value.isString()) return InputStatus::Rejected;
        const auto* styles = dynamic_cast<const db::Dictionary*>(db->objectAt(db->namedObject("ACAD_MLEADERSTYLE")));
        db::ObjectId style;
        if (!styles || styles->lookup(value.text(), style) != db::Status::Ok) return InputStatus::Rejected;
        db->setHeaderId("$CMLEADERSTYLE", style, 340);
        return InputStatus::Normal;
    }
    if (name == "LASTPOINT") {
        if (!isPoint(value)) return InputStatus::Rejected;
        session_.editor().setLastPoint(value.pointValue());
        return InputStatus::Normal;
    }
    if (name == "CVPORT") {
        if (!isInteger(value) || value.integer() < 1) return InputStatus::Rejected;
        const bool tiled = db->headerInt("$TILEMODE", 1) != 0;
        if (tiled && value.integer() != 2) return InputStatus::Rejected;
        session_.setCurrentViewport(static_cast<int>(value.integer()));
        return InputStatus::Normal;
    }
    if (name == "CTAB") {
        if (!value.isString()) return InputStatus::Rejected;
        if (equalsIgnoreCase(trim(value.text()), "Model")) {
            db->setHeaderInt("$TILEMODE", 1);
            session_.setCurrentViewport(2);
            return InputStatus::Normal;
        }
        const db::ObjectId block = layoutBlock(*db, trim(value.text()), nullptr);
        if (block.isNull()) return InputStatus::Rejected;
        db->setHeaderInt("$TILEMODE", 0);
        session_.setCurrentLayoutBlock(block);
        session_.setCurrentViewport(1);
        return InputStatus::Normal;
    }
    return InputStatus::Rejected;
}

std::string displayValue(const Value& value) {
    char buffer[128];
    switch (value.type) {
        case kShort:
        case kLong: return std::to_string(value.integer());
        case kReal:
            std::snprintf(buffer, sizeof buffer, "%.4f", value.realValue());
            return buffer;
        case kPoint2d:
        case kPoint3d: {
            const db::Point3d& p = value.pointValue();
            std::snprintf(buffer, sizeof buffer, "%.4f,%.4f,%.4f", p.x, p.y, p.z);
            return buffer;
        }
        default: break;
    }
    return value.isString() ? "\"" + value.text() + "\"" : std::string("nil");
}

}  // namespace cad::editor
