#include "_Spolecny/Dialogs/CDoubleEdit.h"

#include <cstdio>
#include <charconv>
#include <system_error>
#include <regex>

namespace {

cad::ui::TextRules PravidlaDesetinnehoCisla(std::string hint, std::string title) {
    cad::ui::TextRules pravidla;
    pravidla.keystroke = cad::ui::matchesWhole(R"([-+]?[0-9]*(\.[0-9]*)?)");
    pravidla.whole = cad::ui::matchesWhole(R"(^[+-]?([0-9]*[.])?[0-9]+$)");
    pravidla.transform = [](char32_t c) { return c == U',' ? U'.' : c; };
    pravidla.hint = std::move(hint);
    pravidla.title = std::move(title);
    return pravidla;
}

}  // namespace

std::optional<double> DesetinneCislo(std::string_view text) {
    static const std::regex cislo(R"(^[+-]?([0-9]*[.])?[0-9]+$)");
    std::string orezany(text);
    while (!orezany.empty() && (orezany.back() == ' ' || orezany.back() == '\t')) orezany.pop_back();
    if (!std::regex_match(orezany, cislo)) return std::nullopt;
    // from_chars reads "." whatever the locale; it takes no leading "+".
    const char* zacatek = orezany.data() + (orezany.front() == '+' ? 1 : 0);
    double hodnota = 0.0;
    if (std::from_chars(zacatek, orezany.data() + orezany.size(), hodnota).ec != std::errc()) return std::nullopt;
    return hodnota;
}

CDoubleEdit::CDoubleEdit(int id, std::string label, std::string hint, std::string title, int precision)
    : cad::ui::ValidatedEdit(id, std::move(label), PravidlaDesetinnehoCisla(std::move(hint), std::move(title))),
      presnost_(precision) {}

std::optional<double> CDoubleEdit::Hodnota() const { return DesetinneCislo(text()); }

void CDoubleEdit::NastavHodnotu(double hodnota) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", presnost_, hodnota);
    setText(text);
}

bool CDoubleEdit::onKey(cad::ui::Key key) {
    if (key == cad::ui::Key::Enter) sendValue();
    return false;
}

void CDoubleEdit::sendValue() {
    const std::optional<double> hodnota = Hodnota();
    if (!hodnota) {
        setText({});
        return;
    }
    cad::ui::Event event;
    event.kind = cad::ui::EventKind::EditValue;
    event.text = text();
    event.value = *hodnota;
    notify(event);
}
