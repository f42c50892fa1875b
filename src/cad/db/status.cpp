#include "cad/db/status.h"

namespace cad::db {

const char* statusName(Status status) {
    switch (status) {
        case Status::Ok: return "Ok";
        case Status::InvalidInput: return "InvalidInput";
        case Status::NullObjectId: return "NullObjectId";
        case Status::NotOpenForWrite: return "NotOpenForWrite";
        case Status::WasOpenForRead: return "WasOpenForRead";
        case Status::WasOpenForWrite: return "WasOpenForWrite";
        case Status::WasErased: return "WasErased";
        case Status::KeyNotFound: return "KeyNotFound";
        case Status::InvalidKey: return "InvalidKey";
        case Status::NotInDatabase: return "NotInDatabase";
        case Status::AlreadyInDatabase: return "AlreadyInDatabase";
        case Status::WrongObjectType: return "WrongObjectType";
        case Status::OnLockedLayer: return "OnLockedLayer";
        case Status::IllegalReplacement: return "IllegalReplacement";
        case Status::CannotBeErasedByCaller: return "CannotBeErasedByCaller";
        case Status::FileNotFound: return "FileNotFound";
        case Status::FileAccessError: return "FileAccessError";
        case Status::InvalidDxf: return "InvalidDxf";
        case Status::DuplicateRecordName: return "DuplicateRecordName";
        case Status::NoActiveTransaction: return "NoActiveTransaction";
        case Status::NotApplicable: return "NotApplicable";
        case Status::InvalidSymbolTableName: return "InvalidSymbolTableName";
    }
    return "Unknown";
}

}  // namespace cad::db
