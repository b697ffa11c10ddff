#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velmira {

// The message layer until the text subsystem exists: it records the text of `print` and
// answers the engine's questions about it. Text is complete as soon as it is printed, unless
// instant text is turned off (tests): then it keeps "appearing" until the engine tells it to
// show the rest at once.
class CStandInMessageLayer {
public:
    void print(std::string_view text);
    // The text added since the layer was made (or cleared).
    const std::string& text() const { return text_; }
    const std::vector<std::string>& printed() const { return printed_; }
    void clear();

    bool isTextComplete() const { return complete_; }
    // Shows the rest of the text at once.
    void showAllText() { complete_ = true; }
    // The tweens of the last clear have ended (the stand-in has none).
    bool isClearComplete() const { return true; }
    // The text ends here (`@`, `stop`).
    void endOfText() { ++endsOfText_; }
    int endsOfText() const { return endsOfText_; }

    void setInstantText(bool instant) { instant_ = instant; }

    void setHidden(bool hidden) { hidden_ = hidden; }
    bool isHidden() const { return hidden_; }
    void setAutomodeIndicator(bool enabled, std::string layer) {
        indicatorEnabled_ = enabled;
        indicatorLayer_ = std::move(layer);
    }
    void setAutomodeIndicatorOn(bool on) { indicatorOn_ = on; }
    bool automodeIndicatorOn() const { return indicatorOn_; }

private:
    std::string text_;
    std::vector<std::string> printed_;
    bool complete_ = true;
    bool instant_ = true;
    bool hidden_ = false;
    int endsOfText_ = 0;
    bool indicatorEnabled_ = false;
    bool indicatorOn_ = false;
    std::string indicatorLayer_;
};

}  // namespace velmira
