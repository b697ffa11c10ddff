#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace velmira {

class CBackLog;
class CMessageLayers;
class CScriptBlock;
class CVariables;
class ITagLog;
struct CMessageLayer;

// The engine's backlog switches, as the backlog tags set them.
struct CBacklogSettings {
    // A message layer's icon: a layer of the tree faded in while the backlog is open.
    struct CIconInfo {
        bool on = false;
        std::string layer;
    };

    // `rp` writes pages (unless its own `backlog` attribute says otherwise).
    bool writing = true;
    // Pages keep their font tags and the fonts they start with.
    bool includeFont = true;
    // The player's backlog action opens the backlog.
    bool allowed = false;
    // The message layer that page mode shows pages in, and the name scroll mode binds under.
    std::string layerName = "backlog";
    // By message layer name.
    std::map<std::string, CIconInfo> icons;
};

// What the backlog tags need of the engine that runs them.
class IBacklogTagHost {
public:
    virtual ~IBacklogTagHost() = default;
    virtual ITagLog& tagLog() = 0;
    virtual CVariables& variables() = 0;
    virtual CMessageLayers& messageLayers() = 0;
    virtual CBackLog& backlog() = 0;
    virtual CBacklogSettings& backlogSettings() = 0;
    // The names of the layers hidden while the hide mode or the backlog is shown.
    virtual std::vector<std::string>& hideList() = 0;
    // Puts the backlog into the display tree under `name` as a leaf, or takes the layer of
    // that name out.
    virtual void bindBacklog(const std::string& name) = 0;
    virtual void unbindBacklog(const std::string& name) = 0;
};

// The handlers.
void writebacklogTag(const CScriptBlock& tag, IBacklogTagHost& host);
void backloglayerTag(const CScriptBlock& tag, IBacklogTagHost& host);
void backlogTag(const CScriptBlock& tag, IBacklogTagHost& host);

// `rp` ends the page of `layer`: the page goes to the backlog when the tag's `backlog`
// attribute, or without one the writing switch, says so. The annotation is the variable
// "s.backlog.annotation".
void writeBacklogPage(const CScriptBlock& rpTag, const CMessageLayer& layer, IBacklogTagHost& host);

// The `var` queries of the backlog: `get_backlog_size` (the page count) and
// `get_backlog_tags` (page `page` as an array of tag lines, its font entries first as `font`
// lines with `allfont`), stored under the tag's `name`. False for any other command.
bool runBacklogQuery(std::string_view system, const CScriptBlock& tag, IBacklogTagHost& host,
                     int charset);

}  // namespace velmira
