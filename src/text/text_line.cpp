// A line of a text layer: its blocks, their alignment and the line height.

#include <algorithm>

#include "text/text_layer.h"

namespace velmira {

using COneLine = CTextLayer::COneLine;

COneLine::~COneLine() {
    for (const auto& block : blocks_)
        block->line_ = nullptr;
}

int COneLine::changes() const {
    int bits = CDisplayObject::changes();
    for (const auto& block : blocks_)
        bits |= block->changes();
    return bits;
}

void COneLine::commitChanges() {
    CDisplayObject::commitChanges();
    for (const auto& block : blocks_)
        block->commitChanges();
}

void COneLine::onUpdate(const CMatrix2D& worldMatrix, float alpha, int) {
    for (const auto& block : blocks_)
        block->update(worldMatrix, alpha);
}

void COneLine::onDraw(const CMatrix2D& worldMatrix, float alpha, int) {
    for (const auto& block : blocks_)
        block->draw(worldMatrix, alpha);
}

bool COneLine::empty() const {
    return blocks_.empty() || (blocks_.size() == 1 && blocks_.front()->spacer());
}

void COneLine::append(std::shared_ptr<COneBlock> block) {
    block->line_ = this;
    block->penX_ = width_;
    // Until the layout places it, the block stands where the pen is.
    block->setLayoutPosition(width_, block->layoutY());
    width_ += block->width();
    height_ = std::max(height_, block->height());
    characterCount_ += static_cast<int>(block->baseChars().size() + block->rubyChars().size());
    hanging_ = false;
    blocks_.push_back(std::move(block));
    markChanged(kChangeContent);
}

void COneLine::appendHanging(std::shared_ptr<COneBlock> block) {
    append(std::move(block));
    hanging_ = true;
}

std::shared_ptr<COneLine::COneBlock> COneLine::takeLast() {
    if (blocks_.empty()) return nullptr;
    std::shared_ptr<COneBlock> block = std::move(blocks_.back());
    blocks_.pop_back();
    block->line_ = nullptr;
    width_ -= block->width();
    characterCount_ -= static_cast<int>(block->baseChars().size() + block->rubyChars().size());
    hanging_ = false;
    height_ = 0;
    for (const auto& b : blocks_)
        height_ = std::max(height_, b->height());
    markChanged(kChangeContent);
    return block;
}

void COneLine::layout(const CTextLayer::CProperty& property, float boxWidth) {
    if (height_ == 0) height_ = property.lineHeight();
    const std::size_t count = blocks_.size();
    // A block hanging past the edge takes no part in the alignment: the others are aligned
    // within the box and it follows them.
    const std::size_t aligned = hanging_ ? count - 1 : count;
    const float measured = hanging_ ? width_ - blocks_.back()->width() : width_;
    float x = 0;
    float gap = 0;
    bool move = true;
    switch (property.align) {
        case CTextLayer::CProperty::kAlignLeft:
            break;
        case CTextLayer::CProperty::kAlignCenter:
            x = (boxWidth - measured) / 2;
            break;
        case CTextLayer::CProperty::kAlignRight:
            x = boxWidth - measured;
            break;
        case CTextLayer::CProperty::kAlignEqualize:
            // Only an ended line is spread (one ended by a line feed too); the line still
            // filling stays at the left.
            if (finished_ && aligned >= 2 && measured < boxWidth)
                gap = (boxWidth - measured) / static_cast<float>(aligned - 1);
            break;
        default:
            // Blocks stay where they were appended.
            move = false;
            break;
    }
    for (std::size_t i = 0; i < count; ++i) {
        COneBlock& block = *blocks_[i];
        const float y = height_ - block.height();
        if (move) {
            block.setLayoutPosition(x, y);
            x += block.width();
            if (i + 1 < aligned) x += gap;
        } else {
            block.setLayoutPosition(block.penX(), y);
        }
    }
}

}  // namespace velmira
