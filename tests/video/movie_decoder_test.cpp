// The movie reader on movies encoded by the test: pictures on time, the sound's samples, and
// the end.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "support/movie_fixtures.h"
#include "support/temp_dir.h"
#include "video/movie_decoder.h"

extern "C" {
#include <libavutil/frame.h>
}

namespace velmira {
namespace {

TEST(MovieDecoder, PicturesFollowTheirTimesAndTheSoundComesOutWhole) {
    test::TempDir dir;
    test::MovieSpec spec;
    // 25 frames per second makes each frame last 40 ms, and the 20 colours last 800 ms.
    spec.framesPerSecond = 25;
    spec.colours.assign(10, 0xFF0000);
    spec.colours.insert(spec.colours.end(), 10, 0x0000FF);
    const std::string path = dir.path() + "/op.avi";
    // writeMovie and open both return false when they succeed.
    ASSERT_FALSE(test::writeMovie(path, spec));

    CMovieDecoder decoder;
    std::string error;
    ASSERT_FALSE(decoder.open(path, 44100, error)) << error;
    EXPECT_TRUE(decoder.hasVideo());
    EXPECT_TRUE(decoder.hasAudio());
    EXPECT_EQ(decoder.audioChannels(), 1);
    EXPECT_EQ(decoder.width(), 64);
    EXPECT_EQ(decoder.height(), 48);

    EXPECT_TRUE(decoder.advanceTo(0));
    ASSERT_NE(decoder.picture(), nullptr);
    const std::int64_t first = decoder.picture()->best_effort_timestamp;
    // At 39 ms the first picture is still current, so advanceTo returns false. At 40 ms it moves
    // on to the picture whose timestamp is one step later.
    EXPECT_FALSE(decoder.advanceTo(39));
    EXPECT_TRUE(decoder.advanceTo(40));
    EXPECT_EQ(decoder.picture()->best_effort_timestamp, first + 1);
    EXPECT_TRUE(decoder.advanceTo(790));
    EXPECT_FALSE(decoder.videoEnded(790));
    // The video ends at 800 ms, which is 20 frames of 40 ms.
    EXPECT_TRUE(decoder.videoEnded(800));

    std::vector<std::int16_t> samples(50000);
    const std::size_t bytes =
        decoder.readAudio(reinterpret_cast<std::uint8_t*>(samples.data()), samples.size() * 2);
    // 35280 mono 16-bit samples at 44100 Hz come to 0.8 s, matching the picture length. Every
    // sample is the constant 8000.
    EXPECT_EQ(bytes, 35280u * 2);
    samples.resize(bytes / 2);
    for (std::int16_t v : samples)
        ASSERT_EQ(v, 8000);
    EXPECT_TRUE(decoder.audioEnded());
}

}  // namespace
}  // namespace velmira
