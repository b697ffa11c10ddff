#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "sound/sound.h"

namespace velmira {

class IScenarioLog;

// The name of the loop part of a sound file: for a name whose stem ends in "_a", the same
// folder, stem and extension with "_b" instead ("bgm\title_a.ogg" -> "bgm\title_b.ogg");
// empty for any other name. Both backslash and slash separate folders; the name is a byte
// string in `charset`, so the trail byte of a two-byte character is never taken for a
// separator, a '.', '_' or 'a'.
std::string loopPartName(std::string_view name, int charset);

// The part of a decoder that both file formats share: the optional loop part (a decoder of
// the same kind on the "_b" file) and the move from the main part into it.
//
// A subclass decodes its own file through readPart()/rewindPart(); this class chains the
// two parts: read() fills from the main part, then from the loop part in the same call;
// rewind() in the loop part rewinds only the loop part; restart() goes back to the main part.
class CSoundWithLoopPart : public ISound {
public:
    CSoundWithLoopPart();
    ~CSoundWithLoopPart() override;

    // Lines about a loop part that is not used go here; none without a log.
    void setLog(IScenarioLog* log) { log_ = log; }

    std::int32_t read(void* destination, std::int32_t byteCount) final;
    void rewind() final;
    void restart() final;
    std::uint32_t loopSize() const final;

    // True while the main part is done and the loop part is being read.
    bool inLoopPart() const { return inLoopPart_; }

protected:
    // Bytes of one sample frame (all channels).
    std::int32_t frameBytes() const { return channels() * bitsPerSample() / 8; }
    // The next whole frames of this file, at most `byteCount` bytes (a multiple of
    // frameBytes()); 0 at its end, -1 on a decoding error.
    virtual std::int32_t readPart(std::uint8_t* destination, std::int32_t byteCount) = 0;
    // Back to the first sample of this file.
    virtual void rewindPart() = 0;
    // A closed decoder of the same kind, for the loop part.
    virtual std::shared_ptr<CSoundWithLoopPart> makeLoopPart() const = 0;

    // After the main part opened on `file`: when its name is that of a main part, opens the
    // loop part beside it through a new object of the file's class (so an archive entry
    // finds its loop part in the same archive). A loop part that is missing, unreadable, or
    // of another sample format than the main part is not used.
    void openLoopPart(CFile& file);
    // Drops the loop part and leaves it.
    void closeLoopPart();

private:
    IScenarioLog* log_ = nullptr;
    std::shared_ptr<CSoundWithLoopPart> loopPart_;
    bool inLoopPart_ = false;
};

}  // namespace velmira
