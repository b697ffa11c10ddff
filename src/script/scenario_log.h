#pragma once

#include <string_view>

namespace velmira {

// Where the scenario loader sends its log lines, with the engine's levels (1 error,
// 2 warning or information, 3 trace). Texts are in the scenario charset.
class IScenarioLog {
public:
    enum Level : int {
        kError = 1,
        kInformation = 2,
        kTrace = 3,
    };
    virtual ~IScenarioLog();
    virtual void log(int level, std::string_view text) = 0;
};

}  // namespace velmira
