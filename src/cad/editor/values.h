// Values that travel between the host and the module: user input results,
// AutoLISP arguments and results, system variables and selection filters.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "cad/db/geometry.h"
#include "cad/db/object_id.h"

namespace cad::editor {

// Results of user input, numbered as the module expects them.
enum class InputStatus : int {
    Normal = 5100,
    None = 5000,      // Enter: a command takes its default
    Keyword = -5005,
    Error = -5001,
    Cancel = -5002,
    Rejected = -5003,
};

// Types of result-buffer values, numbered as the module expects them. Lists
// with DXF group codes (selection filters, extension-record data) use the
// group code as the type instead.
enum ValueType : int {
    kReal = 5001,
    kPoint2d = 5002,
    kShort = 5003,
    kAngle = 5004,
    kString = 5005,
    kEntityName = 5006,
    kSelectionSet = 5007,
    kOrientation = 5008,
    kPoint3d = 5009,
    kLong = 5010,
    kVoid = 5014,
    kListBegin = 5016,
    kListEnd = 5017,
    kDottedPair = 5018,
    kNil = 5019,
    kT = 5021,
};

struct Value {
    int type = kNil;
    std::variant<std::monostate, double, std::int64_t, std::string, db::Point3d, db::ObjectId> data;

    static Value real(double v) { return {kReal, v}; }
    static Value shortInt(int v) { return {kShort, std::int64_t(v)}; }
    static Value longInt(std::int64_t v) { return {kLong, v}; }
    static Value string(std::string v) { return {kString, std::move(v)}; }
    static Value point(const db::Point3d& p) { return {kPoint3d, p}; }
    static Value point2d(const db::Point3d& p) { return {kPoint2d, p}; }
    static Value entity(db::ObjectId id) { return {kEntityName, id}; }
    static Value nil() { return {kNil, std::monostate()}; }
    static Value t() { return {kT, std::monostate()}; }
    // A value under a DXF group code (filters, extension records).
    static Value group(int code, std::string v) { return {code, std::move(v)}; }

    bool isString() const { return std::holds_alternative<std::string>(data); }
    const std::string& text() const { return std::get<std::string>(data); }
    double realValue() const { return std::holds_alternative<double>(data) ? std::get<double>(data) : double(integer()); }
    std::int64_t integer() const { return std::holds_alternative<std::int64_t>(data) ? std::get<std::int64_t>(data) : 0; }
    const db::Point3d& pointValue() const { return std::get<db::Point3d>(data); }
    db::ObjectId id() const { return std::holds_alternative<db::ObjectId>(data) ? std::get<db::ObjectId>(data) : db::ObjectId(); }
};

// A result-buffer list.
using ValueList = std::vector<Value>;

}  // namespace cad::editor
