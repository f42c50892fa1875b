#include "cad/registry/typed_values.h"

#include <bit>
#include <vector>

namespace cad::registry {

namespace {

std::vector<std::uint8_t> littleEndian(std::uint64_t bits, std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(bits >> (8 * i));
    return bytes;
}

// The bytes of a binary value of 1 to MAXSIZE bytes as an unsigned number.
std::optional<std::uint64_t> readUnsigned(const Registry& registry, Hive hive, std::string_view key,
                                          std::string_view name, std::size_t minSize, std::size_t maxSize) {
    const std::optional<Value> value = registry.value(hive, key, name);
    if (!value || value->type() != ValueType::Binary) return std::nullopt;
    const std::vector<std::uint8_t>& bytes = value->bytes();
    if (bytes.size() < minSize || bytes.size() > maxSize) return std::nullopt;
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) bits |= std::uint64_t{bytes[i]} << (8 * i);
    return bits;
}

void writeBinary(Registry& registry, Hive hive, std::string_view key, std::string_view name, std::uint64_t bits,
                 std::size_t size) {
    registry.setValue(hive, key, name, Value::binary(littleEndian(bits, size)));
}

}  // namespace

void writeString(Registry& registry, Hive hive, std::string_view key, std::string_view name, std::string_view text) {
    registry.setValue(hive, key, name, Value::text(text));
}

void writeInt32(Registry& registry, Hive hive, std::string_view key, std::string_view name, std::int32_t value) {
    writeBinary(registry, hive, key, name, static_cast<std::uint32_t>(value), 4);
}

void writeToggles(Registry& registry, Hive hive, std::string_view key, std::string_view name, std::uint16_t value) {
    writeBinary(registry, hive, key, name, value, 2);
}

void writeBool(Registry& registry, Hive hive, std::string_view key, std::string_view name, bool value) {
    writeBinary(registry, hive, key, name, value ? 1 : 0, 1);
}

void writeDouble(Registry& registry, Hive hive, std::string_view key, std::string_view name, double value) {
    writeBinary(registry, hive, key, name, std::bit_cast<std::uint64_t>(value), 8);
}

std::optional<std::string> readString(const Registry& registry, Hive hive, std::string_view key, std::string_view name) {
    const std::optional<Value> value = registry.value(hive, key, name);
    if (!value || value->type() != ValueType::Text) return std::nullopt;
    return value->text();
}

std::optional<std::int32_t> readInt32(const Registry& registry, Hive hive, std::string_view key, std::string_view name) {
    const auto bits = readUnsigned(registry, hive, key, name, 1, 4);
    if (!bits) return std::nullopt;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(*bits));
}

std::optional<std::uint16_t> readToggles(const Registry& registry, Hive hive, std::string_view key,
                                         std::string_view name) {
    const auto bits = readUnsigned(registry, hive, key, name, 1, 2);
    if (!bits) return std::nullopt;
    return static_cast<std::uint16_t>(*bits);
}

std::optional<bool> readBool(const Registry& registry, Hive hive, std::string_view key, std::string_view name) {
    const auto bits = readUnsigned(registry, hive, key, name, 1, 1);
    if (!bits) return std::nullopt;
    return *bits != 0;
}

std::optional<double> readDouble(const Registry& registry, Hive hive, std::string_view key, std::string_view name) {
    const auto bits = readUnsigned(registry, hive, key, name, 8, 8);
    if (!bits) return std::nullopt;
    return std::bit_cast<double>(*bits);
}

}  // namespace cad::registry
