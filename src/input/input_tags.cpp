/*
 * Applies the keyconfig and mouse script tags to the key configuration, the input's stage
 * transform and the cursor.
 */
#include "input/input_tags.h"

#include <string_view>

#include "common/int32.h"
#include "engine/tag_log.h"
#include "input/cursor.h"
#include "input/key_config.h"
#include "input/velmira_input.h"
#include "platform/text_codec.h"
#include "script/script_block.h"

namespace velmira {

void keyconfigTag(const CScriptBlock& tag, ITagLog& log, CKeyConfig& config) {
    if (!tag.hasAttribute("role")) {
        log.logTag(1, tag, fixedTextInProcessCharset(kKeyconfigRoleMissing));
        return;
    }
    const std::int32_t role = atoi32(tag.attribute("role"));
    // The action is cleared before its keys are read, so a role with no keys ends up with no keys
    // and no wheel.
    config.clearAction(role);
    if (!tag.hasAttribute("keys")) return;
    std::string_view keys = tag.attribute("keys");
    while (true) {
        // Each piece up to a comma is added, and the last piece, which has no comma, ends the
        // loop. For example, "1,13,136" adds keys 1 and 13 and sets wheelUp.
        const std::size_t comma = keys.find(',');
        config.addKey(role, atoi32(keys.substr(0, comma)));
        if (comma == std::string_view::npos) break;
        keys.remove_prefix(comma + 1);
    }
}

void mouseTag(const CScriptBlock& tag, CVelmiraInput& input, CCursorAutoHide& cursor,
              ICursorControl& control, std::uint32_t now) {
    if (tag.hasAttribute("left") && tag.hasAttribute("top")) {
        std::int32_t x = 0, y = 0;
        // The stage point is turned into window pixels with the inverse of the stage transform
        // before the warp.
        input.stageToWindow(static_cast<float>(atoi32(tag.attribute("left"))),
                            static_cast<float>(atoi32(tag.attribute("top"))), x, y);
        control.warpPointer(x, y);
    }
    // hide is handled before autohide, so setDelay sees the new suspended state. With hide set,
    // autohide="0" does not show the cursor.
    if (tag.hasAttribute("hide")) {
        if (tag.attribute("hide") != "0")
            cursor.hide();
        else
            cursor.show(now);
    }
    if (tag.hasAttribute("autohide"))
        cursor.setDelay(static_cast<std::uint32_t>(atoi32(tag.attribute("autohide"))));
}

}  // namespace velmira
