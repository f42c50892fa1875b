// Reading and writing the ASCII DXF stream as a sequence of tags.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "cad/dxf/tag.h"

namespace cad::dxf {

// A file that is not valid DXF; names the line where reading stopped.
class DxfError : public std::runtime_error {
public:
    DxfError(std::size_t line, const std::string& what);
    std::size_t line() const { return line_; }

private:
    std::size_t line_;
};

// Tokenises DXF text held in memory. Text values are turned into UTF-8 by the
// decoder, which the loader sets once it knows the file's code page.
class TagReader {
public:
    explicit TagReader(std::string_view text);

    // Reads the next tag; false at the end of the text.
    bool next(Tag& tag);
    // Puts the last tag back, so that the next call reads it again.
    void pushBack();
    // The line of the last tag's group code (1-based).
    std::size_t line() const { return tagLine_; }

    using Decoder = std::function<std::string(std::string_view)>;
    void setDecoder(Decoder decoder) { decoder_ = std::move(decoder); }

private:
    bool readLine(std::string_view& out);

    std::string_view text_;
    std::size_t pos_ = 0;
    std::size_t lineNo_ = 0;
    std::size_t tagLine_ = 0;
    Tag last_;
    bool pushedBack_ = false;
    Decoder decoder_;
};

// Appends DXF text to a string buffer.
class TagWriter {
public:
    explicit TagWriter(std::string& out) : out_(out) {}
    void write(const Tag& tag);
    void write(int code, std::string_view text);
    void writeAll(const Tags& tags) {
        for (const Tag& t : tags) write(t);
    }

private:
    std::string& out_;
};

}  // namespace cad::dxf
