#pragma once

#include <cstddef>
#include <list>
#include <set>
#include <string>
#include <string_view>

#include "value/variables.h"
#include "value/variant.h"

namespace velmira {

class CExpressionEvaluator;

// The variable store together with the expression evaluator. Expressions are 32-bit
// integer and string arithmetic over literals and the store's variables:
//   * / %   + -   < > <= >=   == !=   &&   ||   (tightest first, each group left to right)
// with parentheses, string literals between quote bytes, and names that may splice in the
// value of a parenthesised expression (`list.(i)`). Evaluation never traps: integer
// arithmetic wraps as 32-bit, and every fault (division by zero, a missing operand, two
// values in a row, ...) makes the whole evaluation fail with a description in lastError().
class CCompute : public CVariables {
public:
    // Parentheses and name splices nest at most this deep; deeper text fails.
    static constexpr int kMaxDepth = 128;
    // A concatenation that would give a longer string fails, so that repeated evaluation
    // of text that doubles itself cannot exhaust memory.
    static constexpr std::size_t kMaxStringLength = std::size_t{1} << 20;

    CCompute();
    ~CCompute() override;

    // The bytes that open and close string literals; empty at construction.
    std::set<unsigned char>& quoteBytes() { return quoteBytes_; }
    const std::set<unsigned char>& quoteBytes() const { return quoteBytes_; }
    // Final results of evaluate() (stable addresses), dropped by evaluateToString(),
    // tryEvaluate() and clearTemporaries().
    std::list<CVariant>& temporaries() { return temporaries_; }
    void clearTemporaries() { temporaries_.clear(); }
    // The scenario charset code: 0 Shift_JIS, 1 EUC-JP, 2 UTF-8. Multi-byte characters of
    // it are stepped over whole in string literals and names.
    int scenarioCharset() const { return scenarioCharset_; }
    void setScenarioCharset(int charset) { scenarioCharset_ = charset; }

    // Evaluates `text` from its start. Evaluation stops at the end of the text, at a NUL
    // byte, or at an unmatched ')' (the rest is ignored). Names are looked up with find();
    // a name that is found nowhere is created in this store's own map as the integer 0, and
    // the variable itself is the value. Returns the result (a variable of the store or a
    // temporary, valid until the temporaries are cleared) or null on an error.
    CVariant* evaluate(std::string_view text);
    // evaluate(), then the result's text, or the empty string on an error. The temporaries
    // are cleared afterwards.
    std::string evaluateToString(std::string_view text);
    // For tools: evaluates `text` into `value` (its text) and returns false, or returns true
    // with a description of the fault in `error` (and `value` empty).
    bool tryEvaluate(std::string_view text, std::string& value, std::string& error);
    // Why the last evaluation failed; empty after a success.
    const std::string& lastError() const { return lastError_; }

protected:
    std::set<unsigned char> quoteBytes_;
    std::list<CVariant> temporaries_;
    int scenarioCharset_ = 0;

private:
    friend class CExpressionEvaluator;
    // The variable a name in an expression stands for, created as 0 when absent.
    CVariant& expressionVariable(std::string_view name);

    std::string lastError_;
};

}  // namespace velmira
