// Reads one DXF file with dxflib (Debian's libdxflib-dev), the native reader
// toru's reader is compared with: toru_dxflib_read IN.dxf
// prints "read S entities N" (seconds of wall time, entities dxflib reported).
#include <chrono>
#include <cstdio>
#include <dl_creationadapter.h>
#include <dl_dxf.h>

namespace {

// Counts what dxflib hands over; keeping nothing is the least a reader can do.
class Counter : public DL_CreationAdapter {
public:
    void addLine(const DL_LineData&) override { ++entities; }
    void addCircle(const DL_CircleData&) override { ++entities; }
    void addPolyline(const DL_PolylineData&) override { ++entities; }
    void addText(const DL_TextData&) override { ++entities; }
    void addMText(const DL_MTextData&) override { ++entities; }
    void addInsert(const DL_InsertData&) override { ++entities; }
    void addAttribute(const DL_AttributeData&) override { ++entities; }
    void addDimLinear(const DL_DimensionData&, const DL_DimLinearData&) override { ++entities; }

    long entities = 0;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: toru_dxflib_read IN.dxf\n");
        return 2;
    }
    Counter counter;
    DL_Dxf dxf;
    const auto start = std::chrono::steady_clock::now();
    const bool read = dxf.in(argv[1], &counter);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!read) {
        std::fprintf(stderr, "%s: cannot be read\n", argv[1]);
        return 1;
    }
    std::printf("read %.4f entities %ld\n", seconds, counter.entities);
    return 0;
}
