// The About box (template 49): the module's version, build and date, and the
// host it runs in.
#pragma once

#include "_Spolecny/Dialogs/CTrAcDialog.h"

class CTrDlgAbout : public CTrAcDialog {
public:
    enum Id : int {
        kIdNazev = 50,  // the template gives the product line no id
        kIdVerze = 51,
        kIdPro = 116,
        kIdDatum = 137,
    };
    static constexpr int kSablona = 49;

    CTrDlgAbout();

protected:
    void onInit() override;
};

// Shows the About box modally.
void ZobrazAbout();
