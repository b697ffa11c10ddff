// CSaveData on a real engine: every loader refuses damaged files and leaves the game as it
// was, names stay inside the save folder, a failed write keeps what it should, and the
// buffer hints grow by doubling.

#include "save/save_data.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "engine/engine_fixture.h"
#include "save/save_container.h"
#include "text/backlog.h"
#include "text/message_layers.h"

namespace velmira {
namespace {

using test::EngineTest;

std::string textOf(const CMemory& memory) {
    return std::string(reinterpret_cast<const char*>(memory.data()), memory.size());
}

void putU32(std::string& bytes, std::size_t offset, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[offset + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// The body of a container, changed by `edit`, in a new container of the same kind: the zlib
// stream is sound, the records inside are not.
std::string withBody(const std::string& file, const std::function<void(std::string&)>& edit) {
    CSaveContainer read;
    std::string error;
    // A file that does not decode gives an empty string, which the damage loop takes as a damage
    // to skip.
    if (decodeSaveContainer(file, read, error)) return {};
    std::string body = textOf(read.body);
    edit(body);
    // Re-encoded under the kind the file had, at encodeSaveContainer's default level, since no
    // level is passed.
    return encodeSaveContainer(read.kind, CMemory::copyOf(body.data(), body.size()));
}

class SaveDataTest : public EngineTest {
protected:
    // Reads a whole file from the test folder as bytes; a missing file gives an empty string,
    // since the stream then yields nothing.
    std::string read(const std::string& name) {
        std::ifstream in(dir_ + "/" + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    bool exists(const std::string& path) { return std::filesystem::exists(path); }
};

// Each kind of file, damaged in each way, is refused; the variables, the marks and the
// position stay as they were, and the log says which file and why.
TEST_F(SaveDataTest, DamagedFilesOfEveryKindChangeNothing) {
    // Sets one game variable, one g. variable and one s. variable to "saved" before the [@] tag,
    // so each of the three files holds a value that a wrongly applied load would bring back.
    CVelmira& engine = boot(
        "[alreadyread mode=\"1\"][var name=\"v\" data=\"saved\"][var name=\"g.v\" data=\"saved\"]"
        "[var name=\"s.v\" data=\"saved\"]\n[@]\n[var name=\"after\" data=\"1\"]\n");
    frame();
    ASSERT_EQ(engine.state(), 1);
    // save() returns false on success. This call leaves slot.dat and the global and system files
    // in the folder, and they are read back just below.
    ASSERT_FALSE(engine.saveData().save(true, true, "slot.dat"));
    const std::vector<std::pair<std::string, std::string>> files = {
        {"slot.dat", read("slot.dat")},
        {CSaveData::kGlobalFile, read(CSaveData::kGlobalFile)},
        {CSaveData::kSystemFile, read(CSaveData::kSystemFile)}};

    struct Damage {
        const char* what;
        std::function<std::string(const std::string&)> apply;
    };
    // The first four damages break the container: its length, its zlib stream or its end. The last
    // four keep a sound container around a damaged body, whose last four bytes give the offset of
    // its record directory.
    const std::vector<Damage> damages = {
        {"cut in half", [](const std::string& f) { return f.substr(0, f.size() / 2); }},
        {"cut by one byte", [](const std::string& f) { return f.substr(0, f.size() - 1); }},
        {"length one more",
         [](std::string f) {
             std::uint32_t n = 0;
             // Reads bytes 8..11 as a little-endian length, highest byte first into the shift,
             // then writes it back one larger.
             for (int i = 3; i >= 0; --i)
                 n = (n << 8) | static_cast<unsigned char>(f[8 + static_cast<std::size_t>(i)]);
             putU32(f, 8, n + 1);
             return f;
         }},
        {"bad zlib byte",
         [](std::string f) {
             // Flips bits of the byte halfway through the stream, which starts after the 12-byte
             // header.
             f[12 + (f.size() - 12) / 2] ^= 0x5A;
             return f;
         }},
        {"directory offset past the end",
         [](const std::string& f) {
             // 0x7FFFFFF0 lies far past the end of these bodies, so no directory can be found
             // there.
             return withBody(f, [](std::string& b) { putU32(b, b.size() - 4, 0x7FFFFFF0u); });
         }},
        {"directory record count huge",
         [](const std::string& f) {
             return withBody(f, [](std::string& b) {
                 std::uint32_t at = 0;
                 for (int i = 3; i >= 0; --i)
                     at = (at << 8) |
                          static_cast<unsigned char>(b[b.size() - 4 + static_cast<std::size_t>(i)]);
                 // The directory's first word is its record count, and 0x10000000 records would
                 // need far more bytes than the body has.
                 putU32(b, at, 0x10000000u);
             });
         }},
        {"body cut before the directory",
         [](const std::string& f) {
             // Halving the body drops the directory and its trailing offset word, so whatever four
             // bytes end the half are read as the directory offset.
             return withBody(f, [](std::string& b) { b.resize(b.size() / 2); });
         }},
        {"directory naming a field past the data",
         [](const std::string& f) {
             return withBody(f, [](std::string& b) {
                 std::uint32_t at = 0;
                 for (int i = 3; i >= 0; --i)
                     at = (at << 8) |
                          static_cast<unsigned char>(b[b.size() - 4 + static_cast<std::size_t>(i)]);
                 // count, start, field count, then the first (identifier, offset) pair.
                 putU32(b, at + 16, 0x7FFFFF00u);
             });
         }},
    };

    // Each of the three files is damaged in each way in turn, all on the same running engine.
    for (const auto& [name, good] : files) {
        ASSERT_FALSE(good.empty()) << name;
        for (const Damage& damage : damages) {
            const std::string bad = damage.apply(good);
            // withBody could not decode this file, so there is no body to damage.
            if (bad.empty()) continue;
            std::ofstream(dir_ + "/" + name, std::ios::binary) << bad;
            // The live values differ from the saved ones, so a load that applied any part of the
            // damaged file would show as "saved".
            engine.variables().setString("v", "live");
            engine.variables().setString("g.v", "live");
            engine.variables().setString("s.v", "live");
            // Taken before the load, to show that a refused load changes neither the loaded
            // version nor the caret.
            const std::int32_t version = engine.saveData().loadedVersion();
            const std::int32_t index = engine.caret().index;
            // Empties the captured log so that logged() counts only this load's lines, of which
            // exactly one must name the file.
            lines.clear();
            EXPECT_TRUE(engine.saveData().load(name, false)) << name << ": " << damage.what;
            EXPECT_EQ(var("v"), "live") << name << ": " << damage.what;
            EXPECT_EQ(var("g.v"), "live") << name << ": " << damage.what;
            EXPECT_EQ(var("s.v"), "live") << name << ": " << damage.what;
            EXPECT_EQ(engine.caret().index, index) << name << ": " << damage.what;
            EXPECT_EQ(engine.state(), 1) << name << ": " << damage.what;
            EXPECT_EQ(engine.saveData().loadedVersion(), version);
            EXPECT_EQ(logged("\"" + name + "\" was not loaded"), 1) << name << ": " << damage.what;
        }
        // The sound file still loads.
        std::ofstream(dir_ + "/" + name, std::ios::binary) << good;
        EXPECT_FALSE(engine.saveData().load(name, false)) << name;
        EXPECT_EQ(var(name == "slot.dat"               ? "v"
                      : name == CSaveData::kGlobalFile ? "g.v"
                                                       : "s.v"),
                  "saved");
    }
}

TEST_F(SaveDataTest, FilesAreFoundByNameAndKind) {
    CVelmira& engine = boot("[var name=\"g.v\" data=\"1\"]\n");
    frame();
    ASSERT_FALSE(engine.saveData().save(true, true, "slot.dat"));
    // A global file under a game save's name, and a game save under the global file's name.
    std::filesystem::copy_file(dir_ + "/saveg.dat", dir_ + "/other.dat");
    EXPECT_TRUE(engine.saveData().load("other.dat", false));
    EXPECT_EQ(logged("the file is a global file, not a game save"), 1);
    // The game save is copied over saveg.dat, so the global loader meets a game save.
    std::filesystem::copy_file(dir_ + "/slot.dat", dir_ + "/saveg.dat",
                               std::filesystem::copy_options::overwrite_existing);
    EXPECT_TRUE(engine.saveData().load("saveg.dat", false));
    EXPECT_EQ(logged("the file is a game save, not a global file"), 1);
    // Game saves never take the global or system file's name.
    lines.clear();
    // Refused because system.dat is the system file's name, which a game save may not take.
    EXPECT_TRUE(engine.saveData().save(true, false, "system.dat"));
    EXPECT_EQ(logged("is kept for the system"), 1);
}

TEST_F(SaveDataTest, NamesThatLeaveTheSaveFolderAreRefused) {
    const std::string inner = dir_ + "/saves";
    std::filesystem::create_directories(inner);
    // Game saves go to inner, as the last check shows, so "../escape.dat" would land in dir_,
    // which is checked below.
    setSystemGameFolders(dir_, inner);
    CVelmira& engine = boot("[var name=\"v\" data=\"1\"]\n");
    frame();
    // Parent steps with / and with \, an absolute path, a drive-relative path and a rooted
    // backslash path; each must be refused for both save and load.
    for (const std::string name : {"../escape.dat", "/tmp/escape.dat", "a/../../escape.dat",
                                   "C:escape.dat", "\\escape.dat", "..\\escape.dat"}) {
        lines.clear();
        EXPECT_TRUE(engine.saveData().save(false, false, name)) << name;
        EXPECT_EQ(logged("is not a name inside the save folder"), 1) << name;
        EXPECT_TRUE(engine.saveData().load(name, false)) << name;
    }
    // An empty name is refused on load, while save() takes "" as asking for no game save.
    EXPECT_TRUE(engine.saveData().load("", false));
    EXPECT_FALSE(exists(dir_ + "/escape.dat"));
    EXPECT_FALSE(exists("/tmp/escape.dat"));
    // A folder inside is fine.
    EXPECT_FALSE(engine.saveData().save(false, false, "slots/one.dat"));
    EXPECT_TRUE(exists(inner + "/slots/one.dat"));
}

TEST_F(SaveDataTest, AFailedGlobalWriteKeepsTheChangedFlagAndIsLogged) {
    CVelmira& engine = boot("[@]\n");
    frame();
    // Setting a g. variable marks the global data changed, so a save with no game name still has
    // the global file to write.
    engine.variables().setString("g.v", "1");
    ASSERT_TRUE(engine.variables().changedGlobal());
    // A folder where the file should go: the write cannot replace it.
    std::filesystem::create_directory(dir_ + "/saveg.dat");
    lines.clear();
    // The global write fails, and the changed flag must stay set so that a later save tries again.
    EXPECT_TRUE(engine.saveData().save(false, false, ""));
    EXPECT_TRUE(engine.variables().changedGlobal());
    EXPECT_EQ(logged("\"saveg.dat\" could not be written"), 1);
    std::filesystem::remove(dir_ + "/saveg.dat");
    // With the folder gone, the same call succeeds, writes saveg.dat and clears the flag.
    EXPECT_FALSE(engine.saveData().save(false, false, ""));
    EXPECT_FALSE(engine.variables().changedGlobal());
    EXPECT_TRUE(exists(dir_ + "/saveg.dat"));
    // Nothing changed, nothing asked: nothing is written.
    std::filesystem::remove(dir_ + "/saveg.dat");
    EXPECT_FALSE(engine.saveData().save(false, false, ""));
    EXPECT_FALSE(exists(dir_ + "/saveg.dat"));
}

TEST_F(SaveDataTest, HintsGrowByDoublingToTheBodyWritten) {
    std::string script;
    // 2500 variables push the game body past its starting hint.
    for (int i = 0; i < 2500; ++i)
        script += "[var name=\"variable" + std::to_string(i) + "\" data=\"" +
                  std::to_string(i * 31) + "\"]";
    CVelmira& engine = boot(script + "\n");
    frame();
    const std::size_t body = engine.saveData().gameBody(true).size();
    ASSERT_GT(body, CSaveData::kGameHint);
    // The expected hint is the start value doubled until it reaches the body: a body 3.5 times
    // kGameHint gives 4 times kGameHint.
    std::size_t expected = CSaveData::kGameHint;
    while (expected < body)
        expected *= 2;
    ASSERT_FALSE(engine.saveData().save(true, false, "big.dat"));
    EXPECT_EQ(engine.saveData().gameHint(), expected);
    // The global hint must keep its starting value.
    EXPECT_EQ(engine.saveData().globalHint(), CSaveData::kGlobalHint);
}

TEST_F(SaveDataTest, TemporariesOfDeadWritersAreRemovedAtStart) {
    // The name carries this test process's own pid, so it belongs to a running writer.
    const std::string mine = ".velmira-" + std::to_string(::getpid()) + "-7.tmp";
    // The names are a numeric pid of another process, this process's own pid, a non-numeric pid,
    // and a name without the pattern; only the first is expected to be removed.
    for (const std::string& name : {std::string(".velmira-999999999-1.tmp"), mine,
                                    std::string(".velmira-x-1.tmp"), std::string("keep.tmp")})
        std::ofstream(dir_ + "/" + name) << "x";
    boot("\n");
    EXPECT_FALSE(exists(dir_ + "/.velmira-999999999-1.tmp"));
    EXPECT_TRUE(exists(dir_ + "/" + mine));
    EXPECT_TRUE(exists(dir_ + "/.velmira-x-1.tmp"));
    EXPECT_TRUE(exists(dir_ + "/keep.tmp"));
}

}  // namespace
}  // namespace velmira

namespace velmira {
namespace {

// Compares two tween lists entry by entry, on every field listed; a different length or a
// different order counts as different.
bool sameList(const CTextLayer::CTweenList& a, const CTextLayer::CTweenList& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const CTextLayer::CTweenInfo &x = a[i], &y = b[i];
        if (x.property != y.property || x.wholeBlock != y.wholeBlock || x.easing != y.easing ||
            x.change != y.change || x.time != y.time || x.delayStep != y.delayStep ||
            x.random != y.random || x.option != y.option || x.direction != y.direction)
            return false;
    }
    return true;
}

// The per-character tween lists of a message layer and of the backlog, and the backlog's
// pages, come back with a load: the state is wiped by hand before the load to tell.
TEST_F(SaveDataTest, TweenListsAndBacklogPagesComeBack) {
    // Sets up layer m with one tween in its in list and one in its hide list, plus one in the
    // backlog's backlog_up_in list, then shows text split by [rp] before the [@] tag.
    CVelmira& engine = boot(
        "[chgmsg id=\"m\"]"
        "[scetween mode=\"add\" type=\"in\" param=\"alpha\" diff=\"-255\" time=\"200\" "
        "delay=\"20\"][scetween mode=\"add\" type=\"hide\" param=\"x\" diff=\"30\" time=\"90\" "
        "random=\"1\"][scetween mode=\"add\" type=\"backlog_up_in\" param=\"y\" diff=\"-8\" "
        "time=\"120\"]page one[rp]page two[rp]page three\n[@]\n");
    frame();
    ASSERT_EQ(engine.state(), 1);
    CMessageLayer& layer = *engine.messageLayers().find("m");
    // Copies are taken before the save, because the lists are cleared below.
    const CTextLayer::CTweenList in = layer.in, hide = layer.hide;
    const CTextLayer::CTweenList upIn = *engine.messageLayers().backlogTweens("backlog_up_in");
    ASSERT_EQ(in.size(), 1u);
    ASSERT_EQ(hide.size(), 1u);
    ASSERT_EQ(upIn.size(), 1u);
    const std::size_t pages = engine.backlog().pageCount();
    ASSERT_EQ(pages, 2u);
    ASSERT_FALSE(engine.saveData().save(true, false, "slot.dat"));

    // Cleared by hand so that only the load can bring them back; equal lists afterwards prove they
    // were saved.
    layer.in.clear();
    layer.hide.clear();
    engine.messageLayers().backlogTweens("backlog_up_in")->clear();
    engine.backlog().clearPages();
    ASSERT_FALSE(engine.saveData().load("slot.dat", false));
    CMessageLayer& loaded = *engine.messageLayers().find("m");
    EXPECT_TRUE(sameList(loaded.in, in));
    EXPECT_TRUE(sameList(loaded.hide, hide));
    EXPECT_TRUE(sameList(*engine.messageLayers().backlogTweens("backlog_up_in"), upIn));
    EXPECT_EQ(engine.backlog().pageCount(), pages);
    EXPECT_EQ(engine.state(), 1);
    // A save without the backlog loads into an empty backlog.
    ASSERT_FALSE(engine.saveData().save(false, false, "bare.dat"));
    ASSERT_FALSE(engine.saveData().load("bare.dat", false));
    EXPECT_EQ(engine.backlog().pageCount(), 0u);
}

}  // namespace
}  // namespace velmira
