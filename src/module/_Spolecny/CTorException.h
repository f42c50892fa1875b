// The program's exceptions.
#pragma once

#include <exception>
#include <string>
#include <string_view>

// A failure that travels to the command's edge and is shown there once. Its text
// names the message, the optional error code, the source line and the module.
class CTorException : public std::exception {
public:
    CTorException(std::wstring_view message, int line, std::string_view sourceModule);
    CTorException(std::wstring_view message, long errorCode, int line, std::string_view sourceModule);

    const char* what() const noexcept override { return text_.c_str(); }

private:
    std::string text_;  // UTF-8
};

// A light failure with a wide text only (the layer helpers raise it).
class CTorEasyExcept {
public:
    explicit CTorEasyExcept(std::wstring text) : text_(std::move(text)) {}
    virtual ~CTorEasyExcept() = default;
    virtual const std::wstring& Text() const { return text_; }

private:
    std::wstring text_;
};

// Raises a CTorException naming this line and the module given by kTorModule in the source file.
#define TOR_THROW(message) throw CTorException((message), __LINE__, kTorModule)
#define TOR_THROW_CODE(message, code) throw CTorException((message), static_cast<long>(code), __LINE__, kTorModule)
