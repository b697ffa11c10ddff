#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "script/script_block.h"

namespace velmira {

class CVelmira;

// The layer history: for every layer path, the tags that built the layer (whole copies with
// all their attributes). Saving a game keeps it and loading replays it, which is how the
// display is saved. Each record's `id` attribute holds the path it is filed under.
//
// A path's list starts with the tag that made the layer (`lyc`, `anime`, `video`), holds at
// most one merged `lyprop` record, every `lyedit` in order and the records of tweens and
// layer events, and goes when the path is deleted.
class CLayerHistory {
public:
    using Records = std::vector<CScriptBlock>;
    // Ordered byte-wise (unsigned bytes), so a parent path comes before its children.
    using Map = std::map<std::string, Records>;

    // Files `tag` under its `id`: the newest record of the same name that agrees with the
    // tag on every key of `mergeKeys` (both have the attribute, with equal values; no keys:
    // the newest record of that name) takes every attribute of the tag, overwriting or
    // inserting, and keeps the ones the tag lacks. Without such a record a copy is appended
    // when `append` is true.
    void recordLayerTag(const CScriptBlock& tag, const std::vector<std::string>& mergeKeys,
                        bool append);
    // The list of `path` becomes `tag` alone (filed under `path`).
    void reset(const std::string& path, const CScriptBlock& tag);
    // Appends a copy of `tag` to the list of `path`, without merging.
    void append(const std::string& path, const CScriptBlock& tag);
    // Replaces the list of `path`; the `id` of every record becomes `path`. An empty list
    // erases the path.
    void set(const std::string& path, Records records);
    void erase(const std::string& path);
    // Removes every record named `name` from the list of `path`; a list left empty goes.
    void remove(const std::string& path, const std::string& name);
    // Moves lists to new paths, all at once: every source list is taken out first, then each
    // goes to its destination (replacing what was there) with `id` rewritten, so moves
    // whose sources and destinations overlap (a to a.b) lose nothing. Missing sources are
    // skipped.
    void move(const std::vector<std::pair<std::string, std::string>>& moves);
    void clear() { entries_.clear(); }

    // The list of `path`, or null.
    const Records* find(const std::string& path) const;
    const Map& entries() const { return entries_; }
    bool empty() const { return entries_.empty(); }

    // The fix for games saved by engines up to save version 1002: in `lyprop` and `anime`
    // records, a `colormultiply` that reads as 0 becomes "FFFFFF".
    void fixOldColorMultiply();

    // Rebuilds the layer tree in two passes over the paths in ascending order: first every
    // record named `lyc`, `anime` or `video`, then every other record, each pass in list
    // order. `execute` runs one record; the history is copied first, so an execute that
    // changes it does not disturb the walk.
    void replay(const std::function<void(const CScriptBlock&)>& execute) const;
    // The same through engine.execTag with skipFilter set, so nothing is recorded again.
    void replay(CVelmira& engine) const;

private:
    Map entries_;
};

}  // namespace velmira
