#include "sound/vorbis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "sound/decoder_reading.h"
#include "sound/wave.h"
#include "support/sound_fixtures.h"

namespace velmira {
namespace {

using test::memoryFile;
using test::readAll;
using test::sample16;

// Root-mean-square difference between decoded 16-bit samples and the encoder's source.
double rmsError(const std::string& decoded, const std::vector<std::int16_t>& source) {
    double sum = 0.0;
    const std::size_t n = std::min(decoded.size() / 2, source.size());
    for (std::size_t i = 0; i < n; ++i) {
        const double d = sample16(decoded, i) - source[i];
        sum += d * d;
    }
    return n ? std::sqrt(sum / static_cast<double>(n)) : 1e9;
}

TEST(VorbisTest, DecodesToTheEncodedLengthAndCloseToTheSource) {
    struct Case {
        std::uint32_t frames;
        int channels;
        int rate;
    };
    for (const Case& c : {Case{22050, 1, 22050}, Case{10001, 2, 44100}, Case{300, 1, 8000}}) {
        SCOPED_TRACE(testing::Message() << c.frames << " frames, " << c.channels << " ch");
        CVorbis vorbis;
        ASSERT_FALSE(vorbis.open(memoryFile(test::oggVorbisFile(c.frames, c.channels, c.rate))));
        EXPECT_EQ(vorbis.sampleRate(), c.rate);
        EXPECT_EQ(vorbis.channels(), c.channels);
        EXPECT_EQ(vorbis.bitsPerSample(), 16);
        const std::uint32_t bytes = c.frames * static_cast<std::uint32_t>(c.channels) * 2;
        EXPECT_EQ(vorbis.size(), bytes);
        EXPECT_EQ(vorbis.loopSize(), 0u);

        const auto decoded = readAll(vorbis, 1001);
        EXPECT_FALSE(decoded.error);
        ASSERT_EQ(decoded.bytes.size(), bytes);
        const auto source = test::oggVorbisSource(c.frames, c.channels, c.rate, 440.0, 0.5);
        // A sine at half scale has an RMS of about 11600; lossy coding stays far below it.
        EXPECT_LT(rmsError(decoded.bytes, source), 800.0);

        vorbis.rewind();
        EXPECT_TRUE(test::sameBytes(readAll(vorbis, 4096).bytes, decoded.bytes));
    }
}

TEST(VorbisTest, RefusesWhatIsNotAMonoOrStereoVorbisStream) {
    auto fails = [](const std::string& bytes) {
        CVorbis vorbis;
        return vorbis.open(memoryFile(bytes));
    };
    EXPECT_TRUE(fails(""));
    EXPECT_TRUE(fails("OggS"));
    EXPECT_TRUE(fails(test::waveFile({}, test::pcm16Ramp(100, 1))));
    EXPECT_TRUE(fails(test::oggVorbisFile(1000, 3)));
    const std::string good = test::oggVorbisFile(4000);
    for (std::size_t cut : {std::size_t{27}, std::size_t{60}, good.size() / 8}) {
        SCOPED_TRACE(cut);
        EXPECT_TRUE(fails(good.substr(0, cut)));
    }
}

TEST(VorbisTest, DamagedStreamsEndOrFailWithoutStartingOver) {
    // Ten seconds, so that the audio pages are well past the headers.
    const std::uint32_t frames = 220500;
    const std::string good = test::oggVorbisFile(frames, 1, 22050);
    const std::size_t total = frames * 2;

    // Cut after some audio pages: what is there plays, then the end.
    {
        CVorbis vorbis;
        ASSERT_FALSE(vorbis.open(memoryFile(good.substr(0, good.size() * 3 / 4))));
        const auto decoded = readAll(vorbis);
        EXPECT_FALSE(decoded.error);
        EXPECT_GT(decoded.bytes.size(), 0u);
        EXPECT_LT(decoded.bytes.size(), total);
    }
    // Bytes overwritten in the middle (a damaged page is dropped as a gap), or a page's
    // bytes repeated: the decoder never gives more than the stream holds, never goes back to
    // the start, and stays at the end once it is there.
    std::vector<std::string> damaged;
    for (std::size_t at : {good.size() / 3, good.size() / 2, good.size() * 3 / 4}) {
        std::string bytes = good;
        for (std::size_t i = at; i < at + 64; ++i)
            bytes[i] = static_cast<char>(i * 37);
        damaged.push_back(bytes);
        damaged.push_back(good.substr(0, at) + good.substr(at - 500, 500) + good.substr(at));
    }
    const auto whole = [&] {
        CVorbis vorbis;
        EXPECT_FALSE(vorbis.open(memoryFile(good)));
        return readAll(vorbis).bytes;
    }();
    for (std::size_t i = 0; i < damaged.size(); ++i) {
        SCOPED_TRACE(i);
        CVorbis vorbis;
        if (vorbis.open(memoryFile(damaged[i]))) continue;
        const auto decoded = readAll(vorbis, 2048);
        EXPECT_LE(decoded.bytes.size(), total + 8192);
        // What follows the damage is the stream's own continuation, not its beginning again.
        const std::size_t tail = std::min<std::size_t>(decoded.bytes.size(), 4096);
        EXPECT_FALSE(decoded.bytes.substr(decoded.bytes.size() - tail) == whole.substr(0, tail));
        char buffer[256];
        EXPECT_LE(vorbis.read(buffer, sizeof buffer), 0);
        EXPECT_LE(vorbis.read(buffer, sizeof buffer), 0);
    }
}

// A file whose seeks fail once `broken` is set, as when the disk or archive behind an open
// file goes away.
class CBreakingFile : public CMemoryFile {
public:
    using CMemoryFile::CMemoryFile;
    int seek(std::int32_t offset, int origin) override {
        return broken ? -1 : CMemoryFile::seek(offset, origin);
    }
    bool broken = false;
};

TEST(DecodingErrorTest, AnErrorIsReportedUntilTheDecoderIsRewoundNeverHiddenByARestart) {
    const std::string vorbisBytes = test::oggVorbisFile(5000, 1);
    const std::string waveBytes = test::waveFile({}, test::pcm16Ramp(5000, 1));
    for (const bool vorbis : {true, false}) {
        SCOPED_TRACE(vorbis ? "vorbis" : "wave");
        const std::string& bytes = vorbis ? vorbisBytes : waveBytes;
        auto file = std::make_shared<CBreakingFile>(CMemory::copyOf(bytes.data(), bytes.size()));
        std::unique_ptr<ISound> sound;
        if (vorbis)
            sound = std::make_unique<CVorbis>();
        else
            sound = std::make_unique<CWave>();
        ASSERT_FALSE(sound->open(file));
        const std::string whole = readAll(*sound).bytes;
        ASSERT_EQ(whole.size(), 10000u);

        file->broken = true;
        sound->rewind();
        char buffer[512];
        EXPECT_EQ(sound->read(buffer, sizeof buffer), -1);
        EXPECT_EQ(sound->read(buffer, sizeof buffer), -1);

        file->broken = false;
        sound->restart();
        EXPECT_TRUE(test::sameBytes(readAll(*sound, 512).bytes, whole));
    }
}

}  // namespace
}  // namespace velmira
