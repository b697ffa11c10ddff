#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include <ogg/ogg.h>
#include <theora/theoradec.h>

#include "video/yuv_convert.h"

namespace velmira {

class CFile;

// The Theora stream of an Ogg file read through the engine's file layer (plain files and
// archive entries alike): our own demultiplexing with libogg over CFile reads, decoding with
// libtheora. Other logical streams of the file (audio, anything else) are ignored.
//
// Each call of next() takes one packet of the Theora stream and says what it was; a frame
// packet (a picture, a duplicate, a skipped or damaged frame) counts as one frame of the
// movie's timeline, header packets seen again after a rewind do not.
class CTheoraStream {
public:
    enum class EPacket {
        kPicture,    // a new picture was decoded: picture() holds it
        kSameFrame,  // a frame that keeps the previous picture (duplicate or skipped)
        kDamaged,    // a frame packet the decoder rejected: the previous picture stays
        kHeader,     // a header packet (after a rewind): not a frame
        kEnd,        // the end of the file (with loop: a file that holds no frame at all)
    };

    // Pictures larger than this many pixels (frame size) are refused.
    static constexpr std::int64_t kMaxFramePixels = std::int64_t{8192} * 8192;

    CTheoraStream();
    ~CTheoraStream();
    CTheoraStream(const CTheoraStream&) = delete;
    CTheoraStream& operator=(const CTheoraStream&) = delete;

    // Reads the headers from the start of `file` and makes the decoder. True on failure: no
    // Theora stream, a header rejected or missing, a picture outside the frame, an unknown
    // pixel format, a zero frame rate, or a frame of more than `maxFramePixels` pixels.
    bool open(std::shared_ptr<CFile> file, std::int64_t maxFramePixels = kMaxFramePixels);
    void close();
    bool isOpen() const { return decoder_ != nullptr; }

    // The next packet. With `loop` the end of the file rewinds it (and kEnd comes only when
    // a whole pass of the file held no frame). With `skipInter` inter frames are passed over
    // undecoded until the next key frame, whose decoding ends the skipping.
    EPacket next(bool loop, bool& skipInter);

    const th_info& info() const { return info_; }
    // The planes of the last picture (the whole frame; the picture is at pic_x, pic_y).
    // Valid after a kPicture until the next call of next().
    const th_ycbcr_buffer& picture() const { return picture_; }
    bool hasPicture() const { return hasPicture_; }
    // Whether damage was met after the headers: bytes that are no valid page (a checksum
    // that does not match), a hole in the packet sequence, or a frame the decoder rejected.
    // Safe to ask from another thread.
    bool damaged() const { return damaged_; }
    // Horizontal and vertical chroma subsampling shifts of the pixel format (0 or 1).
    int chromaShiftX() const { return info_.pixel_fmt == TH_PF_444 ? 0 : 1; }
    int chromaShiftY() const { return info_.pixel_fmt == TH_PF_420 ? 1 : 0; }
    // The last picture as the colour conversion reads it: its planes, chroma shifts and the
    // picture window inside the coded frame.
    CYuvPicture yuvPicture() const;

private:
    // Reads up to `count` bytes of the file into the sync state; the number read.
    std::uint32_t feed(std::uint32_t count);
    // Hands every complete page in the sync state to the Theora stream; true when one was
    // taken.
    bool pagesToStream();
    bool readHeaders(std::int64_t maxFramePixels);
    void rewind();

    std::shared_ptr<CFile> file_;
    ogg_sync_state sync_{};
    ogg_stream_state stream_{};
    bool haveStream_ = false;
    th_info info_{};
    th_comment comment_{};
    th_setup_info* setup_ = nullptr;
    th_dec_ctx* decoder_ = nullptr;
    th_ycbcr_buffer picture_{};
    bool hasPicture_ = false;
    // Frames met since the file was last rewound (or opened).
    std::int64_t framesThisPass_ = 0;
    std::atomic<bool> damaged_{false};
};

}  // namespace velmira
