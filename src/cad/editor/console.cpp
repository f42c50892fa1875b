#include "cad/editor/console.h"

#include <iostream>
#include <string>

#include <unistd.h>

namespace cad::editor {

namespace {

bool isComment(std::string_view line) {
    const std::size_t first = line.find_first_not_of(" \t");
    return first != std::string_view::npos && line[first] == ';';
}

std::string withoutLineEnd(std::string line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    return line;
}

// Writes command-line text. A text that begins with "\n" starts a new line; the
// very first one would only put an empty line at the top, so it is dropped.
void writeText(std::ostream& out, std::string_view text, bool& started, bool& atLineStart) {
    if (!started && !text.empty() && text.front() == '\n') text.remove_prefix(1);
    if (text.empty()) return;
    started = true;
    out << text;
    atLineStart = text.back() == '\n';
}

// A prompt always starts a line of its own.
void writePrompt(std::ostream& out, std::string_view prompt, bool& started, bool& atLineStart) {
    if (!atLineStart && (prompt.empty() || prompt.front() != '\n')) writeText(out, "\n", started, atLineStart);
    writeText(out, prompt, started, atLineStart);
}

}  // namespace

// ---------------------------------------------------------------- ScriptConsole

ScriptConsole::~ScriptConsole() {
    if (!atLineStart_) out_ << '\n';
    out_.flush();
}

void ScriptConsole::addLines(std::istream& in) {
    std::string line;
    bool first = true;
    while (std::getline(in, line)) {
        if (first && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);  // a UTF-8 byte order mark
        first = false;
        addLine(withoutLineEnd(std::move(line)));
    }
}

void ScriptConsole::addLine(std::string line) {
    all_.push_back(line);
    lines_.push_back(std::move(line));
}

std::optional<std::string> ScriptConsole::readLine(std::string_view prompt) {
    while (!lines_.empty() && isComment(lines_.front())) lines_.pop_front();
    writePrompt(out_, prompt, started_, atLineStart_);
    if (lines_.empty()) return std::nullopt;
    std::string line = std::move(lines_.front());
    lines_.pop_front();
    // The echo leaves the line open: what the host prints next begins with "\n".
    writeText(out_, line, started_, atLineStart_);
    atLineStart_ = false;
    return line;
}

void ScriptConsole::write(std::string_view text) { writeText(out_, text, started_, atLineStart_); }

void ScriptConsole::rewind() { lines_ = all_; }

// -------------------------------------------------------------- TerminalConsole

TerminalConsole::TerminalConsole(std::istream& in, std::ostream& out)
    : in_(in), out_(out), echo_(&in == &std::cin && !isatty(STDIN_FILENO)) {}

TerminalConsole::~TerminalConsole() {
    if (!atLineStart_) out_ << '\n';
    out_.flush();
}

std::optional<std::string> TerminalConsole::readLine(std::string_view prompt) {
    writePrompt(out_, prompt, started_, atLineStart_);
    out_.flush();
    while (true) {
        std::string line;
        if (!pending_.empty()) {
            line = std::move(pending_.front());
            pending_.pop_front();
        } else if (!std::getline(in_, line)) {
            return std::nullopt;
        }
        line = withoutLineEnd(std::move(line));
        if (isComment(line)) continue;
        if (echo_) {
            writeText(out_, line, started_, atLineStart_);
            atLineStart_ = false;
        } else {
            // The terminal showed the line and its Enter: the next "\n" is there already.
            atLineStart_ = true;
            started_ = false;
        }
        return line;
    }
}

void TerminalConsole::write(std::string_view text) {
    writeText(out_, text, started_, atLineStart_);
    out_.flush();
}

}  // namespace cad::editor
