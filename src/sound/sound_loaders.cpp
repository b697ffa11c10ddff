/*
 * Registers the decoders the engine can read. The WAVE and Ogg Vorbis loaders each go through
 * openDecoder, which makes a decoder, gives it the loader's log and opens it on the file, yielding
 * nothing when that open fails. CSoundLoaders keeps an ordered list without duplicates, and load
 * offers the file to each loader in turn from its start, so list order decides which format wins.
 * soundLoaders fills one static registry on first use.
 */
#include "sound/sound_loaders.h"

#include <algorithm>

#include "fs/file.h"
#include "sound/vorbis.h"
#include "sound/wave.h"

namespace velmira {

namespace {

template <class Decoder>
std::shared_ptr<ISound> openDecoder(std::shared_ptr<CFile> file, IScenarioLog* log) {
    auto decoder = std::make_shared<Decoder>();
    decoder->setLog(log);
    // open returns true on failure; the decoder is then discarded, and load moves on to the next
    // loader.
    if (decoder->open(std::move(file))) return nullptr;
    return decoder;
}

}  // namespace

ISoundLoader::~ISoundLoader() = default;

void CWaveLoader::extensions(std::vector<std::string>& list) const {
    list.push_back("wav");
    list.push_back("WAV");
}

std::shared_ptr<ISound> CWaveLoader::create(std::shared_ptr<CFile> file) {
    return openDecoder<CWave>(std::move(file), log_);
}

void CVorbisLoader::extensions(std::vector<std::string>& list) const {
    list.push_back("ogg");
    list.push_back("OGG");
}

std::shared_ptr<ISound> CVorbisLoader::create(std::shared_ptr<CFile> file) {
    return openDecoder<CVorbis>(std::move(file), log_);
}

CSoundLoaders::CSoundLoaders() = default;
CSoundLoaders::~CSoundLoaders() = default;

void CSoundLoaders::add(std::shared_ptr<ISoundLoader> loader) {
    // Duplicates are judged by pointer identity, so two separate loader objects of the same class
    // are both added.
    if (!loader || std::find(loaders_.begin(), loaders_.end(), loader) != loaders_.end()) return;
    loaders_.push_back(std::move(loader));
}

void CSoundLoaders::clear() {
    loaders_.clear();
}

std::shared_ptr<ISound> CSoundLoaders::load(std::shared_ptr<CFile> file) const {
    if (!file || !file->isOpen()) return nullptr;
    for (const auto& loader : loaders_) {
        // Each loader reads from the first byte, whatever the one before it consumed.
        if (file->seek(0, 0) != 0) return nullptr;
        if (auto sound = loader->create(file)) return sound;
    }
    return nullptr;
}

void CSoundLoaders::extensions(std::vector<std::string>& list) const {
    for (const auto& loader : loaders_)
        loader->extensions(list);
}

void CSoundLoaders::setLog(IScenarioLog* log) {
    for (const auto& loader : loaders_)
        loader->setLog(log);
}

CSoundLoaders& soundLoaders() {
    static CSoundLoaders loaders;
    // A function-local static is initialized once, even with concurrent first calls, so the two
    // loaders are registered exactly once.
    static const bool registered = [] {
        loaders.add(std::make_shared<CWaveLoader>());
        loaders.add(std::make_shared<CVorbisLoader>());
        return true;
    }();
    (void)registered;
    return loaders;
}

}  // namespace velmira
