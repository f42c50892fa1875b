#include "cad/ui/validated_edit.h"

#include <regex>

#include "cad/ui/text.h"

namespace cad::ui {

bool TextRules::acceptsKeystroke(std::string_view resulting) const {
    if (maxLength >= 0 && text::decode(resulting).size() > size_t(maxLength)) return false;
    return !keystroke || keystroke(resulting);
}

bool TextRules::isValidText(std::string_view value) const {
    if (!whole) return true;
    const std::string trimmed = text::trimRight(value);
    if (trimmed.empty()) return allowEmpty;
    if (maxLength >= 0 && text::decode(trimmed).size() > size_t(maxLength)) return false;
    return whole(trimmed);
}

std::function<bool(std::string_view)> matchesWhole(const std::string& pattern) {
    auto expression = std::make_shared<const std::regex>(pattern);
    return [expression](std::string_view s) {
        return std::regex_match(s.begin(), s.end(), *expression);
    };
}

ValidatedEdit::ValidatedEdit(int id, std::string label, TextRules rules)
    : EditControl(id, std::move(label)), rules_(std::move(rules)) {
    revalidate();
}

void ValidatedEdit::setRules(TextRules rules) {
    rules_ = std::move(rules);
    revalidate();
}

void ValidatedEdit::setAllowEmpty(bool on) {
    rules_.allowEmpty = on;
    revalidate();
}

void ValidatedEdit::revalidate() { setValid(rules_.isValidText(text())); }

void ValidatedEdit::onChar(char32_t c) {
    if (rules_.transform) c = rules_.transform(c);
    const std::string resulting = text::encode(buffer().replacedBy(std::u32string(1, c)));
    if (isReadOnly() || !rules_.acceptsKeystroke(resulting)) {
        beep();
        showHint();
        return;
    }
    insert(c);
}

void ValidatedEdit::onKillFocus() {
    sendValue();
    EditControl::onKillFocus();
}

void ValidatedEdit::sendValue() {
    Event event;
    event.kind = EventKind::EditValue;
    event.text = text::trimRight(text());
    event.value = event.text;
    if (!notify(event).handled) setTextQuietly(event.text);
}

}  // namespace cad::ui
