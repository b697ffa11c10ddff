// A layer shown at the end of the current line: the click-wait glyph follows the text.

#include "text/text_layer.h"

namespace velmira {

void CTextLayer::attachAtLineEnd(std::shared_ptr<ILayer> layer) {
    detachAttached();
    if (!layer) return;
    COneLine& line = currentLine();
    if (line.blocks().empty()) {
        // A spacer of no width marks the line's start without counting as content.
        auto empty = std::make_shared<COneBlock>();
        empty->setSpacer(true);
        empty->setSize(0, 0);
        line.append(std::move(empty));
        layoutCurrentLine();
    }
    const std::shared_ptr<COneBlock>& last = line.blocks().back();
    last->setAttached(std::move(layer));
    attachedTo_ = last;
    markChanged(kChangeContent);
}

void CTextLayer::detachAttached() {
    if (const std::shared_ptr<COneBlock> block = attachedTo_.lock()) block->setAttached(nullptr);
    attachedTo_.reset();
    markChanged(kChangeContent);
}

}  // namespace velmira
