// The engine's side of `takess` and `savess`: the handlers live with the renderer
// (render/screenshot_tags.h); here they get the engine's stage, log and save folder.

#include "engine/velmira.h"
#include "fs/game_folders.h"
#include "render/screenshot_tags.h"

namespace velmira {

void CVelmira::tagTakess(const CScriptBlock&) {
    takessTag(*stage_);
}

void CVelmira::tagSavess(const CScriptBlock& tag) {
    savessTag(tag, log_, *stage_, systemSaveFolder());
}

}  // namespace velmira
