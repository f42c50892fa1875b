// toru_matgen: writes a material file (".trp") from its readable JSON source at build
// time, so the delivered standard file is made by the model's own writer.
//
//   toru_matgen IN.json OUT.trp
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "_Spolecny/CTorFunkce.h"
#include "_Spolecny/_Materialy/CTorMaterialJson.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: toru_matgen IN.json OUT.trp\n";
        return 2;
    }
    std::ifstream vstup(argv[1], std::ios::binary);
    if (!vstup) {
        std::cerr << "toru_matgen: cannot read " << argv[1] << "\n";
        return 1;
    }
    std::ostringstream text;
    text << vstup.rdbuf();
    CTorSezMaterialu seznam;
    try {
        ImportujMaterialy(text.str(), seznam);
    } catch (const CTorEasyExcept& e) {
        std::cerr << "toru_matgen: " << argv[1] << ": " << WideNaUtf8(e.Text()) << "\n";
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "toru_matgen: " << argv[1] << ": " << e.what() << "\n";
        return 1;
    }
    if (seznam.Pocet() == 0) {
        std::cerr << "toru_matgen: " << argv[1] << " holds no materials\n";
        return 1;
    }
    if (!seznam.UlozSoubor(argv[2])) {
        std::cerr << "toru_matgen: cannot write " << argv[2] << "\n";
        return 1;
    }
    return 0;
}
