// The game save's field table: capturing the engine's state, writing and reading it, and
// rebuilding the engine from it.

#include "save/game_save.h"

#include <any>
#include <memory>

#include "engine/layer_history.h"
#include "engine/tag_log.h"
#include "save/save_records.h"
#include "save/serializer.h"
#include "save/tween_info_serializer.h"
#include "sound/sound_tags.h"
#include "text/message_layers.h"
#include "text/text_layer.h"
#include "value/velmira_variables.h"

namespace velmira {

namespace {

// Field identifiers of the game save's top level.
enum Field : std::uint32_t {
    // Each value identifies its field in the file and is used by both write() and read().
    // Renumbering a field means saves made before the change no longer find it under that field.
    // Values follow no order and have gaps, so a new field needs a number not yet taken here or in
    // the 40–49 block.
    kAutomodeAllowed = 1,
    kAutomodeOn = 72,
    kAutomodeIndicators = 19,
    kSkipAllowed = 2,
    kCommandSkip = 73,
    kControlSkip = 74,
    kMacroFiles = 36,
    kAlreadyReadTracking = 71,
    kCaret = 3,
    kCallStack = 4,
    kRclickAllowed = 6,
    kRclickFile = 51,
    kRclickActive = 7,
    kRclickDepth = 8,
    kAutosaveMode = 5,
    kDebugMode = 9,
    kDebugLevel = 39,
    kStopByClick = 57,
    kStopByStop = 58,
    kSyncSe = 35,
    kUnreadSkip = 68,
    kAvoidFile = 81,
    kAvoidWindowButton = 82,
    // The Lua handler names, in LuaHandler order.
    kLuaEnterFrame = 34,
    kLuaClickWaitIn = 38,
    kLuaClickWaitOut = 50,
    kLuaSave = 69,
    kLuaLoad = 70,
    kLuaInputEvent = 84,
    kLuaDebugSkipOut = 80,
    kCurrentMessageLayer = 11,
    kMessageLayerStack = 12,
    kDefaultFont = 63,
    kTweensIn = 13,
    kTweensOut = 14,
    kTweensShow = 59,
    kTweensHide = 60,
    kHideAllowed = 15,
    kHiddenLayers = 16,
    kBacklogLayer = 62,
    kBacklogWriting = 52,
    kBacklogIncludeFont = 61,
    kBacklogAllowed = 17,
    kBacklogHideList = 37,
    kBacklogIcons = 20,
    kGlyphs = 18,
    kCursorHideDelay = 79,
    kPushDecide = 56,
    kPushRepeat = 78,
    // writeEventRecords and readEventRecords add the index 0–9 to this value, so numbers 40
    // through 49 belong to the mode events; for example, index 3 is stored as field 43. No other
    // field may use a number in that range.
    kAutomodeInRecord = 40,  // 40-49: the mode events in EngineEvent order
    kWindowButtons = 83,
    kWindowButtonDefault = 77,
    kDirectionChange = 33,
    kPageHistories = 24,
    kFontRecords = 25,
    kPageStartProhibit = 66,
    kLatestProhibit = 67,
    kPageStartWording = 75,
    kLatestWording = 76,
    kLayerHistory = 26,
    kSeTags = 53,
    kLoopingBgm = 28,
    kBgmTag = 29,
    kKeyConfig = 65,
    kVariables = 30,
    kLayeredMessageLayers = 64,
    kBacklog = 31,
};

// Maps handler index i to its field, so e.luaHandlers[i] goes to kLuaHandlerFields[i]; for
// example, index 5 is stored under kLuaInputEvent (84). Both write() and read() loop over this
// table, so reordering it swaps handlers between fields in saves already written.
constexpr std::uint32_t kLuaHandlerFields[kLuaHandlerCount] = {
    kLuaEnterFrame, kLuaClickWaitIn, kLuaClickWaitOut, kLuaSave,
    kLuaLoad,       kLuaInputEvent,  kLuaDebugSkipOut};

// Fields of the backlog record.
enum BacklogField : std::uint32_t {
    // These are written only inside the record that field 31 holds. So a value such as 1 names a
    // different field here than kAutomodeAllowed does at the top level.
    kBacklogFontStacks = 1,
    kBacklogHistories = 2,
    kBacklogDownIn = 3,
    kBacklogDownOut = 4,
    kBacklogUpIn = 5,
    kBacklogUpOut = 6,
    kBacklogPages = 7,
};

// A tween list: a count, then each entry as a type-erased value in a nested record of its own
// (written by CTweenInfoSerializer).
void writeTweenList(CSerializer& s, std::uint32_t id, const CTextLayer::CTweenList& list) {
    // The count goes under `id` and every entry under field 0, so the reader learns from the count
    // how many field-0 values to take.
    s.writeUInt(id, static_cast<std::uint32_t>(list.size()));
    for (const CTextLayer::CTweenInfo& info : list)
        s.writeAny(0, std::any(info));
}

// Entries are collected into a local list and moved into `list` only after all of them have read.
// A failed read therefore leaves the caller's list as it was. When the count itself does not read,
// the function returns false without calling setFailed here.
bool readTweenList(CSerializer& s, std::uint32_t id, CTextLayer::CTweenList& list) {
    std::uint32_t count = 0;
    if (!s.readRecordCount(id, count, 0)) return false;
    CTextLayer::CTweenList result;
    for (std::uint32_t i = 0; i < count; ++i) {
        // The any starts out holding a CTweenInfo. The any_cast below needs it to still hold one
        // after readAny, or it throws std::bad_any_cast.
        std::any value = CTextLayer::CTweenInfo{};
        if (!s.readAny(0, value)) {
            // A damaged entry marks the whole serializer failed, and that is what makes read()
            // return false at its end.
            s.setFailed();
            return false;
        }
        result.push_back(std::any_cast<CTextLayer::CTweenInfo>(value));
    }
    list = std::move(result);
    return true;
}

// By message layer name: a count, then per entry the name and its tween list.
void writeTweenMap(CSerializer& s, std::uint32_t id,
                   const std::map<std::string, CTextLayer::CTweenList>& map) {
    s.writeUInt(id, static_cast<std::uint32_t>(map.size()));
    for (const auto& [name, list] : map) {
        s.writeString(0, name);
        writeTweenList(s, 0, list);
    }
}

// Reads the pairs in the order writeTweenMap wrote them, name first and then the list. The map is
// replaced only after every pair has read. If the file repeats a name, the later list wins through
// operator[].
bool readTweenMap(CSerializer& s, std::uint32_t id,
                  std::map<std::string, CTextLayer::CTweenList>& map) {
    std::uint32_t count = 0;
    if (!s.readCount(id, count, 8)) return false;
    std::map<std::string, CTextLayer::CTweenList> result;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::string name;
        CTextLayer::CTweenList list;
        if (!s.getString(name) || !readTweenList(s, 0, list)) {
            s.setFailed();
            return false;
        }
        result[std::move(name)] = std::move(list);
    }
    map = std::move(result);
    return true;
}

// A name -> list of objects map: a count, then per entry the name and the list (a count and
// one nested record per object).
template <class Map>
void writeListMap(CSerializer& s, std::uint32_t id, const Map& map) {
    s.writeUInt(id, static_cast<std::uint32_t>(map.size()));
    for (const auto& [name, list] : map) {
        s.writeString(0, name);
        s.writeObjects(0, list);
    }
}

template <class Map>
bool readListMap(CSerializer& s, std::uint32_t id, Map& map) {
    std::uint32_t count = 0;
    if (!s.readCount(id, count, 8)) return false;
    Map result;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::string name;
        typename Map::mapped_type list;
        if (!s.getString(name) || !s.readObjects(0, list)) {
            s.setFailed();
            return false;
        }
        result.insert_or_assign(std::move(name), std::move(list));
    }
    map = std::move(result);
    return true;
}

// A name -> record map of values wrapped by `Record` (CIconRecord, CGlyphRecord).
template <class Record, class Map>
void writeWrappedMap(CSerializer& s, std::uint32_t id, const Map& map) {
    // Each value goes into its own field-0 record after its name. Record wraps a local copy of the
    // const map element.
    s.writeUInt(id, static_cast<std::uint32_t>(map.size()));
    for (const auto& [name, value] : map) {
        s.writeString(0, name);
        s.beginRecord(0);
        auto copy = value;
        Record(copy).serialize(s);
        s.endRecord();
    }
}

template <class Record, class Map>
bool readWrappedMap(CSerializer& s, std::uint32_t id, Map& map) {
    std::uint32_t count = 0;
    if (!s.readRecordCount(id, count, 4)) return false;
    Map result;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::string name;
        // The value starts value-initialised, so any member that Record's deserialize does not set
        // keeps its default.
        typename Map::mapped_type value{};
        if (!s.getString(name) || !s.enterRecord(0)) {
            s.setFailed();
            return false;
        }
        // deserialize returns nothing, so a failure it marks on the serializer shows only in
        // read()'s final s.failed().
        Record(value).deserialize(s);
        s.leaveRecord();
        result.insert_or_assign(std::move(name), std::move(value));
    }
    map = std::move(result);
    return true;
}

// The backlog's pages as field 31 holds them.
class CBacklogPagesRecord : public ISerializable {
public:
    // Only a reference is held, so the pages must outlive the record. write() passes a local copy
    // and read() passes a fresh local.
    explicit CBacklogPagesRecord(CGameSaveRecord::CBacklogPages& pages) : pages_(pages) {}

    void serialize(CSerializer& s) const override {
        // The order is: pages (a count, then one nested record per page), font stacks, histories,
        // then the four tween lists. The font stack and history counts are written separately from
        // the page count.
        s.writeUInt(kBacklogPages, static_cast<std::uint32_t>(pages_.pages.size()));
        for (CBackLog::CPage page : pages_.pages) {
            s.beginRecord(0);
            CBacklogPageRecord(page).serialize(s);
            s.endRecord();
        }
        s.writeUInt(kBacklogFontStacks, static_cast<std::uint32_t>(pages_.fontStacks.size()));
        for (const auto& stack : pages_.fontStacks)
            s.writeObjects(0, stack);
        s.writeUInt(kBacklogHistories, static_cast<std::uint32_t>(pages_.histories.size()));
        for (const auto& history : pages_.histories)
            s.writeObjects(0, history);
        writeTweenList(s, kBacklogDownIn, pages_.downIn);
        writeTweenList(s, kBacklogDownOut, pages_.downOut);
        writeTweenList(s, kBacklogUpIn, pages_.upIn);
        writeTweenList(s, kBacklogUpOut, pages_.upOut);
    }

    // Pages, font stacks and histories are appended to pages_, so this expects an empty
    // CBacklogPages, as read() supplies. A section whose count does not read is skipped and the
    // next is still tried. A damaged entry marks failure and stops, leaving the later sections
    // unread.
    void deserialize(CSerializer& s) override {
        std::uint32_t count = 0;
        if (s.readRecordCount(kBacklogPages, count, 0)) {
            for (std::uint32_t i = 0; i < count; ++i) {
                CBackLog::CPage page;
                if (!s.enterRecord(0)) {
                    s.setFailed();
                    return;
                }
                CBacklogPageRecord(page).deserialize(s);
                s.leaveRecord();
                pages_.pages.push_back(std::move(page));
            }
        }
        if (s.readCount(kBacklogFontStacks, count, 4)) {
            for (std::uint32_t i = 0; i < count; ++i) {
                CBackLog::CFontStack stack;
                if (!s.readObjects(0, stack)) {
                    s.setFailed();
                    return;
                }
                pages_.fontStacks.push_back(std::move(stack));
            }
        }
        if (s.readCount(kBacklogHistories, count, 4)) {
            for (std::uint32_t i = 0; i < count; ++i) {
                CBackLog::CHistory history;
                if (!s.readObjects(0, history)) {
                    s.setFailed();
                    return;
                }
                pages_.histories.push_back(std::move(history));
            }
        }
        // Return values are ignored. Because readTweenList assigns only on success, a list that
        // does not read stays empty.
        readTweenList(s, kBacklogDownIn, pages_.downIn);
        readTweenList(s, kBacklogDownOut, pages_.downOut);
        readTweenList(s, kBacklogUpIn, pages_.upIn);
        readTweenList(s, kBacklogUpOut, pages_.upOut);
    }

private:
    CGameSaveRecord::CBacklogPages& pages_;
};

// The message layers' tween settings travel as type-erased values: their extension is on
// the serializer's process-wide list while a game is written or read, and leaves it after,
// so nothing of save data stays behind in the serializer once the engine is gone.
class CTweenInfoScope {
public:
    // Registers the extension on construction and removes it on destruction. write() and read()
    // create one before their first field, so every writeAny and readAny in them runs with it
    // registered. Copying is deleted so that each add is matched by exactly one remove.
    CTweenInfoScope() : extension_(std::make_shared<CTweenInfoSerializer>()) {
        CSerializer::addExtension(extension_);
    }
    ~CTweenInfoScope() { CSerializer::removeExtension(extension_.get()); }
    CTweenInfoScope(const CTweenInfoScope&) = delete;
    CTweenInfoScope& operator=(const CTweenInfoScope&) = delete;

private:
    std::shared_ptr<CTweenInfoSerializer> extension_;
};

// The handler records of the engine events: the two key maps, the ten mode events, the
// window buttons and the screen direction. A missing record is written as an unnamed one.
void writeEventRecords(CSerializer& s, const CEventRecords& events) {
    // Fields 40+i hold events.single[0..9]. The loop bound of 10 must match the 40–49 range of
    // kAutomodeInRecord. readEventRecords uses the same ids.
    s.writeIntObjectMap(kPushDecide, events.pushDecide);
    s.writeIntObjectMap(kPushRepeat, events.pushRepeat);
    for (int i = 0; i < 10; ++i)
        s.writeObject(kAutomodeInRecord + static_cast<std::uint32_t>(i),
                      events.single[static_cast<std::size_t>(i)]);
    s.writeIntObjectMap(kWindowButtons, events.windowButtons);
    s.writeObject(kWindowButtonDefault, events.windowButtonDefault);
    s.writeObject(kDirectionChange, events.record(EngineEvent::DirectionChange));
}

void readEventRecords(CSerializer& s, CEventRecords& events) {
    s.readIntObjectMap(kPushDecide, events.pushDecide);
    s.readIntObjectMap(kPushRepeat, events.pushRepeat);
    for (int i = 0; i < 10; ++i)
        s.readObject(kAutomodeInRecord + static_cast<std::uint32_t>(i),
                     events.single[static_cast<std::size_t>(i)]);
    s.readIntObjectMap(kWindowButtons, events.windowButtons);
    s.readObject(kWindowButtonDefault, events.windowButtonDefault);
    s.readObject(kDirectionChange, events.record(EngineEvent::DirectionChange));
}

template <class Container>
std::vector<std::string> toVector(const Container& names) {
    return std::vector<std::string>(names.begin(), names.end());
}

}  // namespace

void CGameSaveRecord::capture(ISaveDataHost& host, std::int32_t autosave, bool withBacklog) {
    // The engine's state is captured by the host itself. `autosave` is stored as given and written
    // as kAutosaveMode.
    host.captureEngine(engine);
    autosaveMode = autosave;

    CMessageLayers& layers = host.messageLayers();
    currentMessageLayer = layers.currentName();
    messageLayerStack.assign(layers.nameStack().begin(), layers.nameStack().end());
    defaultFont = layers.defaultFont();
    // Entries for the four optional tags are made only for layers that have them. In apply(), a
    // layer with no entry gets an empty optional. Layers that have a node are listed so apply()
    // can mark them layered again.
    for (const auto& [name, layer] : layers.layers()) {
        tweensIn[name] = layer.in;
        tweensOut[name] = layer.out;
        tweensShow[name] = layer.show;
        tweensHide[name] = layer.hide;
        glyphs[name] = layer.glyph;
        pageHistories[name] = layer.pageHistory;
        fontRecords[name] = Fonts(layer.pageStartFonts.begin(), layer.pageStartFonts.end());
        if (layer.pageStartProhibit) pageStartProhibit[name] = *layer.pageStartProhibit;
        if (layer.prohibit) latestProhibit[name] = *layer.prohibit;
        if (layer.pageStartWording) pageStartWording[name] = *layer.pageStartWording;
        if (layer.wording) latestWording[name] = *layer.wording;
        if (layer.node) layeredMessageLayers.push_back(name);
    }

    const CBacklogSettings& settings = host.backlogSettings();
    backlogLayer = settings.layerName;
    backlogWriting = settings.writing;
    backlogIncludeFont = settings.includeFont;
    backlogAllowed = settings.allowed;
    backlogIcons = settings.icons;

    for (const auto& [path, records] : host.layerHistory().entries())
        layerHistory[path] = records;

    const CSoundState& sound = host.soundState();
    seTags = sound.seTags;
    // loopingBgm is kept true only when a bgm tag exists. write() relies on this when it
    // dereferences bgmTag under loopingBgm.
    loopingBgm = sound.loopingBgm && sound.bgmTag.has_value();
    bgmTag = sound.bgmTag;

    if (withBacklog) {
        const CBackLog& pages = host.backlog();
        CBacklogPages saved;
        // The page's layer is reset and its offset zeroed, so a saved page holds no link to a live
        // layer. A font stack and a history are pushed for each page, so index i of all three
        // deques describes page i.
        for (std::size_t i = 0; i < pages.pageCount(); ++i) {
            CBackLog::CPage page = pages.page(i);
            page.layer.reset();
            page.offset = 0;
            saved.pages.push_back(std::move(page));
            saved.fontStacks.push_back(pages.fontStack(i));
            saved.histories.push_back(pages.history(i));
        }
        // A backlog tween type that the message layers do not know is saved as an empty list.
        const auto list = [&layers](const char* type) {
            const CTextLayer::CTweenList* found = layers.backlogTweens(type);
            return found ? *found : CTextLayer::CTweenList();
        };
        saved.downIn = list("backlog_down_in");
        saved.downOut = list("backlog_down_out");
        saved.upIn = list("backlog_up_in");
        saved.upOut = list("backlog_up_out");
        backlog = std::move(saved);
    }
}

void CGameSaveRecord::write(CSerializer& s, ISaveDataHost& host) const {
    const CTweenInfoScope tweenInfo;
    const CEngineSaveState& e = engine;
    // The record fields are written from the record. The engine's flags come from `engine`, and
    // the key configuration and variables come straight from the host. keyBindings is therefore
    // never written.
    s.writeBool(kAutomodeAllowed, e.automodeAllowed);
    s.writeBool(kAutomodeOn, e.automode);
    s.writeBool(kSkipAllowed, e.skipAllowed);
    s.writeBool(kCommandSkip, e.commandSkip);
    s.writeBool(kControlSkip, e.controlSkip);
    s.writeStrings(kMacroFiles, e.macroFiles);
    s.writeBool(kAlreadyReadTracking, e.alreadyReadTracking);
    s.writeObject(kCaret, e.caret);
    s.writeObjects(kCallStack, e.callStack);
    s.writeBool(kRclickAllowed, e.rclickAllowed);
    s.writeString(kRclickFile, e.rclickFile);
    s.writeBool(kRclickActive, e.rclickActive);
    s.writeInt(kRclickDepth, e.rclickDepth);
    s.writeInt(kAutosaveMode, autosaveMode);
    s.writeInt(kDebugMode, e.debugMode);
    s.writeInt(kDebugLevel, e.debugLevel);
    s.writeBool(kStopByClick, e.automodeStopByClick);
    s.writeBool(kStopByStop, e.automodeStopByStop);
    s.writeStrings(kSyncSe, e.syncSeChannels);
    s.writeBool(kUnreadSkip, e.unreadSkipAllowed);
    s.writeString(kAvoidFile, e.avoidFile);
    s.writeInt(kAvoidWindowButton, e.avoidWindowButtonMode);
    for (std::size_t i = 0; i < kLuaHandlerCount; ++i)
        s.writeString(kLuaHandlerFields[i], e.luaHandlers[i]);
    s.writeString(kCurrentMessageLayer, currentMessageLayer);
    s.writeStrings(kMessageLayerStack, messageLayerStack);
    s.writeObject(kDefaultFont, defaultFont);
    writeTweenMap(s, kTweensIn, tweensIn);
    writeTweenMap(s, kTweensOut, tweensOut);
    writeTweenMap(s, kTweensShow, tweensShow);
    writeTweenMap(s, kTweensHide, tweensHide);
    s.writeBool(kHideAllowed, e.hideAllowed);
    s.writeStrings(kHiddenLayers, e.hiddenLayers);
    s.writeString(kBacklogLayer, backlogLayer);
    s.writeBool(kBacklogWriting, backlogWriting);
    s.writeBool(kBacklogIncludeFont, backlogIncludeFont);
    s.writeBool(kBacklogAllowed, backlogAllowed);
    s.writeStrings(kBacklogHideList, e.hiddenLayers);
    writeWrappedMap<CIconRecord>(s, kBacklogIcons, backlogIcons);
    writeWrappedMap<CGlyphRecord>(s, kGlyphs, glyphs);
    s.writeInt(kCursorHideDelay, e.cursorHideDelay);
    writeEventRecords(s, e.events);
    writeListMap(s, kPageHistories, pageHistories);
    writeListMap(s, kFontRecords, fontRecords);
    s.writeObjectMap(kPageStartProhibit, pageStartProhibit);
    s.writeObjectMap(kLatestProhibit, latestProhibit);
    s.writeObjectMap(kPageStartWording, pageStartWording);
    s.writeObjectMap(kLatestWording, latestWording);
    writeListMap(s, kLayerHistory, layerHistory);
    s.writeObjectMap(kSeTags, seTags);
    s.writeBool(kLoopingBgm, loopingBgm);
    // bgmTag is present whenever loopingBgm is set, both after capture() and after read().
    if (loopingBgm) s.writeObject(kBgmTag, *bgmTag);
    s.writeObject(kKeyConfig, host.keyConfig());
    s.writeObject(kVariables, host.variables());
    s.writeStrings(kLayeredMessageLayers, layeredMessageLayers);
    if (backlog) {
        // CBacklogPagesRecord takes a non-const reference, and *backlog is const in this const
        // method, so a copy is wrapped.
        CBacklogPages pages = *backlog;
        s.writeObject(kBacklog, CBacklogPagesRecord(pages));
    }
}

bool CGameSaveRecord::read(CSerializer& s, ISaveDataHost& host) {
    const CTweenInfoScope tweenInfo;
    CEngineSaveState& e = engine;
    // Individual results go unchecked. The method answers with s.failed() at the end, and the
    // fields are read in the same order write() uses.
    s.readBool(kAutomodeAllowed, e.automodeAllowed);
    s.readBool(kAutomodeOn, e.automode);
    s.readBool(kSkipAllowed, e.skipAllowed);
    s.readBool(kCommandSkip, e.commandSkip);
    s.readBool(kControlSkip, e.controlSkip);
    s.readStrings(kMacroFiles, e.macroFiles);
    s.readBool(kAlreadyReadTracking, e.alreadyReadTracking);
    s.readObject(kCaret, e.caret);
    s.readObjects(kCallStack, e.callStack);
    s.readBool(kRclickAllowed, e.rclickAllowed);
    s.readString(kRclickFile, e.rclickFile);
    s.readBool(kRclickActive, e.rclickActive);
    s.readInt(kRclickDepth, e.rclickDepth);
    s.readInt(kAutosaveMode, autosaveMode);
    s.readInt(kDebugMode, e.debugMode);
    s.readInt(kDebugLevel, e.debugLevel);
    s.readBool(kStopByClick, e.automodeStopByClick);
    s.readBool(kStopByStop, e.automodeStopByStop);
    s.readStrings(kSyncSe, e.syncSeChannels);
    s.readBool(kUnreadSkip, e.unreadSkipAllowed);
    s.readString(kAvoidFile, e.avoidFile);
    s.readInt(kAvoidWindowButton, e.avoidWindowButtonMode);
    for (std::size_t i = 0; i < kLuaHandlerCount; ++i)
        s.readString(kLuaHandlerFields[i], e.luaHandlers[i]);
    s.readString(kCurrentMessageLayer, currentMessageLayer);
    s.readStrings(kMessageLayerStack, messageLayerStack);
    s.readObject(kDefaultFont, defaultFont);
    readTweenMap(s, kTweensIn, tweensIn);
    readTweenMap(s, kTweensOut, tweensOut);
    readTweenMap(s, kTweensShow, tweensShow);
    readTweenMap(s, kTweensHide, tweensHide);
    s.readBool(kHideAllowed, e.hideAllowed);
    s.readStrings(kHiddenLayers, e.hiddenLayers);
    s.readString(kBacklogLayer, backlogLayer);
    s.readBool(kBacklogWriting, backlogWriting);
    s.readBool(kBacklogIncludeFont, backlogIncludeFont);
    s.readBool(kBacklogAllowed, backlogAllowed);
    readWrappedMap<CIconRecord>(s, kBacklogIcons, backlogIcons);
    readWrappedMap<CGlyphRecord>(s, kGlyphs, glyphs);
    s.readInt(kCursorHideDelay, e.cursorHideDelay);
    readEventRecords(s, e.events);
    readListMap(s, kPageHistories, pageHistories);
    readListMap(s, kFontRecords, fontRecords);
    s.readObjectMap(kPageStartProhibit, pageStartProhibit);
    s.readObjectMap(kLatestProhibit, latestProhibit);
    s.readObjectMap(kPageStartWording, pageStartWording);
    s.readObjectMap(kLatestWording, latestWording);
    readListMap(s, kLayerHistory, layerHistory);
    s.readObjectMap(kSeTags, seTags);
    s.readBool(kLoopingBgm, loopingBgm);
    // loopingBgm stays true only if the tag actually reads, which keeps the rule that write() and
    // apply() depend on.
    if (loopingBgm) {
        CScriptBlock tag;
        if (s.readObject(kBgmTag, tag))
            bgmTag = std::move(tag);
        else
            loopingBgm = false;
    }
    if (s.hasField(kKeyConfig)) {
        // Read through the engine's own configuration and put back at once: the bindings are
        // kept here until the whole file has been read.
        CVelmiraKeyConfig& keys = host.keyConfig();
        CKeyConfig::Bindings before = keys.bindings();
        // If the read fails, keyBindings stays unset and apply() keeps the current bindings. The
        // old bindings are put back in either case.
        if (s.readObject(kKeyConfig, keys)) keyBindings = keys.bindings();
        keys.setBindings(std::move(before));
    }
    if (s.hasField(kVariables)) {
        CVelmiraVariables scratch;
        // scratch is discarded at the end of this block. The only thing this read leaves behind is
        // the serializer's failure state.
        s.readObject(kVariables, scratch);
    }
    s.readStrings(kLayeredMessageLayers, layeredMessageLayers);
    if (s.hasField(kBacklog)) {
        CBacklogPages pages;
        CBacklogPagesRecord record(pages);
        // The backlog is replaced only when field 31 reads. Otherwise the record keeps whatever it
        // held before.
        if (s.readObject(kBacklog, record)) backlog = std::move(pages);
    }
    return !s.failed();
}

void CGameSaveRecord::readLiveVariables(CSerializer& s, ISaveDataHost& host) {
    // No result is returned. Callers see a failure only through the serializer.
    s.readObject(kVariables, host.variables());
}

void CGameSaveRecord::apply(ISaveDataHost& host, bool commitDisplay) const {
    // beginRestore and endRestore bracket every change made here. endRestore receives the caret's
    // state as saved.
    host.beginRestore();
    host.restoreEngine(engine);
    // A record built by capture() has no keyBindings, so applying it leaves the current bindings
    // in place.
    if (keyBindings) host.keyConfig().setBindings(*keyBindings);

    CBacklogSettings& settings = host.backlogSettings();
    settings.layerName = backlogLayer;
    settings.writing = backlogWriting;
    settings.includeFont = backlogIncludeFont;
    settings.allowed = backlogAllowed;
    settings.icons = backlogIcons;
    // Loading always starts from an empty backlog.
    CBackLog& pages = host.backlog();
    pages.clearPages();
    if (backlog) pages.restorePages(backlog->pages, backlog->fontStacks, backlog->histories);

    CMessageLayers& layers = host.messageLayers();
    layers.defaultFont() = defaultFont;
    // Layers with an empty saved font stack are skipped and keep their present fonts. For the
    // others, the page-start fonts are set equal to the restored stack before applyFont.
    for (const auto& [name, fonts] : fontRecords) {
        if (fonts.empty()) continue;
        CMessageLayer& layer = layers.obtain(name);
        layer.fontStack.assign(fonts.begin(), fonts.end());
        layer.pageStartFonts = layer.fontStack;
        CMessageLayers::applyFont(layer);
    }
    for (const auto& [name, glyph] : glyphs)
        layers.obtain(name).glyph = glyph;
    for (const auto& [name, list] : tweensIn)
        layers.obtain(name).in = list;
    for (const auto& [name, list] : tweensOut)
        layers.obtain(name).out = list;
    for (const auto& [name, list] : tweensShow)
        layers.obtain(name).show = list;
    for (const auto& [name, list] : tweensHide)
        layers.obtain(name).hide = list;
    if (backlog) {
        // Tween lists are restored only for backlog types that backlogTweens finds. Others are
        // skipped without notice.
        const auto restore = [&layers](const char* type, const CTextLayer::CTweenList& list) {
            if (CTextLayer::CTweenList* target = layers.backlogTweens(type)) *target = list;
        };
        restore("backlog_down_in", backlog->downIn);
        restore("backlog_down_out", backlog->downOut);
        restore("backlog_up_in", backlog->upIn);
        restore("backlog_up_out", backlog->upOut);
    }
    for (const std::string& name : layeredMessageLayers)
        layers.setLayered(name, true);

    // The settings in force when each page began, then each page as its tags built it.
    for (const auto* startTags : {&pageStartProhibit, &pageStartWording}) {
        for (const auto& [name, tag] : *startTags) {
            layers.setCurrent(name);
            host.replayTag(tag);
        }
    }
    // scein and sceout are not replayed. The last one seen decides the layer's visibility after
    // endOfText; for example, [scein, text, sceout] leaves the layer hidden. pageHistory is
    // assigned afterwards, so it ends up equal to the saved tags whatever the replay left in it.
    for (const auto& [name, tags] : pageHistories) {
        CMessageLayer& layer = layers.setCurrent(name);
        std::optional<bool> shown;
        for (const CScriptBlock& tag : tags) {
            if (tag.name == "scein")
                shown = true;
            else if (tag.name == "sceout")
                shown = false;
            else
                host.replayTag(tag);
        }
        layers.endOfText(true);
        layer.pageHistory = tags;
        if (shown) layer.layer->setVisible(*shown);
    }
    // Every layer, including ones missing from all four maps, gets its four optionals set from the
    // saved maps, and a missing entry becomes empty. This overwrites whatever the replays set.
    for (const auto& entry : layers.layers()) {
        const std::string& name = entry.first;
        CMessageLayer& target = *layers.find(name);
        const auto pick = [&name](const std::map<std::string, CScriptBlock>& map) {
            const auto it = map.find(name);
            return it == map.end() ? std::optional<CScriptBlock>() : std::optional(it->second);
        };
        target.pageStartProhibit = pick(pageStartProhibit);
        target.prohibit = pick(latestProhibit);
        target.pageStartWording = pick(pageStartWording);
        target.wording = pick(latestWording);
    }
    // The stack and current layer are restored last because the loops above changed the current
    // layer. An empty saved name leaves current on the last layer replayed.
    layers.nameStack().assign(messageLayerStack.begin(), messageLayerStack.end());
    if (!currentMessageLayer.empty()) layers.setCurrent(currentMessageLayer);

    // The layer tree, then the looping sounds.
    CLayerHistory& history = host.layerHistory();
    // The live history is cleared, refilled from the record and then replayed tag by tag to
    // rebuild the layer tree.
    history.clear();
    for (const auto& [path, records] : layerHistory)
        history.set(path, records);
    history.replay([&host](const CScriptBlock& tag) { host.replayTag(tag); });

    CSoundState& sound = host.soundState();
    sound.seTags = seTags;
    sound.loopingBgm = loopingBgm;
    // The bgm tag is replayed before the se tags, and only when loopingBgm is set.
    sound.bgmTag = loopingBgm ? bgmTag : std::nullopt;
    if (sound.bgmTag) host.replayTag(*sound.bgmTag);
    for (const auto& [channel, tag] : seTags)
        host.replayTag(tag);

    host.endRestore(engine.caret.state, commitDisplay);
}

}  // namespace velmira
