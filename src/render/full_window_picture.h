#pragma once

namespace velmira {

class ISurface;

// A picture that covers the whole window above everything the stage draws (a full-window
// movie). The stage draws it last into the frame, so the window and screenshots show it alike.
class IFullWindowPicture {
public:
    virtual ~IFullWindowPicture() = default;
    // True while there is something to show; the stage then draws every frame, whatever
    // power saving says.
    virtual bool isShowing() const = 0;
    // Paints over the composed frame `target` (format 1, the window's client size).
    virtual void drawOver(ISurface& target) = 0;
};

}  // namespace velmira
