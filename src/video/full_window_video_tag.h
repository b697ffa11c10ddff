#pragma once

#include <cstdint>

#include "script/script_block.h"

namespace velmira {

class CVariables;
class CVideo;
class ITagLog;

// Fixed messages of the full-window movie (UTF-8; logged in the scenario charset).
namespace video_messages {
inline constexpr const char* kCannotPlay = "再生に失敗しました。";
}

// What the full-window movie needs of the engine.
class IFullWindowVideoHost {
public:
    virtual ~IFullWindowVideoHost() = default;
    virtual ITagLog& tagLog() = 0;
    virtual CVariables& variables() = 0;
    // A debug skip runs towards its target: movies are not played then.
    virtual bool isDebugSkipping() = 0;
    virtual CVideo& video() = 0;
    // The frame clock, in milliseconds.
    virtual std::uint32_t now() = 0;
    // The folder movie names are relative to (UTF-8 file-system path).
    virtual std::string gameFolder() = 0;
    // The movie plays: the engine waits in its video state with this skip mode (0 not
    // skippable, 1 the decide action or skipping, 2 action 1).
    virtual void waitForVideo(std::int32_t skipMode) = 0;
};

// `video` without `id`: plays `file` full-window with the volume `s.videovol` and waits until
// it ends or is skipped (`skip`, 1 when absent). `mode` is read and has no effect. A movie
// that does not play is logged with the tag and the scenario goes on.
void playFullWindowVideo(const CScriptBlock& tag, IFullWindowVideoHost& host);

}  // namespace velmira
