#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "display/geometry.h"
#include "script/script_block.h"
#include "text/text_layer.h"

namespace velmira {

// A text layer with clickable links: every character made between the begin and the end of
// a link belongs to it. A link's hit area is the rectangles of its characters (one per line
// it spans); the pointer over it hovers the link, and a click there reports the link's record
// to its handler. A highlighted link shows its characters in its own colours while hovered.
class CLinkableTextLayer : public CTextLayer {
public:
    // Runs when a link is clicked, with the link's record.
    using CLinkHandler = std::function<void(const CScriptBlock& record)>;

    class COneLink;
    class CLinkableOneChar;

    CLinkableTextLayer(std::shared_ptr<IGraphicsRenderer> renderer,
                       std::shared_ptr<IGlyphSource> glyphs, int encoding,
                       CTweenRegistry* tweens = nullptr);
    ~CLinkableTextLayer() override;

    // The same settings as CTextLayer::clone, and no links.
    std::shared_ptr<IDisplayObject> clone(bool copyProperties) const override;
    // Hover and click of the links, after the layer's own events.
    void onUpdate(const CMatrix2D& worldMatrix, float alpha, int changes) override;
    // Between a link's begin and end, a character that remembers its link.
    std::shared_ptr<COneChar> makeChar(std::uint16_t code, bool ruby) override;

    // Begins a link (ending an open one first).
    virtual void beginLink(CLinkHandler handler, CScriptBlock record);
    // Begins a link whose characters take these colours (0xRRGGBB) while it is hovered.
    virtual void beginHighlightedLink(CLinkHandler handler, CScriptBlock record,
                                      std::uint32_t color, std::uint32_t shadowColor,
                                      std::uint32_t outlineColor);
    virtual void endLink();
    // Every link reacts to the pointer again / stops reacting to it.
    virtual void enableLinks();
    virtual void disableLinks();

    // The links of the page, in the order they began.
    const std::vector<std::shared_ptr<COneLink>>& links() const { return links_; }
    bool linkOpen() const { return static_cast<bool>(open_); }
    // The link under the pointer at the last update, or null.
    const std::shared_ptr<COneLink>& hoveredLink() const { return hovered_; }

protected:
    // Forgets every link with the page.
    void resetPage() override;

private:
    void beginLink(std::shared_ptr<COneLink> link);
    void hover(const std::shared_ptr<COneLink>& link);

    std::vector<std::shared_ptr<COneLink>> links_;
    std::shared_ptr<COneLink> open_;
    std::shared_ptr<COneLink> hovered_;
};

// A link: its record, handler, colours and characters.
class CLinkableTextLayer::COneLink {
public:
    CLinkHandler handler;
    CScriptBlock record;
    // Highlighted links show their characters in these colours while hovered.
    bool highlighted = false;
    std::uint32_t color = 0;
    std::uint32_t shadowColor = 0;
    std::uint32_t outlineColor = 0;
    bool enabled = true;

    // Its characters that stand on a line of the page.
    std::vector<std::shared_ptr<CLinkableOneChar>> characters() const;
    // The hit area in the layer's coordinates: for each line the link has characters on, the
    // rectangle around them.
    std::vector<TRectF> hitRects() const;
    bool contains(float x, float y) const;
    // Shows the characters in the hover colours or in their own.
    void setHighlight(bool on);

private:
    friend class CLinkableTextLayer;
    std::vector<std::weak_ptr<CLinkableOneChar>> chars_;
};

// A character made inside a link, with the tiles of its two looks.
class CLinkableTextLayer::CLinkableOneChar : public CTextLayer::COneChar {
public:
    const std::weak_ptr<COneLink>& link() const { return link_; }
    // Switches the glyph between its own tile and the hover tile.
    void setHighlight(bool on);

private:
    friend class CLinkableTextLayer;
    std::weak_ptr<COneLink> link_;
    CGlyphTile normal_;
    CGlyphTile hover_;
};

}  // namespace velmira
