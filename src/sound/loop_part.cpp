#include "sound/loop_part.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "common/charset.h"
#include "fs/file.h"
#include "platform/text_codec.h"
#include "script/scenario_log.h"

namespace velmira {

std::string loopPartName(std::string_view name, int charset) {
    // The start of every whole character, so each test below looks at whole characters.
    std::vector<std::size_t> starts;
    for (std::size_t pos = 0; pos < name.size();) {
        starts.push_back(pos);
        pos += std::max<std::size_t>(1, charLength(name, pos, charset));
    }
    std::size_t stemStart = 0, dot = name.size();
    for (std::size_t pos : starts) {
        const char c = name[pos];
        if (c == '\\' || c == '/') {
            stemStart = pos + 1;
            dot = name.size();
        } else if (c == '.') {
            dot = pos;
        }
    }
    // The stem's last two characters must be the single bytes '_' and 'a'.
    if (dot < stemStart + 2) return {};
    const auto last = std::lower_bound(starts.begin(), starts.end(), dot);
    if (last - starts.begin() < 2 || *(last - 1) != dot - 1 || *(last - 2) != dot - 2 ||
        *(last - 2) < stemStart)
        return {};
    if (name[dot - 2] != '_' || name[dot - 1] != 'a') return {};
    std::string out(name);
    out[dot - 1] = 'b';
    return out;
}

CSoundWithLoopPart::CSoundWithLoopPart() = default;
CSoundWithLoopPart::~CSoundWithLoopPart() = default;

std::int32_t CSoundWithLoopPart::read(void* destination, std::int32_t byteCount) {
    const std::int32_t frame = frameBytes();
    if (frame <= 0 || byteCount <= 0) return 0;
    byteCount -= byteCount % frame;
    auto* out = static_cast<std::uint8_t*>(destination);
    std::int32_t done = 0;
    if (!inLoopPart_) {
        done = readPart(out, byteCount);
        if (done < 0) return -1;
        if (done == byteCount || !loopPart_) return done;
        inLoopPart_ = true;
    }
    const std::int32_t more = loopPart_->read(out + done, byteCount - done);
    // An error in the loop part is reported even when the main part filled some bytes: the
    // player stops on it rather than hearing a cut it cannot tell from the end.
    if (more < 0) return -1;
    return done + more;
}

void CSoundWithLoopPart::rewind() {
    if (inLoopPart_)
        loopPart_->rewind();
    else
        rewindPart();
}

void CSoundWithLoopPart::restart() {
    inLoopPart_ = false;
    rewindPart();
    // The loop part is entered from its first sample again after the main part.
    if (loopPart_) loopPart_->restart();
}

std::uint32_t CSoundWithLoopPart::loopSize() const {
    return loopPart_ ? loopPart_->size() : 0;
}

void CSoundWithLoopPart::openLoopPart(CFile& file) {
    closeLoopPart();
    const std::string name = loopPartName(file.fileName(), file.encoding());
    if (name.empty()) return;
    std::shared_ptr<CFile> other = file.clone(false);
    if (!other || other->open(name)) return;
    auto part = makeLoopPart();
    part->setLog(log_);
    if (part->open(other)) {
        other->close();
        return;
    }
    if (part->sampleRate() != sampleRate() || part->channels() != channels() ||
        part->bitsPerSample() != bitsPerSample()) {
        // One buffer plays both parts, so they must share one sample format.
        if (log_) {
            std::string line = fixedTextInProcessCharset("ループ部分のサウンドファイル「");
            line += name;
            line += fixedTextInProcessCharset("」は本体と形式が異なるため使いません。");
            log_->log(IScenarioLog::kInformation, line);
        }
        part->close();
        return;
    }
    loopPart_ = std::move(part);
}

void CSoundWithLoopPart::closeLoopPart() {
    if (loopPart_) loopPart_->close();
    loopPart_.reset();
    inLoopPart_ = false;
}

}  // namespace velmira
