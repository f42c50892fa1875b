// The host's registry store: two hives of keys and values, kept in TORU_HOME as
// one readable text file per hive.
//
// Keys are paths of names joined with "\" ("Software\Vorkasteln\Tarbenovy Vuvazoz"),
// compared without regard to case as Windows compares them; a key keeps the case it
// was first written with; one trailing "\" is ignored and "" is the hive's root.
// Value names are compared the same way; the empty name is the key's default value.
//
// A value is text (REG_SZ, UTF-8 here) or binary (REG_BINARY, exact bytes).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace cad::registry {

enum class Hive { Machine, User };

// The numbers are the registry's own type codes, so that callers may compare with them.
enum class ValueType { Text = 1, Binary = 3 };

std::string_view hiveName(Hive hive);       // "HKEY_LOCAL_MACHINE", "HKEY_CURRENT_USER"
std::string_view hiveShortName(Hive hive);  // "HKLM", "HKCU"
std::string_view typeName(ValueType type);  // "REG_SZ", "REG_BINARY"

// "HKLM" / "HKEY_LOCAL_MACHINE" / "HKCU" / "HKEY_CURRENT_USER", any case.
std::optional<Hive> parseHive(std::string_view text);

struct HiveKey {
    Hive hive;
    std::string key;  // without the hive, without a trailing "\"
};
// "HKCU\Software\Vorkasteln\" -> {User, "Software\Vorkasteln"}; a bare hive gives its root.
std::optional<HiveKey> parseHiveKey(std::string_view text);

// A store operation that cannot be done: an invalid key path, a file that cannot be
// read or written. code() is the system error number where one caused it, else 0.
class RegistryError : public std::runtime_error {
public:
    explicit RegistryError(const std::string& what, int code = 0) : std::runtime_error(what), code_(code) {}
    int code() const { return code_; }

private:
    int code_;
};

// A damaged hive file: what() names the file and the line.
class RegistryFileError : public RegistryError {
public:
    RegistryFileError(const std::string& what, int line) : RegistryError(what), line_(line) {}
    int line() const { return line_; }

private:
    int line_;
};

class Value {
public:
    // Text must be valid UTF-8 without a zero character (std::invalid_argument otherwise).
    static Value text(std::string_view utf8);
    static Value binary(std::vector<std::uint8_t> bytes);

    ValueType type() const { return type_; }
    bool isText() const { return type_ == ValueType::Text; }
    const std::string& text() const { return text_; }                  // empty for binary
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }  // empty for text

    // The size Windows reports for the value: for text the UTF-16 code units with the
    // terminating zero, times two ("abc" is 8, "žluť" is 10); for binary its byte count.
    std::size_t byteLength() const;

    bool operator==(const Value&) const = default;

private:
    Value(ValueType type, std::string text, std::vector<std::uint8_t> bytes)
        : type_(type), text_(std::move(text)), bytes_(std::move(bytes)) {}
    ValueType type_;
    std::string text_;
    std::vector<std::uint8_t> bytes_;
};

struct NamedValue {
    std::string name;
    Value value;
};

struct KeyNode;

class Registry {
public:
    // An empty store that lives in memory only (save() does nothing).
    Registry();
    // The store kept in FOLDER (machine.reg, user.reg); a missing file is an empty hive.
    // A damaged file is renamed to "<file>.bad" (never overwritten later) and its hive
    // starts empty; warnings() says so, naming the line. Throws RegistryError when a
    // file cannot be read or set aside.
    explicit Registry(std::filesystem::path folder);
    ~Registry();
    Registry(Registry&&) noexcept;
    Registry& operator=(Registry&&) noexcept;

    static std::filesystem::path hiveFile(const std::filesystem::path& folder, Hive hive);
    const std::filesystem::path& folder() const { return folder_; }
    const std::vector<std::string>& warnings() const { return warnings_; }

    // Keys. Mutating calls throw RegistryError for an invalid path (an empty name
    // between two "\"); reading calls answer "absent" for it.
    bool createKey(Hive hive, std::string_view key);  // true when it was new; makes the parents too
    bool hasKey(Hive hive, std::string_view key) const;
    bool deleteKey(Hive hive, std::string_view key);  // with its subkeys; false when absent; not the root
    std::vector<std::string> subkeys(Hive hive, std::string_view key) const;  // names, sorted without case
    std::vector<NamedValue> values(Hive hive, std::string_view key) const;    // sorted without case

    // Values. setValue creates the key when it is missing.
    void setValue(Hive hive, std::string_view key, std::string_view name, Value value);
    std::optional<Value> value(Hive hive, std::string_view key, std::string_view name) const;
    std::optional<ValueType> valueType(Hive hive, std::string_view key, std::string_view name) const;
    bool deleteValue(Hive hive, std::string_view key, std::string_view name);  // false when absent

    // The hive as its file holds it, and back (replacing the hive; RegistryFileError
    // naming SOURCE and the line when the text is damaged, the hive then unchanged).
    std::string exportText(Hive hive) const;
    void importText(Hive hive, std::string_view text, std::string_view source);

    // Writes each hive changed since it was read: a temporary file, flushed to disk,
    // then renamed over the old one. Throws RegistryError when it cannot.
    bool changed(Hive hive) const;
    void save();

private:
    void load(Hive hive);
    KeyNode& root(Hive hive) const;

    std::filesystem::path folder_;
    std::unique_ptr<KeyNode> roots_[2];
    bool changed_[2] = {false, false};
    std::vector<std::string> warnings_;
};

}  // namespace cad::registry
