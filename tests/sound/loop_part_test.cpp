/*
 * Checks how a sound's loop part is found and played. loopPartName turns a file stem ending in
 * "_a" into the matching "_b" name, walking the name by the given charset so that a Shift_JIS
 * trail byte is never taken for an underscore or a folder separator. CWave and CVorbis open the
 * "_b" file beside the "_a" one, from disk or from the same archive. Reading runs the intro
 * straight into the loop part, rewind goes back to the loop part's first byte, and restart goes
 * back to the intro. A loop file whose format differs from the main part's is dropped with one log
 * line, and the main part then loops alone.
 */
#include "sound/loop_part.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "common/charset.h"
#include "fs/archive_builder.h"
#include "fs/archive_format.h"
#include "fs/file.h"
#include "fs/file_command.h"
#include "fs/pack_file.h"
#include "fs/velmira_pack_file.h"
#include "script/scenario_log.h"
#include "sound/decoder_reading.h"
#include "sound/vorbis.h"
#include "sound/wave.h"
#include "support/sound_fixtures.h"
#include "support/temp_dir.h"

namespace velmira {
namespace {

using test::readAll;
using test::TempDir;
using test::WaveFormat;
using test::writeFile;

// Keeps each logged text and drops the level, so a test can count and search what a decoder
// logged.
class CLines : public IScenarioLog {
public:
    void log(int, std::string_view text) override { lines.emplace_back(text); }
    std::vector<std::string> lines;
};

// CFile::open returns true on failure, so a path that cannot be opened gives null here.
std::shared_ptr<CFile> plainFile(const std::string& path) {
    auto file = std::make_shared<CFile>();
    return file->open(path) ? nullptr : file;
}

// Only the last name is looked at, up to its last extension: "x_a.ogg.bak" ends in ".bak", and
// "dir_a/bgm.ogg" has "_a" only in a folder, so both give "". The match is case-sensitive, so
// "bgm_A.ogg" gives "". A bare "_a.wav", or "a_a" with no extension, still counts. An empty result
// means there is no loop part. The extension's case and both kinds of separator are kept as
// written.
TEST(LoopPartNameTest, OnlyAStemEndingInUnderscoreAHasALoopPart) {
    struct Case {
        const char* name;
        int charset;
        const char* expected;
    };
    const Case cases[] = {
        {"bgm_a.ogg", kCharsetShiftJis, "bgm_b.ogg"},
        {"sound\\bgm\\title_a.OGG", kCharsetShiftJis, "sound\\bgm\\title_b.OGG"},
        {"/tmp/x.y/loop_a.wav", kCharsetUtf8, "/tmp/x.y/loop_b.wav"},
        {"mixed/dir\\a_a", kCharsetUtf8, "mixed/dir\\a_b"},
        {"_a.wav", kCharsetUtf8, "_b.wav"},
        {"bgm_b.ogg", kCharsetUtf8, ""},
        {"bgm_A.ogg", kCharsetUtf8, ""},
        {"bgm.ogg", kCharsetUtf8, ""},
        {"a.ogg", kCharsetUtf8, ""},
        {"x_a.ogg.bak", kCharsetUtf8, ""},
        {"dir_a/bgm.ogg", kCharsetUtf8, ""},
        {"dir_a\\", kCharsetUtf8, ""},
        {"", kCharsetUtf8, ""},
        // 0x81 0x5F is one Shift_JIS character: its trail byte is no underscore.
        {"\x81_a.ogg", kCharsetShiftJis, ""},
        {"\x81_a.ogg", kCharsetUtf8, "\x81_b.ogg"},
        // 0x95 0x5C is one Shift_JIS character: its trail byte is no folder separator.
        {"\x95\\_a.ogg", kCharsetShiftJis, "\x95\\_b.ogg"},
        {"\x95\\a.ogg", kCharsetShiftJis, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(loopPartName(c.name, c.charset), c.expected);
    }
}

// The intro is 200 bytes (three 64-byte reads and 8 more) and the loop part is 100. The two ramps
// start from different values, so a byte from the wrong part fails sameBytes.
class LoopPartTest : public ::testing::Test {
protected:
    TempDir dir;
    const std::string intro = test::pcm16Ramp(100, 1, 0);
    const std::string loop = test::pcm16Ramp(50, 1, 10000);
};

TEST_F(LoopPartTest, WaveIntroPlaysOnceThenTheLoopPartRepeats) {
    writeFile(dir / "bgm_a.wav", test::waveFile({}, intro));
    writeFile(dir / "bgm_b.wav", test::waveFile({}, loop));
    CWave wave;
    ASSERT_FALSE(wave.open(plainFile(dir / "bgm_a.wav")));
    // size() counts the main part only; the loop part's length is reported separately by
    // loopSize().
    EXPECT_EQ(wave.size(), intro.size());
    EXPECT_EQ(wave.loopSize(), loop.size());

    // 64-byte pieces: the fourth read takes the intro's last 8 bytes and the loop's first 56.
    EXPECT_TRUE(test::sameBytes(readAll(wave, 64).bytes, intro + loop));
    // One pass carries the decoder across into the loop part.
    EXPECT_TRUE(wave.inLoopPart());
    // rewind jumps to the loop part's first byte, not to the intro, so a looping player hears the
    // intro only once.
    wave.rewind();
    EXPECT_TRUE(test::sameBytes(readAll(wave, 64).bytes, loop));
    wave.rewind();
    // A 1000-byte piece takes the whole 100-byte loop part in one read.
    EXPECT_TRUE(test::sameBytes(readAll(wave, 1000).bytes, loop));

    // Played again from the start, the intro is heard again, and the loop part from its
    // first sample even when it was left in the middle.
    wave.rewind();
    char buffer[30];
    ASSERT_EQ(wave.read(buffer, 30), 30);
    // restart goes back to the intro and also resets the loop part, so the 30 bytes read mid-loop
    // do not carry over.
    wave.restart();
    EXPECT_FALSE(wave.inLoopPart());
    const auto again = readAll(wave, 1000);
    EXPECT_TRUE(test::sameBytes(again.bytes, intro + loop));
    EXPECT_EQ(again.calls, 2);  // one read spans both parts, the next gives 0
}

// size() of 6000u*4 shows 4 bytes a frame, so the intro decodes to 24000 bytes and the loop part
// to 16000.
TEST_F(LoopPartTest, VorbisIntroPlaysOnceThenTheLoopPartRepeats) {
    // A silent intro and a loud loop part, so each can be told from the other.
    writeFile(dir / "bgm_a.ogg", test::oggVorbisFile(6000, 2, 22050, 440.0, 0.0));
    writeFile(dir / "bgm_b.ogg", test::oggVorbisFile(4000, 2, 22050, 440.0, 0.5));
    CVorbis vorbis;
    ASSERT_FALSE(vorbis.open(plainFile(dir / "bgm_a.ogg")));
    EXPECT_EQ(vorbis.size(), 6000u * 4);
    EXPECT_EQ(vorbis.loopSize(), 4000u * 4);

    // Mean absolute value over `count` 16-bit samples from sample index `from`. These are samples,
    // not frames, so the stereo intro covers samples 0 to 11999 and the loop part covers 12000 to
    // 19999.
    auto loudness = [](const std::string& bytes, std::size_t from, std::size_t count) {
        double sum = 0.0;
        for (std::size_t i = from; i < from + count; ++i)
            sum += std::abs(test::sample16(bytes, i));
        return sum / static_cast<double>(count);
    };
    const auto first = readAll(vorbis, 3000);
    ASSERT_EQ(first.bytes.size(), 10000u * 4);
    // The quiet window stops 1000 samples short of the joint, and the loud one starts 1000 samples
    // past it.
    EXPECT_LT(loudness(first.bytes, 0, 11000), 50.0);
    EXPECT_GT(loudness(first.bytes, 13000, 6000), 5000.0);

    vorbis.rewind();
    const auto looped = readAll(vorbis, 3000);
    ASSERT_EQ(looped.bytes.size(), 4000u * 4);
    // After rewind, the loop part decodes to exactly the bytes it gave after the intro, from byte
    // 24000 on.
    EXPECT_TRUE(test::sameBytes(looped.bytes, first.bytes.substr(6000 * 4)));

    vorbis.restart();
    // restart gives all 40000 bytes again, identical to the first pass.
    EXPECT_TRUE(test::sameBytes(readAll(vorbis, 3000).bytes, first.bytes));
}

// Each case pairs a default-format "se_a.wav" with a different "se_b.wav". A mismatch in rate,
// channels or bits is logged once, naming the loop file. A missing file, unreadable data or
// another codec under a .wav name is dropped silently.
TEST_F(LoopPartTest, WithoutAUsableLoopPartTheMainPartIsAlone) {
    WaveFormat stereo;
    stereo.channels = 2;
    WaveFormat otherRate;
    otherRate.sampleRate = 44100;
    WaveFormat eightBit;
    eightBit.bitsPerSample = 8;
    struct Case {
        const char* name;
        std::string loopFile;  // empty: none
        bool logged;
    };
    const Case cases[] = {
        {"missing", "", false},
        {"not a sound", "RIFF....WAVEjunk", false},
        {"other rate", test::waveFile(otherRate, loop), true},
        {"stereo", test::waveFile(stereo, loop), true},
        {"8-bit", test::waveFile(eightBit, loop), true},
        {"Ogg Vorbis under a .wav name", test::oggVorbisFile(1000), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removed first, so that a loop file written for the case before cannot be found by this
        // one.
        std::filesystem::remove(dir / "se_b.wav");
        writeFile(dir / "se_a.wav", test::waveFile({}, intro));
        if (!c.loopFile.empty()) writeFile(dir / "se_b.wav", c.loopFile);
        CLines log;
        CWave wave;
        wave.setLog(&log);
        ASSERT_FALSE(wave.open(plainFile(dir / "se_a.wav")));
        // A rejected loop part leaves loopSize at 0, and rewind then starts the main part over.
        EXPECT_EQ(wave.loopSize(), 0u);
        EXPECT_TRUE(test::sameBytes(readAll(wave, 64).bytes, intro));
        // Looping repeats the whole file.
        wave.rewind();
        EXPECT_TRUE(test::sameBytes(readAll(wave, 64).bytes, intro));
        EXPECT_EQ(log.lines.size(), c.logged ? 1u : 0u);
        if (c.logged && !log.lines.empty()) {
            EXPECT_NE(log.lines[0].find("se_b.wav"), std::string::npos);
        }
    }
}

// The pack lookup depends on global state: the working directory, the root archive name, the index
// key and the archive caches. All of them are set here, and the directory is put back at the end.
TEST_F(LoopPartTest, TheLoopPartOfAnArchiveEntryIsFoundInTheSameArchive) {
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    setRootArchiveName("root.pfs");
    resetPackIndexKey();
    clearArchiveCaches();

    CArchiveBuilder builder;
    builder.addBytes("theme_a.wav", test::waveFile({}, intro));
    builder.addBytes("theme_b.wav", test::waveFile({}, loop));
    const auto archive = builder.build();
    ASSERT_TRUE(archive);
    // Written as bgm.pfs, so the folder part "bgm" of each name below opens this archive, and the
    // loop part "theme_b.wav" is found in the same archive.
    writeFile(dir / "bgm.pfs", *archive);

    // Both separators must reach the same entry.
    for (const char* name : {"bgm\\theme_a.wav", "bgm/theme_a.wav"}) {
        SCOPED_TRACE(name);
        auto file = std::make_shared<CVelmiraPackFile>();
        ASSERT_FALSE(file->open(name));
        CWave wave;
        ASSERT_FALSE(wave.open(file));
        EXPECT_EQ(wave.loopSize(), loop.size());
        EXPECT_TRUE(test::sameBytes(readAll(wave, 96).bytes, intro + loop));
        wave.rewind();
        EXPECT_TRUE(test::sameBytes(readAll(wave, 96).bytes, loop));
    }

    // Clearing the caches again keeps this archive's cached entries away from later tests.
    clearArchiveCaches();
    std::filesystem::current_path(previous);
}

}  // namespace
}  // namespace velmira
