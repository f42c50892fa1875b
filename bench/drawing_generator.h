// Synthetic DXF drawings of a chosen size for benchmarks and load tests.
//
// The drawing is composed as DXF R2018 text directly (not through the
// database), so that reading it measures the reader alone and the file looks
// like one a CAD program saves: 50 layers, a few block definitions (one with
// attribute definitions), model-space entities of the common kinds and a
// paper-space layout with a title block.
#pragma once

#include <cstddef>
#include <string>

namespace toru::bench {

struct DrawingRecipe {
    std::size_t entities = 10000;  // top-level entities in model and paper space
    int layers = 50;
    unsigned seed = 1;             // the same seed gives the same text
    // A drawing of the older tools: old layer, text style and linetype names
    // (what "preved" converts), entities raised above Z = 0 (what "z0" flattens)
    // and multi-line texts with Czech letters read in the wrong code page (what "kub" repairs).
    bool oldTools = false;
};

struct GeneratedDrawing {
    std::string dxf;
    std::size_t entities = 0;  // top-level entities (an INSERT with its ATTRIBs counts once)
    std::size_t objects = 0;   // every object with a handle, attributes and SEQENDs included
};

// The mix, repeating every 20 entities: 7 lines, 3 circles, 4 lightweight
// polylines, 2 texts, 1 mtext, 1 linear dimension (with its own anonymous
// block) and 2 block references with two attributes each.
// One entity in 50 goes to paper space.
GeneratedDrawing generateDrawing(const DrawingRecipe& recipe);

}  // namespace toru::bench
