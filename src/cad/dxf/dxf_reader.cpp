// DXF reading: the stream is cut into raw objects by section, then the objects
// are made resident with their handles and wired to their owners.
#include <unicode/ucnv.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <unordered_map>

#include "cad/db/block.h"
#include "cad/db/dictionary.h"
#include "cad/db/factory.h"
#include "cad/db/names.h"
#include "cad/db/symbol_table.h"
#include "cad/db/drawing_setup.h"
#include "cad/dxf/dxf_file.h"
#include "cad/dxf/r12_upgrade.h"

namespace cad::dxf {

using db::Database;
using db::DbObject;
using db::ObjectId;
using db::TableKind;

namespace {

// An object as cut from the stream: its type from the group 0 tag that started it, every tag after
// that up to the next group 0, and the reader's line just after the start tag, which each error
// about the object names.
struct RawObject {
    std::string type;
    Tags tags;
    std::size_t line = 0;
};

// Where an object was found in the file; decides its container.
enum class Place { Table, TableRecord, Blocks, Entities, Objects };

// References by handle that can only be resolved once every object is resident. `slot` finds the
// object again in db_; `owner` and `xdict` are 0 when the file gave none. Only objects with
// something to resolve are queued.
struct Pending {
    std::uint32_t slot;
    std::uint64_t owner = 0;
    std::uint64_t xdict = 0;
    std::vector<std::uint64_t> reactors;
    std::size_t line = 0;
};

// Maps a $DWGCODEPAGE value to an ICU converter name, ignoring case: "ansi_1251" becomes
// "windows-1251" and "dos850" becomes "ibm-850". Any other value falls back to "windows-1252".
std::string icuCodepage(std::string_view dwgCodepage) {
    std::string upper(dwgCodepage);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (upper.rfind("ANSI_", 0) == 0) return "windows-" + upper.substr(5);
    if (upper.rfind("DOS", 0) == 0) return "ibm-" + upper.substr(3);
    return "windows-1252";
}

// Decodes the "\U+XXXX" escapes that older files use for characters outside their code page.
std::string decodeUnicodeEscapes(std::string text) {
    // An escape is exactly seven characters: "\U+" and four hex digits. One cut short by the end
    // of the text ends the scan, and the rest is left as it is.
    std::size_t at = text.find("\\U+");
    while (at != std::string::npos) {
        if (at + 7 > text.size()) break;
        unsigned code = 0;
        bool ok = true;
        // Builds the code point from the four digits, so "\U+00E9" gives 0xE9. Any non-hex digit
        // marks the escape as not valid.
        for (std::size_t i = at + 3; i < at + 7; ++i) {
            const char c = text[i];
            code <<= 4;
            if (c >= '0' && c <= '9') code |= unsigned(c - '0');
            else if (c >= 'a' && c <= 'f') code |= unsigned(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') code |= unsigned(c - 'A' + 10);
            else ok = false;
        }
        // Text that only looks like an escape is kept, and the search resumes one character
        // further on.
        if (!ok) {
            at = text.find("\\U+", at + 1);
            continue;
        }
        std::string utf8;
        // Four hex digits reach at most 0xFFFF, so one to three UTF-8 bytes suffice. Example: 0xE9
        // gives 0xC0|3 = 0xC3, then 0x80|0x29 = 0xA9.
        if (code < 0x80) {
            utf8 = char(code);
        } else if (code < 0x800) {
            utf8 = {char(0xC0 | (code >> 6)), char(0x80 | (code & 0x3F))};
        } else {
            utf8 = {char(0xE0 | (code >> 12)), char(0x80 | ((code >> 6) & 0x3F)), char(0x80 | (code & 0x3F))};
        }
        text.replace(at, 7, utf8);
        // The search resumes after the inserted bytes, so a character just produced is never read
        // as the start of a new escape.
        at = text.find("\\U+", at + utf8.size());
    }
    return text;
}

// Turns code-page bytes into UTF-8 with one ICU converter. It owns that converter and closes it on
// destruction, which is why copying is deleted.
class CodepageDecoder {
public:
    // A name ICU cannot open falls back to windows-1252. If `converter_` ends up null, operator()
    // passes bytes through unchanged.
    explicit CodepageDecoder(const std::string& name) {
        UErrorCode error = U_ZERO_ERROR;
        converter_ = ucnv_open(name.c_str(), &error);
        if (U_FAILURE(error)) {
            error = U_ZERO_ERROR;
            converter_ = ucnv_open("windows-1252", &error);
        }
    }
    ~CodepageDecoder() {
        if (converter_) ucnv_close(converter_);
    }
    CodepageDecoder(const CodepageDecoder&) = delete;
    CodepageDecoder& operator=(const CodepageDecoder&) = delete;

    // Text that is pure ASCII is copied as it is. Anything else goes through UTF-16. `wide` gets
    // one unit per input byte plus one. `out` gets three bytes per unit, the most UTF-8 needs for
    // one UTF-16 unit. A negative result length becomes empty text.
    std::string operator()(std::string_view bytes) {
        const bool ascii = std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        std::string text;
        if (ascii || !converter_) {
            text.assign(bytes);
        } else {
            UErrorCode error = U_ZERO_ERROR;
            std::vector<UChar> wide(bytes.size() + 1);
            const int32_t n = ucnv_toUChars(converter_, wide.data(), static_cast<int32_t>(wide.size()), bytes.data(),
                                            static_cast<int32_t>(bytes.size()), &error);
            text.reserve(bytes.size() * 2);
            UErrorCode error2 = U_ZERO_ERROR;
            std::vector<char> out(static_cast<std::size_t>(n) * 3 + 1);
            // A second converter, opened and closed on each call, writes the UTF-16 out as UTF-8.
            UConverter* utf8 = ucnv_open("UTF-8", &error2);
            const int32_t m = ucnv_fromUChars(utf8, out.data(), static_cast<int32_t>(out.size()), wide.data(), n, &error2);
            ucnv_close(utf8);
            text.assign(out.data(), static_cast<std::size_t>(std::max(m, 0)));
        }
        // "\U+" escapes are decoded only after the code-page conversion, so their UTF-8 bytes
        // never pass through the converter.
        return text.find("\\U+") == std::string::npos ? text : decodeUnicodeEscapes(std::move(text));
    }

private:
    UConverter* converter_ = nullptr;
};

// Reads in two phases. The read* methods cut the stream into raw objects held per section. load()
// then reserves the handles found in the file. The build* methods make the objects resident in
// order: tables, blocks, entities, objects. Last, the owners and extension dictionaries named by
// handle are resolved. The order matters: blocks and entities find their BLOCK_RECORD by handle,
// and those records exist only after buildTables.
class Loader {
public:
    explicit Loader(std::string_view text) : reader_(text), db_(std::make_unique<Database>()) {}

    std::unique_ptr<Database> load();

private:
    // Reading the stream.
    Tag expect(int code, std::string_view what);
    RawObject readRaw(const Tag& start);
    void readHeader();
    void readClasses();
    void readTables();
    void readBlocks();
    void readEntities(std::vector<RawObject>& into, std::string_view endMarker);
    void readObjects();
    void readRawSection(const std::string& name);
    void switchDecoder();

    // Building the database.
    ObjectId makeResident(RawObject raw, ObjectId structuralOwner);
    void buildTables();
    void buildBlocks();
    void buildEntities();
    void buildObjects();
    // Adds entities of a block in order, folding attributes and vertices into their parents.
    void addEntityRun(std::vector<RawObject>& run, db::BlockTableRecord* block, ObjectId blockId);
    void resolveReferences();
    db::BlockTableRecord* blockRecordFor(const RawObject& begin, ObjectId& id);
    std::size_t rawObjectCount() const;

    TagReader reader_;
    std::unique_ptr<Database> db_;
    std::unique_ptr<CodepageDecoder> decoder_;
    // Stays "AC1009" until $ACADVER is read. It is compared as a string, which orders correctly
    // because every value is "AC" followed by four digits.
    std::string version_ = "AC1009";

    std::vector<std::pair<RawObject, std::vector<RawObject>>> tables_;  // table head and its records
    struct RawBlock {
        RawObject begin;
        std::vector<RawObject> entities;
        RawObject end;
    };
    std::vector<RawBlock> blocks_;
    std::vector<RawObject> entities_;
    std::vector<RawObject> objects_;
    std::vector<Pending> pending_;
    // Maps each handle the file uses to the line of the object that claimed it. A second claim on
    // the same handle is an error.
    std::unordered_map<std::uint64_t, std::size_t> handleLines_;
    // Reused for every object, so it keeps its capacity from one object to the next.
    Tags scratch_;  // the tags of the object being read
};

// Reads one tag and throws, naming `what`, when the stream ends or the group code differs. Only
// the code is checked; callers check the text themselves.
Tag Loader::expect(int code, std::string_view what) {
    Tag tag;
    if (!reader_.next(tag)) throw DxfError(reader_.line(), "the file ends where " + std::string(what) + " was expected");
    if (tag.code != code) {
        throw DxfError(reader_.line(), "expected " + std::string(what) + ", found group code " + std::to_string(tag.code));
    }
    return tag;
}

// Reads tags up to the next group 0. That tag is pushed back so the caller sees it as the next
// object or section marker.
RawObject Loader::readRaw(const Tag& start) {
    RawObject raw;
    raw.type = start.text();
    raw.line = reader_.line();
    // Tags are read in place into a reused buffer, so each object gets one allocation of its exact size.
    scratch_.clear();
    while (reader_.next(scratch_.emplace_back())) {
        if (scratch_.back().code == 0) {
            reader_.pushBack();
            scratch_.pop_back();
            // The tags are moved out in one exact-size allocation. The moved-from entries in
            // scratch_ are cleared at the next call.
            raw.tags.assign(std::make_move_iterator(scratch_.begin()), std::make_move_iterator(scratch_.end()));
            return raw;
        }
    }
    throw DxfError(reader_.line(), "the file ends inside " + raw.type + " (no EOF)");
}

// From AC1021 on, text is used as read, so the decoder is removed. Earlier versions decode with
// the header's $DWGCODEPAGE, which defaults to ANSI_1252.
void Loader::switchDecoder() {
    if (version_ >= "AC1021") {
        reader_.setDecoder(nullptr);
        return;
    }
    decoder_ = std::make_unique<CodepageDecoder>(icuCodepage(db_->headerString("$DWGCODEPAGE", "ANSI_1252")));
    // The lambda looks up decoder_ at each call, so a later switch replaces the decoder in use.
    // Text read before a switch keeps the decoding that was in force when it was read.
    reader_.setDecoder([this](std::string_view bytes) { return (*decoder_)(bytes); });
}

// Gathers the tags after each group 9 name until the next 9 or 0, then stores them as that
// variable's value.
void Loader::readHeader() {
    Tag tag;
    std::string name;
    Tags values;
    const auto flush = [&] {
        if (name.empty()) return;
        // version_ is set before switchDecoder runs, so the version and the code page read so far
        // both decide the decoder.
        if (name == "$ACADVER" && !values.empty()) version_ = values.front().text();
        db_->setHeaderVariable(name, std::move(values));
        if (name == "$DWGCODEPAGE" || name == "$ACADVER") switchDecoder();
        values.clear();
        name.clear();
    };
    while (reader_.next(tag)) {
        if (tag.code == 0) {
            flush();
            if (tag.text() != "ENDSEC") throw DxfError(reader_.line(), "expected ENDSEC after the header, found " + tag.text());
            return;
        }
        if (tag.code == 9) {
            flush();
            name = tag.text();
            continue;
        }
        // A value before any $ name has no variable to belong to.
        if (name.empty()) throw DxfError(reader_.line(), "a header value without a $ variable name");
        values.push_back(std::move(tag));
    }
    throw DxfError(reader_.line(), "the file ends inside the HEADER section");
}

// Classes are not made resident. Each one is kept as its tag list with the CLASS tag put back at
// the front.
void Loader::readClasses() {
    Tag tag;
    while (reader_.next(tag)) {
        if (tag.code != 0) throw DxfError(reader_.line(), "expected CLASS or ENDSEC");
        if (tag.text() == "ENDSEC") return;
        RawObject raw = readRaw(tag);
        Tags cls{Tag(0, raw.type)};
        cls.insert(cls.end(), raw.tags.begin(), raw.tags.end());
        db_->classes().push_back(std::move(cls));
    }
    throw DxfError(reader_.line(), "the file ends inside the CLASSES section");
}

// Each TABLE head is stored with its records, in file order, for buildTables.
void Loader::readTables() {
    Tag tag;
    while (reader_.next(tag)) {
        if (tag.code != 0) throw DxfError(reader_.line(), "expected TABLE or ENDSEC, found group code " + std::to_string(tag.code));
        if (tag.text() == "ENDSEC") return;
        if (tag.text() != "TABLE") throw DxfError(reader_.line(), "expected TABLE, found " + tag.text());
        RawObject head = readRaw(tag);
        std::vector<RawObject> records;
        while (true) {
            if (!reader_.next(tag)) throw DxfError(reader_.line(), "the file ends inside a table (no ENDTAB)");
            if (tag.code != 0) throw DxfError(reader_.line(), "expected a table record");
            if (tag.text() == "ENDTAB") break;
            // A section marker or EOF before ENDTAB is rejected, rather than read as a record.
            if (tag.text() == "ENDSEC" || tag.text() == "TABLE" || tag.text() == "EOF") {
                throw DxfError(reader_.line(), "table without ENDTAB");
            }
            records.push_back(readRaw(tag));
        }
        tables_.emplace_back(std::move(head), std::move(records));
    }
    throw DxfError(reader_.line(), "the file ends inside the TABLES section");
}

// Stops before `endMarker` or ENDSEC and pushes that tag back, so the caller checks which one
// ended the run.
void Loader::readEntities(std::vector<RawObject>& into, std::string_view endMarker) {
    Tag tag;
    while (reader_.next(tag)) {
        if (tag.code != 0) throw DxfError(reader_.line(), "expected an entity, found group code " + std::to_string(tag.code));
        if (tag.text() == endMarker || tag.text() == "ENDSEC") {
            reader_.pushBack();
            return;
        }
        if (tag.text() == "EOF" || tag.text() == "SECTION") throw DxfError(reader_.line(), "unexpected " + tag.text());
        into.push_back(readRaw(tag));
    }
    throw DxfError(reader_.line(), "the file ends inside a section (no ENDSEC)");
}

// A block ends at ENDSEC as well as at ENDBLK. Then `expect` returns the ENDSEC tag and the text
// check throws.
void Loader::readBlocks() {
    Tag tag;
    while (reader_.next(tag)) {
        if (tag.code != 0) throw DxfError(reader_.line(), "expected BLOCK or ENDSEC");
        if (tag.text() == "ENDSEC") return;
        if (tag.text() != "BLOCK") throw DxfError(reader_.line(), "expected BLOCK, found " + tag.text());
        RawBlock block;
        block.begin = readRaw(tag);
        readEntities(block.entities, "ENDBLK");
        const Tag end = expect(0, "ENDBLK");
        if (end.text() != "ENDBLK") throw DxfError(reader_.line(), "block without ENDBLK");
        // ENDBLK is kept as a raw object because it carries its own handle and owner.
        block.end = readRaw(end);
        blocks_.push_back(std::move(block));
    }
    throw DxfError(reader_.line(), "the file ends inside the BLOCKS section");
}

void Loader::readObjects() {
    Tag tag;
    while (reader_.next(tag)) {
        if (tag.code != 0) throw DxfError(reader_.line(), "expected an object, found group code " + std::to_string(tag.code));
        if (tag.text() == "ENDSEC") return;
        if (tag.text() == "EOF" || tag.text() == "SECTION") throw DxfError(reader_.line(), "unexpected " + tag.text());
        objects_.push_back(readRaw(tag));
    }
    throw DxfError(reader_.line(), "the file ends inside the OBJECTS section");
}

// A section this reader does not know is kept verbatim, as tags in file order.
void Loader::readRawSection(const std::string& name) {
    db::RawSection section{name, {}};
    Tag tag;
    while (reader_.next(tag)) {
        if (tag.code == 0 && tag.text() == "ENDSEC") {
            db_->rawSections().push_back(std::move(section));
            return;
        }
        section.tags.push_back(std::move(tag));
    }
    throw DxfError(reader_.line(), "the file ends inside the " + name + " section");
}

// Group 999 comments are accepted only between sections. A file with no SECTION, or with no EOF,
// is rejected before any object is built.
std::unique_ptr<Database> Loader::load() {
    Tag tag;
    bool sawEof = false;
    bool sawSection = false;
    while (reader_.next(tag)) {
        if (tag.code == 999) continue;  // comments before a section
        if (tag.code != 0) throw DxfError(reader_.line(), "expected SECTION, found group code " + std::to_string(tag.code));
        if (tag.text() == "EOF") {
            sawEof = true;
            break;
        }
        if (tag.text() != "SECTION") throw DxfError(reader_.line(), "expected SECTION, found " + tag.text());
        const std::string name = expect(2, "a section name").text();
        sawSection = true;
        if (name == "HEADER") readHeader();
        else if (name == "CLASSES") readClasses();
        else if (name == "TABLES") readTables();
        else if (name == "BLOCKS") readBlocks();
        else if (name == "ENTITIES") {
            readEntities(entities_, "ENDSEC");
            expect(0, "ENDSEC");
        } else if (name == "OBJECTS") readObjects();
        else readRawSection(name);
    }
    if (!sawSection) throw DxfError(reader_.line(), "not a DXF file: no SECTION found");
    if (!sawEof) throw DxfError(reader_.line(), "the file ends without EOF");

    // Handles present in the file are kept; objects without one get fresh handles after them.
    const auto note = [this](const RawObject& raw) {
        for (const Tag& t : raw.tags) {
            if ((t.code == 5 || (t.code == 105 && raw.type == "DIMSTYLE")) && t.integer() > 0) {
                const auto handle = static_cast<std::uint64_t>(t.integer());
                if (!handleLines_.emplace(handle, raw.line).second) {
                    throw DxfError(raw.line, "handle " + formatHandle(handle) + " of " + raw.type + " is used twice");
                }
                // Handles are reserved up front, so fresh handles handed out during building land
                // after every handle used in the file.
                db_->reserveHandle(handle);
                return;
            }
            if (t.code == 100) return;
        }
    };
    // Example: one table with three records and one block with two entities count 4 + 4 = 8, plus
    // the top-level entities and objects.
    const std::size_t count = rawObjectCount();
    db_->reserveObjects(count);
    handleLines_.reserve(count);
    for (const auto& [head, records] : tables_) {
        note(head);
        for (const RawObject& r : records) note(r);
    }
    for (const RawBlock& b : blocks_) {
        note(b.begin);
        note(b.end);
        for (const RawObject& e : b.entities) note(e);
    }
    for (const RawObject& e : entities_) note(e);
    for (const RawObject& o : objects_) note(o);

    buildTables();
    buildBlocks();
    buildEntities();
    buildObjects();
    resolveReferences();
    // Files older than AC1015 are given subclass markers only after every object is built.
    if (version_ < "AC1015") addSubclassMarkers(*db_);
    try {
        db::completeDrawing(*db_);
    } catch (const db::DrawingStructureError& error) {
        // Errors in the drawing's structure are reported at the last line the reader reached.
        throw DxfError(reader_.line(), error.what());
    }
    return std::move(db_);
}

// Each table counts its head. Each block counts its BLOCK and ENDBLK besides its entities.
std::size_t Loader::rawObjectCount() const {
    std::size_t count = entities_.size() + objects_.size();
    for (const auto& table : tables_) count += 1 + table.second.size();
    for (const RawBlock& block : blocks_) count += 2 + block.entities.size();
    return count;
}

ObjectId Loader::makeResident(RawObject raw, ObjectId structuralOwner) {
    // A BLOCK_RECORD owner means the object lies among a block's entities. It is then created as
    // an entity even if its type is unknown, except TABLE, which is rejected below.
    const bool amongEntities = structuralOwner.objectType() == "BLOCK_RECORD";
    const bool entity = amongEntities && raw.type != "TABLE";
    std::unique_ptr<DbObject> object = db::createObject(raw.type, entity || db::isEntityType(raw.type));
    // A table, dictionary or table record among entities (a file cut at a section's end)
    // would be both an entity of its block and the object it is.
    if (amongEntities && !dynamic_cast<db::Entity*>(object.get())) {
        throw DxfError(raw.line, raw.type + " is not an entity; it cannot lie among the entities of a block");
    }
    Pending pending;
    pending.line = raw.line;
    std::uint64_t handle = 0;
    db::ObjectState& state = object->rawState();
    // The kept tags are compacted in place: raw.tags becomes the object's tags without a copy.
    std::size_t kept = 0;
    bool beforeMarker = true;
    bool ownerSeen = false;
    const int handleCode = raw.type == "DIMSTYLE" ? 105 : 5;
    Tags& tags = raw.tags;
    for (std::size_t i = 0; i < tags.size(); ++i) {
        Tag& t = tags[i];
        if (t.code >= 1000) {
            state.xdata.assign(std::make_move_iterator(tags.begin() + static_cast<std::ptrdiff_t>(i)),
                               std::make_move_iterator(tags.end()));
            break;
        }
        if (t.code == 100) beforeMarker = false;
        // Only the first handle tag is taken. A second one stays among the kept tags.
        if (beforeMarker && t.code == handleCode && handle == 0) {
            handle = static_cast<std::uint64_t>(t.integer());
            continue;
        }
        // Other 102 groups, such as application groups, are kept as ordinary tags.
        if (beforeMarker && t.code == 102 && (t.text() == "{ACAD_XDICTIONARY" || t.text() == "{ACAD_REACTORS")) {
            const bool xdict = t.text() == "{ACAD_XDICTIONARY";
            std::size_t j = i + 1;
            for (; j < tags.size() && !(tags[j].code == 102 && tags[j].text() == "}"); ++j) {
                if (xdict && tags[j].code == 360) pending.xdict = static_cast<std::uint64_t>(tags[j].integer());
                if (!xdict && tags[j].code == 330) pending.reactors.push_back(static_cast<std::uint64_t>(tags[j].integer()));
            }
            // Without a closing "}", the inner loop would have run to the end of the object.
            if (j >= tags.size()) throw DxfError(raw.line, raw.type + ": a 102 group without its closing \"}\"");
            i = j;
            continue;
        }
        if (beforeMarker && t.code == 330 && !ownerSeen) {
            ownerSeen = true;
            pending.owner = static_cast<std::uint64_t>(t.integer());
            continue;
        }
        if (kept != i) tags[kept] = std::move(t);
        ++kept;
    }
    tags.resize(kept);
    // createObject may already have put tags into the state; the file's tags then follow them.
    if (state.tags.empty()) {
        state.tags = std::move(tags);
    } else {
        state.tags.insert(state.tags.end(), std::make_move_iterator(tags.begin()), std::make_move_iterator(tags.end()));
    }
    ObjectId id;
    // A handle of 0 lets addObject choose a fresh one.
    db_->addObject(std::move(object), structuralOwner, &id, handle);
    pending.slot = id.slot();
    // The file's structure names the owner of table records and block entities; attributes,
    // vertices and SEQEND keep the owner their file gives them (some writers name the block).
    const bool child = raw.type == "ATTRIB" || raw.type == "VERTEX" || raw.type == "SEQEND";
    // When the file's structure gives an owner, the owner from the file is dropped. The exception
    // is ATTRIB, VERTEX and SEQEND: they keep the owner from the file when it names an object
    // already resident.
    if (!structuralOwner.isNull() && !(child && !db_->idFromHandle(pending.owner).isNull())) pending.owner = 0;
    if (pending.owner || pending.xdict || !pending.reactors.empty()) pending_.push_back(std::move(pending));
    return id;
}

// Finds each table's kind by its first group 2 name among the nine kinds. Its handle and first 330
// are removed like an object's. The file's owner is only checked against the table's own handle
// and then dropped, so the table gets no owner. Every record must be of the table's record type.
void Loader::buildTables() {
    for (auto& [head, records] : tables_) {
        std::string name;
        for (const Tag& t : head.tags) {
            if (t.code == 2) {
                name = t.text();
                break;
            }
        }
        int kindIndex = -1;
        for (int k = 0; k < 9; ++k) {
            if (db::tableName(db::kAllTables[k]) == name) kindIndex = k;
        }
        if (kindIndex < 0) throw DxfError(head.line, "unknown table \"" + name + "\"");
        const TableKind kind = db::kAllTables[kindIndex];
        if (!db_->tableId(kind).isNull()) throw DxfError(head.line, "the table " + name + " appears twice");

        auto table = std::make_unique<db::SymbolTable>(kind);
        std::uint64_t handle = 0;
        Tags kept;
        std::uint64_t owner = 0;
        bool ownerSeen = false;
        for (Tag& t : head.tags) {
            if (t.code == 5 && handle == 0) {
                handle = static_cast<std::uint64_t>(t.integer());
            } else if (t.code == 330 && !ownerSeen) {
                ownerSeen = true;
                owner = static_cast<std::uint64_t>(t.integer());
            } else {
                kept.push_back(std::move(t));
            }
        }
        if (owner != 0 && owner == handle) throw DxfError(head.line, "TABLE names itself as its owner");
        table->rawState().tags = std::move(kept);
        ObjectId tableId;
        db_->addObject(std::move(table), {}, &tableId, handle);
        db_->setTableId(kind, tableId);
        auto* tableObject = static_cast<db::SymbolTable*>(db_->objectAt(tableId));
        for (RawObject& record : records) {
            if (record.type != db::recordTypeOf(kind)) {
                throw DxfError(record.line, "a " + record.type + " record in the " + name + " table");
            }
            tableObject->attach(makeResident(std::move(record), tableId));
        }
    }
    // Raw objects have been moved out by now; clearing frees what remains of them.
    tables_.clear();
}

// Prefers the record named by the first 330 before the marker of the BLOCK, since buildTables made
// those resident. Otherwise it finds the record by name. It creates the block table when the file
// has none, and the record when the table lacks that name.
db::BlockTableRecord* Loader::blockRecordFor(const RawObject& begin, ObjectId& id) {
    std::string name;
    std::uint64_t owner = 0;
    bool beforeMarker = true;
    for (const Tag& t : begin.tags) {
        if (t.code == 100) beforeMarker = false;
        if (t.code == 2 && name.empty()) name = t.text();
        if (t.code == 330 && beforeMarker && owner == 0) owner = static_cast<std::uint64_t>(t.integer());
    }
    if (owner) {
        id = db_->idFromHandle(owner);
        if (auto* record = dynamic_cast<db::BlockTableRecord*>(db_->objectAt(id))) return record;
    }
    if (db_->blockTableId().isNull()) {
        auto table = std::make_unique<db::SymbolTable>(TableKind::Block);
        table->rawState().tags = {Tag(2, "BLOCK_RECORD"), Tag(100, "AcDbSymbolTable"), Tag(70, 0)};
        ObjectId tableId;
        db_->addObject(std::move(table), {}, &tableId);
        db_->setTableId(TableKind::Block, tableId);
    }
    // R12 names the two spaces "$MODEL_SPACE" and "$PAPER_SPACE".
    if (db::sameName(name, "$MODEL_SPACE")) name = "*Model_Space";
    if (db::sameName(name, "$PAPER_SPACE")) name = "*Paper_Space";
    id = db_->recordId(TableKind::Block, name);
    if (id.isNull()) {
        // Files without a BLOCK_RECORD table (R12) name their blocks only here.
        auto record = db::SymbolTableRecord::create(TableKind::Block);
        record->setName(name);
        auto* table = static_cast<db::SymbolTable*>(db_->objectAt(db_->blockTableId()));
        // A name the table rejects cannot become a record, so the block is refused.
        if (table->addRecord(std::move(record), &id) != db::Status::Ok) {
            throw DxfError(begin.line, "invalid block name \"" + name + "\"");
        }
    }
    return static_cast<db::BlockTableRecord*>(db_->objectAt(id));
}

// A POLYLINE takes the VERTEXes that follow it, and an INSERT the ATTRIBs, plus an optional SEQEND
// as its tail. These children are owned by the parent, and only the parent is attached to the
// block. Example: in [INSERT, ATTRIB, ATTRIB, SEQEND, LINE], the INSERT gets two children and a
// tail, i becomes 3, and the loop goes on at LINE.
void Loader::addEntityRun(std::vector<RawObject>& run, db::BlockTableRecord* block, ObjectId blockId) {
    for (std::size_t i = 0; i < run.size(); ++i) {
        const bool hasChildren = run[i].type == "POLYLINE" || run[i].type == "INSERT";
        const ObjectId entity = makeResident(std::move(run[i]), blockId);
        block->attachEntity(entity);
        if (!hasChildren) continue;
        DbObject* parent = db_->objectAt(entity);
        auto& parentState = parent->rawState();
        // The type comes from the resident object because run[i] has already been moved from.
        const std::string_view childType = parent->dxfType() == "POLYLINE" ? "VERTEX" : "ATTRIB";
        std::size_t j = i + 1;
        for (; j < run.size() && run[j].type == childType; ++j) {
            parentState.children.push_back(makeResident(std::move(run[j]), entity));
        }
        if (j < run.size() && run[j].type == "SEQEND") {
            parentState.tail = makeResident(std::move(run[j]), entity);
            ++j;
        }
        i = j - 1;
    }
}

void Loader::buildBlocks() {
    for (RawBlock& raw : blocks_) {
        ObjectId blockId;
        db::BlockTableRecord* block = blockRecordFor(raw.begin, blockId);
        // A record whose BLOCK marker is already set was given a second definition.
        if (!block->state().head.isNull()) throw DxfError(raw.begin.line, "the block " + block->name() + " is defined twice");
        const ObjectId begin = makeResident(std::move(raw.begin), blockId);
        // R12 spaces were renamed: their BLOCK entity follows the record.
        for (Tag& t : db_->objectAt(begin)->rawState().tags) {
            const bool r12Space = (t.code == 2 || t.code == 3) &&
                                  (db::sameName(t.text(), "$MODEL_SPACE") || db::sameName(t.text(), "$PAPER_SPACE"));
            if (r12Space) t = Tag(t.code, block->name());
        }
        const ObjectId end = makeResident(std::move(raw.end), blockId);
        block->attachMarkers(begin, end);
        addEntityRun(raw.entities, block, blockId);
    }
    blocks_.clear();
}

// The last 67 of an entity decides the space, and only 1 means paper. An owner handle that names
// nothing throws. One that names something other than a block record falls back to the flag's
// space.
void Loader::buildEntities() {
    // Each entity goes to the block its owner handle names; files without owners use the paper space flag.
    std::size_t i = 0;
    while (i < entities_.size()) {
        std::uint64_t owner = 0;
        bool paper = false;
        bool beforeMarker = true;
        for (const Tag& t : entities_[i].tags) {
            if (t.code == 100) beforeMarker = false;
            if (t.code == 330 && beforeMarker && owner == 0) owner = static_cast<std::uint64_t>(t.integer());
            if (t.code == 67) paper = t.integer() == 1;
        }
        ObjectId blockId;
        if (owner) {
            blockId = db_->idFromHandle(owner);
            if (blockId.isNull()) {
                throw DxfError(entities_[i].line, entities_[i].type + ": owner handle " + formatHandle(owner) + " names no object");
            }
        }
        auto* block = dynamic_cast<db::BlockTableRecord*>(db_->objectAt(blockId));
        if (!block) {
            blockId = paper ? db_->paperSpaceId() : db_->modelSpaceId();
            block = dynamic_cast<db::BlockTableRecord*>(db_->objectAt(blockId));
        }
        // A file with entities but no block for that space gets a default BLOCK and ENDBLK pair.
        // blockRecordFor creates the space's record for them.
        if (!block) {
            RawObject begin;
            begin.type = "BLOCK";
            begin.tags = {Tag(100, "AcDbEntity"), Tag(8, "0"), Tag(100, "AcDbBlockBegin"),
                          Tag(2, paper ? "*Paper_Space" : "*Model_Space"), Tag(70, 0), Tag(10, 0.0), Tag(20, 0.0),
                          Tag(30, 0.0), Tag(3, paper ? "*Paper_Space" : "*Model_Space"), Tag(1, "")};
            RawObject end;
            end.type = "ENDBLK";
            end.tags = {Tag(100, "AcDbEntity"), Tag(8, "0"), Tag(100, "AcDbBlockEnd")};
            block = blockRecordFor(begin, blockId);
            block->attachMarkers(makeResident(std::move(begin), blockId), makeResident(std::move(end), blockId));
        }
        // The run of entities (with their attributes and vertices) up to the next top-level entity.
        std::size_t j = i + 1;
        // A VERTEX or ATTRIB run and a SEQEND after a parent go with it, so addEntityRun can fold
        // them into that parent.
        const bool hasChildren = entities_[i].type == "POLYLINE" || entities_[i].type == "INSERT";
        if (hasChildren) {
            while (j < entities_.size() && (entities_[j].type == "VERTEX" || entities_[j].type == "ATTRIB")) ++j;
            if (j < entities_.size() && entities_[j].type == "SEQEND") ++j;
        }
        std::vector<RawObject> run(std::make_move_iterator(entities_.begin() + static_cast<std::ptrdiff_t>(i)),
                                   std::make_move_iterator(entities_.begin() + static_cast<std::ptrdiff_t>(j)));
        addEntityRun(run, block, blockId);
        i = j;
    }
    entities_.clear();
}

// How often the subclass marker occurs in the object (every marker when empty).
std::size_t subclassCount(const RawObject& raw, std::string_view marker) {
    return static_cast<std::size_t>(std::count_if(raw.tags.begin(), raw.tags.end(), [&](const Tag& t) {
        return t.code == 100 && (marker.empty() || t.text() == marker);
    }));
}

// Objects get no owner from structure; their owner comes only from their own 330, resolved later.
// The first object must be a DICTIONARY, and it becomes the root dictionary.
void Loader::buildObjects() {
    bool first = true;
    for (RawObject& raw : objects_) {
        const std::size_t line = raw.line;
        const bool isDictionary = raw.type == "DICTIONARY";
        // An entity here would belong to no block and be lost at the next save.
        if (db::isEntityType(raw.type)) throw DxfError(line, raw.type + " is an entity; it cannot lie among the objects");
        // Entries are read under the dictionary's own subclass; under another marker they
        // would vanish, and the entries the drawing needs be added again at every load.
        if (isDictionary && subclassCount(raw, "AcDbDictionary") != 1 && subclassCount(raw, {}) > 0) {
            throw DxfError(line, "DICTIONARY without its one AcDbDictionary subclass marker");
        }
        const ObjectId id = makeResident(std::move(raw), {});
        if (first) {
            if (!isDictionary) throw DxfError(line, "the OBJECTS section does not begin with the root dictionary");
            db_->setNamedObjectsDictionaryId(id);
            first = false;
        }
    }
    objects_.clear();
}

// An owner or extension dictionary handle that names nothing throws. A reactor that names nothing
// is dropped without an error.
void Loader::resolveReferences() {
    const auto resolve = [this](std::uint64_t handle, std::size_t line, const char* what) {
        const ObjectId id = db_->idFromHandle(handle);
        if (id.isNull()) throw DxfError(line, std::string(what) + " handle " + formatHandle(handle) + " names no object");
        return id;
    };
    for (const Pending& p : pending_) {
        DbObject* object = db_->objectAt(ObjectId(db_.get(), p.slot));
        auto& state = object->rawState();
        if (p.owner != 0) state.owner = resolve(p.owner, p.line, "owner");
        // An object that owns itself is written with no owner and reads back differently.
        if (p.owner != 0 && state.owner == ObjectId(db_.get(), p.slot)) {
            throw DxfError(p.line, object->dxfType() + " names itself as its owner");
        }
        if (p.xdict) state.extensionDictionary = resolve(p.xdict, p.line, "extension dictionary");
        for (const std::uint64_t r : p.reactors) {
            const ObjectId reactor = db_->idFromHandle(r);
            if (!reactor.isNull()) state.reactors.push_back(reactor);
        }
    }
    pending_.clear();
}

}  // namespace

// Each call uses a Loader of its own, which hands over its database once loading is done.
std::unique_ptr<Database> readDxfText(std::string_view text) { return Loader(text).load(); }

// The file is read whole in binary mode, so its bytes reach the decoder without newline
// translation. A file starting with the binary DXF sentinel is rejected before parsing.
std::unique_ptr<Database> readDxf(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path.string());
    std::string text;
    in.seekg(0, std::ios::end);
    const auto size = in.tellg();
    if (size < 0) throw std::runtime_error("cannot read " + path.string());
    text.resize(static_cast<std::size_t>(size));
    in.seekg(0);
    in.read(text.data(), size);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    if (text.rfind("AutoCAD Binary DXF", 0) == 0) throw DxfError(1, "binary DXF is not supported; save the drawing as ASCII DXF");
    auto db = readDxfText(text);
    // The path is stored only after a successful load, so Database::filename() names the file that
    // was read.
    db->setFilename(path);
    return db;
}

}  // namespace cad::dxf
