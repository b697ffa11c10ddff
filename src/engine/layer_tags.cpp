// The layer tags: create, delete, move, set properties of, register shaders for, drag, edit
// the pixels of and save image layers; and the commit tags `flip` and `trans` (the transition
// itself is the stage's). The tags that build a layer keep the layer history, which saved games
// replay.

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/charset.h"
#include "common/int32.h"
#include "display/velmira_layer.h"
#include "engine/layer_filters.h"
#include "engine/velmira.h"
#include "fs/file_name.h"
#include "fs/fs_utils.h"
#include "fs/game_folders.h"
#include "fs/save_folder.h"
#include "render/png_image.h"

namespace velmira {

namespace {

using namespace engine_state;

constexpr char kLayerNotFound[] = "指定されたレイヤーが見つかりません。";
constexpr char kShaderFileNotFound[] = "指定されたファイルが見つかりません。";
constexpr char kShaderCompileFailed[] = "シェーダーのコンパイルに失敗しました。\n";
// Our own text: the system has no message for a plain-colour layer of an impossible size.
constexpr char kBadLayerSize[] = "レイヤーのサイズが不正です。";
// The message of `file copy` for a destination that cannot be created.
constexpr char kCannotWrite[] = "書き込み先ファイルが作成できません。";

// The largest side of a plain-colour layer: 16384 x 16384 x 4 bytes is 2^30, so the byte
// size of any layer within the limit fits a 32-bit int.
constexpr std::int32_t kMaxLayerSide = 16384;

// The initial capacity of the PNG buffer of `lysave`.
constexpr std::size_t kPngBufferCapacity = 102400;
// zlib's default level.
constexpr int kPngCompressionLevel = -1;

// Splits `text` at ','; multi-byte characters are never split. With `escapes`, a backslash
// makes the next character literal.
std::vector<std::string> splitList(std::string_view text, bool escapes, int charset) {
    std::vector<std::string> items(1);
    std::size_t i = 0;
    while (i < text.size()) {
        if (escapes && text[i] == '\\') {
            ++i;
            if (i >= text.size()) break;
        } else if (text[i] == ',') {
            items.emplace_back();
            ++i;
            continue;
        }
        std::size_t length = charLength(text, i, charset);
        if (length == 0) length = 1;
        items.back().append(text.substr(i, length));
        i += length;
    }
    return items;
}

float decimal(const std::string& text) {
    return static_cast<float>(std::strtod(text.c_str(), nullptr));
}

std::shared_ptr<CVelmiraLayer> asNode(const std::shared_ptr<ILayer>& layer) {
    return std::dynamic_pointer_cast<CVelmiraLayer>(layer);
}

}  // namespace

// ---- shared steps ----

bool CVelmira::isDebugSkip() const {
    return debugSkipTarget_ != 0;
}

// Deletes the layer at `path` and everything below it, listing their paths in `listed`;
// unless `keepHistory`, their histories go too. A missing path deletes nothing.
void CVelmira::deleteLayer(const std::string& path, bool keepHistory,
                           std::vector<std::string>* listed) {
    CVelmiraLayer& root = *stage_->root();
    CVelmiraLayer::SubtreeMap subtree;
    root.collectSubtree(path, subtree);
    root.setChild(path, nullptr);
    for (const auto& [name, layer] : subtree) {
        if (!keepHistory) layerHistory_.erase(name);
        if (listed) listed->push_back(name);
    }
}

// ---- lyc ----

void CVelmira::tagLyc(const CScriptBlock& tag, bool skipFilter) {
    const std::string& id = tag.attribute("id");
    CVelmiraLayer& root = *stage_->root();
    IGraphicsRenderer& renderer = *stage_->renderer();
    CSurfaceManager& surfaces = *stage_->surfaceManager();

    if (isDebugSkip()) {
        // No image is loaded while skipping to a position: an empty layer holds the place.
        deleteLayer(id, skipFilter, nullptr);
        root.setChild(id, std::make_shared<CVelmiraLayer>(renderer.createLayer(), root.encoding()));
        if (!skipFilter) layerHistory_.reset(id, tag);
        return;
    }

    std::shared_ptr<ISurface> surface;
    if (tag.hasAttribute("file")) surface = surfaces.bind(tag.attribute("file"));
    if (!surface) {
        if (!tag.hasAttribute("width") || !tag.hasAttribute("height") ||
            !tag.hasAttribute("color")) {
            logTag(1, tag, engineText(layer_messages::kFileNotFound));
            return;
        }
        const std::int32_t width = atoi32(tag.attribute("width"));
        const std::int32_t height = atoi32(tag.attribute("height"));
        if (width <= 0 || height <= 0 || width > kMaxLayerSide || height > kMaxLayerSide) {
            logTag(1, tag, engineText(kBadLayerSize));
            return;
        }
        const CColorText color = readColorText(tag.attribute("color"));
        surface = renderer.createSurface();
        if (!surface ||
            surface->create(width, height, color.rgb ? kSurfaceFormatOpaque : kSurfaceFormatAlpha,
                            false)) {
            logTag(1, tag, engineText(kBadLayerSize));
            return;
        }
        surface->lock();
        surface->fill(color.argb);
        surface->padEdges();
    }

    std::shared_ptr<ISurface> mask;
    if (tag.hasAttribute("mask")) {
        mask = surfaces.bind(tag.attribute("mask"));
        if (!mask || mask->format() != kSurfaceFormatMask) {
            if (mask) surfaces.unbind(mask);
            surfaces.unbind(surface);
            logTag(1, tag, engineText(layer_messages::kFileNotFound));
            return;
        }
    }

    std::shared_ptr<ILayer> page = renderer.createLayer();
    if (!page) {
        if (mask) surfaces.unbind(mask);
        surfaces.unbind(surface);
        return;
    }
    page->setSurface(surface);
    if (mask) {
        page->setMask(mask);
        // A mask of another size is refused by the layer: its use is not kept.
        if (page->mask() != mask) surfaces.unbind(mask);
    }
    // Rotation and scaling act about the image centre.
    page->setAnchorX(page->width() * 0.5f);
    page->setAnchorY(page->height() * 0.5f);

    deleteLayer(id, skipFilter, nullptr);
    auto node = std::make_shared<CVelmiraLayer>(std::move(page), root.encoding());
    // The node gives its images back when it is destroyed.
    node->setSurfaceManager(stage_->surfaceManager());
    root.setChild(id, std::move(node));
    if (!skipFilter) layerHistory_.reset(id, tag);
}

// ---- lydel, animedel ----

void CVelmira::tagLydel(const CScriptBlock& tag, bool skipFilter) {
    deleteLayer(tag.attribute("id"), skipFilter, nullptr);
}

// ---- lyrename ----

void CVelmira::tagLyrename(const CScriptBlock& tag, bool skipFilter) {
    const std::string& id = tag.attribute("id");
    const std::string& to = tag.attribute("to");
    CVelmiraLayer& root = *stage_->root();
    std::shared_ptr<ILayer> layer = root.child(id);
    if (!layer) {
        logTag(1, tag, engineText(kLayerNotFound));
        return;
    }
    // The listed paths are the old paths of the layer and everything below it; their
    // histories move with them, so they are not erased here.
    std::vector<std::string> listed;
    deleteLayer(id, true, &listed);
    root.setChild(to, std::move(layer));
    if (skipFilter) return;
    std::vector<std::pair<std::string, std::string>> moves;
    for (const std::string& path : listed)
        moves.emplace_back(path, to + path.substr(id.size()));
    layerHistory_.move(moves);
    // (Message layers placed in the tree move in the stage's registry here, with their
    // tweens and text records, once message layers exist.)
}

// ---- lyprop ----

void CVelmira::tagLyprop(const CScriptBlock& tag, bool skipFilter) {
    const std::string& id = tag.attribute("id");
    CVelmiraLayer& root = *stage_->root();
    std::shared_ptr<CVelmiraLayer> node = asNode(root.child(id));
    if (!node) {
        if (id == "!") {
            node = stage_->root();
        } else {
            // A leading '~' names a registered message layer.
            CMessageLayer* message =
                id.size() > 1 && id[0] == '~' ? messageLayers_->find(id.substr(1)) : nullptr;
            if (!message) {
                logTag(1, tag, engineText(kLayerNotFound));
                return;
            }
            applyLayerTagProperties(*message->layer, tag);
            if (!skipFilter) layerHistory_.recordLayerTag(tag, {}, true);
            return;
        }
    }

    node->applyTagProperties(tag);

    // These act on both pages at once.
    const int charset = processCharset();
    if (tag.hasAttribute("shadertexture")) {
        CShaderTextures textures;
        for (const std::string& name : splitList(tag.attribute("shadertexture"), false, charset)) {
            if (!tag.hasAttribute(name)) continue;
            const std::shared_ptr<ILayer> source = root.child(tag.attribute(name));
            if (!source) continue;
            if (std::shared_ptr<ISurface> surface = source->surface())
                textures.emplace_back(name, std::move(surface));
        }
        node->setShaderTextures(textures);
    }
    if (tag.hasAttribute("clickablethreshold"))
        node->setClickableThreshold(atoi32(tag.attribute("clickablethreshold")));
    if (tag.hasAttribute("draggable")) node->setDraggable(tag.attribute("draggable") != "0");
    if (tag.hasAttribute("dragarea")) {
        const std::vector<std::string> parts = splitList(tag.attribute("dragarea"), true, charset);
        if (parts.size() == 4) {
            const float x1 = decimal(parts[0]), y1 = decimal(parts[1]);
            const float x2 = decimal(parts[2]), y2 = decimal(parts[3]);
            node->setDragArea(TRectF(x1, y1, x2 - x1 + 1.0f, y2 - y1 + 1.0f));
        }
    }
    if (tag.hasAttribute("intermediate_render")) {
        const std::string& value = tag.attribute("intermediate_render");
        node->setGroupRendering(value != "0");
        if (value == "1") node->setGroupFormat(kSurfaceFormatAlpha);
        if (value == "2") node->setGroupFormat(kSurfaceFormatOpaque);
    }
    if (tag.hasAttribute("intermediate_render_mask")) {
        const std::string& name = tag.attribute("intermediate_render_mask");
        // The node holds one use of its mask: the one it replaces is given back, and one the
        // node refuses is not kept.
        CSurfaceManager& surfaces = *stage_->surfaceManager();
        node->setSurfaceManager(stage_->surfaceManager());
        const std::shared_ptr<ISurface> previous = node->mask();
        const std::shared_ptr<ISurface> mask = name.empty() ? nullptr : surfaces.bind(name);
        node->setMask(mask);
        if (mask && node->mask() != mask) surfaces.unbind(mask);
        if (previous && node->mask() != previous) surfaces.unbind(previous);
    }
    if (tag.hasAttribute("alpha")) node->setGroupAlpha(decimal(tag.attribute("alpha")) / 255.0f);

    if (!skipFilter) layerHistory_.recordLayerTag(tag, {}, true);
}

// ---- lyshader ----

void CVelmira::tagLyshader(const CScriptBlock& tag) {
    const std::optional<std::string> source = readWholeFile(tag.attribute("file"));
    if (!source) {
        logTag(1, tag, engineText(kShaderFileNotFound));
        return;
    }
    const std::string error = stage_->renderer()->compileShader(tag.attribute("id"), *source);
    if (!error.empty()) logTag(1, tag, engineText(kShaderCompileFailed) + error);
}

// ---- lydrag ----

void CVelmira::tagLydrag(const CScriptBlock& tag) {
    const std::shared_ptr<ILayer> layer = stage_->root()->child(tag.attribute("id"));
    if (!layer) {
        logTag(1, tag, engineText(kLayerNotFound));
        return;
    }
    layer->beginDrag();
}

// ---- lyedit ----

void CVelmira::tagLyedit(const CScriptBlock& tag, bool skipFilter) {
    const std::string& id = tag.attribute("id");
    const std::shared_ptr<ILayer> layer = stage_->root()->child(id);
    if (!layer) {
        logTag(1, tag, engineText(kLayerNotFound));
        return;
    }
    const std::string error =
        editPixels(*layer, tag, *stage_->surfaceManager(), *stage_->renderer());
    if (!error.empty()) {
        logTag(1, tag, engineText(error));
        // While skipping to a position the edit is kept, so replaying the history retries it.
        if (!isDebugSkip()) return;
    }
    if (!skipFilter) layerHistory_.append(id, tag);
}

// ---- lysave ----

void CVelmira::tagLysave(const CScriptBlock& tag) {
    const std::shared_ptr<ILayer> layer = stage_->root()->child(tag.attribute("id"));
    if (!layer) {
        logTag(1, tag, engineText(kLayerNotFound));
        return;
    }
    const std::shared_ptr<ISurface> surface = layer->surface();
    if (!surface) {
        logTag(1, tag, engineText(layer_messages::kNoSurface));
        return;
    }
    std::string name = tag.attribute("file");
    if (CFileName(name).extension().empty()) name += ".png";
    // Written only inside the save folder: absolute paths, drive letters and ".." are
    // refused, and the working directory is never changed.
    const std::optional<std::string> path = resolveInSaveFolder(systemSaveFolder(), name);
    if (!path) {
        logTag(1, tag, engineText(kCannotWrite));
        return;
    }
    COutputBuffer buffer(kPngBufferCapacity);
    if (CPng().save(*surface, buffer, kPngCompressionLevel)) return;
    const std::string_view bytes(reinterpret_cast<const char*>(buffer.data()), buffer.size());
    // A file that cannot be written is skipped without a message.
    writeFileAtomically(*path, bytes, kCharsetUtf8);
}

// ---- flip, trans ----

void CVelmira::tagFlip(const CScriptBlock&) {
    if (!isDebugSkip()) stage_->commit();
}

void CVelmira::tagTrans(const CScriptBlock& tag) {
    if (isDebugSkip()) return;
    const std::string& type = tag.attribute("type");
    if (type != "0" && type != "1" && type != "2") return;
    if (type != "0") {
        const std::int32_t time = atoi32(tag.attribute("time"));
        const std::uint32_t ms = time < 0 ? 0u : static_cast<std::uint32_t>(time);
        CTransition& transition = stage_->transition();
        const auto finishTransition = [this] { stage_->commit(); };
        const CTransition::CStart start =
            type == "1"
                ? transition.beginCrossFade(tweens_, ms, finishTransition)
                : transition.beginRule(tweens_, tag.attribute("rule"),
                                       atoi32(tag.attribute("vague")), ms, finishTransition);
        if (!start.error.empty()) {
            // Nothing changes and the script goes on.
            logTag(1, tag, engineText(start.error));
            return;
        }
        if (start.tween != 0) {
            // The wait: clicks and skipping cut it short (2), or it runs to its end (4).
            const std::string& input = tag.attribute("input");
            const bool uncut = input == "0" || (input == "2" && !isSkipping());
            setState(uncut ? kWaiting : kTransition);
            caret_.waitTween = start.tween;
            return;
        }
        // Without a transition image the screen changes at once, as with type 0.
    }
    stage_->commit();
    // Execution resumes at the next frame.
    caret_.waitUntil = now_ != 0 ? now_ : 1;
    setState(kWaiting);
}

}  // namespace velmira
