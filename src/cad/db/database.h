// A drawing: its objects, header variables and the well-known containers.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "cad/db/object.h"
#include "cad/dxf/tag.h"

namespace cad::db {

class TransactionManager;
class XrefRegistry;  // xref.h

// The symbol tables, in the order a DXF file lists them.
enum class TableKind { Viewport, Linetype, Layer, TextStyle, View, Ucs, AppId, DimStyle, Block };
inline constexpr TableKind kAllTables[] = {TableKind::Viewport, TableKind::Linetype, TableKind::Layer,
                                           TableKind::TextStyle, TableKind::View,    TableKind::Ucs,
                                           TableKind::AppId,    TableKind::DimStyle, TableKind::Block};
std::string_view tableName(TableKind kind);  // "VPORT", "LTYPE", ...

// Insertion units as INSUNITS numbers them.
enum class Units : int {
    Unitless = 0, Inches = 1, Feet = 2, Miles = 3, Millimeters = 4, Centimeters = 5, Meters = 6,
    Kilometers = 7, Microinches = 8, Mils = 9, Yards = 10, Angstroms = 11, Nanometers = 12,
    Microns = 13, Decimeters = 14, Dekameters = 15, Hectometers = 16, Gigameters = 17,
    AstronomicalUnits = 18, LightYears = 19, Parsecs = 20,
};
// The factor that turns a length in `from` units into `to` units; 1 when either is unitless.
double unitsConversion(Units from, Units to);

struct HeaderVariable {
    std::string name;  // with the leading "$"
    dxf::Tags values;
};

// A section the host does not model (THUMBNAILIMAGE, ACDSDATA, ...), kept as read.
struct RawSection {
    std::string name;
    dxf::Tags tags;
};

class Database {
public:
    Database();
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // A new drawing with what CAD programs give one (see defaults.cpp).
    static std::unique_ptr<Database> createNew(Units units = Units::Millimeters);

    // Makes an object resident: gives it a handle (or the one given, when free)
    // and an owner. Containers call this; callers use their add functions.
    Status addObject(std::unique_ptr<DbObject> object, ObjectId owner, ObjectId* id = nullptr,
                     std::uint64_t handle = 0);
    ObjectId idFromHandle(std::uint64_t handle) const;
    // The object behind an id without opening it: for the host's own readers and writers.
    DbObject* objectAt(ObjectId id) const;
    std::uint32_t slotCount() const { return static_cast<std::uint32_t>(slots_.size()); }
    std::uint64_t handseed() const { return nextHandle_; }

    ObjectId tableId(TableKind kind) const { return tables_[static_cast<int>(kind)]; }
    ObjectId blockTableId() const { return tableId(TableKind::Block); }
    ObjectId layerTableId() const { return tableId(TableKind::Layer); }
    ObjectId linetypeTableId() const { return tableId(TableKind::Linetype); }
    ObjectId textStyleTableId() const { return tableId(TableKind::TextStyle); }
    ObjectId dimStyleTableId() const { return tableId(TableKind::DimStyle); }
    ObjectId ucsTableId() const { return tableId(TableKind::Ucs); }
    ObjectId appIdTableId() const { return tableId(TableKind::AppId); }
    ObjectId viewportTableId() const { return tableId(TableKind::Viewport); }
    ObjectId namedObjectsDictionaryId() const { return namedObjects_; }
    ObjectId modelSpaceId() const;
    ObjectId paperSpaceId() const;
    // A record of a table by name (case-insensitive); the null id when missing.
    ObjectId recordId(TableKind kind, std::string_view name) const;
    // An entry of the named objects dictionary; the null id when missing.
    ObjectId namedObject(std::string_view key) const;
    // Makes sure the application is registered in the APPID table.
    Status registerApplication(std::string_view name);

    // Header variables, in file order.
    const std::vector<HeaderVariable>& headerVariables() const { return header_; }
    const dxf::Tags* headerVariable(std::string_view name) const;
    void setHeaderVariable(std::string_view name, dxf::Tags values);
    std::string headerString(std::string_view name, std::string_view fallback = {}) const;
    double headerReal(std::string_view name, double fallback = 0.0) const;
    std::int64_t headerInt(std::string_view name, std::int64_t fallback = 0) const;
    Point3d headerPoint(std::string_view name, const Point3d& fallback = {}) const;
    ObjectId headerId(std::string_view name) const;
    void setHeaderString(std::string_view name, std::string_view value, int code = 1);
    void setHeaderReal(std::string_view name, double value, int code = 40);
    void setHeaderInt(std::string_view name, std::int64_t value, int code = 70);
    void setHeaderPoint(std::string_view name, const Point3d& value, bool threeD = true);
    void setHeaderId(std::string_view name, ObjectId id, int code = 390);

    Units insunits() const { return static_cast<Units>(headerInt("$INSUNITS", 0)); }
    void setInsunits(Units units) { setHeaderInt("$INSUNITS", static_cast<int>(units)); }

    TransactionManager& transactionManager() { return *transactions_; }

    // The file the drawing was read from or last saved to.
    const std::filesystem::path& filename() const { return filename_; }
    void setFilename(std::filesystem::path path) { filename_ = std::move(path); }

    // The drawings loaded for the external references of this one (xref.h makes it on first use).
    std::shared_ptr<XrefRegistry>& xrefRegistry() { return xrefRegistry_; }
    const std::shared_ptr<XrefRegistry>& xrefRegistry() const { return xrefRegistry_; }

    // What the reader keeps for the writer.
    std::vector<dxf::Tags>& classes() { return classes_; }
    const std::vector<dxf::Tags>& classes() const { return classes_; }
    std::vector<RawSection>& rawSections() { return rawSections_; }
    const std::vector<RawSection>& rawSections() const { return rawSections_; }
    // The non-entity objects in the order of the OBJECTS section.
    const std::vector<ObjectId>& objectsSection() const { return objectsSection_; }

    // Bumped when a named record is added, renamed, erased or restored.
    std::uint64_t nameGeneration() const { return nameGeneration_; }
    void bumpNameGeneration() { ++nameGeneration_; }

    // Wiring used by the reader and createNew.
    void setTableId(TableKind kind, ObjectId id) { tables_[static_cast<int>(kind)] = id; }
    void setNamedObjectsDictionaryId(ObjectId id) { namedObjects_ = id; }
    void reserveHandle(std::uint64_t handle);
    // Room for `count` more objects: a reader that knows how many are coming spares the
    // handle map its step-by-step growth, which on large drawings costs cache misses.
    void reserveObjects(std::size_t count);
    // Open bookkeeping behind openRaw and closeRaw.
    Status openForAccess(DbObject& object, OpenMode mode, DbObject*& out);
    void closeAccess(DbObject& object, OpenMode mode);

private:
    friend class DbObject;
    friend class TransactionManager;

    std::vector<std::unique_ptr<DbObject>> slots_;  // slot 0 stays empty: the null id
    std::unordered_map<std::uint64_t, std::uint32_t> byHandle_;
    std::uint64_t nextHandle_ = 1;
    ObjectId tables_[9];
    ObjectId namedObjects_;
    std::vector<HeaderVariable> header_;
    std::unordered_map<std::string, std::size_t> headerIndex_;
    std::vector<dxf::Tags> classes_;
    std::vector<RawSection> rawSections_;
    std::vector<ObjectId> objectsSection_;
    std::unique_ptr<TransactionManager> transactions_;
    std::filesystem::path filename_;
    std::uint64_t nameGeneration_ = 0;
    std::shared_ptr<XrefRegistry> xrefRegistry_;
};

}  // namespace cad::db
