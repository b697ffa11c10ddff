// The sound managers: sounds by id, their gains, pans and fades, and the volume they make.
#include "sound/sound_manager.h"

#include <cmath>

#include "display/tween.h"
#include "display/tween_registry.h"

namespace velmira {

CSoundManager::CSoundObject::~CSoundObject() = default;

// A slot with no entry counts as 1000 (unity), so an unset slot leaves the volume product
// unchanged.
std::int32_t CSoundManager::CSoundObject::gain(std::int32_t slot) const {
    const auto it = gains_.find(slot);
    return it == gains_.end() ? 1000 : it->second;
}

void CSoundManager::CSoundObject::applyGain(std::int32_t slot, std::int32_t value) {
    gains_[slot] = value;
    // With manager_ null (after the manager's destructor or purgeDead) the gain is still recorded,
    // but the player's volume is no longer changed.
    if (manager_) manager_->applyVolume(*this);
}

void CSoundManager::CSoundObject::applyPan(std::int32_t pan) {
    // pan_ is kept so that a later pan tween starts from the current pan.
    pan_ = pan;
    player_->setPan(pan);
}

CSoundManager::CSoundManager(Services services) : services_(std::move(services)) {}

CSoundManager::~CSoundManager() {
    // The tweens of these sounds end quietly once their targets are gone; cancelling them
    // here also frees their ids at once.
    for (auto& [id, sound] : sounds_) {
        for (auto& [slot, tween] : sound->gainTweens_)
            cancelTween(tween);
        cancelTween(sound->panTween_);
        // Clearing manager_ keeps a gain tween that is still running from calling applyVolume on
        // this manager through applyGain.
        sound->manager_ = nullptr;
    }
}

// The id is taken by reference and zeroed, so the same tween is never cancelled twice; 0 means no
// tween.
void CSoundManager::cancelTween(std::int32_t& tweenId) {
    if (tweenId != 0 && services_.tweens) services_.tweens->cancelTween(tweenId);
    tweenId = 0;
}

// With a group, dead sounds are purged from every manager in the group, not only from this one.
void CSoundManager::purgeDead() {
    auto purge = [](CSoundManager& manager) {
        for (auto it = manager.sounds_.begin(); it != manager.sounds_.end();) {
            CSoundObject& sound = *it->second;
            if (sound.player().isAlive()) {
                ++it;
                continue;
            }
            // A sound whose player is no longer alive has all its tweens cancelled and is unlinked
            // from the manager before it leaves the map.
            for (auto& [slot, tween] : sound.gainTweens_)
                manager.cancelTween(tween);
            manager.cancelTween(sound.panTween_);
            sound.manager_ = nullptr;
            it = manager.sounds_.erase(it);
        }
    };
    if (!group_) return purge(*this);
    for (CSoundManager* manager : *group_)
        purge(*manager);
}

std::int32_t CSoundManager::create(const std::string& file, std::int32_t bufferSize) {
    purgeDead();
    if (!services_.openSound || !services_.createPlayer) return 0;
    std::shared_ptr<ISound> sound = services_.openSound(file);
    if (!sound) return 0;
    std::shared_ptr<ISoundPlayer> player = services_.createPlayer();
    if (!player || player->open(std::move(sound), bufferSize)) return 0;
    const std::int32_t id = nextId_++;
    // The counter returns to 1 once it is no longer positive, so 0 stays free to mean failure.
    if (nextId_ <= 0) nextId_ = 1;
    auto object = std::make_shared<CSoundObject>(std::move(player));
    object->manager_ = this;
    sounds_[id] = object;
    // The new sound gets the current master volume and gains at once, or is left alone while
    // muted.
    applyVolume(*object);
    return id;
}

CSoundManager::CSoundObject* CSoundManager::find(std::int32_t id) {
    const auto it = sounds_.find(id);
    return it == sounds_.end() ? nullptr : it->second.get();
}

const CSoundManager::CSoundObject* CSoundManager::find(std::int32_t id) const {
    const auto it = sounds_.find(id);
    return it == sounds_.end() ? nullptr : it->second.get();
}

bool CSoundManager::isAlive(std::int32_t id) const {
    const CSoundObject* sound = find(id);
    return sound && sound->player().isAlive();
}

// Example: master volume 800 with gains 500 and 1000 gives 800 × 0.5 × 1.0 = 400; adding 0.5 and
// flooring rounds to the nearest integer.
std::int32_t CSoundManager::volumeOf(const CSoundObject& sound) const {
    double v = masterVolume_;
    for (const auto& [slot, gain] : sound.gains_)
        v = v * gain / 1000.0;
    return static_cast<std::int32_t>(std::floor(v + 0.5));
}

void CSoundManager::applyVolume(CSoundObject& sound) {
    // While muted, players stay at 0; setMuted(false) reapplies the computed volume to each one.
    if (muted_) return;
    sound.player().setVolume(volumeOf(sound));
}

void CSoundManager::tweenGain(const std::shared_ptr<CSoundObject>& sound, std::int32_t slot,
                              std::int32_t value, std::int32_t time, std::function<void()> done) {
    CSoundObject* target = sound.get();
    // The tween starts at the slot's current gain, so a fade begun during another carries on from
    // where the gain is instead of jumping.
    auto tween = std::make_unique<TTween<std::int32_t>>(
        target->gain(slot), value, static_cast<std::uint32_t>(time), 0,
        [target, slot](std::int32_t v) { target->applyGain(slot, v); });
    tween->setTarget(sound);
    tween->setOnComplete([target, slot, done = std::move(done)] {
        // The slot's entry is erased on completion, so gainTweens_ holds only running tweens.
        target->gainTweens_.erase(slot);
        if (done) done();
    });
    // services_.tweens is not checked here; every caller checks it before choosing a tween.
    target->gainTweens_[slot] = services_.tweens->registerTween(std::move(tween));
}

void CSoundManager::play(std::int32_t id, std::int32_t fadeTime, bool loop) {
    const auto it = sounds_.find(id);
    if (it == sounds_.end()) return;
    CSoundObject& sound = *it->second;
    // Any running fade is cancelled first, so two tweens never drive the fade slot at once.
    if (auto t = sound.gainTweens_.find(kFadeGain); t != sound.gainTweens_.end()) {
        cancelTween(t->second);
        sound.gainTweens_.erase(t);
    }
    if (fadeTime > 0 && services_.tweens) {
        // The fade slot is set to 0 before play starts, so playback begins silent and then rises
        // to 1000.
        sound.applyGain(kFadeGain, 0);
        tweenGain(it->second, kFadeGain, 1000, fadeTime, nullptr);
    }
    sound.player().play(loop);
}

void CSoundManager::stop(std::int32_t id, std::int32_t fadeTime) {
    const auto it = sounds_.find(id);
    if (it == sounds_.end()) return;
    CSoundObject& sound = *it->second;
    if (auto t = sound.gainTweens_.find(kFadeGain); t != sound.gainTweens_.end()) {
        cancelTween(t->second);
        sound.gainTweens_.erase(t);
    }
    // Without a time or a tween registry the stop is immediate; otherwise the player is stopped
    // only in the fade-out's completion callback.
    if (fadeTime <= 0 || !services_.tweens) {
        sound.player().stop();
        return;
    }
    CSoundObject* target = it->second.get();
    tweenGain(it->second, kFadeGain, 0, fadeTime, [target] { target->player().stop(); });
}

void CSoundManager::setGain(std::int32_t id, std::int32_t slot, std::int32_t value,
                            std::int32_t time) {
    const auto it = sounds_.find(id);
    if (it == sounds_.end()) return;
    CSoundObject& sound = *it->second;
    // Only this slot's tween is cancelled; tweens on other slots, including a fade, keep running.
    if (auto t = sound.gainTweens_.find(slot); t != sound.gainTweens_.end()) {
        cancelTween(t->second);
        sound.gainTweens_.erase(t);
    }
    if (time <= 0 || !services_.tweens) {
        sound.applyGain(slot, value);
        return;
    }
    tweenGain(it->second, slot, value, time, nullptr);
}

void CSoundManager::setPan(std::int32_t id, std::int32_t pan, std::int32_t time) {
    const auto it = sounds_.find(id);
    if (it == sounds_.end()) return;
    CSoundObject& sound = *it->second;
    cancelTween(sound.panTween_);
    if (time <= 0 || !services_.tweens) {
        sound.applyPan(pan);
        return;
    }
    CSoundObject* target = it->second.get();
    auto tween =
        std::make_unique<TTween<std::int32_t>>(sound.pan_, pan, static_cast<std::uint32_t>(time), 0,
                                               [target](std::int32_t v) { target->applyPan(v); });
    tween->setTarget(it->second);
    // Zeroing the id on completion means a later cancelTween on this sound does nothing.
    tween->setOnComplete([target] { target->panTween_ = 0; });
    sound.panTween_ = services_.tweens->registerTween(std::move(tween));
}

void CSoundManager::setMasterVolume(std::int32_t volume) {
    // The volume is stored even while muted, so unmuting applies the latest master volume.
    masterVolume_ = volume;
    if (muted_) return;
    for (auto& [id, sound] : sounds_)
        applyVolume(*sound);
}

void CSoundManager::setMuted(bool muted) {
    if (muted) {
        // Muting sets each player to 0 directly and leaves every gain untouched, so the volumes
        // can be recomputed on unmute.
        for (auto& [id, sound] : sounds_)
            sound->player().setVolume(0);
        muted_ = true;
        return;
    }
    muted_ = false;
    for (auto& [id, sound] : sounds_)
        applyVolume(*sound);
}

void CSoundManager::update() {
    // A finish handler may change the map: walk a snapshot.
    std::vector<std::shared_ptr<CSoundObject>> sounds;
    sounds.reserve(sounds_.size());
    for (auto& [id, sound] : sounds_)
        sounds.push_back(sound);
    // The shared pointers keep each object alive during its update, even if a handler erases it
    // from sounds_.
    for (auto& sound : sounds)
        sound->player().update();
}

}  // namespace velmira
