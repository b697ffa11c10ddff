#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "sound/sound_player.h"

namespace velmira {

class CTweenRegistry;
class ISound;

// The sounds of one kind (background music, or the sound effects and voices): each sound has
// a player, a set of gains and a pan, and its output volume is the master volume scaled by
// every gain in slot order. Fades are integer tweens on the engine's tween registry.
class CSoundManager {
public:
    // Gain slots: the fade of play/stop, the tag's `gain`, the channel gain `s.segain.<id>`.
    static constexpr std::int32_t kFadeGain = -1;
    static constexpr std::int32_t kTagGain = 0;
    static constexpr std::int32_t kChannelGain = 1;

    class CSoundObject {
    public:
        explicit CSoundObject(std::shared_ptr<ISoundPlayer> player) : player_(std::move(player)) {}
        virtual ~CSoundObject();
        // A tween step or an immediate change: the slot gets `value`, the volume is applied.
        virtual void applyGain(std::int32_t slot, std::int32_t value);
        virtual void applyPan(std::int32_t pan);

        ISoundPlayer& player() { return *player_; }
        const ISoundPlayer& player() const { return *player_; }
        // The slot's value, 1000 when it was never set.
        std::int32_t gain(std::int32_t slot) const;
        std::int32_t pan() const { return pan_; }

    private:
        friend class CSoundManager;
        std::shared_ptr<ISoundPlayer> player_;
        CSoundManager* manager_ = nullptr;
        std::map<std::int32_t, std::int32_t> gains_;
        std::map<std::int32_t, std::int32_t> gainTweens_;
        std::int32_t pan_ = 0;
        std::int32_t panTween_ = 0;
    };

    struct Services {
        CTweenRegistry* tweens = nullptr;
        // A new closed player.
        std::function<std::shared_ptr<ISoundPlayer>()> createPlayer;
        // The decoder of a game file by name, or null when it is missing or of no known kind.
        std::function<std::shared_ptr<ISound>(const std::string& file)> openSound;
    };

    explicit CSoundManager(Services services);
    ~CSoundManager();
    CSoundManager(const CSoundManager&) = delete;
    CSoundManager& operator=(const CSoundManager&) = delete;

    // The managers whose dead sounds a `create` purges (this one and its siblings).
    void setGroup(std::vector<CSoundManager*>* group) { group_ = group; }

    // Purges the sounds that no longer play (in every manager of the group), then opens the
    // file and makes its player. The new sound's id, 0 on failure.
    std::int32_t create(const std::string& file, std::int32_t bufferSize);
    void play(std::int32_t id, std::int32_t fadeTime, bool loop);
    // At once (fadeTime 0), or after the fade gain has fallen to 0 over `fadeTime` ms.
    void stop(std::int32_t id, std::int32_t fadeTime);
    void setGain(std::int32_t id, std::int32_t slot, std::int32_t value, std::int32_t time);
    void setPan(std::int32_t id, std::int32_t pan, std::int32_t time);
    void setMasterVolume(std::int32_t volume);
    std::int32_t masterVolume() const { return masterVolume_; }
    void setMuted(bool muted);
    bool isMuted() const { return muted_; }
    // Once per frame: every player streams and notices its end.
    void update();

    // The sound of that id, or null.
    CSoundObject* find(std::int32_t id);
    const CSoundObject* find(std::int32_t id) const;
    // The sound exists and its player is still playing.
    bool isAlive(std::int32_t id) const;
    std::size_t size() const { return sounds_.size(); }

    // The output volume of a sound by the gains and the master volume (0-1000).
    std::int32_t volumeOf(const CSoundObject& sound) const;

private:
    void applyVolume(CSoundObject& sound);
    void cancelTween(std::int32_t& tweenId);
    // Tweens `slot` of the sound from its value to `value`; `done` runs at the end.
    void tweenGain(const std::shared_ptr<CSoundObject>& sound, std::int32_t slot,
                   std::int32_t value, std::int32_t time, std::function<void()> done);
    void purgeDead();

    Services services_;
    std::vector<CSoundManager*>* group_ = nullptr;
    std::int32_t masterVolume_ = 1000;
    bool muted_ = false;
    std::unordered_map<std::int32_t, std::shared_ptr<CSoundObject>> sounds_;
    std::int32_t nextId_ = 1;
};

}  // namespace velmira
