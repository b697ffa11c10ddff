#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <list>
#include <optional>
#include <string>
#include <string_view>

#include "value/variant.h"

namespace velmira {

class CCompute;

// Operator codes of the expression language.
enum ExpressionOperator : std::uint32_t {
    kOperatorMultiply = 0x4,
    kOperatorDivide = 0x8,
    kOperatorModulo = 0x10,
    kOperatorAdd = 0x20,
    kOperatorSubtract = 0x40,
    kOperatorLess = 0x200,
    kOperatorGreater = 0x400,
    kOperatorLessEqual = 0x800,
    kOperatorGreaterEqual = 0x1000,
    kOperatorEqual = 0x2000,
    kOperatorNotEqual = 0x4000,
    kOperatorAnd = 0x40000,
    kOperatorOr = 0x80000,
};

// The operator that starts at c0 (followed by c1, or 0 at the end of the text) and its
// length in bytes; length 0 when there is none. A pair ending in '&', '=' or '|' is either
// one of the two-byte operators or no operator at all: c0 is then not tried alone, so
// "+=" and "+&" start names.
struct OperatorMatch {
    std::uint32_t code = 0;
    std::size_t length = 0;
};
OperatorMatch matchOperator(char c0, char c1);

// One evaluation of one expression text against a store. Each nesting level (the whole
// text, a parenthesised part, a name splice) is tokenized into a list of values and
// operators, then reduced by precedence group, each group from left to right.
class CExpressionEvaluator {
public:
    // A value of the token list: a variable of the store (never modified) or a value made
    // by this evaluation. A string made by concatenation is kept as plain text while
    // further strings are appended to it, so a long chain of '+' copies each byte once.
    struct Operand {
        CVariant* variable = nullptr;
        CVariant own;
        std::string text;
        bool isText = false;

        const CVariant& value() {
            if (isText) {
                own.setString(std::move(text));
                isText = false;
            }
            return variable ? *variable : own;
        }
    };

    CExpressionEvaluator(CCompute& store, std::string_view text);

    // Evaluates the text from its start; nothing on an error (see error()).
    std::optional<Operand> run();
    const std::string& error() const { return error_; }

private:
    struct Item {
        std::uint32_t op = 0;  // 0 for a value
        std::size_t offset = 0;
        Operand operand;
    };
    using Items = std::list<Item>;

    // Tokenizes from pos_ until the end of the text or a ')' (consumed) and reduces.
    std::optional<Operand> evaluateLevel(int depth);
    bool pushValue(Items& items, Operand operand, std::size_t offset);
    bool readNumber(Items& items);
    bool readString(Items& items);
    bool readName(Items& items, int depth);
    std::optional<Operand> reduce(Items& items, std::size_t endOffset);
    // Replaces `left` by `left op right`.
    bool apply(std::uint32_t op, Operand& left, Operand& right, std::size_t offset);
    bool add(Operand& left, Operand& right, std::size_t offset);

    bool isQuote(char c) const { return quotes_[static_cast<unsigned char>(c)]; }
    bool fail(std::string message, std::size_t offset);
    char at(std::size_t i) const { return i < text_.size() ? text_[i] : '\0'; }

    CCompute& store_;
    std::string_view text_;
    std::size_t pos_ = 0;
    int charset_;
    std::array<bool, 256> quotes_{};
    std::string error_;
};

}  // namespace velmira
