/*
 * Parses and compares text typed at prompts: trimming, ASCII case-insensitive comparison, word
 * splitting, numbers, points and keyword lists. parsePoint strips a leading '@' for input relative
 * to the last point, then tries polar "distance<angle" before comma-separated coordinates; both
 * forms read their numbers through parseReal. KeywordList splits a keyword string into local words
 * and global words, and match maps input typed against a local keyword to the global keyword at
 * the same position, with keywordMatches accepting full, abbreviated or prefix forms. All case
 * folding is ASCII only, so non-ASCII letters must match exactly.
 */
#include "cad/editor/input_text.h"

#include <charconv>
#include <cmath>

#include "cad/db/entity_geometry.h"

namespace cad::editor {

namespace {

bool isUpperAscii(char c) { return c >= 'A' && c <= 'Z'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
// Folds only 'a'..'z'; every other byte, including non-ASCII, is returned unchanged.
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Keeps empty pieces between and after separators, so "1,,2" gives three parts with an empty
// middle one and "1,2," gives three parts with an empty last one; parseReal then rejects the empty
// part.
std::vector<std::string_view> splitAt(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) return parts;
        start = end + 1;
    }
}

// Two parts give a point with z = 0, so "3,4" becomes (3,4,0); one part or four or more parts are
// rejected.
std::optional<db::Point3d> parseCoordinates(std::string_view text) {
    const auto parts = splitAt(text, ',');
    if (parts.size() != 2 && parts.size() != 3) return std::nullopt;
    double values[3] = {0.0, 0.0, 0.0};
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const auto value = parseReal(parts[i]);
        if (!value) return std::nullopt;
        values[i] = *value;
    }
    return db::Point3d{values[0], values[1], values[2]};
}

// The angle after '<' is in degrees, measured from the X axis, and z is always 0. For example,
// "10<90" gives roughly (0,10,0); "10<" fails because parseReal rejects the empty angle.
std::optional<db::Vector3d> parsePolar(std::string_view text) {
    const std::size_t at = text.find('<');
    if (at == std::string_view::npos) return std::nullopt;
    const auto distance = parseReal(text.substr(0, at));
    const auto angle = parseReal(text.substr(at + 1));
    if (!distance || !angle) return std::nullopt;
    const double radians = db::toRadians(*angle);
    return db::Vector3d{*distance * std::cos(radians), *distance * std::sin(radians), 0.0};
}

// The required beginning of a keyword: its leading capitals and digits.
std::size_t leadingAbbreviationLength(std::string_view keyword) {
    std::size_t n = 0;
    while (n < keyword.size() && (isUpperAscii(keyword[n]) || isDigit(keyword[n]))) ++n;
    return n;
}

// Collects capitals and digits from anywhere in the keyword, so "eXit" gives "X" and "LAyer" gives
// "LA"; a keyword such as "?" gives an empty string.
std::string abbreviation(std::string_view keyword) {
    std::string result;
    for (const char c : keyword) {
        if (isUpperAscii(c) || isDigit(c)) result += c;
    }
    return result;
}

}  // namespace

std::string_view trim(std::string_view text) {
    // Only space, tab, CR and LF count as blanks; text made only of them gives an empty view.
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const std::size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

std::string upperAscii(std::string_view text) {
    std::string result(text);
    for (char& c : result) c = upper(c);
    return result;
}

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    // Strings of different lengths never match, and non-ASCII bytes must be equal byte for byte.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (upper(a[i]) != upper(b[i])) return false;
    }
    return true;
}

// Only spaces and tabs separate words; runs of them produce no empty words, and other characters
// such as newlines stay inside a word.
std::vector<std::string> splitWords(std::string_view text) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
        const std::size_t start = i;
        while (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;
        if (i > start) words.emplace_back(text.substr(start, i - start));
    }
    return words;
}

std::optional<double> parseReal(std::string_view text) {
    text = trim(text);
    // std::from_chars does not accept a leading '+', so it is stripped here; a lone "+" becomes
    // empty and is rejected.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole trimmed text must be consumed, so "12abc" fails. Out-of-range input such as
    // "1e999" fails with an error code, and "inf" or "nan" are parsed but rejected by the isfinite
    // check.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<std::int64_t> parseInteger(std::string_view text) {
    text = trim(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // A decimal such as "12.5" stops at '.', leaves characters unconsumed and is rejected; values
    // outside int64 fail with result_out_of_range.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<db::Point3d> parsePoint(std::string_view text, const db::Point3d& lastPoint) {
    text = trim(text);
    if (text.empty()) return std::nullopt;
    const bool relative = text.front() == '@';
    if (relative) {
        text.remove_prefix(1);
        // A bare "@" (blanks allowed after it) returns the last point unchanged.
        if (trim(text).empty()) return lastPoint;
    }
    // Polar is tried first because coordinate parsing fails on '<'. With last point (5,5,0),
    // "@10<0" gives (15,5,0), while "10<0" gives the absolute point (10,0,0).
    if (const auto polar = parsePolar(text)) {
        return relative ? lastPoint + *polar : db::Point3d{polar->x, polar->y, polar->z};
    }
    const auto point = parseCoordinates(text);
    if (!point) return std::nullopt;
    return relative ? lastPoint + point->asVector() : *point;
}

// ------------------------------------------------------------------ keywords

KeywordList::KeywordList(std::string_view keywords) {
    // Words before the first '_'-prefixed word are local keywords, and that word and everything
    // after it are global keywords. A bare "_" only switches modes and is dropped. For example,
    // "Yes No _Yes No" gives local {Yes, No} and global {Yes, No}.
    bool global = false;
    for (std::string& word : splitWords(keywords)) {
        if (!global && word.front() == '_') {
            global = true;
            word.erase(0, 1);
            if (word.empty()) continue;
        }
        (global ? global_ : local_).push_back(std::move(word));
    }
    // Without global forms (or with too few) the local keyword is its own global form.
    for (std::size_t i = global_.size(); i < local_.size(); ++i) global_.push_back(local_[i]);
    // Globals beyond the local count are discarded, and missing ones were filled from the locals
    // above. For example, "Left Right _L" yields global {L, Right}, so index i always pairs
    // local_[i] with global_[i].
    global_.resize(local_.size());
}

bool keywordMatches(std::string_view input, std::string_view keyword) {
    input = trim(input);
    if (input.empty()) return false;
    // The input can be the full keyword, its abbreviation, or a prefix that is at least as long as
    // the leading capitals and digits. For "LAyer", the inputs "la", "lay" and "layer" match but
    // "l" does not. Keywords with no leading capital, such as "eXit", accept only the full word or
    // "X".
    if (equalsIgnoreCase(input, keyword)) return true;
    const std::string shortForm = abbreviation(keyword);
    if (!shortForm.empty() && equalsIgnoreCase(input, shortForm)) return true;
    const std::size_t required = leadingAbbreviationLength(keyword);
    return required > 0 && input.size() >= required && input.size() <= keyword.size() &&
           equalsIgnoreCase(input, keyword.substr(0, input.size()));
}

std::optional<std::string> KeywordList::match(std::string_view input) const {
    input = trim(input);
    // A single "_" is not treated as a global prefix and is matched against the local keywords
    // like any other input.
    if (input.size() > 1 && input.front() == '_') {
        input.remove_prefix(1);
        for (const std::string& keyword : global_) {
            if (keywordMatches(input, keyword)) return keyword;
        }
        return std::nullopt;
    }
    for (std::size_t i = 0; i < local_.size(); ++i) {
        // A local match returns the global form at the same index, so callers compare against
        // global names whatever language was typed; the first matching keyword in list order wins.
        if (keywordMatches(input, local_[i])) return global_[i];
    }
    return std::nullopt;
}

std::string KeywordList::bracketed() const {
    // Returns an empty string when there are no keywords, so callers get no "[...]" part.
    if (local_.empty()) return {};
    std::string text = "[";
    for (std::size_t i = 0; i < local_.size(); ++i) {
        if (i > 0) text += '/';
        text += local_[i];
    }
    return text + "]";
}

}  // namespace cad::editor
