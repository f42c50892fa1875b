#include "cad/ui/user_interface.h"

#include <cstdlib>
#include <stdexcept>
#include <unistd.h>

#include "cad/ui/dialog.h"
#include "cad/ui/dialog_runner.h"
#include "cad/ui/text.h"

namespace cad::ui {

namespace {

constexpr std::string_view kEscapeLine = "^C";

std::string_view iconWord(Icon icon) {
    switch (icon) {
        case Icon::None: return "";
        case Icon::Information: return "information";
        case Icon::Warning: return "warning";
        case Icon::Error: return "error";
        case Icon::Question: return "question";
    }
    return "";
}

// A standard button: its id, Czech caption and the English name it answers to.
struct Standard {
    int id;
    const char* caption;
    const char* english;
};
constexpr Standard kOk{kIdOk, "OK", "OK"};
constexpr Standard kCancel{kIdCancel, "Zrušit", "Cancel"};
constexpr Standard kAbort{kIdAbort, "Přerušit", "Abort"};
constexpr Standard kRetry{kIdRetry, "Opakovat", "Retry"};
constexpr Standard kIgnore{kIdIgnore, "Ignorovat", "Ignore"};
constexpr Standard kYes{kIdYes, "Ano", "Yes"};
constexpr Standard kNo{kIdNo, "Ne", "No"};
constexpr Standard kClose{kIdClose, "Zavřít", "Close"};
constexpr Standard kTryAgain{kIdTryAgain, "Zkusit znovu", "Try again"};
constexpr Standard kContinue{kIdContinue, "Pokračovat", "Continue"};

std::vector<Standard> messageBoxButtons(Buttons buttons) {
    switch (buttons) {
        case Buttons::Ok: return {kOk};
        case Buttons::OkCancel: return {kOk, kCancel};
        case Buttons::AbortRetryIgnore: return {kAbort, kRetry, kIgnore};
        case Buttons::YesNoCancel: return {kYes, kNo, kCancel};
        case Buttons::YesNo: return {kYes, kNo};
        case Buttons::RetryCancel: return {kRetry, kCancel};
        case Buttons::CancelTryContinue: return {kCancel, kTryAgain, kContinue};
    }
    return {kOk};
}

// Escape presses Cancel where there is one, otherwise No, otherwise the given
// fallback (the default button or the first).
template <class Choices>
int escapeAnswer(const Choices& choices, int fallback) {
    for (const int wanted : {kIdCancel, kIdNo}) {
        for (const auto& choice : choices) {
            if (choice.id == wanted) return wanted;
        }
    }
    return fallback;
}

// Text as a box shows it: on its own lines, without a doubled line start.
std::string boxLine(std::string_view textLine) {
    if (textLine.empty()) return {};
    return textLine.front() == '\n' ? std::string(textLine) : "\n" + std::string(textLine);
}

bool isExecutableOnPath(std::string_view name) {
    const char* path = std::getenv("PATH");
    if (!path) return false;
    std::string_view dirs = path;
    while (!dirs.empty()) {
        const size_t colon = dirs.find(':');
        const std::string dir(dirs.substr(0, colon));
        const std::string candidate = (dir.empty() ? "." : dir) + "/" + std::string(name);
        if (::access(candidate.c_str(), X_OK) == 0) return true;
        dirs = colon == std::string_view::npos ? std::string_view() : dirs.substr(colon + 1);
    }
    return false;
}

std::string shellQuoted(std::string_view s) {
    std::string out = "'";
    for (const char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string describeResult(int result) {
    switch (result) {
        case kIdOk: return "OK";
        case kIdCancel: return "Cancel";
        default: return "result " + std::to_string(result);
    }
}

}  // namespace

UserInterface::Answer UserInterface::ask(const std::vector<Choice>& choices, int escapeId, bool hasCheckBox,
                                         bool checked) {
    const auto captionOf = [&](int id) {
        for (const Choice& choice : choices) {
            if (choice.id == id) return choice.caption;
        }
        return std::string();
    };
    const auto report = [&](int id, bool ticked, std::string_view why) {
        std::string line = "\n-> " + captionOf(id);
        if (hasCheckBox) line += ticked ? " [x]" : " [ ]";
        if (!why.empty()) line += " (" + std::string(why) + ")";
        console_.write(line);
        return Answer{id, ticked};
    };
    if (choices.size() == 1) return report(choices.front().id, checked, "acknowledged");

    while (true) {
        const auto line = console_.readLine("\nAnswer: ");
        if (!line) return report(escapeId, checked, "end of input: closed as with Escape");
        std::string answer = text::trim(*line);
        if (answer == kEscapeLine) return report(escapeId, checked, "closed with Escape");
        bool ticked = checked;
        for (const auto& [mark, state] : {std::pair{" [x]", true}, std::pair{" [ ]", false}}) {
            const std::string_view suffix = mark;
            if (answer.size() > suffix.size() && answer.ends_with(suffix)) {
                answer = text::trimRight(answer.substr(0, answer.size() - suffix.size()));
                ticked = state;
            }
        }
        const std::string folded = text::fold(answer);
        for (const Choice& choice : choices) {
            bool named = text::fold(choice.caption) == folded;
            for (const std::string& alias : choice.aliases) named = named || text::fold(alias) == folded;
            if (named) return report(choice.id, ticked, {});
        }
        if (console_.isInteractive()) {
            std::string list;
            for (const Choice& choice : choices) list += (list.empty() ? "" : ", ") + choice.caption;
            console_.write("\nAnswer with one of: " + list + ".");
            continue;
        }
        console_.unreadLine(*line);
        return report(escapeId, checked,
                      "the line " + text::quoted(*line) +
                          " names no button: closed as with Escape, the line is left for the next prompt");
    }
}

int UserInterface::messageBox(std::string_view message, std::string_view caption, Buttons buttons, Icon icon) {
    std::vector<Choice> choices;
    for (const Standard& button : messageBoxButtons(buttons)) {
        choices.push_back({button.id, button.caption, {button.english}});
        if (button.id == kIdCancel) choices.back().aliases.push_back("Storno");
    }
    std::string out = "\n[Message box] " + std::string(caption);
    if (icon != Icon::None) out += " (" + std::string(iconWord(icon)) + ")";
    out += boxLine(message) + "\nButtons:";
    for (const Choice& choice : choices) out += " [" + choice.caption + "]";
    console_.write(out);
    return ask(choices, escapeAnswer(choices, choices.front().id), false, false).id;
}

TaskDialogResult UserInterface::taskDialog(const TaskDialog& dialog) {
    std::vector<Choice> choices;
    for (const TaskButton& button : dialog.customButtons) choices.push_back({button.id, button.caption, {}});
    const std::pair<int, Standard> common[] = {{kTaskOk, kOk},       {kTaskYes, kYes},
                                               {kTaskNo, kNo},       {kTaskRetry, kRetry},
                                               {kTaskCancel, kCancel}, {kTaskClose, kClose}};
    for (const auto& [flag, button] : common) {
        if (dialog.commonButtons & flag) choices.push_back({button.id, button.caption, {button.english}});
    }
    if (choices.empty()) choices.push_back({kOk.id, kOk.caption, {kOk.english}});

    std::string out = "\n[Task dialog] " + (dialog.windowTitle.empty() ? std::string("toru") : dialog.windowTitle);
    if (dialog.mainIcon != Icon::None) out += " (" + std::string(iconWord(dialog.mainIcon)) + ")";
    out += boxLine(dialog.mainInstruction) + boxLine(dialog.content);
    if (!dialog.expandedInformation.empty()) out += "\nDetails:" + boxLine(dialog.expandedInformation);
    if (!dialog.footer.empty()) out += "\nFooter:" + boxLine(dialog.footer);
    const bool hasCheckBox = !dialog.verificationText.empty();
    if (hasCheckBox) out += std::string("\n") + (dialog.verificationChecked ? "[x] " : "[ ] ") + dialog.verificationText;
    out += "\nButtons:";
    for (const Choice& choice : choices) out += " [" + choice.caption + "]";
    console_.write(out);

    int fallback = choices.front().id;
    for (const Choice& choice : choices) {
        if (choice.id == dialog.defaultButton) fallback = choice.id;
    }
    const Answer answer = ask(choices, escapeAnswer(choices, fallback), hasCheckBox, dialog.verificationChecked);
    return {answer.id, answer.ticked};
}

std::optional<std::filesystem::path> UserInterface::openFileDialog(const FileDialog& dialog) {
    std::string out = "\n[Open file] " + dialog.title;
    if (!dialog.initialFolder.empty()) out += "\nFolder: " + dialog.initialFolder;
    for (const FileFilter& filter : dialog.filters) out += "\nFilter: " + filter.name + " (" + filter.pattern + ")";
    console_.write(out);
    const auto line = console_.readLine("\nFile name: ");
    const std::string typed = line ? text::trim(*line) : std::string();
    if (typed.empty() || typed == kEscapeLine) {
        console_.write(line ? "\n-> cancelled" : "\n-> cancelled (end of input)");
        return std::nullopt;
    }
    std::filesystem::path chosen(typed);
    if (chosen.is_relative()) chosen = std::filesystem::current_path() / chosen;
    chosen = chosen.lexically_normal();
    console_.write("\n-> " + chosen.string());
    return chosen;
}

bool UserInterface::openWithDesktop(const std::string& target) const {
    if (!console_.isInteractive() || !isExecutableOnPath("xdg-open")) return true;
    const std::string command = "xdg-open " + shellQuoted(target) + " >/dev/null 2>&1 &";
    return std::system(command.c_str()) == 0;
}

bool UserInterface::openHelp(const std::filesystem::path& file, std::optional<int> topic) {
    std::string out = "\n[Help] " + file.string();
    if (topic) out += ", topic " + std::to_string(*topic);
    console_.write(out);
    return openWithDesktop(file.string());
}

bool UserInterface::openLink(std::string_view url) {
    console_.write("\n[Link] " + std::string(url));
    return openWithDesktop(std::string(url));
}

int UserInterface::runModal(Dialog& dialog) {
    if (dialog.ui_) throw std::logic_error("dialog " + std::to_string(dialog.templateId()) + " is already open");
    // Open for exactly this call, whatever its handlers throw.
    struct Opened {
        UserInterface& ui;
        Dialog& dialog;
        Opened(UserInterface& u, Dialog& d) : ui(u), dialog(d) {
            dialog.ui_ = &ui;
            ui.open_.push_back(&dialog);
        }
        ~Opened() {
            ui.open_.pop_back();
            dialog.ui_ = nullptr;
        }
    } opened(*this, dialog);

    const bool again = dialog.shownBefore_;
    dialog.shownBefore_ = false;
    dialog.ended_ = false;
    dialog.result_ = 0;
    const std::string name = "Dialog " + std::to_string(dialog.templateId());
    if (again) {
        console_.write("\n" + name + " shown again.");
    } else {
        std::string header = "\n" + name + " " + text::quoted(dialog.title()) + " opened";
        if (!dialog.heading().empty()) header += ": " + dialog.heading();
        console_.write(header + ".");
    }
    DialogRunner runner(dialog);
    runner.open(again);
    if (console_.isInteractive() && !dialog.isEnded()) {
        console_.write(describeDialog(dialog) + "\nType help for the actions.");
    }
    while (!dialog.isEnded()) {
        const auto line = console_.readLine("\n" + name + "> ");
        if (!line) {
            console_.write("\nEnd of input: " + name + " is cancelled.");
            runner.cancelAtEndOfInput();
            break;
        }
        runner.perform(*line);
    }
    if (dialog.result() == kPickResult) {
        dialog.shownBefore_ = true;
        console_.write("\n" + name + " hidden for input in the drawing.");
    } else {
        console_.write("\n" + name + " closed: " + describeResult(dialog.result()) + ".");
    }
    return dialog.result();
}

}  // namespace cad::ui
