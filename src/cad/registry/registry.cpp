#include "cad/registry/registry.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <system_error>

#include <unicode/utf8.h>

#include "cad/db/names.h"
#include "cad/registry/key_tree.h"

namespace cad::registry {

using cad::db::foldName;

namespace {

bool sameText(std::string_view a, std::string_view b) { return foldName(a) == foldName(b); }

std::string errnoText(int error) { return std::generic_category().message(error); }

// The first of "<file>.bad", "<file>.bad.2", ... that does not exist, so that an
// earlier damaged file is never overwritten either.
std::filesystem::path freeBadName(const std::filesystem::path& file) {
    std::filesystem::path candidate = file.string() + ".bad";
    for (int n = 2; std::filesystem::exists(candidate); ++n) candidate = file.string() + ".bad." + std::to_string(n);
    return candidate;
}

std::string readWholeFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw RegistryError("cannot read " + file.string() + ": " + errnoText(errno), errno);
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) throw RegistryError("cannot read " + file.string(), EIO);
    return text.str();
}

void writeFileAtomically(const std::filesystem::path& file, const std::string& text) {
    const auto fail = [&](int error) {
        return RegistryError("cannot write " + file.string() + ": " + errnoText(error), error);
    };
    std::error_code made;
    std::filesystem::create_directories(file.parent_path(), made);
    if (made) throw fail(made.value());
    const std::filesystem::path temporary = file.string() + ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw fail(errno);
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        done += static_cast<std::size_t>(n);
    }
    const int writeError = done == text.size() ? 0 : errno;
    const int syncError = writeError == 0 && ::fsync(fd) != 0 ? errno : 0;
    const int closeError = ::close(fd) != 0 ? errno : 0;
    if (const int error = writeError ? writeError : syncError ? syncError : closeError) {
        ::unlink(temporary.c_str());
        throw fail(error);
    }
    if (std::rename(temporary.c_str(), file.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        throw fail(error);
    }
    // The rename itself reaches the disk with the folder.
    const int dir = ::open(file.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

}  // namespace

// --- names -------------------------------------------------------------------

std::string_view hiveName(Hive hive) {
    return hive == Hive::Machine ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER";
}

std::string_view hiveShortName(Hive hive) { return hive == Hive::Machine ? "HKLM" : "HKCU"; }

std::string_view typeName(ValueType type) { return type == ValueType::Text ? "REG_SZ" : "REG_BINARY"; }

std::optional<Hive> parseHive(std::string_view text) {
    for (const Hive hive : {Hive::Machine, Hive::User}) {
        if (sameText(text, hiveName(hive)) || sameText(text, hiveShortName(hive))) return hive;
    }
    return std::nullopt;
}

std::optional<HiveKey> parseHiveKey(std::string_view text) {
    const std::size_t slash = text.find('\\');
    const std::optional<Hive> hive = parseHive(text.substr(0, slash));
    if (!hive) return std::nullopt;
    std::string key(slash == std::string_view::npos ? std::string_view() : text.substr(slash + 1));
    if (!key.empty() && key.back() == '\\') key.pop_back();
    if (!splitKeyPath(key)) return std::nullopt;
    return HiveKey{*hive, key};
}

// --- tree ---------------------------------------------------------------------

KeyNode* KeyNode::find(std::string_view child) const {
    const auto it = subkeys.find(foldName(child));
    return it == subkeys.end() ? nullptr : it->second.get();
}

KeyNode& KeyNode::findOrAdd(std::string_view child, bool& added) {
    auto& slot = subkeys[foldName(child)];
    if (!slot) {
        slot = std::make_unique<KeyNode>();
        slot->name = std::string(child);
        added = true;
    }
    return *slot;
}

std::optional<std::vector<std::string>> splitKeyPath(std::string_view key) {
    if (!key.empty() && key.back() == '\\') key.remove_suffix(1);
    std::vector<std::string> names;
    if (key.empty()) return names;
    for (std::size_t start = 0;;) {
        const std::size_t end = key.find('\\', start);
        const std::string_view name = key.substr(start, end == std::string_view::npos ? end : end - start);
        if (name.empty() || !utf16Units(name)) return std::nullopt;
        names.emplace_back(name);
        if (end == std::string_view::npos) return names;
        start = end + 1;
    }
}

std::optional<std::size_t> utf16Units(std::string_view utf8) {
    const auto* s = reinterpret_cast<const std::uint8_t*>(utf8.data());
    const auto length = static_cast<std::int32_t>(utf8.size());
    std::size_t units = 0;
    for (std::int32_t i = 0; i < length;) {
        UChar32 c;
        U8_NEXT(s, i, length, c);
        if (c < 0) return std::nullopt;
        units += U16_LENGTH(c);
    }
    return units;
}

// --- values -------------------------------------------------------------------

Value Value::text(std::string_view utf8) {
    if (!utf16Units(utf8)) throw std::invalid_argument("a text value must be UTF-8");
    if (utf8.find('\0') != std::string_view::npos) throw std::invalid_argument("a text value cannot hold a zero character");
    return Value(ValueType::Text, std::string(utf8), {});
}

Value Value::binary(std::vector<std::uint8_t> bytes) { return Value(ValueType::Binary, {}, std::move(bytes)); }

std::size_t Value::byteLength() const {
    if (type_ == ValueType::Binary) return bytes_.size();
    return (utf16Units(text_).value_or(0) + 1) * 2;
}

// --- the store -------------------------------------------------------------------

Registry::Registry() {
    for (auto& root : roots_) root = std::make_unique<KeyNode>();
}

Registry::Registry(std::filesystem::path folder) : Registry() {
    folder_ = std::move(folder);
    load(Hive::Machine);
    load(Hive::User);
}

Registry::~Registry() = default;
Registry::Registry(Registry&&) noexcept = default;
Registry& Registry::operator=(Registry&&) noexcept = default;

std::filesystem::path Registry::hiveFile(const std::filesystem::path& folder, Hive hive) {
    return folder / (hive == Hive::Machine ? "machine.reg" : "user.reg");
}

KeyNode& Registry::root(Hive hive) const { return *roots_[static_cast<int>(hive)]; }

void Registry::load(Hive hive) {
    const std::filesystem::path file = hiveFile(folder_, hive);
    std::error_code error;
    if (!std::filesystem::exists(file, error)) return;
    const std::string text = readWholeFile(file);
    try {
        roots_[static_cast<int>(hive)] = parseHive(text, hive, file.string());
    } catch (const RegistryFileError& damaged) {
        const std::filesystem::path bad = freeBadName(file);
        std::filesystem::rename(file, bad, error);
        if (error) {
            throw RegistryError(std::string(damaged.what()) + "; it cannot be set aside as " + bad.string() + ": " +
                                    error.message(),
                                error.value());
        }
        warnings_.push_back(std::string(damaged.what()) + "; the file was kept as " + bad.string() + " and " +
                            std::string(hiveName(hive)) + " starts empty");
    }
}

bool Registry::createKey(Hive hive, std::string_view key) {
    const auto names = splitKeyPath(key);
    if (!names) throw RegistryError("invalid key path \"" + std::string(key) + "\"", EINVAL);
    bool added = false;
    KeyNode* node = &root(hive);
    for (const std::string& name : *names) node = &node->findOrAdd(name, added);
    if (added) changed_[static_cast<int>(hive)] = true;
    return added;
}

namespace {

KeyNode* findKey(KeyNode& root, std::string_view key) {
    const auto names = splitKeyPath(key);
    if (!names) return nullptr;
    KeyNode* node = &root;
    for (const std::string& name : *names) {
        node = node->find(name);
        if (!node) return nullptr;
    }
    return node;
}

}  // namespace

bool Registry::hasKey(Hive hive, std::string_view key) const { return findKey(root(hive), key) != nullptr; }

bool Registry::deleteKey(Hive hive, std::string_view key) {
    auto names = splitKeyPath(key);
    if (!names) return false;
    if (names->empty()) throw RegistryError("the root of " + std::string(hiveName(hive)) + " cannot be deleted", EINVAL);
    const std::string last = names->back();
    names->pop_back();
    KeyNode* parent = &root(hive);
    for (const std::string& name : *names) {
        parent = parent->find(name);
        if (!parent) return false;
    }
    if (parent->subkeys.erase(foldName(last)) == 0) return false;
    changed_[static_cast<int>(hive)] = true;
    return true;
}

std::vector<std::string> Registry::subkeys(Hive hive, std::string_view key) const {
    std::vector<std::string> names;
    if (const KeyNode* node = findKey(root(hive), key)) {
        for (const auto& [folded, child] : node->subkeys) names.push_back(child->name);
    }
    return names;
}

std::vector<NamedValue> Registry::values(Hive hive, std::string_view key) const {
    std::vector<NamedValue> list;
    if (const KeyNode* node = findKey(root(hive), key)) {
        for (const auto& [folded, named] : node->values) list.push_back(named);
    }
    return list;
}

void Registry::setValue(Hive hive, std::string_view key, std::string_view name, Value value) {
    if (!utf16Units(name)) throw RegistryError("a value name must be UTF-8", EINVAL);
    createKey(hive, key);
    KeyNode& node = *findKey(root(hive), key);
    const std::string folded = foldName(name);
    const auto it = node.values.find(folded);
    if (it != node.values.end()) {
        it->second.value = std::move(value);  // the name keeps the case first written, as keys do
    } else {
        node.values.emplace(folded, NamedValue{std::string(name), std::move(value)});
    }
    changed_[static_cast<int>(hive)] = true;
}

std::optional<Value> Registry::value(Hive hive, std::string_view key, std::string_view name) const {
    const KeyNode* node = findKey(root(hive), key);
    if (!node) return std::nullopt;
    const auto it = node->values.find(foldName(name));
    if (it == node->values.end()) return std::nullopt;
    return it->second.value;
}

std::optional<ValueType> Registry::valueType(Hive hive, std::string_view key, std::string_view name) const {
    const auto found = value(hive, key, name);
    if (!found) return std::nullopt;
    return found->type();
}

bool Registry::deleteValue(Hive hive, std::string_view key, std::string_view name) {
    KeyNode* node = findKey(root(hive), key);
    if (!node || node->values.erase(foldName(name)) == 0) return false;
    changed_[static_cast<int>(hive)] = true;
    return true;
}

std::string Registry::exportText(Hive hive) const { return formatHive(root(hive), hive); }

void Registry::importText(Hive hive, std::string_view text, std::string_view source) {
    roots_[static_cast<int>(hive)] = parseHive(text, hive, source);
    changed_[static_cast<int>(hive)] = true;
}

bool Registry::changed(Hive hive) const { return changed_[static_cast<int>(hive)]; }

void Registry::save() {
    if (folder_.empty()) return;
    for (const Hive hive : {Hive::Machine, Hive::User}) {
        if (!changed(hive)) continue;
        writeFileAtomically(hiveFile(folder_, hive), exportText(hive));
        changed_[static_cast<int>(hive)] = false;
    }
}

}  // namespace cad::registry
