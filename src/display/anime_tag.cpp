#include "display/anime_tag.h"

#include "common/int32.h"
#include "display/animation_layer.h"
#include "display/velmira_layer.h"
#include "engine/tag_log.h"
#include "platform/text_codec.h"
#include "render/graphics_renderer.h"
#include "render/surface_manager.h"
#include "script/script_block.h"

namespace velmira {

namespace {

void logError(const CAnimeTagContext& context, const CScriptBlock& tag, const char* message) {
    context.log.logTag(1, tag, fixedTextInProcessCharset(message));
}

// Gives back the uses of the images a frame that was not kept bound.
void releaseFrame(const CAnimeTagContext& context, const std::shared_ptr<ILayer>& frame) {
    if (!frame) return;
    if (auto surface = frame->surface()) context.surfaces->unbind(surface);
    if (auto mask = frame->mask()) context.surfaces->unbind(mask);
}

// The frame layer of "init" and "add": the image `file`, masked by `mask` when given, turning
// about its centre, with the tag's properties. Empty (the error logged) when an image is
// missing.
std::shared_ptr<ILayer> makeFrame(const CScriptBlock& tag, const CAnimeTagContext& context) {
    CSurfaceManager& surfaces = *context.surfaces;
    const std::shared_ptr<ISurface> surface = surfaces.bind(tag.attribute("file"));
    if (!surface) {
        logError(context, tag, anime_messages::kFileNotFound);
        return nullptr;
    }
    std::shared_ptr<ISurface> mask;
    if (tag.hasAttribute("mask")) {
        mask = surfaces.bind(tag.attribute("mask"));
        if (!mask) {
            surfaces.unbind(surface);
            logError(context, tag, anime_messages::kFileNotFound);
            return nullptr;
        }
    }
    std::shared_ptr<ILayer> frame = context.renderer.createLayer();
    if (!frame) {
        if (mask) surfaces.unbind(mask);
        surfaces.unbind(surface);
        return nullptr;
    }
    frame->setSurface(surface);
    if (mask) {
        frame->setMask(mask);
        // A mask the layer refuses (not 8-bit, another size) is not kept.
        if (frame->mask() != mask) surfaces.unbind(mask);
    }
    frame->setAnchorX(frame->width() * 0.5f);
    frame->setAnchorY(frame->height() * 0.5f);
    applyLayerTagProperties(*frame, tag);
    return frame;
}

}  // namespace

EAnimeRecord animeTag(const CScriptBlock& tag, const CAnimeTagContext& context) {
    const std::string& id = tag.attribute("id");
    const std::string& mode = tag.attribute("mode");
    CVelmiraLayer& root = context.root;
    const bool init = mode == "init";

    if (context.debugSkip) {
        // No image is loaded while skipping to a position: an empty layer holds the place,
        // and the frames are only recorded, so that replaying the history builds them.
        if (init) {
            context.deleteLayer(id);
            root.setChild(id, std::make_shared<CVelmiraLayer>(context.renderer.createLayer(),
                                                              root.encoding()));
        }
        return init ? EAnimeRecord::kReset : EAnimeRecord::kAppend;
    }

    if (!init && mode != "add" && mode != "end") {
        logError(context, tag, anime_messages::kBadMode);
        return EAnimeRecord::kNone;
    }
    std::shared_ptr<ILayer> frame;
    if (mode != "end") {
        frame = makeFrame(tag, context);
        if (!frame) return EAnimeRecord::kNone;
    }

    if (init) {
        auto animation = std::make_shared<CAnimationLayer>();
        animation->reset(std::move(frame));
        if (tag.hasAttribute("loop")) animation->setLoopCount(atoi32(tag.attribute("loop")));
        context.deleteLayer(id);
        auto node = std::make_shared<CVelmiraLayer>(std::move(animation), root.encoding());
        // The node gives its frames' images back when it is destroyed.
        node->setSurfaceManager(context.surfaces);
        root.setChild(id, std::move(node));
        return EAnimeRecord::kReset;
    }

    // Frames and the end marker go to the animation on screen, at once.
    const auto node = std::dynamic_pointer_cast<CLayerSet>(root.child(id));
    const CAnimationLayer* animation = node ? frontAnimation(*node) : nullptr;
    if (!animation) {
        releaseFrame(context, frame);
        logError(context, tag, anime_messages::kAnimationNotFound);
        return EAnimeRecord::kNone;
    }
    const auto time = static_cast<std::uint32_t>(atoi32(tag.attribute("time")));
    if (time == 0) {
        // The first frame's place: nothing changes.
        releaseFrame(context, frame);
        return EAnimeRecord::kAppend;
    }
    const auto old = animation->frames().find(time);
    const std::shared_ptr<ILayer> replaced =
        old != animation->frames().end() ? old->second : nullptr;
    addAnimationFrame(*node, std::move(frame), time);
    releaseFrame(context, replaced);
    return EAnimeRecord::kAppend;
}

}  // namespace velmira
