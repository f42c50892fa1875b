// Times reading and writing one DXF file with toru's reader and writer, in process:
//   toru_dxf_io IN.dxf [OUT.dxf]
// prints "read S write S" (seconds of wall time; write 0 without OUT).
#include <chrono>
#include <cstdio>
#include <exception>

#include "cad/dxf/dxf_file.h"

namespace {

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: toru_dxf_io IN.dxf [OUT.dxf]\n");
        return 2;
    }
    try {
        auto start = std::chrono::steady_clock::now();
        const auto db = cad::dxf::readDxf(argv[1]);
        const double read = secondsSince(start);
        if (!db) {
            std::fprintf(stderr, "%s: cannot be read\n", argv[1]);
            return 1;
        }
        double write = 0.0;
        if (argc == 3) {
            start = std::chrono::steady_clock::now();
            cad::dxf::writeDxf(*db, argv[2]);
            write = secondsSince(start);
        }
        std::printf("read %.4f write %.4f\n", read, write);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", argv[1], e.what());
        return 1;
    }
}
