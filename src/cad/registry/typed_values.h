// Typed values in the registry store, encoded as the module keeps its settings:
//   string   REG_SZ
//   int32    REG_BINARY, 4 bytes little-endian (two's complement)
//   toggles  REG_BINARY, 2 bytes little-endian (a 16-bit set of flags)
//   bool     REG_BINARY, 1 byte (0 or 1; any nonzero byte reads as true)
//   double   REG_BINARY, 8 bytes little-endian IEEE 754
//
// A read answers nullopt when the value is missing or has the wrong type: only REG_SZ
// reads as a string, only REG_BINARY as a number. Integer reads (int32, toggles, bool)
// accept from 1 byte up to their own size, the bytes given being the low ones and the
// rest zero, as a read into a zeroed variable of that size does on Windows; a longer
// or empty value does not read. A double needs exactly 8 bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "cad/registry/registry.h"

namespace cad::registry {

void writeString(Registry& registry, Hive hive, std::string_view key, std::string_view name, std::string_view text);
void writeInt32(Registry& registry, Hive hive, std::string_view key, std::string_view name, std::int32_t value);
void writeToggles(Registry& registry, Hive hive, std::string_view key, std::string_view name, std::uint16_t value);
void writeBool(Registry& registry, Hive hive, std::string_view key, std::string_view name, bool value);
void writeDouble(Registry& registry, Hive hive, std::string_view key, std::string_view name, double value);

std::optional<std::string> readString(const Registry& registry, Hive hive, std::string_view key, std::string_view name);
std::optional<std::int32_t> readInt32(const Registry& registry, Hive hive, std::string_view key, std::string_view name);
std::optional<std::uint16_t> readToggles(const Registry& registry, Hive hive, std::string_view key, std::string_view name);
std::optional<bool> readBool(const Registry& registry, Hive hive, std::string_view key, std::string_view name);
std::optional<double> readDouble(const Registry& registry, Hive hive, std::string_view key, std::string_view name);

}  // namespace cad::registry
