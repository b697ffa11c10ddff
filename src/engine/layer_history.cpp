/*
 * Keeps, for each layer path, the script tags that built that layer, in a map ordered by path. It
 * replays them in two passes, so every layer exists before its properties, edits and events are
 * applied. Recording merges a tag into the newest matching record or appends it. The editing
 * methods keep each record's id equal to its path, and move gathers all source lists before
 * placing any.
 */
#include "engine/layer_history.h"

#include "common/int32.h"
#include "engine/velmira.h"

namespace velmira {

namespace {

// The tags that make a layer: replayed before every other record.
bool makesLayer(const std::string& name) {
    // Replay runs these in its first pass, so the layers exist before the second pass applies
    // other records to them.
    return name == "lyc" || name == "anime" || name == "video";
}

// A key missing on either side counts as disagreement, not a match; with no keys, equal names are
// enough.
bool agrees(const CScriptBlock& record, const CScriptBlock& tag,
            const std::vector<std::string>& keys) {
    if (record.name != tag.name) return false;
    for (const std::string& key : keys) {
        if (!record.hasAttribute(key) || !tag.hasAttribute(key)) return false;
        if (record.attribute(key) != tag.attribute(key)) return false;
    }
    return true;
}

}  // namespace

void CLayerHistory::recordLayerTag(const CScriptBlock& tag,
                                   const std::vector<std::string>& mergeKeys, bool append) {
    const std::string& path = tag.attribute("id");
    auto found = entries_.find(path);
    if (found != entries_.end()) {
        Records& records = found->second;
        // Walking from the back picks the newest agreeing record, and only that one record is
        // changed.
        for (auto it = records.rbegin(); it != records.rend(); ++it) {
            if (!agrees(*it, tag, mergeKeys)) continue;
            for (const auto& [key, value] : tag.attributes)
                it->setAttribute(key, value);
            return;
        }
    }
    // This is reached when the path has no list or no record agreed; with append false, the tag is
    // dropped.
    if (append) entries_[path].push_back(tag);
}

void CLayerHistory::reset(const std::string& path, const CScriptBlock& tag) {
    // Any earlier records of the path, such as merged properties and edits, are discarded.
    Records records{tag};
    records.front().setAttribute("id", path);
    entries_[path] = std::move(records);
}

void CLayerHistory::append(const std::string& path, const CScriptBlock& tag) {
    Records& records = entries_[path];
    records.push_back(tag);
    records.back().setAttribute("id", path);
}

void CLayerHistory::set(const std::string& path, Records records) {
    if (records.empty()) {
        entries_.erase(path);
        return;
    }
    for (CScriptBlock& record : records)
        record.setAttribute("id", path);
    entries_[path] = std::move(records);
}

void CLayerHistory::erase(const std::string& path) {
    entries_.erase(path);
}

void CLayerHistory::remove(const std::string& path, const std::string& name) {
    const auto it = entries_.find(path);
    if (it == entries_.end()) return;
    std::erase_if(it->second, [&name](const CScriptBlock& record) { return record.name == name; });
    if (it->second.empty()) entries_.erase(it);
}

void CLayerHistory::move(const std::vector<std::pair<std::string, std::string>>& moves) {
    std::vector<std::pair<std::string, Records>> taken;
    for (const auto& [from, to] : moves) {
        auto it = entries_.find(from);
        if (it == entries_.end()) continue;
        // Every source is taken out before any set, so a destination that is also a source (a to
        // a.b, then a.b to a.b.c) is read before it is overwritten.
        taken.emplace_back(to, std::move(it->second));
        entries_.erase(it);
    }
    for (auto& [to, records] : taken)
        set(to, std::move(records));
}

const CLayerHistory::Records* CLayerHistory::find(const std::string& path) const {
    const auto it = entries_.find(path);
    return it == entries_.end() ? nullptr : &it->second;
}

void CLayerHistory::fixOldColorMultiply() {
    for (auto& [path, records] : entries_) {
        for (CScriptBlock& record : records) {
            if (record.name != "lyprop" && record.name != "anime") continue;
            if (!record.hasAttribute("colormultiply")) continue;
            if (strtoul32(record.attribute("colormultiply"), nullptr, 16) == 0)
                record.setAttribute("colormultiply", "FFFFFF");
        }
    }
}

void CLayerHistory::replay(const std::function<void(const CScriptBlock&)>& execute) const {
    // Execute walks this copy; changes it makes reach the history, not this replay.
    const Map copy = entries_;
    // Example: if paths a and a.b each hold lyc then lyprop, the order is lyc a, lyc a.b, lyprop
    // a, lyprop a.b.
    for (const bool first : {true, false}) {
        for (const auto& [path, records] : copy) {
            for (const CScriptBlock& record : records) {
                if (makesLayer(record.name) == first) execute(record);
            }
        }
    }
}

void CLayerHistory::replay(CVelmira& engine) const {
    replay([&engine](const CScriptBlock& record) { engine.execTag(record, true); });
}

}  // namespace velmira
