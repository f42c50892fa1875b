// Outcome of a database operation.
#pragma once

namespace cad::db {

// Numbers other than Ok are this host's own; DuplicateRecordName is 95 because
// callers compare against that number when a name already exists.
enum class Status : int {
    Ok = 0,
    InvalidInput = 3,
    NullObjectId = 5,
    NotOpenForWrite = 20,
    WasOpenForRead = 21,
    WasOpenForWrite = 22,
    WasErased = 30,
    KeyNotFound = 40,
    InvalidKey = 41,
    NotInDatabase = 50,
    AlreadyInDatabase = 51,
    WrongObjectType = 60,
    OnLockedLayer = 70,
    IllegalReplacement = 80,
    CannotBeErasedByCaller = 81,
    FileNotFound = 90,
    FileAccessError = 91,
    InvalidDxf = 92,
    DuplicateRecordName = 95,
    NoActiveTransaction = 100,
    NotApplicable = 110,
    InvalidSymbolTableName = 120,
};

inline int operator+(int sum, Status s) { return sum + static_cast<int>(s); }

const char* statusName(Status status);

}  // namespace cad::db
