#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "run_velmira.h"

namespace velmira {
namespace {

using ::testing::HasSubstr;

// The demo game plays to its end with two clicks (a copy is run, so the source tree stays
// clean of save files).
TEST(DemoGame, PlaysToTheEndWithTwoClicks) {
    test::TempDir work;
    std::filesystem::copy(VELMIRA_SOURCE_DIR "/demo", work.path() + "/demo",
                          std::filesystem::copy_options::recursive);
    work.write("input.txt", "20 click 100 100\n40 key 13 down\n41 key 13 up\n");
    const test::RunResult r =
        test::runVelmira({"--headless", "--frames", "600", "--input", work.path() + "/input.txt",
                          "--dump-vars", "-", work.path() + "/demo"},
                         {"XDG_RUNTIME_DIR=" + work.path(), "HOME=" + work.path()}, work.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(r.out, HasSubstr("\nt.greeting=プレイヤー\n"));
    EXPECT_THAT(r.out, HasSubstr("\nt.visits=1\n"));
}

}  // namespace
}  // namespace velmira
