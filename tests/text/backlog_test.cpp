// The backlog: writing pages (the page cap, the font rules), rebuilding them, page-mode
// stepping and the scroll-mode layout, on the stand-in glyph source.

#include "text/backlog.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "text/linkable_text_layer.h"
#include "text/text_layer_fixture.h"

namespace velmira {
namespace {

using test::TextLayerTest;
using CHistory = std::vector<CScriptBlock>;

// A print tag with `text` in its data attribute; the backlog counts a page as printing something
// only when its history holds one of these.
CScriptBlock print(const std::string& text) {
    return CScriptBlock("print", "data", text, 1);
}

// A font tag with the given attributes; an empty map still opens a level that a later `/font`
// closes.
CScriptBlock font(std::map<std::string, std::string> attributes) {
    CScriptBlock tag("font", 1);
    tag.attributes = std::move(attributes);
    return tag;
}

// Only the size is set, so the tests can tell which stack entry a layer ended up with by reading
// its size back.
CFontProperty fontOfSize(int size) {
    CFontProperty property(2);
    property.size = size;
    return property;
}

// Each test gets one backlog; `writeText` and `replay` both use it, so pages written by one call
// are what later calls step through or lay out.
class BacklogTest : public TextLayerTest {
protected:
    // A message layer at (40, 20) showing `text`, written with that history.
    void writeText(const std::string& text, const std::string& annotation = "") {
        auto layer = makeLayer<CLinkableTextLayer>(200, 100);
        CTextLayer::CProperty p = layer->property();
        p.left = 40;
        p.top = 20;
        layer->setProperty(p);
        // The text is drawn into the layer before `writePage`, because the page box is measured
        // from the text as the message layer drew it.
        layer->addText(text);
        // The starting font stack is one size-20 entry and include-font is on, so the stack is
        // kept with the page.
        backlog.writePage(*layer, {fontOfSize(20)}, {print(text)}, true, annotation);
    }

    std::shared_ptr<CLinkableTextLayer> replay(const CHistory& history,
                                               const CBackLog::CFontStack& fonts = {},
                                               bool scrollMode = false) {
        // A fresh target on every call, so each rebuilt page starts from the layer's own font and
        // no leftover lines.
        auto layer = makeLayer<CLinkableTextLayer>(200, 300);
        backlog.replayPage(*layer, history, fonts, scrollMode);
        return layer;
    }

    CBackLog backlog;
};

// An empty print still makes a page, while `rt` and `font` alone do not.
TEST_F(BacklogTest, APageIsWrittenOnlyWhenItsHistoryPrintsSomething) {
    const struct {
        const char* what;
        CHistory history;
        std::size_t pages;
    } cases[] = {
        {"nothing", {}, 0},
        {"only rt and font", {CScriptBlock("rt", 1), font({{"size", "30"}})}, 0},
        {"a print", {CScriptBlock("rt", 1), print("a")}, 1},
        {"an empty print", {print("")}, 1},
    };
    for (const auto& c : cases) {
        // A new backlog per case, so the page count checked is that case's alone.
        CBackLog log;
        auto layer = makeLayer(100, 100);
        log.writePage(*layer, {fontOfSize(20)}, c.history, true, "");
        EXPECT_EQ(log.pageCount(), c.pages) << c.what;
    }
}

TEST_F(BacklogTest, ThePageBoxIsTheTextAsDrawnInTheMessageLayer) {
    writeText("ab", "first");
    ASSERT_EQ(backlog.pageCount(), 1u);
    const CBackLog::CPage& page = backlog.page(0);
    // Two ASCII characters of 10 pixels from the layer's left edge; the line is 30 tall.
    EXPECT_FLOAT_EQ(page.left, 40);
    // The right edge is inclusive: 40 + 2 × 10 − 1 = 59; likewise the bottom is at most 20 + 30 −
    // 1 = 49.
    EXPECT_FLOAT_EQ(page.right, 59);
    EXPECT_GE(page.top, 20);
    EXPECT_LE(page.bottom, 49);
    EXPECT_GE(page.height(), 20);
    EXPECT_EQ(page.annotation, "first");
}

// The cap is 101 pages: after 102 writes page "0" has gone and page 0 is "1"; one more write drops
// "1" and the count stays 101.
TEST_F(BacklogTest, TheHundredAndSecondPageDropsTheOldest) {
    for (int i = 0; i < 102; ++i)
        writeText("a", std::to_string(i));
    ASSERT_EQ(backlog.pageCount(), CBackLog::kMaxPages);
    EXPECT_EQ(backlog.page(0).annotation, "1");
    EXPECT_EQ(backlog.page(100).annotation, "101");
    writeText("a", "102");
    EXPECT_EQ(backlog.pageCount(), 101u);
    EXPECT_EQ(backlog.page(0).annotation, "2");
}

// From the start stack {10, 11, 12} the page keeps the top entry plus one lower entry for each
// `/font` that closes below the page's start. Two such closes keep {10, 11, 12}. A font opened and
// closed on the page reaches nothing below. Closes beyond the stack's depth keep the whole stack
// and no more.
TEST_F(BacklogTest, IncludeFontKeepsTheFontsThePageReachesBelowItsStart) {
    const std::vector<CFontProperty> start = {fontOfSize(10), fontOfSize(11), fontOfSize(12)};
    const CScriptBlock close("/font", 1);
    const struct {
        const char* what;
        CHistory history;
        std::vector<int> sizes;
    } cases[] = {
        {"no font tags: the top entry", {print("a")}, {12}},
        {"a font opened and closed on the page", {font({}), print("a"), close}, {12}},
        {"one close below the start", {close, print("a"), font({})}, {11, 12}},
        {"two closes below the start", {close, close, print("a")}, {10, 11, 12}},
        {"more closes than the stack holds",
         {close, close, close, close, print("a")},
         {10, 11, 12}},
    };
    for (const auto& c : cases) {
        CBackLog log;
        auto layer = makeLayer(100, 100);
        log.writePage(*layer, start, c.history, true, "");
        ASSERT_EQ(log.pageCount(), 1u) << c.what;
        std::vector<int> sizes;
        for (const CFontProperty& entry : log.fontStack(0))
            sizes.push_back(entry.size);
        EXPECT_EQ(sizes, c.sizes) << c.what;
        // The history itself is stored unchanged; only the font stack depends on the closes.
        EXPECT_EQ(log.history(0), c.history) << c.what;
    }
}

// With include-font off, `fontinit`, `font` and `/font` are stripped from the history while prints
// and `rt` stay, and no fonts are stored.
TEST_F(BacklogTest, WithoutIncludeFontThePageKeepsNoFontTagsAndNoFonts) {
    auto layer = makeLayer(100, 100);
    const CHistory history = {CScriptBlock("fontinit", 1), font({{"size", "30"}}), print("a"),
                              CScriptBlock("/font", 1), CScriptBlock("rt", 1)};
    backlog.writePage(*layer, {fontOfSize(10)}, history, false, "");
    ASSERT_EQ(backlog.pageCount(), 1u);
    EXPECT_TRUE(backlog.fontStack(0).empty());
    EXPECT_EQ(backlog.history(0), (CHistory{print("a"), CScriptBlock("rt", 1)}));
    // Rebuilt, the page is in the target layer's own font.
    auto target = replay(backlog.history(0), backlog.fontStack(0));
    EXPECT_EQ(target->property().size, 20);
    // The `rt` ends the line, so a second, empty line follows "a".
    EXPECT_EQ(lineTexts(*target), (std::vector<std::string>{"a", ""}));
}

// `rt` breaks "ab" from the rest. The ruby text "x" goes onto the block printed next ("cd"). The
// size-30 font applies to "e" and stays as the layer's font at the end.
TEST_F(BacklogTest, ReplayBuildsTheTextLinesRubyAndFonts) {
    const CHistory history = {
        print("ab"), CScriptBlock("rt", 1),    CScriptBlock("ruby", "text", "x", 1),
        print("cd"), CScriptBlock("/ruby", 1), font({{"size", "30"}}),
        print("e")};
    auto target = replay(history, {fontOfSize(24)});
    EXPECT_EQ(lineTexts(*target), (std::vector<std::string>{"ab", "cde"}));
    const auto& blocks = target->lines()[1]->blocks();
    ASSERT_FALSE(blocks.empty());
    EXPECT_EQ(blocks[0]->text(), "cd");
    EXPECT_EQ(blocks[0]->rubyText(), "x");
    EXPECT_EQ(target->property().size, 30);
    // The closing tag goes back to the page's starting font; one more does nothing.
    auto closed = replay(
        {font({{"size", "30"}}), CScriptBlock("/font", 1), CScriptBlock("/font", 1), print("a")},
        {fontOfSize(24)});
    EXPECT_EQ(closed->property().size, 24);
}

TEST_F(BacklogTest, ExcludeBacklogKeepsAFontOutOfTheRebuiltPage) {
    const struct {
        const char* exclude;
        int size;
    } cases[] = {{nullptr, 30}, {"", 30}, {"0", 30}, {"1", 24}, {"yes", 24}};
    for (const auto& c : cases) {
        std::map<std::string, std::string> attributes = {{"size", "30"}};
        if (c.exclude) attributes["exclude_backlog"] = c.exclude;
        auto target = replay({font(attributes), print("a")}, {fontOfSize(24)});
        EXPECT_EQ(target->property().size, c.size) << (c.exclude ? c.exclude : "absent");
        // Excluded or not, the font is on the stack: its `/font` pops it, not the page's.
        auto popped =
            replay({font(attributes), font({{"size", "40"}}), CScriptBlock("/font", 1), print("a")},
                   {fontOfSize(24)});
        EXPECT_EQ(popped->property().size, c.size) << (c.exclude ? c.exclude : "absent");
    }
}

// In scroll mode every font's top is forced to 0, whether it comes from the starting stack (50) or
// from a tag on the page (70).
TEST_F(BacklogTest, ScrollModePutsEveryFontAtTheTopOfThePageLayer) {
    CFontProperty start = fontOfSize(24);
    start.top = 50;
    const CHistory history = {print("a"), font({{"top", "70"}}), print("b")};
    EXPECT_FLOAT_EQ(replay(history, {start}, false)->property().top, 70);
    EXPECT_FLOAT_EQ(replay(history, {start}, true)->property().top, 0);
    EXPECT_FLOAT_EQ(replay({print("a")}, {start}, true)->property().top, 0);
}

// The text between `voice` and `/voice` ("ab", 2 characters) becomes one link; "c" lies outside
// it.
TEST_F(BacklogTest, VoiceLinesBecomeLinksThatPlayTheVoiceAgain) {
    std::vector<std::string> played;
    backlog.setVoicePlayer(
        [&](const CScriptBlock& voice) { played.push_back(voice.attribute("file")); });
    auto target = replay({CScriptBlock("voice", "file", "v01", 1), print("ab"),
                          CScriptBlock("/voice", 1), print("c")},
                         {fontOfSize(24)});
    ASSERT_EQ(target->links().size(), 1u);
    EXPECT_FALSE(target->linkOpen());
    EXPECT_EQ(target->links()[0]->characters().size(), 2u);
    // The link is disabled before its handler runs, so the check at the end shows that the handler
    // enables it again.
    target->links()[0]->enabled = false;
    target->links()[0]->handler(target->links()[0]->record);
    EXPECT_EQ(played, std::vector<std::string>{"v01"});
    EXPECT_TRUE(target->links()[0]->enabled);
}

TEST_F(BacklogTest, PageModeStepsBetweenTheOldestAndTheNewestPage) {
    auto live = makeLayer<CLinkableTextLayer>(200, 100);
    // Nothing opens without pages or without a layer; stepping without page mode closes.
    EXPECT_FALSE(backlog.openPageMode(live));
    // Stepping while page mode is not open returns true, the same result as stepping past the
    // newest page.
    EXPECT_TRUE(backlog.stepPage(true, false));
    for (const char* text : {"a", "b", "c"})
        writeText(text);
    EXPECT_FALSE(backlog.openPageMode(nullptr));
    // Opening shows the newest page: with pages a, b, c that is index 2.
    ASSERT_TRUE(backlog.openPageMode(live));
    EXPECT_EQ(backlog.displayedPageMin(), 2);
    EXPECT_EQ(lineTexts(*live), std::vector<std::string>{"c"});

    // This step goes from 2 to 1, and the next from 1 to 0.
    EXPECT_FALSE(backlog.stepPage(true, false));
    EXPECT_FALSE(backlog.stepPage(true, true));  // both asked: only older is taken
    EXPECT_EQ(backlog.displayedPageMin(), 0);
    EXPECT_EQ(lineTexts(*live), std::vector<std::string>{"a"});
    EXPECT_FALSE(backlog.stepPage(true, false));  // at the oldest: nothing happens
    EXPECT_EQ(backlog.displayedPageMin(), 0);
    // Stepping newer from 0 goes to 1 and then to 2 (page "c"), both returning false.
    EXPECT_FALSE(backlog.stepPage(false, true));
    EXPECT_FALSE(backlog.stepPage(false, true));
    EXPECT_EQ(lineTexts(*live), std::vector<std::string>{"c"});
    EXPECT_TRUE(backlog.stepPage(false, true));  // past the newest: close

    // Closing releases the live layer, clears its text and resets the shown range to -1.
    backlog.closeBacklog();
    EXPECT_EQ(backlog.liveLayer(), nullptr);
    EXPECT_EQ(backlog.displayedPageMin(), -1);
    EXPECT_FALSE(live->hasText());
    EXPECT_TRUE(backlog.stepPage(false, true));
}

// Page 0 keeps a size-30 stack; page 1 was written without include-font and keeps none, so it
// shows in the live layer's own size 20. Closing the backlog after stepping back to page 0 still
// leaves the live layer at 20.
TEST_F(BacklogTest, PageModeGivesTheLiveLayerItsOwnFontBackBetweenPages) {
    auto live = makeLayer<CLinkableTextLayer>(200, 100);
    auto layer = makeLayer(100, 100);
    backlog.writePage(*layer, {fontOfSize(30)}, {print("a")}, true, "");
    backlog.writePage(*layer, {}, {print("b")}, false, "");
    ASSERT_TRUE(backlog.openPageMode(live));
    EXPECT_EQ(live->property().size, 20);
    backlog.stepPage(true, false);
    EXPECT_EQ(live->property().size, 30);
    backlog.stepPage(false, true);
    EXPECT_EQ(live->property().size, 20);
    backlog.stepPage(true, false);
    backlog.closeBacklog();
    EXPECT_EQ(live->property().size, 20);
}

// Scroll mode in a 200 x 100 view: pages of a one-line layer at top 20 are 20 tall (the
// characters) and stack with 10 pixels between them.
class BacklogScrollTest : public BacklogTest {
protected:
    // The view is 200 × 100 with a 10-pixel margin between pages. `pageTemplate` is the layer
    // `bind` receives before pages get layers of their own.
    void SetUp() override {
        backlog.setVisibleArea([] { return TRectF(0, 0, 200, 100); });
        backlog.setMarginMiddle(10);
        pageTemplate = makeLayer<CLinkableTextLayer>(200, 100);
    }

    void update() { backlog.update(CMatrix2D(), 1.0f); }

    // The indices of pages that hold a layer, which in these tests are the pages that meet the
    // view.
    std::vector<int> pagesWithLayers() const {
        std::vector<int> out;
        for (std::size_t i = 0; i < backlog.pageCount(); ++i)
            if (backlog.page(i).layer) out.push_back(static_cast<int>(i));
        return out;
    }

    std::shared_ptr<CLinkableTextLayer> pageTemplate;
};

TEST_F(BacklogScrollTest, TheLayoutShowsTheNewestPageAtTheBottomOfTheView) {
    for (int i = 0; i < 6; ++i)
        writeText("a", std::to_string(i));
    const float height = backlog.page(0).height();
    backlog.bind(pageTemplate);
    // Binding alone lays out nothing; the range is filled by `update`.
    EXPECT_EQ(backlog.displayedPageMin(), -1);
    update();
    for (int i = 0; i < 6; ++i)
        EXPECT_FLOAT_EQ(backlog.page(static_cast<std::size_t>(i)).offset,
                        static_cast<float>(i) * (height + 10));
    // With 20-tall pages each step is 30, so six pages take 180 and `scrollMax` is 100 − 180 =
    // −80; binding puts `top` there, so the newest page ends at the view's bottom.
    const float content = 6 * (height + 10);
    EXPECT_FLOAT_EQ(backlog.scrollMax(), 100 - content);
    EXPECT_FLOAT_EQ(backlog.top(), 100 - content);
    EXPECT_EQ(backlog.displayedPageMax(), 5);
    // Every page that meets the view has its layer at its offset; the others have none.
    const std::vector<int> shown = pagesWithLayers();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front(), backlog.displayedPageMin());
    EXPECT_EQ(shown.back(), 5);
    for (const int i : shown) {
        const CBackLog::CPage& page = backlog.page(static_cast<std::size_t>(i));
        EXPECT_FLOAT_EQ(page.layer->top(), page.offset);
        EXPECT_EQ(lineTexts(*page.layer), std::vector<std::string>{"a"});
        // A page counts as shown while its last row, top + offset + height − 1, is at or below 0.
        EXPECT_GE(backlog.top() + page.offset + height - 1, 0);
    }
    // Page 0 lies above the view: −80 + 0 + 19 < 0.
    EXPECT_LT(backlog.top() + backlog.page(0).offset + height - 1, 0);

    // Moving the layer to the top shows the oldest pages instead.
    backlog.setTop(0);
    update();
    EXPECT_EQ(backlog.displayedPageMin(), 0);
    EXPECT_EQ(pagesWithLayers().front(), 0);
    EXPECT_LT(backlog.displayedPageMax(), 5);
    EXPECT_FALSE(backlog.page(5).layer);

    // Scrolled past every page, nothing is shown and the layout stays where the script put it.
    backlog.setTop(1000);
    update();
    EXPECT_EQ(backlog.displayedPageMin(), -1);
    EXPECT_TRUE(pagesWithLayers().empty());
    EXPECT_FLOAT_EQ(backlog.top(), 1000);

    backlog.unbind();
    EXPECT_FALSE(backlog.bound());
    // Unbinding also drops the layout, so `scrollMax` falls back to 0.
    EXPECT_EQ(backlog.scrollMax(), 0);
}

TEST_F(BacklogScrollTest, ClearingThePagesWhileTheyAreShownLeavesNothingBehind) {
    for (int i = 0; i < 4; ++i)
        writeText("a");
    backlog.bind(pageTemplate);
    update();
    ASSERT_GE(backlog.displayedPageMin(), 0);
    // The shown range must be reset here, since the pages it pointed at are gone; the `update` and
    // `draw` that follow run with no pages at all.
    backlog.clearPages();
    EXPECT_EQ(backlog.pageCount(), 0u);
    EXPECT_EQ(backlog.displayedPageMin(), -1);
    EXPECT_EQ(backlog.displayedPageMax(), -1);
    update();
    backlog.draw(CMatrix2D(), 1.0f);
    // New pages are laid out afresh.
    writeText("b");
    update();
    EXPECT_EQ(backlog.displayedPageMax(), 0);
    ASSERT_TRUE(backlog.page(0).layer);
    EXPECT_EQ(lineTexts(*backlog.page(0).layer), std::vector<std::string>{"b"});
}

TEST_F(BacklogScrollTest, APageWrittenWhileShownKeepsTheRangeOnTheSamePages) {
    // 101 pages fills the cap, so the next write has to drop page 0 while pages are shown.
    for (int i = 0; i < 101; ++i)
        writeText("a", std::to_string(i));
    backlog.bind(pageTemplate);
    update();
    const int min = backlog.displayedPageMin();
    const int max = backlog.displayedPageMax();
    ASSERT_EQ(max, 100);
    const auto newestLayer = backlog.page(100).layer;
    const float newestOffset = backlog.page(100).offset;
    const float step = backlog.page(100).height() + 10;
    const float top = backlog.top();

    // The oldest page goes: the indices of the shown pages move down with it.
    writeText("b", "101");
    EXPECT_EQ(backlog.pageCount(), 101u);
    EXPECT_EQ(backlog.displayedPageMin(), min - 1);
    EXPECT_EQ(backlog.displayedPageMax(), max - 1);
    // The page's layer moves with it to its new index rather than being rebuilt.
    EXPECT_EQ(backlog.page(99).layer, newestLayer);
    EXPECT_EQ(backlog.page(99).annotation, "100");
    // The new page goes below the last one; the view stays where it is.
    EXPECT_FLOAT_EQ(backlog.page(100).offset, newestOffset + step);
    // The content grows by one step: the newest page now ends at newestOffset + 2 × step.
    EXPECT_FLOAT_EQ(backlog.scrollMax(), 100 - (newestOffset + 2 * step));
    update();
    // After the write, `update` keeps `top` where it was rather than following the new bottom.
    EXPECT_FLOAT_EQ(backlog.top(), top);
    EXPECT_EQ(backlog.page(99).layer, newestLayer);
    backlog.draw(CMatrix2D(), 1.0f);
}

}  // namespace
}  // namespace velmira
