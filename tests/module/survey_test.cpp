// Survey point import: the WGS-84 to S-JTSK conversion against public reference
// values, the semicolon lines, the file reading rules, and the commands
// "nactiGPS" and "nactiJTSK" drawing circles and labels.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "_Spolecny/CTorFunkce.h"
#include "_Utility/NactiBody.h"
#include "cad/db/block.h"
#include "cad/db/entities.h"
#include "module_fixture.h"

using namespace cad;
using db::ObjectId;
using db::ObjectPtr;
using db::OpenMode;
using db::Point3d;
using db::Status;

namespace {

bool contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

struct Survey : toru_test::ModuleHost {
    std::filesystem::path folder = toru_test::processTempFolder("survey");
    Survey() { std::filesystem::create_directories(folder); }
    ~Survey() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    std::filesystem::path file(std::string_view name, std::string_view bytes) {
        const std::filesystem::path path = folder / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    struct Drawn {
        Point3d center;
        double radius;
        int color;
        std::string label;
        Point3d labelAt;
        double height;
        std::string layer;
    };
    // Circles and texts of model space, paired in drawing order.
    std::vector<Drawn> drawn() {
        std::vector<Drawn> out;
        ObjectPtr<db::BlockTableRecord> model;
        EXPECT_EQ(openObject(model, db().modelSpaceId(), OpenMode::ForRead), Status::Ok);
        for (const ObjectId id : model->entityIds()) {
            ObjectPtr<db::Entity> e;
            EXPECT_EQ(openObject(e, id, OpenMode::ForRead), Status::Ok);
            if (e->dxfType() == "CIRCLE") {
                const auto& c = static_cast<const db::Circle&>(*e);
                out.push_back({c.center(), c.radius(), c.color().index, {}, {}, 0.0, c.layer()});
            } else if (e->dxfType() == "TEXT" && !out.empty()) {
                const auto& t = static_cast<const db::Text&>(*e);
                out.back().label = t.textString();
                out.back().labelAt = t.position();
                out.back().height = t.height();
            }
        }
        return out;
    }
};

// ------------------------------------------------------------------ conversion

TEST(SurveyConversion, MatchesPublishedSJtskCoordinates) {
    // A point in Prague as PROJ converts it with the same seven-parameter key
    // (towgs84 570.8,85.7,462.8,4.998,1.587,5.261,3.56) on the ellipsoid (height 0).
    const auto [x, y] = WgsToJtsk(50.09465901453681, 14.346996204306555, 0.0);
    EXPECT_NEAR(x, 1041493.33, 0.05);
    EXPECT_NEAR(y, 747963.65, 0.05);
}

TEST(SurveyConversion, HeightMovesThePointOnlySlightly) {
    const auto [x0, y0] = WgsToJtsk(50.0875, 14.4213, 0.0);
    const auto [x2, y2] = WgsToJtsk(50.0875, 14.4213, 200.0);
    EXPECT_NE(x0, x2);
    EXPECT_NEAR(x0, x2, 0.05);
    EXPECT_NEAR(y0, y2, 0.05);
}

// ---------------------------------------------------------------------- lines

TEST(SurveyLines, GpsFields) {
    const SurveyPoint p = ParseSurveyPointLine("0;12;50,0875;14,4213;245,37", SurveyMode::Gps);
    EXPECT_EQ(p.code, 0);
    EXPECT_EQ(p.number, 12);
    EXPECT_EQ(p.latitude, 50.0875);
    EXPECT_EQ(p.longitude, 14.4213);
    EXPECT_EQ(p.Z, 245.37);
    EXPECT_EQ(p.name, L"Š12");
    // The conversion takes 200 m whatever the height field says.
    const auto [x, y] = WgsToJtsk(50.0875, 14.4213, 200.0);
    EXPECT_EQ(p.X, x);
    EXPECT_EQ(p.Y, y);
}

TEST(SurveyLines, NamesCodesAndIgnoredFields) {
    struct Case {
        std::string line;
        SurveyMode mode;
        std::int32_t code;
        double z;
        std::wstring name;
    };
    const std::vector<Case> cases = {
        {"1;7;50;14;12,5", SurveyMode::Gps, 1, 12.5, L"V7"},
        {"2;15;50;14;1;extra;more", SurveyMode::Gps, 2, 1.0, L"P15"},
        {"5;3;50;14;1", SurveyMode::Gps, 5, 1.0, L"3"},  // no letter for the code
        {"x1;7;50;14", SurveyMode::Gps, 0, 0.0, L"Š7"},  // integers read like _wtoi; missing height 0
        {"4;1041493,33;747963,65;300,5;ignored", SurveyMode::Jtsk, 4, 300.5, L"4"},
    };
    for (const Case& c : cases) {
        const SurveyPoint p = ParseSurveyPointLine(c.line, c.mode);
        EXPECT_EQ(p.code, c.code) << c.line;
        EXPECT_EQ(p.Z, c.z) << c.line;
        EXPECT_EQ(p.name, c.name) << c.line;
    }
    const SurveyPoint jtsk = ParseSurveyPointLine("4;1041493,33;747963,65;300,5", SurveyMode::Jtsk);
    EXPECT_EQ(jtsk.X, 1041493.33);
    EXPECT_EQ(jtsk.Y, 747963.65);
}

TEST(SurveyLines, ARealFieldThatIsNoNumberIsAnError) {
    EXPECT_ANY_THROW(ParseSurveyPointLine("0;1;severni;14;200", SurveyMode::Gps));
    EXPECT_ANY_THROW(ParseSurveyPointLine("0;;;", SurveyMode::Jtsk));
    // Numbers the parser takes but no point can have.
    EXPECT_THROW(ParseSurveyPointLine("0;1;nan;14;200", SurveyMode::Gps), std::invalid_argument);
    EXPECT_THROW(ParseSurveyPointLine("1;-740000;inf;200", SurveyMode::Jtsk), std::invalid_argument);
    EXPECT_THROW(ParseSurveyPointLine("1;-740000;-1040000;1e999", SurveyMode::Jtsk), std::out_of_range);
}

// ---------------------------------------------------------------------- files

TEST(SurveyFiles, ReadingRules) {
    struct Case {
        std::string_view what;
        std::string bytes;
        std::vector<std::wstring> names;
    };
    const std::vector<Case> cases = {
        {"bom skipped", "\xEF\xBB\xBF" "0;1;50;14;1\n1;2;50;14;1\n", {L"Š1", L"V2"}},
        {"first three bytes skipped unseen", "XYZ2;3;50;14;1\r\n", {L"P3"}},
        {"last line without line end", "\xEF\xBB\xBF" "0;1;50;14;1\n0;2;50;14;1", {L"Š1"}},
        {"blank lines", "\xEF\xBB\xBF" "0;1;50;14;1\n\n  \r\n0;2;50;14;1\n", {L"Š1", L"Š2"}},
        {"empty", "", {}},
        {"shorter than a mark", "ab", {}},
    };
    for (const Case& c : cases) {
        Survey host;
        std::vector<SurveyPoint> points;
        EXPECT_TRUE(ReadSurveyPointFile(host.file("body.csv", c.bytes), points, SurveyMode::Gps)) << c.what;
        std::vector<std::wstring> names;
        for (const SurveyPoint& p : points) names.push_back(p.name);
        EXPECT_EQ(names, c.names) << c.what;
    }
}

TEST(SurveyFiles, ABadNumberStopsReadingAndKeepsWhatWasRead) {
    Survey host;
    std::vector<SurveyPoint> points;
    const auto path = host.file("bad.csv", "\xEF\xBB\xBF" "0;1;50;14;1\n0;2;N/A;14;1\n0;3;50;14;1\n");
    EXPECT_FALSE(ReadSurveyPointFile(path, points, SurveyMode::Gps));
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0].name, L"Š1");
    EXPECT_TRUE(contains(host.transcript(), "Program vyvolal výjimku")) << host.transcript();
}

// ------------------------------------------------------------------- commands

TEST(SurveyCommands, GpsPointsAreDrawnAsColouredCirclesWithLabels) {
    Survey host;
    const auto path = host.file("gps.csv",
                                "\xEF\xBB\xBF"
                                "0;12;50,0875;14,4213;245,37\n"
                                "1;13;50,0876;14,4214;245,1\n"
                                "2;15;50,0877;14,4215;244,999\n");
    host.feed({path.string()});
    const std::string transcript = host.execute("nactiGPS");
    const std::vector<Survey::Drawn> drawn = host.drawn();
    ASSERT_EQ(drawn.size(), 3u) << transcript;
    const auto [x, y] = WgsToJtsk(50.0875, 14.4213, 200.0);
    EXPECT_EQ(drawn[0].center, (Point3d{-y, -x, 0}));
    EXPECT_EQ(drawn[0].labelAt, drawn[0].center);
    struct Expected {
        int color;
        std::string label;
    };
    const std::vector<Expected> expected = {{1, "Š12 - 245.37 m"}, {3, "V13 - 245.10 m"}, {5, "P15 - 245.00 m"}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(drawn[i].color, expected[i].color);
        EXPECT_EQ(drawn[i].label, expected[i].label);
        EXPECT_EQ(drawn[i].radius, 0.5);
        EXPECT_EQ(drawn[i].height, 0.5);
        EXPECT_EQ(drawn[i].layer, "0");
    }
}

TEST(SurveyCommands, JtskPointsAreDrawnWhereTheFileSays) {
    Survey host;
    const auto path = host.file("jtsk.csv", "\xEF\xBB\xBF" "1;1041493,33;747963,65;300,5\n");
    host.feed({path.string()});
    host.execute("nactiJTSK");
    const std::vector<Survey::Drawn> drawn = host.drawn();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].center, (Point3d{-747963.65, -1041493.33, 0}));
    EXPECT_EQ(drawn[0].color, 3);
    EXPECT_EQ(drawn[0].label, "1 - 300.50 m");
}

TEST(SurveyCommands, CancelledOrMissingFileDrawsNothing) {
    struct Case {
        std::string_view line;
        std::string_view message;
    };
    const std::vector<Case> cases = {{"", ""}, {"missing.csv", "Nelze otevřít soubor"}};
    for (const Case& c : cases) {
        Survey host;
        host.feed({c.line});
        const std::string transcript = host.execute("nactiGPS");
        EXPECT_TRUE(host.drawn().empty());
        EXPECT_TRUE(contains(transcript, c.message)) << transcript;
    }
}

}  // namespace
