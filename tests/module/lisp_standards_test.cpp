// The AutoLISP functions of the drawing standards, called as a script calls them.
#include <gtest/gtest.h>

#include "module_fixture.h"

namespace {

using toru_test::ModuleHost;

TEST(LispStandards, ModuleAnswersThroughTheHost) {
    ModuleHost host;
    EXPECT_NE(host.execute("(toru_nacti_cestu \"a.lin\" \"LIN\" 4)").find("/common/LIN/a.lin\""), std::string::npos)
        << host.transcript();
}

}  // namespace
