#include "engine/layer_filters.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/int32.h"
#include "display/animation_layer.h"
#include "display/layer_set.h"

namespace velmira {

namespace {

// The pixels of a 32-bit surface, one row pointer per row; empty when the surface is not
// 32-bit or any row is unreachable (nothing may be touched then).
std::vector<std::uint8_t*> pixelRows(ISurface& surface) {
    std::vector<std::uint8_t*> rows;
    if (surface.bytesPerPixel() != 4 || surface.width() <= 0 || surface.height() <= 0) return rows;
    if (surface.pitch() < surface.width() * 4) return rows;
    surface.lock();
    rows.reserve(static_cast<std::size_t>(surface.height()));
    for (int y = 0; y < surface.height(); ++y) {
        std::uint8_t* row = surface.row(y);
        if (!row) return {};
        rows.push_back(row);
    }
    return rows;
}

template <typename F>
void forEachPixel(const std::vector<std::uint8_t*>& rows, int width, F&& f) {
    for (std::uint8_t* row : rows) {
        for (int x = 0; x < width; ++x)
            f(row + static_cast<std::ptrdiff_t>(x) * 4);
    }
}

std::uint8_t truncateByte(float v) {
    if (!(v > 0.0f)) return 0;
    if (v >= 255.0f) return 255;
    return static_cast<std::uint8_t>(v);
}

float luminance(const std::uint8_t* p) {
    return 0.298912f * static_cast<float>(p[2]) + 0.586611f * static_cast<float>(p[1]) +
           0.114478f * static_cast<float>(p[0]);
}

// Draws `image` onto the surface rows at (left, top), by destination and source format.
void blendImage(const std::vector<std::uint8_t*>& rows, int width, int format, ISurface& image,
                const std::vector<std::uint8_t*>& source, std::int32_t left, std::int32_t top) {
    const int imageFormat = image.format();
    const bool supported =
        (format == kSurfaceFormatOpaque || format == kSurfaceFormatAlpha) &&
        (imageFormat == kSurfaceFormatOpaque || imageFormat == kSurfaceFormatAlpha);
    if (!supported) return;
    const std::int64_t height = static_cast<std::int64_t>(rows.size());
    const std::int64_t x0 = std::max<std::int64_t>(left, 0);
    const std::int64_t y0 = std::max<std::int64_t>(top, 0);
    const std::int64_t x1 = std::min<std::int64_t>(std::int64_t{left} + image.width(), width);
    const std::int64_t y1 = std::min<std::int64_t>(std::int64_t{top} + image.height(), height);
    for (std::int64_t y = y0; y < y1; ++y) {
        std::uint8_t* d = rows[static_cast<std::size_t>(y)] + x0 * 4;
        const std::uint8_t* s = source[static_cast<std::size_t>(y - top)] + (x0 - left) * 4;
        for (std::int64_t x = x0; x < x1; ++x, d += 4, s += 4) {
            if (format == kSurfaceFormatOpaque && imageFormat == kSurfaceFormatOpaque) {
                std::memcpy(d, s, 4);
            } else if (format == kSurfaceFormatOpaque) {
                const int sa = s[3];
                if (sa == 0) continue;
                for (int c = 0; c < 3; ++c)
                    d[c] = static_cast<std::uint8_t>(d[c] + ((sa * (s[c] - d[c])) >> 8));
            } else if (imageFormat == kSurfaceFormatOpaque) {
                std::memcpy(d, s, 3);
                d[3] = 255;
            } else {
                const float sa = s[3];
                const float da = d[3];
                const float k = (255.0f - sa) / 255.0f;
                const float oa = da * k + sa;
                if (!(oa >= 0.5f)) continue;
                for (int c = 0; c < 3; ++c) {
                    const float value = (static_cast<float>(s[c]) * sa / 255.0f +
                                         static_cast<float>(d[c]) * (da / 255.0f) * k) /
                                        (oa / 255.0f);
                    d[c] = truncateByte(value);
                }
                d[3] = truncateByte(oa);
            }
        }
    }
}

}  // namespace

CColorText readColorText(std::string_view text) {
    CColorText color;
    color.argb = strtoul32(text, nullptr, 16);
    color.rgb = text.size() == 6 ||
                (text.size() == 8 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'));
    if (color.rgb) color.argb |= 0xFF000000u;
    return color;
}

std::string applyImageFilter(ISurface& surface, const CScriptBlock& tag,
                             CSurfaceManager& surfaces) {
    const std::vector<std::uint8_t*> rows = pixelRows(surface);
    if (rows.empty()) return layer_messages::kNoPixels;
    const int width = surface.width();
    const std::string& mode = tag.attribute("mode");

    if (mode == "negative") {
        forEachPixel(rows, width, [](std::uint8_t* p) {
            for (int c = 0; c < 3; ++c)
                p[c] = static_cast<std::uint8_t>(255 - p[c]);
        });
    } else if (mode == "gray") {
        forEachPixel(rows, width, [](std::uint8_t* p) {
            const std::uint8_t y = truncateByte(luminance(p));
            p[0] = p[1] = p[2] = y;
        });
    } else if (mode == "sepia") {
        forEachPixel(rows, width, [](std::uint8_t* p) {
            const float y = luminance(p);
            p[2] = static_cast<std::uint8_t>(static_cast<int>(y * 240.0f) >> 8);
            p[1] = static_cast<std::uint8_t>(static_cast<int>(y * 200.0f) >> 8);
            p[0] = static_cast<std::uint8_t>(static_cast<int>(y * 145.0f) >> 8);
        });
    } else if (mode == "add") {
        const std::uint32_t c = readColorText(tag.attribute("color")).argb;
        forEachPixel(rows, width, [c](std::uint8_t* p) {
            for (int i = 0; i < 4; ++i) {
                const int sum = p[i] + static_cast<int>((c >> (8 * i)) & 0xFF);
                p[i] = static_cast<std::uint8_t>(std::min(255, sum));
            }
        });
    } else if (mode == "multiply") {
        const std::uint32_t c = readColorText(tag.attribute("color")).argb;
        forEachPixel(rows, width, [c](std::uint8_t* p) {
            for (int i = 0; i < 3; ++i)
                p[i] = static_cast<std::uint8_t>((p[i] * static_cast<int>((c >> (8 * i)) & 0xFF)) >>
                                                 8);
        });
    } else if (mode == "blend") {
        // Only the pixels are needed: the use is given back at once (the surface itself
        // stays alive through this reference).
        const std::shared_ptr<ISurface> image = surfaces.bind(tag.attribute("file"));
        if (!image) return layer_messages::kFileNotFound;
        surfaces.unbind(image);
        const std::vector<std::uint8_t*> source = pixelRows(*image);
        if (source.empty()) {
            // An 8-bit image draws nothing; unreachable pixels are an error.
            if (image->bytesPerPixel() == 4) return layer_messages::kEconomized;
            return {};
        }
        blendImage(rows, width, surface.format(), *image, source, atoi32(tag.attribute("left")),
                   atoi32(tag.attribute("top")));
    }
    return {};
}

namespace {

// Makes `surface`, the image that `holder` shows, private to it before its pixels change, so a
// shared image is never changed under other layers or handed out again under its name: the
// holder gives up its use of the image; when others still use it, the holder gets a copy,
// masked as the image was; otherwise the image leaves the cache. True on failure.
bool makePrivate(ILayer& holder, std::shared_ptr<ISurface>& surface, CSurfaceManager& surfaces,
                 IGraphicsRenderer& renderer) {
    surfaces.unbind(surface);
    if (surfaces.useCount(surface) == 0) {
        surfaces.uncacheSurface(surface);
        return false;
    }
    // Another layer shows the same image: this layer gets its own copy.
    std::shared_ptr<ISurface> copy = renderer.createSurface();
    if (!copy || copy->create(surface->width(), surface->height(), surface->format(), false))
        return true;
    const std::vector<std::uint8_t*> from = pixelRows(*surface);
    const std::vector<std::uint8_t*> to = pixelRows(*copy);
    if (from.empty() || to.size() != from.size()) return true;
    const std::size_t bytes = static_cast<std::size_t>(surface->width()) * 4;
    for (std::size_t y = 0; y < from.size(); ++y)
        std::memcpy(to[y], from[y], bytes);
    // setSurface drops the mask; the copy keeps it, and with it the use of the mask that the
    // node gives back when it goes.
    const std::shared_ptr<ISurface> mask = holder.mask();
    holder.setSurface(copy);
    if (mask) holder.setMask(mask);
    surface = std::move(copy);
    return false;
}

// lyedit of an animation: every frame up to the end marker, in frame order. The first error
// ends the walk; the frames edited before it stay changed.
std::string editFrames(ILayer& node, const CAnimationLayer& animation, const CScriptBlock& tag,
                       CSurfaceManager& surfaces, IGraphicsRenderer& renderer) {
    std::string error;
    bool edited = false;
    for (const auto& [time, frame] : animation.frames()) {
        if (!frame) break;
        std::shared_ptr<ISurface> surface = frame->surface();
        if (!surface) {
            error = layer_messages::kFrameWithoutSurface;
            break;
        }
        if (pixelRows(*surface).empty() || makePrivate(*frame, surface, surfaces, renderer)) {
            error = layer_messages::kFrameWithoutPixels;
            break;
        }
        error = applyImageFilter(*surface, tag, surfaces);
        if (!error.empty()) break;
        // The frame's pixels changed behind the same surface: its resampled image is stale.
        frame->markChanged(kChangeContent);
        edited = true;
    }
    if (edited) node.markChanged(kChangeContent);
    return error;
}

}  // namespace

std::string editPixels(ILayer& layer, const CScriptBlock& tag, CSurfaceManager& surfaces,
                       IGraphicsRenderer& renderer) {
    const auto* set = dynamic_cast<const CLayerSet*>(&layer);
    // An animation edits each of its frames (the pages share them).
    if (const auto* animation =
            set ? dynamic_cast<const CAnimationLayer*>(set->currentBackPage().get()) : nullptr)
        return editFrames(layer, *animation, tag, surfaces, renderer);
    // A group's image (when it is drawn through one) is painted again from its children
    // whenever something below changes: it is no picture of the group's own to edit.
    if (set && set->mode() == CLayerSet::kModeGroup) return layer_messages::kNoSurface;
    std::shared_ptr<ISurface> surface = layer.surface();
    if (!surface) return layer_messages::kNoSurface;
    if (pixelRows(*surface).empty() || makePrivate(layer, surface, surfaces, renderer))
        return layer_messages::kNoPixels;
    const std::string error = applyImageFilter(*surface, tag, surfaces);
    // The pixels changed behind the same surface: everything drawn from them (a resampled or
    // masked image, the image of an enclosing group, a frame that power saving would skip)
    // must be made again.
    if (error.empty()) layer.markChanged(kChangeContent);
    return error;
}

}  // namespace velmira
