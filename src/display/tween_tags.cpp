#include "display/tween_tags.h"

#include <cstdlib>
#include <string_view>
#include <utility>

#include "common/int32.h"
#include "display/velmira_layer.h"
#include "engine/tag_log.h"
#include "platform/text_codec.h"
#include "script/script_block.h"

namespace velmira {

namespace {

using Setter = void (IDisplayObject::*)(float);

// The property a `param` names, and the factor its tag values are divided by.
struct CTweenedProperty {
    Setter set = nullptr;
    double divisor = 1.0;
};

CTweenedProperty tweenedProperty(std::string_view param) {
    if (param == "left") return {&IDisplayObject::setLeft, 1.0};
    if (param == "top") return {&IDisplayObject::setTop, 1.0};
    if (param == "alpha") return {&IDisplayObject::setAlpha, 255.0};
    if (param == "xscale") return {&IDisplayObject::setXScale, 100.0};
    if (param == "yscale") return {&IDisplayObject::setYScale, 100.0};
    if (param == "rotate") return {&IDisplayObject::setRotate, 1.0};
    return {};
}

// A switch that is on only when given and not "0".
bool given(const CScriptBlock& tag, std::string_view name) {
    return tag.hasAttribute(name) && tag.attribute(name) != "0";
}

// Milliseconds: a negative time is none.
std::uint32_t milliseconds(const std::string& text) {
    const std::int32_t value = atoi32(text);
    return value < 0 ? 0u : static_cast<std::uint32_t>(value);
}

std::shared_ptr<CVelmiraLayer> treeNode(ITweenTagHost& host, const std::string& id) {
    const std::shared_ptr<CVelmiraLayer>& root = host.rootLayer();
    if (auto node = std::dynamic_pointer_cast<CVelmiraLayer>(root->child(id))) return node;
    if (id == "!") return root;
    return nullptr;
}

// The message-layer name of an id "~name", or empty.
std::string messageLayerName(const std::string& id) {
    return !id.empty() && id.front() == '~' ? id.substr(1) : std::string();
}

// Gives the tween `tweenId` to what `id` names: a tree node (or the root) remembers it, a
// registered message layer's ids take it. Other ids are skipped.
void rememberTween(ITweenTagHost& host, const std::string& id, std::int32_t tweenId) {
    if (auto node = treeNode(host, id)) {
        node->addTween(tweenId);
        return;
    }
    const std::string name = messageLayerName(id);
    if (!name.empty() && host.messageLayer(name)) host.messageLayerTweens()[name].insert(tweenId);
}

}  // namespace

void lytweenTag(const CScriptBlock& tag, bool skipFilter, ITweenTagHost& host) {
    const std::string& id = tag.attribute("id");
    std::shared_ptr<IDisplayObject> target = treeNode(host, id);
    if (!target) {
        const std::string name = messageLayerName(id);
        if (!name.empty()) target = host.messageLayer(name);
    }
    if (!target) {
        host.tagLog().logTag(1, tag, fixedTextInProcessCharset(kTweenLayerNotFound));
        return;
    }
    const std::string& param = tag.attribute("param");
    const CTweenedProperty property = tweenedProperty(param);
    if (!property.set) return;

    const double from = std::strtod(tag.attribute("from").c_str(), nullptr) / property.divisor;
    const double to = std::strtod(tag.attribute("to").c_str(), nullptr) / property.divisor;
    const std::uint32_t duration = tag.hasAttribute("time")   ? milliseconds(tag.attribute("time"))
                                   : tag.hasAttribute("msec") ? milliseconds(tag.attribute("msec"))
                                                              : 0u;
    const std::uint32_t delay = milliseconds(tag.attribute("delay"));

    // The tween holds its layer weakly: once the layer is gone (deleted and no longer shown,
    // replaced, or below a deleted parent) the tween ends without touching it.
    const std::weak_ptr<IDisplayObject> weak = target;
    const Setter set = property.set;
    auto tween = std::make_unique<TTween<float>>(from, to, duration, delay, [weak, set](float v) {
        if (const auto layer = weak.lock()) (layer.get()->*set)(v);
    });
    tween->setTarget(weak);
    tween->setEasing(easingNumber(tag.attribute("ease")));
    CTweenSequence& sequence = host.tweenSequence();
    const bool queued = sequence.queue != nullptr;
    if (!queued) (target.get()->*set)(tweenValue<float>(from));

    if (tag.hasAttribute("loop")) {
        tween->setRepeatCount(atoi32(tag.attribute("loop")));
    } else if (tag.hasAttribute("repeat")) {
        tween->setRepeatCount(atoi32(tag.attribute("repeat")));
    } else {
        tween->setYoyoCount(atoi32(tag.attribute("yoyo")));
    }
    tween->setLoopDelay(milliseconds(tag.attribute("loopdelay")));
    const std::int32_t repeatCount = tween->repeatCount();
    const std::int32_t yoyoCount = tween->yoyoCount();

    // The completion: the first of sync, delete and an event handler that the tag asks for.
    const bool sync = given(tag, "sync");
    const bool deletes = !sync && given(tag, "delete");
    if (deletes) {
        tween->setOnComplete([&host, tag] { host.deleteLayer(tag); });
    } else if (!sync && (tag.hasAttribute("file") || tag.hasAttribute("label") ||
                         tag.hasAttribute("handler"))) {
        // As for layer events, a label without a file belongs to the file being run now.
        CScriptBlock record = tag;
        if (record.hasAttribute("label") && !record.hasAttribute("file"))
            record.setAttribute("file", host.currentFile());
        tween->setOnComplete([&host, record] { host.runEventRecord(record); });
    }

    if (queued) {
        sequence.queue->append(std::move(tween));
        sequence.ids.push_back(id);
        // The script cannot wait here for a tween that only `/tweenset` starts: it waits there.
        if (sync) sequence.sync = true;
    } else {
        const std::int32_t tweenId = host.tweens().registerTween(std::move(tween));
        rememberTween(host, id, tweenId);
        if (sync) host.waitForTween(tweenId);
    }

    if (skipFilter) return;
    if (repeatCount != -1 && yoyoCount != -1 && !given(tag, "delete")) {
        // A finite tween is saved as where it ends.
        CScriptBlock end("lyprop", tag.line);
        end.source = tag.source;
        end.setAttribute("id", id);
        const bool endsAtStart = repeatCount == 0 && yoyoCount % 2 == 1;
        end.setAttribute(param, tag.attribute(endsAtStart ? "from" : "to"));
        host.recordLayerTag(end);
    } else {
        // An endless tween, or one that deletes its layer, is started again by a loaded game.
        host.appendLayerTag(tag);
    }
}

void lytweendelTag(const CScriptBlock& tag, bool skipFilter, ITweenTagHost& host) {
    const std::string& id = tag.attribute("id");
    if (auto node = treeNode(host, id)) {
        node->finishTweens(&host.tweens());
    } else if (const std::string name = messageLayerName(id); !name.empty()) {
        CMessageLayerTweens& all = host.messageLayerTweens();
        if (auto it = all.find(name); it != all.end()) {
            // Taken out first: a completion may start a new tween on the layer.
            const std::set<std::int32_t> ids = std::move(it->second);
            all.erase(it);
            for (const std::int32_t tweenId : ids)
                host.tweens().finishTween(tweenId);
        }
    }
    if (!skipFilter) host.removeLayerTags(id, "lytween");
}

void tweensetTag(ITweenTagHost& host) {
    CTweenSequence& sequence = host.tweenSequence();
    if (!sequence.queue) sequence.queue = std::make_unique<CTweenQueue>();
}

void tweensetEndTag(ITweenTagHost& host) {
    CTweenSequence& sequence = host.tweenSequence();
    if (!sequence.queue) return;
    const std::int32_t tweenId = host.tweens().registerTween(std::move(sequence.queue));
    sequence.queue.reset();
    const std::vector<std::string> ids = std::move(sequence.ids);
    sequence.ids.clear();
    const bool sync = sequence.sync;
    sequence.sync = false;
    for (const std::string& id : ids)
        rememberTween(host, id, tweenId);
    if (sync) host.waitForTween(tweenId);
}

}  // namespace velmira
