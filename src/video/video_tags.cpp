/*
 * Runs the `video` script tag: tags with an `id` become a layer through playVideoLayer, and the
 * others go to the full-window host. playVideoLayer finds the file and opens an MJA decoder on it,
 * or else a Theora one, drawing into a fresh renderer surface. It then hangs a new layer carrying
 * that decoder at `id` under the root. A missing or unsupported file is logged; a surface or layer
 * the renderer fails to make gives false with nothing logged. The old layer is deleted only once
 * every object exists, so any failure leaves the tree untouched.
 */
#include "video/video_tags.h"

#include "common/int32.h"
#include "display/velmira_layer.h"
#include "display/video_layer.h"
#include "engine/tag_log.h"
#include "fs/file_factory.h"
#include "platform/text_codec.h"
#include "render/graphics_renderer.h"
#include "render/surface.h"
#include "script/script_block.h"
#include "video/mja.h"
#include "video/theora.h"

namespace velmira {

namespace {

void logError(const CVideoTagContext& context, const CScriptBlock& tag, const char* message) {
    context.log.logTag(1, tag, fixedTextInProcessCharset(message));
}

// The movie file: the name as given, then with ".mja", then with ".ogv" appended.
std::shared_ptr<CFile> openMovie(const std::string& name, CFileFactory& files) {
    // A new file object is made for each try, and open returns false on success, so "intro" tries
    // "intro", then "intro.mja", then "intro.ogv".
    for (const char* suffix : {"", ".mja", ".ogv"}) {
        std::shared_ptr<CFile> file = files.create();
        if (file && !file->open(name + suffix)) return file;
    }
    return nullptr;
}

// An MJA decoder when the file is one, else a Theora decoder; empty for neither.
std::shared_ptr<IVideoLayer> openDecoder(const std::shared_ptr<ISurface>& surface,
                                         const std::shared_ptr<CFile>& file, bool loop,
                                         const CScriptBlock& tag, ITagLog& log) {
    auto mja = std::make_shared<CMja>();
    // Both decoders get the same file object, and Theora is tried only when MJA's open fails.
    if (!mja->open(surface, file, loop)) return mja;
    auto theora = std::make_shared<CTheora>();
    if (theora->open(surface, file, loop)) return nullptr;
    // A damaged frame is told once, with the tag that started the movie.
    theora->setDamageHandler([&log, tag] {
        log.logTag(1, tag, fixedTextInProcessCharset(video_messages::kDamagedFrames));
    });
    return theora;
}

}  // namespace

bool videoTag(const CScriptBlock& tag, const CVideoTagContext& context) {
    // A full-window movie makes no layer, so this branch always gives false.
    if (tag.hasAttribute("id")) return playVideoLayer(tag, context);
    playFullWindowVideo(tag, context.fullWindow);
    return false;
}

bool playVideoLayer(const CScriptBlock& tag, const CVideoTagContext& context) {
    const std::string& id = tag.attribute("id");
    const std::shared_ptr<CFile> file = openMovie(tag.attribute("file"), context.files);
    if (!file) {
        logError(context, tag, video_messages::kFileNotFound);
        return false;
    }
    const std::shared_ptr<ISurface> surface = context.renderer.createSurface();
    if (!surface) return false;
    const bool loop = tag.hasAttribute("loop") && tag.attribute("loop") != "0";
    const std::shared_ptr<IVideoLayer> video = openDecoder(surface, file, loop, tag, context.log);
    if (!video) {
        logError(context, tag, video_messages::kUnsupported);
        return false;
    }
    if (tag.hasAttribute("delaymargin"))
        video->setDelayMargin(atoi32(tag.attribute("delaymargin")));

    std::shared_ptr<ILayer> page = context.renderer.createLayer();
    if (!page) return false;
    page->setSurface(surface);
    // For example, a 640x480 surface anchors at (320, 240).
    page->setAnchorX(static_cast<float>(surface->width()) * 0.5f);
    page->setAnchorY(static_cast<float>(surface->height()) * 0.5f);

    context.deleteLayer(id);
    CVelmiraLayer& root = context.root;
    auto node = std::make_shared<CVelmiraLayer>(std::move(page), root.encoding());
    node->setAttachedVideo(video);
    root.setChild(id, std::move(node));
    return true;
}

}  // namespace velmira
