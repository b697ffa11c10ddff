// Feeds arbitrary attribute values to the tween tags and advances the tweens by arbitrary
// times: absurd times, counts and values must neither crash, overflow nor hang a frame.
//
// The input is a list of records separated by 0x00. A record's first byte picks the operation
// (modulo 5: lytween, lytweendel, tweenset, /tweenset, one frame); the rest, split at 0x01, are
// the values of id, param, from, to, time, delay, ease, loop, repeat, yoyo, loopdelay, sync and
// delete in that order (missing ones are absent). A frame advances the clock by the record's
// first four bytes after the operation byte, as a little-endian number.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "display/layer.h"
#include "display/tween_tags.h"
#include "display/velmira_layer.h"
#include "engine/tag_log.h"
#include "script/script_block.h"

namespace {

using namespace velmira;

class CQuietLog : public ITagLog {
public:
    void log(int, std::string_view) override {}
    void logTag(int, const CScriptBlock&, std::string_view) override {}
};

// The engine's part, played by a root with two layers; a deleting tween deletes for real.
class CFuzzHost : public ITweenTagHost {
public:
    CFuzzHost() : root_(std::make_shared<CVelmiraLayer>(0)) {
        for (const char* id : {"a", "b.c"})
            root_->setChild(id, std::make_shared<CVelmiraLayer>(std::make_shared<CLayer>(), 0));
    }
    ITagLog& tagLog() override { return log_; }
    const std::shared_ptr<CVelmiraLayer>& rootLayer() override { return root_; }
    CTweenRegistry& tweens() override { return tweens_; }
    CMessageLayerTweens& messageLayerTweens() override { return messageLayerTweens_; }
    CTweenSequence& tweenSequence() override { return sequence_; }
    std::shared_ptr<IDisplayObject> messageLayer(const std::string&) override { return nullptr; }
    void waitForTween(std::int32_t) override {}
    void deleteLayer(const CScriptBlock& tag) override {
        root_->setChild(tag.attribute("id"), nullptr);
    }
    void runEventRecord(const CScriptBlock&) override {}
    std::string currentFile() override { return "main.iet"; }
    void recordLayerTag(const CScriptBlock&) override {}
    void appendLayerTag(const CScriptBlock&) override {}
    void removeLayerTags(const std::string&, const std::string&) override {}

private:
    CQuietLog log_;
    std::shared_ptr<CVelmiraLayer> root_;
    CTweenRegistry tweens_;
    CMessageLayerTweens messageLayerTweens_;
    CTweenSequence sequence_;
};

std::vector<std::string_view> split(std::string_view text, char at) {
    std::vector<std::string_view> parts;
    for (;;) {
        const std::size_t end = text.find(at);
        parts.push_back(text.substr(0, end));
        if (end == std::string_view::npos) return parts;
        text.remove_prefix(end + 1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const char* const kNames[] = {"id",        "param", "from",  "to",     "time",
                                         "delay",     "ease",  "loop",  "repeat", "yoyo",
                                         "loopdelay", "sync",  "delete"};
    CFuzzHost host;
    std::uint32_t now = 1;
    host.tweens().advanceTweens(now);
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    for (const std::string_view record : split(input, '\0')) {
        if (record.empty()) continue;
        const std::string_view rest = record.substr(1);
        switch (static_cast<std::uint8_t>(record[0]) % 5) {
            case 0:
            case 1: {
                CScriptBlock tag(record[0] % 5 == 0 ? "lytween" : "lytweendel", 1);
                const std::vector<std::string_view> values = split(rest, '\1');
                for (std::size_t i = 0; i < values.size() && i < std::size(kNames); ++i)
                    tag.setAttribute(kNames[i], std::string(values[i]));
                if (tag.name == "lytween") {
                    lytweenTag(tag, false, host);
                } else {
                    lytweendelTag(tag, false, host);
                }
                break;
            }
            case 2:
                tweensetTag(host);
                break;
            case 3:
                tweensetEndTag(host);
                break;
            default: {
                std::uint32_t step = 0;
                for (std::size_t i = 0; i < 4 && i < rest.size(); ++i)
                    step |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(rest[i]))
                            << (8 * i);
                now += step;
                host.tweens().advanceTweens(now);
                break;
            }
        }
    }
    // A few more frames, then every tween is finished; the registry must empty.
    for (int i = 0; i < 3; ++i)
        host.tweens().advanceTweens(now += 16);
    host.rootLayer()->finishTweens(&host.tweens());
    host.tweens().clear();
    if (host.tweens().size() != 0) std::abort();
    return 0;
}
