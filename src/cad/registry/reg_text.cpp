// The text form of a hive file, close to a Windows .reg export:
//
//   ; a comment
//   [HKEY_CURRENT_USER\Software\Vorkasteln\Tarbenovy Vuvazoz\Nastaveni]
//   "CurMat"="PE 100 \"voda\""
//   "Glob_prepinace"=hex:58,01
//   @="the key's default value"
//
// UTF-8 throughout. Escapes in quoted strings: \\ \" \n \r \t and \xHH for other
// control characters. A hex: list may go on over lines ending with "\".
// Only keys that hold values, or hold nothing at all, get a section: the parents of
// a key are implied by its path.
#include <cstdio>

#include "cad/db/names.h"
#include "cad/registry/key_tree.h"

namespace cad::registry {

namespace {

// --- writing ----------------------------------------------------------------------

std::string quotedText(std::string_view text) {
    // Escapes exactly what Parser::quotedString decodes, so writing and reading give back the same
    // bytes; bytes 0x80 and above pass through unchanged as UTF-8.
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '"': out += "\\\""; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                // Other control characters and DEL become \xHH with upper-case digits, for example
                // byte 0x1B becomes \x1B; the five-byte buffer holds four characters and the
                // terminator.
                if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
                    char escaped[5];
                    std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned char>(c));
                    out += escaped;
                } else {
                    out += c;
                }
        }
    }
    return out + "\"";
}

std::string hexList(const std::vector<std::uint8_t>& bytes) {
    // Each byte is written as two lower-case digits with commas between, all on one line: {0x58,
    // 0x01} gives hex:58,01, and an empty vector gives just hex:.
    std::string out = "hex:";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        char byte[4];
        std::snprintf(byte, sizeof byte, "%s%02x", i == 0 ? "" : ",", bytes[i]);
        out += byte;
    }
    return out;
}

void formatKey(const KeyNode& node, const std::string& path, std::string& out) {
    // A section is written for a key with values, or for a leaf key below the hive root so that an
    // empty key survives a reload; the root's path has no backslash, so it gets a section only
    // when it holds values.
    if (!node.values.empty() || (node.subkeys.empty() && path.find('\\') != std::string::npos)) {
        out += "\n[" + path + "]\n";
        // Values come out in case-folded name order, and the empty name is written as @.
        for (const auto& [folded, named] : node.values) {
            out += named.name.empty() ? "@" : quotedText(named.name);
            out += "=";
            out += named.value.isText() ? quotedText(named.value.text()) : hexList(named.value.bytes());
            out += "\n";
        }
    }
    // Children follow in case-folded order, each path built from the spelling the key was first
    // written with.
    for (const auto& [folded, child] : node.subkeys) formatKey(*child, path + "\\" + child->name, out);
}

// --- reading ----------------------------------------------------------------------

class Parser {
public:
    Parser(std::string_view text, Hive hive, std::string_view source)
        : text_(text), hive_(hive), source_(source), root_(std::make_unique<KeyNode>()) {
        // A UTF-8 byte order mark at the start is dropped so that the first line still parses.
        if (text_.starts_with("\xEF\xBB\xBF")) text_.remove_prefix(3);
    }

    std::unique_ptr<KeyNode> run() {
        // Each line is trimmed of spaces and tabs and dispatched on its first character; value
        // lines attach to the key of the last section read.
        while (nextLine()) {
            const std::string_view line = trimmed(line_);
            if (line.empty() || line.front() == ';') continue;
            if (line.front() == '[') {
                section(line);
            } else if (line.front() == '"' || line.front() == '@') {
                valueLine(line);
            } else {
                fail("neither a key \"[...]\", a value \"name\"=... nor a comment \";\"");
            }
        }
        // The tree is handed over to the caller, and the parser keeps none after this.
        return std::move(root_);
    }

private:
    static std::string_view trimmed(std::string_view s) {
        while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
        while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
        return s;
    }

    bool nextLine() {
        if (rest_ >= text_.size()) return false;
        const std::size_t end = text_.find('\n', rest_);
        // The last line need not end with a newline; rest_ then moves past the text, so the next
        // call ends the loop.
        line_ = text_.substr(rest_, end == std::string_view::npos ? std::string_view::npos : end - rest_);
        rest_ = end == std::string_view::npos ? text_.size() : end + 1;
        // A carriage return before the newline is dropped, so files with CRLF line ends read the
        // same.
        if (!line_.empty() && line_.back() == '\r') line_.remove_suffix(1);
        ++lineNumber_;
        // The line is counted before the UTF-8 check, so an error names its own line number.
        if (!utf16Units(line_)) fail("the line is not UTF-8 text");
        return true;
    }

    [[noreturn]] void fail(const std::string& what) const {
        throw RegistryFileError(std::string(source_) + ":" + std::to_string(lineNumber_) + ": " + what, lineNumber_);
    }

    void section(std::string_view line) {
        if (line.size() < 2 || line.back() != ']') fail("a key line must end with \"]\"");
        const std::string_view inner = line.substr(1, line.size() - 2);
        // The text before the first backslash names the hive; without a backslash the key path is
        // empty.
        const std::size_t slash = inner.find('\\');
        const std::optional<Hive> hive = parseHive(inner.substr(0, slash));
        if (!hive) fail("unknown hive in \"" + std::string(inner) + "\"");
        // A section of another hive is an error rather than being skipped, so one hive's file
        // cannot carry the other's keys.
        if (*hive != hive_) fail("a key of " + std::string(hiveName(*hive)) + " in the file of " + std::string(hiveName(hive_)));
        const std::string_view key = slash == std::string_view::npos ? std::string_view() : inner.substr(slash + 1);
        const auto names = splitKeyPath(key);
        if (!names) fail("invalid key path \"" + std::string(key) + "\" (an empty name between \"\\\")");
        current_ = root_.get();
        bool added = false;
        // Missing keys along the path are created, so sections may come in any order and parents
        // need no section of their own.
        for (const std::string& name : *names) current_ = &current_->findOrAdd(name, added);
    }

    // A quoted string starting at s[pos]; pos ends past the closing quote.
    std::string quotedString(std::string_view s, std::size_t& pos) const {
        // POS enters on the opening quote, and the loop starts one past it.
        std::string out;
        for (++pos; pos < s.size(); ++pos) {
            const char c = s[pos];
            if (c == '"') {
                ++pos;
                return out;
            }
            if (c != '\\') {
                out += c;
                continue;
            }
            // A backslash as the last character leaves the loop and ends in the not-closed error.
            if (++pos >= s.size()) break;
            switch (s[pos]) {
                case '\\': out += '\\'; break;
                case '"': out += '"'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                // The two digits after x are read; pos moves onto the second digit and the loop's
                // increment steps past it, so \x1F yields byte 0x1F.
                case 'x': out += static_cast<char>(hexByte(s, pos + 1)); pos += 2; break;
                default: fail(std::string("unknown escape \"\\") + s[pos] + "\"");
            }
        }
        fail("a quoted string is not closed");
    }

    int hexDigit(char c) const {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    std::uint8_t hexByte(std::string_view s, std::size_t pos) const {
        // A digit position past the end of s counts as invalid, like a non-hex character.
        const int high = pos < s.size() ? hexDigit(s[pos]) : -1;
        const int low = pos + 1 < s.size() ? hexDigit(s[pos + 1]) : -1;
        if (high < 0 || low < 0) fail("a byte must be two hex digits");
        return static_cast<std::uint8_t>(high * 16 + low);
    }

    std::vector<std::uint8_t> hexBytes(std::string_view data) {
        std::string joined(data);
        while (!joined.empty() && joined.back() == '\\') {
            joined.pop_back();
            if (!nextLine()) fail("the hex list goes on past the end of the file");
            joined += trimmed(line_);
        }
        std::vector<std::uint8_t> bytes;
        std::string_view rest = trimmed(joined);
        while (!rest.empty()) {
            const std::size_t comma = rest.find(',');
            const std::string_view byte = trimmed(rest.substr(0, comma));
            // Each byte must be exactly two characters after trimming, so 5 or 058 fail while " 58
            // " is accepted; nothing after hex: gives zero bytes.
            if (byte.size() != 2) fail("a byte must be two hex digits, bytes separated by \",\"");
            bytes.push_back(hexByte(byte, 0));
            if (comma == std::string_view::npos) break;
            rest = rest.substr(comma + 1);
            // A comma with nothing after it fails instead of giving an empty last byte.
            if (trimmed(rest).empty()) fail("a byte is missing after the last \",\"");
        }
        return bytes;
    }

    void valueLine(std::string_view line) {
        if (!current_) fail("a value before the first key \"[...]\"");
        std::size_t pos = 0;
        std::string name;
        // @ stands for the key's default value, stored under the empty name.
        if (line.front() == '@') {
            pos = 1;
        } else {
            name = quotedString(line, pos);
        }
        while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
        if (pos >= line.size() || line[pos] != '=') fail("\"=\" expected after the value name");
        const std::string_view data = trimmed(line.substr(pos + 1));
        const auto store = [&](Value value) {
            // Values are keyed by the folded name, so a later line with the same name in any case
            // replaces the earlier value and its spelling.
            current_->values.insert_or_assign(cad::db::foldName(name), NamedValue{name, std::move(value)});
        };
        if (data.starts_with('"')) {
            std::size_t end = 0;
            const std::string text = quotedString(data, end);
            // The quoted text must fill the whole data part; anything after the closing quote is
            // an error.
            if (end != data.size()) fail("text after the closing quote");
            // An \x00 escape would produce a zero character, which text values reject.
            if (text.find('\0') != std::string::npos) fail("a text value cannot hold a zero character");
            store(Value::text(text));
        } else if (data.size() >= 4 && cad::db::foldName(data.substr(0, 4)) == "hex:") {
            store(Value::binary(hexBytes(data.substr(4))));
        } else if (data.starts_with("hex(") || data.starts_with("dword:")) {
            fail("unsupported value type \"" + std::string(data.substr(0, data.find(':'))) +
                 "\": the store keeps text (\"...\") and binary (hex:) values");
        } else {
            fail("the value must be \"text\" or hex:bytes");
        }
    }

    std::string_view text_;
    Hive hive_;
    std::string_view source_;
    std::unique_ptr<KeyNode> root_;
    // Null until the first section line; valueLine refuses any value before it.
    KeyNode* current_ = nullptr;
    std::string_view line_;
    std::size_t rest_ = 0;
    int lineNumber_ = 0;
};

}  // namespace

std::string formatHive(const KeyNode& root, Hive hive) {
    // The first line is a comment, which the parser skips, so written files read back.
    std::string out = "; toru registry store, " + std::string(hiveName(hive)) +
                      ". UTF-8 text; change it with `toru reg` rather than by hand.\n";
    // The root path is the hive name alone, which gives section lines of the form [HKEY_...\key]
    // that the parser's hive check expects.
    formatKey(root, std::string(hiveName(hive)), out);
    return out;
}

std::unique_ptr<KeyNode> parseHive(std::string_view text, Hive hive, std::string_view source) {
    return Parser(text, hive, source).run();
}

}  // namespace cad::registry
