// DXF writing: sections in the order CAD programs expect, every object with its
// handle, extension dictionary, reactors, owner, kept tags and XDATA.
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <system_error>
#include <unistd.h>

#include "cad/db/block.h"
#include "cad/db/dictionary.h"
#include "cad/db/drawing_setup.h"
#include "cad/db/symbol_table.h"
#include "cad/dxf/dxf_file.h"

namespace cad::dxf {

using db::Database;
using db::DbObject;
using db::ObjectId;

namespace {

// Always written as $ACADVER, whatever version the database was read from.
constexpr std::string_view kVersion = "AC1032";  // R2018

// Header variables the writer sets itself.
bool writtenByWriter(std::string_view name) {
    // header() writes these three itself and skips them in the stored list, so each appears once.
    // The stored $DWGCODEPAGE still supplies its value through headerString.
    return name == "$ACADVER" || name == "$HANDSEED" || name == "$DWGCODEPAGE";
}

// Emits tags straight to the TagWriter and holds only references, so the database and the
// TagWriter must outlive it. Every section passes each object through object(), which fixes the
// order of its tags.
class Writer {
public:
    Writer(const Database& db, TagWriter& out) : db_(db), out_(out) {}
    void write();

private:
    void header();
    void classes();
    void tables();
    void blocks();
    void entities();
    void objects();
    void object(const DbObject& object, std::string_view firstTags = {});
    void entityWithChildren(ObjectId id);
    void text(int code, std::string_view value) { out_.write(code, value); }
    // Null and erased ids are never written. This filters extension dictionaries, reactors, table
    // records and child entities alike.
    bool live(ObjectId id) const { return !id.isNull() && !id.isErased(); }
    // What an erased object owned (its extension dictionary and the objects in
    // it) goes with it: its owner handle would name nothing.
    bool ownersLive(ObjectId id) const {
        const DbObject* o = db_.objectAt(id);
        // Climbs the owner chain, stopping at a null owner or at an id that resolves to nothing;
        // any erased owner on the way fails the object. The cap of 64 steps keeps the walk finite
        // even if owner links form a loop, and a longer chain returns true.
        for (int depth = 0; depth < 64 && o && !o->ownerId().isNull(); ++depth, o = db_.objectAt(o->ownerId())) {
            if (o->ownerId().isErased()) return false;
        }
        return true;
    }
    std::int64_t handleOf(ObjectId id) const { return static_cast<std::int64_t>(id.handle()); }

    const Database& db_;
    TagWriter& out_;
};

void Writer::write() {
    header();
    classes();
    tables();
    blocks();
    entities();
    objects();
    // Sections kept as unparsed tags are written back after OBJECTS, each wrapped in its own
    // SECTION and ENDSEC.
    for (const db::RawSection& section : db_.rawSections()) {
        text(0, "SECTION");
        text(2, section.name);
        out_.writeAll(section.tags);
        text(0, "ENDSEC");
    }
    text(0, "EOF");
}

void Writer::header() {
    text(0, "SECTION");
    text(2, "HEADER");
    text(9, "$ACADVER");
    text(1, kVersion);
    text(9, "$DWGCODEPAGE");
    // Code 3 carries the stored code page, or ANSI_1252 when the database has none.
    text(3, db_.headerString("$DWGCODEPAGE", "ANSI_1252"));
    for (const db::HeaderVariable& variable : db_.headerVariables()) {
        if (writtenByWriter(variable.name)) continue;
        text(9, variable.name);
        out_.writeAll(variable.values);
    }
    text(9, "$HANDSEED");
    out_.writeHandle(5, db_.handseed());
    text(0, "ENDSEC");
}

void Writer::classes() {
    text(0, "SECTION");
    text(2, "CLASSES");
    for (const Tags& cls : db::classesToWrite(db_)) out_.writeAll(cls);
    text(0, "ENDSEC");
}

// Writes, in order: type, the table name when firstTags is "TABLE", handle, extension dictionary
// group, reactor group, owner, kept tags, then XDATA.
void Writer::object(const DbObject& object, std::string_view firstTags) {
    const db::ObjectState& state = object.state();
    text(0, object.dxfType());
    std::size_t skip = 0;
    if (firstTags == "TABLE") {
        // A table names itself before its handle.
        if (!state.tags.empty() && state.tags.front().code == 2) {
            out_.write(state.tags.front());
            skip = 1;
        }
    }
    // DIMSTYLE records carry their handle under code 105; every other object uses 5.
    out_.writeHandle(object.dxfType() == "DIMSTYLE" ? 105 : 5, object.handle());
    if (live(state.extensionDictionary)) {
        text(102, "{ACAD_XDICTIONARY");
        out_.writeHandle(360, state.extensionDictionary.handle());
        text(102, "}");
    }
    if (!state.reactors.empty()) {
        text(102, "{ACAD_REACTORS");
        for (const ObjectId& reactor : state.reactors) {
            if (live(reactor)) out_.writeHandle(330, reactor.handle());
        }
        text(102, "}");
    }
    out_.writeHandle(330, state.owner.handle());
    const bool dictionary = dynamic_cast<const db::Dictionary*>(&object) != nullptr;
    for (std::size_t i = skip; i < state.tags.size(); ++i) {
        const Tag& tag = state.tags[i];
        // Entries of erased objects leave the dictionary with them.
        if (dictionary && tag.code == 3 && i + 1 < state.tags.size() &&
            (state.tags[i + 1].code == 350 || state.tags[i + 1].code == 360)) {
            const ObjectId target = db_.idFromHandle(static_cast<std::uint64_t>(state.tags[i + 1].integer()));
            if (!target.isNull() && target.isErased()) {
                ++i;
                continue;
            }
        }
        // A table's 70 is rewritten from its current record count: a table read with 70 = 5 that
        // now holds 7 records writes 70 = 7. An object that is not a SymbolTable keeps its stored
        // value.
        if (firstTags == "TABLE" && tag.code == 70) {
            const auto* table = dynamic_cast<const db::SymbolTable*>(&object);
            out_.write(Tag(70, static_cast<std::int64_t>(table ? table->records().size() : tag.integer())));
            continue;
        }
        out_.write(tag);
    }
    out_.writeAll(state.xdata);
}

void Writer::tables() {
    text(0, "SECTION");
    text(2, "TABLES");
    // Tables go out in kAllTables order. A kind with no table object is left out entirely, ENDTAB
    // included.
    for (const db::TableKind kind : db::kAllTables) {
        const DbObject* table = db_.objectAt(db_.tableId(kind));
        if (!table) continue;
        object(*table, "TABLE");
        for (const ObjectId& record : table->state().children) {
            if (live(record)) object(*db_.objectAt(record));
        }
        text(0, "ENDTAB");
    }
    text(0, "ENDSEC");
}

// Writes the entity, then its live children in stored order, then its tail object if that is live.
// A missing or erased entity writes nothing, so its children and tail are left out with it.
void Writer::entityWithChildren(ObjectId id) {
    const DbObject* entity = db_.objectAt(id);
    if (!entity || entity->isErased()) return;
    object(*entity);
    const db::ObjectState& state = entity->state();
    for (const ObjectId& child : state.children) {
        if (live(child)) object(*db_.objectAt(child));
    }
    if (live(state.tail)) object(*db_.objectAt(state.tail));
}

void Writer::blocks() {
    text(0, "SECTION");
    text(2, "BLOCKS");
    const ObjectId model = db_.modelSpaceId();
    const ObjectId paper = db_.paperSpaceId();
    // blockTableId() must resolve: its object is used without the check that tables() makes on
    // each table.
    for (const ObjectId& id : db_.objectAt(db_.blockTableId())->state().children) {
        const auto* block = dynamic_cast<const db::BlockTableRecord*>(db_.objectAt(id));
        if (!block || block->isErased()) continue;
        // BLOCK and ENDBLK are written for every block, model and paper space included.
        if (const DbObject* begin = db_.objectAt(block->blockBeginId())) object(*begin);
        // Model space and the active layout keep their entities in the ENTITIES section.
        if (id != model && id != paper) {
            for (const ObjectId& entity : block->state().children) entityWithChildren(entity);
        }
        if (const DbObject* end = db_.objectAt(block->blockEndId())) object(*end);
    }
    text(0, "ENDSEC");
}

void Writer::entities() {
    text(0, "SECTION");
    text(2, "ENTITIES");
    for (const ObjectId& space : {db_.modelSpaceId(), db_.paperSpaceId()}) {
        const DbObject* block = db_.objectAt(space);
        if (!block) continue;
        for (const ObjectId& entity : block->state().children) entityWithChildren(entity);
    }
    text(0, "ENDSEC");
}

void Writer::objects() {
    text(0, "SECTION");
    text(2, "OBJECTS");
    const ObjectId root = db_.namedObjectsDictionaryId();
    // The named objects dictionary is written first and skipped in the loop, so it appears only
    // once.
    if (const DbObject* rootObject = db_.objectAt(root)) object(*rootObject);
    for (const ObjectId& id : db_.objectsSection()) {
        // Objects with an erased object in their owner chain are left out, matching the
        // dictionaries that drop entries for erased objects.
        if (id == root || !live(id) || !ownersLive(id)) continue;
        object(*db_.objectAt(id));
    }
    text(0, "ENDSEC");
}

}  // namespace

std::string writeDxfText(const Database& db) {
    std::string out;
    // About 190 bytes an object in typical drawings; growing past a low guess costs little.
    out.reserve(std::size_t(db.slotCount()) * 160 + (1 << 16));
    TagWriter writer(out);
    Writer(db, writer).write();
    return out;
}

namespace {

// The file being written under its temporary name: closed, and removed unless kept.
class TemporaryFile {
public:
    explicit TemporaryFile(std::filesystem::path path) : path_(std::move(path)) {
        file_ = std::fopen(path_.c_str(), "wb");
        // TagWriter buffers; the stdio buffer would only copy once more.
        if (file_) std::setvbuf(file_, nullptr, _IONBF, 0);
    }
    ~TemporaryFile() {
        // Closes the file if close() was not reached, and removes it unless keep() ran. Any
        // exception before the rename therefore leaves no temporary file behind.
        if (file_) std::fclose(file_);
        if (!kept_) std::remove(path_.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    std::FILE* get() const { return file_; }
    // Flushes, syncs and closes; the error number of the first failure, or 0.
    int close() {
        int error = 0;
        // fsync puts the data on disk before the rename makes it visible under the final name.
        // errno is read right after the failing call.
        if (std::fflush(file_) != 0 || ::fsync(fileno(file_)) != 0) error = errno;
        // fclose runs even after a flush or sync failure, so the stream is released. Its error
        // counts only when nothing failed earlier.
        if (std::fclose(file_) != 0 && error == 0) error = errno;
        file_ = nullptr;
        return error;
    }
    void keep() { kept_ = true; }

private:
    std::filesystem::path path_;
    std::FILE* file_ = nullptr;
    bool kept_ = false;
};

}  // namespace

void writeDxf(const Database& db, const std::filesystem::path& path) {
    // The temporary file sits beside the target: "plan.dxf" is written as "plan.dxf.toru-tmp".
    const std::filesystem::path temporary = path.string() + ".toru-tmp";
    TemporaryFile file(temporary);
    const auto failure = [&path](int error) {
        return std::runtime_error("cannot write " + path.string() + ": " + std::generic_category().message(error));
    };
    if (!file.get()) throw failure(errno);
    // The text streams to the file through the writer's buffer: the drawing is never held twice.
    int error = 0;
    {
        TagWriter writer([&](std::string_view chunk) {
            // After the first failed write, later chunks are dropped, so error keeps the first
            // cause.
            if (error != 0) return;
            // errno is cleared so that a short write which sets nothing reports EIO rather than a
            // stale number.
            errno = 0;
            if (std::fwrite(chunk.data(), 1, chunk.size(), file.get()) != chunk.size()) error = errno ? errno : EIO;
        });
        Writer(db, writer).write();
        // flush() hands the last buffered text to the callback while the writer and the file are
        // both alive. The block then ends the writer before close().
        writer.flush();
    }
    const int closeError = file.close();
    // A write error takes precedence over a close error.
    if (error == 0) error = closeError;
    if (error != 0) throw failure(error);
    std::error_code renameError;
    // The target is replaced only after the complete text has been written and synced; until then,
    // any existing file at path is untouched.
    std::filesystem::rename(temporary, path, renameError);
    if (renameError) throw std::runtime_error("cannot write " + path.string() + ": " + renameError.message());
    // The file is marked kept only after a successful rename, so the destructor removes nothing
    // under the temporary name.
    file.keep();
}

}  // namespace cad::dxf
