// Scale lists: the standard annotation scales added to a drawing or corrected
// there, the drawing's scales removed on request, and a scale given to an entity.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include "_Spolecny/CTorAnno.h"
#include "_Spolecny/CTorException.h"
#include "_Spolecny/CTorKatalogy.h"
#include "cad/db/annotation.h"
#include "cad/db/block.h"
#include "cad/db/entity.h"
#include "cad/db/factory.h"
#include "cad/dxf/dxf_file.h"
#include "module_fixture.h"

namespace fs = std::filesystem;
using namespace cad;

namespace {

std::set<std::string> scaleNames(db::Database& db) {
    std::set<std::string> names;
    for (const db::AnnotationScale& scale : db::ScaleList(db).scales()) names.insert(scale.name);
    return names;
}

std::string exceptionText(const std::function<void()>& call) {
    try {
        call();
    } catch (const CTorException& e) {
        return e.what();
    }
    return "no exception";
}

db::ObjectId appendEntity(db::Database& db, std::string_view type) {
    auto entity = db::createNew<db::Entity>(type);
    db::ObjectPtr<db::BlockTableRecord> space;
    EXPECT_EQ(openObject(space, db.modelSpaceId(), db::OpenMode::ForWrite), db::Status::Ok);
    db::ObjectId id;
    EXPECT_EQ(space->appendEntity(std::move(entity), &id), db::Status::Ok);
    return id;
}

TEST(Scales, EachUnitGetsItsListAndNothingElse) {
    struct Case {
        db::Units units;
        std::set<std::string> expected;
    };
    const Case cases[] = {
        {db::Units::Millimeters, {"1:5", "1:10", "1:20", "1:25", "1:50", "1:75", "1:100", "1:150", "1:200"}},
        {db::Units::Meters, {"1:100m", "1:150m", "1:200m", "1:250m", "1:500m", "1:1000m", "1:2000m"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.units));
        toru_test::ModuleHost host(c.units);
        const std::set<std::string> before = scaleNames(host.db());
        PridejMeritka(static_cast<int>(host.db().insunits()));
        const std::set<std::string> after = scaleNames(host.db());
        std::set<std::string> added;
        std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::inserter(added, added.end()));
        std::set<std::string> missing;
        std::set_difference(c.expected.begin(), c.expected.end(), after.begin(), after.end(),
                            std::inserter(missing, missing.end()));
        EXPECT_TRUE(missing.empty());
        for (const std::string& name : added) EXPECT_TRUE(c.expected.count(name)) << name;
        const db::ScaleList list(host.db());
        for (const auto& [factor, name] : SeznamMeritek(static_cast<int>(c.units))) {
            const auto scale = list.find(std::string(name.begin(), name.end()));
            ASSERT_TRUE(scale);
            EXPECT_DOUBLE_EQ(scale->paperUnits, 1.0);
            EXPECT_DOUBLE_EQ(scale->drawingUnits, factor);
        }
    }
}

TEST(Scales, AScaleOfTheSameNameIsCorrectedNotDoubled) {
    toru_test::ModuleHost host;
    db::ScaleList list(host.db());
    if (list.find("1:50")) {
        ASSERT_EQ(list.setUnits("1:50", 2.0, 7.0), db::Status::Ok);
    } else {
        ASSERT_EQ(list.add("1:50", 2.0, 7.0), db::Status::Ok);
    }
    const db::ObjectId id = list.find("1:50")->id;

    PridejMeritka(4);

    const auto scales = list.scales();
    EXPECT_EQ(std::count_if(scales.begin(), scales.end(), [](const auto& s) { return s.name == "1:50"; }), 1);
    const auto scale = list.find("1:50");
    EXPECT_EQ(scale->id, id);
    EXPECT_DOUBLE_EQ(scale->paperUnits, 1.0);
    EXPECT_DOUBLE_EQ(scale->drawingUnits, 50.0);
}

TEST(Scales, RemovingKeepsWhatTheDrawingCannotLetGo) {
    toru_test::ModuleHost host;
    db::ScaleList list(host.db());
    ASSERT_EQ(list.add("1:3", 1.0, 3.0), db::Status::Ok);
    ASSERT_EQ(list.add("1:7", 1.0, 7.0), db::Status::Ok);
    const db::ObjectId text = appendEntity(host.db(), "MTEXT");
    {
        db::ObjectPtr<db::Entity> entity;
        ASSERT_EQ(openObject(entity, text, db::OpenMode::ForWrite), db::Status::Ok);
        ASSERT_EQ(db::setAnnotative(*entity, true), db::Status::Ok);
        ASSERT_EQ(db::addScaleToEntity(*entity, "1:7"), db::Status::Ok);
    }
    const std::string current = list.currentScale();

    SmazMeritka(&host.db());

    // The current scale and the ones an entity uses stay; the rest are gone.
    std::set<std::string> expected{current, "1:7"};
    EXPECT_EQ(scaleNames(host.db()), expected);
    // The standard ones come back afterwards.
    PridejMeritka(4);
    EXPECT_TRUE(list.find("1:100"));
}

TEST(Scales, RemovingWithoutADrawingFails) {
    toru_test::ModuleHost host;
    EXPECT_EQ(exceptionText([] { SmazMeritka(nullptr); }).rfind("Předaný ukazatel na databazi (pDb) je null", 0), 0u);
}

TEST(Scales, AnEntityGetsAScaleOnce) {
    toru_test::ModuleHost host;
    PridejMeritka(4);
    const db::ObjectId scale = db::ScaleList(host.db()).find("1:50")->id;
    const db::ObjectId text = appendEntity(host.db(), "MTEXT");
    db::ObjectPtr<db::Entity> entity;
    ASSERT_EQ(openObject(entity, text, db::OpenMode::ForWrite), db::Status::Ok);

    EXPECT_TRUE(PridejMeritkoEntite(entity.get(), scale));
    EXPECT_TRUE(db::isAnnotative(*entity));
    const auto scales = db::scalesOfEntity(*entity);
    EXPECT_NE(std::find(scales.begin(), scales.end(), scale), scales.end());
    // Already there: false.
    EXPECT_FALSE(PridejMeritkoEntite(entity.get(), scale));
    entity.close();

    const fs::path folder = toru_test::processTempFolder("scales");
    EXPECT_EQ(toru_test::checkWithEzdxf(host.db(), folder,
                                        "scales = {}\n"
                                        "for e in doc.objects.query('SCALE'):\n"
                                        "    t = e.xtags.get_subclass('AcDbScale')\n"
                                        "    scales[t.get_first_value(300)] = (t.get_first_value(140), t.get_first_value(141))\n"
                                        "assert scales['1:50'] == (1.0, 50.0), scales\n"
                                        "assert scales['1:200'] == (1.0, 200.0), scales\n"
                                        "m = doc.modelspace().query('MTEXT')[0]\n"
                                        "assert m.has_xdata('AcadAnnotative')\n"),
              "");
    fs::remove_all(folder);
}

TEST(Scales, AnEntityThatCannotTakeScalesFails) {
    toru_test::ModuleHost host;
    const db::ObjectId scale = db::ScaleList(host.db()).scales().front().id;
    EXPECT_EQ(exceptionText([&] { PridejMeritkoEntite(nullptr, scale); }).rfind("Entita je null", 0), 0u);

    const db::ObjectId text = appendEntity(host.db(), "MTEXT");
    db::ObjectPtr<db::Entity> readOnly;
    ASSERT_EQ(openObject(readOnly, text, db::OpenMode::ForRead), db::Status::Ok);
    EXPECT_EQ(exceptionText([&] { PridejMeritkoEntite(readOnly.get(), scale); }).rfind("Entita není otevřena pro zápis!!", 0),
              0u);
    readOnly.close();

    const db::ObjectId line = appendEntity(host.db(), "LINE");
    db::ObjectPtr<db::Entity> entity;
    ASSERT_EQ(openObject(entity, line, db::OpenMode::ForWrite), db::Status::Ok);
    EXPECT_THROW(PridejMeritkoEntite(entity.get(), scale), CTorException);
    EXPECT_FALSE(db::isAnnotative(*entity));
}

}  // namespace
