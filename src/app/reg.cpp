// toru reg: reads and writes the registry store of TORU_HOME.
//
//   toru reg list [HIVE\KEY]
//   toru reg get HIVE\KEY NAME
//   toru reg set HIVE\KEY NAME TEXT
//   toru reg set HIVE\KEY NAME --binary HEX
//   toru reg delete HIVE\KEY [NAME]
#include <cctype>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "app/commands.h"
#include "cad/registry/home.h"
#include "cad/registry/registry.h"

#ifndef TORU_SOURCE_DATA_DIR
#define TORU_SOURCE_DATA_DIR ""
#endif

namespace toru::app {

namespace {

using cad::registry::HiveKey;
using cad::registry::Registry;
using cad::registry::Value;

constexpr const char* kRegUsage =
    "usage:\n"
    "  toru reg list [HIVE\\KEY]\n"
    "  toru reg get HIVE\\KEY NAME\n"
    "  toru reg set HIVE\\KEY NAME TEXT\n"
    "  toru reg set HIVE\\KEY NAME --binary HEX\n"
    "  toru reg delete HIVE\\KEY [NAME]\n"
    "HIVE is HKLM or HKCU; HEX are bytes such as 5801 or \"58 01\".\n";

int usageError(const std::string& what) {
    std::cerr << "toru reg: " << what << "\n" << kRegUsage;
    return kExitUsage;
}

int notFound(const std::string& what) {
    std::cerr << "toru reg: " << what << "\n";
    return kExitFileError;
}

std::string hexText(const std::vector<std::uint8_t>& bytes) {
    std::string out;
    for (const std::uint8_t byte : bytes) {
        char digits[4];
        std::snprintf(digits, sizeof digits, "%s%02x", out.empty() ? "" : " ", byte);
        out += digits;
    }
    return out;
}

std::string valueText(const Value& value) { return value.isText() ? value.text() : hexText(value.bytes()); }

// "5801", "58 01", "58,01" -> {0x58, 0x01}; nullopt for anything else.
std::optional<std::vector<std::uint8_t>> parseHex(const std::string& text) {
    std::string digits;
    for (const char c : text) {
        if (c == ' ' || c == ',' || c == ':') continue;
        if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
        digits += c;
    }
    if (digits.size() % 2 != 0) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

std::string displayKey(const HiveKey& key) {
    return std::string(cad::registry::hiveShortName(key.hive)) + "\\" + key.key;
}

std::string displayValueName(const std::string& name) { return name.empty() ? "(Default)" : name; }

int list(const Registry& registry, const std::vector<std::string>& args) {
    if (args.empty()) {
        std::cout << "HKLM\\\nHKCU\\\n";
        return kExitOk;
    }
    if (args.size() > 1) return usageError("list takes one key");
    const std::optional<HiveKey> key = cad::registry::parseHiveKey(args[0]);
    if (!key) return usageError("not a key: " + args[0]);
    if (!registry.hasKey(key->hive, key->key)) return notFound("key not found: " + args[0]);
    std::cout << displayKey(*key) << "\n";
    for (const cad::registry::NamedValue& named : registry.values(key->hive, key->key)) {
        std::cout << "    " << displayValueName(named.name) << "    " << cad::registry::typeName(named.value.type())
                  << "    " << valueText(named.value) << "\n";
    }
    const std::string prefix = key->key.empty() ? displayKey(*key) : displayKey(*key) + "\\";
    for (const std::string& subkey : registry.subkeys(key->hive, key->key)) std::cout << prefix << subkey << "\\\n";
    return kExitOk;
}

int get(const Registry& registry, const std::vector<std::string>& args) {
    if (args.size() != 2) return usageError("get takes a key and a value name");
    const std::optional<HiveKey> key = cad::registry::parseHiveKey(args[0]);
    if (!key) return usageError("not a key: " + args[0]);
    if (!registry.hasKey(key->hive, key->key)) return notFound("key not found: " + args[0]);
    const std::optional<Value> value = registry.value(key->hive, key->key, args[1]);
    if (!value) return notFound("value not found: " + displayValueName(args[1]) + " in " + args[0]);
    std::cout << valueText(*value) << "\n";
    return kExitOk;
}

// The store as the command left it, written; 1 when it cannot be.
int saved(Registry& registry) {
    try {
        registry.save();
    } catch (const cad::registry::RegistryError& error) {
        std::cerr << "toru reg: " << error.what() << "\n";
        return kExitFileError;
    }
    return kExitOk;
}

int set(Registry& registry, const std::vector<std::string>& args) {
    const bool binary = args.size() == 4 && args[2] == "--binary";
    if (args.size() != 3 && !binary) return usageError("set takes a key, a value name and a text or --binary HEX");
    const std::optional<HiveKey> key = cad::registry::parseHiveKey(args[0]);
    if (!key) return usageError("not a key: " + args[0]);
    std::optional<Value> value;
    if (binary) {
        const auto bytes = parseHex(args[3]);
        if (!bytes) return usageError("not hex bytes: " + args[3]);
        value = Value::binary(*bytes);
    } else {
        try {
            value = Value::text(args[2]);
        } catch (const std::invalid_argument& error) {
            return usageError(error.what());
        }
    }
    try {
        registry.setValue(key->hive, key->key, args[1], std::move(*value));
    } catch (const cad::registry::RegistryError& error) {
        return usageError(error.what());
    }
    return saved(registry);
}

int remove(Registry& registry, const std::vector<std::string>& args) {
    if (args.empty() || args.size() > 2) return usageError("delete takes a key and maybe a value name");
    const std::optional<HiveKey> key = cad::registry::parseHiveKey(args[0]);
    if (!key) return usageError("not a key: " + args[0]);
    if (!registry.hasKey(key->hive, key->key)) return notFound("key not found: " + args[0]);
    if (args.size() == 2) {
        if (!registry.deleteValue(key->hive, key->key, args[1])) {
            return notFound("value not found: " + displayValueName(args[1]) + " in " + args[0]);
        }
        return saved(registry);
    }
    if (key->key.empty()) return usageError("a whole hive cannot be deleted");
    registry.deleteKey(key->hive, key->key);
    return saved(registry);
}

}  // namespace

int regCommand(const std::vector<std::string>& args) {
    if (args.empty()) return usageError("a subcommand is missing");
    const std::string& sub = args[0];
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    // Wrong usage is told before the store is touched.
    struct Arity {
        const char* name;
        std::size_t least, most;
    };
    constexpr Arity kArities[] = {{"list", 0, 1}, {"get", 2, 2}, {"set", 3, 4}, {"delete", 1, 2}};
    const Arity* arity = nullptr;
    for (const Arity& row : kArities) {
        if (sub == row.name) arity = &row;
    }
    if (!arity) return usageError("unknown subcommand " + sub);
    if (rest.size() < arity->least || rest.size() > arity->most) return usageError("wrong number of arguments for " + sub);
    if (!rest.empty() && !cad::registry::parseHiveKey(rest[0])) return usageError("not a key: " + rest[0]);

    std::optional<cad::registry::HostStart> start;
    try {
        cad::registry::Home home;
        home.root = cad::registry::homeFolderFromEnvironment();
        home.shippedData = cad::registry::shippedDataFolder(cad::registry::executablePath(), TORU_SOURCE_DATA_DIR);
        start.emplace(cad::registry::startHost(home));
    } catch (const cad::registry::RegistryError& error) {
        std::cerr << "toru reg: " << error.what() << "\n";
        return kExitFileError;
    }
    for (const std::string& warning : start->warnings) std::cerr << "toru: warning: " << warning << "\n";

    Registry& registry = start->registry;
    if (sub == "list") return list(registry, rest);
    if (sub == "get") return get(registry, rest);
    if (sub == "set") return set(registry, rest);
    return remove(registry, rest);
}

}  // namespace toru::app
