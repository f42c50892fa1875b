// MOVE, ERASE, -LAYER, UCS and SETVAR.
#include <cmath>
#include <cstdio>

#include "cad/db/layer.h"
#include "cad/db/names.h"
#include "cad/db/symbol_table.h"
#include "cad/editor/host_command_support.h"
#include "cad/editor/selection_filter.h"

namespace cad::editor::detail {

namespace {

// Applies a change to each selected entity open for write; reports those on locked layers.
template <class Change>
void changeEach(CommandContext& context, const SelectionSet& set, Change change) {
    // Entities that fail to open for any other reason are skipped without a message. The count
    // picks the verb, so 1 gives "1 was" and 3 gives "3 were".
    int locked = 0;
    for (std::size_t i = 0; i < set.length(); ++i) {
        db::ObjectPtr<db::Entity> entity;
        const db::Status status = db::openObject(entity, set.name(i), db::OpenMode::ForWrite);
        if (status == db::Status::OnLockedLayer) {
            ++locked;
            continue;
        }
        if (status == db::Status::Ok) change(*entity);
    }
    if (locked > 0) context.editor.print("\n" + std::to_string(locked) + (locked == 1 ? " was" : " were") + " on a locked layer.");
}

// ---------------------------------------------------------------------- MOVE

void moveCommand(Session& session) {
    // When no command context can be had, the command ends without doing anything.
    auto context = commandContext(session);
    if (!context) return;
    Editor& editor = context->editor;
    SelectionSet set;
    // Any selection status other than Normal ends the command with nothing changed.
    if (selectObjects(*context, set) != InputStatus::Normal) return;
    db::Point3d base;
    // Typing the Displacement keyword makes the getPoint below return Keyword.
    editor.initGet(0, "Displacement");
    // There are two routes. A point leads to a second-point prompt. Enter or the keyword leads to
    // a prompt where the displacement is typed directly.
    InputStatus status = editor.getPoint("\nSpecify base point or [Displacement] <Displacement>: ", base);
    db::Vector3d displacement;
    if (status == InputStatus::Normal) {
        db::Point3d second;
        status = editor.getPoint("\nSpecify second point or <use first point as displacement>: ", base, second);
        // Enter at the second prompt uses the base point's own coordinates as the displacement:
        // base (2,3,0) moves everything by (2,3,0).
        if (status == InputStatus::None) displacement = base.asVector();
        else if (status == InputStatus::Normal) displacement = second - base;
        else return;
    } else if (status == InputStatus::None || status == InputStatus::Keyword) {
        db::Point3d typed;
        status = editor.getPoint("\nSpecify displacement <0.0000, 0.0000, 0.0000>: ", typed);
        // Enter here leaves displacement as constructed, and it is still applied. Cancel ends the
        // command.
        if (status == InputStatus::Normal) displacement = typed.asVector();
        else if (status != InputStatus::None) return;
    } else {
        return;
    }
    // The displacement is typed in UCS terms. vectorToWorld turns it into a world vector before
    // the translation is built, so a rotated UCS moves entities along its own axes.
    const db::Matrix3d move = db::Matrix3d::translation(editor.ucs().vectorToWorld(displacement));
    changeEach(*context, set, [&](db::Entity& entity) { entity.transformBy(move); });
}

// --------------------------------------------------------------------- ERASE

void eraseCommand(Session& session) {
    auto context = commandContext(session);
    if (!context) return;
    SelectionSet set;
    if (selectObjects(*context, set) != InputStatus::Normal) return;
    // Entities on locked layers are counted and reported by changeEach, and they are not erased.
    changeEach(*context, set, [](db::Entity& entity) { entity.erase(); });
}

// -------------------------------------------------------------------- -LAYER

std::vector<std::string> nameList(std::string_view text) {
    std::vector<std::string> names;
    std::size_t start = 0;
    // Splits at commas, trims each name and drops empty ones: "A, ,B," gives {"A","B"}. The <=
    // test lets a trailing comma run one more pass, and that pass yields an empty name that is
    // dropped.
    while (start <= text.size()) {
        const std::size_t end = text.find(',', start);
        const std::string_view name = trim(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (!name.empty()) names.emplace_back(name);
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return names;
}

// The layers a name list (with wildcards) names; reports names that match none.
std::vector<db::ObjectId> layersNamed(CommandContext& context, std::string_view list) {
    std::vector<db::ObjectId> result;
    // Without a layer table the result is empty and nothing is printed.
    const auto* table = dynamic_cast<const db::SymbolTable*>(context.db.objectAt(context.db.layerTableId()));
    if (!table) return result;
    for (const std::string& pattern : nameList(list)) {
        bool found = false;
        for (const db::ObjectId& id : table->records()) {
            const auto* layer = dynamic_cast<const db::LayerTableRecord*>(context.db.objectAt(id));
            // One pattern can match several layers. A layer matched by two patterns is added once
            // for each pattern.
            if (layer && wildcardMatch(layer->name(), pattern)) {
                result.push_back(id);
                found = true;
            }
        }
        if (!found) context.editor.print("\nNo matching layer names found for \"" + pattern + "\".");
    }
    return result;
}

std::optional<int> colorNumber(std::string_view text) {
    // Names are matched first, trimmed and in any case. Otherwise an integer from 1 to 255 is
    // accepted, and "0" or "256" give nullopt.
    static constexpr std::pair<std::string_view, int> kNames[] = {{"red", 1},  {"yellow", 2},  {"green", 3}, {"cyan", 4},
                                                                  {"blue", 5}, {"magenta", 6}, {"white", 7}};
    for (const auto& [name, index] : kNames) {
        if (equalsIgnoreCase(name, trim(text))) return index;
    }
    const auto number = parseInteger(text);
    if (number && *number >= 1 && *number <= 255) return static_cast<int>(*number);
    return std::nullopt;
}

std::optional<int> lineweightNumber(std::string_view text) {
    static constexpr int kWeights[] = {0, 5, 9, 13, 15, 18, 20, 25, 30, 35, 40, 50, 53, 60, 70, 80, 90, 100, 106, 120, 140, 158, 200, 211};
    const auto mm = parseReal(text);
    if (!mm) return std::nullopt;
    // Millimetres are rounded to hundredths and only listed weights are accepted. "0.25" gives 25,
    // "2.11" gives 211, and "0.26" gives nullopt.
    const int hundredths = static_cast<int>(std::lround(*mm * 100));
    for (const int weight : kWeights) {
        if (weight == hundredths) return weight;
    }
    return std::nullopt;
}

// Asks for the layers of a change ("<current>" on Enter) and applies it.
template <class Change>
void changeLayers(CommandContext& context, const std::string& prompt, Change change) {
    Editor& editor = context.editor;
    // When CLAYER cannot be read, "0" is used.
    const std::string current = editor.stringVar("CLAYER").value_or("0");
    std::string list;
    if (editor.getString(prompt + " <" + current + ">: ", list, true) != InputStatus::Normal) return;
    // Enter on the name list changes only the current layer.
    if (trim(list).empty()) list = current;
    for (const db::ObjectId& id : layersNamed(context, list)) {
        db::ObjectPtr<db::LayerTableRecord> layer;
        // Layers that cannot be opened for write are skipped without a message.
        if (db::openObject(layer, id, db::OpenMode::ForWrite) == db::Status::Ok) change(*layer);
    }
}

std::vector<db::ObjectId> recordsOf(const db::Database& db, db::ObjectId tableId) {
    const auto* table = dynamic_cast<const db::SymbolTable*>(db.objectAt(tableId));
    // Gives an empty list when the id does not lead to a symbol table.
    return table ? table->records() : std::vector<db::ObjectId>{};
}

// Each option answers false when its prompt was cancelled: the command ends.
bool listLayers(CommandContext& context) {
    for (const db::ObjectId& id : recordsOf(context.db, context.db.layerTableId())) {
        const auto* layer = dynamic_cast<const db::LayerTableRecord*>(context.db.objectAt(id));
        if (!layer) continue;
        context.editor.print("\n  " + layer->name() + "  color " + std::to_string(layer->color().index) + "  " +
                             layer->linetype() + (layer->isOff() ? "  off" : "  on") +
                             (layer->isFrozen() ? "  frozen" : "") + (layer->isLocked() ? "  locked" : ""));
    }
    return true;
}

// With make set, ensureLayer creates the layer or finds it. Otherwise the layer must already
// exist. An id that leads to no layer record gets the matching message.
bool makeOrSetLayer(CommandContext& context, bool make) {
    Editor& editor = context.editor;
    const std::string current = editor.stringVar("CLAYER").value_or("0");
    std::string name;
    if (editor.getString(make ? "\nEnter name for new layer (becomes the current layer) <" + current + ">: "
                              : "\nEnter layer name to make current <" + current + ">: ",
                         name, true) != InputStatus::Normal) {
        return false;
    }
    name = std::string(trim(name));
    // Enter keeps the current layer, and the option loop goes on.
    if (name.empty()) return true;
    const db::ObjectId id = make ? ensureLayer(context.db, name) : context.db.recordId(db::TableKind::Layer, name);
    const auto* layer = dynamic_cast<const db::LayerTableRecord*>(context.db.objectAt(id));
    if (!layer) {
        editor.print(make ? "\nInvalid layer name \"" + name + "\"." : "\nCannot find layer \"" + name + "\".");
        return true;
    }
    // A frozen layer is refused before CLAYER is touched.
    if (layer->isFrozen()) {
        editor.print("\nCannot set a frozen layer current.");
        return true;
    }
    // CLAYER takes the record's stored name, not the text as typed.
    editor.setVar("CLAYER", Value::string(layer->name()));
    return true;
}

bool makeLayer(CommandContext& context) { return makeOrSetLayer(context, true); }
bool setLayer(CommandContext& context) { return makeOrSetLayer(context, false); }

// Each name in the comma list is made with ensureLayer, and a null id is reported as invalid. The
// current layer is not changed.
bool newLayers(CommandContext& context) {
    std::string list;
    if (context.editor.getString("\nEnter name list for new layer(s): ", list, true) != InputStatus::Normal) return false;
    for (const std::string& name : nameList(list)) {
        if (ensureLayer(context.db, name).isNull()) context.editor.print("\nInvalid layer name \"" + name + "\".");
    }
    return true;
}

// Always answers true. Cancelling the name-list prompt inside changeLayers only returns to the
// option prompt.
bool switchLayers(CommandContext& context, const std::string& what, void (*change)(db::LayerTableRecord&)) {
    changeLayers(context, "\nEnter name list of layer(s) to " + what, change);
    return true;
}
// These lambdas capture nothing, so they convert to the function pointer that switchLayers takes.
bool turnOn(CommandContext& c) { return switchLayers(c, "turn on", [](db::LayerTableRecord& l) { l.setIsOff(false); }); }
bool turnOff(CommandContext& c) { return switchLayers(c, "turn off", [](db::LayerTableRecord& l) { l.setIsOff(true); }); }
bool thaw(CommandContext& c) { return switchLayers(c, "thaw", [](db::LayerTableRecord& l) { l.setIsFrozen(false); }); }
bool lock(CommandContext& c) { return switchLayers(c, "lock", [](db::LayerTableRecord& l) { l.setIsLocked(true); }); }
bool unlock(CommandContext& c) { return switchLayers(c, "unlock", [](db::LayerTableRecord& l) { l.setIsLocked(false); }); }

bool freeze(CommandContext& context) {
    // CLAYER is read once before any change. The current layer is skipped with a message, compared
    // by sameName.
    const std::string current = context.editor.stringVar("CLAYER").value_or("0");
    changeLayers(context, "\nEnter name list of layer(s) to freeze", [&](db::LayerTableRecord& layer) {
        if (db::sameName(layer.name(), current)) {
            context.editor.print("\nCannot freeze layer \"" + layer.name() + "\".  It is the CURRENT layer.");
            return;
        }
        layer.setIsFrozen(true);
    });
    return true;
}

bool colorLayers(CommandContext& context) {
    std::string text;
    // Cancelling the colour prompt ends -LAYER. An invalid colour only prints a message and
    // returns to the options.
    if (context.editor.getString("\nEnter color name or number (1-255): ", text) != InputStatus::Normal) return false;
    const auto color = colorNumber(text);
    if (!color) {
        context.editor.print("\nInvalid color \"" + text + "\".");
        return true;
    }
    changeLayers(context, "\nEnter name list of layer(s) for color " + std::to_string(*color),
                 [&](db::LayerTableRecord& layer) { layer.setColor(db::Color::fromIndex(*color)); });
    return true;
}

bool linetypeLayers(CommandContext& context) {
    std::string name;
    if (context.editor.getString("\nEnter a loaded linetype name <Continuous>: ", name, true) != InputStatus::Normal) {
        return false;
    }
    name = std::string(trim(name));
    // Enter picks Continuous. The linetype must already be a record in the linetype table.
    if (name.empty()) name = "Continuous";
    const auto* record = dynamic_cast<const db::SymbolTableRecord*>(
        context.db.objectAt(context.db.recordId(db::TableKind::Linetype, name)));
    if (!record) {
        context.editor.print("\nLinetype \"" + name + "\" not found.  Use LINETYPE command to load it.");
        return true;
    }
    // Layers get the record's stored spelling of the linetype name.
    const std::string canonical = record->name();
    changeLayers(context, "\nEnter name list of layer(s) for linetype \"" + canonical + "\"",
                 [&](db::LayerTableRecord& layer) { layer.setLinetype(canonical); });
    return true;
}

bool lineweightLayers(CommandContext& context) {
    std::string text;
    // The prompt later repeats the text as typed, while the layer stores the weight in hundredths
    // of a millimetre.
    if (context.editor.getString("\nEnter lineweight (0.0mm - 2.11mm): ", text) != InputStatus::Normal) return false;
    const auto weight = lineweightNumber(text);
    if (!weight) {
        context.editor.print("\nInvalid lineweight \"" + text + "\".");
        return true;
    }
    changeLayers(context, "\nEnter name list of layers(s) for lineweight " + text + "mm",
                 [&](db::LayerTableRecord& layer) { layer.setLineweight(*weight); });
    return true;
}

// One table row: the keyword serves both as the initGet keyword and as the text offered in the
// prompt, and run is the handler.
struct LayerOption {
    std::string_view keyword;
    bool (*run)(CommandContext&);
};
// The capitals mark abbreviations, which keep similar options apart: "L" gives Ltype, "LW" gives
// LWeight and "LO" gives LOck. "ON" and "OFF" are spelled out in full.
constexpr LayerOption kLayerOptions[] = {
    {"?", listLayers},       {"Make", makeLayer},         {"Set", setLayer},          {"New", newLayers},
    {"ON", turnOn},          {"OFF", turnOff},            {"Color", colorLayers},     {"Ltype", linetypeLayers},
    {"LWeight", lineweightLayers}, {"Freeze", freeze},   {"Thaw", thaw},             {"LOck", lock},
    {"Unlock", unlock},
};

// Options run in a loop until the keyword prompt returns anything other than Normal, or until an
// option answers false.
void layerCommand(Session& session) {
    auto context = commandContext(session);
    if (!context) return;
    Editor& editor = context->editor;
    editor.print("\nCurrent layer:  \"" + editor.stringVar("CLAYER").value_or("0") + "\"");
    std::string keywords;
    std::string offered;
    for (const LayerOption& option : kLayerOptions) {
        // Builds "? Make Set ..." for initGet and "?/Make/Set/..." for the prompt from the same
        // table, so the two always agree.
        keywords += std::string(keywords.empty() ? "" : " ") + std::string(option.keyword);
        offered += std::string(offered.empty() ? "" : "/") + std::string(option.keyword);
    }
    while (true) {
        editor.initGet(0, keywords);
        std::string chosen;
        if (editor.getKeyword("\nEnter an option [" + offered + "]: ", chosen) != InputStatus::Normal) return;
        for (const LayerOption& option : kLayerOptions) {
            // Compares the returned keyword exactly with the table spelling.
            if (chosen == option.keyword && !option.run(*context)) return;
        }
    }
}

// ----------------------------------------------------------------------- UCS

bool axesFromPoints(const Editor& editor, const db::Point3d& origin, const db::Point3d* xPoint,
                    const db::Point3d* yPoint, Ucs& out) {
    // Points are typed in the current UCS and converted to world; the axes are measured from the
    // new origin. The copy starts from the current UCS, so any axis not given is kept.
    const Ucs current = editor.ucs();
    Ucs made = current;
    made.origin = editor.ucsToWorld(origin);
    if (xPoint) made.xAxis = editor.ucsToWorld(*xPoint) - made.origin;
    if (yPoint) made.yAxis = editor.ucsToWorld(*yPoint) - made.origin;
    if (xPoint && !yPoint) {
        // The XY plane stays: Y is turned with X.
        made.yAxis = current.zAxis().cross(made.xAxis);
    }
    // When normalize rejects the axes, out is left unchanged and the caller reports the failure.
    if (!made.normalize()) return false;
    out = made;
    return true;
}

// A UCS point that Enter answers with a default; false when cancelled.
bool pointOrDefault(Editor& editor, const std::string& prompt, const db::Point3d* base, const db::Point3d& fallback,
                    db::Point3d& out) {
    // A base point is passed to getPoint only when one is given.
    const InputStatus status = base ? editor.getPoint(prompt, *base, out) : editor.getPoint(prompt, out);
    if (status == InputStatus::None) out = fallback;
    return status == InputStatus::Normal || status == InputStatus::None;
}

void setMadeUcs(Editor& editor, bool made, const Ucs& ucs) {
    if (!made) {
        editor.print("\nThe points do not define a coordinate system.");
        return;
    }
    // The empty name leaves the new UCS unnamed.
    editor.setUcs(ucs, "");
}

// A point typed at the first prompt: the origin, then optionally the axes.
void ucsFromOrigin(CommandContext& context, const db::Point3d& origin) {
    Editor& editor = context.editor;
    db::Point3d xPoint, yPoint;
    // Enter at the X prompt keeps only the new origin. Cancel at either prompt ends with no
    // change.
    const InputStatus x = editor.getPoint("\nSpecify point on X-axis or <Accept>: ", origin, xPoint);
    if (x == InputStatus::Cancel) return;
    InputStatus y = InputStatus::None;
    // The XY-plane prompt is asked only after an X point.
    if (x == InputStatus::Normal) y = editor.getPoint("\nSpecify point on the XY plane or <Accept>: ", origin, yPoint);
    if (y == InputStatus::Cancel) return;
    Ucs made;
    setMadeUcs(editor,
               axesFromPoints(editor, origin, x == InputStatus::Normal ? &xPoint : nullptr,
                              y == InputStatus::Normal ? &yPoint : nullptr, made),
               made);
}

void ucsWorld(CommandContext& context) { context.editor.setUcs(Ucs{}, ""); }

void ucsOrigin(CommandContext& context) {
    db::Point3d point;
    if (!pointOrDefault(context.editor, "\nSpecify new origin point <0,0,0>: ", nullptr, {}, point)) return;
    Ucs made;
    setMadeUcs(context.editor, axesFromPoints(context.editor, point, nullptr, nullptr, made), made);
}

void ucsThreePoints(CommandContext& context) {
    Editor& editor = context.editor;
    db::Point3d origin, x, y;
    if (!pointOrDefault(editor, "\nSpecify new origin point <0,0,0>: ", nullptr, {}, origin)) return;
    // The defaults lie one unit along X and Y from the origin.
    const db::Point3d xDefault = origin + db::Vector3d{1, 0, 0};
    if (!pointOrDefault(editor, "\nSpecify point on positive portion of X-axis <" + formatPoint(xDefault) + ">: ",
                        &origin, xDefault, x)) {
        return;
    }
    const db::Point3d yDefault = origin + db::Vector3d{0, 1, 0};
    if (!pointOrDefault(editor,
                        "\nSpecify point on positive-Y portion of the UCS XY plane <" + formatPoint(yDefault) + ">: ",
                        &origin, yDefault, y)) {
        return;
    }
    Ucs made;
    setMadeUcs(editor, axesFromPoints(editor, origin, &x, &y, made), made);
}

void ucsRotateZ(CommandContext& context) {
    Editor& editor = context.editor;
    // Angles are in radians, so Enter gives pi/2, which is 90 degrees.
    double angle = db::kPi / 2;
    const InputStatus status = editor.getAngle("\nSpecify rotation angle about Z axis <90>: ", angle);
    if (status == InputStatus::Cancel) return;
    if (status == InputStatus::None) angle = db::kPi / 2;
    Ucs turned = editor.ucs();
    const db::Vector3d x = turned.xAxis, y = turned.yAxis;
    // Turns X and Y within their plane and leaves Z alone. At 90 degrees, X becomes the old Y and
    // Y becomes the old -X.
    turned.xAxis = x * std::cos(angle) + y * std::sin(angle);
    turned.yAxis = y * std::cos(angle) - x * std::sin(angle);
    turned.normalize();
    editor.setUcs(turned, "");
}

// Answers nullopt on cancel or on an empty name, and each caller then ends without a change.
std::optional<std::string> ucsName(Editor& editor, const std::string& prompt) {
    std::string name;
    if (editor.getString(prompt, name, true) != InputStatus::Normal) return std::nullopt;
    name = std::string(trim(name));
    if (name.empty()) return std::nullopt;
    return name;
}

void ucsSave(CommandContext& context) {
    Editor& editor = context.editor;
    const auto name = ucsName(editor, "\nEnter name to save current UCS or [?]: ");
    if (!name) return;
    // The UCS is stored first. Only after a successful save does the current UCS take that name.
    const db::Status status = saveNamedUcs(context.db, *name, editor.ucs());
    if (status != db::Status::Ok) {
        editor.print("\nCannot save UCS \"" + *name + "\": " + db::statusName(status));
        return;
    }
    editor.setUcs(editor.ucs(), *name);
}

void ucsRestore(CommandContext& context) {
    Editor& editor = context.editor;
    const auto name = ucsName(editor, "\nEnter name of UCS to restore or [?]: ");
    if (!name) return;
    Ucs restored;
    // The record lookup gives the stored spelling of the name used below. Both the lookup and
    // readNamedUcs must succeed.
    const auto* record = dynamic_cast<const db::SymbolTableRecord*>(
        context.db.objectAt(context.db.recordId(db::TableKind::Ucs, *name)));
    if (!record || !readNamedUcs(context.db, *name, restored)) {
        editor.print("\nCould not find UCS \"" + *name + "\".");
        return;
    }
    editor.setUcs(restored, record->name());
}

void ucsDelete(CommandContext& context) {
    const auto names = ucsName(context.editor, "\nEnter UCS name(s) to delete <none>: ");
    if (!names) return;
    int deleted = 0;
    // The answer is a comma list with wildcards. Each record is counted at most once, because the
    // pattern loop stops at the first erase. Records that fail to open for write are skipped.
    for (const db::ObjectId& id : recordsOf(context.db, context.db.ucsTableId())) {
        db::ObjectPtr<db::SymbolTableRecord> record;
        if (db::openObject(record, id, db::OpenMode::ForWrite) != db::Status::Ok) continue;
        for (const std::string& pattern : nameList(*names)) {
            if (wildcardMatch(record->name(), pattern) && record->erase() == db::Status::Ok) {
                ++deleted;
                break;
            }
        }
    }
    context.editor.print("\n" + std::to_string(deleted) + " UCS(s) deleted.");
}

void ucsList(CommandContext& context) {
    for (const db::ObjectId& id : recordsOf(context.db, context.db.ucsTableId())) {
        const auto* record = dynamic_cast<const db::SymbolTableRecord*>(context.db.objectAt(id));
        Ucs named;
        if (!record || !readNamedUcs(context.db, record->name(), named)) continue;
        // Prints only the name and origin of each saved UCS that can be read.
        context.editor.print("\n  " + record->name() + "  origin " + formatPoint(named.origin));
    }
}

struct UcsOption {
    std::string_view keyword;
    void (*run)(CommandContext&);
};
constexpr UcsOption kUcsOptions[] = {
    {"Origin", ucsOrigin}, {"3point", ucsThreePoints}, {"Z", ucsRotateZ}, {"Save", ucsSave},
    {"Restore", ucsRestore}, {"Delete", ucsDelete},   {"?", ucsList},    {"World", ucsWorld},
};

void ucsCommand(Session& session) {
    auto context = commandContext(session);
    if (!context) return;
    Editor& editor = context->editor;
    const std::string name = editor.stringVar("UCSNAME").value_or("");
    editor.print("\nCurrent ucs name:  " +
                 (name.empty() ? std::string(editor.ucs().isWorld() ? "*WORLD*" : "*NO NAME*") : name));
    // The keywords match the names in kUcsOptions.
    editor.initGet(0, "Origin 3point Z Save Restore Delete ? World");
    db::Point3d origin;
    const InputStatus status =
        editor.getPoint("\nSpecify origin of UCS or [Origin/3point/Z/Save/Restore/Delete/?/World] <World>: ", origin);
    // Enter gives World, a point starts the origin route, and a keyword is looked up in the table.
    if (status == InputStatus::None) ucsWorld(*context);
    if (status == InputStatus::Normal) ucsFromOrigin(*context, origin);
    if (status != InputStatus::Keyword) return;
    for (const UcsOption& option : kUcsOptions) {
        // The exact comparison depends on editor.input() holding the keyword as spelled in the
        // table.
        if (editor.input() == option.keyword) option.run(*context);
    }
}

// -------------------------------------------------------------------- SETVAR

bool parseVariableValue(const Editor& editor, VariableKind kind, std::string_view text, Value& out) {
    switch (kind) {
        case VariableKind::Integer:
            if (const auto v = parseInteger(text)) {
                // The same ranges as AutoLISP integers: 40000 is stored as a long and 5 as a
                // short.
                out = (*v >= -32768 && *v <= 32767) ? Value::shortInt(static_cast<int>(*v)) : Value::longInt(*v);
                return true;
            }
            return false;
        case VariableKind::Real:
            if (const auto v = parseReal(text)) {
                out = Value::real(*v);
                return true;
            }
            return false;
        case VariableKind::Point:
            // Relative (@) and polar forms are measured from the editor's last point.
            if (const auto p = parsePoint(text, editor.lastPoint())) {
                out = Value::point(*p);
                return true;
            }
            return false;
        case VariableKind::Text: {
            std::string value(trim(text));
            // One pair of surrounding quotes is removed: "\"abc\"" gives abc. A lone " is shorter
            // than two characters and is kept.
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
            out = Value::string(value);
            return true;
        }
    }
    // Reached only for a kind not named in the switch.
    return false;
}

void setvarCommand(Session& session) {
    auto context = commandContext(session);
    if (!context) return;
    Editor& editor = context->editor;
    SystemVariables& variables = session.variables();
    std::string name;
    // A name left in session memory under "setvar.name" is used once and erased. The next SETVAR
    // then prompts again.
    const auto typedAsCommand = session.memory().find("setvar.name");
    if (typedAsCommand != session.memory().end()) {
        name = typedAsCommand->second;
        session.memory().erase(typedAsCommand);
    } else if (editor.getString("\nEnter variable name or [?]: ", name) != InputStatus::Normal || name.empty()) {
        return;
    }
    // Names are matched in upper case. "?" lists every variable whose value can be read.
    name = upperAscii(name);
    if (name == "?") {
        for (const std::string& each : variables.names()) {
            Value value;
            if (variables.get(each, value) == InputStatus::Normal) editor.print("\n" + each + "  " + displayValue(value));
        }
        return;
    }
    if (!variables.exists(name)) {
        editor.print("\nUnknown variable name.  Type SETVAR ? for a list of variables.");
        return;
    }
    Value current;
    // The current value is read for the default shown in the prompt and for the read-only message.
    variables.get(name, current);
    if (variables.isReadOnly(name)) {
        editor.print("\n" + name + " = " + displayValue(current) + " (read only)");
        return;
    }
    const VariableKind kind = variables.kind(name);
    std::string text;
    // The third getString argument is true only for text variables.
    if (editor.getString("\nEnter new value for " + name + " <" + displayValue(current) + ">: ", text,
                         kind == VariableKind::Text) != InputStatus::Normal) {
        return;
    }
    // Enter keeps the current value.
    if (trim(text).empty()) return;
    Value value;
    if (!parseVariableValue(editor, kind, text, value)) {
        editor.print(kind == VariableKind::Integer ? "\nRequires an integer value."
                                                   : (kind == VariableKind::Real ? "\nRequires numeric value." : "\nInvalid value."));
        return;
    }
    // set can still refuse a value that parsed. The message repeats the trimmed text.
    if (variables.set(name, value) != InputStatus::Normal) editor.print("\n" + name + " does not take the value " + std::string(trim(text)) + ".");
}

}  // namespace

void registerModifyCommands(Session& session) {
    CommandStack& commands = session.commands();
    const auto add = [&](std::string_view name, int flags, void (*command)(Session&)) {
        // The command name is passed as both names. The session is captured by reference, so it
        // must outlive the command stack entries.
        commands.addCommand(kHostCommandGroup, name, name, flags, [&session, command] { command(session); });
    };
    add("MOVE", kCommandUsePickSet, moveCommand);
    add("ERASE", kCommandUsePickSet, eraseCommand);
    add("-LAYER", kCommandModal, layerCommand);
    add("UCS", kCommandModal, ucsCommand);
    add("SETVAR", kCommandModal, setvarCommand);
}

}  // namespace cad::editor::detail
