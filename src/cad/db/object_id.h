// The identity of a database-resident object.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace cad::db {

class Database;

class ObjectId {
public:
    ObjectId() = default;
    ObjectId(Database* db, std::uint32_t slot) : db_(db), slot_(slot) {}

    bool isNull() const { return slot_ == 0 || db_ == nullptr; }
    bool isErased() const;
    std::uint64_t handle() const;
    Database* database() const { return db_; }
    std::uint32_t slot() const { return slot_; }
    // The DXF type name of the object ("LINE", "LAYER", ...); empty for the null id.
    std::string_view objectType() const;

    bool operator==(const ObjectId&) const = default;
    bool operator<(const ObjectId& o) const { return slot_ < o.slot_; }

private:
    Database* db_ = nullptr;
    std::uint32_t slot_ = 0;
};

}  // namespace cad::db

template <>
struct std::hash<cad::db::ObjectId> {
    std::size_t operator()(const cad::db::ObjectId& id) const noexcept {
        return std::hash<std::uintptr_t>()(reinterpret_cast<std::uintptr_t>(id.database())) ^ id.slot();
    }
};
