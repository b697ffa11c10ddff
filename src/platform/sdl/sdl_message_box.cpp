#include <SDL.h>

#include <cstdlib>
#include <string_view>

#include "platform/message_box.h"
#include "platform/stderr_message.h"

namespace velmira {

namespace {

bool equalsAsciiNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

bool nonEmptyEnv(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

// A dummy or offscreen video driver means there is no one to see a window, whatever else
// the environment says; otherwise a display server or an explicitly chosen driver will do.
bool displayAvailable() {
    if (const char* driver = std::getenv("SDL_VIDEODRIVER"); driver && *driver) {
        return !equalsAsciiNoCase(driver, "dummy") && !equalsAsciiNoCase(driver, "offscreen");
    }
    return nonEmptyEnv("DISPLAY") || nonEmptyEnv("WAYLAND_DISPLAY");
}

Uint32 sdlFlags(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::Error:
            return SDL_MESSAGEBOX_ERROR;
        case MessageIcon::Information:
            return SDL_MESSAGEBOX_INFORMATION;
        case MessageIcon::None:
            break;
    }
    return 0;
}

class CSdlMessageBox : public IMessageBox {
public:
    void show(const std::string& caption, const std::string& text, MessageIcon icon) override {
        if (displayAvailable() && showWithSdl(caption, text, icon)) return;
        writeMessageToStderr(caption, text);
    }

private:
    static bool showWithSdl(const std::string& caption, const std::string& text, MessageIcon icon) {
        // Only the video subsystem is started here, and only when nobody else has: stopping
        // it again must not tear down what the rest of the program set up.
        const bool started = SDL_WasInit(SDL_INIT_VIDEO) == 0;
        if (started && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
        const bool shown =
            SDL_ShowSimpleMessageBox(sdlFlags(icon), caption.c_str(), text.c_str(), nullptr) == 0;
        if (started) SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return shown;
    }
};

}  // namespace

std::unique_ptr<IMessageBox> createSdlMessageBox() {
    return std::make_unique<CSdlMessageBox>();
}

}  // namespace velmira
