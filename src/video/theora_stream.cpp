/*
 * Reads an Ogg file chunk by chunk and decodes its first Theora logical stream with libtheora.
 * open rewinds the file, and readHeaders finds the beginning-of-stream page whose first packet is
 * a Theora header, collects all three headers, checks the geometry, size and frame rate, and
 * allocates the decoder. next then pulls one packet at a time, pushing buffered pages and then
 * fresh file data through the sync state and rewinding when looping. It leaves the decoded planes
 * in picture_ for yuvPicture. Lost bytes and undecodable packets set damaged_ instead of stopping
 * playback.
 */
#include "video/theora_stream.h"

#include <cstring>

#include "fs/file.h"

namespace velmira {

namespace {

constexpr std::uint32_t kHeaderChunk = 4096;
constexpr std::uint32_t kDataChunk = 65536;

bool isHeaderPacket(const ogg_packet& packet) {
    // Theora header packets have the top bit of the first byte set; data packets have it clear.
    return packet.bytes > 0 && (packet.packet[0] & 0x80) != 0;
}

// An inter frame: a data packet whose frame-type bit (bit 6) is set.
bool isInterFrame(const ogg_packet& packet) {
    return packet.bytes > 0 && (packet.packet[0] & 0xC0) == 0x40;
}

}  // namespace

CTheoraStream::CTheoraStream() {
    ogg_sync_init(&sync_);
    th_info_init(&info_);
    th_comment_init(&comment_);
}

CTheoraStream::~CTheoraStream() {
    close();
    ogg_sync_clear(&sync_);
    th_info_clear(&info_);
    th_comment_clear(&comment_);
}

void CTheoraStream::close() {
    if (decoder_) th_decode_free(decoder_);
    decoder_ = nullptr;
    if (setup_) th_setup_free(setup_);
    setup_ = nullptr;
    if (haveStream_) ogg_stream_clear(&stream_);
    haveStream_ = false;
    // The sync state is reset but stays allocated, since the constructor inits it and the
    // destructor clears it. info and comment are re-initialised so that a later open starts from
    // empty headers.
    ogg_sync_reset(&sync_);
    th_info_clear(&info_);
    th_comment_clear(&comment_);
    th_info_init(&info_);
    th_comment_init(&comment_);
    hasPicture_ = false;
    framesThisPass_ = 0;
    damaged_ = false;
    file_.reset();
}

std::uint32_t CTheoraStream::feed(std::uint32_t count) {
    char* buffer = ogg_sync_buffer(&sync_, static_cast<long>(count));
    if (!buffer) return 0;
    const std::uint32_t got = file_->read(buffer, count);
    // Only the bytes actually read are committed, so a short read at the end of the file adds just
    // what it got.
    ogg_sync_wrote(&sync_, static_cast<long>(got));
    return got;
}

bool CTheoraStream::pagesToStream() {
    ogg_page page;
    bool any = false;
    for (;;) {
        const int r = ogg_sync_pageout(&sync_, &page);
        if (r == 0) return any;
        if (r < 0) {
            // Bytes skipped to the next capture pattern: a damaged or cut page.
            damaged_ = true;
            continue;
        }
        // Pages of other logical streams are refused by serial number.
        if (haveStream_ && ogg_stream_pagein(&stream_, &page) == 0) any = true;
    }
}

bool CTheoraStream::readHeaders(std::int64_t maxFramePixels) {
    int headers = 0;
    ogg_packet packet;
    ogg_page page;
    bool inBosPages = true;
    // headers is 1 after the beginning-of-stream packet and 3 once info, comment and setup are all
    // read.
    while (headers < 3) {
        // Packets already in the Theora stream first.
        if (haveStream_ && headers > 0) {
            const int r = ogg_stream_packetpeek(&stream_, &packet);
            if (r < 0) return true;  // a hole in the headers
            if (r > 0) {
                const int h = th_decode_headerin(&info_, &comment_, &setup_, &packet);
                // 0: a data packet before the third header.
                if (h <= 0) return true;
                ogg_stream_packetout(&stream_, &packet);
                ++headers;
                continue;
            }
        }
        const int r = ogg_sync_pageout(&sync_, &page);
        // A negative result means garbage bytes were skipped; the loop simply tries again.
        if (r < 0) continue;
        if (r == 0) {
            if (feed(kHeaderChunk) == 0) return true;  // the file ended first
            continue;
        }
        if (ogg_page_bos(&page)) {
            // A Theora stream is found once; later beginning-of-stream pages are other streams.
            if (haveStream_ || !inBosPages) continue;
            ogg_stream_state candidate;
            if (ogg_stream_init(&candidate, ogg_page_serialno(&page)) != 0) return true;
            ogg_stream_pagein(&candidate, &page);
            if (ogg_stream_packetpeek(&candidate, &packet) == 1 &&
                th_decode_headerin(&info_, &comment_, &setup_, &packet) > 0) {
                ogg_stream_packetout(&candidate, &packet);
                // stream_ takes over the candidate's buffers by a plain struct copy, so candidate
                // is not cleared on this path.
                stream_ = candidate;
                haveStream_ = true;
                headers = 1;
            } else {
                ogg_stream_clear(&candidate);
            }
            continue;
        }
        // The first data page ends the beginning-of-stream section; if no Theora stream was found
        // by then, the file has none.
        inBosPages = false;
        if (!haveStream_) return true;  // the beginning-of-stream pages held no Theora
        ogg_stream_pagein(&stream_, &page);
    }

    if (info_.pixel_fmt != TH_PF_420 && info_.pixel_fmt != TH_PF_422 &&
        info_.pixel_fmt != TH_PF_444)
        return true;
    // The visible rectangle must lie inside the coded frame, and the 64-bit sum keeps pic_x +
    // pic_width from wrapping. For example, a frame width of 320 with pic_x 8 and pic_width 320
    // gives 328 and fails.
    if (info_.pic_width == 0 || info_.pic_height == 0 ||
        std::uint64_t{info_.pic_x} + info_.pic_width > info_.frame_width ||
        std::uint64_t{info_.pic_y} + info_.pic_height > info_.frame_height)
        return true;
    // The coded area is multiplied in 64 bits and capped before th_decode_alloc reserves the frame
    // buffers.
    if (static_cast<std::int64_t>(info_.frame_width) * info_.frame_height > maxFramePixels)
        return true;
    // Zero rates would divide by zero in CTheora's frame timing.
    if (info_.fps_numerator == 0 || info_.fps_denominator == 0) return true;
    decoder_ = th_decode_alloc(&info_, setup_);
    return decoder_ == nullptr;
}

bool CTheoraStream::open(std::shared_ptr<CFile> file, std::int64_t maxFramePixels) {
    close();
    if (!file || !file->isOpen()) return true;
    file_ = std::move(file);
    // Any failure closes again, so a failed open keeps neither the file nor half-read headers.
    if (file_->seek(0, 0) != 0 || readHeaders(maxFramePixels)) {
        close();
        return true;
    }
    return false;
}

void CTheoraStream::rewind() {
    file_->seek(0, 0);
    ogg_sync_reset(&sync_);
    // The stream keeps its serial number, so the next pass's pages go into the same stream. Its
    // header packets then come out of next as kHeader. framesThisPass_ restarts for the empty-loop
    // guard.
    ogg_stream_reset(&stream_);
    framesThisPass_ = 0;
}

CTheoraStream::EPacket CTheoraStream::next(bool loop, bool& skipInter) {
    // A closed stream, or one that failed to open, has no decoder and is at its end.
    if (!decoder_) return EPacket::kEnd;
    ogg_packet packet;
    for (;;) {
        const int r = ogg_stream_packetout(&stream_, &packet);
        if (r < 0) {
            // A hole in the data: go on at the next packet.
            damaged_ = true;
            continue;
        }
        if (r == 0) {
            // Pages already buffered (read with the headers) first, then more of the file.
            if (pagesToStream() || feed(kDataChunk) > 0) continue;
            // A looping file that holds no frame would rewind for ever.
            if (!loop || framesThisPass_ == 0) return EPacket::kEnd;
            rewind();
            continue;
        }
        if (isHeaderPacket(packet)) return EPacket::kHeader;
        // The packet is counted before it is decoded, so damaged or skipped packets still prove
        // that the pass holds data and allow a rewind.
        ++framesThisPass_;
        // A zero-length packet is a dropped frame: the previous picture stays.
        if (packet.bytes == 0) return EPacket::kSameFrame;
        if (skipInter && isInterFrame(packet)) return EPacket::kSameFrame;
        // Handing the packet's granule position to the decoder keeps its frame count in step with
        // the stream after packets were skipped or lost.
        if (packet.granulepos >= 0)
            th_decode_ctl(decoder_, TH_DECCTL_SET_GRANPOS, &packet.granulepos,
                          sizeof(packet.granulepos));
        const int result = th_decode_packetin(decoder_, &packet, nullptr);
        // TH_DUPFRAME means the packet repeats the previous frame.
        if (result == TH_DUPFRAME) return EPacket::kSameFrame;
        if (result != 0 || th_decode_ycbcr_out(decoder_, picture_) != 0) {
            damaged_ = true;
            return EPacket::kDamaged;
        }
        // Since inter frames are dropped while skipping, a picture decoded here ends the skip and
        // lets inter frames through again.
        skipInter = false;
        hasPicture_ = true;
        return EPacket::kPicture;
    }
}

// The plane pointers refer to libtheora's own buffers, which the next decode overwrites.
CYuvPicture CTheoraStream::yuvPicture() const {
    CYuvPicture picture;
    for (int i = 0; i < 3; ++i) {
        picture.planes[i] = picture_[i].data;
        picture.strides[i] = picture_[i].stride;
    }
    picture.shiftX = chromaShiftX();
    picture.shiftY = chromaShiftY();
    picture.picX = static_cast<int>(info_.pic_x);
    picture.picY = static_cast<int>(info_.pic_y);
    picture.width = static_cast<int>(info_.pic_width);
    picture.height = static_cast<int>(info_.pic_height);
    return picture;
}

}  // namespace velmira
