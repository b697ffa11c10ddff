#pragma once

#include <cstdint>

#include "render/full_window_picture.h"
#include "render/surface.h"
#include "video/movie_placement.h"

struct AVFrame;
struct SwsContext;

namespace velmira {

// The picture of a full-window movie as the stage draws it: the current decoded frame fitted
// into the frame with its aspect kept (placeMovie) and black bars around it. The frame is
// converted and scaled with libswscale once per new movie frame (or new window size) into a
// picture of the destination size; each draw then only copies that picture and paints the bars.
class CMoviePicture : public IFullWindowPicture {
public:
    CMoviePicture();
    ~CMoviePicture() override;
    CMoviePicture(const CMoviePicture&) = delete;
    CMoviePicture& operator=(const CMoviePicture&) = delete;

    // Shows `frame` (a reference is taken) from the next draw; nullptr shows nothing.
    void setFrame(const AVFrame* frame);
    void clear() { setFrame(nullptr); }

    bool isShowing() const override { return showing_; }
    void drawOver(ISurface& target) override;

private:
    // Converts the frame into scaled_ at the placement's size; true on failure.
    bool scale(const MoviePlacement& place);

    AVFrame* frame_ = nullptr;
    SwsContext* scaler_ = nullptr;
    CSurface scaled_;
    MoviePlacement placed_;
    bool showing_ = false;
    bool stale_ = true;
};

}  // namespace velmira
