// An edit that accepts only certain input: each keystroke is checked on the text
// it would produce, the whole text after each change; a refused keystroke beeps
// and explains itself in a balloon; an invalid text is drawn red on light yellow;
// leaving the edit hands the right-trimmed text to the dialog (EditValue, the
// message 0x83FC), which answers by setting `handled` when it took the value.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "cad/ui/controls.h"

namespace cad::ui {

struct TextRules {
    // The text as it would be after the keystroke (the selection replaced).
    std::function<bool(std::string_view)> keystroke;
    // The right-trimmed whole text; without it every text is valid.
    std::function<bool(std::string_view)> whole;
    // Applied to each typed character first ("," -> ".", lower -> upper case).
    std::function<char32_t(char32_t)> transform;
    int maxLength = -1;  // characters; -1 = none
    bool allowEmpty = false;
    std::string title = "Chybný vstup";
    std::string hint;

    // The keystroke check with the maximum length (resulting text in full).
    bool acceptsKeystroke(std::string_view resulting) const;
    // The whole-text check of a (not yet trimmed) text.
    bool isValidText(std::string_view text) const;
};

// A regular expression that must match the whole text.
std::function<bool(std::string_view)> matchesWhole(const std::string& pattern);

class ValidatedEdit : public EditControl {
public:
    ValidatedEdit(int id, std::string label, TextRules rules = {});

    const TextRules& rules() const { return rules_; }
    void setRules(TextRules rules);
    void setAllowEmpty(bool on);
    // The balloon with the rules' title and hint.
    void showHint() { showBalloon(rules_.title, rules_.hint); }
    // Validity from the current text (also after the rules changed).
    void revalidate();

    void onChar(char32_t c) override;
    void onKillFocus() override;

protected:
    void onTextChanged() override { revalidate(); }
    // Hands the value to the dialog; by default the right-trimmed text (an
    // std::string in Event::value). When the dialog does not take it, the edit
    // shows the right-trimmed text.
    virtual void sendValue();

private:
    TextRules rules_;
};

}  // namespace cad::ui
