#include "drawing_generator.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace toru::bench {

namespace {

// Appends DXF tags with codes right-aligned in three columns, as CAD programs write them.
class Composer {
public:
    explicit Composer(std::string& out) : out_(out) {}

    void text(int code, std::string_view value) {
        code_(code);
        out_.append(value);
        out_ += '\n';
    }
    void integer(int code, std::int64_t value) {
        code_(code);
        char buffer[24];
        const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
        out_.append(buffer, end);
        out_ += '\n';
    }
    void real(int code, double value) {
        code_(code);
        char buffer[32];
        const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
        const std::string_view digits(buffer, static_cast<std::size_t>(end - buffer));
        out_.append(digits);
        if (digits.find_first_of(".eE") == std::string_view::npos) out_.append(".0");
        out_ += '\n';
    }
    void handle(int code, std::uint64_t value) {
        code_(code);
        char buffer[20];
        const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, 16);
        for (char* c = buffer; c != end; ++c) {
            if (*c >= 'a' && *c <= 'f') *c = static_cast<char>(*c - 'a' + 'A');
        }
        out_.append(buffer, end);
        out_ += '\n';
    }
    void point(int code, double x, double y, double z = 0.0) {
        real(code, x);
        real(code + 10, y);
        real(code + 20, z);
    }

private:
    void code_(int code) {
        if (code < 10) out_.append("  ");
        else if (code < 100) out_ += ' ';
        char buffer[8];
        const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, code);
        out_.append(buffer, end);
        out_ += '\n';
    }

    std::string& out_;
};

// A small deterministic generator (xorshift64*), so the same seed gives the same file.
class Random {
public:
    explicit Random(unsigned seed) : state_(0x9E3779B97F4A7C15ULL ^ (seed + 1ULL)) {}
    double unit() {
        state_ ^= state_ >> 12;
        state_ ^= state_ << 25;
        state_ ^= state_ >> 27;
        return static_cast<double>((state_ * 0x2545F4914F6CDD1DULL) >> 11) * 0x1.0p-53;
    }
    double between(double low, double high) { return low + (high - low) * unit(); }
    int below(int n) { return static_cast<int>(unit() * n); }

private:
    std::uint64_t state_;
};

constexpr double kWidth = 100000.0;
constexpr double kHeight = 70000.0;

// Typed-in geometry has few decimals; computed geometry carries full precision.
double design(double value) { return std::round(value * 1000.0) / 1000.0; }

struct BlockDef {
    std::string name;
    std::uint64_t record = 0;
    std::uint64_t begin = 0;
    std::uint64_t end = 0;
    std::vector<std::string> attributes;  // tags of its attribute definitions
};

// The geometry of a rotated linear dimension along X, kept for its block.
struct DimensionBlock {
    BlockDef block;
    double x1 = 0, x2 = 0, y = 0, lineY = 0, z = 0;
};

// Names of the older tools (what "preved" converts): layer and its linetype.
constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kOldLayers{{
    {"zti-VODA-SV", "VODA_SV"}, {"zti-VODA-TUV", "ZTI-TUV"}, {"zti-KAN-V-PODL", "Continuous"},
    {"zti-PLYN", "PLYNOVOD"}, {"zti-KOTY", "Continuous"}, {"ut-TOPNA", "Continuous"}}};
constexpr std::array<std::string_view, 3> kOldLinetypes{"VODA_SV", "ZTI-TUV", "PLYNOVOD"};
constexpr std::array<std::string_view, 3> kOldTextStyles{"TEXT-MH", "TEXT-020", "TEXT-NADPIS"};

class Generator {
public:
    explicit Generator(const DrawingRecipe& recipe) : recipe_(recipe), random_(recipe.seed) {}

    GeneratedDrawing run();

private:
    std::uint64_t newHandle() { return nextHandle_++; }
    void makeLayerNames();
    void header(Composer& c, std::uint64_t handseed);
    void tables(Composer& c);
    void tableHead(Composer& c, std::string_view name, std::uint64_t handle, int count);
    void blocks(Composer& c);
    void blockContent(Composer& c, const BlockDef& block);
    void entities(Composer& model, Composer& paper);
    void objects(Composer& c);

    void entityHead(Composer& c, std::string_view type, std::uint64_t handle, std::uint64_t owner,
                    std::string_view layer, bool paper);
    void line(Composer& c, std::uint64_t owner, bool paper, bool precise);
    void circle(Composer& c, std::uint64_t owner, bool paper, bool precise);
    void polyline(Composer& c, std::uint64_t owner, bool paper, bool precise);
    void text(Composer& c, std::uint64_t owner, bool paper);
    void mtext(Composer& c, std::uint64_t owner, bool paper);
    void insert(Composer& c, std::uint64_t owner, bool paper, const BlockDef& block);
    void attribute(Composer& c, std::uint64_t owner, bool paper, std::string_view layer, double x, double y,
                   std::string_view tag, std::string_view value);
    void dimension(Composer& c, std::uint64_t owner, bool paper, bool precise);
    void dimensionBlock(Composer& c, const DimensionBlock& dimension);
    void blockRecord(Composer& c, const BlockDef& block, std::uint64_t layout);
    void entity(Composer& c, std::size_t index, std::uint64_t owner, bool paper);

    const std::string& layer() { return layers_[static_cast<std::size_t>(random_.below(recipe_.layers))]; }
    double x(bool precise) { return precise ? random_.between(0, kWidth) : design(random_.between(0, kWidth)); }
    double y(bool precise) { return precise ? random_.between(0, kHeight) : design(random_.between(0, kHeight)); }
    // Old drawings have half of their entities raised (a common fault "z0" repairs).
    double z() { return recipe_.oldTools && random_.below(2) == 0 ? 1250.0 : 0.0; }
    std::string_view textStyle() {
        return recipe_.oldTools ? kOldTextStyles[static_cast<std::size_t>(random_.below(2))] : "Standard";
    }

    DrawingRecipe recipe_;
    Random random_;
    std::uint64_t nextHandle_ = 1;
    std::size_t objects_ = 0;
    std::vector<std::string> layers_;

    // Handles that other objects name before they are written.
    std::uint64_t vportTable_ = 0, ltypeTable_ = 0, layerTable_ = 0, styleTable_ = 0, viewTable_ = 0,
                  ucsTable_ = 0, appidTable_ = 0, dimstyleTable_ = 0, blockTable_ = 0;
    std::uint64_t rootDictionary_ = 0, groupDictionary_ = 0, layoutDictionary_ = 0;
    std::uint64_t modelLayout_ = 0, paperLayout_ = 0;
    BlockDef model_, paperSpace_;
    std::vector<BlockDef> definitions_;  // valve and label (with attributes), title block, arrow
    std::vector<DimensionBlock> dimensions_;
};

void Generator::makeLayerNames() {
    static constexpr std::string_view kTrades[] = {"Voda", "Kanalizace", "Dešťová", "Plyn", "Topení",
                                                   "Kóty", "Popisy", "Stavba", "Zařizovací", "Osy"};
    layers_.push_back("0");
    if (recipe_.oldTools) {
        for (const auto& [name, linetype] : kOldLayers) layers_.emplace_back(name);
    }
    for (int i = static_cast<int>(layers_.size()); i < recipe_.layers; ++i) {
        std::string name(kTrades[static_cast<std::size_t>(i) % std::size(kTrades)]);
        name += '-';
        if (i < 10) name += '0';
        name += std::to_string(i);
        layers_.push_back(std::move(name));
    }
}

void Generator::header(Composer& c, std::uint64_t handseed) {
    c.text(0, "SECTION");
    c.text(2, "HEADER");
    c.text(9, "$ACADVER");
    c.text(1, "AC1032");
    c.text(9, "$DWGCODEPAGE");
    c.text(3, "ANSI_1250");
    c.text(9, "$INSBASE");
    c.point(10, 0, 0);
    c.text(9, "$EXTMIN");
    c.point(10, 0, 0);
    c.text(9, "$EXTMAX");
    c.point(10, kWidth, kHeight);
    c.text(9, "$LIMMIN");
    c.real(10, 0);
    c.real(20, 0);
    c.text(9, "$LIMMAX");
    c.real(10, 420);
    c.real(20, 297);
    c.text(9, "$CLAYER");
    c.text(8, "0");
    c.text(9, "$CELTYPE");
    c.text(6, "ByLayer");
    c.text(9, "$TEXTSTYLE");
    c.text(7, "Standard");
    c.text(9, "$LUNITS");
    c.integer(70, 2);
    c.text(9, "$LUPREC");
    c.integer(70, 4);
    c.text(9, "$INSUNITS");
    c.integer(70, 4);
    c.text(9, "$MEASUREMENT");
    c.integer(70, 1);
    c.text(9, "$HANDSEED");
    c.handle(5, handseed);
    c.text(0, "ENDSEC");
    c.text(0, "SECTION");
    c.text(2, "CLASSES");
    c.text(0, "ENDSEC");
}

void Generator::tableHead(Composer& c, std::string_view name, std::uint64_t handle, int count) {
    c.text(0, "TABLE");
    c.text(2, name);
    c.handle(5, handle);
    c.handle(330, 0);
    c.text(100, "AcDbSymbolTable");
    c.integer(70, count);
    ++objects_;
}

void Generator::tables(Composer& c) {
    const auto record = [&](std::string_view type, std::uint64_t table, std::string_view subclass,
                            std::string_view name) {
        c.text(0, type);
        c.handle(5, newHandle());
        c.handle(330, table);
        c.text(100, "AcDbSymbolTableRecord");
        c.text(100, subclass);
        c.text(2, name);
        c.integer(70, 0);
        ++objects_;
    };
    c.text(0, "SECTION");
    c.text(2, "TABLES");

    tableHead(c, "VPORT", vportTable_, 1);
    record("VPORT", vportTable_, "AcDbViewportTableRecord", "*Active");
    c.real(10, 0), c.real(20, 0), c.real(11, 1), c.real(21, 1);
    c.real(12, kWidth / 2), c.real(22, kHeight / 2), c.real(13, 0), c.real(23, 0);
    c.real(14, 10), c.real(24, 10), c.real(15, 10), c.real(25, 10);
    c.point(16, 0, 0, 1);
    c.point(17, 0, 0, 0);
    c.real(40, kHeight), c.real(41, 1.78), c.real(42, 50), c.real(43, 0), c.real(44, 0);
    c.real(50, 0), c.real(51, 0);
    c.integer(71, 0), c.integer(72, 1000), c.integer(73, 1), c.integer(74, 3), c.integer(75, 0);
    c.integer(76, 0), c.integer(77, 0), c.integer(78, 0), c.integer(281, 0), c.integer(65, 1);
    c.text(0, "ENDTAB");

    tableHead(c, "LTYPE", ltypeTable_, recipe_.oldTools ? 4 + static_cast<int>(kOldLinetypes.size()) : 4);
    for (const std::string_view name : {"ByBlock", "ByLayer", "Continuous"}) {
        record("LTYPE", ltypeTable_, "AcDbLinetypeTableRecord", name);
        c.text(3, name == "Continuous" ? "Solid line" : "");
        c.integer(72, 65), c.integer(73, 0), c.real(40, 0);
    }
    record("LTYPE", ltypeTable_, "AcDbLinetypeTableRecord", "DASHED");
    c.text(3, "Dashed __ __ __ __ __ __ __ __ __ __ __ __ __ _");
    c.integer(72, 65), c.integer(73, 2), c.real(40, 19.05);
    c.real(49, 12.7), c.integer(74, 0), c.real(49, -6.35), c.integer(74, 0);
    if (recipe_.oldTools) {
        for (const std::string_view name : kOldLinetypes) {
            record("LTYPE", ltypeTable_, "AcDbLinetypeTableRecord", name);
            c.text(3, "old " + std::string(name));
            c.integer(72, 65), c.integer(73, 2), c.real(40, 3.0);
            c.real(49, 2.0), c.integer(74, 0), c.real(49, -1.0), c.integer(74, 0);
        }
    }
    c.text(0, "ENDTAB");

    tableHead(c, "LAYER", layerTable_, recipe_.layers);
    for (std::size_t i = 0; i < layers_.size(); ++i) {
        record("LAYER", layerTable_, "AcDbLayerTableRecord", layers_[i]);
        c.integer(62, static_cast<std::int64_t>(i % 255) + 1);
        std::string_view linetype = i % 7 == 3 ? "DASHED" : "Continuous";
        if (recipe_.oldTools && i >= 1 && i <= kOldLayers.size()) linetype = kOldLayers[i - 1].second;
        c.text(6, linetype);
        c.integer(370, -3);
    }
    c.text(0, "ENDTAB");

    tableHead(c, "STYLE", styleTable_, recipe_.oldTools ? 1 + static_cast<int>(kOldTextStyles.size()) : 1);
    record("STYLE", styleTable_, "AcDbTextStyleTableRecord", "Standard");
    c.real(40, 0), c.real(41, 1), c.real(50, 0), c.integer(71, 0), c.real(42, 2.5);
    c.text(3, "arial.ttf"), c.text(4, "");
    if (recipe_.oldTools) {
        for (const std::string_view name : kOldTextStyles) {
            record("STYLE", styleTable_, "AcDbTextStyleTableRecord", name);
            c.real(40, 0), c.real(41, 0.8), c.real(50, 0), c.integer(71, 0), c.real(42, 2.5);
            c.text(3, "romans.shx"), c.text(4, "");
        }
    }
    c.text(0, "ENDTAB");

    tableHead(c, "VIEW", viewTable_, 0);
    c.text(0, "ENDTAB");
    tableHead(c, "UCS", ucsTable_, 0);
    c.text(0, "ENDTAB");

    tableHead(c, "APPID", appidTable_, 1);
    record("APPID", appidTable_, "AcDbRegAppTableRecord", "ACAD");
    c.text(0, "ENDTAB");

    tableHead(c, "DIMSTYLE", dimstyleTable_, 1);
    c.text(100, "AcDbDimStyleTable");
    c.integer(71, 0);
    c.text(0, "DIMSTYLE");
    c.handle(105, newHandle());
    c.handle(330, dimstyleTable_);
    c.text(100, "AcDbSymbolTableRecord");
    c.text(100, "AcDbDimStyleTableRecord");
    c.text(2, "Standard");
    c.integer(70, 0);
    ++objects_;
    c.text(0, "ENDTAB");

    tableHead(c, "BLOCK_RECORD", blockTable_, static_cast<int>(2 + definitions_.size() + dimensions_.size()));
    blockRecord(c, model_, modelLayout_);
    blockRecord(c, paperSpace_, paperLayout_);
    for (const BlockDef& block : definitions_) blockRecord(c, block, 0);
    for (const DimensionBlock& dimension : dimensions_) blockRecord(c, dimension.block, 0);
    c.text(0, "ENDTAB");
    c.text(0, "ENDSEC");
}

void Generator::blockRecord(Composer& c, const BlockDef& block, std::uint64_t layout) {
    c.text(0, "BLOCK_RECORD");
    c.handle(5, block.record);
    c.handle(330, blockTable_);
    c.text(100, "AcDbSymbolTableRecord");
    c.text(100, "AcDbBlockTableRecord");
    c.text(2, block.name);
    c.handle(340, layout);
    c.integer(70, 0);
    c.integer(280, 1);
    c.integer(281, 0);
    ++objects_;
}

void Generator::entityHead(Composer& c, std::string_view type, std::uint64_t handle, std::uint64_t owner,
                           std::string_view layer, bool paper) {
    c.text(0, type);
    c.handle(5, handle);
    c.handle(330, owner);
    c.text(100, "AcDbEntity");
    if (paper) c.integer(67, 1);
    c.text(8, layer);
    ++objects_;
}

void Generator::blockContent(Composer& c, const BlockDef& block) {
    const bool paper = block.record == paperSpace_.record;
    entityHead(c, "BLOCK", block.begin, block.record, "0", paper);
    c.text(100, "AcDbBlockBegin");
    c.text(2, block.name);
    c.integer(70, block.attributes.empty() ? 0 : 2);
    c.point(10, 0, 0);
    c.text(3, block.name);
    c.text(1, "");
    if (block.name == "ARMATURA") {
        // A valve: two triangles tip to tip and a stem with a hand wheel.
        for (const auto& [x1, y1, x2, y2] : {std::array<double, 4>{-5, -3, -5, 3}, {-5, 3, 5, -3}, {5, -3, 5, 3},
                                            {5, 3, -5, -3}, {0, 0, 0, 6}}) {
            entityHead(c, "LINE", newHandle(), block.record, "0", false);
            c.text(100, "AcDbLine");
            c.point(10, x1, y1);
            c.point(11, x2, y2);
        }
        entityHead(c, "CIRCLE", newHandle(), block.record, "0", false);
        c.text(100, "AcDbCircle");
        c.point(10, 0, 7.5);
        c.real(40, 1.5);
    } else if (block.name == "ZNACKA") {
        entityHead(c, "CIRCLE", newHandle(), block.record, "0", false);
        c.text(100, "AcDbCircle");
        c.point(10, 0, 0);
        c.real(40, 6);
        entityHead(c, "LINE", newHandle(), block.record, "0", false);
        c.text(100, "AcDbLine");
        c.point(10, -6, 0);
        c.point(11, 6, 0);
    } else if (block.name == "RAZITKO") {
        entityHead(c, "LWPOLYLINE", newHandle(), block.record, "0", false);
        c.text(100, "AcDbPolyline");
        c.integer(90, 4);
        c.integer(70, 1);
        c.real(43, 0.35);
        for (const auto& [px, py] : {std::pair{0.0, 0.0}, {180.0, 0.0}, {180.0, 55.0}, {0.0, 55.0}}) {
            c.real(10, px);
            c.real(20, py);
        }
        for (int row = 1; row < 5; ++row) {
            entityHead(c, "LINE", newHandle(), block.record, "0", false);
            c.text(100, "AcDbLine");
            c.point(10, 0, row * 11.0);
            c.point(11, 180, row * 11.0);
        }
    } else if (block.name == "SIPKA") {
        entityHead(c, "LWPOLYLINE", newHandle(), block.record, "0", false);
        c.text(100, "AcDbPolyline");
        c.integer(90, 3);
        c.integer(70, 1);
        c.real(43, 0);
        for (const auto& [px, py] : {std::pair{0.0, 0.0}, {-3.0, 1.0}, {-3.0, -1.0}}) {
            c.real(10, px);
            c.real(20, py);
        }
    }
    double attributeY = -10;
    for (const std::string& tag : block.attributes) {
        entityHead(c, "ATTDEF", newHandle(), block.record, "0", false);
        c.text(100, "AcDbText");
        c.point(10, 0, attributeY);
        c.real(40, 2.5);
        c.text(1, "");
        c.text(100, "AcDbAttributeDefinition");
        c.integer(280, 0);
        c.text(3, tag);
        c.text(2, tag);
        c.integer(70, 0);
        attributeY -= 4;
    }
    entityHead(c, "ENDBLK", block.end, block.record, "0", paper);
    c.text(100, "AcDbBlockEnd");
}

void Generator::blocks(Composer& c) {
    c.text(0, "SECTION");
    c.text(2, "BLOCKS");
    blockContent(c, model_);
    blockContent(c, paperSpace_);
    for (const BlockDef& block : definitions_) blockContent(c, block);
    for (const DimensionBlock& dimension : dimensions_) dimensionBlock(c, dimension);
    c.text(0, "ENDSEC");
}

void Generator::line(Composer& c, std::uint64_t owner, bool paper, bool precise) {
    entityHead(c, "LINE", newHandle(), owner, layer(), paper);
    c.text(100, "AcDbLine");
    const double x0 = x(precise), y0 = y(precise), z0 = z();
    c.point(10, x0, y0, z0);
    c.point(11, x0 + design(random_.between(-500, 500)), y0 + design(random_.between(-500, 500)), z0);
}

void Generator::circle(Composer& c, std::uint64_t owner, bool paper, bool precise) {
    entityHead(c, "CIRCLE", newHandle(), owner, layer(), paper);
    if (random_.below(4) == 0) c.integer(62, 1 + random_.below(254));
    c.text(100, "AcDbCircle");
    c.point(10, x(precise), y(precise), z());
    c.real(40, design(random_.between(5, 400)));
}

void Generator::polyline(Composer& c, std::uint64_t owner, bool paper, bool precise) {
    entityHead(c, "LWPOLYLINE", newHandle(), owner, layer(), paper);
    if (random_.below(3) == 0) c.integer(370, 35);
    c.text(100, "AcDbPolyline");
    const int vertices = 3 + random_.below(10);
    const bool closed = random_.below(3) == 0;
    c.integer(90, vertices);
    c.integer(70, closed ? 1 : 0);
    c.real(43, 0);
    if (const double elevation = z(); elevation != 0.0) c.real(38, elevation);
    double px = x(precise), py = y(precise);
    for (int v = 0; v < vertices; ++v) {
        c.real(10, px);
        c.real(20, py);
        if (v % 4 == 2) c.real(42, 0.41421356237309503);  // a quarter arc
        px += design(random_.between(-300, 300));
        py += design(random_.between(-300, 300));
    }
}

void Generator::text(Composer& c, std::uint64_t owner, bool paper) {
    static constexpr std::string_view kLabels[] = {"DN 25", "Vodoměr", "Uzavírací ventil", "PE 32x2,9",
                                                   "Stoupačka S1", "Kanalizační potrubí KG 125", "1.NP"};
    entityHead(c, "TEXT", newHandle(), owner, layer(), paper);
    c.text(100, "AcDbText");
    c.point(10, design(random_.between(0, kWidth)), design(random_.between(0, kHeight)), z());
    c.real(40, 2.5);
    c.text(1, kLabels[static_cast<std::size_t>(random_.below(static_cast<int>(std::size(kLabels))))]);
    if (random_.below(2) == 0) c.real(50, design(random_.between(0, 360)));
    c.text(7, textStyle());
    c.text(100, "AcDbText");
}

void Generator::mtext(Composer& c, std::uint64_t owner, bool paper) {
    entityHead(c, "MTEXT", newHandle(), owner, layer(), paper);
    c.text(100, "AcDbMText");
    c.point(10, design(random_.between(0, kWidth)), design(random_.between(0, kHeight)), z());
    c.real(40, 3.5);
    c.real(41, 120);
    c.integer(71, 1);
    c.integer(72, 5);
    // An old drawing read in the wrong code page shows "è" for "č" and "ì" for "ě".
    c.text(1, recipe_.oldTools
                  ? "{\\fArial|b1|i0|c238|p34;Poznámka:}\\PPotrubí vést pod stropem, stoupaèky s tìsnìním.\\PSpád 2 %."
                  : "{\\fArial|b1|i0|c238|p34;Poznámka:}\\PPotrubí vést pod stropem, izolace 20 mm.\\PSpád 2 %.");
    c.text(7, textStyle());
    c.integer(73, 1);
    c.real(44, 1);
}

void Generator::attribute(Composer& c, std::uint64_t owner, bool paper, std::string_view layer, double x,
                          double y, std::string_view tag, std::string_view value) {
    entityHead(c, "ATTRIB", newHandle(), owner, layer, paper);
    c.text(100, "AcDbText");
    c.point(10, x, y);
    c.real(40, 2.5);
    c.text(1, value);
    c.text(100, "AcDbAttribute");
    c.integer(280, 0);
    c.text(2, tag);
    c.integer(70, 0);
}

void Generator::insert(Composer& c, std::uint64_t owner, bool paper, const BlockDef& block) {
    const std::uint64_t handle = newHandle();
    const std::string entityLayer = layer();
    entityHead(c, "INSERT", handle, owner, entityLayer, paper);
    c.text(100, "AcDbBlockReference");
    if (!block.attributes.empty()) c.integer(66, 1);
    c.text(2, block.name);
    const double px = design(random_.between(0, kWidth)), py = design(random_.between(0, kHeight)), pz = z();
    c.point(10, px, py, pz);
    const double scale = 1 + random_.below(4);
    c.real(41, scale), c.real(42, scale), c.real(43, scale);
    if (random_.below(2) == 0) c.real(50, 90.0 * random_.below(4));
    if (block.attributes.empty()) return;
    double attributeY = py - 10 * scale;
    for (const std::string& tag : block.attributes) {
        const std::string value = tag == "DN" || tag == "CISLO" ? std::to_string(15 + random_.below(200))
                                                                : "Kulový kohout " + std::to_string(random_.below(9));
        attribute(c, handle, paper, entityLayer, px, attributeY, tag, value);
        attributeY -= 4 * scale;
    }
    entityHead(c, "SEQEND", newHandle(), handle, entityLayer, paper);
}

void Generator::dimension(Composer& c, std::uint64_t owner, bool paper, bool precise) {
    DimensionBlock d;
    d.block.name = "*D" + std::to_string(dimensions_.size() + 1);
    d.block.record = newHandle();
    d.block.begin = newHandle();
    d.block.end = newHandle();
    d.x1 = x(precise);
    d.x2 = d.x1 + design(random_.between(100, 3000));
    d.y = y(precise);
    d.lineY = d.y - 500;
    d.z = z();
    entityHead(c, "DIMENSION", newHandle(), owner, layer(), paper);
    c.text(100, "AcDbDimension");
    c.integer(280, 0);
    c.text(2, d.block.name);
    c.point(10, d.x2, d.lineY, d.z);
    c.point(11, (d.x1 + d.x2) / 2, d.lineY + 150, d.z);
    c.integer(70, 32);  // rotated, its block used by this dimension only
    c.integer(71, 5);
    c.real(42, d.x2 - d.x1);
    c.text(3, "Standard");
    c.text(100, "AcDbAlignedDimension");
    c.point(13, d.x1, d.y, d.z);
    c.point(14, d.x2, d.y, d.z);
    c.real(50, 0);
    c.text(100, "AcDbRotatedDimension");
    dimensions_.push_back(std::move(d));
}

// What a CAD program draws for a linear dimension: two extension lines, the dimension line and its text.
void Generator::dimensionBlock(Composer& c, const DimensionBlock& d) {
    entityHead(c, "BLOCK", d.block.begin, d.block.record, "0", false);
    c.text(100, "AcDbBlockBegin");
    c.text(2, d.block.name);
    c.integer(70, 1);
    c.point(10, 0, 0);
    c.text(3, d.block.name);
    c.text(1, "");
    const auto segment = [&](double x1, double y1, double x2, double y2) {
        entityHead(c, "LINE", newHandle(), d.block.record, "0", false);
        c.text(100, "AcDbLine");
        c.point(10, x1, y1, d.z);
        c.point(11, x2, y2, d.z);
    };
    segment(d.x1, d.y, d.x1, d.lineY - 100);
    segment(d.x2, d.y, d.x2, d.lineY - 100);
    segment(d.x1, d.lineY, d.x2, d.lineY);
    entityHead(c, "MTEXT", newHandle(), d.block.record, "0", false);
    c.text(100, "AcDbMText");
    c.point(10, (d.x1 + d.x2) / 2, d.lineY + 150, d.z);
    c.real(40, 250);
    c.integer(71, 8);
    char value[32];
    const auto [end, ec] = std::to_chars(value, value + sizeof value, d.x2 - d.x1, std::chars_format::fixed, 0);
    c.text(1, std::string_view(value, static_cast<std::size_t>(end - value)));
    c.text(7, "Standard");
    entityHead(c, "ENDBLK", d.block.end, d.block.record, "0", false);
    c.text(100, "AcDbBlockEnd");
}

void Generator::entity(Composer& c, std::size_t index, std::uint64_t owner, bool paper) {
    const bool precise = index % 2 == 1;
    switch (index % 20) {
        case 0: case 3: case 6: case 9: case 12: case 15: case 18: line(c, owner, paper, precise); break;
        case 1: case 7: case 13: circle(c, owner, paper, precise); break;
        case 19: dimension(c, owner, paper, precise); break;
        case 2: case 8: case 14: case 16: polyline(c, owner, paper, precise); break;
        case 4: case 10: text(c, owner, paper); break;
        case 5: mtext(c, owner, paper); break;
        case 11: insert(c, owner, paper, definitions_[0]); break;
        default: insert(c, owner, paper, definitions_[1]); break;
    }
}

void Generator::entities(Composer& model, Composer& paper) {
    for (std::size_t i = 0; i < recipe_.entities; ++i) {
        if (i % 50 == 49) {
            // A title block at the first paper-space slot, the common mix after it.
            if (i == 49) insert(paper, paperSpace_.record, true, definitions_[2]);
            else entity(paper, i / 50, paperSpace_.record, true);
        } else {
            entity(model, i, model_.record, false);
        }
    }
}

void Generator::objects(Composer& c) {
    const auto dictionary = [&](std::uint64_t handle, std::uint64_t owner) {
        c.text(0, "DICTIONARY");
        c.handle(5, handle);
        if (owner) {
            c.text(102, "{ACAD_REACTORS");
            c.handle(330, owner);
            c.text(102, "}");
        }
        c.handle(330, owner);
        c.text(100, "AcDbDictionary");
        c.integer(281, 1);
        ++objects_;
    };
    c.text(0, "SECTION");
    c.text(2, "OBJECTS");
    dictionary(rootDictionary_, 0);
    c.text(3, "ACAD_GROUP");
    c.handle(350, groupDictionary_);
    c.text(3, "ACAD_LAYOUT");
    c.handle(350, layoutDictionary_);
    dictionary(groupDictionary_, rootDictionary_);
    dictionary(layoutDictionary_, rootDictionary_);
    c.text(3, "Layout1");
    c.handle(350, paperLayout_);
    c.text(3, "Model");
    c.handle(350, modelLayout_);
    const auto layout = [&](std::uint64_t handle, std::string_view name, int tab, std::uint64_t block) {
        c.text(0, "LAYOUT");
        c.handle(5, handle);
        c.text(102, "{ACAD_REACTORS");
        c.handle(330, layoutDictionary_);
        c.text(102, "}");
        c.handle(330, layoutDictionary_);
        c.text(100, "AcDbPlotSettings");
        c.text(1, "");
        c.text(2, "none_device");
        c.text(4, "ISO_A3_(420.00_x_297.00_MM)");
        c.text(6, "");
        c.real(40, 7.5), c.real(41, 20), c.real(42, 7.5), c.real(43, 20), c.real(44, 420), c.real(45, 297);
        c.real(46, 0), c.real(47, 0), c.real(48, 0), c.real(49, 0), c.real(140, 0), c.real(141, 0);
        c.real(142, 1), c.real(143, 1);
        c.integer(70, 688), c.integer(72, 1), c.integer(73, 0), c.integer(74, 5);
        c.text(7, "");
        c.integer(75, 16), c.integer(76, 0), c.integer(77, 2), c.integer(78, 300);
        c.real(147, 1), c.real(148, 0), c.real(149, 0);
        c.text(100, "AcDbLayout");
        c.text(1, name);
        c.integer(70, tab == 0 ? 1 : 0);
        c.integer(71, tab);
        c.real(10, 0), c.real(20, 0), c.real(11, 420), c.real(21, 297);
        c.point(12, 0, 0);
        c.point(14, 0, 0);
        c.point(15, 420, 297);
        c.real(146, 0);
        c.point(13, 0, 0);
        c.point(16, 1, 0);
        c.point(17, 0, 1);
        c.integer(76, 1);
        c.handle(330, block);
        ++objects_;
    };
    layout(modelLayout_, "Model", 0, model_.record);
    layout(paperLayout_, "Layout1", 1, paperSpace_.record);
    c.text(0, "ENDSEC");
}

GeneratedDrawing Generator::run() {
    makeLayerNames();
    for (std::uint64_t* h : {&vportTable_, &ltypeTable_, &layerTable_, &styleTable_, &viewTable_, &ucsTable_,
                             &appidTable_, &dimstyleTable_, &blockTable_, &rootDictionary_, &groupDictionary_,
                             &layoutDictionary_, &modelLayout_, &paperLayout_}) {
        *h = newHandle();
    }
    const auto define = [this](std::string name, std::vector<std::string> attributes) {
        BlockDef block{std::move(name), newHandle(), newHandle(), newHandle(), std::move(attributes)};
        return block;
    };
    model_ = define("*Model_Space", {});
    paperSpace_ = define("*Paper_Space", {});
    definitions_ = {define("ARMATURA", {"DN", "TYP"}), define("ZNACKA", {"CISLO", "POPIS"}), define("RAZITKO", {}),
                    define("SIPKA", {})};

    // Entities come first so that every handle is known before the header names the seed.
    std::string modelText, paperText;
    modelText.reserve(recipe_.entities * 260);
    Composer model(modelText), paper(paperText);
    entities(model, paper);

    std::string body;
    Composer c(body);
    tables(c);
    blocks(c);

    GeneratedDrawing drawing;
    drawing.dxf.reserve(modelText.size() + paperText.size() + body.size() + 16384);
    Composer out(drawing.dxf);
    header(out, nextHandle_);  // objects() takes no new handles
    drawing.dxf += body;
    out.text(0, "SECTION");
    out.text(2, "ENTITIES");
    drawing.dxf += modelText;
    drawing.dxf += paperText;
    out.text(0, "ENDSEC");
    objects(out);
    out.text(0, "EOF");
    drawing.entities = recipe_.entities;
    drawing.objects = objects_;
    return drawing;
}

}  // namespace

GeneratedDrawing generateDrawing(const DrawingRecipe& recipe) { return Generator(recipe).run(); }

}  // namespace toru::bench
