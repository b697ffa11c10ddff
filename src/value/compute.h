#pragma once

#include <list>
#include <set>

#include "value/variables.h"
#include "value/variant.h"

namespace velmira {

// The variable store together with the expression evaluator's state. The evaluator reads
// string literals between quote bytes, keeps the values it makes during one evaluation
// as temporaries, and steps over multi-byte characters of the scenario charset.
class CCompute : public CVariables {
public:
    CCompute();
    ~CCompute() override;

    // The bytes that open and close string literals; empty at construction.
    std::set<unsigned char>& quoteBytes() { return quoteBytes_; }
    const std::set<unsigned char>& quoteBytes() const { return quoteBytes_; }
    // Values made during one evaluation (stable addresses), dropped when it ends.
    std::list<CVariant>& temporaries() { return temporaries_; }
    // The scenario charset code: 0 Shift_JIS, 1 EUC-JP, 2 UTF-8.
    int scenarioCharset() const { return scenarioCharset_; }
    void setScenarioCharset(int charset) { scenarioCharset_ = charset; }

protected:
    std::set<unsigned char> quoteBytes_;
    std::list<CVariant> temporaries_;
    int scenarioCharset_ = 0;
};

}  // namespace velmira
