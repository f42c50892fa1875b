#include "cad/db/lin_file.h"

#include <unicode/ucnv.h>

#include <charconv>
#include <cmath>
#include <fstream>
#include <numbers>
#include <optional>
#include <sstream>

#include "cad/db/linetype.h"
#include "cad/db/names.h"
#include "cad/db/source_text.h"
#include "cad/db/symbol_table.h"
#include "cad/db/transaction.h"

namespace cad::db {

namespace {

std::optional<double> parseNumber(std::string_view text) {
    text = trimBlanks(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Splits at the commas that stand outside brackets and quotes.
std::vector<std::string_view> splitFields(std::string_view text) {
    std::vector<std::string_view> fields;
    int depth = 0;
    bool quoted = false;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') quoted = !quoted;
        if (quoted) continue;
        if (c == '[') ++depth;
        if (c == ']') --depth;
        if (c == ',' && depth == 0) {
            fields.push_back(trimBlanks(text.substr(start, i - start)));
            start = i + 1;
        }
    }
    fields.push_back(trimBlanks(text.substr(start)));
    return fields;
}

// A rotation: degrees unless it ends in r (radians) or g (grads).
std::optional<double> parseRotation(std::string_view text) {
    text = trimBlanks(text);
    double toRadians = std::numbers::pi / 180.0;
    if (!text.empty()) {
        const char unit = static_cast<char>(std::tolower(static_cast<unsigned char>(text.back())));
        if (unit == 'd' || unit == 'r' || unit == 'g') {
            text.remove_suffix(1);
            if (unit == 'r') toRadians = 1.0;
            if (unit == 'g') toRadians = std::numbers::pi / 200.0;
        }
    }
    const auto value = parseNumber(text);
    if (!value) return std::nullopt;
    return *value * toRadians;
}

// Reads "[...]" into the dash; returns the error, empty when none.
std::string parseElement(std::string_view text, LinDash& dash) {
    if (text.size() < 2 || text.back() != ']') return "the element \"" + std::string(text) + "\" lacks its closing \"]\"";
    const std::vector<std::string_view> fields = splitFields(text.substr(1, text.size() - 2));
    const std::string_view what = fields[0];
    if (what.empty()) return "an element in brackets without text or shape name";
    if (what.front() == '"') {
        if (what.size() < 2 || what.back() != '"') return "the text " + std::string(what) + " lacks its closing quote";
        dash.kind = LinDash::Kind::Text;
        dash.text = std::string(what.substr(1, what.size() - 2));
    } else {
        dash.kind = LinDash::Kind::Shape;
        dash.text = std::string(what);
    }
    if (fields.size() < 2 || fields[1].empty()) {
        return dash.kind == LinDash::Kind::Text ? "the text element \"" + dash.text + "\" names no text style"
                                                : "the shape element " + dash.text + " names no shape file";
    }
    dash.styleName = std::string(fields[1]);
    for (std::size_t i = 2; i < fields.size(); ++i) {
        const std::string_view field = fields[i];
        const std::size_t equals = field.find('=');
        if (equals == std::string_view::npos) return "\"" + std::string(field) + "\" is not of the form KEY=VALUE";
        const std::string_view key = trimBlanks(field.substr(0, equals));
        const std::string_view value = field.substr(equals + 1);
        const char k = key.size() == 1 ? static_cast<char>(std::toupper(static_cast<unsigned char>(key[0]))) : '?';
        std::optional<double> number;
        switch (k) {
            case 'R': case 'A': case 'U':
                number = parseRotation(value);
                dash.rotationKind = k == 'R' ? LinRotation::Relative : k == 'A' ? LinRotation::Absolute : LinRotation::Upright;
                if (number) dash.rotation = *number;
                break;
            case 'S': number = parseNumber(value); if (number) dash.scale = *number; break;
            case 'X': number = parseNumber(value); if (number) dash.xOffset = *number; break;
            case 'Y': number = parseNumber(value); if (number) dash.yOffset = *number; break;
            default: return "unknown element parameter \"" + std::string(key) + "\" (S, R, A, U, X or Y)";
        }
        if (!number) return "\"" + std::string(value) + "\" is not a number in " + std::string(field);
    }
    return {};
}

// Reads "A,.5,-.25,..." into the definition; returns the error, empty when none.
std::string parsePattern(std::string_view line, LinDefinition& definition) {
    const std::vector<std::string_view> fields = splitFields(line);
    std::size_t first = 0;
    if (!parseNumber(fields[0])) {
        if (fields[0].size() != 1 || std::toupper(static_cast<unsigned char>(fields[0][0])) != 'A') {
            return "the alignment must be A, found \"" + std::string(fields[0]) + "\"";
        }
        definition.alignment = 'A';
        first = 1;
    }
    bool elementAllowed = false;  // an element belongs to the dash before it, one each
    for (std::size_t i = first; i < fields.size(); ++i) {
        const std::string_view field = fields[i];
        if (field.empty()) {
            if (i + 1 == fields.size() && i > first) break;  // a trailing comma
            return "an empty pattern field";
        }
        if (field.front() == '[') {
            if (!elementAllowed) return "the element " + std::string(field) + " does not follow a dash";
            if (const std::string error = parseElement(field, definition.dashes.back()); !error.empty()) return error;
            elementAllowed = false;
            continue;
        }
        const auto length = parseNumber(field);
        if (!length) return "\"" + std::string(field) + "\" is not a dash length";
        LinDash dash;
        dash.length = *length;
        definition.dashes.push_back(std::move(dash));
        elementAllowed = true;
    }
    if (definition.dashes.empty()) return "the pattern of " + definition.name + " has no dashes";
    return {};
}

}  // namespace

const LinDefinition* LinFile::find(std::string_view name) const {
    for (const LinDefinition& d : definitions) {
        if (sameName(d.name, name)) return &d;
    }
    return nullptr;
}

const LinError* LinFile::errorFor(std::string_view name) const {
    for (const LinError& e : errors) {
        if (!e.definition.empty() && sameName(e.definition, name)) return &e;
    }
    return nullptr;
}

LinFile parseLinFile(std::string_view text) {
    LinFile result;
    std::optional<LinDefinition> header;  // seen, waiting for its pattern line
    const auto fail = [&](std::size_t line, std::string_view message, std::string definition) {
        result.errors.push_back({line, lineMessage(line, message), std::move(definition)});
    };
    const auto headerWithoutPattern = [&] {
        if (header) fail(header->line, "the linetype " + header->name + " has no pattern line", header->name);
        header.reset();
    };
    std::size_t lineNo = 0;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line = trimBlanks(text.substr(start, end - start));
        start = end + 1;
        ++lineNo;
        if (line.empty() || line.front() == ';') continue;
        if (line.front() == '*') {
            headerWithoutPattern();
            const std::size_t comma = line.find(',');
            LinDefinition definition;
            definition.name = std::string(trimBlanks(line.substr(1, comma == std::string_view::npos ? line.npos : comma - 1)));
            if (comma != std::string_view::npos) definition.description = std::string(trimBlanks(line.substr(comma + 1)));
            definition.line = lineNo;
            if (definition.name.empty()) {
                fail(lineNo, "a linetype header without a name", {});
                continue;
            }
            header = std::move(definition);
            continue;
        }
        if (!header) {
            fail(lineNo, "a pattern line without a \"*NAME\" header before it", {});
            continue;
        }
        LinDefinition definition = std::move(*header);
        header.reset();
        if (const std::string error = parsePattern(line, definition); !error.empty()) {
            fail(lineNo, error, definition.name);
            continue;
        }
        result.definitions.push_back(std::move(definition));
    }
    headerWithoutPattern();
    return result;
}

namespace {

bool isValidUtf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t extra = 0;
        std::uint32_t min = 0;
        if (c < 0x80) {
            ++i;
            continue;
        }
        if ((c & 0xE0) == 0xC0) extra = 1, min = 0x80;
        else if ((c & 0xF0) == 0xE0) extra = 2, min = 0x800;
        else if ((c & 0xF8) == 0xF0) extra = 3, min = 0x10000;
        else return false;
        if (i + extra >= s.size()) return false;
        std::uint32_t code = c & (0x3F >> extra);
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            code = (code << 6) | (cc & 0x3F);
        }
        if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += extra + 1;
    }
    return true;
}

}  // namespace

std::string decodeTextFile(std::string_view bytes) {
    constexpr std::string_view bom = "\xEF\xBB\xBF";
    if (bytes.substr(0, bom.size()) == bom) bytes.remove_prefix(bom.size());
    if (isValidUtf8(bytes)) return std::string(bytes);
    std::string out(bytes.size() * 3 + 1, '\0');
    UErrorCode error = U_ZERO_ERROR;
    const int32_t n = ucnv_convert("UTF-8", "windows-1250", out.data(), static_cast<int32_t>(out.size()), bytes.data(),
                                   static_cast<int32_t>(bytes.size()), &error);
    if (U_FAILURE(error)) return std::string(bytes);
    out.resize(static_cast<std::size_t>(n));
    return out;
}

namespace {

bool readBytes(const std::filesystem::path& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    out = buffer.str();
    return !in.bad();
}

std::uint16_t le16(std::string_view bytes, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                      (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

}  // namespace

Status findShapeNumber(const std::filesystem::path& shxFile, std::string_view shapeName, int& number) {
    std::string bytes;
    if (!readBytes(shxFile, bytes)) return Status::FileNotFound;
    constexpr std::string_view signature = "AutoCAD-86 shapes ";
    if (bytes.compare(0, signature.size(), signature) != 0) return Status::InvalidInput;
    const std::size_t marker = bytes.find('\x1A');
    if (marker == std::string::npos || marker > 64) return Status::InvalidInput;
    std::size_t pos = marker + 1;
    if (pos + 6 > bytes.size()) return Status::InvalidInput;
    const std::size_t count = le16(bytes, pos + 4);
    pos += 6;
    if (pos + count * 4 > bytes.size()) return Status::InvalidInput;
    // The index (number, byte length) comes first, then the shapes in its order, each named first.
    std::size_t data = pos + count * 4;
    const std::string wanted = foldName(shapeName);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint16_t shapeNumber = le16(bytes, pos + i * 4);
        const std::size_t length = le16(bytes, pos + i * 4 + 2);
        if (data + length > bytes.size()) return Status::InvalidInput;
        const std::string_view shape(bytes.data() + data, length);
        const std::string_view name = shape.substr(0, std::min(shape.find('\0'), shape.size()));
        if (foldName(name) == wanted) {
            number = shapeNumber;
            return Status::Ok;
        }
        data += length;
    }
    return Status::KeyNotFound;
}

namespace {

void say(std::string* why, std::string text) {
    if (why) *why = std::move(text);
}

// A file beside the given one; on a case-sensitive file system the name may differ in case.
std::filesystem::path besideFile(const std::filesystem::path& file, std::string_view name) {
    std::filesystem::path wanted(name);
    if (!wanted.has_extension()) wanted += ".shx";
    const std::filesystem::path folder = file.parent_path().empty() ? "." : file.parent_path();
    const std::filesystem::path exact = folder / wanted.filename();
    std::error_code error;
    if (std::filesystem::exists(exact, error)) return exact;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (sameName(entry.path().filename().string(), wanted.filename().string())) return entry.path();
    }
    return exact;
}

bool sameFontFile(std::string_view a, std::string_view b) {
    std::filesystem::path pa(a), pb(b);
    if (!pa.has_extension()) pa += ".shx";
    if (!pb.has_extension()) pb += ".shx";
    return sameName(pa.filename().string(), pb.filename().string());
}

// The shape-file style of a drawing for a ".shx" file; the null id when it has none.
ObjectId findShapeStyle(const Database& db, std::string_view shxFile) {
    const auto* table = dynamic_cast<const SymbolTable*>(db.objectAt(db.textStyleTableId()));
    if (!table) return {};
    for (const ObjectId& id : table->records()) {
        const auto* style = dynamic_cast<const SymbolTableRecord*>(db.objectAt(id));
        if (style && (style->flags() & 1) && sameFontFile(style->getString(style->field(3)), shxFile)) return id;
    }
    return {};
}

Status readDefinition(const std::filesystem::path& linFile, std::string_view name, LinDefinition& out,
                      std::string* why) {
    std::string bytes;
    if (!readBytes(linFile, bytes)) {
        say(why, "cannot read the linetype file " + linFile.string());
        return Status::FileNotFound;
    }
    const LinFile file = parseLinFile(decodeTextFile(bytes));
    if (const LinError* error = file.errorFor(name)) {
        say(why, linFile.string() + ", " + error->message);
        return Status::InvalidInput;
    }
    const LinDefinition* definition = file.find(name);
    if (!definition) {
        say(why, "the linetype " + std::string(name) + " is not in " + linFile.string());
        return Status::FileNotFound;
    }
    out = *definition;
    return Status::Ok;
}

// What a linetype's elements need from the drawing and the shape files, found
// before anything changes. Shape styles missing from the drawing are listed to be made.
struct ResolvedDashes {
    std::vector<LinetypeDash> dashes;
    std::vector<std::pair<std::size_t, std::string>> shapeStylesToMake;  // dash index, shape file
};

Status resolveDashes(const Database& db, const std::filesystem::path& linFile, const LinDefinition& definition,
                     ResolvedDashes& out, std::string* why) {
    for (const LinDash& source : definition.dashes) {
        LinetypeDash dash;
        dash.length = source.length;
        if (source.kind != LinDash::Kind::Plain) {
            dash.scale = source.scale;
            dash.rotation = source.rotation;
            dash.xOffset = source.xOffset;
            dash.yOffset = source.yOffset;
            if (source.rotationKind == LinRotation::Absolute) dash.flags |= kDashAbsoluteRotation;
            if (source.rotationKind == LinRotation::Upright) dash.flags |= kDashUpright;
        }
        if (source.kind == LinDash::Kind::Text) {
            dash.flags |= kDashText;
            dash.text = source.text;
            dash.styleId = db.recordId(TableKind::TextStyle, source.styleName);
            if (dash.styleId.isNull()) {
                say(why, "the text style " + source.styleName + " that " + definition.name + " uses is not in the drawing");
                return Status::KeyNotFound;
            }
        }
        if (source.kind == LinDash::Kind::Shape) {
            dash.flags |= kDashShape;
            int number = 0;
            if (const auto given = parseNumber(source.text); given && *given == std::floor(*given)) {
                number = static_cast<int>(*given);
            } else {
                const std::filesystem::path shx = besideFile(linFile, source.styleName);
                const Status s = findShapeNumber(shx, source.text, number);
                if (s != Status::Ok) {
                    say(why, "the shape " + source.text + " that " + definition.name + " uses is not found in " + shx.string());
                    return Status::KeyNotFound;
                }
            }
            dash.shapeNumber = number;
            dash.styleId = findShapeStyle(db, source.styleName);
            if (dash.styleId.isNull()) out.shapeStylesToMake.emplace_back(out.dashes.size(), source.styleName);
        }
        out.dashes.push_back(std::move(dash));
    }
    return Status::Ok;
}

// A shape-file style: no name (as CAD programs keep them), the shape flag and the file.
Status addShapeStyle(Database& db, SymbolTable& table, std::string_view shxFile, ObjectId& id) {
    id = findShapeStyle(db, shxFile);
    if (!id.isNull()) return Status::Ok;
    auto style = SymbolTableRecord::create(TableKind::TextStyle);
    if (!style) return Status::NotApplicable;
    style->setString(style->field(2), "");
    style->setFlags(1);
    style->setString(style->field(3), std::filesystem::path(shxFile).filename().string());
    // A record without a name cannot go through the table's name check.
    if (const Status s = db.addObject(std::move(style), table.id(), &id); s != Status::Ok) return s;
    table.attach(id);
    return Status::Ok;
}

Status makeShapeStyles(Database& db, Transaction& tr, ResolvedDashes& resolved) {
    if (resolved.shapeStylesToMake.empty()) return Status::Ok;
    SymbolTable* table = nullptr;
    if (const Status s = tr.getObject(table, db.textStyleTableId(), OpenMode::ForWrite); s != Status::Ok) return s;
    for (const auto& [index, file] : resolved.shapeStylesToMake) {
        if (const Status s = addShapeStyle(db, *table, file, resolved.dashes[index].styleId); s != Status::Ok) return s;
    }
    return Status::Ok;
}

Status writeDefinition(LinetypeTableRecord& record, const LinDefinition& definition,
                       const std::vector<LinetypeDash>& dashes) {
    if (const Status s = record.setDescription(definition.description); s != Status::Ok) return s;
    if (const Status s = record.setAlignment(definition.alignment); s != Status::Ok) return s;
    if (const Status s = record.setDashes(dashes); s != Status::Ok) return s;
    return record.setPatternLength(LinetypeTableRecord::patternLengthOf(dashes));
}

}  // namespace

Status loadLinetype(Database& db, const std::filesystem::path& linFile, std::string_view name, std::string* why) {
    if (!db.recordId(TableKind::Linetype, name).isNull()) {
        say(why, "the linetype " + std::string(name) + " is already in the drawing");
        return Status::DuplicateRecordName;
    }
    LinDefinition definition;
    if (const Status s = readDefinition(linFile, name, definition, why); s != Status::Ok) return s;
    if (!isValidSymbolName(definition.name)) {
        say(why, "\"" + definition.name + "\" is not a valid linetype name");
        return Status::InvalidInput;
    }
    ResolvedDashes resolved;
    if (const Status s = resolveDashes(db, linFile, definition, resolved, why); s != Status::Ok) return s;

    Transaction tr(db);
    if (const Status s = makeShapeStyles(db, tr, resolved); s != Status::Ok) return s;
    auto record = SymbolTableRecord::create(TableKind::Linetype);
    auto* linetype = dynamic_cast<LinetypeTableRecord*>(record.get());
    if (!linetype) return Status::WrongObjectType;
    if (const Status s = linetype->setName(definition.name); s != Status::Ok) return s;
    if (const Status s = writeDefinition(*linetype, definition, resolved.dashes); s != Status::Ok) return s;
    SymbolTable* table = nullptr;
    if (const Status s = tr.getObject(table, db.linetypeTableId(), OpenMode::ForWrite); s != Status::Ok) return s;
    if (const Status s = table->add(std::move(record)); s != Status::Ok) return s;
    return tr.commit();
}

Status reloadLinetype(Database& db, const std::filesystem::path& linFile, std::string_view name, std::string* why) {
    const ObjectId existing = db.recordId(TableKind::Linetype, name);
    if (existing.isNull()) return loadLinetype(db, linFile, name, why);
    LinDefinition definition;
    if (const Status s = readDefinition(linFile, name, definition, why); s != Status::Ok) return s;
    ResolvedDashes resolved;
    if (const Status s = resolveDashes(db, linFile, definition, resolved, why); s != Status::Ok) return s;

    Transaction tr(db);
    if (const Status s = makeShapeStyles(db, tr, resolved); s != Status::Ok) return s;
    LinetypeTableRecord* linetype = nullptr;
    if (const Status s = tr.getObject(linetype, existing, OpenMode::ForWrite); s != Status::Ok) return s;
    if (const Status s = writeDefinition(*linetype, definition, resolved.dashes); s != Status::Ok) return s;
    return tr.commit();
}

}  // namespace cad::db
