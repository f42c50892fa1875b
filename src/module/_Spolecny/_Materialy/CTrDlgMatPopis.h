// The user-defined label format (610): the text before and after the number
// (at most 6 characters each) and whether the number is the outer or the inner
// diameter.
#pragma once

#include <string>

#include "cad/ui/dialog.h"

class CTrDlgMatPopis : public cad::ui::Dialog {
public:
    enum Id : int { kIdVnejsi = 11015, kIdVnitrni = 11016, kIdPredpona = 11061, kIdPripona = 11062 };
    static constexpr int kSablona = 610;

    CTrDlgMatPopis(std::wstring predpona, std::wstring pripona, bool vnitrniFormat);

    // The values after OK.
    const std::wstring& Predpona() const { return predpona_; }
    const std::wstring& Pripona() const { return pripona_; }
    bool VnitrniFormat() const { return vnitrniFormat_; }

protected:
    void onInit() override;
    void onOk() override;
    void onCommand(cad::ui::Event& event) override;

private:
    std::wstring predpona_;
    std::wstring pripona_;
    bool vnitrniFormat_;
};
