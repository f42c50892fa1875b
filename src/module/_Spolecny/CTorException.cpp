#include "_Spolecny/CTorException.h"

#include "_Spolecny/CTorFunkce.h"

CTorException::CTorException(std::wstring_view message, int line, std::string_view sourceModule)
    : text_(WideNaUtf8(message) + ", Line " + std::to_string(line) + ",\n" + std::string(sourceModule)) {}

CTorException::CTorException(std::wstring_view message, long errorCode, int line, std::string_view sourceModule)
    : text_(WideNaUtf8(message) + " - " + std::to_string(errorCode) + ", Line " + std::to_string(line) + ",\n" +
            std::string(sourceModule)) {}
