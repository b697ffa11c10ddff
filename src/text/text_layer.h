#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "display/layer.h"
#include "text/character_sets.h"
#include "text/glyph_source.h"

namespace velmira {

class CTweenRegistry;

// The page of a message layer. Text arrives one unit at a time; each unit becomes a block of
// characters (with its ruby) that is placed at the end of the current line or breaks the line,
// following the line-breaking rules: characters that may not start a line (the head set) or
// end one (the foot set), hanging punctuation, indentation under opening brackets. Lines,
// blocks and characters are display objects below the layer; each character owns a small
// layer with its glyph tile, so characters appear and disappear through per-character tweens
// registered with the engine's tween registry.
//
// Coordinates: a line lays its blocks out along x from 0 to the box width and lines stack
// along y from 0 to the box height. With vertical writing that layout is turned a quarter
// clockwise: lines run down from the top and stack from the right edge leftwards, so the box
// then stands `height` wide and `width` tall.
//
// How a message layer uses it:
//   auto page = std::make_shared<CTextLayer>(renderer, fontRenderer, encoding, &tweens);
//   CTextLayer::CProperty p = page->property();
//   p.left = 40; p.top = 320; p.width = 560; p.height = 120;
//   page->setProperty(p);
//   CTextLayer::CAddResult r = page->addText(text);   // or addText(base, ruby); newLine(false)
//   page->runTweens(inList, true);                     // the new characters appear
//   if (r.full) {                                      // after the player's click:
//       page->clearText(outList);                      // a new page (carried blocks first)
//       page->addText(text.substr(r.placed));
//   }
//   // Shown as the page of a layer in the tree: std::make_shared<CVelmiraLayer>(page, encoding).
//   // The engine's text waits poll isTextComplete() and isClearComplete(); skipping calls
//   // finishTweens().
class CTextLayer : public CLayer {
public:
    // The text attributes a text layer reads, with their defaults. The font property of the
    // message tags extends it with attribute parsing, a text form and serialization.
    struct CProperty {
        // Alignment values and style flags.
        enum : int { kAlignLeft = 0, kAlignCenter = 1, kAlignRight = 2, kAlignEqualize = 3 };
        enum : int {
            kStyleBold = 0x08,
            kStyleItalic = 0x10,
            kStyleUnderline = 0x20,
            kStyleStrikeout = 0x40,
        };

        // The layer: position, box size, anchor, opacity, scales, rotation, visibility.
        float left = 0, top = 0;
        float width = 640, height = 480;
        float entireAnchorX = 0, entireAnchorY = 0;
        // The layer turns and scales about the middle of its box rather than about the entire
        // anchor.
        bool anchorCenter = true;
        float entireAlpha = 1;
        float entireXScale = 1, entireYScale = 1;
        float entireRotate = 0;
        // Each character: its glyph's layer mode, opacity, scales and rotation.
        int layerMode = 0;
        bool visible = true;
        float alpha = 1;
        float xScale = 1, yScale = 1;
        float rotate = 0;
        // Faces (bytes in the engine's encoding; the default is "ＭＳ ゴシック" in Shift_JIS,
        // see defaultFace) and sizes in pixels; shadow and outline widths in pixels.
        std::string face = "\x82\x6C\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4E";
        std::string rubyFace = "\x82\x6C\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4E";
        int size = 24;
        int shadow = 0;
        int outline = 0;
        int rubySize = 8;
        int rubyShadow = 0;
        int rubyOutline = 0;
        // Space above the ruby, between ruby and base, and below the base; extra advance after
        // each base and each ruby character.
        float spaceTop = 0, spaceMiddle = 0, spaceBottom = 0;
        float kerning = 0;
        float rubyKerning = 0;
        // 0xRRGGBB.
        std::uint32_t color = 0xFFFFFF;
        std::uint32_t shadowColor = 0;
        std::uint32_t outlineColor = 0;
        int align = kAlignLeft;
        int style = 0;
        bool vertical = false;
        // A character of the head set may hang past the right edge of a full line.
        bool hung = true;
        // Nonzero: text that overflows the box is dropped instead of going to a new page (read
        // by the message tags).
        int overflow = 0;

        // The default face name in `encoding` (0 Shift_JIS, 1 EUC-JP, 2 UTF-8).
        static std::string defaultFace(int encoding);
        // The ruby band of a line: ruby size + space top + ruby shadow + 2 x ruby outline +
        // space middle; base characters sit this far down in their block.
        float baseTop() const;
        // The height of a line of plain text: the ruby band + size + shadow + 2 x outline +
        // space bottom.
        float lineHeight() const;
    };

    // One entry of a per-character tween list.
    struct CTweenInfo {
        enum : int { kX = 0, kY = 1, kAlpha = 2, kXScale = 3, kYScale = 4, kRotate = 5, kNone = 6 };
        enum : int { kAppearing = 0, kDisappearing = 1 };

        int property = kNone;
        // The whole block moves as one instead of each character.
        bool wholeBlock = false;
        // The easing number (0 linear).
        int easing = 0;
        // Added to the property: the appearing value, or the disappearing target.
        float change = 0;
        // Duration and the delay step per ordinal, in milliseconds (negative counts as 0).
        int time = 0;
        int delayStep = 0;
        // The delays are dealt out in a random order.
        bool random = false;
        // Carried with the entry for the tween; the message tags always set 0 and nothing reads
        // it.
        int option = 0;
        int direction = kAppearing;
    };
    using CTweenList = std::vector<CTweenInfo>;

    // An indent opener and the closing character that ends its indent.
    struct CIndentPair {
        std::string opener;
        std::string closer;
    };

    // A uniform random number below `bound` (bound > 0), for shuffled tween delays; the engine
    // passes its own generator.
    using CRandom = std::function<std::uint32_t(std::uint32_t bound)>;

    // What addText did with a text.
    struct CAddResult {
        // Bytes of the text dealt with: laid out, or dropped as too large for the box. Equal
        // to the text's size unless the box filled up.
        std::size_t placed = 0;
        // The box filled up: the text from `placed` on is not on the page.
        bool full = false;
        // Units dropped because they are wider or taller than the whole box.
        std::vector<std::string> dropped;
    };

    // Results of placeBlock and addUnit.
    enum : int { kPlaced = 0, kBoxFull = 1, kDropped = 2 };

    // Block flags.
    enum : int {
        kFlagHead = 0x01,
        kFlagFoot = 0x02,
        kFlagOpensIndent = 0x04,
        kFlagClosesIndent = 0x08,
    };

    // One line of the page: its blocks, laid out along x and standing on the line's bottom.
    class COneLine : public CDisplayObject {
    public:
        // A block: one unit's base characters with their ruby, standing on its line's bottom.
        class COneBlock : public CDisplayObject {
        public:
            class COneChar;

            COneBlock() = default;
            COneBlock(const COneBlock&) = delete;
            COneBlock& operator=(const COneBlock&) = delete;

            float width() const override { return width_; }
            float height() const override { return height_; }
            int changes() const override;
            void commitChanges() override;
            void onUpdate(const CMatrix2D& worldMatrix, float alpha, int changes) override;
            void onDraw(const CMatrix2D& worldMatrix, float alpha, int changes) override;

            void setSize(float width, float height);
            int flags() const { return flags_; }
            void setFlags(int flags) { flags_ = flags; }
            // An indent spacer: an empty block as wide as the indent.
            bool spacer() const { return spacer_; }
            void setSpacer(bool spacer) { spacer_ = spacer; }
            const std::string& text() const { return text_; }
            const std::string& rubyText() const { return rubyText_; }
            void setText(std::string_view text, std::string_view ruby);

            const std::vector<std::shared_ptr<COneChar>>& baseChars() const { return base_; }
            const std::vector<std::shared_ptr<COneChar>>& rubyChars() const { return ruby_; }
            void addChar(std::shared_ptr<COneChar> character);
            // The number of the block's first character (base, else ruby), -1 without characters.
            int firstSequence() const;

            // The colours and style in force when the block was made.
            std::uint32_t color = 0xFFFFFF;
            std::uint32_t shadowColor = 0;
            std::uint32_t outlineColor = 0;
            int style = 0;

            // The line holding the block (null while it is on none), and its x there before the
            // alignment moved it (the width of the blocks before it).
            COneLine* line() const { return line_; }
            float penX() const { return penX_; }
            // Where the line's layout puts the block; a whole-block tween of x or y moves it by an
            // offset on top of that.
            void setLayoutPosition(float x, float y);
            float layoutX() const { return layoutX_; }
            float layoutY() const { return layoutY_; }
            float offsetX() const { return offsetX_; }
            float offsetY() const { return offsetY_; }
            void setOffsetX(float v);
            void setOffsetY(float v);
            // A layer shown just past the block's right edge (the click-wait glyph), offset by
            // its own left and top; null for none.
            const std::shared_ptr<ILayer>& attached() const { return attached_; }
            void setAttached(std::shared_ptr<ILayer> layer);

        private:
            friend class COneLine;

            std::vector<std::shared_ptr<COneChar>> base_;
            std::vector<std::shared_ptr<COneChar>> ruby_;
            std::string text_;
            std::string rubyText_;
            float width_ = 0;
            float height_ = 0;
            int flags_ = 0;
            bool spacer_ = false;
            COneLine* line_ = nullptr;
            float penX_ = 0;
            float layoutX_ = 0, layoutY_ = 0;
            float offsetX_ = 0, offsetY_ = 0;
            std::shared_ptr<ILayer> attached_;
        };

        COneLine() = default;
        ~COneLine() override;
        COneLine(const COneLine&) = delete;
        COneLine& operator=(const COneLine&) = delete;

        // The sum of the block widths, and the line height (0 until laid out).
        float width() const override { return width_; }
        float height() const override { return height_; }
        int changes() const override;
        void commitChanges() override;
        void onUpdate(const CMatrix2D& worldMatrix, float alpha, int changes) override;
        void onDraw(const CMatrix2D& worldMatrix, float alpha, int changes) override;

        const std::vector<std::shared_ptr<COneBlock>>& blocks() const { return blocks_; }
        // Base and ruby characters of all its blocks.
        int characterCount() const { return characterCount_; }
        // No blocks, or only an indent spacer.
        bool empty() const;
        // Appends the block at the line's end; the height rises to at least the block's.
        void append(std::shared_ptr<COneBlock> block);
        // Appends a block that hangs past the right edge of the box.
        void appendHanging(std::shared_ptr<COneBlock> block);
        // Takes the last block off; the height becomes the tallest remaining block's.
        std::shared_ptr<COneBlock> takeLast();
        // Lays the blocks out for a box of `boxWidth` with the alignment of `property`, and
        // gives a line still of height 0 the property's line height.
        void layout(const CTextLayer::CProperty& property, float boxWidth);
        // A line that has ended, broken by the box width or by a new line. Equalize spreads
        // only such lines: the line still filling stays at the left.
        void setFinished(bool finished) { finished_ = finished; }
        bool finished() const { return finished_; }
        // The line's top edge in the page layout (before any vertical turn).
        float layoutTop() const { return layoutTop_; }
        void setLayoutTop(float top) { layoutTop_ = top; }

    private:
        std::vector<std::shared_ptr<COneBlock>> blocks_;
        float width_ = 0;
        float height_ = 0;
        float layoutTop_ = 0;
        int characterCount_ = 0;
        bool hanging_ = false;
        bool finished_ = false;
    };
    using COneBlock = COneLine::COneBlock;
    using COneChar = COneBlock::COneChar;

    CTextLayer(std::shared_ptr<IGraphicsRenderer> renderer, std::shared_ptr<IGlyphSource> glyphs,
               int encoding, CTweenRegistry* tweens = nullptr);
    ~CTextLayer() override;
    CTextLayer(const CTextLayer&) = delete;
    CTextLayer& operator=(const CTextLayer&) = delete;

    // A text layer with the same renderer, glyph source, registry and random source; with
    // copyProperties also the layer properties, the property record, the character sets and
    // the indent settings. The text is never copied: the copy starts with an empty page.
    std::shared_ptr<IDisplayObject> clone(bool copyProperties) const override;

    // The box: property width x height (height x width in vertical writing).
    float width() const override;
    float height() const override;
    // The layer's own bits and those of every line, block and character.
    int changes() const override;
    void commitChanges() override;
    void onUpdate(const CMatrix2D& worldMatrix, float alpha, int changes) override;
    // Draws the layer's own image (if any), the disappearing lines, then the page.
    void onDraw(const CMatrix2D& worldMatrix, float alpha, int changes) override;

    // The property record. Setting it moves, scales, turns, fades and shows the layer as its
    // entire fields say; the other fields apply to text made from then on.
    virtual const CProperty& property() const { return property_; }
    virtual void setProperty(const CProperty& property);

    // Replaces the head and foot sets; an empty set restores that set's defaults.
    virtual void setProhibit(const CCharacterSet& head, const CCharacterSet& foot);
    // Replaces the indent pairs (openers and their closers), whether indents may nest, and the
    // line limit: an indent starts only on a line whose number (0 for the first) does not
    // exceed it (0: on any line).
    virtual void setIndentPairs(const std::vector<CIndentPair>& pairs, bool nesting, int lineLimit);
    // Replaces the word-parts set (see splitTextUnits).
    virtual void setWordParts(const CCharacterSet& parts);
    // Places a block at the end of the current line or breaks the line. kPlaced; kBoxFull
    // when the box is full: the block is then not on the page, and blocks that had to move
    // along with it wait in the carried list for the next page; kDropped (nothing changes)
    // for a block larger than the whole box.
    virtual int placeBlock(const std::shared_ptr<COneBlock>& block);
    // Splits the text into units and adds each; with a ruby text the whole text is one unit
    // carrying that ruby. Stops at the first unit that does not fit the box.
    virtual CAddResult addText(std::string_view text, std::string_view ruby = {});
    // One unit: a line feed starts a new line; anything else becomes a block and is placed.
    // kPlaced, kBoxFull, or kDropped for a block wider or taller than the whole box.
    virtual int addUnit(std::string_view unit, std::string_view ruby = {});
    // Ends the current line (with onlyIfContent, only when it has a block other than an indent
    // spacer).
    virtual void newLine(bool onlyIfContent);
    // Removes the page: its characters take the list's tweens and disappear, their lines
    // destroyed when the tweens end (at once for an empty list). Then an empty page starts,
    // with the carried blocks first.
    virtual void clearText(const CTweenList& tweens);
    // Removes the page at once.
    virtual void clearText();
    // Gives the page's characters the list's tweens (only those added since the last run with
    // keepMark).
    virtual void runTweens(const CTweenList& tweens, bool keepMark);
    // Completes every running character tween at once.
    virtual void finishTweens();
    // Completes the running tweens and brings every character and block of the page back to
    // its resting look (the values it was made with), so that a "show" list run after a "hide"
    // list starts from the text as it was rather than from where the hide left it.
    void restoreCharacters();
    // Shows `layer` just past the end of the current line: attached after its last block (an
    // empty block is added first when the line has none). One layer at a time; attaching
    // another detaches the first.
    void attachAtLineEnd(std::shared_ptr<ILayer> layer);
    // Takes the attached layer off its block (nothing when none is attached).
    void detachAttached();
    virtual std::shared_ptr<COneLine> makeLine();
    // Makes the block of a unit and its ruby, rendering its characters.
    virtual std::shared_ptr<COneBlock> makeBlock(std::string_view text, std::string_view ruby);
    // Makes one character in the font the glyph source has chosen.
    virtual std::shared_ptr<COneChar> makeChar(std::uint16_t code, bool ruby);

    // The text has fully appeared: no character tween is still running or pending in the
    // registry. The clear has ended: no tween of the last clear is. Both true without tweens.
    bool isTextComplete() const;
    bool isClearComplete() const;

    // Page state.
    const std::vector<std::shared_ptr<COneLine>>& lines() const { return lines_; }
    const std::vector<std::shared_ptr<COneLine>>& disappearingLines() const {
        return disappearing_;
    }
    COneLine& currentLine() const { return *lines_[lineIndex_]; }
    std::size_t lineIndex() const { return lineIndex_; }
    // The sum of the heights of the finished lines.
    float currentY() const { return y_; }
    int characterCounter() const { return counter_; }
    int tweenMark() const { return mark_; }
    // The page has characters.
    bool hasText() const;
    // Blocks moved off the page because the box filled up while they moved down with the
    // block after them (a foot-set character, or the character before a head-set one). The
    // next page starts with them.
    const std::vector<std::shared_ptr<COneBlock>>& carriedBlocks() const { return carried_; }
    // Their base text, in order.
    std::string carriedText() const;
    // Forgets the carried blocks: when overflowing text is dropped rather than continued on a
    // new page, they go with it.
    void dropCarried() { carried_.clear(); }

    // Indentation: open indents, and the innermost one's position (0 without one).
    int openIndents() const { return static_cast<int>(indents_.size()); }
    float indentPosition() const;

    const CCharacterSet& headSet() const { return head_; }
    const CCharacterSet& footSet() const { return foot_; }
    const CCharacterSet& wordParts() const { return wordParts_; }
    int encoding() const { return encoding_; }
    const std::shared_ptr<IGlyphSource>& glyphSource() const { return glyphs_; }

    // The registry that character tweens are registered with; without one nothing is animated.
    void setTweenRegistry(CTweenRegistry* tweens) { tweens_ = tweens; }
    CTweenRegistry* tweenRegistry() const { return tweens_; }
    void setRandom(CRandom random) { random_ = std::move(random); }

protected:
    // Gives a clone the pointer, the random source and, with copyProperties, the layer
    // properties, the property record, the character sets and the indent settings of other.
    void copyTextSettings(const CTextLayer& other, bool copyProperties);
    // Sets up a character made by makeChar or an override: its number, code, glyph layer and
    // advance.
    void initChar(COneChar& character, std::uint16_t code, bool ruby, const CGlyphTile& tile);
    // A glyph layer showing `tile`.
    std::shared_ptr<ILayer> makeGlyphLayer(const CGlyphTile& tile);
    // Drops every line and starts an empty page; the subclass forgets its links here.
    virtual void resetPage();
    // A uniform number below bound.
    std::uint32_t randomBelow(std::uint32_t bound);

    std::shared_ptr<IGlyphSource> glyphs_;
    CProperty property_;

private:
    struct CIndent {
        float position = 0;
        std::string closer;
        // The block that opened it: while that block stands on a line the indent follows it.
        std::weak_ptr<COneBlock> opener;
    };

    // Box length along a line and box depth across the lines.
    float boxLength() const { return property_.width; }
    float boxDepth() const { return property_.height; }
    void positionLine(COneLine& line, float top) const;
    // Lays out the current line (alignments other than equalize act while it fills).
    void layoutCurrentLine();
    // Ends the current line: lays it out, moves y down and starts a new line.
    void finishLine();
    void appendSpacer(float width);
    float indentRightEdge(const CIndent& indent) const;
    // The indent bookkeeping after a block of an added unit has been placed.
    void afterPlaced(const std::shared_ptr<COneBlock>& block);
    // Places the moved blocks from `from` on; on a full box keeps them and the rest carried.
    int placeMoved(std::vector<std::shared_ptr<COneBlock>>& moved);
    void placeCarried();
    void pruneDisappearing();
    // Starts the list's tweens on the blocks of `lines` whose characters are numbered from
    // `mark` on; the ids go to `ids`.
    void startTweens(const std::vector<std::shared_ptr<COneLine>>& lines, const CTweenList& list,
                     int mark, std::vector<std::int32_t>& ids);
    void shuffle(std::vector<double>& values);

    int encoding_;
    CTweenRegistry* tweens_;
    CRandom random_;
    std::mt19937 ownRandom_;
    CCharacterSet head_;
    CCharacterSet foot_;
    CCharacterSet wordParts_;
    CCharacterSet openers_;
    std::vector<CIndentPair> indentPairs_;
    bool indentNesting_ = true;
    int indentLineLimit_ = 0;
    std::vector<CIndent> indents_;
    std::vector<std::shared_ptr<COneLine>> lines_;
    std::size_t lineIndex_ = 0;
    float y_ = 0;
    bool lineStart_ = true;
    bool retry_ = false;
    int counter_ = 0;
    int mark_ = 0;
    std::vector<std::int32_t> runningTweens_;
    std::vector<std::shared_ptr<COneLine>> disappearing_;
    std::vector<std::int32_t> clearTweens_;
    std::vector<std::shared_ptr<COneBlock>> carried_;
    std::weak_ptr<COneBlock> attachedTo_;
};

// A character: positioned in its block, it shows its glyph layer (when the tile is not empty).
// The glyph layer turns and scales about the tile's centre and is what per-character tweens
// animate.
class CTextLayer::COneLine::COneBlock::COneChar : public CDisplayObject {
public:
    COneChar() = default;
    COneChar(const COneChar&) = delete;
    COneChar& operator=(const COneChar&) = delete;

    int changes() const override;
    void commitChanges() override;
    void onUpdate(const CMatrix2D& worldMatrix, float alpha, int changes) override;
    void onDraw(const CMatrix2D& worldMatrix, float alpha, int changes) override;

    int sequence() const { return sequence_; }
    void setSequence(int sequence) { sequence_ = sequence; }
    std::uint16_t code() const { return code_; }
    bool isRuby() const { return ruby_; }
    const std::shared_ptr<ILayer>& glyph() const { return glyph_; }
    void setGlyph(std::shared_ptr<ILayer> glyph);
    // Tile width + kerning (ruby kerning for ruby characters).
    float advance() const { return advance_; }
    COneBlock* block() const { return block_; }

private:
    friend class CTextLayer;
    friend class CTextLayer::COneLine::COneBlock;

    int sequence_ = 0;
    std::uint16_t code_ = 0;
    bool ruby_ = false;
    // The glyph's look when it was made.
    float restAlpha_ = 1, restXScale_ = 1, restYScale_ = 1, restRotate_ = 0;
    float advance_ = 0;
    std::shared_ptr<ILayer> glyph_;
    COneBlock* block_ = nullptr;
};

}  // namespace velmira
