#pragma once

#include <cstdint>
#include <string>

namespace velmira {

// One scenario value: an integer or a byte string. The value keeps its primary form and
// converts to the other one lazily, caching the conversion until it is set again.
class CVariant {
public:
    // An empty string.
    CVariant() = default;
    explicit CVariant(std::int32_t number) : isString_(false), number_(number) {}
    explicit CVariant(std::string text) : text_(std::move(text)) {}
    virtual ~CVariant();

    CVariant(const CVariant&) = default;
    CVariant(CVariant&&) = default;
    CVariant& operator=(const CVariant&) = default;
    CVariant& operator=(CVariant&&) = default;

    // The decimal form of an integer value (no leading zeros, a minus sign for negatives),
    // or the text. Valid until the value is set again.
    virtual const std::string& getString() const;
    // The integer, or the text read as an unsigned 32-bit number: base 16 after a 0x/0X
    // prefix, else base 10 with leading blanks and one sign accepted, stopping at the first
    // non-digit. Beyond the unsigned 32-bit range the result is all ones (-1).
    virtual std::int32_t getInt() const;
    virtual void setString(std::string text);
    virtual void setInt(std::int32_t number);
    virtual bool isString() const { return isString_; }
    // Integers are numeric; a text is numeric when it is not empty and is either 0x/0X
    // followed only by hexadecimal digits, or an optional '-' followed only by decimal
    // digits (so "-" and "0x" alone count).
    virtual bool isNumeric() const;
    // isNumeric() and getInt() == number.
    virtual bool equalsInt(std::int32_t number) const;

private:
    bool isString_ = true;
    mutable bool converted_ = false;
    mutable std::string text_;
    mutable std::int32_t number_ = 0;
};

}  // namespace velmira
