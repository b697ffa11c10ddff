/*
 * Tests the aliases kept by setMagicPath: a name of the form ":alias" followed by '/' or '\\' and
 * a rest is opened under the stored path, and ":alias" alone names the stored path itself. Aliases
 * match case-sensitively, setting an empty path removes one, and the empty alias never matches
 * even when stored. The alias table outlives each test, so TearDown clears every alias used here.
 */
#include "fs/magic_paths.h"

#include <gtest/gtest.h>

#include <string>

#include "fs/velmira_pack_file.h"
#include "support/temp_dir.h"

namespace velmira {
namespace {

using test::TempDir;
using test::writeFile;

class MagicPathTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(dir.path().empty());
        writeFile(dir / "art/a.png", "A");
        writeFile(dir / "art/sub/b.png", "B");
        writeFile(dir / "one.txt", "1");
        // If the stored empty alias were honoured, ":/a" would open this file; the cases expect
        // that open to fail.
        writeFile(dir / "a", "root a");
        setMagicPath("bg", dir / "art");
        setMagicPath("one", dir / "one.txt");
        // An empty alias must never be reachable, even when one is stored.
        setMagicPath("", dir.path());
    }
    void TearDown() override {
        // "BG" is cleared as well, so a case-folding store could not leave it behind.
        for (const char* alias : {"bg", "one", "", "BG"})
            setMagicPath(alias, "");
    }
    TempDir dir;
};

TEST_F(MagicPathTest, ResolvesAliases) {
    struct Case {
        const char* name;
        const char* content;  // nullptr: the open fails
    };
    const Case cases[] = {
        {":bg/a.png", "A"},     {":bg\\a.png", "A"},    {":bg/sub\\b.png", "B"},
        {":one", "1"},          {":bg", nullptr},  // a folder is never opened
        {":", nullptr},         {":/a", nullptr},       {":\\a", nullptr},
        {":BG/a.png", nullptr}, {":zz/a.png", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CVelmiraPackFile file;
        const bool failed = file.open(c.name);
        // open returns true on failure, so the failure is expected exactly when no content is
        // listed.
        ASSERT_EQ(failed, c.content == nullptr);
        if (!failed) {
            char buffer[16];
            const std::uint32_t n = file.read(buffer, sizeof buffer);
            EXPECT_EQ(std::string(buffer, n), c.content);
        }
    }
}

TEST_F(MagicPathTest, AliasesCanBeReplacedAndRemoved) {
    EXPECT_EQ(findMagicPath("bg"), dir / "art");
    setMagicPath("bg", dir / "art/sub");
    CVelmiraPackFile file;
    // Replacing the alias redirects ":bg/b.png" to art/sub/b.png.
    EXPECT_FALSE(file.open(":bg/b.png"));
    setMagicPath("bg", "");
    EXPECT_EQ(findMagicPath("bg"), std::nullopt);
    // A failed magic open closes what was open.
    EXPECT_TRUE(file.open(":bg/b.png"));
    EXPECT_FALSE(file.isOpen());
}

}  // namespace
}  // namespace velmira
