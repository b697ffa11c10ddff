// SDL on demand, for the velmira executable only: every SDL function the program calls is
// defined here as a thin stub that loads libSDL2 at the first call that needs it and forwards
// to the library's own function. The executable therefore does not name SDL among the
// libraries it needs, and a headless run, which never calls SDL, never maps SDL and the
// libraries SDL pulls in (display and sound servers' clients): it starts faster and smaller.
//
// The stubs are declared by SDL's own headers, so a signature that differs from the library's
// does not compile. When the library cannot be loaded, or lacks a function, the stub gives the
// value by which that SDL function reports failure (or does nothing), and SDL_GetError tells
// why. The test programs link SDL itself; this file is kept out of the libraries they link.
#include <SDL.h>
#include <dlfcn.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <type_traits>

namespace {

constexpr const char* kLibrary = "libSDL2-2.0.so.0";

struct CSdlLibrary {
    void* handle = nullptr;
    std::string error;  // why the library could not be loaded
};

std::atomic<bool> loadTried{false};

// The library, loaded at the first call.
const CSdlLibrary& library() {
    static CSdlLibrary lib;
    static std::once_flag once;
    std::call_once(once, [] {
        lib.handle = ::dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
        if (lib.handle == nullptr) {
            const char* why = ::dlerror();
            lib.error = std::string(kLibrary) + " could not be loaded: " + (why ? why : "?");
        }
        loadTried = true;
    });
    return lib;
}

// The library's function `name`, loading the library first; nullptr when either is missing.
template <typename F>
F* symbol(const char* name) {
    void* const handle = library().handle;
    if (handle == nullptr) return nullptr;
    void* const address = ::dlsym(handle, name);
    F* function = nullptr;
    static_assert(sizeof function == sizeof address);
    std::memcpy(&function, &address, sizeof function);
    return function;
}

}  // namespace

// The stub of NAME: FAILURE is what it gives without the function (void() when it returns
// nothing).
#define VELMIRA_SDL_FORWARD(RESULT, NAME, FAILURE, PARAMETERS, ARGUMENTS)                    \
    extern "C" RESULT SDLCALL NAME PARAMETERS {                                              \
        static auto* const function = symbol<std::remove_pointer_t<decltype(&NAME)>>(#NAME); \
        if (function == nullptr) return FAILURE;                                             \
        return function ARGUMENTS;                                                           \
    }

// Start-up, hints and errors.
VELMIRA_SDL_FORWARD(int, SDL_InitSubSystem, -1, (Uint32 flags), (flags))
VELMIRA_SDL_FORWARD(SDL_bool, SDL_SetHint, SDL_FALSE, (const char* name, const char* value),
                    (name, value))
VELMIRA_SDL_FORWARD(int, SDL_OpenURL, -1, (const char* url), (url))

// Nothing was started before the library is loaded: these do not load it.
extern "C" Uint32 SDLCALL SDL_WasInit(Uint32 flags) {
    if (!loadTried) return 0;
    static auto* const function =
        symbol<std::remove_pointer_t<decltype(&SDL_WasInit)>>("SDL_WasInit");
    return function != nullptr ? function(flags) : 0;
}

extern "C" void SDLCALL SDL_QuitSubSystem(Uint32 flags) {
    if (!loadTried) return;
    static auto* const function =
        symbol<std::remove_pointer_t<decltype(&SDL_QuitSubSystem)>>("SDL_QuitSubSystem");
    if (function != nullptr) function(flags);
}

extern "C" const char* SDLCALL SDL_GetError(void) {
    if (!loadTried) return "";
    const CSdlLibrary& lib = library();
    if (lib.handle == nullptr) return lib.error.c_str();
    static auto* const function =
        symbol<std::remove_pointer_t<decltype(&SDL_GetError)>>("SDL_GetError");
    return function != nullptr ? function() : "";
}

// Windows, the renderer and its texture.
VELMIRA_SDL_FORWARD(SDL_Window*, SDL_CreateWindow, nullptr,
                    (const char* title, int x, int y, int w, int h, Uint32 flags),
                    (title, x, y, w, h, flags))
VELMIRA_SDL_FORWARD(void, SDL_DestroyWindow, void(), (SDL_Window * window), (window))
VELMIRA_SDL_FORWARD(void, SDL_ShowWindow, void(), (SDL_Window * window), (window))
VELMIRA_SDL_FORWARD(void, SDL_MinimizeWindow, void(), (SDL_Window * window), (window))
VELMIRA_SDL_FORWARD(void, SDL_RestoreWindow, void(), (SDL_Window * window), (window))
VELMIRA_SDL_FORWARD(Uint32, SDL_GetWindowFlags, 0, (SDL_Window * window), (window))
VELMIRA_SDL_FORWARD(Uint32, SDL_GetWindowID, 0, (SDL_Window * window), (window))
VELMIRA_SDL_FORWARD(void, SDL_GetWindowSize, void(), (SDL_Window * window, int* w, int* h),
                    (window, w, h))
VELMIRA_SDL_FORWARD(int, SDL_GetWindowBordersSize, -1,
                    (SDL_Window * window, int* top, int* left, int* bottom, int* right),
                    (window, top, left, bottom, right))
VELMIRA_SDL_FORWARD(void, SDL_SetWindowPosition, void(), (SDL_Window * window, int x, int y),
                    (window, x, y))
VELMIRA_SDL_FORWARD(void, SDL_SetWindowSize, void(), (SDL_Window * window, int w, int h),
                    (window, w, h))
VELMIRA_SDL_FORWARD(void, SDL_SetWindowTitle, void(), (SDL_Window * window, const char* title),
                    (window, title))
VELMIRA_SDL_FORWARD(int, SDL_SetWindowFullscreen, -1, (SDL_Window * window, Uint32 flags),
                    (window, flags))
VELMIRA_SDL_FORWARD(void, SDL_WarpMouseInWindow, void(), (SDL_Window * window, int x, int y),
                    (window, x, y))
VELMIRA_SDL_FORWARD(int, SDL_GetDesktopDisplayMode, -1, (int displayIndex, SDL_DisplayMode* mode),
                    (displayIndex, mode))
VELMIRA_SDL_FORWARD(int, SDL_ShowCursor, -1, (int toggle), (toggle))
VELMIRA_SDL_FORWARD(int, SDL_ShowSimpleMessageBox, -1,
                    (Uint32 flags, const char* title, const char* message, SDL_Window* window),
                    (flags, title, message, window))
VELMIRA_SDL_FORWARD(SDL_Renderer*, SDL_CreateRenderer, nullptr,
                    (SDL_Window * window, int index, Uint32 flags), (window, index, flags))
VELMIRA_SDL_FORWARD(void, SDL_DestroyRenderer, void(), (SDL_Renderer * renderer), (renderer))
VELMIRA_SDL_FORWARD(int, SDL_GetRendererOutputSize, -1, (SDL_Renderer * renderer, int* w, int* h),
                    (renderer, w, h))
VELMIRA_SDL_FORWARD(int, SDL_SetRenderDrawColor, -1,
                    (SDL_Renderer * renderer, Uint8 r, Uint8 g, Uint8 b, Uint8 a),
                    (renderer, r, g, b, a))
VELMIRA_SDL_FORWARD(int, SDL_RenderClear, -1, (SDL_Renderer * renderer), (renderer))
VELMIRA_SDL_FORWARD(int, SDL_RenderCopy, -1,
                    (SDL_Renderer * renderer, SDL_Texture* texture, const SDL_Rect* srcrect,
                     const SDL_Rect* dstrect),
                    (renderer, texture, srcrect, dstrect))
VELMIRA_SDL_FORWARD(void, SDL_RenderPresent, void(), (SDL_Renderer * renderer), (renderer))
VELMIRA_SDL_FORWARD(SDL_Texture*, SDL_CreateTexture, nullptr,
                    (SDL_Renderer * renderer, Uint32 format, int access, int w, int h),
                    (renderer, format, access, w, h))
VELMIRA_SDL_FORWARD(void, SDL_DestroyTexture, void(), (SDL_Texture * texture), (texture))
VELMIRA_SDL_FORWARD(int, SDL_UpdateTexture, -1,
                    (SDL_Texture * texture, const SDL_Rect* rect, const void* pixels, int pitch),
                    (texture, rect, pixels, pitch))

// Events and joysticks.
VELMIRA_SDL_FORWARD(int, SDL_PollEvent, 0, (SDL_Event * event), (event))
VELMIRA_SDL_FORWARD(int, SDL_NumJoysticks, -1, (void), ())
VELMIRA_SDL_FORWARD(SDL_Joystick*, SDL_JoystickOpen, nullptr, (int device_index), (device_index))
VELMIRA_SDL_FORWARD(void, SDL_JoystickClose, void(), (SDL_Joystick * joystick), (joystick))
VELMIRA_SDL_FORWARD(SDL_bool, SDL_JoystickGetAttached, SDL_FALSE, (SDL_Joystick * joystick),
                    (joystick))
VELMIRA_SDL_FORWARD(int, SDL_JoystickNumAxes, -1, (SDL_Joystick * joystick), (joystick))
VELMIRA_SDL_FORWARD(int, SDL_JoystickNumButtons, -1, (SDL_Joystick * joystick), (joystick))
VELMIRA_SDL_FORWARD(int, SDL_JoystickNumHats, -1, (SDL_Joystick * joystick), (joystick))
VELMIRA_SDL_FORWARD(Sint16, SDL_JoystickGetAxis, 0, (SDL_Joystick * joystick, int axis),
                    (joystick, axis))
VELMIRA_SDL_FORWARD(Uint8, SDL_JoystickGetButton, 0, (SDL_Joystick * joystick, int button),
                    (joystick, button))
VELMIRA_SDL_FORWARD(Uint8, SDL_JoystickGetHat, 0, (SDL_Joystick * joystick, int hat),
                    (joystick, hat))

// The audio device.
VELMIRA_SDL_FORWARD(SDL_AudioDeviceID, SDL_OpenAudioDevice, 0,
                    (const char* device, int iscapture, const SDL_AudioSpec* desired,
                     SDL_AudioSpec* obtained, int allowed_changes),
                    (device, iscapture, desired, obtained, allowed_changes))
VELMIRA_SDL_FORWARD(void, SDL_CloseAudioDevice, void(), (SDL_AudioDeviceID dev), (dev))
VELMIRA_SDL_FORWARD(void, SDL_PauseAudioDevice, void(), (SDL_AudioDeviceID dev, int pause_on),
                    (dev, pause_on))
VELMIRA_SDL_FORWARD(void, SDL_LockAudioDevice, void(), (SDL_AudioDeviceID dev), (dev))
VELMIRA_SDL_FORWARD(void, SDL_UnlockAudioDevice, void(), (SDL_AudioDeviceID dev), (dev))
