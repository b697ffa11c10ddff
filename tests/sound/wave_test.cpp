#include "sound/wave.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sound/decoder_reading.h"
#include "support/sound_fixtures.h"

namespace velmira {
namespace {

using test::memoryFile;
using test::readAll;
using test::WaveChunk;
using test::WaveFormat;

TEST(WaveTest, OpensPastOtherChunksAndReadsTheSamplesExactly) {
    struct Case {
        const char* name;
        WaveFormat format;
        std::string pcm;
    };
    WaveFormat withLists;
    withLists.beforeFormat = {{"LIST", std::string(26, 'i')}};
    withLists.beforeData = {{"LIST", "INFOISFT\x04\0\0\0abc"}};
    withLists.afterData = {{"cue ", std::string(12, 'c')}};
    WaveFormat oddChunks;
    oddChunks.channels = 2;
    // A chunk of odd length is followed by a pad byte; the next header starts after it.
    oddChunks.beforeFormat = {{"junk", "abc"}};
    oddChunks.beforeData = {{"fact", "x"}, {"LIST", "12345"}};
    WaveFormat longFormat;
    longFormat.sampleRate = 44100;
    longFormat.formatExtra = std::string("\0\0\x01", 3);  // 19-byte body with a pad byte
    WaveFormat eightBit;
    eightBit.bitsPerSample = 8;
    eightBit.channels = 2;
    eightBit.sampleRate = 11025;
    const std::vector<Case> cases = {
        {"plain", WaveFormat{}, test::pcm16Ramp(1000, 1, -500)},
        {"LIST before fmt and before data", withLists, test::pcm16Ramp(777, 1, 3)},
        {"odd-length chunks", oddChunks, test::pcm16Ramp(500, 2, 100)},
        {"format chunk longer than 16", longFormat, test::pcm16Ramp(64, 1)},
        {"8-bit stereo", eightBit, test::pcm8Ramp(301, 2, 0x80)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CWave wave;
        ASSERT_FALSE(wave.open(memoryFile(test::waveFile(c.format, c.pcm))));
        EXPECT_EQ(wave.sampleRate(), static_cast<std::int32_t>(c.format.sampleRate));
        EXPECT_EQ(wave.channels(), c.format.channels);
        EXPECT_EQ(wave.bitsPerSample(), c.format.bitsPerSample);
        EXPECT_EQ(wave.size(), c.pcm.size());
        EXPECT_EQ(wave.loopSize(), 0u);
        // Odd piece sizes: every read is cut to whole frames.
        const auto first = readAll(wave, 333);
        EXPECT_FALSE(first.error);
        EXPECT_TRUE(test::sameBytes(first.bytes, c.pcm));
        wave.rewind();
        EXPECT_TRUE(test::sameBytes(readAll(wave, 4096).bytes, c.pcm));
    }
}

TEST(WaveTest, ReadsWholeFramesOnly) {
    WaveFormat format;
    format.channels = 2;
    CWave wave;
    ASSERT_FALSE(wave.open(memoryFile(test::waveFile(format, test::pcm16Ramp(10, 2)))));
    char buffer[64];
    EXPECT_EQ(wave.read(buffer, 3), 0);
    EXPECT_EQ(wave.read(buffer, 7), 4);
    EXPECT_EQ(wave.read(buffer, 39), 36);
    // 40 bytes in all: what is left is less than was asked.
    EXPECT_EQ(wave.read(buffer, 64), 0);
}

TEST(WaveTest, RefusesFormatsItCannotPlay) {
    struct Case {
        const char* name;
        WaveFormat format;
    };
    std::vector<Case> cases;
    auto add = [&](const char* name, auto change) {
        WaveFormat f;
        change(f);
        cases.push_back({name, f});
    };
    add("24-bit", [](WaveFormat& f) { f.bitsPerSample = 24; });
    add("24-bit stereo", [](WaveFormat& f) { f.bitsPerSample = 24, f.channels = 2; });
    add("32-bit", [](WaveFormat& f) { f.bitsPerSample = 32; });
    add("4 channels", [](WaveFormat& f) { f.channels = 4; });
    add("no channels", [](WaveFormat& f) { f.channels = 0; });
    add("IEEE float tag", [](WaveFormat& f) { f.formatTag = 3; });
    add("extensible tag", [](WaveFormat& f) { f.formatTag = 0xFFFE; });
    add("ADPCM tag", [](WaveFormat& f) { f.formatTag = 2; });
    add("block align too big", [](WaveFormat& f) { f.blockAlign = 4; });
    add("block align 0", [](WaveFormat& f) { f.blockAlign = 0; });
    add("bytes per second off", [](WaveFormat& f) { f.bytesPerSecond = 44101; });
    add("sample rate 0", [](WaveFormat& f) { f.sampleRate = 0; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CWave wave;
        EXPECT_TRUE(wave.open(memoryFile(test::waveFile(c.format, test::pcm16Ramp(100, 1)))));
    }
}

TEST(WaveTest, DamagedFilesFailOrReadShort) {
    const WaveFormat format;
    const std::string pcm = test::pcm16Ramp(1000, 1);
    const std::string good = test::waveFile(format, pcm);
    // Header: 12 bytes of RIFF, 24 of "fmt ", 8 of the "data" header.
    const std::size_t dataStart = 44;

    auto fails = [](const std::string& bytes) {
        CWave wave;
        return wave.open(memoryFile(bytes));
    };
    EXPECT_TRUE(fails(""));
    EXPECT_TRUE(fails("RIFF"));
    EXPECT_TRUE(fails(std::string(200, '\0')));
    EXPECT_TRUE(fails("RIFX" + good.substr(4)));
    EXPECT_TRUE(fails(good.substr(0, 8) + "AVI " + good.substr(12)));
    for (std::size_t cut : {12u, 20u, 30u, 36u, 40u, 43u}) {
        SCOPED_TRACE(cut);
        EXPECT_TRUE(fails(good.substr(0, cut)));
    }
    // A "fmt " chunk that says it is shorter than the format fields.
    std::string shortFormat = good;
    shortFormat[16] = 14;
    EXPECT_TRUE(fails(shortFormat));
    // A chunk length that sends the walk past the end, or past 2 GiB.
    WaveFormat hugeChunk;
    hugeChunk.beforeFormat = {{"LIST", "abcd"}};
    std::string huge = test::waveFile(hugeChunk, pcm);
    huge[16] = huge[17] = huge[18] = huge[19] = '\xFF';
    EXPECT_TRUE(fails(huge));
    huge[16] = huge[17] = huge[19] = '\0';
    huge[18] = '\x10';
    EXPECT_TRUE(fails(huge));

    // Cut inside the samples: the data length is cut to the whole frames there.
    CWave cut;
    ASSERT_FALSE(cut.open(memoryFile(good.substr(0, dataStart + 301))));
    EXPECT_EQ(cut.size(), 300u);
    EXPECT_TRUE(test::sameBytes(readAll(cut, 128).bytes, pcm.substr(0, 300)));

    // A data length past the end (never filled in): what is there plays.
    WaveFormat unfinished;
    unfinished.dataLength = 0xFFFFFFFF;
    CWave open;
    ASSERT_FALSE(open.open(memoryFile(test::waveFile(unfinished, pcm))));
    EXPECT_EQ(open.size(), pcm.size());
    EXPECT_TRUE(test::sameBytes(readAll(open).bytes, pcm));
}

TEST(WaveTest, AFailedOpenLeavesTheFileOpenForTheNextDecoder) {
    auto file = memoryFile("OggS and more bytes than a header");
    CWave wave;
    EXPECT_TRUE(wave.open(file));
    EXPECT_TRUE(file->isOpen());
    wave.close();
    EXPECT_TRUE(file->isOpen());

    // An opened decoder owns its file and closes it.
    auto good = memoryFile(test::waveFile({}, test::pcm16Ramp(10, 1)));
    {
        CWave owner;
        ASSERT_FALSE(owner.open(good));
    }
    EXPECT_FALSE(good->isOpen());
}

}  // namespace
}  // namespace velmira
