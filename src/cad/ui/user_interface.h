// The host's user interface over its command line: message boxes, task dialogs,
// the file-open dialog, help files and links, and modal dialogs. Everything is
// printed to the console's transcript; answers come from its lines.
//
// Boxes (as the conventions fix them):
// - one button: printed and acknowledged without reading a line;
// - several buttons: the next line is the caption of the button to press (any
//   case; standard buttons also answer to their English names), a trailing
//   " [x]" ticks the task dialog's check box (" [ ]" clears it);
// - "^C" or the end of the input closes the box as Escape would: the Cancel
//   button (id kIdCancel) where there is one, otherwise No (kIdNo), otherwise
//   the default button, otherwise the first;
// - in a script, a line that names none of the buttons (an empty line too) is
//   left for the next prompt and the box is closed as Escape would; at the
//   keyboard the person is asked again.
// File dialog: the next line is the path (relative to the current folder); an
// empty line, "^C" or the end of the input cancels.
// Modal dialogs: see dialog.h (the model) and dialog_runner.h (the lines).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cad/editor/console.h"
#include "cad/ui/boxes.h"

namespace cad::ui {

class Dialog;

class UserInterface {
public:
    explicit UserInterface(editor::Console& console) : console_(console) {}
    UserInterface(const UserInterface&) = delete;
    UserInterface& operator=(const UserInterface&) = delete;

    editor::Console& console() const { return console_; }

    int messageBox(std::string_view text, std::string_view caption, Buttons buttons = Buttons::Ok,
                   Icon icon = Icon::None);
    TaskDialogResult taskDialog(const TaskDialog& dialog);
    std::optional<std::filesystem::path> openFileDialog(const FileDialog& dialog);

    // Print the file (and topic) or address; at the keyboard also hand it to the
    // desktop's opener (xdg-open) when there is one. False only when the opener
    // was asked and failed.
    bool openHelp(const std::filesystem::path& file, std::optional<int> topic = std::nullopt);
    bool openLink(std::string_view url);

    // Shows the dialog and feeds it action lines until it ends; returns kIdOk,
    // kIdCancel, the value given to endDialog, or kPickResult.
    int runModal(Dialog& dialog);
    // Dialogs open now, innermost last.
    const std::vector<Dialog*>& openDialogs() const { return open_; }

private:
    struct Choice {
        int id;
        std::string caption;
        std::vector<std::string> aliases;  // further names that press it
    };
    struct Answer {
        int id;
        bool ticked;
    };
    Answer ask(const std::vector<Choice>& choices, int escapeId, bool hasCheckBox, bool checked);
    bool openWithDesktop(const std::string& target) const;

    editor::Console& console_;
    std::vector<Dialog*> open_;
};

}  // namespace cad::ui
