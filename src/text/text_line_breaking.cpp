// Adding text to a text layer: units, placing blocks, breaking lines, indentation.

#include <algorithm>

#include "text/text_layer.h"
#include "text/text_units.h"

namespace velmira {

namespace {

bool isLineFeed(std::string_view unit) {
    return unit == "\n" || unit == "\r\n";
}

}  // namespace

std::shared_ptr<CTextLayer::COneLine> CTextLayer::makeLine() {
    return std::make_shared<COneLine>();
}

CTextLayer::CAddResult CTextLayer::addText(std::string_view text, std::string_view ruby) {
    CAddResult result;
    auto add = [&](std::size_t pos, std::string_view unit, std::string_view unitRuby) {
        const int r = addUnit(unit, unitRuby);
        if (r == kBoxFull) {
            result.full = true;
            result.placed = pos;
            return false;
        }
        if (r == kDropped) result.dropped.emplace_back(unit);
        return true;
    };
    std::size_t start = 0;
    if (!ruby.empty()) {
        // The base is one unit carrying the ruby. Units are limited in size: past the limit
        // the rest of the base follows as plain text, and the ruby is cut likewise.
        start = unitPrefixLength(text, encoding_);
        if (!add(0, text.substr(0, start), ruby.substr(0, unitPrefixLength(ruby, encoding_))))
            return result;
    }
    const std::string_view rest = text.substr(start);
    for (const CTextUnit& unit : splitTextUnits(rest, encoding_, wordParts_)) {
        if (!add(start + unit.pos, rest.substr(unit.pos, unit.length), {})) return result;
    }
    result.placed = text.size();
    return result;
}

int CTextLayer::addUnit(std::string_view unit, std::string_view ruby) {
    if (ruby.empty() && isLineFeed(unit)) {
        newLine(false);
        return kPlaced;
    }
    std::shared_ptr<COneBlock> block = makeBlock(unit, ruby);
    lineStart_ = false;
    // A block larger than the whole box could never be placed: on a new page it would fill
    // the box again and again.
    if (block->width() > boxLength() || block->height() > boxDepth()) return kDropped;
    if (placeBlock(block) != kPlaced) return kBoxFull;
    afterPlaced(block);
    return kPlaced;
}

void CTextLayer::afterPlaced(const std::shared_ptr<COneBlock>& block) {
    const int flags = block->flags();
    if (flags & kFlagOpensIndent) {
        // A limit of N lets indents start on the lines numbered 0 to N of the page.
        const bool withinLimit =
            indentLineLimit_ <= 0 || lineIndex_ <= static_cast<std::size_t>(indentLineLimit_);
        if (withinLimit && (indents_.empty() || indentNesting_)) {
            CIndent indent;
            indent.opener = block;
            indent.position = block->penX() + block->width();
            for (const CIndentPair& pair : indentPairs_) {
                if (pair.opener == block->text()) {
                    indent.closer = pair.closer;
                    break;
                }
            }
            indents_.push_back(std::move(indent));
        }
    } else if ((flags & kFlagClosesIndent) && !indents_.empty()) {
        indents_.pop_back();
    }
}

float CTextLayer::indentRightEdge(const CIndent& indent) const {
    // An opener that moved to another line (with the character after it, by the foot rule)
    // takes its indent along.
    if (const std::shared_ptr<COneBlock> opener = indent.opener.lock()) {
        if (opener->line()) return opener->penX() + opener->width();
    }
    return indent.position;
}

void CTextLayer::positionLine(COneLine& line, float top) const {
    line.setLayoutTop(top);
    if (property_.vertical) {
        // Turned a quarter clockwise: the line's top edge faces right, the first line stands at
        // the box's right edge and later ones further left.
        line.setRotate(90);
        line.setLeft(boxDepth() - top);
        line.setTop(0);
    } else {
        line.setRotate(0);
        line.setLeft(0);
        line.setTop(top);
    }
}

void CTextLayer::layoutCurrentLine() {
    currentLine().layout(property_, boxLength());
}

void CTextLayer::finishLine() {
    COneLine& line = currentLine();
    line.setFinished(true);
    line.layout(property_, boxLength());
    y_ += line.height();
    lines_.push_back(makeLine());
    lineIndex_ = lines_.size() - 1;
    positionLine(*lines_.back(), y_);
    markChanged(kChangeContent);
}

void CTextLayer::appendSpacer(float width) {
    auto spacer = std::make_shared<COneBlock>();
    spacer->setSpacer(true);
    spacer->setSize(width, 0);
    currentLine().append(std::move(spacer));
}

void CTextLayer::newLine(bool onlyIfContent) {
    if (onlyIfContent && currentLine().empty()) return;
    lineStart_ = true;
    finishLine();
    if (!indents_.empty()) appendSpacer(indentRightEdge(indents_.back()));
    layoutCurrentLine();
}

int CTextLayer::placeMoved(std::vector<std::shared_ptr<COneBlock>>& moved) {
    for (std::size_t i = 0; i < moved.size(); ++i) {
        if (placeBlock(moved[i]) != kPlaced) {
            // The box is full: these blocks go to the next page rather than vanish.
            carried_.insert(carried_.end(), moved.begin() + static_cast<std::ptrdiff_t>(i),
                            moved.end());
            return kBoxFull;
        }
    }
    return kPlaced;
}

int CTextLayer::placeBlock(const std::shared_ptr<COneBlock>& block) {
    COneLine& line = currentLine();
    const float boxWidth = boxLength();
    const float w = block->width();
    const float h = block->height();
    // A block larger than the whole box fits on no line: breaking lines for it would never end.
    if (w > boxWidth || h > boxDepth()) return kDropped;

    // 1. It fits on the line.
    if (line.width() + w <= boxWidth) {
        if (y_ + h > boxDepth()) return kBoxFull;
        if (lineIndex_ > 0 && (block->flags() & kFlagHead) && line.empty() &&
            lines_[lineIndex_ - 1]->blocks().size() > 1) {
            // A head-set character never starts a line: the block before it comes down too.
            retry_ = true;
            COneLine& previous = *lines_[lineIndex_ - 1];
            const float before = previous.height();
            std::vector<std::shared_ptr<COneBlock>> moved{previous.takeLast()};
            previous.layout(property_, boxWidth);
            // The previous line may have lost its tallest block: this line moves up with it.
            y_ += previous.height() - before;
            positionLine(line, y_);
            if (placeMoved(moved) != kPlaced) return kBoxFull;
            return placeBlock(block);
        }
        retry_ = false;
        line.append(block);
        layoutCurrentLine();
        return kPlaced;
    }

    // 2. A head-set character may hang past the edge of a full line.
    if ((block->flags() & kFlagHead) && property_.hung && !retry_ && line.width() <= boxWidth) {
        if (y_ + h > boxDepth()) return kBoxFull;
        line.appendHanging(block);
        layoutCurrentLine();
        return kPlaced;
    }

    // 3. Break the line: foot-set blocks at its end go down with this block.
    std::vector<std::shared_ptr<COneBlock>> moved;
    while (line.blocks().size() > 1 && (line.blocks().back()->flags() & kFlagFoot))
        moved.insert(moved.begin(), line.takeLast());
    finishLine();
    // The new line starts under the innermost indent whose opener stays behind; an opener
    // that moves down sets its indent again where it lands.
    auto movesDown = [&](const CIndent& indent) {
        const std::shared_ptr<COneBlock> opener = indent.opener.lock();
        return opener && std::find(moved.begin(), moved.end(), opener) != moved.end();
    };
    auto standing = std::find_if_not(indents_.rbegin(), indents_.rend(), movesDown);
    if (standing != indents_.rend()) {
        const float position = indentRightEdge(*standing);
        if (position + w > boxWidth) {
            indents_.erase(std::next(standing).base());
        } else {
            appendSpacer(position);
            layoutCurrentLine();
        }
    }
    if (placeMoved(moved) != kPlaced) return kBoxFull;
    return placeBlock(block);
}

void CTextLayer::placeCarried() {
    std::vector<std::shared_ptr<COneBlock>> carried;
    carried.swap(carried_);
    for (std::size_t i = 0; i < carried.size(); ++i) {
        const std::shared_ptr<COneBlock>& block = carried[i];
        // Only a box made smaller since can make a carried block too large for it.
        if (block->width() > boxLength() || block->height() > boxDepth()) continue;
        // Numbered afresh, the carried characters take part in the new page's tweens.
        for (const auto& c : block->baseChars())
            c->setSequence(counter_++);
        for (const auto& c : block->rubyChars())
            c->setSequence(counter_++);
        lineStart_ = false;
        if (placeBlock(block) != kPlaced) {
            carried_.insert(carried_.end(), carried.begin() + static_cast<std::ptrdiff_t>(i),
                            carried.end());
            return;
        }
        afterPlaced(block);
    }
}

}  // namespace velmira
