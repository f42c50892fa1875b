// Transactions: objects obtained inside one stay open until it ends; abort
// restores every object changed inside it and removes every object created.
#pragma once

#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "cad/db/object.h"

namespace cad::db {

class Database;

class TransactionManager {
public:
    explicit TransactionManager(Database& db) : db_(db) {}
    ~TransactionManager();

    void startTransaction();
    Status endTransaction();    // commits the innermost transaction
    Status abortTransaction();  // rolls the innermost transaction back
    int numActiveTransactions() const { return static_cast<int>(stack_.size()); }

    // Opens an object for the rest of the innermost transaction.
    Status getObject(DbObject*& out, ObjectId id, OpenMode mode, bool openErased = false);
    template <class T>
    Status getObject(T*& out, ObjectId id, OpenMode mode, bool openErased = false) {
        DbObject* raw = nullptr;
        out = nullptr;
        const Status s = getObject(raw, id, mode, openErased);
        if (s != Status::Ok) return s;
        out = dynamic_cast<T*>(raw);
        return out ? Status::Ok : Status::WrongObjectType;
    }

    // Hooks the database calls.
    void aboutToModify(DbObject& object);  // before the first change while transactions run
    void created(DbObject& object);

private:
    struct Level {
        std::unordered_map<std::uint32_t, std::unique_ptr<ObjectState>> before;  // slot -> state at first change
        std::unordered_set<std::uint32_t> created;
        std::vector<std::pair<DbObject*, OpenMode>> opened;
    };
    void release(Level& level);

    Database& db_;
    std::vector<Level> stack_;
};

// Starts a transaction and aborts it unless commit() is called.
class Transaction {
public:
    explicit Transaction(Database& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    Status commit();
    Status abort();
    template <class T>
    Status getObject(T*& out, ObjectId id, OpenMode mode, bool openErased = false) {
        return manager_.getObject(out, id, mode, openErased);
    }

private:
    TransactionManager& manager_;
    bool open_ = true;
};

}  // namespace cad::db
