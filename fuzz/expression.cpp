// Feeds arbitrary bytes to the expression evaluator and to the '$' attribute expansion.
// The first byte picks the scenario charset (low two bits, modulo 3) and the quote bytes
// (bit 2 adds '"', bit 3 leaves the set empty); the rest is the expression text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "script/attribute_expressions.h"
#include "value/velmira_variables.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    velmira::CVelmiraVariables vars;
    vars.setScenarioCharset(data[0] % 4 % 3);
    if (!(data[0] & 8)) vars.quoteBytes().insert('\'');
    if (data[0] & 4) vars.quoteBytes().insert('"');
    vars.setInt("n", 5);
    vars.setString("s", "abc");
    vars.setString("e", "1+2*n");
    vars.setString("w", "e");
    vars.setString("list.5", "five");
    vars.pushLocalScope()->setString("n", "-7");

    std::string value;
    std::string error;
    const bool failed = vars.tryEvaluate(text, value, error);
    // Every failure is explained; a success explains nothing.
    if (failed == error.empty()) std::abort();
    if (!failed && value.size() > velmira::CCompute::kMaxStringLength + text.size()) std::abort();
    (void)velmira::expandAttributeValue(vars, "$" + text);
    (void)velmira::expandAttributeValue(vars, text);
    if (!vars.temporaries().empty()) std::abort();
    return 0;
}
