#include "cad/db/object.h"

#include <algorithm>

#include "cad/db/database.h"
#include "cad/db/dictionary.h"
#include "cad/db/transaction.h"

namespace cad::db {

using dxf::Tag;
using dxf::Tags;

bool ObjectId::isErased() const {
    const DbObject* object = db_ ? db_->objectAt(*this) : nullptr;
    return !object || object->isErased();
}

std::uint64_t ObjectId::handle() const {
    const DbObject* object = db_ ? db_->objectAt(*this) : nullptr;
    return object ? object->handle() : 0;
}

std::string_view ObjectId::objectType() const {
    const DbObject* object = db_ ? db_->objectAt(*this) : nullptr;
    return object ? std::string_view(object->dxfType()) : std::string_view();
}

DbObject::DbObject(std::string dxfType) : type_(std::move(dxfType)) {}
DbObject::~DbObject() = default;

ObjectId DbObject::id() const { return db_ ? ObjectId(db_, slot_) : ObjectId(); }

ObjectState& DbObject::writableState() {
    if (db_) db_->transactionManager().aboutToModify(*this);
    return state_;
}

bool DbObject::isWriteEnabled() const { return !db_ || writer_ || transactionWrites_ > 0; }

bool DbObject::isReadEnabled() const {
    return !db_ || writer_ || readers_ > 0 || transactionWrites_ > 0 || transactionReads_ > 0;
}

Status DbObject::upgradeOpen() {
    if (!db_ || writer_) return Status::Ok;
    if (readers_ > 1) return Status::WasOpenForRead;
    if (readers_ == 1) {
        if (const Status s = checkOpenForWrite(); s != Status::Ok) return s;
        readers_ = 0;
        writer_ = true;
        return Status::Ok;
    }
    return Status::NotApplicable;
}

Status DbObject::erase(bool erasing) {
    if (const Status s = checkWrite(); s != Status::Ok) return s;
    if (state_.erased == erasing) return erasing ? Status::WasErased : Status::Ok;
    writableState().erased = erasing;
    if (db_ && kind() == ObjectKind::SymbolTableRecord) db_->bumpNameGeneration();
    return Status::Ok;
}

Status DbObject::createExtensionDictionary() {
    if (const Status s = checkWrite(); s != Status::Ok) return s;
    if (!db_) return Status::NotInDatabase;
    if (!state_.extensionDictionary.isNull()) return Status::Ok;
    // A Dictionary, so that callers can open it as one.
    auto dictionary = std::make_unique<Dictionary>();
    dictionary->state_.tags = {Tag(100, "AcDbDictionary"), Tag(280, 1), Tag(281, 1)};
    ObjectId dictId;
    if (const Status s = db_->addObject(std::move(dictionary), id(), &dictId); s != Status::Ok) return s;
    writableState().extensionDictionary = dictId;
    return Status::Ok;
}

Status DbObject::addReactor(ObjectId reactor) {
    if (const Status s = checkWrite(); s != Status::Ok) return s;
    if (std::find(state_.reactors.begin(), state_.reactors.end(), reactor) == state_.reactors.end()) {
        writableState().reactors.push_back(reactor);
    }
    return Status::Ok;
}

Tags DbObject::xdata(std::string_view application) const {
    Tags result;
    bool inside = false;
    for (const Tag& tag : state_.xdata) {
        if (tag.code == 1001) {
            if (inside) break;
            inside = tag.text() == application;
        }
        if (inside) result.push_back(tag);
    }
    return result;
}

Status DbObject::setXData(const Tags& tags) {
    if (tags.empty() || tags.front().code != 1001) return Status::InvalidInput;
    if (const Status s = checkWrite(); s != Status::Ok) return s;
    const std::string application = tags.front().text();
    if (db_) {
        if (const Status s = db_->registerApplication(application); s != Status::Ok) return s;
    }
    Tags& xdata = writableState().xdata;
    auto begin = std::find_if(xdata.begin(), xdata.end(),
                              [&](const Tag& t) { return t.code == 1001 && t.text() == application; });
    auto end = begin == xdata.end() ? begin
                                    : std::find_if(begin + 1, xdata.end(), [](const Tag& t) { return t.code == 1001; });
    const auto at = xdata.erase(begin, end);
    if (tags.size() > 1) xdata.insert(at, tags.begin(), tags.end());
    return Status::Ok;
}

Tags* DbObject::mutableTags() {
    if (!isWriteEnabled()) return nullptr;
    return &writableState().tags;
}

std::pair<std::size_t, std::size_t> DbObject::sectionRange(std::string_view subclass) const {
    const Tags& tags = state_.tags;
    const auto isMarker = [](const Tag& t) { return t.code == 100; };
    if (subclass.empty()) {
        const auto first = std::find_if(tags.begin(), tags.end(), isMarker);
        return {0, static_cast<std::size_t>(first - tags.begin())};
    }
    bool anyMarker = false;
    for (std::size_t i = 0; i < tags.size(); ++i) {
        if (tags[i].code != 100) continue;
        anyMarker = true;
        if (tags[i].text() != subclass) continue;
        std::size_t end = i + 1;
        while (end < tags.size() && tags[end].code != 100) ++end;
        return {i + 1, end};
    }
    // Tags of files without subclass markers (R12) form one section.
    if (!anyMarker) return {0, tags.size()};
    return {tags.size(), tags.size()};
}

bool DbObject::hasSubclass(std::string_view subclass) const {
    return std::any_of(state_.tags.begin(), state_.tags.end(),
                       [&](const Tag& t) { return t.code == 100 && t.text() == subclass; });
}

const Tag* DbObject::find(Field field, int occurrence) const {
    const auto [first, last] = sectionRange(field.subclass);
    for (std::size_t i = first; i < last; ++i) {
        if (state_.tags[i].code == field.code && occurrence-- == 0) return &state_.tags[i];
    }
    return nullptr;
}

std::string DbObject::getString(Field field, std::string_view fallback) const {
    const Tag* tag = find(field);
    return tag ? tag->text() : std::string(fallback);
}

double DbObject::getReal(Field field, double fallback) const {
    const Tag* tag = find(field);
    return tag ? tag->real() : fallback;
}

std::int64_t DbObject::getInt(Field field, std::int64_t fallback) const {
    const Tag* tag = find(field);
    return tag ? tag->integer() : fallback;
}

Point3d DbObject::getPoint(Field field, const Point3d& fallback) const {
    const auto [first, last] = sectionRange(field.subclass);
    for (std::size_t i = first; i < last; ++i) {
        if (state_.tags[i].code != field.code) continue;
        Point3d p{state_.tags[i].real(), fallback.y, 0.0};
        if (i + 1 < last && state_.tags[i + 1].code == field.code + 10) p.y = state_.tags[i + 1].real();
        if (i + 2 < last && state_.tags[i + 2].code == field.code + 20) p.z = state_.tags[i + 2].real();
        return p;
    }
    return fallback;
}

ObjectId DbObject::getId(Field field) const {
    const Tag* tag = find(field);
    if (!tag || !db_) return {};
    return db_->idFromHandle(static_cast<std::uint64_t>(tag->integer()));
}

std::size_t DbObject::insertionPoint(std::string_view subclass) {
    const auto [first, last] = sectionRange(subclass);
    if (first != last || subclass.empty() || hasSubclass(subclass)) return last;
    Tags& tags = writableState().tags;
    tags.emplace_back(100, std::string(subclass));
    return tags.size();
}

Status DbObject::setTag(Field field, Tag tag) {
    if (const Status s = checkWrite(); s != Status::Ok) return s;
    const auto [first, last] = sectionRange(field.subclass);
    Tags& tags = writableState().tags;
    for (std::size_t i = first; i < last; ++i) {
        if (tags[i].code == field.code) {
            tags[i] = std::move(tag);
            return Status::Ok;
        }
    }
    const std::size_t at = insertionPoint(field.subclass);
    tags.insert(tags.begin() + static_cast<std::ptrdiff_t>(at), std::move(tag));
    return Status::Ok;
}

Status DbObject::setString(Field field, std::string_view value) { return setTag(field, Tag(field.code, std::string(value))); }
Status DbObject::setReal(Field field, double value) { return setTag(field, Tag(field.code, value)); }
Status DbObject::setInt(Field field, std::int64_t value) { return setTag(field, Tag(field.code, value)); }

Status DbObject::setId(Field field, ObjectId value) {
    return setTag(field, Tag(field.code, static_cast<std::int64_t>(value.handle())));
}

Status DbObject::setPoint(Field field, const Point3d& value) {
    if (const Status s = checkWrite(); s != Status::Ok) return s;
    const auto [first, last] = sectionRange(field.subclass);
    Tags& tags = writableState().tags;
    for (std::size_t i = first; i < last; ++i) {
        if (tags[i].code != field.code) continue;
        tags[i] = Tag(field.code, value.x);
        if (i + 1 < last && tags[i + 1].code == field.code + 10) {
            tags[i + 1] = Tag(field.code + 10, value.y);
        } else {
            tags.insert(tags.begin() + static_cast<std::ptrdiff_t>(i + 1), Tag(field.code + 10, value.y));
        }
        const std::size_t zAt = i + 2;
        if (zAt < tags.size() && tags[zAt].code == field.code + 20) {
            tags[zAt] = Tag(field.code + 20, value.z);
        } else {
            tags.insert(tags.begin() + static_cast<std::ptrdiff_t>(zAt), Tag(field.code + 20, value.z));
        }
        return Status::Ok;
    }
    const std::size_t at = insertionPoint(field.subclass);
    const Tag xyz[] = {Tag(field.code, value.x), Tag(field.code + 10, value.y), Tag(field.code + 20, value.z)};
    tags.insert(tags.begin() + static_cast<std::ptrdiff_t>(at), std::begin(xyz), std::end(xyz));
    return Status::Ok;
}

Status DbObject::removeField(Field field) {
    if (const Status s = checkWrite(); s != Status::Ok) return s;
    const auto [first, last] = sectionRange(field.subclass);
    Tags& tags = writableState().tags;
    for (std::size_t i = first; i < last; ++i) {
        if (tags[i].code == field.code) {
            tags.erase(tags.begin() + static_cast<std::ptrdiff_t>(i));
            return Status::Ok;
        }
    }
    return Status::KeyNotFound;
}

void DbObject::nameChanged() {
    if (db_) db_->bumpNameGeneration();
}

Status openRaw(DbObject*& out, ObjectId id, OpenMode mode, bool openErased) {
    out = nullptr;
    if (id.isNull()) return Status::NullObjectId;
    DbObject* object = id.database()->objectAt(id);
    if (!object) return Status::NullObjectId;
    if (object->isErased() && !openErased) return Status::WasErased;
    if (mode == OpenMode::ForWrite) {
        if (const Status s = object->checkOpenForWrite(); s != Status::Ok) return s;
    }
    return object->database()->openForAccess(*object, mode, out);
}

void closeRaw(DbObject* object, OpenMode mode) {
    if (object && object->database()) object->database()->closeAccess(*object, mode);
}

}  // namespace cad::db
