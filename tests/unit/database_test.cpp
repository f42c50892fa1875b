/*
 * Checks that Database::createNew gives a drawing the standard layer, linetypes, text and
 * dimension styles, both block spaces, the layout and multileader style dictionaries and the
 * expected header values, and that writing it as DXF text, reading that back and writing again
 * gives identical text.
 */
#include <gtest/gtest.h>

#include "cad/db/block.h"
#include "cad/db/database.h"
#include "cad/db/dictionary.h"
#include "cad/db/factory.h"
#include "cad/db/layer.h"
#include "cad/db/transaction.h"
#include "cad/dxf/dxf_file.h"

using namespace cad::db;

TEST(NewDrawing, HasWhatCadProgramsGiveOne) {
    auto db = Database::createNew(Units::Meters);
    EXPECT_FALSE(db->recordId(TableKind::Layer, "0").isNull());
    for (const char* lt : {"ByBlock", "ByLayer", "Continuous"}) {
        EXPECT_FALSE(db->recordId(TableKind::Linetype, lt).isNull()) << lt;
    }
    EXPECT_FALSE(db->recordId(TableKind::TextStyle, "Standard").isNull());
    EXPECT_FALSE(db->recordId(TableKind::DimStyle, "Standard").isNull());
    EXPECT_FALSE(db->modelSpaceId().isNull());
    EXPECT_FALSE(db->paperSpaceId().isNull());
    EXPECT_FALSE(db->namedObject("ACAD_LAYOUT").isNull());
    EXPECT_FALSE(db->namedObject("ACAD_MLEADERSTYLE").isNull());
    EXPECT_EQ(db->insunits(), Units::Meters);
    EXPECT_EQ(db->headerString("$CANNOSCALE"), "1:1");
    // Only the length of the fingerprint is checked, not its content.
    EXPECT_EQ(db->headerString("$FINGERPRINTGUID").size(), 38u);
}

TEST(NewDrawing, SurvivesWriteAndRead) {
    auto db = Database::createNew();
    const std::string text = cad::dxf::writeDxfText(*db);
    auto again = cad::dxf::readDxfText(text);
    // Comparing the two written texts, rather than database contents, shows up any value that the
    // read loses or alters.
    EXPECT_EQ(cad::dxf::writeDxfText(*again), text);
}
