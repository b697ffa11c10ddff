/*
 * Holds one value in its primary form and fills the other form on first request. getString turns
 * an integer into decimal text and getInt parses text with strtoul32, each caching the result in
 * mutable fields flagged by converted_. Setting either form clears converted_, so the cache never
 * outlives the value it came from. isNumeric checks the text's shape on its own and does not parse
 * it.
 */
#include "value/variant.h"

#include "common/int32.h"

namespace velmira {

namespace {

bool isDecimalDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isHexDigit(char c) {
    return isDecimalDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool hasHexPrefix(const std::string& text) {
    return text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
}

}  // namespace

CVariant::~CVariant() = default;

const std::string& CVariant::getString() const {
    // Only an integer value needs converting; a string value returns text_ directly.
    if (!isString_ && !converted_) {
        text_ = int32ToString(number_);
        converted_ = true;
    }
    return text_;
}

std::int32_t CVariant::getInt() const {
    if (isString_ && !converted_) {
        // Only the two-character 0x/0X check selects base 16, so "017" is read in base 10 as 17,
        // not as octal.
        const int base = hasHexPrefix(text_) ? 16 : 10;
        // The unsigned result is cast, so text above 2147483647, such as "4294967295", comes back
        // negative (-1).
        number_ = static_cast<std::int32_t>(strtoul32(text_, nullptr, base));
        converted_ = true;
    }
    return number_;
}

void CVariant::setString(std::string text) {
    text_ = std::move(text);
    isString_ = true;
    converted_ = false;
}

void CVariant::setInt(std::int32_t number) {
    number_ = number;
    isString_ = false;
    converted_ = false;
}

bool CVariant::isNumeric() const {
    if (!isString_) return true;
    if (text_.empty()) return false;
    if (hasHexPrefix(text_)) {
        for (std::size_t i = 2; i < text_.size(); ++i)
            if (!isHexDigit(text_[i])) return false;
        return true;
    }
    // A leading '-' is skipped but a '+' is not, so "+5" is not numeric even though getInt would
    // read it.
    const std::size_t first = text_[0] == '-' ? 1 : 0;
    for (std::size_t i = first; i < text_.size(); ++i)
        if (!isDecimalDigit(text_[i])) return false;
    return true;
}

bool CVariant::equalsInt(std::int32_t number) const {
    // Checking isNumeric first keeps a text such as "abc", which getInt reads as 0, from equalling
    // 0.
    return isNumeric() && getInt() == number;
}

}  // namespace velmira
