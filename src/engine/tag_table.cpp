/*
 * Keeps tag handlers in a hash map keyed by exact name, plus a vector that records the order in
 * which names were first registered. It also supplies the fixed list of names the engine
 * registers. `add` and `clear` are the only writers and keep the two containers in step, so each
 * name appears once in the order while `find` reads only the map. The name list is built on the
 * first request and shared from then on.
 */
#include "engine/tag_table.h"

#include "script/scenario.h"

namespace velmira {

// `insert_or_assign` reports whether the key was new, and only then is the name appended. So
// adding `print` a second time swaps its handler but leaves its place in `names()`.
void CTagTable::add(const std::string& name, SharedHandler handler) {
    auto [it, inserted] = handlers_.insert_or_assign(name, std::move(handler));
    (void)it;
    if (inserted) order_.push_back(name);
}

// The view is copied into a `std::string` because this map's lookup takes the key type. A name
// registered with a null SharedHandler also yields nullptr.
const CTagTable::Handler* CTagTable::find(std::string_view name) const {
    const auto it = handlers_.find(std::string(name));
    if (it == handlers_.end() || !it->second) return nullptr;
    // The pointer stays valid while the shared handler lives; a later `add` under the same name,
    // or `clear`, may release it.
    return it->second.get();
}

// Both containers are emptied together, so no name stays in the order without a handler.
void CTagTable::clear() {
    handlers_.clear();
    order_.clear();
}

namespace {

// The base names come first, then the event pairs, then the remaining tags. After `buildTagTable`,
// this is the order `names()` reports.
std::vector<std::string> buildOrder() {
    std::vector<std::string> names = {kHiddenGotoTag,
                                      "tag",
                                      "stop",
                                      "jump",
                                      "call",
                                      "return",
                                      "exit",
                                      "lua",
                                      "calllua",
                                      "callnative",
                                      "debug",
                                      "debugprint",
                                      "debugreload",
                                      "dialog",
                                      "caption",
                                      "statusbar",
                                      "openbrowser",
                                      "keyconfig",
                                      "mouse",
                                      "rclick",
                                      "avoid",
                                      "autosave",
                                      "save",
                                      "load",
                                      "unison",
                                      "reset",
                                      "slider",
                                      "uidel",
                                      "@",
                                      "wait",
                                      "print",
                                      "rt",
                                      "rp",
                                      "scein",
                                      "sceout",
                                      "fontdefault",
                                      "fontinit",
                                      "font",
                                      "/font",
                                      "scetween",
                                      "prohibit",
                                      "indent",
                                      "wordparts",
                                      "ruby",
                                      "/ruby",
                                      "link",
                                      "/link",
                                      "linkreset",
                                      "linkenable",
                                      "linkdisable",
                                      "chgmsg",
                                      "/chgmsg",
                                      "backloglayer",
                                      "writebacklog",
                                      "glyph",
                                      "ime",
                                      "automode",
                                      "skip",
                                      "alreadyread",
                                      "hide",
                                      "backlog",
                                      "exec",
                                      "lyc",
                                      "lydel",
                                      "lyrename",
                                      "lyprop",
                                      "lyshader",
                                      "lyevent",
                                      "lydrag",
                                      "lyedit",
                                      "lysave",
                                      "lytween",
                                      "lytweendel",
                                      "tweenset",
                                      "/tweenset",
                                      "anime",
                                      "animedel"};
    // Each of the 21 events adds a `seton` name followed by its `delon` name, for example
    // `setonclick` then `delonclick`, which makes 42 names in all.
    for (const char* event :
         {"click",          "rollover",      "rollout",        "dragin",      "drag",
          "dragout",        "push",          "automodein",     "automodeout", "commandskipin",
          "commandskipout", "controlskipin", "controlskipout", "hidein",      "hideout",
          "backlogin",      "backlogout",    "windowbutton",   "dirchg",      "videofinish",
          "soundfinish"}) {
        names.push_back(std::string("seton") + event);
        names.push_back(std::string("delon") + event);
    }
    // These follow every event name, so the flip, sound and variable tags sit at the end of the
    // order.
    for (const char* name :
         {"flip",   "trans", "takess",  "savess",   "splay",    "sfadein",   "sfadeout", "sstop",
          "sxfade", "sfade", "span",    "seplay",   "sefadein", "sefadeout", "sestop",   "sefade",
          "sepan",  "voice", "/voice",  "video",    "vibrate",  "var",       "if",       "elseif",
          "loop",   "file",  "httpget", "httppost", "trophy",   "macroadd",  "macrodel"})
        names.emplace_back(name);
    return names;
}

}  // namespace

// A function-local static: it is built on the first call, under the language's thread-safe
// initialization, and the same vector is returned by reference afterwards.
const std::vector<std::string>& tagRegistrationOrder() {
    static const std::vector<std::string> order = buildOrder();
    return order;
}

}  // namespace velmira
