#include "cad/dxf/tag_stream.h"

#include <charconv>
#include <cstring>

namespace cad::dxf {

namespace {

// The next line from pos, without its line end; false at the end of the text.
inline bool readLine(std::string_view text, std::size_t& pos, std::size_t& lineNo, std::string_view& out) {
    if (pos >= text.size()) return false;
    const char* const begin = text.data() + pos;
    const char* const stop = text.data() + text.size();
    const auto* newline = static_cast<const char*>(std::memchr(begin, '\n', static_cast<std::size_t>(stop - begin)));
    const char* const end = newline ? newline : stop;
    out = std::string_view(begin, static_cast<std::size_t>(end - begin));
    // Every CR before the LF: files passed twice through a line-end conversion end lines in CR CR LF.
    while (!out.empty() && out.back() == '\r') out.remove_suffix(1);
    pos = static_cast<std::size_t>(end - text.data()) + (end != stop ? 1 : 0);
    ++lineNo;
    return true;
}

bool isBlank(std::string_view line) { return line.find_first_not_of(" \t") == std::string_view::npos; }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A group code: digits with optional spaces or tabs around them, from 0 to 1071.
bool parseCode(std::string_view line, int& code) {
    // The common form first: three columns, right-aligned ("  0", " 10", "330").
    if (line.size() == 3 && isDigit(line[2])) {
        const int ones = line[2] - '0';
        if (line[1] == ' ' && line[0] == ' ') {
            code = ones;
            return true;
        }
        if (isDigit(line[1]) && (line[0] == ' ' || isDigit(line[0]))) {
            code = (line[0] == ' ' ? 0 : (line[0] - '0') * 100) + (line[1] - '0') * 10 + ones;
            return true;
        }
    }
    std::size_t i = 0;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    const bool negative = i < line.size() && line[i] == '-';  // only "-0" is in range
    if (negative) ++i;
    const std::size_t first = i;
    int value = 0;
    for (; i < line.size() && isDigit(line[i]); ++i) {
        value = value * 10 + (line[i] - '0');
        if (value > 1071) return false;
    }
    if (i == first || (negative && value != 0)) return false;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i != line.size()) return false;
    code = value;
    return true;
}

bool needsDecoding(std::string_view value) {
    for (const char c : value) {
        if (static_cast<unsigned char>(c) >= 0x80) return true;
    }
    return value.find("\\U+") != std::string_view::npos;
}

}  // namespace

DxfError::DxfError(std::size_t line, const std::string& what)
    : std::runtime_error("line " + std::to_string(line) + ": " + what), line_(line) {}

TagReader::TagReader(std::string_view text) : text_(text) {
    // A UTF-8 byte order mark is not part of the first group code.
    if (text_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
    tagStart_ = pos_;
}

bool TagReader::next(Tag& tag) {
    const std::size_t start = pos_;
    const std::size_t startLine = lineNo_;
    std::string_view codeLine;
    // Blank lines between tags are tolerated at the very end of a file only.
    do {
        if (!readLine(text_, pos_, lineNo_, codeLine)) return false;
    } while (pos_ >= text_.size() && isBlank(codeLine));
    tagLine_ = lineNo_;
    tagStart_ = start;
    tagStartLine_ = startLine;

    int code = 0;
    if (!parseCode(codeLine, code)) {
        throw DxfError(tagLine_, "expected a group code, found \"" + std::string(codeLine.substr(0, 40)) + "\"");
    }
    std::string_view valueLine;
    if (!readLine(text_, pos_, lineNo_, valueLine)) {
        throw DxfError(tagLine_, "the file ends after group code " + std::to_string(code));
    }

    if (decoder_ && kindOfCode(code) == ValueKind::String && needsDecoding(valueLine)) {
        // Text values always parse; the decoded string is moved in whole.
        tag.code = code;
        tag.value = decoder_(valueLine);
    } else if (!parseTagValue(code, valueLine, tag)) {
        throw DxfError(lineNo_, "bad value \"" + std::string(valueLine.substr(0, 40)) + "\" for group code " +
                                    std::to_string(code));
    }
    return true;
}

TagWriter::TagWriter(Sink sink, std::size_t chunkSize) : out_(buffer_), sink_(std::move(sink)), chunkSize_(chunkSize) {
    buffer_.reserve(chunkSize + 4096);
}

void TagWriter::flush() {
    if (!sink_ || out_.empty()) return;
    sink_(out_);
    out_.clear();
}

namespace {

// Room for any group code and its line end.
constexpr std::size_t kCodeText = 16;

// Codes are right-aligned in three columns as CAD programs write them.
char* printCode(char* out, int code) {
    if (code >= 0 && code < 1000) {
        out[0] = code >= 100 ? static_cast<char>('0' + code / 100) : ' ';
        out[1] = code >= 10 ? static_cast<char>('0' + code / 10 % 10) : ' ';
        out[2] = static_cast<char>('0' + code % 10);
        out[3] = '\n';
        return out + 4;
    }
    char digits[12];
    const char* end = std::to_chars(digits, digits + sizeof digits, code).ptr;
    const auto width = static_cast<std::size_t>(end - digits);
    for (std::size_t pad = width; pad < 3; ++pad) *out++ = ' ';
    std::memcpy(out, digits, width);
    out[width] = '\n';
    return out + width + 1;
}

}  // namespace

void TagWriter::write(int code, std::string_view text) {
    // Short tags are put together first and appended once.
    char buffer[128];
    char* end = printCode(buffer, code);
    if (text.size() < sizeof buffer - kCodeText) {
        std::memcpy(end, text.data(), text.size());
        end += text.size();
        *end++ = '\n';
        out_.append(buffer, end);
    } else {
        out_.append(buffer, end);
        out_.append(text);
        out_ += '\n';
    }
    if (out_.size() >= chunkSize_) flush();
}

void TagWriter::writeHandle(int code, std::uint64_t handle) {
    char buffer[kCodeText + kMaxNumberText];
    char* end = printHandle(printCode(buffer, code), handle);
    *end++ = '\n';
    out_.append(buffer, end);
    if (out_.size() >= chunkSize_) flush();
}

void TagWriter::write(const Tag& tag) {
    char buffer[kCodeText + kMaxNumberText];
    char* const value = printCode(buffer, tag.code);
    char* end = printTagValue(value, tag);
    if (!end) {
        write(tag.code, tag.text());
        return;
    }
    *end++ = '\n';
    out_.append(buffer, end);
    if (out_.size() >= chunkSize_) flush();
}

}  // namespace cad::dxf
