#pragma once

#include <memory>
#include <string>
#include <vector>

#include "sound/sound.h"

namespace velmira {

class CFile;
class IScenarioLog;

// Makes the decoder of one file format.
class ISoundLoader {
public:
    virtual ~ISoundLoader();
    // Appends the file extensions this loader serves.
    virtual void extensions(std::vector<std::string>& list) const = 0;
    // A decoder opened on `file` (which is left to it), or none when the file is not of this
    // loader's format (the file is then left open for the next loader).
    virtual std::shared_ptr<ISound> create(std::shared_ptr<CFile> file) = 0;
    // Where the decoders it makes log; none by default.
    void setLog(IScenarioLog* log) { log_ = log; }

protected:
    IScenarioLog* log_ = nullptr;
};

// RIFF/WAVE files ("wav", "WAV"): CWave.
class CWaveLoader : public ISoundLoader {
public:
    void extensions(std::vector<std::string>& list) const override;
    std::shared_ptr<ISound> create(std::shared_ptr<CFile> file) override;
};

// Ogg Vorbis files ("ogg", "OGG"): CVorbis.
class CVorbisLoader : public ISoundLoader {
public:
    void extensions(std::vector<std::string>& list) const override;
    std::shared_ptr<ISound> create(std::shared_ptr<CFile> file) override;
};

// An ordered list of loaders. The file's content picks the decoder, not its name: each
// loader in turn is given the file from its first byte, and the first decoder that opens
// is the one used.
class CSoundLoaders {
public:
    CSoundLoaders();
    ~CSoundLoaders();
    CSoundLoaders(const CSoundLoaders&) = delete;
    CSoundLoaders& operator=(const CSoundLoaders&) = delete;

    // Appends `loader` unless it is already in the list.
    void add(std::shared_ptr<ISoundLoader> loader);
    // Empties the list.
    void clear();
    // The decoder for an opened file, or none when no loader reads it (the file is then
    // left open, for the caller to close).
    std::shared_ptr<ISound> load(std::shared_ptr<CFile> file) const;
    // Appends the extensions of every loader, in list order.
    void extensions(std::vector<std::string>& list) const;
    // Sets the log of every loader in the list.
    void setLog(IScenarioLog* log);

    const std::vector<std::shared_ptr<ISoundLoader>>& loaders() const { return loaders_; }

private:
    std::vector<std::shared_ptr<ISoundLoader>> loaders_;
};

// The process-wide registry, with the WAVE and the Ogg Vorbis loaders in it.
CSoundLoaders& soundLoaders();

}  // namespace velmira
