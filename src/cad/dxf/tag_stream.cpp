#include "cad/dxf/tag_stream.h"

#include <charconv>

namespace cad::dxf {

DxfError::DxfError(std::size_t line, const std::string& what)
    : std::runtime_error("line " + std::to_string(line) + ": " + what), line_(line) {}

TagReader::TagReader(std::string_view text) : text_(text) {
    // A UTF-8 byte order mark is not part of the first group code.
    if (text_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
}

bool TagReader::readLine(std::string_view& out) {
    if (pos_ >= text_.size()) return false;
    const std::size_t end = text_.find('\n', pos_);
    const std::size_t stop = end == std::string_view::npos ? text_.size() : end;
    out = text_.substr(pos_, stop - pos_);
    if (!out.empty() && out.back() == '\r') out.remove_suffix(1);
    pos_ = end == std::string_view::npos ? text_.size() : end + 1;
    ++lineNo_;
    return true;
}

void TagReader::pushBack() { pushedBack_ = true; }

bool TagReader::next(Tag& tag) {
    if (pushedBack_) {
        pushedBack_ = false;
        tag = last_;
        return true;
    }
    std::string_view codeLine;
    // Blank lines between tags are tolerated at the very end of a file only.
    do {
        if (!readLine(codeLine)) return false;
    } while (codeLine.find_first_not_of(" \t") == std::string_view::npos && pos_ >= text_.size());
    tagLine_ = lineNo_;

    std::string_view trimmed = codeLine;
    while (!trimmed.empty() && (trimmed.front() == ' ' || trimmed.front() == '\t')) trimmed.remove_prefix(1);
    while (!trimmed.empty() && (trimmed.back() == ' ' || trimmed.back() == '\t')) trimmed.remove_suffix(1);
    int code = 0;
    const auto [end, ec] = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), code);
    if (trimmed.empty() || ec != std::errc() || end != trimmed.data() + trimmed.size() || code < 0 || code > 1071) {
        throw DxfError(tagLine_, "expected a group code, found \"" + std::string(codeLine.substr(0, 40)) + "\"");
    }
    std::string_view valueLine;
    if (!readLine(valueLine)) throw DxfError(tagLine_, "the file ends after group code " + std::to_string(code));

    const ValueKind kind = kindOfCode(code);
    if (kind == ValueKind::String && decoder_) {
        if (!parseTagValue(code, decoder_(valueLine), tag)) throw DxfError(lineNo_, "bad value");
    } else if (!parseTagValue(code, valueLine, tag)) {
        throw DxfError(lineNo_, "bad value \"" + std::string(valueLine.substr(0, 40)) + "\" for group code " +
                                    std::to_string(code));
    }
    last_ = tag;
    return true;
}

void TagWriter::write(int code, std::string_view text) {
    // Codes are right-aligned in three columns as CAD programs write them.
    char buffer[16];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, code);
    const std::size_t width = static_cast<std::size_t>(end - buffer);
    if (width < 3) out_.append(3 - width, ' ');
    out_.append(buffer, end);
    out_ += '\n';
    out_.append(text);
    out_ += '\n';
}

void TagWriter::write(const Tag& tag) { write(tag.code, formatTagValue(tag)); }

}  // namespace cad::dxf
