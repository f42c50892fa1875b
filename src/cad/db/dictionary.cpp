#include "cad/db/dictionary.h"

#include "cad/db/database.h"
#include "cad/db/names.h"

namespace cad::db {

using dxf::Tag;
using dxf::Tags;

namespace {
constexpr std::string_view kDict = "AcDbDictionary";

bool isEntryHandle(int code) { return code == 350 || code == 360; }
}  // namespace

Status Dictionary::lookup(std::string_view key, ObjectId& id) const {
    id = {};
    if (!database()) return Status::NotInDatabase;
    const std::string wanted = foldName(key);
    const auto [first, last] = sectionRange(kDict);
    const Tags& t = tags();
    for (std::size_t i = first; i + 1 < last; ++i) {
        if (t[i].code != 3 || !isEntryHandle(t[i + 1].code)) continue;
        if (foldName(t[i].text()) != wanted) continue;
        const ObjectId found = database()->idFromHandle(static_cast<std::uint64_t>(t[i + 1].integer()));
        if (found.isNull() || found.isErased()) continue;
        id = found;
        return Status::Ok;
    }
    return Status::KeyNotFound;
}

bool Dictionary::has(std::string_view key) const {
    ObjectId id;
    return lookup(key, id) == Status::Ok;
}

bool Dictionary::has(ObjectId id) const { return !keyOf(id).empty(); }

std::string Dictionary::keyOf(ObjectId id) const {
    for (const auto& [key, entry] : entries()) {
        if (entry == id) return key;
    }
    return {};
}

std::vector<std::pair<std::string, ObjectId>> Dictionary::entries() const {
    std::vector<std::pair<std::string, ObjectId>> result;
    if (!database()) return result;
    const auto [first, last] = sectionRange(kDict);
    const Tags& t = tags();
    for (std::size_t i = first; i + 1 < last; ++i) {
        if (t[i].code != 3 || !isEntryHandle(t[i + 1].code)) continue;
        const ObjectId id = database()->idFromHandle(static_cast<std::uint64_t>(t[i + 1].integer()));
        if (!id.isNull() && !id.isErased()) result.emplace_back(t[i].text(), id);
    }
    return result;
}

std::size_t Dictionary::size() const { return entries().size(); }

Status Dictionary::setAt(std::string_view key, std::unique_ptr<DbObject> object, ObjectId* id) {
    if (const Status s = checkWrite(); s != Status::Ok) return s;
    if (!database()) return Status::NotInDatabase;
    if (key.empty()) return Status::InvalidKey;
    ObjectId added;
    if (const Status s = database()->addObject(std::move(object), this->id(), &added); s != Status::Ok) return s;
    if (id) *id = added;
    return setAt(key, added);
}

std::size_t Dictionary::entryIndex(const Tags& t, std::string_view key) const {
    const std::string wanted = foldName(key);
    const auto [first, last] = sectionRange(kDict);
    for (std::size_t i = first; i + 1 < last; ++i) {
        if (t[i].code == 3 && isEntryHandle(t[i + 1].code) && foldName(t[i].text()) == wanted) return i;
    }
    return std::string::npos;
}

Status Dictionary::setAt(std::string_view key, ObjectId id) {
    if (const Status s = checkWrite(); s != Status::Ok) return s;
    if (key.empty()) return Status::InvalidKey;
    Tags& t = writableState().tags;
    const Tag entry(entryCode(), static_cast<std::int64_t>(id.handle()));
    if (const std::size_t i = entryIndex(t, key); i != std::string::npos) {
        // The old entry of a hard-owning dictionary goes with its key.
        const ObjectId old = database()->idFromHandle(static_cast<std::uint64_t>(t[i + 1].integer()));
        t[i + 1] = entry;
        if (isHardOwner() && old != id && !old.isNull()) {
            DbObject* previous = database()->objectAt(old);
            if (previous) {
                ObjectPtr<DbObject> doomed;
                if (openObject(doomed, old, OpenMode::ForWrite) == Status::Ok) doomed->erase();
            }
        }
        return Status::Ok;
    }
    const std::size_t at = insertionPoint(kDict);
    const Tag pair[] = {Tag(3, std::string(key)), entry};
    t.insert(t.begin() + static_cast<std::ptrdiff_t>(at), std::begin(pair), std::end(pair));
    return Status::Ok;
}

void Dictionary::wireEntry(std::string_view key, ObjectId id) {
    Tags& t = rawState().tags;
    const Tag entry(entryCode(), static_cast<std::int64_t>(id.handle()));
    if (const std::size_t i = entryIndex(t, key); i != std::string::npos) {
        t[i + 1] = entry;
        return;
    }
    const std::size_t at = insertionPoint(kDict);
    const Tag pair[] = {Tag(3, std::string(key)), entry};
    t.insert(t.begin() + static_cast<std::ptrdiff_t>(at), std::begin(pair), std::end(pair));
}

Status Dictionary::remove(std::string_view key) {
    if (const Status s = checkWrite(); s != Status::Ok) return s;
    const std::string wanted = foldName(key);
    const auto [first, last] = sectionRange(kDict);
    Tags& t = writableState().tags;
    for (std::size_t i = first; i + 1 < last; ++i) {
        if (t[i].code == 3 && isEntryHandle(t[i + 1].code) && foldName(t[i].text()) == wanted) {
            t.erase(t.begin() + static_cast<std::ptrdiff_t>(i), t.begin() + static_cast<std::ptrdiff_t>(i + 2));
            return Status::Ok;
        }
    }
    return Status::KeyNotFound;
}

Tags Xrecord::data() const {
    const auto [first, last] = sectionRange("AcDbXrecord");
    Tags result;
    std::size_t i = first;
    if (i < last && tags()[i].code == 280) ++i;  // the cloning flag
    result.assign(tags().begin() + static_cast<std::ptrdiff_t>(i), tags().begin() + static_cast<std::ptrdiff_t>(last));
    return result;
}

Status Xrecord::setData(const Tags& data) {
    if (const Status s = checkWrite(); s != Status::Ok) return s;
    Tags& t = writableState().tags;
    auto [first, last] = sectionRange("AcDbXrecord");
    if (first == last && !hasSubclass("AcDbXrecord")) {
        t.emplace_back(100, "AcDbXrecord");
        first = last = t.size();
    }
    std::size_t keep = first;
    if (keep < last && t[keep].code == 280) {
        ++keep;
    } else {
        t.insert(t.begin() + static_cast<std::ptrdiff_t>(keep), Tag(280, 1));
        ++keep;
        ++last;
    }
    t.erase(t.begin() + static_cast<std::ptrdiff_t>(keep), t.begin() + static_cast<std::ptrdiff_t>(last));
    t.insert(t.begin() + static_cast<std::ptrdiff_t>(keep), data.begin(), data.end());
    return Status::Ok;
}

Status getOrCreateDictionary(ObjectId parent, std::string_view key, bool create, ObjectId& out) {
    out = {};
    ObjectPtr<Dictionary> dictionary;
    if (const Status s = openObject(dictionary, parent, OpenMode::ForRead); s != Status::Ok) return s;
    if (dictionary->lookup(key, out) == Status::Ok) return out.objectType() == "DICTIONARY" ? Status::Ok : Status::WrongObjectType;
    if (!create) return Status::KeyNotFound;
    if (const Status s = dictionary.upgradeOpen(); s != Status::Ok) return s;
    auto child = std::make_unique<Dictionary>();
    child->setInt({kDict, 281}, 1);
    return dictionary->setAt(key, std::move(child), &out);
}

}  // namespace cad::db
