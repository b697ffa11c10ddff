/*
 * Implements the child-name order from the header: each comparison classifies both names, orders
 * two integer-like names by value, puts an integer-like name before any other, and compares the
 * rest as unsigned bytes, a shorter prefix first.
 */
#include "display/child_name_order.h"

#include "common/int32.h"

namespace velmira {

bool isIntegerLikeName(std::string_view name) {
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char ch = name[i];
        if (ch >= '0' && ch <= '9') continue;
        // Only the first byte may be '-': "-5" is integer-like, while "5-" and "--" are not.
        if (i == 0 && ch == '-') continue;
        return false;
    }
    return true;
}

std::int32_t integerNameValue(std::string_view name) {
    return strtol32(name, nullptr, 10);
}

bool CChildNameLess::operator()(std::string_view p, std::string_view q) const {
    const bool pInt = isIntegerLikeName(p);
    const bool qInt = isIntegerLikeName(q);
    if (pInt && qInt) return integerNameValue(p) < integerNameValue(q);
    if (pInt != qInt) return pInt;
    const std::size_t n = p.size() < q.size() ? p.size() : q.size();
    for (std::size_t i = 0; i < n; ++i) {
        const auto pc = static_cast<unsigned char>(p[i]);
        const auto qc = static_cast<unsigned char>(q[i]);
        if (pc != qc) return pc < qc;
    }
    return p.size() < q.size();
}

}  // namespace velmira
