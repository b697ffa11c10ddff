#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "display/matrix_2d.h"
#include "render/graphics_renderer.h"
#include "render/image_loaders.h"

namespace velmira {

class CTweenRegistry;
class CVelmiraLayer;
class ILayer;

// The messages of a rule transition whose rule image is unusable.
inline constexpr const char* kRuleImageMissing =
    "エクスターナルトランジション用のルール画像が読み込めません。";
inline constexpr const char* kRuleImageNotGrayscale =
    "エクスターナルトランジション用のルール画像のフォーマットがグレースケールではありません。";

// The screen change of `trans`: while it runs the stage draws the shown state of the layer
// tree, renders the edited state into an image of the stage's size and draws that image over
// the old picture, fading it in (a cross-fade) or uncovering it through a rule image with a
// soft edge (a rule transition, dark rule pixels first). A tween drives it; at the tween's end
// the caller's completion commits the tree, which ends the transition.
class CTransition {
public:
    enum : int { kNone = 0, kCrossFade = 1, kRule = 2 };
    // The widest soft edge: far wider edges look the same (a plain fade), and the step range
    // stays well inside an int.
    static constexpr int kMaxVague = 65536;

    CTransition(std::shared_ptr<IGraphicsRenderer> renderer,
                std::shared_ptr<CImageLoaders> imageLoaders, int stageWidth, int stageHeight);
    ~CTransition();
    CTransition(const CTransition&) = delete;
    CTransition& operator=(const CTransition&) = delete;

    // The id of a started transition's tween, or 0 when it could not start; `error` is then a
    // message to report (empty when the transition image could not be made).
    struct CStart {
        std::int32_t tween = 0;
        std::string error;
    };
    // A cross-fade of `time` ms. A transition still running is finished first.
    CStart beginCrossFade(CTweenRegistry& tweens, std::uint32_t time, std::function<void()> onEnd);
    // A wipe through the rule image `rule` (8-bit; another size than the stage's is tiled from
    // the top-left corner) with a soft edge of `vague` rule values each side (below 0 is 0),
    // over `time` ms. An unusable rule starts nothing and changes nothing.
    CStart beginRule(CTweenRegistry& tweens, const std::string& rule, std::int32_t vague,
                     std::uint32_t time, std::function<void()> onEnd);

    // The stage commits: the transition ends (its tween may still run and commit again).
    void end();
    bool active() const { return state_ != kNone; }
    int state() const { return state_; }
    std::int32_t tween() const { return tween_; }
    int ruleStep() const { return ruleStep_; }
    int ruleVague() const { return ruleVague_; }
    const std::shared_ptr<ISurface>& ruleSurface() const { return ruleSurface_; }
    const std::shared_ptr<ILayer>& layer() const { return layer_; }

    // The draw step, between the tree's draw and its change commit: renders the edited state
    // of the tree into the transition image when anything changed (plainMatrix maps stage
    // pixels onto the image).
    void renderBack(CVelmiraLayer& root, const CMatrix2D& plainMatrix);
    // Then, after the tree's change commit: the transition image over the old picture.
    void drawOver(const CMatrix2D& screenMatrix);

private:
    bool makeImage();
    void finishRunning(CTweenRegistry& tweens);
    bool tileRule(ISurface& image);

    std::shared_ptr<IGraphicsRenderer> renderer_;
    std::shared_ptr<CImageLoaders> imageLoaders_;
    int stageWidth_;
    int stageHeight_;
    std::shared_ptr<ILayer> layer_;
    std::shared_ptr<ISurface> image_;
    std::shared_ptr<ISurface> ruleSurface_;
    int state_ = kNone;
    int ruleStep_ = 0;
    int ruleVague_ = 0;
    bool refreshBack_ = true;
    std::int32_t tween_ = 0;
};

}  // namespace velmira
