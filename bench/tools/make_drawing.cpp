// Writes a synthetic drawing: toru_make_drawing ENTITIES OUT.dxf [--old]
// (--old: a drawing of the older tools, with the names and faults the conversion commands repair).
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "drawing_generator.h"

int main(int argc, char** argv) {
    std::size_t entities = 0;
    const bool oldTools = argc == 4 && std::string_view(argv[3]) == "--old";
    if ((argc != 3 && !oldTools) || std::from_chars(argv[1], argv[1] + std::strlen(argv[1]), entities).ec != std::errc()) {
        std::fprintf(stderr, "usage: toru_make_drawing ENTITIES OUT.dxf [--old]\n");
        return 2;
    }
    const toru::bench::GeneratedDrawing drawing = toru::bench::generateDrawing({.entities = entities, .oldTools = oldTools});
    std::FILE* file = std::fopen(argv[2], "wb");
    if (!file) {
        std::perror(argv[2]);
        return 1;
    }
    const bool written = std::fwrite(drawing.dxf.data(), 1, drawing.dxf.size(), file) == drawing.dxf.size();
    if (std::fclose(file) != 0 || !written) {
        std::perror(argv[2]);
        return 1;
    }
    std::printf("%zu entities, %zu objects, %zu bytes\n", drawing.entities, drawing.objects, drawing.dxf.size());
    return 0;
}
