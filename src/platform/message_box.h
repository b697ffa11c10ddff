#pragma once

#include <memory>
#include <string>

namespace velmira {

enum class MessageIcon { None, Error, Information };

// Modal messages for the user, in UTF-8.
class IMessageBox {
public:
    virtual ~IMessageBox() = default;
    virtual void show(const std::string& caption, const std::string& text, MessageIcon icon) = 0;
};

// SDL's message box when a display is available, else standard error.
std::unique_ptr<IMessageBox> createSdlMessageBox();
// Standard error only (the headless runner).
std::unique_ptr<IMessageBox> createStderrMessageBox();

}  // namespace velmira
