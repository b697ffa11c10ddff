/*
 * Captures the stage's frame, encodes it as PNG and replaces the target file atomically. The
 * requests class calls this after each draw for every request naming that frame, logging each
 * failure and remembering it in a flag.
 */
#include "app/screenshot.h"

#include <cstdio>
#include <string_view>

#include "common/charset.h"
#include "fs/fs_utils.h"
#include "render/png_image.h"
#include "render/stage.h"
#include "render/surface.h"

namespace velmira {

namespace {
// Screenshots favour speed over size: they are taken while the game runs.
constexpr int kCompressionLevel = 6;
}  // namespace

bool writeScreenshot(CStage& stage, const std::string& path, std::string& error) {
    CSurface frame;
    stage.capture(frame);
    if (!frame.hasPixels()) {
        error = "there is no frame to write";
        return true;
    }
    CPng png;
    // The buffer is constructed with half the frame's byte size plus 1024, so a 1,440,000-byte
    // frame gives 721,024.
    COutputBuffer encoded(static_cast<std::size_t>(frame.byteSize()) / 2 + 1024);
    if (png.save(frame, encoded, kCompressionLevel)) {
        error = "the frame could not be encoded as PNG";
        return true;
    }
    const std::string_view bytes(reinterpret_cast<const char*>(encoded.data()), encoded.size());
    if (writeFileAtomically(path, bytes, kCharsetUtf8)) {
        error = "cannot write " + path;
        return true;
    }
    return false;
}

void CScreenshotRequests::afterDraw(std::int64_t frame, CStage& stage) {
    for (const auto& request : requests_) {
        if (request.frame != frame) continue;
        std::string error;
        // A failed request does not stop the others of the same frame, and failed_ is never
        // cleared once set.
        if (writeScreenshot(stage, request.path, error)) {
            std::fprintf(stderr, "velmira: screenshot of frame %lld: %s\n",
                         static_cast<long long>(frame), error.c_str());
            failed_ = true;
        }
    }
}

}  // namespace velmira
