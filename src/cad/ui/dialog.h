// The model of a modal dialog: its controls and the handlers a dialog overrides.
// UserInterface::runModal shows it and feeds it the user's actions.
//
// Handlers, as in the window system the module was written for:
//   onInit      the dialog opens (controls exist; set their values here);
//   onOk        button 1 / `ok`: the default ends with kIdOk; an override that
//               refuses simply does not call endDialog;
//   onCancel    button 2 / `cancel` / Escape / end of input: the default ends
//               with kIdCancel (at the end of input the dialog closes even when
//               onCancel refuses);
//   onCommand   every Event of a control (see controls.h).
// Any handler may call endDialog(n), open message boxes and nested dialogs
// through ui(), and read prompt input while the dialog is hidden (below).
//
// A dialog that hides itself for a pick, two ways:
//  1. Inside a handler:
//         auto hidden = hideForPick();     // the transcript says so
//         ... prompt input (the editor reads the next lines) ...
//     The dialog shows again when `hidden` goes out of scope.
//  2. Ending for the caller: the handler calls endForPick(request); runModal
//     returns kPickResult, the caller reads pickRequest() and runs the prompt
//     input, then calls runModal again: the dialog shows again with its
//     controls as they were (onShowAgain runs instead of onInit).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <map>
#include <vector>

#include "cad/ui/boxes.h"
#include "cad/ui/controls.h"
#include "cad/ui/list_controls.h"
#include "cad/ui/validated_edit.h"

namespace cad::ui {

class UserInterface;

// runModal's result when the dialog ended for a pick (endForPick).
inline constexpr int kPickResult = -2;

struct Size {
    int width = 0;
    int height = 0;
};

class Dialog {
public:
    Dialog(int templateId, std::string title, std::string heading = {});
    virtual ~Dialog() = default;
    Dialog(const Dialog&) = delete;
    Dialog& operator=(const Dialog&) = delete;

    int templateId() const { return templateId_; }
    const std::string& title() const { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); }
    const std::string& heading() const { return heading_; }
    void setHeading(std::string heading) { heading_ = std::move(heading); }

    // Adds a control (kAutoId as its id: the dialog gives it a free one).
    template <class T, class... Args>
    T& add(Args&&... args) {
        auto control = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *control;
        adopt(std::move(control));
        return ref;
    }
    const std::vector<std::unique_ptr<Control>>& controls() const { return controls_; }
    Control* find(int id) const;
    // The control with that id as the class asked for; throws std::logic_error
    // when there is none (a mistake of the dialog's code).
    Control& control(int id) const;
    template <class T>
    T& get(int id) const {
        auto* typed = dynamic_cast<T*>(&control(id));
        if (!typed) wrongType(id);
        return *typed;
    }
    EditControl& edit(int id) const { return get<EditControl>(id); }
    CheckBox& checkBox(int id) const { return get<CheckBox>(id); }
    ComboBox& comboBox(int id) const { return get<ComboBox>(id); }
    ListBox& listBox(int id) const { return get<ListBox>(id); }
    TreeList& treeList(int id) const { return get<TreeList>(id); }
    SpinControl& spin(int id) const { return get<SpinControl>(id); }

    // Shorthands of the window system.
    std::string text(int id) const { return control(id).text(); }
    void setText(int id, std::string text) { control(id).setText(std::move(text)); }
    void enable(int id, bool on = true) { control(id).enable(on); }
    void setVisible(int id, bool on) { control(id).setVisible(on); }
    int check(int id) const;                 // check box state or radio 0/1
    void setCheck(int id, int state);
    // Checks `id` and clears the other radio buttons with ids first..last.
    void checkRadioButton(int first, int last, int id);
    // The checked radio button with an id in first..last; 0 none.
    int checkedRadioButton(int first, int last) const;
    // Clears the other radio buttons of the group of `radio` (after a click).
    void clearRadioGroup(const RadioButton& radio);

    void setToolTip(int id, std::string text) { toolTips_[id] = std::move(text); }
    std::string toolTip(int id) const;

    // Focus: moving it makes the old control leave (kill focus) first.
    int focusedId() const { return focus_; }
    void setFocus(int id);
    void clearFocus() { setFocus(0); }

    // Size: the size at opening is the minimum (the dialog cannot be made smaller).
    Size size() const { return size_; }
    Size minimumSize() const { return minimum_; }
    void setSize(Size size);

    void endDialog(int result);
    void endForPick(int request);
    int pickRequest() const { return pickRequest_; }
    bool isEnded() const { return ended_; }
    int result() const { return result_; }

    class PickScope {
    public:
        explicit PickScope(Dialog& dialog);
        ~PickScope();
        PickScope(const PickScope&) = delete;
        PickScope& operator=(const PickScope&) = delete;

    private:
        Dialog& dialog_;
    };
    [[nodiscard]] PickScope hideForPick() { return PickScope(*this); }
    bool isHidden() const { return hidden_; }

    // While the dialog runs: the user interface, the transcript, the events.
    bool isRunning() const { return ui_ != nullptr; }
    UserInterface& ui() const;
    void log(std::string_view text) const;
    void beep() const;
    // Hands an event to onCommand while the dialog runs (controls call this).
    void notify(Event& event);

protected:
    virtual void onInit() {}
    virtual void onShowAgain() {}
    virtual void onOk() { endDialog(kIdOk); }
    virtual void onCancel() { endDialog(kIdCancel); }
    virtual void onCommand(Event& event) {}

private:
    friend class UserInterface;
    friend class DialogRunner;
    void adopt(std::unique_ptr<Control> control);
    [[noreturn]] void wrongType(int id) const;
    int freeId() const;

    int templateId_;
    std::string title_;
    std::string heading_;
    std::vector<std::unique_ptr<Control>> controls_;
    std::map<int, std::string> toolTips_;
    int focus_ = 0;
    Size size_{400, 300};
    Size minimum_{0, 0};
    bool ended_ = false;
    int result_ = 0;
    int pickRequest_ = 0;
    bool shownBefore_ = false;  // ended for a pick: the next run shows it again
    bool hidden_ = false;
    UserInterface* ui_ = nullptr;
};

}  // namespace cad::ui
