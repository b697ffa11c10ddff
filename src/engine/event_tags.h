#pragma once

#include <memory>
#include <string>

#include "display/layer.h"
#include "engine/event_records.h"
#include "script/script_block.h"

namespace velmira {

class CLayerHistory;
class ILayer;

// What the event tags need of the engine that runs them.
class IEventTagHost {
public:
    virtual ~IEventTagHost() = default;
    virtual CEventRecords& eventRecords() = 0;
    // The scenario file of the position (filled into records that name a label only).
    virtual std::string currentFile() = 0;
    // Attaches `record` to the sound playing on the sound-effect channel `channel`, to run
    // when that sound has played out once; null takes an attached record off. A channel with
    // no sound takes nothing.
    virtual void attachSoundFinish(const std::string& channel, const CScriptBlock* record) = 0;
    // Installs `record` as the finish handler of the video on the layer `id` (run when a
    // movie that does not loop has ended); null takes it off. No video layer takes nothing.
    virtual void attachVideoFinish(const std::string& id, const CScriptBlock* record) = 0;
    // The layer node at `path` in the edit state of the tree, or null.
    virtual std::shared_ptr<ILayer> layerAt(const std::string& path) = 0;
    // Whether `layer` is an image layer (not a group).
    virtual bool isImageLayer(const ILayer& layer) = 0;
    // The handler that runs `record` for a pointer event of kind `kind` (the engine's
    // onLayerEvent).
    virtual CLayerHandler layerEventHandler(int kind, bool penetration, CScriptBlock record) = 0;
    virtual CLayerHistory& layerHistory() = 0;
};

// `seton<event>`: stores the record of the tag in the slot of its event, replacing the
// slot's earlier record. The pointer events (`setonclick` … `setondragout`) configure the
// layer `id` as `lyevent mode="init"` does.
void setonTag(const CScriptBlock& tag, bool skipFilter, IEventTagHost& host);
// `delon<event>`: removes the record of that slot (for `windowbutton` the one of `button`,
// for `push` the one of `key`, for `videofinish`/`soundfinish` the one of `id`); the pointer
// events reset the handler of the layer `id` as `lyevent mode="reset"` does.
void delonTag(const CScriptBlock& tag, bool skipFilter, IEventTagHost& host);
// `lyevent id= type= mode= penetration=`: one pointer event of a layer (init, reset, enable,
// disable). Unless `skipFilter`, the layer history keeps the configuration for saved games.
void lyeventTag(const CScriptBlock& tag, bool skipFilter, IEventTagHost& host);

// The event kind of a `type` word (click 0 … dragout 5), -1 for any other word.
int layerEventKind(const std::string& type);

}  // namespace velmira
