#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "display/layer.h"
#include "render/graphics_renderer.h"
#include "render/surface.h"
#include "render/surface_manager.h"
#include "script/script_block.h"

namespace velmira {

// A colour written in a tag, read as hexadecimal. Exactly 6 characters, or exactly 8
// starting with "0x" / "0X", is an RGB value whose alpha byte becomes 0xFF; anything else is
// a full 0xAARRGGBB value ("80FF0000" and "0x80FF0000" are both half-transparent red).
struct CColorText {
    std::uint32_t argb = 0;
    bool rgb = false;  // true: the text gave no alpha (it is 0xFF)
};
CColorText readColorText(std::string_view text);

// Fixed messages of the pixel operations (UTF-8; the engine converts them for the log).
namespace layer_messages {
inline constexpr char kNoSurface[] = "このレイヤーにはサーフェイスがありません。";
inline constexpr char kNoPixels[] = "このレイヤーはピクセル操作できません。";
inline constexpr char kFileNotFound[] = "指定されたファイルは見つからないか、非対応形式です。";
inline constexpr char kFrameWithoutSurface[] =
    "このアニメーションレイヤーにはサーフェイスが含まれていないフレームがあります。";
inline constexpr char kFrameWithoutPixels[] =
    "このアニメーションレイヤーにはピクセル操作できないフレームがあります。";
inline constexpr char kEconomized[] =
    "この画像は別のレイヤーに economize=\"1\" で読み込まれているため、使用できません。";
}  // namespace layer_messages

// Changes every pixel of a 32-bit surface (formats 1 and 2; bytes blue, green, red, alpha)
// as the tag's `mode` says: "negative", "gray", "sepia", "add" and "multiply" (with
// `color`), "blend" (draws the image `file`, bound through `surfaces`, at `left`, `top`).
// Other modes change nothing. Returns the error text (UTF-8), empty on success. A surface
// that is not 32-bit or whose rows are not reachable is refused with kNoPixels and left
// untouched.
std::string applyImageFilter(ISurface& surface, const CScriptBlock& tag, CSurfaceManager& surfaces);

// The pixel edit of `lyedit` on a layer node. A group has no surface to edit, even when it is
// drawn through an image of its own. An animation edits each of its frames up to the end
// marker, in frame order; the first error ends the walk, and frames edited before it stay
// changed. Otherwise the layer's surface (as the front page shows it) is edited. Each surface
// is made private to its layer first, so a shared image is never changed under other layers or
// handed out again under its name: the layer gives up its use of the image; when others still
// use it, the layer gets a copy, masked as the image was (setSurface and setMask on the node
// write both pages); otherwise the image leaves the cache. Then applyImageFilter; a
// successful edit marks the layer's content changed, so the edit shows at the next frame.
// Returns the error text.
std::string editPixels(ILayer& layer, const CScriptBlock& tag, CSurfaceManager& surfaces,
                       IGraphicsRenderer& renderer);

}  // namespace velmira
