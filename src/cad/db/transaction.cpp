#include "cad/db/transaction.h"

#include <algorithm>

#include "cad/db/database.h"

namespace cad::db {

TransactionManager::~TransactionManager() {
    while (!stack_.empty()) abortTransaction();
}

void TransactionManager::startTransaction() { stack_.emplace_back(); }

void TransactionManager::release(Level& level) {
    for (auto& [object, mode] : level.opened) {
        if (mode == OpenMode::ForWrite) {
            --object->transactionWrites_;
        } else {
            --object->transactionReads_;
        }
    }
    level.opened.clear();
}

Status TransactionManager::endTransaction() {
    if (stack_.empty()) return Status::NoActiveTransaction;
    Level level = std::move(stack_.back());
    stack_.pop_back();
    if (stack_.empty()) {
        release(level);
        return Status::Ok;
    }
    // The outer transaction now owns what the inner one changed, created and opened.
    Level& outer = stack_.back();
    for (auto& [slot, state] : level.before) outer.before.try_emplace(slot, std::move(state));
    outer.created.insert(level.created.begin(), level.created.end());
    outer.opened.insert(outer.opened.end(), level.opened.begin(), level.opened.end());
    return Status::Ok;
}

Status TransactionManager::abortTransaction() {
    if (stack_.empty()) return Status::NoActiveTransaction;
    Level level = std::move(stack_.back());
    stack_.pop_back();
    release(level);
    for (auto& [slot, state] : level.before) {
        DbObject* object = db_.objectAt(ObjectId(&db_, slot));
        if (object) object->state_ = std::move(*state);
    }
    // Objects created inside are erased for good; their containers were restored above.
    for (const std::uint32_t slot : level.created) {
        DbObject* object = db_.objectAt(ObjectId(&db_, slot));
        if (object) object->state_.erased = true;
    }
    db_.bumpNameGeneration();
    return Status::Ok;
}

Status TransactionManager::getObject(DbObject*& out, ObjectId id, OpenMode mode, bool openErased) {
    out = nullptr;
    if (stack_.empty()) return Status::NoActiveTransaction;
    if (id.isNull() || id.database() != &db_) return Status::NullObjectId;
    DbObject* object = db_.objectAt(id);
    if (!object) return Status::NullObjectId;
    if (object->isErased() && !openErased) return Status::WasErased;
    if (mode == OpenMode::ForWrite) {
        if (const Status s = object->checkOpenForWrite(); s != Status::Ok) return s;
        ++object->transactionWrites_;
    } else {
        ++object->transactionReads_;
    }
    stack_.back().opened.emplace_back(object, mode);
    out = object;
    return Status::Ok;
}

void TransactionManager::aboutToModify(DbObject& object) {
    if (stack_.empty() || !object.database()) return;
    // Created inside a running transaction: abort erases it, nothing to record.
    for (const Level& level : stack_) {
        if (level.created.count(object.slot_)) return;
    }
    Level& top = stack_.back();
    if (top.before.count(object.slot_)) return;
    top.before.emplace(object.slot_, std::make_unique<ObjectState>(object.state_));
}

void TransactionManager::created(DbObject& object) {
    if (!stack_.empty()) stack_.back().created.insert(object.slot_);
}

Transaction::Transaction(Database& db) : manager_(db.transactionManager()) { manager_.startTransaction(); }

Transaction::~Transaction() {
    if (open_) manager_.abortTransaction();
}

Status Transaction::commit() {
    if (!open_) return Status::NoActiveTransaction;
    open_ = false;
    return manager_.endTransaction();
}

Status Transaction::abort() {
    if (!open_) return Status::NoActiveTransaction;
    open_ = false;
    return manager_.abortTransaction();
}

}  // namespace cad::db
