// The event tags: `seton…` and `delon…` for every event, and `lyevent` for the pointer events
// of a layer.
#include "engine/event_tags.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "common/int32.h"
#include "display/layer.h"
#include "engine/layer_history.h"

namespace velmira {

namespace {

// Both prefixes, `seton` and `delon`, are five bytes long.
constexpr std::size_t kPrefixLength = 5;

// The event name of a `seton…`/`delon…` tag.
std::string eventOf(const CScriptBlock& tag) {
    return tag.name.size() > kPrefixLength ? tag.name.substr(kPrefixLength) : std::string();
}

bool isSwitchOn(const CScriptBlock& tag, std::string_view key) {
    return tag.hasAttribute(key) && tag.attribute(key) != "0";
}

bool setsHandler(const std::string& mode) {
    return mode == "init" || mode == "reset";
}

bool setsEnabled(const std::string& mode) {
    return mode == "enable" || mode == "disable";
}

// Keeps the layer history in the order a replay needs: per event kind, the record that
// installed or reset its handler, then the record that last enabled or disabled it. A new
// record of either group replaces the kind's earlier record of that group and goes to the
// end; installing or resetting the handler of an image layer also drops the kind's enable
// and disable records, since it enables the kind itself.
void recordLayerEvent(const CScriptBlock& tag, int kind, bool imageLayer, CLayerHistory& history) {
    const std::string& path = tag.attribute("id");
    const std::string& mode = tag.attribute("mode");
    CLayerHistory::Records records;
    if (const CLayerHistory::Records* found = history.find(path)) records = *found;
    std::erase_if(records, [&](const CScriptBlock& record) {
        if (record.name != "lyevent" || layerEventKind(record.attribute("type")) != kind)
            return false;
        const std::string& old = record.attribute("mode");
        if (setsHandler(mode)) return setsHandler(old) || (imageLayer && setsEnabled(old));
        return setsEnabled(old);
    });
    records.push_back(tag);
    history.set(path, std::move(records));
}

// `lyevent` with its attributes already filled in.
void configureLayerEvent(const CScriptBlock& tag, bool skipFilter, IEventTagHost& host) {
    const int kind = layerEventKind(tag.attribute("type"));
    if (kind < 0) return;
    std::shared_ptr<ILayer> layer = host.layerAt(tag.attribute("id"));
    if (!layer) return;
    const bool image = host.isImageLayer(*layer);
    const std::string& mode = tag.attribute("mode");
    // A record names its file when it names a label; the history keeps that too, so a game
    // loaded at a position in another file still finds the label.
    const CScriptBlock record = makeHandlerRecord(tag, host.currentFile());
    if (mode == "init") {
        // Only clicks and rollovers can be kept from the layers below.
        const bool penetration = (kind == ILayer::EVENT_CLICK || kind == ILayer::EVENT_ROLLOVER)
                                     ? isSwitchOn(tag, "penetration")
                                     : true;
        layer->setEventHandler(kind, host.layerEventHandler(kind, penetration, record));
        if (image) layer->setEventEnabled(kind, true);
    } else if (mode == "reset") {
        layer->setEventHandler(kind, CLayerHandler());
        if (image) layer->setEventEnabled(kind, true);
    } else if (mode == "enable" || mode == "disable") {
        layer->setEventEnabled(kind, mode == "enable");
    } else {
        return;
    }
    if (!skipFilter) recordLayerEvent(record, kind, image, host.layerHistory());
}

// The `lyevent` tag a pointer event's `seton…`/`delon…` stands for.
CScriptBlock asLayerEvent(const CScriptBlock& tag, const std::string& event, const char* mode) {
    CScriptBlock layerEvent = tag;
    layerEvent.name = "lyevent";
    layerEvent.setAttribute("type", event);
    layerEvent.setAttribute("mode", mode);
    return layerEvent;
}

}  // namespace

int layerEventKind(const std::string& type) {
    static constexpr std::array<std::string_view, ILayer::kEventCount> kTypes = {
        "click", "rollover", "rollout", "dragin", "drag", "dragout"};
    for (std::size_t i = 0; i < kTypes.size(); ++i)
        if (kTypes[i] == type) return static_cast<int>(i);
    return -1;
}

void setonTag(const CScriptBlock& tag, bool skipFilter, IEventTagHost& host) {
    const std::string event = eventOf(tag);
    CEventRecords& records = host.eventRecords();
    CScriptBlock record = makeHandlerRecord(tag, host.currentFile());
    if (const auto single = engineEventNamed(event)) {
        records.record(*single) = std::move(record);
    } else if (event == "windowbutton") {
        if (tag.hasAttribute("button"))
            records.windowButtons[atoi32(tag.attribute("button"))] = std::move(record);
        else
            records.windowButtonDefault = std::move(record);
    } else if (event == "push") {
        auto& map = isSwitchOn(tag, "keyrepeat") ? records.pushRepeat : records.pushDecide;
        map[atoi32(tag.attribute("key"))] = std::move(record);
    } else if (event == "videofinish") {
        host.attachVideoFinish(tag.attribute("id"), &record);
        records.videoFinish[tag.attribute("id")] = std::move(record);
    } else if (event == "soundfinish") {
        host.attachSoundFinish(tag.attribute("id"), &record);
    } else if (layerEventKind(event) >= 0) {
        configureLayerEvent(asLayerEvent(tag, event, "init"), skipFilter, host);
    }
}

void delonTag(const CScriptBlock& tag, bool skipFilter, IEventTagHost& host) {
    const std::string event = eventOf(tag);
    CEventRecords& records = host.eventRecords();
    if (const auto single = engineEventNamed(event)) {
        records.record(*single) = CScriptBlock();
    } else if (event == "windowbutton") {
        if (tag.hasAttribute("button"))
            records.windowButtons.erase(atoi32(tag.attribute("button")));
        else
            records.windowButtonDefault = CScriptBlock();
    } else if (event == "push") {
        // The key's record goes, whichever of the two tests it fires on.
        const std::int32_t key = atoi32(tag.attribute("key"));
        records.pushDecide.erase(key);
        records.pushRepeat.erase(key);
    } else if (event == "videofinish") {
        host.attachVideoFinish(tag.attribute("id"), nullptr);
        records.videoFinish.erase(tag.attribute("id"));
    } else if (event == "soundfinish") {
        host.attachSoundFinish(tag.attribute("id"), nullptr);
    } else if (layerEventKind(event) >= 0) {
        configureLayerEvent(asLayerEvent(tag, event, "reset"), skipFilter, host);
    }
}

void lyeventTag(const CScriptBlock& tag, bool skipFilter, IEventTagHost& host) {
    configureLayerEvent(tag, skipFilter, host);
}

}  // namespace velmira
