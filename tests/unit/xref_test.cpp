// Side databases (inserting a drawing as a block) and external references.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <unistd.h>

#include "cad/db/block.h"
#include "cad/db/clone.h"
#include "cad/db/database.h"
#include "cad/db/dictionary.h"
#include "cad/db/layer.h"
#include "cad/db/side_database.h"
#include "cad/db/symbol_table.h"
#include "cad/db/xref.h"
#include "cad/dxf/dxf_file.h"

using namespace cad::db;
using cad::dxf::Tag;
namespace fs = std::filesystem;

namespace {

// A scratch folder in the system temp folder, named with the process id so that separate runs do
// not collide. It is emptied on creation and removed with its contents on destruction.
struct TempDir {
    fs::path path;
    explicit TempDir(const std::string& name)
        : path(fs::temp_directory_path() / ("toru-" + name + "-" + std::to_string(::getpid()))) {
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempDir() { fs::remove_all(path); }
};

// Runs command through the shell with stderr merged into output, reading with fgets so newlines
// are kept. Returns the exit code, or -1 if the pipe fails or the process did not exit normally.
int run(const std::string& command, std::string& output) {
    output.clear();
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return -1;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
    const int status = ::pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Writes one of the drawings of make_drawings.py with ezdxf.
void makeDrawing(const char* kind, const fs::path& out) {
    std::string output;
    const std::string command = std::string("/usr/bin/python3 ") + TORU_TEST_FIXTURES + "/xref/make_drawings.py " +
                                kind + " " + out.string();
    // A nonzero exit fails the test and shows the script's output. ASSERT returns only from this
    // helper, so callers go on and must check what they read.
    ASSERT_EQ(run(command, output), 0) << output;
}

// Audits a written drawing with ezdxf; the audit's report when it fails.
::testing::AssertionResult auditsClean(const fs::path& file) {
    std::string output;
    // An exit code of 0 counts as a clean audit.
    if (run(std::string("/usr/bin/python3 ") + TORU_TEST_E2E + "/ezdxf_audit.py " + file.string(), output) == 0) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << output;
}

// A Python snippet run on a drawing as `doc`; what it printed.
std::string withEzdxf(const fs::path& file, const std::string& body) {
    // The script is written beside the drawing, so it is removed with the TempDir. The body runs
    // with doc already read from argv[1].
    const fs::path script = file.parent_path() / "check.py";
    std::ofstream(script) << "import sys, ezdxf\ndoc = ezdxf.readfile(sys.argv[1])\n" << body << "\n";
    std::string output;
    const int code = run("/usr/bin/python3 " + script.string() + " " + file.string(), output);
    // A failure comes back as text starting with "python failed", which makes the caller's string
    // comparison fail.
    return code == 0 ? output : "python failed: " + output;
}

// A failed read is a non-fatal failure that shows the reason; the returned pointer may then be
// empty.
std::unique_ptr<Database> read(const fs::path& file) {
    std::unique_ptr<Database> db;
    std::string why;
    EXPECT_EQ(readDrawingFile(file, db, &why), Status::Ok) << why;
    return db;
}

template <class T = DbObject>
const T* at(const Database& db, ObjectId id) {
    // Null when id names no object or an object of another type.
    return dynamic_cast<const T*>(db.objectAt(id));
}

std::vector<std::string> entityTypes(const Database& db, ObjectId blockId) {
    std::vector<std::string> types;
    // Follows the block's entity order, reading each type from its id.
    for (const ObjectId& id : at<BlockTableRecord>(db, blockId)->entityIds()) types.emplace_back(id.objectType());
    return types;
}

// Every handle an object holds, with what holds it: owner, reactors, extension
// dictionary, handle-valued tags and XDATA handles.
std::vector<std::pair<std::uint64_t, std::string>> handlesHeld(const DbObject& object) {
    std::vector<std::pair<std::uint64_t, std::string>> held;
    const std::string who = object.dxfType() + " #" + std::to_string(object.handle());
    const auto add = [&](std::uint64_t h, const std::string& what) {
        // A handle of 0 is not collected.
        if (h != 0) held.emplace_back(h, who + " " + what);
    };
    add(object.ownerId().handle(), "owner");
    add(object.extensionDictionary().handle(), "extension dictionary");
    for (const ObjectId& r : object.reactors()) add(r.handle(), "reactor");
    for (const Tag& t : object.tags()) {
        // Only integer values under handle group codes count; the label records the code.
        if (isHandleCode(t.code) && t.isInteger()) add(static_cast<std::uint64_t>(t.integer()), "code " + std::to_string(t.code));
    }
    for (const Tag& t : object.allXData()) {
        // In DXF XDATA, group code 1005 holds a database handle.
        if (t.code == 1005 && t.isInteger()) add(static_cast<std::uint64_t>(t.integer()), "xdata 1005");
    }
    return held;
}

}  // namespace

// ---------------------------------------------------------------- inserting a drawing

class SideDatabase : public ::testing::Test {
protected:
    // Each test gets a freshly written source drawing and a new, empty target.
    void SetUp() override {
        makeDrawing("source", dir.path / "source.dxf");
        source = read(dir.path / "source.dxf");
        ASSERT_TRUE(source);
    }
    // Named after the running test, so each test's files are kept apart.
    TempDir dir{"side-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name())};
    std::unique_ptr<Database> source;
    std::unique_ptr<Database> target = Database::createNew();
};

TEST_F(SideDatabase, InsertCopiesModelSpaceWithWhatItUses) {
    // The target has a layer A of its own: the insert rule keeps it as it is.
    {
        auto layer = SymbolTableRecord::create(TableKind::Layer);
        ASSERT_EQ(layer->setName("A"), Status::Ok);
        // The record is created as a generic layer-table record, so it must be cast to set the
        // colour.
        ASSERT_EQ(static_cast<LayerTableRecord*>(layer.get())->setColor(Color::fromIndex(5)), Status::Ok);
        ObjectPtr<SymbolTable> layers;
        ASSERT_EQ(openObject(layers, target->layerTableId(), OpenMode::ForWrite), Status::Ok);
        ASSERT_EQ(layers->add(std::move(layer)), Status::Ok);
    }
    ObjectId blockId;
    // Copies the source's model space into a new block PART, together with the records its
    // entities use.
    ASSERT_EQ(insertAsBlock(*target, *source, "PART", blockId), Status::Ok);
    const auto* block = at<BlockTableRecord>(*target, blockId);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(entityTypes(*target, blockId), entityTypes(*source, source->modelSpaceId()));
    EXPECT_EQ(block->origin().x, 5.0);
    EXPECT_EQ(block->origin().y, 6.0);
    // Layer A keeps the target's colour 5 rather than the source's 1, which the next test shows.
    EXPECT_EQ(at<LayerTableRecord>(*target, target->recordId(TableKind::Layer, "A"))->color().index, 5);
    // The target's A is used, so the linetype of the source's A is not needed.
    EXPECT_TRUE(target->recordId(TableKind::Linetype, "DASHED").isNull());
    // Other records that the copied entities use come along: a text style, a dimension style, the
    // TAG block with its circle and attribute definition, the anonymous dimension block, and the
    // XDATA application name.
    EXPECT_FALSE(target->recordId(TableKind::TextStyle, "NARROW").isNull());
    EXPECT_FALSE(target->recordId(TableKind::DimStyle, "EZDXF").isNull());
    const ObjectId tag = target->recordId(TableKind::Block, "TAG");
    ASSERT_FALSE(tag.isNull());
    EXPECT_EQ(entityTypes(*target, tag), (std::vector<std::string>{"CIRCLE", "ATTDEF"}));
    EXPECT_FALSE(target->recordId(TableKind::Block, "*D1").isNull());  // the dimension's picture
    EXPECT_FALSE(target->recordId(TableKind::AppId, "TORU_TEST").isNull());

    // The reference keeps its attribute; the 3D polyline its vertices.
    const DbObject* insert = nullptr;
    const DbObject* line = nullptr;
    // Finds the copied reference and line, and checks that the polyline's three vertices and its
    // closing SEQEND were copied as its children.
    for (const ObjectId& id : block->entityIds()) {
        const DbObject* e = target->objectAt(id);
        if (e->dxfType() == "INSERT") insert = e;
        if (e->dxfType() == "LINE") line = e;
        if (e->dxfType() == "POLYLINE") {
            EXPECT_EQ(e->state().children.size(), 3u);
            EXPECT_EQ(at(*target, e->state().tail)->dxfType(), "SEQEND");
        }
    }
    ASSERT_TRUE(insert && line);
    ASSERT_EQ(insert->state().children.size(), 1u);
    const DbObject* attrib = target->objectAt(insert->state().children[0]);
    // The attribute's owner now points at the copied reference.
    EXPECT_EQ(attrib->ownerId(), insert->id());
    // Within AcDbText, group 1 is the text and group 7 the style name.
    EXPECT_EQ(attrib->getString({"AcDbText", 1}), "42");
    EXPECT_EQ(attrib->getString({"AcDbText", 7}), "NARROW");

    // XDATA: its handle now names the copied reference; the extension dictionary and its record came along.
    const auto xdata = line->xdata("TORU_TEST");
    // Of five XDATA tags, the 1003 layer name at index 2 stays as text, while the handle at index
    // 3 must now be the copied INSERT's handle.
    ASSERT_EQ(xdata.size(), 5u);
    EXPECT_EQ(xdata[2], Tag(1003, "A"));
    EXPECT_EQ(static_cast<std::uint64_t>(xdata[3].integer()), insert->handle());
    const auto* xdict = at<Dictionary>(*target, line->extensionDictionary());
    ASSERT_NE(xdict, nullptr);
    // The extension dictionary and its record are new objects of the target, owned by the line and
    // by the dictionary in turn.
    EXPECT_EQ(xdict->ownerId(), line->id());
    ObjectId recordId;
    ASSERT_EQ(xdict->lookup("TORU_DATA", recordId), Status::Ok);
    const auto* record = at<Xrecord>(*target, recordId);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->ownerId(), xdict->id());
    EXPECT_EQ(record->data(), (cad::dxf::Tags{Tag(1, "hello"), Tag(40, 2.5)}));

    // Every handle anything in the target holds names a live object of the target.
    for (std::uint32_t slot = 1; slot < target->slotCount(); ++slot) {
        // Checks every live object from slot 1 upward; any handle still pointing at a source
        // object, or at nothing, fails here with its holder named.
        const DbObject* object = target->objectAt(ObjectId(target.get(), slot));
        if (!object || object->isErased()) continue;
        for (const auto& [handle, what] : handlesHeld(*object)) {
            const ObjectId found = target->idFromHandle(handle);
            EXPECT_TRUE(!found.isNull() && !found.isErased()) << what << " -> " << handle;
        }
    }

    const fs::path out = dir.path / "target.dxf";
    ASSERT_EQ(saveDatabase(*target, out), Status::Ok);
    EXPECT_TRUE(auditsClean(out));
    // Reads the saved file back with ezdxf and compares the block's sorted entity types, the
    // reference's block name and attribute text, and layer A's colour.
    EXPECT_EQ(withEzdxf(out, "b = doc.blocks.get('PART')\n"
                             "print(sorted(e.dxftype() for e in b))\n"
                             "i = b.query('INSERT')[0]\n"
                             "print(i.dxf.name, [a.dxf.text for a in i.attribs])\n"
                             "print(doc.layers.get('A').dxf.color)"),
              "['DIMENSION', 'INSERT', 'LINE', 'POLYLINE', 'TEXT']\nTAG ['42']\n5\n");
}

TEST_F(SideDatabase, SecondInsertSharesNamedBlocksAndRenamesAnonymousOnes) {
    ObjectId first, second;
    ASSERT_EQ(insertAsBlock(*target, *source, "PART", first), Status::Ok);
    // The source's layer A comes with its colour and linetype.
    const auto* a = at<LayerTableRecord>(*target, target->recordId(TableKind::Layer, "A"));
    ASSERT_NE(a, nullptr);
    // With nothing in the target, A brings the source's colour 1 and linetype DASHED.
    EXPECT_EQ(a->color().index, 1);
    EXPECT_EQ(a->linetype(), "DASHED");
    EXPECT_FALSE(target->recordId(TableKind::Linetype, "DASHED").isNull());
    const auto blocksBefore = at<SymbolTable>(*target, target->blockTableId())->records().size();
    ASSERT_EQ(insertAsBlock(*target, *source, "PART2", second), Status::Ok);
    // PART2 and a new dimension picture; TAG is used as it is.
    EXPECT_EQ(at<SymbolTable>(*target, target->blockTableId())->records().size(), blocksBefore + 2);
    EXPECT_EQ(entityTypes(*target, target->recordId(TableKind::Block, "TAG")).size(), 2u);
    std::set<std::string> pictures;
    for (const ObjectId& block : {first, second}) {
        for (const ObjectId& id : at<BlockTableRecord>(*target, block)->entityIds()) {
            // Group 2 of AcDbDimension names the block holding the dimension's picture, and the
            // two inserts must not share it.
            if (id.objectType() == "DIMENSION") pictures.insert(target->objectAt(id)->getString({"AcDbDimension", 2}));
        }
    }
    EXPECT_EQ(pictures, (std::set<std::string>{"*D1", "*D2"}));

    ObjectId again;
    // A name matching PART in another case is refused, and the existing block's id is returned.
    EXPECT_EQ(insertAsBlock(*target, *source, "part", again), Status::DuplicateRecordName);
    EXPECT_EQ(again, first);
    const fs::path out = dir.path / "twice.dxf";
    ASSERT_EQ(saveDatabase(*target, out), Status::Ok);
    EXPECT_TRUE(auditsClean(out));
}

TEST(SideDatabaseFiles, ReadingReportsWhatIsWrong) {
    TempDir dir("side-files");
    std::unique_ptr<Database> db;
    std::string why;
    EXPECT_EQ(readDrawingFile(dir.path / "none.dxf", db, &why), Status::FileNotFound);
    EXPECT_NE(why.find("none.dxf"), std::string::npos);
    // A file cut off after an entity's type is refused as invalid DXF, and db is left empty.
    std::ofstream(dir.path / "bad.dxf") << "0\nSECTION\n2\nENTITIES\n0\nLINE\n";
    EXPECT_EQ(readDrawingFile(dir.path / "bad.dxf", db, &why), Status::InvalidDxf);
    EXPECT_FALSE(db);
    auto made = Database::createNew();
    // Saving into a folder that does not exist fails rather than creating the folder.
    EXPECT_EQ(saveDatabase(*made, dir.path / "no-folder" / "x.dxf", &why), Status::FileAccessError);
    ASSERT_EQ(saveDatabase(*made, dir.path / "ok.dxf"), Status::Ok);
    EXPECT_EQ(readDrawingFile(dir.path / "ok.dxf", db), Status::Ok);
    // A database that was read remembers the path it came from.
    EXPECT_EQ(db->filename(), dir.path / "ok.dxf");
}

// ---------------------------------------------------------------- external references

class Xref : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(dir.path / "a");
        // The host's filename points into a/ before anything is saved, so lookups beside the host
        // use that folder.
        makeDrawing("xref1", dir.path / "a" / "x.dxf");
        host->setFilename(dir.path / "a" / "host.dxf");
    }
    const LayerTableRecord* layer(const Database& db, const char* name) {
        return at<LayerTableRecord>(db, db.recordId(TableKind::Layer, name));
    }
    std::size_t modelEntities(const Database& db) { return at<BlockTableRecord>(db, db.modelSpaceId())->entityIds().size(); }

    TempDir dir{"xref-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name())};
    std::unique_ptr<Database> host = Database::createNew();
};

TEST_F(Xref, AttachAddsDependentSymbolsAndKeepsTheDrawingOutOfTheHost) {
    ObjectId blockId;
    const fs::path written = dir.path / "a" / "x.dxf";
    std::string why;
    // false attaches rather than overlays, as isOverlaid shows below.
    ASSERT_EQ(attachXref(*host, written, "X", false, blockId, {}, &why), Status::Ok) << why;
    const auto* block = at<BlockTableRecord>(*host, blockId);
    EXPECT_TRUE(block->isFromExternalReference());
    EXPECT_FALSE(block->isOverlaid());
    EXPECT_EQ(block->blockFlags(), kBlockExternal | kBlockResolved);
    EXPECT_EQ(block->pathName(), written.generic_string());
    // The xref block holds no entities itself; its drawing is kept in a separate database that
    // xrefDatabase returns.
    EXPECT_TRUE(block->entityIds().empty());
    EXPECT_EQ(block->origin().x, 1.0);

    const Database* xref = xrefDatabase(*host, blockId);
    ASSERT_NE(xref, nullptr);
    EXPECT_EQ(modelEntities(*xref), 1u);
    EXPECT_EQ(xrefStatus(*host, blockId), Status::Ok);

    // The xref's records come in as dependent records named X|name, and their references to other
    // records are renamed the same way.
    const LayerTableRecord* a = layer(*host, "X|A");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->flags() & 48, 48);
    EXPECT_EQ(a->color().index, 3);
    EXPECT_EQ(a->linetype(), "X|DASHED");
    EXPECT_NE(layer(*host, "X|B"), nullptr);
    // Layer 0 and the Continuous linetype are not duplicated, but the Standard text style is.
    EXPECT_EQ(layer(*host, "X|0"), nullptr);  // the xref's layer 0 is the host's
    const auto* dashed = at<SymbolTableRecord>(*host, host->recordId(TableKind::Linetype, "X|DASHED"));
    ASSERT_NE(dashed, nullptr);
    EXPECT_EQ(dashed->flags() & 48, 48);
    EXPECT_TRUE(host->recordId(TableKind::Linetype, "X|Continuous").isNull());
    EXPECT_FALSE(host->recordId(TableKind::TextStyle, "X|Standard").isNull());

    ObjectId other;
    // A name matching X in any case is refused and the existing id returned; a name containing "|"
    // is invalid.
    EXPECT_EQ(attachXref(*host, written, "x", true, other), Status::DuplicateRecordName);
    EXPECT_EQ(other, blockId);
    EXPECT_EQ(attachXref(*host, written, "Y|Z", false, other), Status::InvalidSymbolTableName);

    const fs::path out = dir.path / "a" / "host.dxf";
    ASSERT_EQ(saveDatabase(*host, out), Status::Ok);
    EXPECT_TRUE(auditsClean(out));
    // ezdxf sees an xref block with no entities, an empty host model space, and the dependent
    // layer's flags, colour and linetype.
    EXPECT_EQ(withEzdxf(out, "b = doc.blocks.get('X')\n"
                             "print(b.block_record.is_xref, b.block.dxf.flags, b.block.dxf.xref_path)\n"
                             "print(len(b), len(doc.modelspace()))\n"
                             "l = doc.layers.get('X|A')\n"
                             "print(l.dxf.flags, l.dxf.color, l.dxf.linetype)"),
              "True 36 " + written.generic_string() + "\n0 0\n48 3 X|DASHED\n");
}

TEST_F(Xref, ReadBackResolvesBesideTheHostAndReloadPicksUpChanges) {
    ObjectId blockId;
    // true attaches as an overlay.
    ASSERT_EQ(attachXref(*host, dir.path / "a" / "x.dxf", "X", true, blockId), Status::Ok);
    ASSERT_EQ(saveDatabase(*host, dir.path / "a" / "host.dxf"), Status::Ok);
    // Both files move to another folder: the written path is gone, the file is beside the host.
    fs::create_directories(dir.path / "b");
    fs::rename(dir.path / "a" / "host.dxf", dir.path / "b" / "host.dxf");
    fs::rename(dir.path / "a" / "x.dxf", dir.path / "b" / "x.dxf");

    // Reading the host does not load its references; the dependent layers are read as they were
    // written.
    auto again = read(dir.path / "b" / "host.dxf");
    ASSERT_TRUE(again);
    const ObjectId xrefId = again->recordId(TableKind::Block, "X");
    ASSERT_EQ(xrefBlockIds(*again), std::vector<ObjectId>{xrefId});
    // The block reads back as an overlay, matching the true passed to attachXref.
    EXPECT_TRUE(at<BlockTableRecord>(*again, xrefId)->isOverlaid());
    EXPECT_EQ(xrefDatabase(*again, xrefId), nullptr);
    EXPECT_EQ(xrefStatus(*again, xrefId), Status::KeyNotFound);
    EXPECT_FALSE(again->recordId(TableKind::Layer, "X|A").isNull());  // written with the host

    // The stored path is gone, and x.dxf is found beside the host in b/.
    ASSERT_EQ(resolveXrefs(*again), Status::Ok);
    const Database* xref = xrefDatabase(*again, xrefId);
    ASSERT_NE(xref, nullptr);
    EXPECT_EQ(xref->filename(), dir.path / "b" / "x.dxf");
    EXPECT_EQ(modelEntities(*xref), 1u);
    const ObjectId layerA = again->recordId(TableKind::Layer, "X|A");

    // The referenced drawing changes: layer B goes, layer C and a line come.
    makeDrawing("xref2", dir.path / "b" / "x.dxf");
    // Existing dependent records keep their ids and are refreshed; new ones are added, and those
    // gone from the file are removed.
    ASSERT_EQ(reloadXref(*again, xrefId), Status::Ok);
    xref = xrefDatabase(*again, xrefId);
    ASSERT_NE(xref, nullptr);
    EXPECT_EQ(modelEntities(*xref), 2u);
    EXPECT_EQ(again->recordId(TableKind::Layer, "X|A"), layerA);  // refreshed in place
    EXPECT_NE(layer(*again, "X|C"), nullptr);
    EXPECT_EQ(layer(*again, "X|C")->color().index, 5);
    EXPECT_EQ(layer(*again, "X|B"), nullptr);
    const fs::path out = dir.path / "b" / "reloaded.dxf";
    ASSERT_EQ(saveDatabase(*again, out), Status::Ok);
    EXPECT_TRUE(auditsClean(out));
}

TEST_F(Xref, SearchPathFindsTheFileWhenNothingElseDoes) {
    ObjectId blockId;
    ASSERT_EQ(attachXref(*host, dir.path / "a" / "x.dxf", "X", false, blockId), Status::Ok);
    ASSERT_EQ(saveDatabase(*host, dir.path / "a" / "host.dxf"), Status::Ok);
    fs::create_directories(dir.path / "lib");
    fs::rename(dir.path / "a" / "x.dxf", dir.path / "lib" / "x.dxf");
    auto again = read(dir.path / "a" / "host.dxf");
    const ObjectId xrefId = again->recordId(TableKind::Block, "X");
    // Without search folders the file is not found. With them, each folder is tried, and the
    // second one has the file.
    EXPECT_EQ(resolveXrefs(*again), Status::FileNotFound);
    ASSERT_EQ(resolveXrefs(*again, {dir.path / "elsewhere", dir.path / "lib"}), Status::Ok);
    EXPECT_EQ(xrefDatabase(*again, xrefId)->filename(), dir.path / "lib" / "x.dxf");
}

TEST_F(Xref, MissingFilesAreReportedNotFatal) {
    ObjectId blockId;
    std::string why;
    // A failed attach leaves the host unchanged and puts the path in why.
    EXPECT_EQ(attachXref(*host, dir.path / "a" / "none.dxf", "N", false, blockId, {}, &why), Status::FileNotFound);
    EXPECT_NE(why.find("none.dxf"), std::string::npos) << why;
    EXPECT_TRUE(host->recordId(TableKind::Block, "N").isNull());  // nothing added

    ASSERT_EQ(attachXref(*host, dir.path / "a" / "x.dxf", "X", false, blockId), Status::Ok);
    ASSERT_EQ(saveDatabase(*host, dir.path / "a" / "host.dxf"), Status::Ok);
    fs::remove(dir.path / "a" / "x.dxf");

    // Reloading the attached one: unresolved, its content dropped, the reason kept.
    EXPECT_EQ(reloadXref(*host, blockId, {}, &why), Status::FileNotFound);
    EXPECT_EQ(xrefDatabase(*host, blockId), nullptr);
    std::string message;
    EXPECT_EQ(xrefStatus(*host, blockId, &message), Status::FileNotFound);
    EXPECT_NE(message.find("x.dxf"), std::string::npos) << message;
    // The resolved flag is cleared from the block.
    EXPECT_EQ(at<BlockTableRecord>(*host, blockId)->blockFlags() & kBlockResolved, 0);

    // A host read from file whose reference is gone.
    auto again = read(dir.path / "a" / "host.dxf");
    const ObjectId xrefId = again->recordId(TableKind::Block, "X");
    // The failure is kept per block, so xrefStatus reports it after resolveXrefs.
    EXPECT_EQ(resolveXrefs(*again), Status::FileNotFound);
    EXPECT_EQ(xrefStatus(*again, xrefId), Status::FileNotFound);
    EXPECT_EQ(xrefDatabase(*again, xrefId), nullptr);
    EXPECT_FALSE(again->recordId(TableKind::Layer, "X|A").isNull());  // kept as last written
    // A block that is not an xref gives NotApplicable.
    EXPECT_EQ(xrefStatus(*again, again->modelSpaceId()), Status::NotApplicable);
    const fs::path out = dir.path / "a" / "unresolved.dxf";
    ASSERT_EQ(saveDatabase(*again, out), Status::Ok);
    EXPECT_TRUE(auditsClean(out));
}

TEST_F(Xref, ADrawingThatRefersToItselfIsRefused) {
    ASSERT_EQ(saveDatabase(*host, dir.path / "a" / "host.dxf"), Status::Ok);
    ObjectId blockId;
    std::string why;
    // Attaching the host's own file is refused, with the reason in why.
    EXPECT_EQ(attachXref(*host, dir.path / "a" / "host.dxf", "SELF", false, blockId, {}, &why), Status::InvalidInput);
    EXPECT_NE(why.find("refers to itself"), std::string::npos) << why;

    // x.dxf refers back to host.dxf: the nested reference is refused, the outer one loads.
    auto x = read(dir.path / "a" / "x.dxf");
    ObjectId back;
    ASSERT_EQ(attachXref(*x, dir.path / "a" / "host.dxf", "HOST", false, back), Status::Ok);
    ASSERT_EQ(saveDatabase(*x, dir.path / "a" / "x.dxf"), Status::Ok);
    // x.dxf now refers back to host.dxf. The outer attach succeeds, but inside the loaded x the
    // nested HOST reference is refused and reports InvalidInput.
    ASSERT_EQ(attachXref(*host, dir.path / "a" / "x.dxf", "X", false, blockId, {}, &why), Status::Ok) << why;
    const Database* xref = xrefDatabase(*host, blockId);
    ASSERT_NE(xref, nullptr);
    const ObjectId nested = xref->recordId(TableKind::Block, "HOST");
    EXPECT_EQ(xrefStatus(*xref, nested), Status::InvalidInput);
}
