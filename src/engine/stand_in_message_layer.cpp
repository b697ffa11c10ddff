/*
 * Appends printed text and marks it incomplete unless instant text is on; clearing empties both
 * records and completes it.
 */
#include "engine/stand_in_message_layer.h"

namespace velmira {

void CStandInMessageLayer::print(std::string_view text) {
    text_ += text;
    printed_.emplace_back(text);
    if (!instant_ && !text.empty()) complete_ = false;
}

void CStandInMessageLayer::clear() {
    text_.clear();
    printed_.clear();
    complete_ = true;
}

}  // namespace velmira
