/*
 * Keeps each shown message, in order, in a public list that tests read.
 */
#pragma once

#include <string>
#include <vector>

#include "platform/message_box.h"

namespace velmira {

// Records every message instead of showing it (tests).
class CRecordingMessageBox : public IMessageBox {
public:
    struct Message {
        std::string caption;
        std::string text;
        MessageIcon icon = MessageIcon::None;
        // The defaulted comparison lets a test check a whole recorded message, icon included,
        // against an expected one.
        bool operator==(const Message&) const = default;
    };

    void show(const std::string& caption, const std::string& text, MessageIcon icon) override {
        messages.push_back({caption, text, icon});
    }

    std::vector<Message> messages;
};

}  // namespace velmira
