// Where the host reads what the user types and shows what its command line says.
#pragma once

#include <deque>
#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace cad::editor {

class Console {
public:
    virtual ~Console() = default;

    // The next input line for a prompt (the prompt is shown first). Comment lines
    // ("; ...") are skipped. nullopt when the input has ended: the caller then
    // answers as Escape would.
    virtual std::optional<std::string> readLine(std::string_view prompt) = 0;
    // Leaves a line for the next prompt (a box that was not answered by it).
    virtual void unreadLine(std::string line) = 0;
    // Text of the command line, UTF-8; lines begin with "\n" as the host prints them.
    virtual void write(std::string_view text) = 0;
    // A person at a keyboard (toru shell) rather than a script.
    virtual bool isInteractive() const = 0;
};

// Lines of a script (files, standard input, -c lines), echoed after their prompt
// so that the transcript reads like a session at the keyboard.
class ScriptConsole : public Console {
public:
    explicit ScriptConsole(std::ostream& out) : out_(out) {}
    // Ends the transcript's last line.
    ~ScriptConsole() override;
    void addLine(std::string line);
    void addLines(std::istream& in);

    std::optional<std::string> readLine(std::string_view prompt) override;
    void unreadLine(std::string line) override { lines_.push_front(std::move(line)); }
    void write(std::string_view text) override;
    bool isInteractive() const override { return false; }
    bool atEnd() const { return lines_.empty(); }
    // Starts again from the first line (a run over several drawings).
    void rewind();

private:
    std::ostream& out_;
    std::deque<std::string> lines_;
    std::deque<std::string> all_;
    bool started_ = false;      // a first "\n" would only open the transcript with an empty line
    bool atLineStart_ = true;
};

// A person typing at a terminal.
class TerminalConsole : public Console {
public:
    TerminalConsole(std::istream& in, std::ostream& out);
    ~TerminalConsole() override;
    std::optional<std::string> readLine(std::string_view prompt) override;
    void unreadLine(std::string line) override { pending_.push_front(std::move(line)); }
    void write(std::string_view text) override;
    bool isInteractive() const override { return true; }

private:
    std::istream& in_;
    std::ostream& out_;
    std::deque<std::string> pending_;
    bool started_ = false;
    bool atLineStart_ = true;
    bool echo_ = false;  // input that is no terminal is echoed as a script's is
};

}  // namespace cad::editor
