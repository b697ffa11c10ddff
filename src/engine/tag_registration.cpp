// Fills the engine's tag table: every tag name in registration order, with the handlers
// that exist and a stand-in for each tag whose subsystem is not built yet.

#include <map>

#include "display/tween_tags.h"
#include "engine/backlog_host.h"
#include "engine/event_host.h"
#include "engine/message_host.h"
#include "engine/save_host.h"
#include "engine/tween_host.h"
#include "engine/velmira.h"
#include "engine/video_host.h"
#include "save/save_tags.h"
#include "script/scenario.h"
#include "text/message_tags.h"

namespace velmira {

// Builds the handler for every tag that has no real one. It logs once per tag name at level 2 and
// otherwise ignores the tag.
CTagTable::SharedHandler CVelmira::standInHandler() {
    return std::make_shared<const CTagTable::Handler>([this](const CScriptBlock& tag, bool) {
        // `standInLogged_` belongs to the engine and is not cleared here, so a name already
        // reported stays silent in later calls, even after the table is rebuilt.
        if (!standInLogged_.insert(tag.name).second) return;
        logTag(2, tag, "The [" + tag.name + "] tag is not available yet; it was ignored.");
    });
}

// Rebuilds `tags_` from scratch. Handlers are collected in a name map and then added in
// `tagRegistrationOrder()`, so the table follows that list rather than the map's sorted order.
void CVelmira::buildTagTable() {
    using Handler = CTagTable::Handler;
    auto make = [](Handler handler) { return std::make_shared<const Handler>(std::move(handler)); };
    // Wraps a member that takes only the tag; the skipFilter flag is dropped.
    auto plain = [this, &make](void (CVelmira::*member)(const CScriptBlock&)) {
        return make([this, member](const CScriptBlock& tag, bool) { (this->*member)(tag); });
    };

    // Wraps a member that takes the flag and passes skipFilter on unchanged.
    auto replayable = [this, &make](void (CVelmira::*member)(const CScriptBlock&, bool)) {
        return make(
            [this, member](const CScriptBlock& tag, bool skip) { (this->*member)(tag, skip); });
    };

    // The message tags: `skipFilter` is set while a saved page is rebuilt.
    auto text = [this, &make](void (*handler)(const CScriptBlock&, bool, IMessageTagHost&)) {
        // The message host is dereferenced when the tag runs, so it only needs to exist by the
        // time a message tag executes.
        return make([this, handler](const CScriptBlock& tag, bool skip) {
            handler(tag, skip, *messageHost_);
        });
    };
    // The same as `text`, but for handlers that take no skipFilter.
    auto plainText = [this, &make](void (*handler)(const CScriptBlock&, IMessageTagHost&)) {
        return make(
            [this, handler](const CScriptBlock& tag, bool) { handler(tag, *messageHost_); });
    };
    // Backlog handlers never see skipFilter either.
    auto backlogHandler = [this, &make](void (*handler)(const CScriptBlock&, IBacklogTagHost&)) {
        return make(
            [this, handler](const CScriptBlock& tag, bool) { handler(tag, *backlogHost_); });
    };
    const auto standIn = standInHandler();
    const auto nothing = make([](const CScriptBlock&, bool) {});
    // `lydel` and `animedel` share this object, just as `if`, `elseif` and `loop` share
    // `condition`.
    const auto layerDelete = replayable(&CVelmira::tagLydel);
    const auto condition = plain(&CVelmira::tagCondition);
    std::map<std::string, CTagTable::SharedHandler> handlers = {
        {kHiddenGotoTag, plain(&CVelmira::tagGoto)},
        {"tag", make([this](const CScriptBlock& tag, bool skip) { tagTag(tag, skip); })},
        {"stop", plain(&CVelmira::tagStop)},
        {"jump", plain(&CVelmira::tagJump)},
        {"call", plain(&CVelmira::tagCall)},
        {"return", plain(&CVelmira::tagReturn)},
        {"exit", plain(&CVelmira::tagExit)},
        {"lua", nothing},
        {"calllua", plain(&CVelmira::tagCallLua)},
        {"callnative", plain(&CVelmira::tagCallNative)},
        {"debug", plain(&CVelmira::tagDebug)},
        {"debugprint", plain(&CVelmira::tagDebugPrint)},
        {"debugreload", plain(&CVelmira::tagDebugReload)},
        {"caption", plain(&CVelmira::tagCaption)},
        {"statusbar", nothing},
        {"openbrowser", plain(&CVelmira::tagOpenBrowser)},
        {"keyconfig", plain(&CVelmira::tagKeyconfig)},
        {"mouse", plain(&CVelmira::tagMouse)},
        {"rclick", plain(&CVelmira::tagRclick)},
        {"avoid", plain(&CVelmira::tagAvoid)},
        {"reset", plain(&CVelmira::tagReset)},
        {"@", plain(&CVelmira::tagClickWait)},
        {"wait", plain(&CVelmira::tagWait)},
        {"print", text(printTag)},
        {"rt", text(rtTag)},
        {"rp", text(rpTag)},
        {"fontdefault", plainText(fontdefaultTag)},
        {"fontinit", text(fontinitTag)},
        {"font", text(fontTag)},
        {"/font", text(fontEndTag)},
        {"ruby", plainText(rubyTag)},
        {"/ruby", text(rubyEndTag)},
        {"scetween", plainText(scetweenTag)},
        {"chgmsg", plainText(chgmsgTag)},
        {"/chgmsg", plainText(chgmsgEndTag)},
        {"backloglayer", backlogHandler(backloglayerTag)},
        {"writebacklog", backlogHandler(writebacklogTag)},
        {"backlog", backlogHandler(backlogTag)},
        {"scein", text(sceinTag)},
        {"sceout", text(sceoutTag)},
        {"prohibit", text(prohibitTag)},
        {"indent", text(indentTag)},
        {"wordparts", text(wordpartsTag)},
        {"link", text(linkTag)},
        {"/link", text(linkEndTag)},
        {"linkreset", plainText(linkresetTag)},
        {"linkenable", plainText(linkresetTag)},
        {"linkdisable", plainText(linkdisableTag)},
        {"glyph", plainText(glyphTag)},
        {"automode", plain(&CVelmira::tagAutomode)},
        {"skip", plain(&CVelmira::tagSkip)},
        {"alreadyread", plain(&CVelmira::tagAlreadyRead)},
        {"hide", plain(&CVelmira::tagHide)},
        {"exec", plain(&CVelmira::tagExec)},
        {"vibrate", nothing},
        {"var", make([this](const CScriptBlock& tag, bool) { varTag_.execute(tag); })},
        {"if", condition},
        {"elseif", condition},
        {"loop", condition},
        {"file", plain(&CVelmira::tagFile)},
        {"trophy", nothing},
        {"macroadd", plain(&CVelmira::tagMacroAdd)},
        {"macrodel", plain(&CVelmira::tagMacroDel)},
        {"lyc", replayable(&CVelmira::tagLyc)},
        {"lydel", layerDelete},
        {"animedel", layerDelete},
        {"lyrename", replayable(&CVelmira::tagLyrename)},
        {"lyprop", replayable(&CVelmira::tagLyprop)},
        {"lyshader", plain(&CVelmira::tagLyshader)},
        {"lydrag", plain(&CVelmira::tagLydrag)},
        {"lyedit", replayable(&CVelmira::tagLyedit)},
        {"lysave", plain(&CVelmira::tagLysave)},
        {"lytween",
         make([this](const CScriptBlock& tag, bool skip) { lytweenTag(tag, skip, *tweenHost_); })},
        {"lytweendel", make([this](const CScriptBlock& tag, bool skip) {
             lytweendelTag(tag, skip, *tweenHost_);
         })},
        {"tweenset", make([this](const CScriptBlock&, bool) { tweensetTag(*tweenHost_); })},
        {"/tweenset", make([this](const CScriptBlock&, bool) { tweensetEndTag(*tweenHost_); })},
        {"flip", plain(&CVelmira::tagFlip)},
        {"trans", plain(&CVelmira::tagTrans)},
        {"anime", replayable(&CVelmira::tagAnime)},
        {"video", replayable(&CVelmira::tagVideo)},
        {"takess", plain(&CVelmira::tagTakess)},
        {"savess", plain(&CVelmira::tagSavess)},
        {"save", make([this](const CScriptBlock& tag, bool) { saveTag(tag, *saveData_); })},
        {"load",
         make([this](const CScriptBlock& tag, bool) { loadTag(tag, *saveData_, *saveHost_); })},
        {"autosave", make([this](const CScriptBlock& tag, bool) { autosaveTag(tag, *saveData_); })},
    };
    // The sound tags go into the same map before the table is filled, so their places also come
    // from the registration order.
    addSoundTags(handlers);
    // The event tags: one handler for every `seton…` name and one for every `delon…` name.
    const auto seton =
        make([this](const CScriptBlock& tag, bool skip) { setonTag(tag, skip, *eventHost_); });
    const auto delon =
        make([this](const CScriptBlock& tag, bool skip) { delonTag(tag, skip, *eventHost_); });
    // `lyevent` gets its own handler; the prefix loop below leaves it alone because it matches
    // neither prefix.
    handlers["lyevent"] =
        make([this](const CScriptBlock& tag, bool skip) { lyeventTag(tag, skip, *eventHost_); });
    // Every registration name with one of the prefixes gets the same shared object. For example,
    // `setonclick` and `setonsoundfinish` both run `setonTag` with the tag as given.
    for (const std::string& name : tagRegistrationOrder()) {
        if (name.starts_with("seton")) handlers[name] = seton;
        if (name.starts_with("delon")) handlers[name] = delon;
    }
    // Clearing first drops the handlers and positions of any earlier build; without it,
    // `CTagTable::add` would keep the old places.
    tags_.clear();
    for (const std::string& name : tagRegistrationOrder()) {
        const auto it = handlers.find(name);
        // Only names in the registration list reach the table. A map entry under any other name is
        // never added, and a listed name with no entry gets `standIn`.
        tags_.add(name, it != handlers.end() ? it->second : standIn);
    }
}

}  // namespace velmira
