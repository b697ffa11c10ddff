/*
 * Writes messages to standard error as one line each, caption first. The message box here does
 * only that and ignores the icon.
 */
#include <cstdio>

#include "platform/message_box.h"
#include "platform/stderr_message.h"

namespace velmira {

void writeMessageToStderr(const std::string& caption, const std::string& text) {
    std::string line;
    if (!caption.empty()) line = caption + ": ";
    line += text;
    line += '\n';
    // The line is written as one buffer and flushed at once.
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

namespace {

class CStderrMessageBox : public IMessageBox {
public:
    void show(const std::string& caption, const std::string& text, MessageIcon) override {
        writeMessageToStderr(caption, text);
    }
};

}  // namespace

std::unique_ptr<IMessageBox> createStderrMessageBox() {
    return std::make_unique<CStderrMessageBox>();
}

}  // namespace velmira
