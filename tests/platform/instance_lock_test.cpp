/*
 * Checks the single-instance lock. instanceLockFileName turns any name into a short file name made
 * only of letters, digits and . _ - % ~. A lock from createFileInstanceLock(folder) holds, on
 * acquire(name), the file velmira-<escaped>.lock in that folder. The tests cover the escaping, one
 * holder per name across objects and processes, and failure on a bad folder or a symbolic link.
 */
#include "platform/instance_lock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "platform/temp_dir.h"

namespace velmira {
namespace {

using test::CTempDir;
using Result = IInstanceLock::Result;

// Accepts only the characters an escaped name may contain, and rejects names that refer to
// directories or exceed 200 bytes.
bool isSafeFileName(const std::string& s) {
    if (s.empty() || s == "." || s == ".." || s.size() > 200) return false;
    for (const char c : s) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                        (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-' || c == '%' ||
                        c == '~';
        if (!ok) return false;
    }
    return true;
}

TEST(InstanceLockTest, NamesAreEscapedIntoSafeFileNames) {
    EXPECT_EQ(instanceLockFileName("MyGame_1.0-beta"), "MyGame_1.0-beta");
    // Each byte outside letters, digits, dot, underscore and dash becomes % and two uppercase hex
    // digits, so a slash can never reach the path.
    EXPECT_EQ(instanceLockFileName("../../etc/passwd"), "..%2F..%2Fetc%2Fpasswd");
    EXPECT_EQ(instanceLockFileName("a/b"), "a%2Fb");
    EXPECT_EQ(instanceLockFileName("a b%"), "a%20b%25");
    EXPECT_EQ(instanceLockFileName("\x95\x5C"), "%95%5C");
    // A name made only of dots is escaped whole, since "." and ".." name directories.
    EXPECT_EQ(instanceLockFileName("."), "%2E");
    EXPECT_EQ(instanceLockFileName(".."), "%2E%2E");
    EXPECT_EQ(instanceLockFileName(""), "");

    // Long names are shortened to at most 200 bytes, and still tell names apart.
    const std::string longA(500, 'a');
    const std::string longB = std::string(499, 'a') + "b";
    const std::string longEscaped = "a" + std::string(300, '/');
    std::set<std::string> seen;
    // 67 slashes escape to 201 bytes, and the "a" makes 202, just over the limit; 200 letters fit
    // exactly, while 201 must be shortened.
    for (const auto& name : {longA, longB, longEscaped, std::string(200, 'a'),
                             std::string(201, 'a'), std::string(67, '/') + "a"}) {
        const std::string escaped = instanceLockFileName(name);
        EXPECT_TRUE(isSafeFileName(escaped)) << escaped;
        EXPECT_TRUE(seen.insert(escaped).second) << escaped;
    }
    EXPECT_EQ(instanceLockFileName(std::string(200, 'a')), std::string(200, 'a'));
    // An escape is never cut in two, wherever the cut falls.
    for (const std::string prefix : {"", "a", "aa"}) {
        // Prefixes of 0, 1 and 2 bytes put each three-byte %2F at every offset against the cut. A
        // shortened name ends in a whole escape, then ~, then 16 more characters.
        const std::string cut = instanceLockFileName(prefix + std::string(300, '/'));
        EXPECT_EQ(cut.substr(cut.size() - 17, 1), "~");
        EXPECT_EQ(cut.substr(cut.size() - 20, 3), "%2F") << cut;
    }
}

TEST(InstanceLockTest, OneHolderPerName) {
    CTempDir dir;
    auto first = createFileInstanceLock(dir.path());
    auto second = createFileInstanceLock(dir.path());
    EXPECT_EQ(first->acquire("../../etc/passwd"), Result::Acquired);
    // Locks belong to open files, so even a second object of this process is refused.
    EXPECT_EQ(second->acquire("../../etc/passwd"), Result::AlreadyRunning);
    EXPECT_EQ(second->acquire("other"), Result::Acquired);

    const std::string file = dir / "velmira-..%2F..%2Fetc%2Fpasswd.lock";
    struct stat st {};
    ASSERT_EQ(::lstat(file.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Another process sees the lock too.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // _exit ends the child without running exit handlers or flushing stdio buffers copied from the
    // parent; the exit code carries the result back.
    if (child == 0) {
        auto lock = createFileInstanceLock(dir.path());
        const Result r = lock->acquire("../../etc/passwd");
        ::_exit(r == Result::AlreadyRunning ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    // Releasing the holder frees the name.
    first.reset();
    EXPECT_EQ(createFileInstanceLock(dir.path())->acquire("../../etc/passwd"), Result::Acquired);
}

TEST(InstanceLockTest, FailsWithoutAUsableFolder) {
    CTempDir dir;
    EXPECT_EQ(createFileInstanceLock("")->acquire("game"), Result::Failed);
    EXPECT_EQ(createFileInstanceLock(dir / "missing")->acquire("game"), Result::Failed);
    // A symbolic link in place of the lock file is not followed.
    ASSERT_EQ(::symlink((dir / "target").c_str(), (dir / "velmira-game.lock").c_str()), 0);
    EXPECT_EQ(createFileInstanceLock(dir.path())->acquire("game"), Result::Failed);
    EXPECT_FALSE(std::filesystem::exists(dir / "target"));
}

}  // namespace
}  // namespace velmira
