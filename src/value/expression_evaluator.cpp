/*
 * Evaluates an expression text against a CCompute store in one left-to-right pass. evaluateLevel
 * scans one level into a list of value and operator items, recursing for each parenthesised part
 * or name splice, and reduce then folds that list group by group. Numbers and quoted strings
 * become values of their own, while a name resolves to a variable the store returns by reference.
 * A chain of '+' builds its text in the operand's pending string. The first error sets error_ and
 * each caller returns at once, so run yields nothing and error() holds the message and byte
 * offset.
 */
#include "value/expression_evaluator.h"

#include <iterator>
#include <utility>

#include "common/charset.h"
#include "common/int32.h"
#include "value/compute.h"

namespace velmira {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isHexDigit(char c) {
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The operators of each precedence group, reduced in this order.
constexpr std::uint32_t kPrecedenceGroups[] = {
    kOperatorMultiply | kOperatorDivide | kOperatorModulo,
    kOperatorAdd | kOperatorSubtract,
    kOperatorLess | kOperatorGreater | kOperatorLessEqual | kOperatorGreaterEqual,
    kOperatorEqual | kOperatorNotEqual,
    kOperatorAnd,
    kOperatorOr,
};

// 32-bit wrapping arithmetic: computed on unsigned values, whose conversion back to a
// signed 32-bit integer is modular.
std::int32_t wrap(std::uint32_t n) {
    // Unsigned arithmetic wraps modulo 2^32, so bits(2147483647) + bits(1) is 0x80000000, which
    // wrap turns into -2147483648.
    return static_cast<std::int32_t>(n);
}
std::uint32_t bits(std::int32_t n) {
    return static_cast<std::uint32_t>(n);
}

// The numeric test of a string value (as CVariant::isNumeric): not empty, and either 0x/0X
// followed only by hexadecimal digits, or an optional '-' followed only by decimal digits.
bool isNumericText(std::string_view text) {
    if (text.empty()) return false;
    std::size_t i = 0;
    bool (*digit)(char) = isDigit;
    // The 0x prefix is tested before the sign, so "-0x1F" takes the decimal branch and fails on
    // 'x'.
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        i = 2;
        digit = isHexDigit;
    } else if (text[0] == '-') {
        i = 1;
    }
    for (; i < text.size(); ++i)
        if (!digit(text[i])) return false;
    return true;
}

}  // namespace

OperatorMatch matchOperator(char c0, char c1) {
    // The second byte is examined first so a two-byte operator wins over its one-byte prefix: "<="
    // is LessEqual, not Less followed by '='.
    switch (c1) {
        case '&':
            return c0 == '&' ? OperatorMatch{kOperatorAnd, 2} : OperatorMatch{};
        case '=':
            switch (c0) {
                case '!':
                    return {kOperatorNotEqual, 2};
                case '<':
                    return {kOperatorLessEqual, 2};
                case '=':
                    return {kOperatorEqual, 2};
                case '>':
                    return {kOperatorGreaterEqual, 2};
                default:
                    return {};
            }
        case '|':
            return c0 == '|' ? OperatorMatch{kOperatorOr, 2} : OperatorMatch{};
        default:
            break;
    }
    // This is reached only when c1 is not '&', '=' or '|'. '!', '=', '&' and '|' have no one-byte
    // case, so a lone '&' or "!x" is read as part of a name.
    switch (c0) {
        case '%':
            return {kOperatorModulo, 1};
        case '*':
            return {kOperatorMultiply, 1};
        case '+':
            return {kOperatorAdd, 1};
        case '-':
            return {kOperatorSubtract, 1};
        case '/':
            return {kOperatorDivide, 1};
        case '<':
            return {kOperatorLess, 1};
        case '>':
            return {kOperatorGreater, 1};
        default:
            return {};
    }
}

CExpressionEvaluator::CExpressionEvaluator(CCompute& store, std::string_view text)
    : store_(store), text_(text.substr(0, text.find('\0'))), charset_(store.scenarioCharset()) {
    // quotes_ is indexed by unsigned byte, so isQuote is a single lookup. Any listed byte both
    // opens and closes a literal, so one kind of quote can close another.
    for (unsigned char q : store.quoteBytes())
        quotes_[q] = true;
}

std::optional<CExpressionEvaluator::Operand> CExpressionEvaluator::run() {
    // Resetting pos_ and error_ lets run be called again. Names are looked up through the store
    // anew on each run.
    pos_ = 0;
    error_.clear();
    return evaluateLevel(0);
}

bool CExpressionEvaluator::fail(std::string message, std::size_t offset) {
    // Returns true so bool helpers can write return fail(...), where true means an error.
    error_ = std::move(message) + " at offset " + std::to_string(offset);
    return true;
}

bool CExpressionEvaluator::pushValue(Items& items, Operand operand, std::size_t offset) {
    // Two values are never adjacent; reduce relies on this to end with exactly one value.
    if (!items.empty() && items.back().op == 0) return fail("two values in a row", offset);
    items.push_back(Item{0, offset, std::move(operand)});
    return false;
}

std::optional<CExpressionEvaluator::Operand> CExpressionEvaluator::evaluateLevel(int depth) {
    // depth counts nested parentheses and splices, so kMaxDepth + 1 nested '(' fail here before
    // the innermost level is scanned.
    if (depth > CCompute::kMaxDepth) {
        fail("parentheses nested deeper than " + std::to_string(CCompute::kMaxDepth) + " levels",
             pos_);
        return std::nullopt;
    }
    Items items;
    while (pos_ < text_.size()) {
        const char c = text_[pos_];
        if (isBlank(c)) {
            ++pos_;
            continue;
        }
        if (isDigit(c)) {
            if (readNumber(items)) return std::nullopt;
            continue;
        }
        if (isQuote(c)) {
            if (readString(items)) return std::nullopt;
            continue;
        }
        // Operators are pushed without checking their neighbours; reduce rejects a misplaced one,
        // such as the second '*' in "a * * b".
        if (const OperatorMatch op = matchOperator(c, at(pos_ + 1)); op.length) {
            items.push_back(Item{op.code, pos_, {}});
            pos_ += op.length;
            continue;
        }
        if (c == '(') {
            const std::size_t open = pos_;
            // Uses the same adjacency rule as pushValue, checked before recursing so the error
            // offset points at the '(' itself.
            if (!items.empty() && items.back().op == 0) {
                fail("two values in a row", open);
                return std::nullopt;
            }
            ++pos_;
            std::optional<Operand> inner = evaluateLevel(depth + 1);
            if (!inner || pushValue(items, std::move(*inner), open)) return std::nullopt;
            continue;
        }
        // A ')' ends this level. At depth 0 it ends the whole text and the rest is ignored, and a
        // '(' left open is closed by the end of the text.
        if (c == ')') {
            ++pos_;
            break;
        }
        // Any other byte starts a name, including bytes that are not operators here, such as '!'
        // or a lone '='.
        if (readName(items, depth)) return std::nullopt;
    }
    return reduce(items, pos_);
}

bool CExpressionEvaluator::readNumber(Items& items) {
    const std::size_t start = pos_;
    int base = 10;
    // Digits end at the first byte outside the base, so "12ab" reads 12 and then the name "ab",
    // which pushValue rejects as two values in a row.
    if (text_[pos_] == '0' && (at(pos_ + 1) == 'x' || at(pos_ + 1) == 'X')) {
        base = 16;
        pos_ += 2;
        while (pos_ < text_.size() && isHexDigit(text_[pos_]))
            ++pos_;
    } else {
        while (pos_ < text_.size() && isDigit(text_[pos_]))
            ++pos_;
    }
    // A '+' or '-' that opens the list or follows another operator is the literal's sign.
    bool negative = false;
    if (!items.empty()) {
        const Item& last = items.back();
        if (last.op == 0) return fail("two values in a row", start);
        // The operator is a sign only when it opens the list or follows another operator. In "3 -
        // 2" the '-' follows a value and stays binary, while in "3 * -2" it is folded into the
        // literal -2.
        const bool isSign = items.size() == 1 || std::prev(items.end(), 2)->op != 0;
        if (isSign) {
            if (last.op == kOperatorSubtract)
                negative = true;
            else if (last.op != kOperatorAdd)
                return fail("an operator other than + or - before a number", last.offset);
            items.pop_back();
        }
    }
    // The sign is read with the digits, so -2147483648 is the lowest integer; a literal
    // beyond the 32-bit range reads as the nearest limit.
    std::string literal = negative ? "-" : "";
    literal.append(text_.substr(start, pos_ - start));
    Operand operand;
    operand.own.setInt(strtol32(literal, nullptr, base));
    return pushValue(items, std::move(operand), start);
}

bool CExpressionEvaluator::readString(Items& items) {
    const std::size_t start = pos_;
    // Skips the opening quote; the literal runs to the next quote byte of any kind.
    ++pos_;
    std::string text;
    while (pos_ < text_.size()) {
        const char c = text_[pos_];
        if (isQuote(c)) {
            ++pos_;
            Operand operand;
            operand.own.setString(std::move(text));
            return pushValue(items, std::move(operand), start);
        }
        // A backslash is dropped and the byte after it is copied as is, so \" puts a quote into
        // the text. A backslash at the very end leaves the literal open.
        if (c == '\\') {
            ++pos_;
            if (pos_ >= text_.size()) break;
        }
        // The whole character of charLength bytes is copied in one step, so the bytes inside it
        // are never tested as a quote or a backslash.
        const std::size_t n = charLength(text_, pos_, charset_);
        text.append(text_.substr(pos_, n));
        pos_ += n;
    }
    // A literal left open at the end of the text is dropped.
    return false;
}

bool CExpressionEvaluator::readName(Items& items, int depth) {
    const std::size_t start = pos_;
    std::string name;
    std::size_t segment = pos_;
    while (pos_ < text_.size()) {
        const char c = text_[pos_];
        // A name ends at a blank, a ')' or any operator, so "a-b" is a minus b rather than one
        // name.
        if (isBlank(c) || c == ')' || matchOperator(c, at(pos_ + 1)).length) break;
        if (isQuote(c)) return fail("quote byte inside a name", pos_);
        if (c == '(') {
            // Splice: the value of the parenthesised expression becomes part of the name.
            name.append(text_.substr(segment, pos_ - segment));
            ++pos_;
            std::optional<Operand> inner = evaluateLevel(depth + 1);
            // The inner level has already set error_, so returning true passes the failure up
            // without a second message.
            if (!inner) return true;
            // value() first settles any pending concatenation, then getString gives the text of
            // the inner value that is appended to the name.
            const std::string& part = inner->value().getString();
            if (name.size() + part.size() > CCompute::kMaxStringLength)
                return fail(
                    "name longer than " + std::to_string(CCompute::kMaxStringLength) + " bytes",
                    start);
            name.append(part);
            // segment restarts after the ')' consumed by the inner level, so text after the splice
            // is appended literally.
            segment = pos_;
            continue;
        }
        pos_ += charLength(text_, pos_, charset_);
    }
    name.append(text_.substr(segment, pos_ - segment));
    Operand operand;
    // The operand keeps the address the store returns and reads the variable only when an operator
    // or the final result needs its value.
    operand.variable = &store_.expressionVariable(name);
    return pushValue(items, std::move(operand), start);
}

std::optional<CExpressionEvaluator::Operand> CExpressionEvaluator::reduce(Items& items,
                                                                          std::size_t endOffset) {
    if (items.empty()) {
        fail("empty expression", endOffset);
        return std::nullopt;
    }
    // Groups run in array order, tightest first, each from left to right, so "10 - 4 - 3" is (10 -
    // 4) - 3 = 3 and "1 + 2 * 3" is 7.
    for (const std::uint32_t group : kPrecedenceGroups) {
        for (auto it = items.begin(); it != items.end();) {
            if (!(it->op & group)) {
                ++it;
                continue;
            }
            const auto right = std::next(it);
            // Requires a value on each side, which catches a leading or trailing operator such as
            // "* 2" or "2 +", and two operators in a row.
            if (it == items.begin() || std::prev(it)->op != 0 || right == items.end() ||
                right->op != 0) {
                fail("operator without a value on both sides", it->offset);
                return std::nullopt;
            }
            const auto left = std::prev(it);
            // The result replaces the left value in place. Erasing the right value and then the
            // operator returns the item after the old right value, so a chain in one group keeps
            // folding into the same left value.
            if (apply(it->op, left->operand, right->operand, it->offset)) return std::nullopt;
            items.erase(right);
            it = items.erase(it);
        }
    }
    // Every operator was reduced with a value on each side, and values never follow each
    // other, so one value is left.
    Operand& result = items.front().operand;
    // Settles any pending concatenated text into own before the operand is returned.
    result.value();
    return std::move(result);
}

bool CExpressionEvaluator::add(Operand& left, Operand& right, std::size_t offset) {
    // Pending text is tested with isNumericText, so a chain of '+' is not turned back into a
    // CVariant at every step.
    const bool leftNumeric = left.isText ? isNumericText(left.text) : left.value().isNumeric();
    if (leftNumeric && right.value().isNumeric()) {
        // Addition wraps, so 2147483647 + 1 gives -2147483648.
        const std::int32_t sum = wrap(bits(left.value().getInt()) + bits(right.value().getInt()));
        left = Operand{};
        left.own.setInt(sum);
        return false;
    }
    const std::string& tail = right.value().getString();
    const std::size_t head = left.isText ? left.text.size() : left.value().getString().size();
    // The limit counts the joined length and is checked before copying, so an oversized string is
    // never built.
    if (head + tail.size() > CCompute::kMaxStringLength)
        return fail("string longer than " + std::to_string(CCompute::kMaxStringLength) + " bytes",
                    offset);
    // The first concatenation copies left's text into a fresh operand and marks it pending,
    // leaving any store variable untouched. Later '+' steps append to that same string.
    if (!left.isText) {
        std::string text;
        text.reserve(head + tail.size());
        text.append(left.value().getString());
        left = Operand{};
        left.text = std::move(text);
        left.isText = true;
    }
    left.text.append(tail);
    return false;
}

bool CExpressionEvaluator::apply(std::uint32_t op, Operand& leftOperand, Operand& rightOperand,
                                 std::size_t offset) {
    if (op == kOperatorAdd) return add(leftOperand, rightOperand, offset);
    const CVariant& left = leftOperand.value();
    const CVariant& right = rightOperand.value();
    std::int32_t result = 0;
    switch (op) {
        case kOperatorMultiply:
            result = wrap(bits(left.getInt()) * bits(right.getInt()));
            break;
        case kOperatorDivide:
        case kOperatorModulo: {
            const std::int32_t l = left.getInt();
            const std::int32_t r = right.getInt();
            // Zero is rejected before any division, since dividing by zero is undefined behaviour
            // in C++.
            if (r == 0)
                return fail(op == kOperatorDivide ? "division by zero" : "remainder by zero",
                            offset);
            // The one quotient that does not fit wraps as a 32-bit CPU's would: the lowest
            // integer divided by -1 is itself, with remainder 0.
            if (r == -1)
                result = op == kOperatorDivide ? wrap(0u - bits(l)) : 0;
            else
                result = op == kOperatorDivide ? l / r : l % r;
            break;
        }
        case kOperatorSubtract:
            result = wrap(bits(left.getInt()) - bits(right.getInt()));
            break;
        case kOperatorLess:
            // Comparisons yield 1 or 0 through the bool-to-int conversion, and they compare getInt
            // values even when the operands are strings.
            result = left.getInt() < right.getInt();
            break;
        case kOperatorGreater:
            result = left.getInt() > right.getInt();
            break;
        case kOperatorLessEqual:
            result = left.getInt() <= right.getInt();
            break;
        case kOperatorGreaterEqual:
            result = left.getInt() >= right.getInt();
            break;
        case kOperatorEqual:
        case kOperatorNotEqual: {
            // The stored type decides: a string operand makes it a comparison of texts.
            const bool equal = (left.isString() || right.isString())
                                   ? left.getString() == right.getString()
                                   : left.getInt() == right.getInt();
            // Comparing equal with (op == Equal) flips the outcome for NotEqual, so equal texts
            // give 1 for == and 0 for !=.
            result = equal == (op == kOperatorEqual);
            break;
        }
        case kOperatorAnd:
            // Both sides are already evaluated, so && and || do not short-circuit: "0 && (1/0)"
            // still fails on the division.
            result = left.getInt() != 0 && right.getInt() != 0;
            break;
        case kOperatorOr:
            result = left.getInt() != 0 || right.getInt() != 0;
            break;
        default:
            return fail("unknown operator", offset);
    }
    // The result always replaces left with a fresh integer of its own, dropping any variable
    // pointer so the store's variable is not written.
    leftOperand = Operand{};
    leftOperand.own.setInt(result);
    return false;
}

}  // namespace velmira
