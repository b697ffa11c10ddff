/*
 * Runs the takess and savess script tags against the stage: takess only asks the stage to keep the
 * current frame, and savess sizes, scales, encodes and writes that frame's stage part. Each
 * refused case logs one fixed message, converted from UTF-8 to the process charset.
 */
#include "render/screenshot_tags.h"

#include <memory>
#include <optional>
#include <string_view>

#include "common/int32.h"
#include "engine/tag_log.h"
#include "fs/file_name.h"
#include "fs/fs_utils.h"
#include "fs/save_folder.h"
#include "platform/text_codec.h"
#include "render/png_image.h"
#include "render/stage.h"
#include "script/script_block.h"

namespace velmira {

namespace {

// The initial capacity of the PNG buffer and zlib's default level.
constexpr std::size_t kPngBufferCapacity = 102400;
constexpr int kPngCompressionLevel = -1;

void logError(ITagLog& log, const CScriptBlock& tag, const char* message) {
    log.logTag(1, tag, fixedTextInProcessCharset(message));
}

std::int32_t side(const CScriptBlock& tag, const char* name, int fallback) {
    // An absent attribute gives the fallback; a present one is parsed by atoi32, and whatever it
    // yields goes through the range check in savessTag.
    return tag.hasAttribute(name) ? atoi32(tag.attribute(name)) : fallback;
}

}  // namespace

void takessTag(CStage& stage) {
    stage.takeScreenshot();
}

void savessTag(const CScriptBlock& tag, ITagLog& log, CStage& stage,
               const std::string& saveFolder) {
    const std::int32_t width = side(tag, "width", stage.stageWidth());
    const std::int32_t height = side(tag, "height", stage.stageHeight());
    // The stage sizes used as defaults are checked too, so a stage larger than kMaxScreenshotSide
    // needs explicit sizes in the tag.
    if (width < 1 || height < 1 || width > kMaxScreenshotSide || height > kMaxScreenshotSide) {
        logError(log, tag, screenshot_messages::kBadParameter);
        return;
    }
    const std::shared_ptr<ISurface> image = stage.scaledCapture(width, height);
    if (!image) {
        logError(log, tag, screenshot_messages::kNoScreenshot);
        return;
    }
    const std::string& file = tag.attribute("file");
    std::string name = file;
    // "shot" becomes "shot.png", while "shot.bmp" keeps its name and is still written as PNG data.
    if (CFileName(name).extension().empty()) name += ".png";
    const std::optional<std::string> path = resolveInSaveFolder(saveFolder, name);
    if (!path) {
        logError(log, tag, screenshot_messages::kCannotWrite);
        return;
    }
    COutputBuffer buffer(kPngBufferCapacity);
    // save gives false on success; a failed encode or write leaves no file and no message.
    if (!CPng().save(*image, buffer, kPngCompressionLevel)) {
        const std::string_view bytes(reinterpret_cast<const char*>(buffer.data()), buffer.size());
        writeFileAtomically(*path, bytes, kCharsetUtf8);
    }
    // A thumbnail shown under either name is read again from the new file.
    CSurfaceManager& surfaces = *stage.surfaceManager();
    surfaces.uncache(file);
    if (name != file) surfaces.uncache(name);
}

}  // namespace velmira
