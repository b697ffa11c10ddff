// The sound tags in the engine's tag table.
#include "engine/sound_host.h"

namespace velmira {

void CVelmira::addSoundTags(std::map<std::string, CTagTable::SharedHandler>& handlers) {
    using Handler = CTagTable::Handler;
    // Wraps a free sound-tag function as a shared table handler. `*soundHost_` is dereferenced
    // each time the tag runs, not here, so the sound host only has to exist by then.
    auto sound = [this](void (*handler)(const CScriptBlock&, bool, ISoundTagHost&)) {
        return std::make_shared<const Handler>([this, handler](const CScriptBlock& tag, bool skip) {
            handler(tag, skip, *soundHost_);
        });
    };
    const auto splay = sound(splayTag);
    const auto sstop = sound(sstopTag);
    const auto seplay = sound(seplayTag);
    const auto sestop = sound(sestopTag);
    // The fade-in names share the play handler object and the fade-out names share the stop
    // handler, so each pair runs the same function.
    handlers["splay"] = splay;
    handlers["sfadein"] = splay;
    handlers["sfadeout"] = sstop;
    handlers["sstop"] = sstop;
    handlers["sxfade"] = sound(sxfadeTag);
    handlers["sfade"] = sound(sfadeTag);
    handlers["span"] = sound(spanTag);
    handlers["seplay"] = seplay;
    handlers["sefadein"] = seplay;
    handlers["sefadeout"] = sestop;
    handlers["sestop"] = sestop;
    handlers["sefade"] = sound(sefadeTag);
    handlers["sepan"] = sound(sepanTag);
    // The opening and closing voice tags get separate handlers.
    handlers["voice"] = sound(voiceTag);
    handlers["/voice"] = sound(voiceEndTag);
}

}  // namespace velmira
