// Message boxes, task dialogs and the file-open dialog: what a caller gives and
// what it gets back. The numbers are those Windows programs compare against.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace cad::ui {

// Results of boxes and dialogs (the pressed button).
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;
inline constexpr int kIdAbort = 3;
inline constexpr int kIdRetry = 4;
inline constexpr int kIdIgnore = 5;
inline constexpr int kIdYes = 6;
inline constexpr int kIdNo = 7;
inline constexpr int kIdClose = 8;
inline constexpr int kIdHelp = 9;
inline constexpr int kIdTryAgain = 10;
inline constexpr int kIdContinue = 11;

// Button sets of a message box, numbered as the message-box type flags.
enum class Buttons : int {
    Ok = 0,
    OkCancel = 1,
    AbortRetryIgnore = 2,
    YesNoCancel = 3,
    YesNo = 4,
    RetryCancel = 5,
    CancelTryContinue = 6,
};

enum class Icon { None, Information, Warning, Error, Question };

// Common buttons of a task dialog (flags, combinable).
inline constexpr int kTaskOk = 0x01;
inline constexpr int kTaskYes = 0x02;
inline constexpr int kTaskNo = 0x04;
inline constexpr int kTaskCancel = 0x08;
inline constexpr int kTaskRetry = 0x10;
inline constexpr int kTaskClose = 0x20;

struct TaskButton {
    int id = 0;
    std::string caption;
};

struct TaskDialog {
    std::string windowTitle;
    std::string mainInstruction;
    std::string content;
    int commonButtons = 0;                // kTask... flags
    std::vector<TaskButton> customButtons;  // shown before the common buttons
    int defaultButton = 0;                // a button id; 0 = the first button
    Icon mainIcon = Icon::None;
    std::string verificationText;         // empty = no check box
    bool verificationChecked = false;
    std::string expandedInformation;
    std::string footer;
};

struct TaskDialogResult {
    int button = 0;
    bool verificationChecked = false;
};

struct FileFilter {
    std::string name;     // "Katalogy potrubí"
    std::string pattern;  // "*.trp"
};

struct FileDialog {
    std::string title;
    std::vector<FileFilter> filters;
    std::string initialFolder;
};

}  // namespace cad::ui
