#include "_Spolecny/CTorXRecord.h"

#include "_Spolecny/CTorAc.h"
#include "_Spolecny/CTorDwg.h"
#include "_Spolecny/CTorException.h"
#include "_Spolecny/CTorFunkce.h"
#include "cad/db/dictionary.h"
#include "cad/db/factory.h"

namespace {
constexpr std::string_view kTorModule = "CTorXRecord";
constexpr std::string_view kSlovnik = "TORUTILS";

using cad::db::Dictionary;
using cad::db::ObjectId;
using cad::db::ObjectPtr;
using cad::db::OpenMode;
using cad::db::Status;
using cad::dxf::Tag;
using cad::dxf::Tags;
}  // namespace

CTorXRecord::CTorXRecord() : db_(PracovniVykres()) {}

std::wstring CTorXRecord::NazevZaznamu(std::wstring_view group, std::wstring_view key) {
    if (group.empty()) return std::wstring(key);
    return std::wstring(group) + L"_" + std::wstring(key);
}

bool CTorXRecord::Zapis(std::wstring_view group, std::wstring_view key, const Tags& values) {
    try {
        ObjectPtr<Dictionary> root;
        if (openObject(root, db_.namedObjectsDictionaryId(), OpenMode::ForWrite) != Status::Ok) {
            TOR_THROW(L"Nepodařilo se otevřít AcDbDictionary");
        }
        ObjectId torutilsId;
        if (root->getAt(kSlovnik, torutilsId) != Status::Ok) {
            auto created = cad::db::createNew<Dictionary>("DICTIONARY");
            if (root->setAt(kSlovnik, std::move(created), &torutilsId) != Status::Ok) {
                TOR_THROW(L"Nepodařilo se vytvořit XRecord v AcDbDictionary");
            }
        }
        root.close();
        ObjectPtr<Dictionary> torutils;
        if (openObject(torutils, torutilsId, OpenMode::ForWrite) != Status::Ok) {
            TOR_THROW(L"Nepodařilo se otevřít AcDbDictionary");
        }
        auto record = cad::db::createNew<cad::db::Xrecord>("XRECORD");
        record->setData(values);
        const std::string name = WideNaUtf8(NazevZaznamu(group, key));
        ObjectId old;
        if (torutils->getAt(name, old) == Status::Ok) {
            ObjectPtr<cad::db::DbObject> previous;
            if (openObject(previous, old, OpenMode::ForWrite) == Status::Ok) previous->erase();
            torutils->remove(name);
        }
        if (torutils->setAt(name, std::move(record)) != Status::Ok) {
            TOR_THROW(L"Nepodařilo se vytvořit záznam XRecord v AcDbDictionary");
        }
        return true;
    } catch (const std::exception& e) {
        ZobrazVyjimku(e);
        return false;
    }
}

bool CTorXRecord::ZapisString(std::wstring_view group, std::wstring_view key, std::wstring_view value) {
    return Zapis(group, key, {Tag(1, WideNaUtf8(value))});
}

bool CTorXRecord::ZapisPoint(std::wstring_view group, std::wstring_view key, const cad::db::Point3d& value) {
    return Zapis(group, key, {Tag(10, value.x), Tag(20, value.y), Tag(30, value.z)});
}

bool CTorXRecord::ZapisReal(std::wstring_view group, std::wstring_view key, double value) {
    return Zapis(group, key, {Tag(40, value)});
}

bool CTorXRecord::ZapisShort(std::wstring_view group, std::wstring_view key, int value) {
    return Zapis(group, key, {Tag(70, value)});
}

bool CTorXRecord::ZapisInt(std::wstring_view group, std::wstring_view key, long value) {
    return Zapis(group, key, {Tag(90, static_cast<std::int64_t>(value))});
}

bool CTorXRecord::Cti(std::wstring_view recordName, Tags& values) const {
    ObjectPtr<Dictionary> root;
    if (openObject(root, db_.namedObjectsDictionaryId(), OpenMode::ForRead) != Status::Ok) return false;
    ObjectId torutilsId;
    if (root->getAt(kSlovnik, torutilsId) != Status::Ok) return false;
    ObjectPtr<Dictionary> torutils;
    if (openObject(torutils, torutilsId, OpenMode::ForRead) != Status::Ok) return false;
    ObjectId recordId;
    if (torutils->getAt(WideNaUtf8(recordName), recordId) != Status::Ok) return false;
    ObjectPtr<cad::db::Xrecord> record;
    if (openObject(record, recordId, OpenMode::ForRead) != Status::Ok) return false;
    values = record->data();
    return !values.empty();
}

const Tag* CTorXRecord::PrvniHodnota(std::wstring_view group, std::wstring_view key, int code, Tags& storage) const {
    if (!Cti(NazevZaznamu(group, key), storage)) return nullptr;
    if (storage.front().code != code) TOR_THROW(L"Očekávaný typ proměnné XRecord neodpovídá");
    return &storage.front();
}

bool CTorXRecord::CtiInt(std::wstring_view group, std::wstring_view key, long& value) const {
    Tags storage;
    const Tag* tag = PrvniHodnota(group, key, 90, storage);
    if (!tag) return false;
    value = static_cast<long>(tag->integer());
    return true;
}

bool CTorXRecord::CtiBool(std::wstring_view group, std::wstring_view key, bool& value) const {
    Tags storage;
    const Tag* tag = PrvniHodnota(group, key, 70, storage);
    if (!tag) return false;
    value = tag->integer() != 0;
    return true;
}

bool CTorXRecord::CtiString(std::wstring_view group, std::wstring_view key, std::wstring& value) const {
    Tags storage;
    const Tag* tag = PrvniHodnota(group, key, 1, storage);
    if (!tag) return false;
    value = Utf8NaWide(tag->text());
    return true;
}

bool CTorXRecord::CtiReal(std::wstring_view group, std::wstring_view key, double& value) const {
    Tags storage;
    const Tag* tag = PrvniHodnota(group, key, 40, storage);
    if (!tag) return false;
    value = tag->real();
    return true;
}

bool CTorXRecord::CtiPoint(std::wstring_view group, std::wstring_view key, cad::db::Point3d& value) const {
    Tags storage;
    if (!PrvniHodnota(group, key, 10, storage)) return false;
    value = {storage[0].real(), storage.size() > 1 ? storage[1].real() : 0.0, storage.size() > 2 ? storage[2].real() : 0.0};
    return true;
}

bool CTorXRecord::OdstranNastaveniZDwg() {
    try {
        ObjectPtr<Dictionary> root;
        if (openObject(root, db_.namedObjectsDictionaryId(), OpenMode::ForWrite) != Status::Ok) {
            TOR_THROW(L"Nepodařilo se otevřít AcDbDictionary");
        }
        for (const std::string_view name : {std::string_view("TORUTILS"), std::string_view("VORKASTEL")}) {
            ObjectId id;
            if (root->getAt(name, id) != Status::Ok) continue;
            ObjectPtr<cad::db::DbObject> entry;
            if (openObject(entry, id, OpenMode::ForWrite) != Status::Ok) TOR_THROW(L"Nepodařilo se otevřít AcDbDictionary");
            entry->erase();
            root->remove(name);
        }
        return true;
    } catch (const std::exception& e) {
        ZobrazVyjimku(e);
        return false;
    }
}
