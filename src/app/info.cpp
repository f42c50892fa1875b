// toru info: a summary of a drawing for people (text) and programs (--json).
#include <iostream>
#include <map>
#include <sstream>

#include "app/commands.h"
#include "app/json.h"
#include "cad/db/block.h"
#include "cad/db/dictionary.h"
#include "cad/db/layer.h"
#include "cad/db/symbol_table.h"
#include "cad/dxf/dxf_file.h"

namespace toru::app {

namespace {

using cad::db::Database;
using cad::db::DbObject;
using cad::db::ObjectId;

// A drawing's summary as nested JSON values, printed as JSON or as indented text.
Json layerJson(const cad::db::LayerTableRecord& layer) {
    Json j = Json::object();
    j.set("color", static_cast<std::int64_t>(layer.color().index));
    if (layer.color().method == cad::db::Color::Method::True) j.set("rgb", static_cast<std::int64_t>(layer.color().rgb));
    j.set("linetype", layer.linetype());
    j.set("lineweight", static_cast<std::int64_t>(layer.lineweight()));
    j.set("plot", layer.isPlottable());
    j.set("locked", layer.isLocked());
    j.set("frozen", layer.isFrozen());
    j.set("off", layer.isOff());
    if (!layer.description().empty()) j.set("description", layer.description());
    return j;
}

Json recordJson(const Database& db, const cad::db::SymbolTableRecord& record) {
    if (const auto* layer = dynamic_cast<const cad::db::LayerTableRecord*>(&record)) return layerJson(*layer);
    Json j = Json::object();
    const std::string& type = record.dxfType();
    if (type == "LTYPE") {
        j.set("description", record.getString(record.field(3)));
        j.set("pattern_length", record.getReal(record.field(40)));
        j.set("dashes", record.getInt(record.field(73)));
    } else if (type == "STYLE") {
        j.set("font", record.getString(record.field(3)));
        j.set("height", record.getReal(record.field(40)));
        j.set("width_factor", record.getReal(record.field(41), 1.0));
        const cad::dxf::Tags acad = record.xdata("ACAD");
        if (acad.size() > 1) j.set("typeface", acad[1].text());
    } else if (type == "BLOCK_RECORD") {
        const auto& block = static_cast<const cad::db::BlockTableRecord&>(record);
        j.set("entities", static_cast<std::int64_t>(block.entityIds().size()));
        if (block.isLayout()) j.set("layout", true);
        if (block.isAnonymous()) j.set("anonymous", true);
        if (block.isFromExternalReference()) {
            j.set("xref", block.pathName());
            j.set("overlay", block.isOverlaid());
        }
    }
    (void)db;
    return j;
}

Json tablesJson(const Database& db) {
    Json tables = Json::object();
    for (const auto kind : cad::db::kAllTables) {
        const auto* table = dynamic_cast<const cad::db::SymbolTable*>(db.objectAt(db.tableId(kind)));
        if (!table) continue;
        Json records = Json::object();
        for (const ObjectId& id : table->records()) {
            const auto* record = dynamic_cast<const cad::db::SymbolTableRecord*>(db.objectAt(id));
            if (record) records.set(record->name(), recordJson(db, *record));
        }
        tables.set(std::string(cad::db::tableName(kind)), std::move(records));
    }
    return tables;
}

Json spacesJson(const Database& db) {
    Json spaces = Json::object();
    const auto* blocks = dynamic_cast<const cad::db::SymbolTable*>(db.objectAt(db.blockTableId()));
    for (const ObjectId& id : blocks->records()) {
        const auto* block = dynamic_cast<const cad::db::BlockTableRecord*>(db.objectAt(id));
        if (!block || (!block->isLayout() && block->entityIds().empty())) continue;
        std::map<std::string, std::int64_t> byType;
        std::map<std::string, std::int64_t> byLayer;
        for (const ObjectId& entityId : block->entityIds()) {
            const DbObject* entity = db.objectAt(entityId);
            ++byType[entity->dxfType()];
            ++byLayer[entity->getString({"AcDbEntity", 8}, "0")];
        }
        Json space = Json::object();
        space.set("entities", static_cast<std::int64_t>(block->entityIds().size()));
        Json types = Json::object();
        for (const auto& [type, count] : byType) types.set(type, count);
        Json layers = Json::object();
        for (const auto& [layer, count] : byLayer) layers.set(layer, count);
        space.set("by_type", std::move(types));
        space.set("by_layer", std::move(layers));
        spaces.set(block->name(), std::move(space));
    }
    return spaces;
}

Json dictionaryJson(const Database& db, ObjectId id, int depth) {
    const auto* dictionary = dynamic_cast<const cad::db::Dictionary*>(db.objectAt(id));
    Json entries = Json::object();
    if (!dictionary) return entries;
    for (const auto& [key, entry] : dictionary->entries()) {
        const DbObject* object = db.objectAt(entry);
        if (dynamic_cast<const cad::db::Dictionary*>(object) && depth < 16) {
            entries.set(key, dictionaryJson(db, entry, depth + 1));
        } else if (const auto* record = dynamic_cast<const cad::db::Xrecord*>(object)) {
            Json values = Json::array();
            for (const cad::dxf::Tag& tag : record->data()) values.push(Json(cad::dxf::formatTagValue(tag)));
            entries.set(key, std::move(values));
        } else {
            entries.set(key, Json(object ? object->dxfType() : std::string("?")));
        }
    }
    return entries;
}

Json summary(const Database& db, const std::string& path) {
    Json j = Json::object();
    j.set("file", path);
    j.set("version", db.headerString("$ACADVER"));
    j.set("insunits", db.headerInt("$INSUNITS"));
    j.set("handseed", cad::dxf::formatHandle(db.handseed()));
    j.set("tables", tablesJson(db));
    j.set("spaces_and_blocks", spacesJson(db));
    j.set("dictionaries", dictionaryJson(db, db.namedObjectsDictionaryId(), 0));
    return j;
}

}  // namespace

int infoCommand(const std::vector<std::string>& args) {
    bool json = false;
    std::vector<std::string> inputs;
    for (const std::string& arg : args) {
        if (arg == "--json") json = true;
        else if (!arg.empty() && arg[0] == '-') {
            std::cerr << "toru: unknown option " << arg << "\n";
            return kExitUsage;
        } else inputs.push_back(arg);
    }
    if (inputs.size() != 1) {
        printUsage(std::cerr);
        return kExitUsage;
    }
    std::unique_ptr<Database> db;
    try {
        db = cad::dxf::readDxf(inputs.front());
    } catch (const std::exception& error) {
        std::cerr << "toru: " << inputs.front() << ": " << error.what() << "\n";
        return kExitFileError;
    }
    const Json j = summary(*db, inputs.front());
    std::cout << (json ? j.dump() : j.text()) << "\n";
    return kExitOk;
}

}  // namespace toru::app
