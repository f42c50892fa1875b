// The DN range of a generated profile series (611): "od DN" and "do DN" among
// the 28 DN labels; OK refuses a range whose start lies above its end.
#pragma once

#include "cad/ui/dialog.h"

class CTrDlgGetDN : public cad::ui::Dialog {
public:
    enum Id : int { kIdDo = 11045, kIdOd = 11057 };
    static constexpr int kSablona = 611;

    CTrDlgGetDN(int od = 0, int do_ = 27);

    // The chosen DN indices after OK.
    int Od() const { return od_; }
    int Do() const { return do_; }

protected:
    void onInit() override;
    void onOk() override;

private:
    int od_;
    int do_;
};
