// The full-window movie picture drawn over the composed frame.
#include "video/movie_picture.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

namespace velmira {
namespace {

// The colour of the bars: opaque black.
constexpr std::uint32_t kBlack = 0xFF000000u;

// Writes `count` whole 32-bit pixels, so the row must hold 4-byte pixels; drawOver checks this
// through bytesPerPixel before any fill.
void fillPixels(std::uint8_t* row, int count, std::uint32_t value) {
    auto* pixels = reinterpret_cast<std::uint32_t*>(row);
    std::fill(pixels, pixels + count, value);
}

}  // namespace

// The frame is made with the first picture: a game that plays no movie never calls FFmpeg
// (which the executable loads at its first call).
CMoviePicture::CMoviePicture() = default;

CMoviePicture::~CMoviePicture() {
    av_frame_free(&frame_);
    sws_freeContext(scaler_);
}

void CMoviePicture::setFrame(const AVFrame* frame) {
    // Clearing when no frame was ever set skips av_frame_alloc, so FFmpeg is not called until a
    // movie gives its first picture.
    if (frame_ == nullptr && frame == nullptr) {
        showing_ = false;
        stale_ = true;
        return;
    }
    if (frame_ == nullptr) frame_ = av_frame_alloc();
    if (frame_ == nullptr) return;
    // The old reference is dropped first. A failed av_frame_ref leaves nothing showing rather than
    // the previous picture.
    av_frame_unref(frame_);
    showing_ = frame != nullptr && av_frame_ref(frame_, frame) >= 0;
    stale_ = true;
}

bool CMoviePicture::scale(const MoviePlacement& place) {
    if (scaled_.width() != place.width() || scaled_.height() != place.height()) {
        // The destination surface is recreated only when the placement's size changes. A failed
        // create makes drawOver stop showing the movie.
        if (scaled_.create(place.width(), place.height(), kSurfaceFormatOpaque, false)) return true;
    }
    // sws_getCachedContext keeps the existing context when the source size, pixel format and
    // destination size match it, and replaces it otherwise.
    scaler_ = sws_getCachedContext(
        scaler_, frame_->width, frame_->height, static_cast<AVPixelFormat>(frame_->format),
        place.width(), place.height(), AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (scaler_ == nullptr) return true;
    // BGRA is a single packed plane, so only the first pointer and stride are filled.
    std::uint8_t* planes[4] = {scaled_.row(0), nullptr, nullptr, nullptr};
    int strides[4] = {scaled_.pitch(), 0, 0, 0};
    if (sws_scale(scaler_, frame_->data, frame_->linesize, 0, frame_->height, planes, strides) <= 0)
        return true;
    // libswscale fills the alpha byte with 255 for pictures without alpha; a picture with an
    // alpha plane would carry it into the frame, whose alpha byte must stay opaque.
    const AVPixFmtDescriptor* format =
        av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame_->format));
    if (format == nullptr || (format->flags & AV_PIX_FMT_FLAG_ALPHA) == 0) return false;
    for (int y = 0; y < scaled_.height(); ++y) {
        std::uint8_t* row = scaled_.row(y);
        for (int x = 0; x < scaled_.width(); ++x)
            row[x * 4 + 3] = 0xFF;
    }
    return false;
}

void CMoviePicture::drawOver(ISurface& target) {
    if (!showing_ || target.bytesPerPixel() != 4) return;
    const int width = target.width(), height = target.height();
    // The placement is recomputed on every draw so that a window resize is noticed. Only a new
    // placement or a new frame (stale_) costs a rescale; other draws just copy.
    const MoviePlacement place = placeMovie(frame_->width, frame_->height, width, height);
    if (place.width() <= 0 || place.height() <= 0) return;
    if (stale_ || place.left != placed_.left || place.top != placed_.top ||
        place.right != placed_.right || place.bottom != placed_.bottom) {
        if (scale(place)) {
            showing_ = false;
            return;
        }
        placed_ = place;
        stale_ = false;
    }
    target.lock();
    std::uint8_t* rows = target.rows(0, height);
    if (rows == nullptr) return;
    const int pitch = target.pitch();
    const std::size_t pictureBytes = static_cast<std::size_t>(place.width()) * 4;
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = rows + static_cast<std::ptrdiff_t>(y) * pitch;
        if (y < place.top || y >= place.bottom) {
            fillPixels(row, width, kBlack);
            continue;
        }
        fillPixels(row, place.left, kBlack);
        // Each row inside the placement gets a left bar, the scaled row and a right bar. For a 4:3
        // movie on a 1280x720 target the placement is 160..1120, so 960*4 bytes go to byte 640
        // with 160 black pixels on each side.
        std::memcpy(row + place.left * 4, scaled_.row(y - place.top), pictureBytes);
        fillPixels(row + place.right * 4, width - place.right, kBlack);
    }
}

}  // namespace velmira
