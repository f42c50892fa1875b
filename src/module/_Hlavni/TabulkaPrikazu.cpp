#include "_Hlavni/TabulkaPrikazu.h"

#include "_Dialogs/CTrDlgNastaveni.h"
#include "_Spolecny/CTorAc.h"
#include "_Spolecny/CTorDwg.h"
#include "_Spolecny/CTorPrevod.h"
#include "_Utility/Kacena.h"
#include "_Utility/CTorMultiTrubky.h"
#include "_Utility/CTorSpojUsecky.h"
#include "_Utility/Ramecek.h"
#include "_Utility/Modifikace.h"
#include "_Utility/ModifikaceTypuCar.h"
#include "_Utility/NactiBody.h"
#include "_Utility/VuvazozInfo.h"
#include "_Utility/VuvazozVysky.h"
#include "Koty.h"

namespace {

// Registered and silent: what it should show was never settled.
void ZobrazCTB() {}

void Muset() { SpustNastaveni(); }

// Converts the older tools' layer, style and linetype names of the drawing.
void Preved() {
    ProvedSHlasenim([] { PrevedStareNazvy(kPrevedStyly | kPrevedHladiny | kPrevedTypyCar); });
}

// Labels a pipe, or the distance of two pipes, with the size from the current material.
void Ko() { ProvedSHlasenim(PrikazKoty); }

}  // namespace

void SpustNastaveni() { ProvedSHlasenim(SpustDialogNastaveni); }

const std::vector<Prikaz>& PrikazyUtilit() {
    static const std::vector<Prikaz> prikazy = {
        {"ca", "ca", 2, PrikazCa},
        {"ra", "ra", 2, PrikazRa},
        {"rak", "rak", 2, PrikazRak},
        {"mat", "mat", 2, PrikazMat},
        {"z0", "jur", 2, PrikazZ0},
        {"kub", "kub", 2, PrikazKub},
        {"tv", "tv", 2, PrikazTv},
        {"ss", "ss", 2, PrikazSs},
        {"ssa", "ssa", 2, PrikazSsa},
        {"lt1", "lt1", 2, PrikazLt1},
        {"mtcf", "mtcf", 2, PrikazMtcf},
        {"sp", "sp", 2, PrikazSpojUsecky},
        {"kac", "kac", 2, PrikazKac},
        {"kace", "kace", 2, PrikazKace},
        {"ed", "ed", 2, PrikazEd},
        {"cmm", "cmm", 2, PrikazCmm},
        {"vvs", "vvs", 2, PrikazVvs},
        {"vvvv", "vvvv", 2, PrikazVvvv},
        {"mut", "mut", 2, PrikazMultiTrubky},
        {"ko", "ko", 2, Ko},
        {"li", "li", 2, PrikazInfoEntity},
        {"pro", "pro", 2, PrikazPro},
        {"nactiGPS", "nactiGPS", 2, PrikazNactiGps},
        {"nactiJTSK", "nactiJTSK", 2, PrikazNactiJtsk},
        {"ZobrazCTB", "ZobrazCTB", 2, ZobrazCTB},
        {"CISTIVYSKY", "CISTIVYSKY", 2, PrikazCistiVysky},
        {"preved", "preved", 2, Preved},
        {"ram", "ram", 0, PrikazRam},
    };
    return prikazy;
}

const std::vector<Prikaz>& PrikazyNastaveni() {
    static const std::vector<Prikaz> prikazy = {{"muset", "muset", 2, Muset}};
    return prikazy;
}
