#include "cad/db/xref.h"

#include <algorithm>
#include <system_error>

#include "cad/db/block.h"
#include "cad/db/clone.h"
#include "cad/db/names.h"
#include "cad/db/side_database.h"
#include "cad/db/symbol_table.h"
#include "cad/db/transaction.h"

namespace cad::db {

namespace {

// The tables whose records a reference brings into the host as dependent records.
constexpr TableKind kDependentTables[] = {TableKind::Linetype, TableKind::TextStyle, TableKind::Layer};

using Chain = std::vector<std::filesystem::path>;  // the files being loaded, outermost first

void say(std::string* why, const std::string& text) {
    if (why) *why = text;
}

XrefRegistry& registryOf(Database& host) {
    if (!host.xrefRegistry()) host.xrefRegistry() = std::make_shared<XrefRegistry>();
    return *host.xrefRegistry();
}

std::filesystem::path canonicalOrSame(const std::filesystem::path& path) {
    std::error_code error;
    const auto canonical = std::filesystem::weakly_canonical(path, error);
    return error ? path.lexically_normal() : canonical;
}

const BlockTableRecord* xrefBlock(const Database& host, ObjectId blockId) {
    const auto* block = dynamic_cast<const BlockTableRecord*>(host.objectAt(blockId));
    return block && !block->isErased() && block->isFromExternalReference() ? block : nullptr;
}

// Records of the dependent tables named "prefix|..." that carry the dependent flag.
std::vector<ObjectId> dependentRecords(const Database& host, std::string_view prefix) {
    std::vector<ObjectId> result;
    const std::string folded = foldName(std::string(prefix) + "|");
    for (const TableKind kind : kDependentTables) {
        const auto* table = dynamic_cast<const SymbolTable*>(host.objectAt(host.tableId(kind)));
        if (!table) continue;
        for (const ObjectId& id : table->records()) {
            const auto* record = dynamic_cast<const SymbolTableRecord*>(host.objectAt(id));
            if (record && (record->flags() & 16) && foldName(record->name()).rfind(folded, 0) == 0) result.push_back(id);
        }
    }
    return result;
}

// Makes the host's dependent records match the referenced drawing's symbols:
// new ones added, existing ones refreshed, those the drawing no longer has erased.
Status refreshDependentSymbols(Database& host, const Database& xref, const std::string& blockName) {
    Transaction tr(host);
    Cloner cloner(xref, host, SymbolRule::Dependent, blockName);
    for (const TableKind kind : kDependentTables) {
        const auto* table = dynamic_cast<const SymbolTable*>(xref.objectAt(xref.tableId(kind)));
        if (!table) continue;
        for (const ObjectId& id : table->records()) {
            ObjectId made;
            if (const Status s = cloner.cloneSymbol(id, made); s != Status::Ok) return s;
        }
    }
    if (const Status s = cloner.finish(); s != Status::Ok) return s;
    std::vector<ObjectId> current;
    for (const auto& [handle, id] : cloner.idMap()) current.push_back(id);
    for (const ObjectId& id : dependentRecords(host, blockName)) {
        if (std::find(current.begin(), current.end(), id) != current.end()) continue;
        DbObject* stale = nullptr;
        if (const Status s = tr.getObject(stale, id, OpenMode::ForWrite); s != Status::Ok) return s;
        if (const Status s = stale->erase(); s != Status::Ok) return s;
    }
    return tr.commit();
}

Status setResolved(Database& host, ObjectId blockId, bool resolved, const Database* xref) {
    ObjectPtr<BlockTableRecord> block;
    if (const Status s = openObject(block, blockId, OpenMode::ForWrite); s != Status::Ok) return s;
    const int flags = block->blockFlags();
    if (const Status s = block->setBlockFlags(resolved ? (flags | kBlockResolved) : (flags & ~kBlockResolved));
        s != Status::Ok) {
        return s;
    }
    if (!xref) return Status::Ok;
    block->setOrigin(xref->headerPoint("$INSBASE"));
    return block->setBlockInsertUnits(static_cast<int>(xref->insunits()));
}

Status resolveAll(Database& host, const SearchPath& searchPath, const Chain& chain, bool nested);

// Finds and reads the drawing of a reference; checks that it does not refer back.
Status readReferenced(const Database& host, const std::filesystem::path& written, const SearchPath& searchPath,
                      const Chain& chain, std::unique_ptr<Database>& out, std::filesystem::path& found,
                      std::string& why) {
    found = findXrefFile(host, written, searchPath);
    if (found.empty()) {
        why = "the referenced drawing " + written.generic_string() + " is not found";
        return Status::FileNotFound;
    }
    const std::filesystem::path canonical = canonicalOrSame(found);
    const bool circular = std::any_of(chain.begin(), chain.end(), [&](const auto& p) { return p == canonical; });
    if (circular) {
        why = "the drawing " + found.generic_string() + " refers to itself";
        return Status::InvalidInput;
    }
    return readDrawingFile(found, out, &why);
}

Chain chainOf(const Database& host, Chain chain) {
    if (!host.filename().empty()) chain.push_back(canonicalOrSame(host.filename()));
    return chain;
}

// Gives the reference its loaded drawing: nested references, dependent symbols, the registry.
Status install(Database& host, ObjectId blockId, std::unique_ptr<Database> xref, const std::filesystem::path& found,
               const SearchPath& searchPath, const Chain& chain, std::string& why) {
    const auto* block = xrefBlock(host, blockId);
    if (!block) return Status::NotApplicable;
    const std::string name = block->name();
    // A nested reference's own references are loaded where it is, except overlays.
    resolveAll(*xref, searchPath, chainOf(host, chain), true);
    if (const Status s = refreshDependentSymbols(host, *xref, name); s != Status::Ok) {
        why = "the symbols of " + found.generic_string() + " cannot be added: " + statusName(s);
        return s;
    }
    if (const Status s = setResolved(host, blockId, true, xref.get()); s != Status::Ok) return s;
    XrefRegistry::Entry& entry = registryOf(host).entry(blockId);
    entry.database = std::move(xref);
    entry.file = found;
    entry.status = Status::Ok;
    entry.message.clear();
    return Status::Ok;
}

Status markUnresolved(Database& host, ObjectId blockId, Status status, const std::string& why) {
    XrefRegistry::Entry& entry = registryOf(host).entry(blockId);
    entry.database.reset();
    entry.file.clear();
    entry.status = status;
    entry.message = why;
    setResolved(host, blockId, false, nullptr);
    return status;
}

Status load(Database& host, ObjectId blockId, const SearchPath& searchPath, const Chain& chain, std::string& why) {
    const auto* block = xrefBlock(host, blockId);
    if (!block) {
        why = "the block is no external reference";
        return Status::NotApplicable;
    }
    std::unique_ptr<Database> xref;
    std::filesystem::path found;
    const Status s = readReferenced(host, block->pathName(), searchPath, chainOf(host, chain), xref, found, why);
    if (s != Status::Ok) {
        why = "external reference " + block->name() + ": " + why;
        return markUnresolved(host, blockId, s, why);
    }
    const Status installed = install(host, blockId, std::move(xref), found, searchPath, chain, why);
    return installed == Status::Ok ? Status::Ok : markUnresolved(host, blockId, installed, why);
}

Status resolveAll(Database& host, const SearchPath& searchPath, const Chain& chain, bool nested) {
    Status first = Status::Ok;
    for (const ObjectId& id : xrefBlockIds(host)) {
        const XrefRegistry::Entry* entry = host.xrefRegistry() ? host.xrefRegistry()->find(id) : nullptr;
        if (entry && entry->database) continue;
        std::string why;
        Status s = Status::Ok;
        if (nested && xrefBlock(host, id)->isOverlaid()) {
            s = markUnresolved(host, id, Status::NotApplicable, "an overlay inside a reference is not loaded");
        } else {
            s = load(host, id, searchPath, chain, why);
        }
        if (first == Status::Ok) first = s;
    }
    return first;
}

}  // namespace

const XrefRegistry::Entry* XrefRegistry::find(ObjectId blockId) const {
    const auto it = entries_.find(blockId);
    return it == entries_.end() ? nullptr : &it->second;
}

std::filesystem::path findXrefFile(const Database& host, const std::filesystem::path& written,
                                   const SearchPath& searchPath) {
    // Paths written on Windows separate their folders with backslashes.
    std::string text = written.string();
    std::replace(text.begin(), text.end(), '\\', '/');
    const std::filesystem::path path(text);
    if (path.empty()) return {};
    const std::filesystem::path hostFolder = host.filename().parent_path();
    std::vector<std::filesystem::path> candidates;
    if (path.is_absolute()) {
        candidates.push_back(path);
    } else {
        if (!host.filename().empty()) candidates.push_back(hostFolder / path);
        candidates.push_back(path);
    }
    if (!host.filename().empty()) candidates.push_back(hostFolder / path.filename());
    for (const auto& folder : searchPath) candidates.push_back(folder / path.filename());
    for (const auto& candidate : candidates) {
        std::error_code error;
        if (std::filesystem::is_regular_file(candidate, error)) return candidate.lexically_normal();
    }
    return {};
}

Status attachXref(Database& host, const std::filesystem::path& path, std::string_view blockName, bool overlay,
                  ObjectId& blockId, const SearchPath& searchPath, std::string* why) {
    blockId = host.recordId(TableKind::Block, blockName);
    if (!blockId.isNull()) {
        say(why, "the drawing has a block " + std::string(blockName) + " already");
        return Status::DuplicateRecordName;
    }
    if (!isValidSymbolName(blockName) || blockName.find('|') != std::string_view::npos || blockName.front() == '*') {
        say(why, "\"" + std::string(blockName) + "\" is not a valid block name");
        return Status::InvalidSymbolTableName;
    }
    std::unique_ptr<Database> xref;
    std::filesystem::path found;
    std::string reason;
    const Chain chain = chainOf(host, {});
    if (const Status s = readReferenced(host, path, searchPath, chain, xref, found, reason); s != Status::Ok) {
        say(why, reason);
        return s;
    }
    Transaction tr(host);
    const int flags = kBlockExternal | (overlay ? kBlockOverlay : 0);
    if (const Status s = addBlockDefinition(host, blockName, flags, xref->headerPoint("$INSBASE"), blockId);
        s != Status::Ok) {
        return s;
    }
    {
        ObjectPtr<BlockTableRecord> block;
        if (const Status s = openObject(block, blockId, OpenMode::ForWrite); s != Status::Ok) return s;
        if (const Status s = block->setPathName(path.generic_string()); s != Status::Ok) return s;
    }
    if (const Status s = install(host, blockId, std::move(xref), found, searchPath, {}, reason); s != Status::Ok) {
        say(why, reason);
        if (host.xrefRegistry()) host.xrefRegistry()->erase(blockId);
        blockId = {};
        return s;
    }
    return tr.commit();
}

Status reloadXref(Database& host, ObjectId blockId, const SearchPath& searchPath, std::string* why) {
    std::string reason;
    const Status s = load(host, blockId, searchPath, {}, reason);
    if (s != Status::Ok) say(why, reason);
    return s;
}

Status resolveXrefs(Database& host, const SearchPath& searchPath) { return resolveAll(host, searchPath, {}, false); }

const Database* xrefDatabase(const Database& host, ObjectId blockId) {
    const XrefRegistry::Entry* entry = host.xrefRegistry() ? host.xrefRegistry()->find(blockId) : nullptr;
    return entry ? entry->database.get() : nullptr;
}

Status xrefStatus(const Database& host, ObjectId blockId, std::string* message) {
    if (!xrefBlock(host, blockId)) return Status::NotApplicable;
    const XrefRegistry::Entry* entry = host.xrefRegistry() ? host.xrefRegistry()->find(blockId) : nullptr;
    if (!entry) {
        say(message, "the external reference is not loaded yet");
        return Status::KeyNotFound;
    }
    say(message, entry->message);
    return entry->status;
}

std::vector<ObjectId> xrefBlockIds(const Database& host) {
    std::vector<ObjectId> result;
    const auto* table = dynamic_cast<const SymbolTable*>(host.objectAt(host.blockTableId()));
    if (!table) return result;
    for (const ObjectId& id : table->records()) {
        if (xrefBlock(host, id)) result.push_back(id);
    }
    return result;
}

}  // namespace cad::db
