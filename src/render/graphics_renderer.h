#pragma once

#include <memory>
#include <string>

#include "render/surface.h"

namespace velmira {

class ILayer;
class IWindow;
class IMouseSource;

// What the rest of the engine draws through. The software compositor implements it here; a
// GPU renderer implements the same operations. Layers made by a renderer draw into its
// current render target.
class IGraphicsRenderer {
public:
    virtual ~IGraphicsRenderer() = default;
    // (Re)creates the drawing resources for the window's client area; true on failure.
    virtual bool init(IWindow& window) = 0;
    // Prepares the frame before any drawing; false when the frame can be drawn.
    virtual bool beginFrame() = 0;
    // Shows the finished frame in the window.
    virtual void present() = 0;
    // Clears the current frame to transparent black.
    virtual void clear() = 0;
    // The size of the window's drawing area.
    virtual int width() const = 0;
    virtual int height() const = 0;
    // The surface that layer draws go to: the frame unless a target was set.
    virtual ISurface& renderTarget() = 0;
    // An empty argument selects the window's frame again.
    virtual void setRenderTarget(std::shared_ptr<ISurface> surface) = 0;
    // Copies the current frame into `surface`, made format 1 at the frame's size.
    virtual void capture(ISurface& surface) = 0;
    // Copy mode: the next layer that draws copies its image instead of blending, then the flag
    // drops. It initialises off-screen targets with their bottom layer.
    virtual bool replaceNextDraw() const = 0;
    virtual void setReplaceNextDraw(bool replace) = 0;
    // An empty layer of this renderer's kind, reading the pointer from the renderer's mouse
    // source.
    virtual std::shared_ptr<ILayer> createLayer() = 0;
    // An empty surface of this renderer's kind.
    virtual std::shared_ptr<ISurface> createSurface() = 0;
    // Registers a pixel shader under a name; an empty text means success.
    virtual std::string compileShader(const std::string& name, const std::string& source) = 0;

    // Where the layers this renderer makes read the pointer (may be empty).
    virtual void setMouseSource(std::shared_ptr<IMouseSource> source) = 0;
    virtual std::shared_ptr<IMouseSource> mouseSource() const = 0;
};

}  // namespace velmira
