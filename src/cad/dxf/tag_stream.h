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
    // Puts the last tag back, so that the next call reads it again. The reader
    // steps back in the text instead of keeping a copy of every tag.
    void pushBack() {
        pos_ = tagStart_;
        lineNo_ = tagStartLine_;
    }
    // The line of the last tag's group code (1-based).
    std::size_t line() const { return tagLine_; }

    // Called only for values with a byte above 0x7F or a "\U+" escape: other
    // text is the same in every code page the reader meets.
    using Decoder = std::function<std::string(std::string_view)>;
    void setDecoder(Decoder decoder) { decoder_ = std::move(decoder); }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
    std::size_t lineNo_ = 0;
    std::size_t tagLine_ = 0;
    std::size_t tagStart_ = 0;      // where the last tag began, for pushBack
    std::size_t tagStartLine_ = 0;
    Decoder decoder_;
};

// Writes DXF text: appended to a string, or streamed through a buffer to a sink
// (a file), so that a drawing is never held twice in memory.
class TagWriter {
public:
    using Sink = std::function<void(std::string_view)>;

    explicit TagWriter(std::string& out) : out_(out) {}
    // Hands the text to the sink in pieces of about chunkSize bytes; flush() passes the rest.
    explicit TagWriter(Sink sink, std::size_t chunkSize = std::size_t(1) << 18);
    TagWriter(const TagWriter&) = delete;
    TagWriter& operator=(const TagWriter&) = delete;

    void write(const Tag& tag);
    void write(int code, std::string_view text);
    void writeHandle(int code, std::uint64_t handle);
    void writeAll(const Tags& tags) {
        for (const Tag& t : tags) write(t);
    }
    void flush();

private:

    std::string buffer_;
    std::string& out_;
    Sink sink_;
    std::size_t chunkSize_ = static_cast<std::size_t>(-1);
};

}  // namespace cad::dxf
