// The in-memory tree of one hive and the text form of its file. Internal to the store.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cad/registry/registry.h"

namespace cad::registry {

// Maps are keyed by the case-folded name, so iteration is sorted without regard to case.
struct KeyNode {
    std::string name;  // as first written
    std::map<std::string, std::unique_ptr<KeyNode>> subkeys;
    std::map<std::string, NamedValue> values;

    KeyNode* find(std::string_view child) const;
    KeyNode& findOrAdd(std::string_view child, bool& added);
};

// The names of a key path; nullopt when a name is empty ("a\\b", "\a").
std::optional<std::vector<std::string>> splitKeyPath(std::string_view key);

// UTF-16 code units of UTF-8 text; nullopt when the text is not valid UTF-8.
std::optional<std::size_t> utf16Units(std::string_view utf8);

// The file text of a hive (sections "[HKEY_...\key]", lines "name"="text" or "name"=hex:..).
std::string formatHive(const KeyNode& root, Hive hive);
// Throws RegistryFileError naming SOURCE and the line.
std::unique_ptr<KeyNode> parseHive(std::string_view text, Hive hive, std::string_view source);

}  // namespace cad::registry
