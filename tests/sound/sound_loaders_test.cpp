/*
 * Checks CSoundLoaders, which hands a file to its loaders in turn and returns the decoder from the
 * first one that reads it. The choice follows the bytes, not the name or the loaders' order, and
 * each try starts from byte 0 wherever the file was left. When nothing reads the file, the result
 * is null and the file stays open with the caller. add skips duplicates and null, and the
 * extensions are listed in the order the loaders were added.
 */
#include "sound/sound_loaders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sound/decoder_reading.h"
#include "sound/vorbis.h"
#include "sound/wave.h"
#include "support/sound_fixtures.h"

namespace velmira {
namespace {

using test::memoryFile;

TEST(SoundLoadersTest, TheContentPicksTheDecoderWhateverTheName) {
    const std::string wave = test::waveFile({}, test::pcm16Ramp(100, 1));
    const std::string vorbis = test::oggVorbisFile(1000);

    CSoundLoaders vorbisFirst;
    vorbisFirst.add(std::make_shared<CVorbisLoader>());
    vorbisFirst.add(std::make_shared<CWaveLoader>());
    // Both the global registry and a set that tries Vorbis first must pick the same decoders for
    // every name, including a name with no extension.
    for (const CSoundLoaders* loaders : {&soundLoaders(), &vorbisFirst}) {
        for (const char* name : {"x.wav", "x.ogg", "x"}) {
            SCOPED_TRACE(name);
            // The file is handed over somewhere in the middle: each try starts at byte 0.
            auto waveFile = memoryFile(wave, name);
            waveFile->seek(17, 0);
            const auto a = loaders->load(waveFile);
            EXPECT_NE(dynamic_cast<CWave*>(a.get()), nullptr);
            auto vorbisFile = memoryFile(vorbis, name);
            vorbisFile->seek(5, 0);
            const auto b = loaders->load(vorbisFile);
            ASSERT_NE(dynamic_cast<CVorbis*>(b.get()), nullptr);
            // The 1000 frames of this file decode to 2000 bytes.
            EXPECT_EQ(test::readAll(*b).bytes.size(), 2000u);
        }
    }
}

// Empty data, a bare "RIFF", junk and a 24-bit wave all give null.
TEST(SoundLoadersTest, NothingLoadsWhatNoDecoderReads) {
    test::WaveFormat deep;
    deep.bitsPerSample = 24;
    for (const std::string& bytes : {std::string(), std::string("RIFF"), std::string(4096, 'x'),
                                     test::waveFile(deep, std::string(30, 0))}) {
        auto file = memoryFile(bytes, "bad.wav");
        EXPECT_EQ(soundLoaders().load(file), nullptr);
        // The caller still holds the file and closes it.
        EXPECT_TRUE(file->isOpen());
    }
    // A null file, an unopened CFile and a set with no loaders also give null.
    EXPECT_EQ(soundLoaders().load(nullptr), nullptr);
    EXPECT_EQ(soundLoaders().load(std::make_shared<CFile>()), nullptr);
    EXPECT_EQ(CSoundLoaders().load(memoryFile(test::waveFile({}, "ab"))), nullptr);
}

TEST(SoundLoadersTest, ListsEachLoaderOnceInOrder) {
    auto wave = std::make_shared<CWaveLoader>();
    CSoundLoaders loaders;
    loaders.add(wave);
    loaders.add(std::make_shared<CVorbisLoader>());
    loaders.add(wave);
    loaders.add(nullptr);
    // Adding the same loader twice and adding null leave only two loaders.
    EXPECT_EQ(loaders.loaders().size(), 2u);
    std::vector<std::string> extensions;
    loaders.extensions(extensions);
    // Each loader gives its extension in lower case and then upper case, in the order the loaders
    // were added.
    EXPECT_EQ(extensions, (std::vector<std::string>{"wav", "WAV", "ogg", "OGG"}));

    std::vector<std::string> global;
    soundLoaders().extensions(global);
    // The global registry holds the wave and Vorbis loaders in this same order.
    EXPECT_EQ(global, extensions);
    loaders.clear();
    EXPECT_TRUE(loaders.loaders().empty());
}

}  // namespace
}  // namespace velmira
