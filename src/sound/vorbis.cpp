#include "sound/vorbis.h"

// The library's ready-made stdio callbacks are not used (and would be unused statics here).
#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdint>

#include "fs/file.h"

namespace velmira {

// The decoder's state. libvorbisfile reads the file through the callbacks below, with the
// CFile as its data source.
struct CVorbis::CState {
    OggVorbis_File file{};
    bool open = false;
    ~CState() {
        if (open) ov_clear(&file);
    }
};

namespace {

std::size_t readFile(void* destination, std::size_t size, std::size_t count, void* source) {
    if (size == 0 || count == 0) return 0;
    const std::size_t bytes = std::min<std::size_t>(size * count, UINT32_MAX / 2);
    return static_cast<CFile*>(source)->read(destination, static_cast<std::uint32_t>(bytes)) / size;
}

int seekFile(void* source, ogg_int64_t offset, int origin) {
    if (offset < INT32_MIN || offset > INT32_MAX) return -1;
    return static_cast<CFile*>(source)->seek(static_cast<std::int32_t>(offset), origin) == 0 ? 0
                                                                                             : -1;
}

long tellFile(void* source) {
    return static_cast<CFile*>(source)->tell();
}

}  // namespace

std::unique_ptr<CVorbis::CState> CVorbis::openStream(CFile& file) {
    if (file.seek(0, 0) != 0) return nullptr;
    // No close callback: the file stays open when the stream is refused, for the next
    // decoder to try, and is closed by close() otherwise.
    const ov_callbacks callbacks{readFile, seekFile, nullptr, tellFile};
    auto state = std::make_unique<CState>();
    if (ov_open_callbacks(&file, &state->file, nullptr, 0, callbacks) != 0) return nullptr;
    state->open = true;
    return state;
}

CVorbis::CVorbis() = default;

CVorbis::~CVorbis() {
    close();
}

bool CVorbis::open(std::shared_ptr<CFile> file) {
    close();
    if (!file) return true;
    auto state = openStream(*file);
    if (!state) return true;

    // Every link of a chained stream is decoded into the one buffer: they must agree.
    const vorbis_info* info = ov_info(&state->file, 0);
    if (!info || (info->channels != 1 && info->channels != 2) || info->rate <= 0 ||
        info->rate > INT32_MAX / 4)
        return true;
    const long links = ov_streams(&state->file);
    for (long link = 1; link < links; ++link) {
        const vorbis_info* other = ov_info(&state->file, static_cast<int>(link));
        if (!other || other->channels != info->channels || other->rate != info->rate) return true;
    }
    const ogg_int64_t frames = ov_pcm_total(&state->file, -1);
    if (frames < 0) return true;
    const std::int64_t bytes = frames * info->channels * 2;

    sampleRate_ = static_cast<std::int32_t>(info->rate);
    channels_ = info->channels;
    // Sizes are 32-bit; a stream longer than that (over six hours of stereo at 44.1 kHz)
    // still plays to its end, it only reports the largest size.
    totalBytes_ = static_cast<std::uint32_t>(
        std::min<std::int64_t>(bytes, UINT32_MAX - UINT32_MAX % (channels_ * 2)));
    failed_ = false;
    file_ = std::move(file);
    state_ = std::move(state);
    openLoopPart(*file_);
    return false;
}

void CVorbis::close() {
    closeLoopPart();
    state_.reset();
    if (file_) file_->close();
    file_.reset();
    sampleRate_ = channels_ = 0;
    totalBytes_ = 0;
    failed_ = false;
}

std::int32_t CVorbis::readPart(std::uint8_t* destination, std::int32_t byteCount) {
    if (!state_) return 0;
    if (failed_) return -1;
    std::int32_t done = 0;
    while (done < byteCount) {
        int link = 0;
        const long got = ov_read(&state_->file, reinterpret_cast<char*>(destination + done),
                                 byteCount - done, 0, 2, 1, &link);
        if (got == 0) break;
        // A hole is a gap the decoder has already stepped over (pages lost or damaged):
        // the samples around it are good, so decoding goes on after it.
        if (got == OV_HOLE) continue;
        if (got < 0) {
            failed_ = true;
            return -1;
        }
        done += static_cast<std::int32_t>(got);
    }
    return done;
}

void CVorbis::rewindPart() {
    if (!state_) return;
    if (!failed_) {
        failed_ = ov_pcm_seek(&state_->file, 0) != 0;
        return;
    }
    // After an error the library's position is not to be trusted (a failed seek can leave it
    // at the end): the stream is opened afresh, and must still be the one it was.
    auto state = openStream(*file_);
    if (!state) return;
    const vorbis_info* info = ov_info(&state->file, 0);
    if (!info || info->rate != sampleRate_ || info->channels != channels_) return;
    state_ = std::move(state);
    failed_ = false;
}

std::shared_ptr<CSoundWithLoopPart> CVorbis::makeLoopPart() const {
    return std::make_shared<CVorbis>();
}

}  // namespace velmira
