#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "display/tween_registry.h"

namespace velmira {

class CScriptBlock;
class ITagLog;
class IDisplayObject;
class CVelmiraLayer;

// The message the tween tags log for an id that names no layer.
inline constexpr const char* kTweenLayerNotFound = "指定されたレイヤーが見つかりません。";

// The sequence that `tweenset` opens: the tweens of the `lytween` tags up to `/tweenset`,
// played one after another, the layer ids they name, and whether one of them asked the
// script to wait.
struct CTweenSequence {
    std::unique_ptr<CTweenQueue> queue;  // empty while no sequence is open
    std::vector<std::string> ids;
    bool sync = false;
};

// What the tween tags need of the engine that runs them.
class ITweenTagHost {
public:
    virtual ~ITweenTagHost() = default;
    virtual ITagLog& tagLog() = 0;
    virtual const std::shared_ptr<CVelmiraLayer>& rootLayer() = 0;
    virtual CTweenRegistry& tweens() = 0;
    virtual CMessageLayerTweens& messageLayerTweens() = 0;
    virtual CTweenSequence& tweenSequence() = 0;
    // The registered message layer of that name, or empty.
    virtual std::shared_ptr<IDisplayObject> messageLayer(const std::string& name) = 0;
    // The script waits until the tween `id` has ended (or has been finished).
    virtual void waitForTween(std::int32_t id) = 0;
    // Runs `lydel` with `tag`.
    virtual void deleteLayer(const CScriptBlock& tag) = 0;
    // Runs an event record as layer events do: at once while the script runs or waits, after
    // the transition or mode that holds the engine.
    virtual void runEventRecord(const CScriptBlock& record) = 0;
    // The scenario file being run.
    virtual std::string currentFile() = 0;
    // The layer history: merges `tag` into its path's record of the same name (or appends it),
    // appends a copy of `tag`, removes every record named `name` from a path.
    virtual void recordLayerTag(const CScriptBlock& tag) = 0;
    virtual void appendLayerTag(const CScriptBlock& tag) = 0;
    virtual void removeLayerTags(const std::string& path, const std::string& name) = 0;
};

// `lytween id= param= from= to= time=|msec= delay= ease= loop=|repeat= yoyo= loopdelay=
// sync= delete= file= label= handler=`: tweens one property of a layer ("left", "top",
// "alpha" 0-255, "xscale" and "yscale" in percent, "rotate"; any other param does nothing).
// id is a layer path, "!" the root or "~" and a message layer's name. The tween is registered
// on the layer, or appended to the open sequence. At its end the script goes on (sync), the
// layer is deleted (delete) or the handler runs, the first of these asked for. Unless
// replaying, the layer history gets the end state as a `lyprop` record, or, for an endless
// or deleting tween, the tag itself.
void lytweenTag(const CScriptBlock& tag, bool skipFilter, ITweenTagHost& host);
// `lytweendel id=`: every tween of the layer jumps to its end and completes; unless replaying,
// the layer history loses the path's `lytween` records.
void lytweendelTag(const CScriptBlock& tag, bool skipFilter, ITweenTagHost& host);
// `tweenset`: opens a sequence unless one is open.
void tweensetTag(ITweenTagHost& host);
// `/tweenset`: registers the open sequence as one tween on every layer its tags named and
// closes it; a `sync` inside the sequence makes the script wait for the whole sequence.
void tweensetEndTag(ITweenTagHost& host);

}  // namespace velmira
