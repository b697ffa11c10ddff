// The sound managers and the sound tags against players that record what they are told.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "display/tween_registry.h"
#include "engine/tag_log.h"
#include "script/script_block.h"
#include "sound/sound.h"
#include "sound/sound_manager.h"
#include "sound/sound_player.h"
#include "sound/sound_tags.h"
#include "value/variables.h"

namespace velmira {
namespace {

// Records what the managers ask of it. status is 0 when stopped, 1 for a once-only sound and 2 for
// a looping one. play counts and changes status only from the stopped state, so playing a running
// sound again is ignored. open always succeeds.
class FakePlayer : public ISoundPlayer {
public:
    bool open(std::shared_ptr<ISound>, std::int32_t buffer) override {
        bufferMs = buffer;
        opened = true;
        return false;
    }
    void close() override { opened = false; }
    void update() override {}
    bool play(bool loop) override {
        if (status_ == 0) ++plays;
        if (status_ == 0) status_ = loop ? 2 : 1;
        return false;
    }
    void stop() override { status_ = 0; }
    std::int32_t status() const override { return status_; }
    // A fixed start tick while playing, and 0 when stopped.
    std::uint32_t playStartTick() const override { return status_ ? 100 : 0; }
    // Alive only while open and not stopped, so end() makes the sound look played out.
    bool isAlive() const override { return opened && status_ != 0; }
    std::int32_t volume() const override { return volume_; }
    std::int32_t pan() const override { return pan_; }
    const FinishHandler& finishHandler() const override { return finish_; }
    void setVolume(std::int32_t v) override { volume_ = v; }
    void setPan(std::int32_t p) override { pan_ = p; }
    void setFinishHandler(FinishHandler h) override { finish_ = std::move(h); }
    void clearFinishHandler() override { finish_ = nullptr; }

    // The sound ends by itself (a once-only sound played out).
    void end() { status_ = 0; }

    bool opened = false;
    std::int32_t bufferMs = 0;
    int plays = 0;

private:
    std::int32_t status_ = 0;
    // Starts at -1, so a volume that was never set can be told apart from 0.
    std::int32_t volume_ = -1;
    std::int32_t pan_ = 0;
    FinishHandler finish_;
};

// Lines read "level [tag] message", so tests can search for a tag's name and the message text.
class RecordingTagLog : public ITagLog {
public:
    void log(int level, std::string_view text) override {
        lines.push_back(std::to_string(level) + " " + std::string(text));
    }
    void logTag(int level, const CScriptBlock& tag, std::string_view message) override {
        lines.push_back(std::to_string(level) + " [" + tag.name + "] " + std::string(message));
    }
    std::vector<std::string> lines;
};

// The engine as the sound tags see it: a frame clock for the fades, players by file name
// (a name starting with "missing" cannot be opened).
class SoundTagsTest : public ::testing::Test, public ISoundTagHost {
protected:
    // Both managers share the tween registry, the player factory and the group. Every created
    // player is kept in players, so its size counts the players made. File names starting with
    // "missing" fail to open, and every other name gets the same Silence. Both master volumes
    // start at 1000, and one frame applies them.
    SoundTagsTest() {
        CSoundManager::Services services;
        services.tweens = &tweens;
        services.createPlayer = [this] {
            auto player = std::make_shared<FakePlayer>();
            players.push_back(player);
            return player;
        };
        services.openSound = [](const std::string& file) -> std::shared_ptr<ISound> {
            if (file.rfind("missing", 0) == 0) return nullptr;
            // One Silence serves every file; it is made on the first call and reused after that.
            static std::shared_ptr<ISound> placeholder = std::make_shared<Silence>();
            return placeholder;
        };
        bgm_ = std::make_unique<CSoundManager>(services);
        se_ = std::make_unique<CSoundManager>(services);
        // The group lists both managers, and each of them is handed the group through setGroup.
        group = {bgm_.get(), se_.get()};
        bgm_->setGroup(&group);
        se_->setGroup(&group);
        vars.setInt("s.bgmvol", 1000);
        vars.setInt("s.sevol", 1000);
        frame(1);
    }

    ITagLog& tagLog() override { return log; }
    CVariables& variables() override { return vars; }
    CSoundManager& bgm() override { return *bgm_; }
    CSoundManager& se() override { return *se_; }
    CSoundState& soundState() override { return state; }
    bool isSkipping() override { return skipping; }
    bool isDebugSkipping() override { return false; }
    void recordVoice(const CScriptBlock& tag) override { page.push_back(tag.name); }

    // A decoder that never gives bytes and reports 44100 Hz, 16-bit stereo with size 0; the fake
    // players never read from it.
    struct Silence : ISound {
        bool open(std::shared_ptr<CFile>) override { return false; }
        void close() override {}
        std::int32_t read(void*, std::int32_t) override { return 0; }
        void rewind() override {}
        void restart() override {}
        std::int32_t sampleRate() const override { return 44100; }
        std::int32_t bitsPerSample() const override { return 16; }
        std::int32_t channels() const override { return 2; }
        std::uint32_t size() const override { return 0; }
        std::uint32_t loopSize() const override { return 0; }
    };

    // Every tag gets line number 1, and its attributes are set in the order given.
    static CScriptBlock tag(std::string name,
                            std::vector<std::pair<std::string, std::string>> attributes = {}) {
        CScriptBlock block(std::move(name), 1);
        for (auto& [key, value] : attributes)
            block.setAttribute(key, value);
        return block;
    }

    // One frame at `now` ms: the fades advance, the volume variables apply.
    void frame(std::uint32_t now) {
        // Tweens advance before volumes apply, so a fade's gain for this frame reaches the players
        // in the same frame.
        tweens.advanceTweens(now);
        applySoundVolumes(*this);
    }

    // find() is used without a check, so the id must name a sound the manager still holds; the
    // cast holds because createPlayer makes only FakePlayer.
    FakePlayer& bgmPlayer() { return playerOf(*bgm_, state.currentBgm); }
    FakePlayer& channelPlayer(const std::string& channel) {
        // at() throws for a channel that was never played, which fails the test.
        return playerOf(*se_, state.channels.at(channel));
    }
    static FakePlayer& playerOf(CSoundManager& manager, std::int32_t id) {
        return static_cast<FakePlayer&>(manager.find(id)->player());
    }

    CTweenRegistry tweens;
    CVariables vars;
    RecordingTagLog log;
    CSoundState state;
    bool skipping = false;
    std::vector<std::string> page;
    std::vector<std::shared_ptr<FakePlayer>> players;
    std::vector<CSoundManager*> group;
    std::unique_ptr<CSoundManager> bgm_;
    std::unique_ptr<CSoundManager> se_;
};

// splay and sfadein loop unless loop is 0, seplay plays once unless loop is 1, and voice plays
// once by default.
TEST_F(SoundTagsTest, LoopAttributeDecidesHowOftenASoundPlays) {
    struct Case {
        const char* tagName;
        std::vector<std::pair<std::string, std::string>> attributes;
        std::int32_t status;
    };
    const std::vector<Case> cases = {
        {"splay", {{"file", "a.ogg"}}, 2},
        {"splay", {{"file", "a.ogg"}, {"loop", "0"}}, 1},
        {"sfadein", {{"file", "a.ogg"}, {"loop", "1"}}, 2},
        {"seplay", {{"id", "1"}, {"file", "b.wav"}}, 1},
        {"seplay", {{"id", "1"}, {"file", "b.wav"}, {"loop", "1"}}, 2},
        {"voice", {{"id", "v"}, {"file", "v.ogg"}}, 1},
    };
    for (const Case& c : cases) {
        const CScriptBlock t = tag(c.tagName, c.attributes);
        if (t.name == "splay" || t.name == "sfadein")
            splayTag(t, false, *this);
        else if (t.name == "seplay")
            seplayTag(t, false, *this);
        else
            voiceTag(t, false, *this);
        // Channel sounds live in the se manager under state.channels[id], and music lives in the
        // bgm manager under state.currentBgm.
        const std::int32_t id =
            t.hasAttribute("id") ? state.channels.at(t.attribute("id")) : state.currentBgm;
        CSoundManager& manager = t.hasAttribute("id") ? *se_ : *bgm_;
        EXPECT_EQ(manager.find(id)->player().status(), c.status) << c.tagName;
    }
}

// The volume is master × tag gain / 1000: s.bgmvol 500 with gain 500 gives 500 · 500 / 1000 = 250,
// and gain 1000 gives 500 again.
TEST_F(SoundTagsTest, VolumeIsMasterTimesEveryGain) {
    vars.setInt("s.bgmvol", 500);
    splayTag(tag("splay", {{"file", "a.ogg"}}), false, *this);
    frame(20);
    EXPECT_EQ(bgmPlayer().volume(), 500);
    sfadeTag(tag("sfade", {{"gain", "500"}, {"time", "0"}}), false, *this);
    EXPECT_EQ(bgmPlayer().volume(), 250);
    // A fade of the tag gain steps the volume every frame and ends on its value.
    sfadeTag(tag("sfade", {{"gain", "1000"}, {"time", "100"}}), false, *this);
    // The frames at 40 ms and 90 ms land inside the 100 ms fade, and the frame at 200 ms lands
    // after it ends.
    frame(40);
    frame(90);
    EXPECT_GT(bgmPlayer().volume(), 250);
    EXPECT_LT(bgmPlayer().volume(), 500);
    frame(200);
    EXPECT_EQ(bgmPlayer().volume(), 500);
    // The saved music tag follows the gain.
    ASSERT_TRUE(state.bgmTag);
    EXPECT_EQ(state.bgmTag->attribute("gain"), "1000");
}

TEST_F(SoundTagsTest, CrossFadeFadesBothTracksAndPlayCutsThem) {
    splayTag(tag("splay", {{"file", "a.ogg"}}), false, *this);
    FakePlayer& first = bgmPlayer();
    frame(20);
    // sxfade makes the new track current and keeps the old one as the partner while both fade.
    sxfadeTag(tag("sxfade", {{"file", "b.ogg"}, {"time", "2000"}}), false, *this);
    FakePlayer& second = bgmPlayer();
    EXPECT_EQ(state.partnerBgm != 0, true);
    frame(40);
    // 1040 ms is about halfway through the 2000 ms fade, so both volumes sit strictly between 0
    // and 1000 and the old track still loops.
    frame(1040);
    EXPECT_GT(first.volume(), 0);
    EXPECT_LT(first.volume(), 1000);
    EXPECT_GT(second.volume(), 0);
    EXPECT_LT(second.volume(), 1000);
    EXPECT_EQ(first.status(), 2);
    // A new track during the cross-fade cuts both at once.
    splayTag(tag("splay", {{"file", "c.ogg"}}), false, *this);
    EXPECT_EQ(first.status(), 0);
    EXPECT_EQ(second.status(), 0);
    // Cutting the cross-fade also clears the partner.
    EXPECT_EQ(state.partnerBgm, 0);
    EXPECT_EQ(bgmPlayer().status(), 2);
}

TEST_F(SoundTagsTest, FadeOutStopsTheSoundWhenTheFadeEnds) {
    splayTag(tag("splay", {{"file", "a.ogg"}}), false, *this);
    FakePlayer& player = bgmPlayer();
    frame(20);
    // sstopTag handles the sfadeout tag here. With a time given, the sound keeps playing at a
    // falling volume and stops only once the 500 ms have run out.
    sstopTag(tag("sfadeout", {{"time", "500"}}), false, *this);
    frame(40);
    frame(300);
    EXPECT_EQ(player.status(), 2);
    EXPECT_LT(player.volume(), 1000);
    frame(600);
    EXPECT_EQ(player.status(), 0);
    // Stopping the music this way also clears the looping-music flag.
    EXPECT_FALSE(state.loopingBgm);
}

// s.segain.<id> is a per-channel gain that applySoundVolumes applies to every sound on that
// channel, once-only or looping.
TEST_F(SoundTagsTest, ChannelGainReachesSoundsPlayedOnceToo) {
    seplayTag(tag("seplay", {{"id", "1"}, {"file", "b.wav"}}), false, *this);
    seplayTag(tag("seplay", {{"id", "2"}, {"file", "c.wav"}, {"loop", "1"}}), false, *this);
    EXPECT_EQ(channelPlayer("1").volume(), 1000);
    vars.setInt("s.segain.1", 0);
    vars.setInt("s.segain.2", 300);
    frame(20);
    EXPECT_EQ(channelPlayer("1").volume(), 0);
    EXPECT_EQ(channelPlayer("2").volume(), 300);
    // A sound started later on the channel takes the gain at once.
    seplayTag(tag("seplay", {{"id", "1"}, {"file", "d.wav"}, {"gain", "500"}}), false, *this);
    // Tag gain 500 times channel gain 0 gives 0.
    EXPECT_EQ(channelPlayer("1").volume(), 0);
    vars.setInt("s.segain.1", 500);
    frame(40);
    // 1000 · 500 / 1000 · 500 / 1000 = 250.
    EXPECT_EQ(channelPlayer("1").volume(), 250);
}

TEST_F(SoundTagsTest, SkippableSoundsAreLeftOutWhileSkipping) {
    seplayTag(tag("seplay", {{"id", "v"}, {"file", "x.ogg"}}), false, *this);
    FakePlayer& earlier = channelPlayer("v");
    skipping = true;
    seplayTag(tag("seplay", {{"id", "v"}, {"file", "y.ogg"}, {"skippable", "1"}}), false, *this);
    // The channel's earlier sound stops, and nothing new plays.
    EXPECT_EQ(earlier.status(), 0);
    // No second player was created.
    EXPECT_EQ(players.size(), 1u);
    // With skippable at 0, the sound plays even while skipping.
    seplayTag(tag("seplay", {{"id", "v"}, {"file", "y.ogg"}, {"skippable", "0"}}), false, *this);
    EXPECT_EQ(players.size(), 2u);
}

TEST_F(SoundTagsTest, SaveRecordsFollowTheTags) {
    seplayTag(tag("seplay", {{"id", "a"}, {"file", "x.ogg"}, {"loop", "1"}}), false, *this);
    // sefade and sepan rewrite the gain and pan attributes of the saved seplay tag, and sepan also
    // reaches the player.
    sefadeTag(tag("sefade", {{"id", "a"}, {"gain", "400"}}), false, *this);
    sepanTag(tag("sepan", {{"id", "a"}, {"pan", "-200"}}), false, *this);
    ASSERT_EQ(state.seTags.count("a"), 1u);
    EXPECT_EQ(state.seTags.at("a").attribute("gain"), "400");
    EXPECT_EQ(state.seTags.at("a").attribute("pan"), "-200");
    EXPECT_EQ(channelPlayer("a").pan(), -200);
    // Once-only on the same channel drops the record; so does a stop.
    seplayTag(tag("seplay", {{"id", "a"}, {"file", "x.ogg"}}), false, *this);
    EXPECT_EQ(state.seTags.count("a"), 0u);
    seplayTag(tag("seplay", {{"id", "b"}, {"file", "x.ogg"}, {"loop", "1"}}), false, *this);
    sestopTag(tag("sestop", {{"id", "b"}}), false, *this);
    EXPECT_EQ(state.seTags.count("b"), 0u);
    // Replayed tags (skipFilter) record nothing.
    seplayTag(tag("seplay", {{"id", "c"}, {"file", "x.ogg"}, {"loop", "1"}}), true, *this);
    EXPECT_EQ(state.seTags.count("c"), 0u);
    // Once-only music leaves neither the looping flag nor a saved music tag.
    splayTag(tag("splay", {{"file", "a.ogg"}, {"loop", "0"}}), false, *this);
    EXPECT_FALSE(state.loopingBgm);
    EXPECT_FALSE(state.bgmTag);
}

TEST_F(SoundTagsTest, MissingFilesAndUnknownChannelsChangeNothing) {
    seplayTag(tag("seplay", {{"id", "a"}, {"file", "x.ogg"}, {"loop", "1"}}), false, *this);
    // Stopping or fading an unknown channel does nothing and logs nothing; the only line checked
    // below comes from splay.
    sestopTag(tag("sestop", {{"id", "nothing"}}), false, *this);
    sefadeTag(tag("sefade", {{"id", "nothing"}, {"gain", "0"}}), false, *this);
    EXPECT_EQ(channelPlayer("a").status(), 2);
    // A missing file logs once under the tag's name with kCannotOpen, and no music becomes
    // current.
    splayTag(tag("splay", {{"file", "missing.ogg"}}), false, *this);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("[splay]"), std::string::npos);
    EXPECT_NE(log.lines[0].find(sound_messages::kCannotOpen), std::string::npos);
    EXPECT_EQ(state.currentBgm, 0);
}

TEST_F(SoundTagsTest, VoicesAreRecordedInThePage) {
    voiceTag(tag("voice", {{"id", "v"}, {"file", "v1.ogg"}}), false, *this);
    voiceEndTag(tag("/voice"), false, *this);
    // recordVoice sees both the voice tag and its end tag, in order.
    EXPECT_EQ(page, (std::vector<std::string>{"voice", "/voice"}));
    // A page rebuilt from saved tags neither plays nor records.
    voiceTag(tag("voice", {{"id", "v"}, {"file", "v2.ogg"}}), true, *this);
    EXPECT_EQ(page.size(), 2u);
    // No player was created.
    EXPECT_EQ(players.size(), 1u);
    // The backlog's replay plays without recording.
    replayVoice(tag("voice", {{"id", "v"}, {"file", "v1.ogg"}}), *this);
    EXPECT_EQ(page.size(), 2u);
    EXPECT_EQ(players.size(), 2u);
}

TEST_F(SoundTagsTest, SoundInfoQuery) {
    // The channels are played b first and then a, with music on top.
    seplayTag(tag("seplay", {{"id", "b"}, {"file", "x.ogg"}, {"gain", "700"}}), false, *this);
    seplayTag(tag("seplay", {{"id", "a"}, {"file", "y.ogg"}, {"pan", "300"}}), false, *this);
    splayTag(tag("splay", {{"file", "m.ogg"}}), false, *this);
    vars.setInt("s.gain", 12345);
    // An unknown id sets playing to 0 and leaves gain as it was, here 12345.
    soundInfoQuery(tag("var", {{"id", "none"}}), "s", *this);
    EXPECT_EQ(vars.getInt("s.playing"), 0);
    EXPECT_EQ(vars.getInt("s.gain"), 12345);
    soundInfoQuery(tag("var", {{"id", "b"}}), "s", *this);
    EXPECT_EQ(vars.getInt("s.playing"), 1);
    EXPECT_EQ(vars.getInt("s.gain"), 700);
    // Without an id, the query counts only the channel sounds (2, with the music left out) and
    // lists them by id, a before b, although b was played first.
    soundInfoQuery(tag("var"), "t", *this);
    EXPECT_EQ(vars.getInt("t.playing"), 2);
    EXPECT_EQ(vars.getInt("t.size"), 2);
    EXPECT_EQ(vars.getString("t.0.id"), "a");
    EXPECT_EQ(vars.getInt("t.0.pan"), 300);
    EXPECT_EQ(vars.getString("t.1.id"), "b");
    // A sound its manager purged reads as 0, -1, 0.
    channelPlayer("b").end();
    // The seplay on channel c falls between end() and the query.
    seplayTag(tag("seplay", {{"id", "c"}, {"file", "z.ogg"}}), false, *this);
    soundInfoQuery(tag("var", {{"id", "b"}}), "u", *this);
    EXPECT_EQ(vars.getInt("u.playing"), 0);
    EXPECT_EQ(vars.getInt("u.gain"), -1);
    EXPECT_EQ(vars.getInt("u.pan"), 0);
}

TEST_F(SoundTagsTest, MutedManagersHoldVolumeChangesBack) {
    splayTag(tag("splay", {{"file", "a.ogg"}}), false, *this);
    // Muting drops the player to 0 at once. Volume changes made while muted are held back and the
    // sound keeps playing, and unmuting applies the latest master volume, 600.
    bgm_->setMuted(true);
    EXPECT_EQ(bgmPlayer().volume(), 0);
    vars.setInt("s.bgmvol", 600);
    frame(20);
    EXPECT_EQ(bgmPlayer().volume(), 0);
    EXPECT_EQ(bgmPlayer().status(), 2);
    bgm_->setMuted(false);
    EXPECT_EQ(bgmPlayer().volume(), 600);
}

}  // namespace
}  // namespace velmira
