// The base of every database object: its tags, identity and open state.
//
// An object keeps the DXF tags it was read with (or created with from its
// template) as the single source of its properties. Typed accessors read and
// write fields addressed by subclass marker and group code, so that everything
// the host does not model is written back exactly as it was read.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cad/db/geometry.h"
#include "cad/db/object_id.h"
#include "cad/db/status.h"
#include "cad/dxf/tag.h"

namespace cad::db {

enum class OpenMode { ForRead = 0, ForWrite = 1 };

// A field of an object: the group code within a subclass section. An empty
// subclass addresses the part before the first subclass marker.
struct Field {
    std::string_view subclass;
    int code;
};

// What a transaction must copy to undo changes to an object.
struct ObjectState {
    dxf::Tags tags;              // after the type, handle, owner and the reactor groups; before the XDATA
    dxf::Tags xdata;             // 1001 groups
    ObjectId owner;
    ObjectId extensionDictionary;
    std::vector<ObjectId> reactors;
    std::vector<ObjectId> children;  // table records, block entities, attributes, vertices
    ObjectId head;                   // BLOCK entity of a block record
    ObjectId tail;                   // ENDBLK of a block record, SEQEND of a reference or polyline
    bool erased = false;
};

enum class ObjectKind { Object, SymbolTable, SymbolTableRecord, Entity };

class DbObject {
public:
    explicit DbObject(std::string dxfType);
    virtual ~DbObject();
    DbObject(const DbObject&) = delete;
    DbObject& operator=(const DbObject&) = delete;

    const std::string& dxfType() const { return type_; }
    virtual ObjectKind kind() const { return ObjectKind::Object; }

    ObjectId id() const;
    ObjectId ownerId() const { return state_.owner; }
    std::uint64_t handle() const { return handle_; }
    Database* database() const { return db_; }
    bool isDatabaseResident() const { return db_ != nullptr; }
    bool isErased() const { return state_.erased; }
    bool isWriteEnabled() const;
    bool isReadEnabled() const;

    // Erases (or with false, restores) the object; erased objects are not written.
    virtual Status erase(bool erasing = true);
    // Turns a read open into a write open.
    Status upgradeOpen();

    ObjectId extensionDictionary() const { return state_.extensionDictionary; }
    // Creates the extension dictionary when the object has none.
    Status createExtensionDictionary();
    const std::vector<ObjectId>& reactors() const { return state_.reactors; }
    Status addReactor(ObjectId id);

    // XDATA of one registered application: its 1001 tag and what follows it.
    dxf::Tags xdata(std::string_view application) const;
    const dxf::Tags& allXData() const { return state_.xdata; }
    // Replaces the XDATA of the application named by the first (1001) tag; a
    // lone 1001 tag removes it. The application is registered when missing.
    Status setXData(const dxf::Tags& tags);

    const dxf::Tags& tags() const { return state_.tags; }
    // Raw write access for code that edits structured tag runs; null when not open for write.
    dxf::Tags* mutableTags();

    // Typed access to fields.
    const dxf::Tag* find(Field field, int occurrence = 0) const;
    bool has(Field field) const { return find(field) != nullptr; }
    std::string getString(Field field, std::string_view fallback = {}) const;
    double getReal(Field field, double fallback = 0.0) const;
    std::int64_t getInt(Field field, std::int64_t fallback = 0) const;
    // A point is the code and the codes 10 and 20 above it (10/20/30).
    Point3d getPoint(Field field, const Point3d& fallback = {}) const;
    ObjectId getId(Field field) const;

    Status setString(Field field, std::string_view value);
    Status setReal(Field field, double value);
    Status setInt(Field field, std::int64_t value);
    Status setPoint(Field field, const Point3d& value);
    Status setId(Field field, ObjectId value);
    Status removeField(Field field);

    // The tag range [first, last) of a subclass section, as indices into tags().
    std::pair<std::size_t, std::size_t> sectionRange(std::string_view subclass) const;
    bool hasSubclass(std::string_view subclass) const;

    const ObjectState& state() const { return state_; }
    // The state without open checks or undo records: for the host's readers and
    // for containers wiring objects they own.
    ObjectState& rawState() { return state_; }

    // Why the object may not be opened for write (an entity on a locked layer).
    virtual Status checkOpenForWrite() const { return Status::Ok; }

protected:
    Status checkWrite() const { return isWriteEnabled() ? Status::Ok : Status::NotOpenForWrite; }
    // The state for a change; lets an active transaction record it first.
    ObjectState& writableState();
    // Where a new field of a subclass is inserted; appends the section when missing.
    std::size_t insertionPoint(std::string_view subclass);
    // Sets one tag, inserting it at the end of its subclass section when missing.
    Status setTag(Field field, dxf::Tag tag);
    // Called after a name field changed, so table lookups see the new name.
    void nameChanged();

private:
    friend class Database;
    friend class TransactionManager;
    friend class BlockTableRecord;  // keeps its BLOCK entity in step

    std::string type_;
    ObjectState state_;
    Database* db_ = nullptr;
    std::uint32_t slot_ = 0;
    std::uint64_t handle_ = 0;
    int readers_ = 0;
    bool writer_ = false;
    int transactionWrites_ = 0;  // write opens through active transactions
    int transactionReads_ = 0;
};

// An object opened for read or write; closes it when it goes out of scope.
template <class T>
class ObjectPtr {
public:
    ObjectPtr() = default;
    ~ObjectPtr() { close(); }
    ObjectPtr(const ObjectPtr&) = delete;
    ObjectPtr& operator=(const ObjectPtr&) = delete;
    ObjectPtr(ObjectPtr&& o) noexcept : object_(o.object_), mode_(o.mode_) { o.object_ = nullptr; }
    ObjectPtr& operator=(ObjectPtr&& o) noexcept {
        if (this != &o) {
            close();
            object_ = o.object_;
            mode_ = o.mode_;
            o.object_ = nullptr;
        }
        return *this;
    }

    T* get() const { return object_; }
    T* operator->() const { return object_; }
    T& operator*() const { return *object_; }
    explicit operator bool() const { return object_ != nullptr; }
    OpenMode mode() const { return mode_; }

    Status upgradeOpen() {
        if (!object_) return Status::NullObjectId;
        const Status s = object_->upgradeOpen();
        if (s == Status::Ok) mode_ = OpenMode::ForWrite;
        return s;
    }
    void close();

private:
    template <class U>
    friend Status openObject(ObjectPtr<U>&, ObjectId, OpenMode, bool);
    T* object_ = nullptr;
    OpenMode mode_ = OpenMode::ForRead;
};

// Low-level open and close; prefer openObject with an ObjectPtr.
Status openRaw(DbObject*& out, ObjectId id, OpenMode mode, bool openErased = false);
void closeRaw(DbObject* object, OpenMode mode);

template <class T>
void ObjectPtr<T>::close() {
    if (object_) closeRaw(object_, mode_);
    object_ = nullptr;
}

template <class T>
Status openObject(ObjectPtr<T>& out, ObjectId id, OpenMode mode, bool openErased = false) {
    out.close();
    DbObject* raw = nullptr;
    const Status s = openRaw(raw, id, mode, openErased);
    if (s != Status::Ok) return s;
    T* typed = dynamic_cast<T*>(raw);
    if (!typed) {
        closeRaw(raw, mode);
        return Status::WrongObjectType;
    }
    out.object_ = typed;
    out.mode_ = mode;
    return Status::Ok;
}

}  // namespace cad::db
