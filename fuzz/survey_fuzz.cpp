// Survey point files ("nactiGPS", "nactiJTSK"; the first byte picks which): any
// bytes give points or name the line that is no point, and every point read has
// finite coordinates, so the circles drawn from them can be saved.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "_Utility/NactiBody.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const SurveyMode mode = (data[0] & 1) ? SurveyMode::Gps : SurveyMode::Jtsk;
    std::istringstream file(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    std::vector<SurveyPoint> points;
    if (const auto error = ReadSurveyPoints(file, points, mode)) FUZZ_CHECK(error->line > 0);
    for (const SurveyPoint& point : points) {
        FUZZ_CHECK(std::isfinite(point.X) && std::isfinite(point.Y) && std::isfinite(point.Z));
    }
    return 0;
}
