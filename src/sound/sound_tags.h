#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "script/script_block.h"

namespace velmira {

class CSoundManager;
class CVariables;
class ITagLog;

// Fixed messages of the sound tags (UTF-8; logged in the scenario charset).
namespace sound_messages {
inline constexpr const char* kCannotOpen = "指定されたファイルは見つからないか、非対応形式です。";
}

// What the engine keeps of its sounds beside the managers: the current background music and
// the one fading out under a cross-fade, the sound-effect channels, and the tags that save
// data replays (the looping music, and the looping sound of each channel).
struct CSoundState {
    std::int32_t currentBgm = 0;
    std::int32_t partnerBgm = 0;
    // Channel name (the `id` attribute) → sound id of the sound-effect manager.
    std::map<std::string, std::int32_t> channels;
    bool loopingBgm = false;
    std::optional<CScriptBlock> bgmTag;
    std::map<std::string, CScriptBlock> seTags;
};

// What the sound tags need of the engine that runs them.
class ISoundTagHost {
public:
    virtual ~ISoundTagHost() = default;
    virtual ITagLog& tagLog() = 0;
    virtual CVariables& variables() = 0;
    virtual CSoundManager& bgm() = 0;
    virtual CSoundManager& se() = 0;
    virtual CSoundState& soundState() = 0;
    // Skipping (command or control skip) is active.
    virtual bool isSkipping() = 0;
    // The debug skip runs towards its target: sound tags then play nothing.
    virtual bool isDebugSkipping() = 0;
    // Appends a copy of a `voice` or `/voice` tag to the current message layer's page, so
    // the backlog can replay the voice.
    virtual void recordVoice(const CScriptBlock& tag) = 0;
};

// The handlers. `skipFilter` is set while saved state is replayed: the tags then do not
// record themselves again.
void splayTag(const CScriptBlock& tag, bool skipFilter, ISoundTagHost& host);
void sstopTag(const CScriptBlock& tag, bool skipFilter, ISoundTagHost& host);
void sxfadeTag(const CScriptBlock& tag, bool skipFilter, ISoundTagHost& host);
void sfadeTag(const CScriptBlock& tag, bool skipFilter, ISoundTagHost& host);
void spanTag(const CScriptBlock& tag, bool skipFilter, ISoundTagHost& host);
void seplayTag(const CScriptBlock& tag, bool skipFilter, ISoundTagHost& host);
void sestopTag(const CScriptBlock& tag, bool skipFilter, ISoundTagHost& host);
void sefadeTag(const CScriptBlock& tag, bool skipFilter, ISoundTagHost& host);
void sepanTag(const CScriptBlock& tag, bool skipFilter, ISoundTagHost& host);
void voiceTag(const CScriptBlock& tag, bool skipFilter, ISoundTagHost& host);
void voiceEndTag(const CScriptBlock& tag, bool skipFilter, ISoundTagHost& host);
// A voice line of the backlog clicked: the `voice` tag plays as it did, recording nothing.
void replayVoice(const CScriptBlock& tag, ISoundTagHost& host);

// Once per frame: the master volumes follow `s.bgmvol` and `s.sevol`, and every channel
// whose sound still plays follows its `s.segain.<channel>`.
void applySoundVolumes(ISoundTagHost& host);

// The sound id on a channel that still exists in the sound-effect manager, 0 when none.
std::int32_t channelSound(ISoundTagHost& host, const std::string& channel);

// `var system=get_sound_info`: the state of the channel `id`, or without `id` of the music
// and every channel, stored under `name`.
void soundInfoQuery(const CScriptBlock& tag, const std::string& name, ISoundTagHost& host);

}  // namespace velmira
