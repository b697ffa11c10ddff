#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "input/key_config.h"
#include "save/save_data_host.h"
#include "script/script_block.h"
#include "text/backlog.h"
#include "text/backlog_tags.h"
#include "text/click_glyph.h"
#include "text/font_property.h"

namespace velmira {

class CSerializer;

// One saved game as plain data: everything a game save holds, captured from the engine
// before it is written and read whole from a file before anything of it is applied. A file
// that does not read whole is never applied, so a damaged save cannot leave the running
// game half replaced.
//
// The variables are not copied here: they are checked by reading them into a scratch store
// and then read again into the engine's own (readLiveVariables).
struct CGameSaveRecord {
    using Blocks = std::vector<CScriptBlock>;
    using Fonts = std::deque<CFontProperty>;

    CEngineSaveState engine;
    std::int32_t autosaveMode = 0;
    // Message layers.
    std::string currentMessageLayer;
    std::deque<std::string> messageLayerStack;
    CFontProperty defaultFont;
    // By message layer: the per-character tween lists "in", "out", "show" and "hide".
    std::map<std::string, CTextLayer::CTweenList> tweensIn, tweensOut, tweensShow, tweensHide;
    // The backlog's switches.
    std::string backlogLayer;
    bool backlogWriting = true;
    bool backlogIncludeFont = true;
    bool backlogAllowed = false;
    std::map<std::string, CBacklogSettings::CIconInfo> backlogIcons;
    std::map<std::string, CGlyphInfo> glyphs;
    // By message layer: the page's tags, the font stack the page began with, and the
    // `prohibit` and `indent`/`wordparts` tags in force at the page's start and the latest.
    std::map<std::string, Blocks> pageHistories;
    std::map<std::string, Fonts> fontRecords;
    std::map<std::string, CScriptBlock> pageStartProhibit, latestProhibit;
    std::map<std::string, CScriptBlock> pageStartWording, latestWording;
    std::vector<std::string> layeredMessageLayers;
    // The layer tree as the tags that built it, and the looping sounds.
    std::map<std::string, Blocks> layerHistory;
    std::map<std::string, CScriptBlock> seTags;
    bool loopingBgm = false;
    std::optional<CScriptBlock> bgmTag;
    // Field 31, present only in saves made with the backlog.
    struct CBacklogPages {
        std::deque<CBackLog::CPage> pages;
        std::deque<CBackLog::CFontStack> fontStacks;
        std::deque<CBackLog::CHistory> histories;
        // The backlog's page-mode tween lists.
        CTextLayer::CTweenList downIn, downOut, upIn, upOut;
    };
    std::optional<CBacklogPages> backlog;
    // The key configuration as read (checked, not yet applied).
    std::optional<CKeyConfig::Bindings> keyBindings;

    // Copies the game's state from the engine (the backlog's pages only when `withBacklog`).
    void capture(ISaveDataHost& host, std::int32_t autosave, bool withBacklog);
    // The fields of the game save, in writing order; the variables and the key
    // configuration come straight from the host.
    void write(CSerializer& serializer, ISaveDataHost& host) const;
    // Reads every field into this record, and the variables into a scratch store; false when
    // anything read was damaged.
    bool read(CSerializer& serializer, ISaveDataHost& host);
    // Reads the variables again, this time into the engine's own. Only called on a body that
    // read() accepted.
    static void readLiveVariables(CSerializer& serializer, ISaveDataHost& host);
    // Rebuilds the engine from this record (the message layers, pages, layer tree, sounds);
    // see ISaveDataHost::endRestore for `commitDisplay`.
    void apply(ISaveDataHost& host, bool commitDisplay) const;
};

}  // namespace velmira
