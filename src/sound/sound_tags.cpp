// The sound tags: background music, sound-effect channels and voices, the per-frame volume
// variables and the sound query of the variable tag.
#include "sound/sound_tags.h"

#include <string>

#include "common/int32.h"
#include "engine/tag_log.h"
#include "platform/text_codec.h"
#include "sound/sound_manager.h"
#include "sound/sound_player.h"
#include "value/variables.h"
#include "value/variant.h"

namespace velmira {

namespace {

using namespace sound_messages;

// `loop` absent → `absent`; present → looping unless it is "0".
bool loopOf(const CScriptBlock& tag, bool absent) {
    // An absent attribute takes the caller's default (true for music, false for channels); any
    // present value other than "0", such as "1", loops.
    if (!tag.hasAttribute("loop")) return absent;
    return tag.attribute("loop") != "0";
}

// Numeric attributes go through this even when optional, such as `time` and `buffer`, without a
// presence check first.
std::int32_t intOf(const CScriptBlock& tag, std::string_view key) {
    return atoi32(tag.attribute(key));
}

void reportCannotOpen(const CScriptBlock& tag, ISoundTagHost& host) {
    // Logged at level 1 against the tag, with the fixed message converted into the process
    // charset.
    host.tagLog().logTag(1, tag, fixedTextInProcessCharset(kCannotOpen));
}

// The tag's `gain` (slot 0) and `pan`, set at once.
void applyGainAndPan(CSoundManager& manager, std::int32_t id, const CScriptBlock& tag) {
    // Without the attribute the slot is left untouched, so it reads 1000 unless an earlier call
    // set it.
    if (tag.hasAttribute("gain"))
        manager.setGain(id, CSoundManager::kTagGain, intOf(tag, "gain"), 0);
    if (tag.hasAttribute("pan")) manager.setPan(id, intOf(tag, "pan"), 0);
}

// What save data keeps of a music tag: the mark, and the tag of a looping track.
void recordBgm(const CScriptBlock& tag, bool loop, CSoundState& state) {
    // The flag is always updated; only a looping track keeps its tag for save data to replay, so a
    // once-only track clears any earlier one.
    state.loopingBgm = loop;
    if (loop)
        state.bgmTag = tag;
    else
        state.bgmTag.reset();
}

// Starts the new track of `splay` and `sxfade` once the old ones have been dealt with.
void startBgm(const CScriptBlock& tag, bool skipFilter, ISoundTagHost& host) {
    CSoundManager& bgm = host.bgm();
    CSoundState& state = host.soundState();
    const bool loop = loopOf(tag, true);
    // `create` first purges dead sounds in every manager of the group, then returns 0 when the
    // file cannot be opened.
    const std::int32_t id = bgm.create(tag.attribute("file"), intOf(tag, "buffer"));
    // On failure currentBgm stays as the caller left it: 0 after `sxfade`, the stopped track's id
    // after `splay`.
    if (id == 0) return reportCannotOpen(tag, host);
    state.currentBgm = id;
    // Gain and pan are applied before `play` so the first output already uses them.
    applyGainAndPan(bgm, id, tag);
    // The same `time` serves as the fade-in, so under `sxfade` with time=2000 the old track fades
    // out over 2000 ms while the new one fades in over 2000 ms.
    bgm.play(id, intOf(tag, "time"), loop);
    if (!skipFilter) recordBgm(tag, loop, state);
}

// Keeps a channel's stored tag in step with a later `sefade` or `sepan`.
void updateStoredTag(CSoundState& state, const std::string& channel, std::string_view key,
                     const std::string& value) {
    const auto it = state.seTags.find(channel);
    // Only a channel with a stored tag (a looping sound) is updated; once-only sounds have nothing
    // to keep in step.
    if (it != state.seTags.end()) it->second.setAttribute(key, value);
}

// `seplay` and the voices: `record` keeps the save data's channel tags.
void playOnChannel(const CScriptBlock& tag, bool record, ISoundTagHost& host) {
    CSoundManager& se = host.se();
    CSoundState& state = host.soundState();
    const std::string& channel = tag.attribute("id");
    const bool loop = loopOf(tag, false);
    // A channel holds one sound: its previous sound is cut off at once before anything new starts.
    if (const auto it = state.channels.find(channel); it != state.channels.end())
        se.stop(it->second, 0);
    // A skippable sound is dropped while skipping after the old one was stopped, so the channel
    // falls silent and its map entry still holds the stopped id.
    if (tag.hasAttribute("skippable") && intOf(tag, "skippable") != 0 && host.isSkipping()) return;
    const std::int32_t id = se.create(tag.attribute("file"), intOf(tag, "buffer"));
    if (id == 0) return reportCannotOpen(tag, host);
    state.channels[channel] = id;
    applyGainAndPan(se, id, tag);
    // The player's per-channel setting goes into the channel slot, separate from the tag's own
    // gain in slot 0.
    if (const CVariant* gain = host.variables().find("s.segain." + channel))
        se.setGain(id, CSoundManager::kChannelGain, gain->getInt(), 0);
    se.play(id, intOf(tag, "time"), loop);
    // Replayed voices and saved-state replays leave the channel records alone.
    if (!record) return;
    // A looping sound is stored for reload; a once-only one erases any earlier loop recorded for
    // that channel.
    if (loop)
        state.seTags[channel] = tag;
    else
        state.seTags.erase(channel);
}

// The three values of one sound for the query; a purged sound reads 0, -1, 0.
void storeSoundInfo(const CSoundManager& manager, std::int32_t id, const std::string& prefix,
                    CVariables& variables) {
    const CSoundManager::CSoundObject* sound = manager.find(id);
    // Status 0, 1 or 2; a purged or unknown id reads 0, with gain -1 marking that no sound was
    // found.
    variables.setInt(prefix + ".playing", sound ? sound->player().status() : 0);
    variables.setInt(prefix + ".gain", sound ? sound->gain(CSoundManager::kTagGain) : -1);
    variables.setInt(prefix + ".pan", sound ? sound->player().pan() : 0);
}

}  // namespace

void splayTag(const CScriptBlock& tag, bool skipFilter, ISoundTagHost& host) {
    // Under the debug skip nothing plays, but the save data's music record still follows the tag.
    if (host.isDebugSkipping()) {
        if (!skipFilter) recordBgm(tag, loopOf(tag, true), host.soundState());
        return;
    }
    CSoundState& state = host.soundState();
    // Both the current track and one still fading out from a cross-fade are cut off at once.
    host.bgm().stop(state.currentBgm, 0);
    host.bgm().stop(state.partnerBgm, 0);
    state.partnerBgm = 0;
    startBgm(tag, skipFilter, host);
}

void sstopTag(const CScriptBlock& tag, bool skipFilter, ISoundTagHost& host) {
    CSoundState& state = host.soundState();
    // The record is cleared even under the debug skip, so save data shows no music once it has
    // been stopped.
    if (!host.isDebugSkipping()) host.bgm().stop(state.currentBgm, intOf(tag, "time"));
    if (!skipFilter) {
        state.loopingBgm = false;
        state.bgmTag.reset();
    }
}

void sxfadeTag(const CScriptBlock& tag, bool skipFilter, ISoundTagHost& host) {
    if (host.isDebugSkipping()) {
        if (!skipFilter) recordBgm(tag, loopOf(tag, true), host.soundState());
        return;
    }
    CSoundState& state = host.soundState();
    CSoundManager& bgm = host.bgm();
    // Only one old track fades at a time: a partner still fading from an earlier cross-fade is cut
    // off.
    bgm.stop(state.partnerBgm, 0);
    // The current track becomes the partner and currentBgm is 0 until startBgm succeeds.
    state.partnerBgm = state.currentBgm;
    state.currentBgm = 0;
    bgm.stop(state.partnerBgm, intOf(tag, "time"));
    startBgm(tag, skipFilter, host);
}

void sfadeTag(const CScriptBlock& tag, bool skipFilter, ISoundTagHost& host) {
    CSoundState& state = host.soundState();
    if (!host.isDebugSkipping())
        host.bgm().setGain(state.currentBgm, CSoundManager::kTagGain, intOf(tag, "gain"),
                           intOf(tag, "time"));
    // The stored looping tag takes the new gain so a reload restores the faded level; with no
    // looping track there is nothing to update.
    if (!skipFilter && state.bgmTag) state.bgmTag->setAttribute("gain", tag.attribute("gain"));
}

void spanTag(const CScriptBlock& tag, bool, ISoundTagHost& host) {
    if (host.isDebugSkipping()) return;
    // Only the playing track moves; the stored music tag keeps the pan it was recorded with.
    host.bgm().setPan(host.soundState().currentBgm, intOf(tag, "pan"), intOf(tag, "time"));
}

void seplayTag(const CScriptBlock& tag, bool skipFilter, ISoundTagHost& host) {
    if (host.isDebugSkipping()) {
        // Only the save data's record follows the tag.
        CSoundState& state = host.soundState();
        if (skipFilter) return;
        if (loopOf(tag, false))
            state.seTags[tag.attribute("id")] = tag;
        else
            state.seTags.erase(tag.attribute("id"));
        return;
    }
    // Replaying saved state plays the sound without recording it again.
    playOnChannel(tag, !skipFilter, host);
}

void sestopTag(const CScriptBlock& tag, bool skipFilter, ISoundTagHost& host) {
    CSoundState& state = host.soundState();
    const std::string& channel = tag.attribute("id");
    if (!host.isDebugSkipping()) {
        // The channel's entry stays in the map after the stop; only the record of its looping tag
        // goes.
        if (const auto it = state.channels.find(channel); it != state.channels.end())
            host.se().stop(it->second, intOf(tag, "time"));
    }
    if (!skipFilter) state.seTags.erase(channel);
}

void sefadeTag(const CScriptBlock& tag, bool skipFilter, ISoundTagHost& host) {
    CSoundState& state = host.soundState();
    const std::string& channel = tag.attribute("id");
    if (!host.isDebugSkipping()) {
        // A channel never played has no sound to fade, but its stored tag is still updated below.
        if (const auto it = state.channels.find(channel); it != state.channels.end())
            host.se().setGain(it->second, CSoundManager::kTagGain, intOf(tag, "gain"),
                              intOf(tag, "time"));
    }
    if (!skipFilter) updateStoredTag(state, channel, "gain", tag.attribute("gain"));
}

void sepanTag(const CScriptBlock& tag, bool skipFilter, ISoundTagHost& host) {
    CSoundState& state = host.soundState();
    const std::string& channel = tag.attribute("id");
    if (!host.isDebugSkipping()) {
        if (const auto it = state.channels.find(channel); it != state.channels.end())
            host.se().setPan(it->second, intOf(tag, "pan"), intOf(tag, "time"));
    }
    if (!skipFilter) updateStoredTag(state, channel, "pan", tag.attribute("pan"));
}

void voiceTag(const CScriptBlock& tag, bool skipFilter, ISoundTagHost& host) {
    // While saved state is replayed a voice is neither played nor added to the page.
    if (skipFilter) return;
    // Under the debug skip the voice is still recorded, so the backlog keeps the line.
    if (!host.isDebugSkipping()) playOnChannel(tag, true, host);
    host.recordVoice(tag);
}

void voiceEndTag(const CScriptBlock& tag, bool skipFilter, ISoundTagHost& host) {
    if (!skipFilter) host.recordVoice(tag);
}

void replayVoice(const CScriptBlock& tag, ISoundTagHost& host) {
    playOnChannel(tag, false, host);
}

std::int32_t channelSound(ISoundTagHost& host, const std::string& channel) {
    const CSoundState& state = host.soundState();
    const auto it = state.channels.find(channel);
    // An id purged from the sound-effect manager counts as no sound, even though the channel map
    // still names it.
    if (it == state.channels.end() || !host.se().find(it->second)) return 0;
    return it->second;
}

void applySoundVolumes(ISoundTagHost& host) {
    CVariables& variables = host.variables();
    const std::int32_t bgmVolume = variables.getInt("s.bgmvol");
    // Master volumes are set only when the variables differ, so an unchanged value does no work
    // each frame.
    if (bgmVolume != host.bgm().masterVolume()) host.bgm().setMasterVolume(bgmVolume);
    const std::int32_t seVolume = variables.getInt("s.sevol");
    if (seVolume != host.se().masterVolume()) host.se().setMasterVolume(seVolume);
    // Every channel whose sound still plays follows its gain variable, sounds played once
    // included (a voice started before the player turned its channel down is turned down).
    for (const auto& [channel, id] : host.soundState().channels) {
        // Dead sounds are skipped and left for the next `create` to purge.
        if (!host.se().isAlive(id)) continue;
        const CVariant* gain = variables.find("s.segain." + channel);
        // A channel without its gain variable keeps whatever channel gain it has.
        if (!gain) continue;
        const std::int32_t value = gain->getInt();
        // `find` cannot be null here because `isAlive` has just shown the sound exists; the change
        // applies at once, without a tween.
        if (value != host.se().find(id)->gain(CSoundManager::kChannelGain))
            host.se().setGain(id, CSoundManager::kChannelGain, value, 0);
    }
}

void soundInfoQuery(const CScriptBlock& tag, const std::string& name, ISoundTagHost& host) {
    CVariables& variables = host.variables();
    const CSoundState& state = host.soundState();
    if (tag.hasAttribute("id")) {
        const auto it = state.channels.find(tag.attribute("id"));
        // For an unknown channel only `.playing` is written; `.gain` and `.pan` keep whatever
        // values they held.
        if (it == state.channels.end()) {
            variables.setInt(name + ".playing", 0);
            return;
        }
        storeSoundInfo(host.se(), it->second, name, variables);
        return;
    }
    storeSoundInfo(host.bgm(), state.currentBgm, name, variables);
    variables.setInt(name + ".size", static_cast<std::int32_t>(state.channels.size()));
    std::int32_t i = 0;
    // The map is ordered by channel name, so for channels "a" and "b" the entries become `name.0`
    // with id "a" and `name.1` with id "b".
    for (const auto& [channel, id] : state.channels) {
        const std::string prefix = name + "." + std::to_string(i++);
        variables.setString(prefix + ".id", channel);
        storeSoundInfo(host.se(), id, prefix, variables);
    }
}

}  // namespace velmira
