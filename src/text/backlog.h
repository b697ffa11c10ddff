#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "display/geometry.h"
#include "display/layer.h"
#include "script/script_block.h"
#include "text/font_property.h"
#include "text/linkable_text_layer.h"

namespace velmira {

// The record of the message pages the player has finished reading, and its two displays.
// A page is kept as the tags that built it and is rebuilt on a text layer whenever it is
// shown:
// - page mode shows one page at a time in a message layer (the live layer) and steps older
//   or newer through the four backlog tween lists;
// - scroll mode is the backlog itself as a tall layer in the display tree: every page is
//   stacked top to bottom and only the pages that meet the visible area get a text layer.
//
//   CBackLog backlog;
//   backlog.writePage(*messageLayer, pageStartFonts, pageHistory, true, "");   // at `rp`
//   backlog.openPageMode(liveLayer);            // the backlog action
//   if (backlog.stepPage(older, newer)) ...     // true: past the newest page, close
//   backlog.closeBacklog();
class CBackLog : public CLayer {
public:
    // One page: the box its text took in the message layer when it was written (right and
    // bottom inclusive), the annotation, and in scroll mode its y and its text layer while
    // it is on screen.
    struct CPage {
        float left = 0, top = 0, right = 0, bottom = 0;
        std::string annotation;
        std::shared_ptr<CLinkableTextLayer> layer;
        float offset = 0;
        float height() const { return bottom - top + 1; }
    };
    using CFontStack = std::deque<CFontProperty>;
    using CHistory = std::vector<CScriptBlock>;

    // The oldest page is dropped when a page is written while more than this many are held
    // minus one: at most kMaxPages remain.
    static constexpr std::size_t kMaxPages = 101;

    // The tween lists of page mode (null lists are empty): given to a page as it appears
    // when stepping older (down) or newer (up), and to the page being replaced.
    struct CTweens {
        const CTextLayer::CTweenList* downIn = nullptr;
        const CTextLayer::CTweenList* downOut = nullptr;
        const CTextLayer::CTweenList* upIn = nullptr;
        const CTextLayer::CTweenList* upOut = nullptr;
    };

    // Plays a `voice` tag of a page again (the link of a voice line was clicked).
    using CVoicePlayer = std::function<void(const CScriptBlock& voice)>;
    // The part of the window the stage occupies, in the pixels of the world matrices.
    using CVisibleArea = std::function<TRectF()>;

    CBackLog();
    ~CBackLog() override;
    CBackLog(const CBackLog&) = delete;
    CBackLog& operator=(const CBackLog&) = delete;

    void setTweens(CTweens tweens) { tweens_ = tweens; }
    void setVoicePlayer(CVoicePlayer player) { voicePlayer_ = std::move(player); }
    void setVisibleArea(CVisibleArea area) { visibleArea_ = std::move(area); }

    // ---- Pages ----
    // Keeps the page `layer` shows, built by `history` on top of the font stack as it stood
    // when the page began (bottom first). A history without `print` writes nothing. With
    // includeFont the history is kept whole with the top font entries it needs; without it
    // the font tags are left out and the page is shown in the backlog layer's own font.
    void writePage(const CTextLayer& layer, const std::vector<CFontProperty>& fontStackAtPageStart,
                   const std::vector<CScriptBlock>& history, bool includeFont,
                   std::string annotation);
    // Rebuilds a page on `target`. In scroll mode every font entry is placed at the top of
    // the page layer.
    void replayPage(CLinkableTextLayer& target, const CHistory& history,
                    const CFontStack& fontStack, bool scrollMode);
    // Deletes every page (and forgets whatever of them is displayed).
    void clearPages();
    // Replaces every page by saved ones (a loaded game): the boxes and annotations, the font
    // stacks and the histories, page by page. Lists of unequal length keep as many pages as
    // the shortest holds, and at most kMaxPages, the newest.
    void restorePages(const std::deque<CPage>& pages, const std::deque<CFontStack>& fontStacks,
                      const std::deque<CHistory>& histories);

    std::size_t pageCount() const { return pages_.size(); }
    const CPage& page(std::size_t index) const { return pages_[index]; }
    const CFontStack& fontStack(std::size_t index) const { return fontStacks_[index]; }
    const CHistory& history(std::size_t index) const { return histories_[index]; }

    // ---- Page mode ----
    // Shows the newest page on `live` (which keeps its own font between pages). False, and
    // nothing happens, without pages or without a layer.
    bool openPageMode(std::shared_ptr<CLinkableTextLayer> live);
    // Steps one page older (taken when both are asked) or newer. True when there is nothing
    // to step in (page mode is not open) or newer was asked on the newest page: the backlog
    // closes then.
    bool stepPage(bool older, bool newer);
    // Ends page mode (the live layer's page leaves through the up-out list and the layer gets
    // its own font back), or forgets the displayed pages of scroll mode.
    void closeBacklog();
    const std::shared_ptr<CLinkableTextLayer>& liveLayer() const { return live_; }

    // ---- Scroll mode ----
    // Scroll mode starts (pages are laid out by the next update pass); the page layers are
    // made as copies of `pageTemplate`. Page mode, if open, is dropped.
    void bind(std::shared_ptr<CLinkableTextLayer> pageTemplate);
    // Scroll mode ends: the page layers go.
    void unbind();
    bool bound() const { return bound_; }
    float marginTop() const { return marginTop_; }
    float marginMiddle() const { return marginMiddle_; }
    float marginBottom() const { return marginBottom_; }
    void setMarginTop(float v) { marginTop_ = v; }
    void setMarginMiddle(float v) { marginMiddle_ = v; }
    void setMarginBottom(float v) { marginBottom_ = v; }
    int displayedPageMin() const { return displayedMin_; }
    int displayedPageMax() const { return displayedMax_; }
    float scrollMax() const { return scrollMax_; }

    // The scroll-mode layout and the page layers' own update and draw.
    int changes() const override;
    void commitChanges() override;
    void onUpdate(const CMatrix2D& worldMatrix, float alpha, int changes) override;
    void onDraw(const CMatrix2D& worldMatrix, float alpha, int changes) override;

private:
    void dropOldestPage();
    // Scroll mode: stacks the pages and shows the newest at the bottom of the view.
    void layOutPages();
    // Scroll mode: the page gets (or keeps) its text layer at its offset.
    void showPage(std::size_t index);
    void hidePage(std::size_t index);
    // Page mode: shows page `index` on the live layer and runs `appear` on it.
    void showOnLive(std::size_t index, const CTextLayer::CTweenList* appear);
    TRectF visibleArea() const;

    std::shared_ptr<CLinkableTextLayer> template_;
    std::deque<CPage> pages_;
    std::deque<CFontStack> fontStacks_;
    std::deque<CHistory> histories_;
    float marginTop_ = 0, marginMiddle_ = 0, marginBottom_ = 0;
    int displayedMin_ = -1, displayedMax_ = -1;
    float scrollMax_ = 0;
    std::shared_ptr<CLinkableTextLayer> live_;
    // The live layer's own property, given back before each page and at the end.
    CTextLayer::CProperty liveProperty_;
    CTweens tweens_;
    CVoicePlayer voicePlayer_;
    CVisibleArea visibleArea_;
    bool bound_ = false;
    // Scroll mode has stacked the pages; the end of the last page plus its middle margin.
    // Kept apart from the displayed range so that a view scrolled past every page is not laid
    // out again.
    bool laidOut_ = false;
    float contentEnd_ = 0;
};

}  // namespace velmira
