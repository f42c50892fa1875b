// toru_shpcomp: compiles a shape definition file (".shp") into a shape file
// (".shx") at build time, so the delivered shape file is made from its source.
//
//   toru_shpcomp IN.shp OUT.shx
#include <iostream>
#include <string>

#include "cad/db/shape_file.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: toru_shpcomp IN.shp OUT.shx\n";
        return 2;
    }
    std::string why;
    if (cad::db::compileShapeFile(argv[1], argv[2], &why) != cad::db::Status::Ok) {
        std::cerr << "toru_shpcomp: " << why << (why.empty() || why.back() != '\n' ? "\n" : "");
        return 1;
    }
    return 0;
}
