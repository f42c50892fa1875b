/*
 * Drives the text-mode UserInterface through scripted console sessions. A Session queues lines in
 * a ScriptConsole; the interface reads them as answers to message boxes, task dialogs and file
 * dialogs, or as actions on modal dialogs, and writes a transcript that the tests search.
 * SampleDialog holds one control of each kind and records every event onCommand hears, so tests
 * can compare the order of events. Lines that one prompt leaves unread stay queued for the next
 * prompt, and end of input closes whatever is waiting. The last test uses TerminalConsole on a
 * stream instead, where an unclear answer is asked again.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "cad/editor/console.h"
#include "cad/ui/dialog.h"
#include "cad/ui/dialog_runner.h"
#include "cad/ui/user_interface.h"

using namespace cad::ui;
namespace {

::testing::AssertionResult Contains(const std::string& transcript, const std::string& wanted) {
    // On failure the whole transcript is printed, so a missing message shows what was written
    // instead.
    if (transcript.find(wanted) != std::string::npos) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "missing: " << wanted << "\nin transcript:\n" << transcript;
}

using Lines = std::vector<std::string>;

// A script session: lines in, transcript out.
struct Session {
    // Declaration order matters: members are built in order, console takes out by reference, and
    // ui takes console.
    std::ostringstream out;
    cad::editor::ScriptConsole console{out};
    UserInterface ui{console};

    explicit Session(std::initializer_list<std::string> lines) {
        // Lines are queued in order; a prompt that reads past the last one sees end of input.
        for (const std::string& line : lines) console.addLine(line);
    }
    // Returns the next unread line, or nullopt once the queue is empty, so a test can check what a
    // prompt left behind.
    std::optional<std::string> nextLine() { return console.readLine(""); }
};

TextRules integerRules() {
    TextRules rules;
    // keystroke checks the text as typed so far, so a lone sign or nothing passes; whole is what a
    // finished value must match and needs at least one digit.
    rules.keystroke = matchesWhole("[-+]?[0-9]*");
    rules.whole = matchesWhole("[-+]?[0-9]+");
    rules.hint = "Zadejte celé číslo";
    return rules;
}

// --- Message boxes and task dialogs --------------------------------------------

struct BoxCase {
    const char* name;
    Buttons buttons;
    std::vector<std::string> lines;
    int expected;
    std::optional<std::string> leftForNextPrompt;
};

TEST(UiMessageBox, AnswersByCaptionOrEscape) {
    // A caption matches in any case, in Czech or English. A line naming no button is not consumed,
    // and the box closes as with Escape: Cancel if it is offered, otherwise No. "^C" is consumed
    // as Escape. A box with one button reads nothing.
    const BoxCase cases[] = {
        {"Czech caption, any case", Buttons::YesNo, {"ano"}, kIdYes, std::nullopt},
        {"English name", Buttons::YesNoCancel, {"No"}, kIdNo, std::nullopt},
        {"Storno is Cancel", Buttons::OkCancel, {"STORNO"}, kIdCancel, std::nullopt},
        {"unknown line, no Cancel: No", Buttons::YesNo, {"LINE", "x"}, kIdNo, "LINE"},
        {"unknown line: Cancel", Buttons::YesNoCancel, {"10,20"}, kIdCancel, "10,20"},
        {"empty line is left too", Buttons::YesNo, {""}, kIdNo, ""},
        {"^C", Buttons::YesNoCancel, {"^C", "x"}, kIdCancel, "x"},
        {"end of input", Buttons::YesNo, {}, kIdNo, std::nullopt},
        {"single button reads nothing", Buttons::Ok, {"Ano"}, kIdOk, "Ano"},
    };
    for (const BoxCase& c : cases) {
        // All cases run in one test, so the trace labels each failure with its case name.
        SCOPED_TRACE(c.name);
        // Each case gets a fresh session, so lines left over by one case cannot reach the next.
        Session s{};
        for (const std::string& line : c.lines) s.console.addLine(line);
        EXPECT_EQ(s.ui.messageBox("První spuštění\nSpustit dialog?", "Tarbenovy Vuvazoz pro BricsCad",
                                  c.buttons, Icon::Question),
                  c.expected);
        EXPECT_EQ(s.nextLine(), c.leftForNextPrompt);
    }
}

TEST(UiMessageBox, TranscriptShowsTheBoxAndWhyEscape) {
    Session s{"LINE"};
    s.ui.messageBox("Spustit dialog nastavení Utilit?", "Tarbenovy Vuvazoz pro BricsCad", Buttons::YesNo,
                    Icon::Question);
    const std::string t = s.out.str();
    // The transcript gives the title with the icon kind, the message on its own line, the buttons
    // by Czech caption, and why an unmatched line was taken as Escape.
    EXPECT_TRUE(Contains(t, "[Message box] Tarbenovy Vuvazoz pro BricsCad (question)"));
    EXPECT_TRUE(Contains(t, "\nSpustit dialog nastavení Utilit?"));
    EXPECT_TRUE(Contains(t, "Buttons: [Ano] [Ne]"));
    EXPECT_TRUE(Contains(t, "-> Ne (the line \"LINE\" names no button: closed as with Escape"));
}

TaskDialog questionBox() {
    TaskDialog box;
    box.windowTitle = "Tarbenovy Vuvazoz pro BricsCad";
    box.mainInstruction = "Odemknout hladinu?";
    box.commonButtons = kTaskYes | kTaskNo | kTaskCancel;
    // Custom buttons carry their own ids and are listed before the common buttons.
    box.customButtons = {{66, "Ano všem"}, {68, "Ne všem"}};
    box.verificationText = "Již více nezobrazovat";
    box.footer = "Podrobnosti";
    box.mainIcon = Icon::Warning;
    return box;
}

TEST(UiTaskDialog, CustomButtonAndCheckBox) {
    Session s{"ANO VŠEM [x]", "ne", "zrušit [ ]"};
    TaskDialog box = questionBox();
    const TaskDialogResult all = s.ui.taskDialog(box);
    EXPECT_EQ(all.button, 66);
    EXPECT_TRUE(all.verificationChecked);
    EXPECT_EQ(s.ui.taskDialog(box).button, kIdNo);
    box.verificationChecked = true;
    // verificationChecked is only the starting state; the "[ ]" on the answer clears it.
    const TaskDialogResult cancel = s.ui.taskDialog(box);
    EXPECT_EQ(cancel.button, kIdCancel);
    EXPECT_FALSE(cancel.verificationChecked);
    const std::string t = s.out.str();
    EXPECT_TRUE(Contains(t, "[Task dialog] Tarbenovy Vuvazoz pro BricsCad (warning)"));
    EXPECT_TRUE(Contains(t, "[ ] Již více nezobrazovat"));
    EXPECT_TRUE(Contains(t, "Buttons: [Ano všem] [Ne všem] [Ano] [Ne] [Zrušit]"));
    EXPECT_TRUE(Contains(t, "Footer:\nPodrobnosti"));
}

TEST(UiTaskDialog, EscapeWithoutCancelOrNoPressesTheDefault) {
    TaskDialog box;
    box.customButtons = {{101, "Vymazat stávající"}, {102, "Přidat materiály"}};
    // With neither Cancel nor No on offer, an unmatched line presses defaultButton (102), and the
    // line stays for the next prompt.
    box.defaultButton = 102;
    Session s{"nothing of the kind"};
    EXPECT_EQ(s.ui.taskDialog(box).button, 102);
    EXPECT_EQ(s.nextLine(), "nothing of the kind");
    // Once a button carries kIdCancel, end of input chooses it instead of the default.
    box.customButtons.push_back({kIdCancel, "Zrušit načítání"});
    Session end{};
    EXPECT_EQ(end.ui.taskDialog(box).button, kIdCancel);
}

TEST(UiFileDialog, PathRelativeToTheCurrentFolderEmptyCancels) {
    // A relative answer is resolved against the process's current folder, not the dialog's /data,
    // and normalised, so data/../Potrubi.trp becomes <cwd>/Potrubi.trp. An empty line cancels, an
    // absolute path is kept, and end of input also cancels.
    Session s{"data/../Potrubi.trp", "", "/tmp/a.trp"};
    const FileDialog dialog{"Vyhledej soubor", {{"Katalogy potrubí", "*.trp"}}, "/data"};
    EXPECT_EQ(s.ui.openFileDialog(dialog), std::filesystem::current_path() / "Potrubi.trp");
    EXPECT_EQ(s.ui.openFileDialog(dialog), std::nullopt);
    EXPECT_EQ(s.ui.openFileDialog(dialog), std::filesystem::path("/tmp/a.trp"));
    EXPECT_EQ(s.ui.openFileDialog(dialog), std::nullopt);
    EXPECT_TRUE(Contains(s.out.str(), "Filter: Katalogy potrubí (*.trp)"));
}

TEST(UiHelp, PrintsFileTopicAndAddress) {
    Session s{};
    // Both calls report success and write a line naming the file and topic, or the address.
    EXPECT_TRUE(s.ui.openHelp("/data/Materiály - help.chm", 4));
    EXPECT_TRUE(s.ui.openLink("https://example.org/toru"));
    EXPECT_TRUE(Contains(s.out.str(), "[Help] /data/Materiály - help.chm, topic 4"));
    EXPECT_TRUE(Contains(s.out.str(), "[Link] https://example.org/toru"));
}

// --- Modal dialogs ------------------------------------------------------------

// A dialog with one control of each kind the tests drive; it records what it hears.
class SampleDialog : public Dialog {
public:
    // Dialog id 300 with a title and a heading. Controls are added here, while onInit runs only
    // when the dialog is first shown.
    SampleDialog() : Dialog(300, "Tarbenovy Vuvazoz pro BricsCad", "Nastavení výškové kóty") {
        // With the integer rules, 10 refuses non-digit keystrokes and marks partial values such as
        // "-" invalid.
        add<ValidatedEdit>(10, "Počet:", integerRules());
        // The last argument is the radio group: 21 and 22 exclude each other, and 23 sits alone in
        // group 2.
        add<RadioButton>(21, "Milimetry", 1);
        add<RadioButton>(22, "Metry", 1);
        add<RadioButton>(23, "Horní", 2);
        add<CheckBox>(24, "Sjednotit", true);
        add<Button>(30, "Zeptat se");
        add<EditControl>(40, "Rozteč:", "5");
        // 41 is a spin whose buddy is edit 40, limited to the range 0..8.
        add<SpinControl>(41, 40, 0, 8);
        auto& list = add<ListBox>(50, "Hladiny");
        // Items can be reordered by dragging, and an item dropped outside the list is deleted.
        list.setDraggable(true);
        list.setDeleteDroppedOutside(true);
        auto& tree = add<TreeList>(60, "Profily");
        tree.addColumn("Profil", 80);
        tree.addColumn("Stěna", 60, CellKind::Number);
        // kAutoId lets the dialog choose the id; show prints it as 60001.
        add<StaticText>(kAutoId, "mm");
        add<Button>(kIdOk, "OK");
        add<Button>(kIdCancel, "Zrušit");
        setToolTip(10, "Zadej počet");
    }

    // Each event onCommand sees, as text from describe, plus "cancel" and the message box answers,
    // in the order they happened.
    std::vector<std::string> heard;
    // A dialog shown again after a pick must not be initialised twice; the tests check this count.
    int inits = 0;
    // When set, onCancel records the request but does not close the dialog.
    bool refuseCancel = false;

protected:
    void onInit() override {
        ++inits;
        // Checks 21 within the range 21..22, which clears the other button in that range.
        checkRadioButton(21, 22, 21);
        for (const char* name : {"A", "B", "C"}) listBox(50).addItem(name);
        TreeList& tree = treeList(60);
        TreeRow& dn = tree.addRow({"DN 100", "3.00"});
        // A child of the DN 100 row: cell commands reach it by the path 0.0, and rows() lists it
        // at index 1.
        tree.addRow({"DN 100 / a", "1.00"}, 0, &dn);
        tree.addRow({"DN 150", "4.00"});
    }
    void onCancel() override {
        heard.push_back("cancel");
        // Only the base onCancel ends the dialog, so skipping it keeps the dialog open.
        if (!refuseCancel) Dialog::onCancel();
    }
    void onCommand(Event& e) override {
        heard.push_back(describe(e));
        if (e.kind == EventKind::EditValue && e.id == 10) e.handled = true;
        // A wall value in column 1 that is zero or negative is refused, and the refusal text
        // appears in the transcript. Text that is not a number is refused before it reaches this
        // handler, as the "x" case shows, so stod does not throw here.
        if (e.kind == EventKind::CellEdited && e.column == 1 && std::stod(e.text) <= 0) {
            e.refuse("OD - 2x stěna je menší než 0, trubka nemá díru");
        }
        if (e.kind == EventKind::Clicked && e.id == 30) {
            // A box opened inside a handler reads the next script lines as its answer; afterwards
            // the dialog resumes reading actions.
            const int answer = ui().messageBox("Opravdu?", "Tarbenovy Vuvazoz pro BricsCad", Buttons::YesNo);
            heard.push_back("answer " + std::to_string(answer));
            // endDialog's value becomes runModal's result.
            if (answer == kIdYes) endDialog(7);
        }
        // Setting 24 to its third state ends the dialog for a pick: runModal returns kPickResult
        // and the dialog can be run again.
        if (e.kind == EventKind::Clicked && e.id == 24 && e.check == 2) endForPick(1);
    }

private:
    // Turns an event into the short text the tests compare; which fields are used depends on the
    // event kind.
    static std::string describe(const Event& e) {
        switch (e.kind) {
            case EventKind::Clicked: return "click " + std::to_string(e.id);
            case EventKind::SelectionChanged: return "selchange " + std::to_string(e.id);
            case EventKind::EditChanged: return "change " + std::to_string(e.id) + " " + e.text;
            case EventKind::EditKillFocus: return "leave " + std::to_string(e.id);
            case EventKind::EditValue: return "value " + std::to_string(e.id) + " " + e.text;
            case EventKind::SpinMoved: return "spin " + std::to_string(e.position);
            case EventKind::Dropped: return "drop " + std::to_string(e.item);
            case EventKind::CellEdited: return "cell " + e.text;
            default: return "event " + std::to_string(e.id);
        }
    }
};

TEST(UiDialog, SetTypesKeystrokesThroughTheIntegerCheck) {
    // "12a" goes through the keystroke check: "1" and "12" pass, and "a" is refused with a beep
    // and a balloon. "-" passes the keystroke check but fails the whole-value check.
    Session s{"set 10 12a", "type 10 -", "click 30"};
    SampleDialog dialog;
    EXPECT_EQ(s.ui.runModal(dialog), kIdCancel);  // the input ends: cancelled
    auto& edit = dialog.get<ValidatedEdit>(10);
    EXPECT_EQ(edit.text(), "-");
    EXPECT_FALSE(edit.isValid());
    EXPECT_EQ(edit.colourState(), ColourState::Invalid);
    // The background colour used for invalid edits.
    EXPECT_EQ(coloursOf(ColourState::Invalid).background, (Rgb{255, 255, 160}));
    const std::string t = s.out.str();
    EXPECT_TRUE(Contains(t, "(beep)\n[balloon at 10] Chybný vstup: Zadejte celé číslo"));
    // "12" typed, "a" refused; the value reaches the dialog when the edit is
    // left; clicking a button later leaves the edit too, before the click.
    EXPECT_EQ(dialog.heard, (Lines{"change 10 1", "change 10 12", "value 10 12", "leave 10",
                                          "change 10 -", "value 10 -", "leave 10", "click 30",
                                          "answer 7", "cancel"}));
}

TEST(UiDialog, ValidatedEditRules) {
    TextRules prefix;
    // transform upper-cases ASCII letters as they are typed, and maxLength caps the text at 3.
    prefix.keystroke = matchesWhole(R"(\w*)");
    prefix.whole = matchesWhole(R"(\w{2,3})");
    prefix.transform = [](char32_t c) { return c >= U'a' && c <= U'z' ? c - 32 : c; };
    prefix.maxLength = 3;
    prefix.title = "Neodpovídající formát předpony";
    struct EditCase {
        int id;
        const char* line;
        const char* text;
        bool valid;
        bool balloon;
    };
    // A fourth character beeps and shows the balloon, and so does a "-" refused by keystroke. A
    // single letter passes keystrokes but fails the whole check without a balloon. 12 uses default
    // rules.
    const EditCase cases[] = {
        {11, "set 11 ab", "AB", true, false},
        {11, "set 11 abcd", "ABC", true, true},  // a fourth character beeps
        {11, "set 11 a", "A", false, false},
        {11, "set 11 a-", "A", false, true},
        {11, "set 11", "", false, false},
        {12, "set 12 ab  ", "ab", true, false},  // not taken: the edit shows the right-trimmed text
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.line);
        Session s{c.line, "show"};
        SampleDialog dialog;
        // Controls added after construction still take part in this run.
        dialog.add<ValidatedEdit>(11, "Předpona", prefix);
        dialog.add<ValidatedEdit>(12, "Název");
        // The result is not checked; after "show", end of input cancels the dialog.
        s.ui.runModal(dialog);
        const auto& edit = dialog.get<ValidatedEdit>(c.id);
        EXPECT_EQ(edit.text(), c.text);
        EXPECT_EQ(edit.isValid(), c.valid);
        // Only control 11 has this title, so the check concerns balloons for 11 alone.
        EXPECT_EQ(s.out.str().find("[balloon at 11] Neodpovídající formát předpony") != std::string::npos, c.balloon);
    }
}

TEST(UiDialog, ShowPrintsEveryControl) {
    // "-" leaves 10 invalid, so show prints its invalid state and colour.
    Session s{"set 10 -", "show"};
    SampleDialog dialog;
    s.ui.runModal(dialog);
    const std::string t = s.out.str();
    EXPECT_TRUE(Contains(t, "Dialog 300 \"Tarbenovy Vuvazoz pro BricsCad\" heading \"Nastavení výškové kóty\""));
    // Each control line gives id, kind, label and value, then state flags and the tooltip.
    EXPECT_TRUE(Contains(t, "\n  10 edit \"Počet:\" = \"-\" | enabled, visible, invalid, colour invalid | tip \"Zadej počet\""));
    EXPECT_TRUE(Contains(t, "\n  21 radio \"Milimetry\" = checked group 1 | enabled, visible, valid, colour valid"));
    EXPECT_TRUE(Contains(t, "\n  41 spin \"\" = 0 range 0..8 step 1 buddy 40"));
    // List items and tree rows are printed indented with their index; the child row is indented
    // further.
    EXPECT_TRUE(Contains(t, "\n      1   \"B\""));
    EXPECT_TRUE(Contains(t, "\n      columns: \"Profil\" \"Stěna\"(editable)"));
    EXPECT_TRUE(Contains(t, "\n      1     \"DN 100 / a\" | \"1.00\""));
    EXPECT_TRUE(Contains(t, "\n  60001 static \"mm\""));  // an id the dialog gave
}

std::vector<std::string> listTexts(const ListBox& list) {
    std::vector<std::string> out;
    for (int i = 0; i < list.count(); ++i) out.push_back(list.item(i).text());
    return out;
}

TEST(UiDialog, DragsWithinTheListAndOut) {
    struct DragCase {
        const char* line;
        std::vector<std::string> order;
        int selected;
    };
    // "drag list from to" inserts the item before the one that was at index to, so A moved from 0
    // to 2 ends between B and C. An index of -1 drops at the end, and "out" deletes the item. The
    // moved item is selected; after a delete, nothing is.
    const DragCase cases[] = {
        {"drag 50 0 2", {"B", "A", "C"}, 1},
        {"drag 50 2 0", {"C", "A", "B"}, 0},
        {"drag 50 0 -1", {"B", "C", "A"}, 2},
        {"drag 50 1 1", {"A", "B", "C"}, 1},  // onto itself: unchanged, still notified
        {"drag 50 1 out", {"A", "C"}, -1},
    };
    for (const DragCase& c : cases) {
        SCOPED_TRACE(c.line);
        Session s{c.line, "ok"};
        SampleDialog dialog;
        EXPECT_EQ(s.ui.runModal(dialog), kIdOk);
        EXPECT_EQ(listTexts(dialog.listBox(50)), c.order);
        EXPECT_EQ(dialog.listBox(50).selectedIndex(), c.selected);
        // Every drag, even onto itself, sends exactly one selection change.
        EXPECT_EQ(std::count(dialog.heard.begin(), dialog.heard.end(), "selchange 50"), 1);
    }
}

TEST(UiDialog, DragsFromOneListIntoAnother) {
    class TwoLists : public Dialog {
    public:
        TwoLists() : Dialog(2100, "Multičáry") {
            auto& source = add<ListBox>(2101, "Zdroj", true);
            source.setDraggable(true);
            for (const char* name : {"V1", "V2", "V3"}) source.addItem(name);
            auto& target = add<ListBox>(2103, "Cíl");
            target.setDraggable(true);
            // The target accepts drops only from 2101, so the reverse drag into 2101 is refused
            // and reported.
            target.acceptDropsFrom(2101);
            target.addItem("K1");
        }
    };
    // "select" takes an item's text or its index. Both V1 and V3 end up selected, and the single
    // drag carries both into 2103 ahead of K1, while 2101 keeps its items.
    Session s{"select 2101 V1", "select 2101 2", "drag 2101 2 2103 0", "drag 2103 0 2101 0", "ok"};
    TwoLists dialog;
    s.ui.runModal(dialog);
    EXPECT_EQ(listTexts(dialog.listBox(2103)), (std::vector<std::string>{"V1", "V3", "K1"}));
    EXPECT_EQ(listTexts(dialog.listBox(2101)), (std::vector<std::string>{"V1", "V2", "V3"}));
    EXPECT_TRUE(Contains(s.out.str(), "Dialog 2100: control 2101 takes no items from list 2103."));
}

TEST(UiDialog, RadioGroupsAndThreeStateBox) {
    // "check 23" leaves group 1 alone. "uncheck 22" is refused with a hint. "check 24 2" ends this
    // run for a pick, so "check 24" and "ok" are read by the second runModal.
    Session s{"check 22", "check 23", "uncheck 22", "check 24 2", "check 24", "ok"};
    SampleDialog dialog;
    const int result = s.ui.runModal(dialog);
    EXPECT_EQ(result, kPickResult);  // the third state asks for a pick (below)
    EXPECT_EQ(dialog.checkedRadioButton(21, 22), 22);
    EXPECT_EQ(dialog.check(23), 1);  // another group: untouched by 22
    EXPECT_EQ(dialog.check(24), 2);
    EXPECT_TRUE(Contains(s.out.str(), "a radio button is cleared by checking another one of its group"));

    // Shown again after the pick: the controls as they were, no second init.
    EXPECT_EQ(s.ui.runModal(dialog), kIdOk);
    EXPECT_EQ(dialog.inits, 1);
    // The second run's "check 24" set the box back to 1.
    EXPECT_EQ(dialog.check(24), 1);
    EXPECT_TRUE(Contains(s.out.str(), "Dialog 300 shown again."));
}

TEST(UiDialog, SpinReadsItsBuddyAndStaysInRange) {
    // The spin starts from its buddy's text, 7. Up gives 8; a second up stays at the maximum of 8
    // but still notifies; down gives 7, which is written back to 40.
    Session s{"set 40 7", "spin 41 up", "spin 41 up", "spin 41 down", "ok"};
    SampleDialog dialog;
    s.ui.runModal(dialog);
    EXPECT_EQ(dialog.text(40), "7");
    std::vector<std::string> spins;
    for (const std::string& h : dialog.heard) {
        if (h.starts_with("spin")) spins.push_back(h);
    }
    EXPECT_EQ(spins, (Lines{"spin 8", "spin 8", "spin 7"}));
}

TEST(UiDialog, CellEditRefusedByTheHandler) {
    // Each line is "cell tree path column text"; the path 0.0 is the first child of row 0.
    Session s{"cell 60 0.0 1 2.5", "cell 60 0 1 -1", "cell 60 2 1 x", "cell 60 2 0 DN 200", "ok"};
    SampleDialog dialog;
    s.ui.runModal(dialog);
    const auto rows = dialog.treeList(60).rows();
    EXPECT_EQ(rows[1]->cell(1), "2.5");   // path 0.0 = the first child
    EXPECT_EQ(rows[0]->cell(1), "3.00");  // refused: unchanged
    EXPECT_EQ(rows[2]->cell(1), "4.00");  // not a number
    EXPECT_EQ(rows[2]->cell(0), "DN 150");  // not editable
    const std::string t = s.out.str();
    EXPECT_TRUE(Contains(t, "Cell edit refused: OD - 2x stěna je menší než 0, trubka nemá díru"));
    EXPECT_TRUE(Contains(t, "Cell edit refused: not a number: \"x\""));
    EXPECT_TRUE(Contains(t, "Column 0 of 60 cannot be edited."));
}

TEST(UiDialog, NestedMessageBoxFromAButtonHandler) {
    Session s{"click 30", "Ne", "click 30", "ano", "show"};
    SampleDialog dialog;
    EXPECT_EQ(s.ui.runModal(dialog), 7);  // endDialog(7) after "ano"
    // The first answer, Ne, keeps the dialog open. The second answer is kIdYes, as endDialog(7)
    // and the result show.
    EXPECT_EQ(dialog.heard, (Lines{"click 30", "answer 7", "click 30", "answer 6"}));
    EXPECT_EQ(s.nextLine(), "show");  // the dialog had ended
}

TEST(UiDialog, EndOfInputCancelsEvenWhenCancelRefuses) {
    Session s{"cancel"};
    SampleDialog dialog;
    dialog.refuseCancel = true;
    // The script's cancel is refused. At end of input onCancel is asked once more, and the dialog
    // is cancelled regardless.
    EXPECT_EQ(s.ui.runModal(dialog), kIdCancel);
    EXPECT_EQ(dialog.heard, (Lines{"cancel", "cancel"}));
    EXPECT_TRUE(Contains(s.out.str(), "End of input: Dialog 300 is cancelled."));
}

TEST(UiDialog, BadLinesAreReportedAndTheDialogStaysOpen) {
    // Each bad line is reported and skipped: an unknown control, checking an edit, a missing list
    // item, an unknown action, a bad spin direction, and a disabled control.
    Session s{"click 999", "check 10", "select 50 Z", "frobnicate", "spin 41 sideways", "set 77 x", "ok"};
    SampleDialog dialog;
    dialog.add<EditControl>(77, "Vypnuto").enable(false);
    EXPECT_EQ(s.ui.runModal(dialog), kIdOk);
    const std::string t = s.out.str();
    EXPECT_TRUE(Contains(t, "Dialog 300: there is no control 999."));
    EXPECT_TRUE(Contains(t, "Dialog 300: control 10 cannot be checked."));
    EXPECT_TRUE(Contains(t, "Dialog 300: control 50 has no item \"Z\"."));
    EXPECT_TRUE(Contains(t, "Dialog 300: cannot read \"frobnicate\""));
    EXPECT_TRUE(Contains(t, "Dialog 300: spin ID up|down"));
    EXPECT_TRUE(Contains(t, "Dialog 300: control 77 is disabled."));
    // The set aimed at the disabled control left it empty.
    EXPECT_EQ(dialog.text(77), "");
}

TEST(UiDialog, OkRefusedByADisabledButton) {
    Session s{"ok", "show"};
    SampleDialog dialog;
    // With OK disabled, "ok" is refused, and only end of input ends the dialog, cancelled.
    dialog.enable(kIdOk, false);
    EXPECT_EQ(s.ui.runModal(dialog), kIdCancel);
    EXPECT_TRUE(Contains(s.out.str(), "Dialog 300: the OK button is disabled."));
}

TEST(UiShell, FormAtOpeningAndBoxesAskAgain) {
    // On a terminal, "maybe" matches no button and the question is asked again, so "ano" answers
    // it; the remaining lines drive the dialog.
    std::istringstream in("maybe\nano\ncheck 22\nok\n");
    std::ostringstream out;
    cad::editor::TerminalConsole console(in, out);
    UserInterface ui(console);
    EXPECT_EQ(ui.messageBox("Pokračovat?", "Tarbenovy Vuvazoz pro BricsCad", Buttons::YesNo), kIdYes);
    SampleDialog dialog;
    EXPECT_EQ(ui.runModal(dialog), kIdOk);
    EXPECT_EQ(dialog.checkedRadioButton(21, 22), 22);
    EXPECT_TRUE(Contains(out.str(), "Answer with one of: Ano, Ne."));
    // In terminal mode the dialog prints its form when it opens, along with a hint about help.
    EXPECT_TRUE(Contains(out.str(), "\n  10 edit \"Počet:\""));
    EXPECT_TRUE(Contains(out.str(), "Type help for the actions."));
}

}  // namespace
