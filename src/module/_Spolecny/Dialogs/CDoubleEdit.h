// A validated edit of decimal numbers: keystrokes that cannot start a decimal
// number are refused, "," is typed as "."; on leaving (and on Enter) a valid
// number goes to the dialog as a double (EditValue), an invalid text is cleared.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "cad/ui/validated_edit.h"

class CDoubleEdit : public cad::ui::ValidatedEdit {
public:
    // The hint and the balloon title are the dialog's; the precision is used by CislemNaText.
    CDoubleEdit(int id, std::string label, std::string hint, std::string title = "Chybný vstup", int precision = 3);

    // The number the whole text reads as; none when it is not a valid decimal number.
    std::optional<double> Hodnota() const;
    // Shows the number with the edit's precision ("%.*f").
    void NastavHodnotu(double hodnota);
    int Presnost() const { return presnost_; }

    bool onKey(cad::ui::Key key) override;

protected:
    void sendValue() override;

private:
    int presnost_;
};

// The whole text as a decimal number (the decimal kind's whole-text rule); none otherwise.
std::optional<double> DesetinneCislo(std::string_view text);
