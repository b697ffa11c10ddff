/*
 * Handlers for the message-layer tags: printing text, line and page ends, the font stack, ruby,
 * tween lists and switching layers. Each handler works on the current layer, which is made on
 * demand as the first layer. Unless replaying, it appends its tag to the layer's pageHistory so
 * the page can be rebuilt. `rp` passes that history to the backlog, clears it, and keeps the font
 * stack and line rules as the next page's starting state. Text that overflows is split: the placed
 * part is recorded, and a click wait, a page end and the remainder are queued on the host. While
 * ruby is open, printed text collects into a shared base until `/ruby` places base and ruby as one
 * block.
 */
#include "text/message_tags.h"

#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>

#include "common/int32.h"
#include "display/easing.h"
#include "engine/tag_log.h"
#include "platform/text_codec.h"
#include "script/script_block.h"
#include "text/message_layers.h"
#include "value/variables.h"

namespace velmira {

namespace message_tag_parts {

// Only the first "%s" is replaced, and `text` goes in as it is, after the fixed message alone has
// been converted; a message without "%s" comes back unchanged.
std::string withText(const char* utf8, std::string_view text) {
    std::string message = fixedTextInProcessCharset(utf8);
    const std::size_t at = message.find("%s");
    if (at != std::string::npos) message.replace(at, 2, text);
    return message;
}

// An absent attribute or the value "0" is off; any other value, such as "1", is on.
bool isOn(const CScriptBlock& tag, std::string_view key) {
    return tag.hasAttribute(key) && tag.attribute(key) != "0";
}

CMessageLayer& currentLayer(IMessageTagHost& host) {
    CMessageLayers& layers = host.messageLayers();
    if (CMessageLayer* layer = layers.current()) return *layer;
    // The new layer's name is also mirrored into `s.current_message_layer`, the same variable a
    // `chgmsg` sets, so scripts see which layer took the text.
    CMessageLayer& layer = layers.setCurrent(kFirstMessageLayer);
    host.variables().setString("s.current_message_layer", kFirstMessageLayer);
    return layer;
}

void record(CMessageLayer& layer, const CScriptBlock& tag, bool replaying) {
    // Skipping while replaying keeps a rebuilt page from appending its own tags a second time.
    if (!replaying) layer.pageHistory.push_back(tag);
}

}  // namespace message_tag_parts

namespace {

using namespace message_messages;
using namespace message_tag_parts;
using CTweenInfo = CTextLayer::CTweenInfo;

void announce(const CScriptBlock& tag, IMessageTagHost& host) {
    const std::string& name = host.messageLayers().currentName();
    host.variables().setString("s.current_message_layer", name);
    host.tagLog().logTag(3, tag, withText(kLayerChanged, name));
}

// Lays `text` (with its ruby) out on the current layer and reports what did not fit. On a
// full box the overflow variable is set; true when the layer wants the rest on a new page
// (it does unless it drops overflowing text): the caller then queues a click wait, a page end
// and the tag that goes on.
bool addToPage(const CScriptBlock& tag, CMessageLayer& layer, std::string_view text,
               std::string_view ruby, IMessageTagHost& host, CTextLayer::CAddResult& result) {
    // `result.placed` is an offset into `text`, used below as a substr position; each unit too
    // wide for any line is logged and left out.
    result = layer.layer->addText(text, ruby);
    for (const std::string& unit : result.dropped)
        host.tagLog().logTag(2, tag, withText(kUnitTooWide, unit));
    if (!result.full) return false;
    host.tagLog().logTag(2, tag, withText(kOverflowed, text.substr(result.placed)));
    host.variables().setInt("s.overflowed", 1);
    // Overflow mode 0 carries the rest to a new page; any other mode drops it.
    if (layer.layer->property().overflow == 0) return true;
    // The layer drops what overflows, including blocks held over for a next page.
    layer.layer->dropCarried();
    return false;
}

void queueNextPage(const CScriptBlock& tag, CScriptBlock next, IMessageTagHost& host) {
    // The order matters: the click wait `@`, then the page end `rp`, then the tag that goes on,
    // all stamped with the tag's line so their log entries point back to it.
    host.enqueueTag(CScriptBlock("@", tag.line));
    host.enqueueTag(CScriptBlock("rp", tag.line));
    host.enqueueTag(std::move(next));
}

CTextLayer::CTweenList* tweenList(const std::string& type, IMessageTagHost& host) {
    // The four per-layer lists; any other type is looked up among the layers' backlog tweens, and
    // a null result makes the callers ignore the tag.
    if (type == "in" || type == "out" || type == "show" || type == "hide") {
        CMessageLayer& layer = currentLayer(host);
        if (type == "in") return &layer.in;
        if (type == "out") return &layer.out;
        if (type == "show") return &layer.show;
        return &layer.hide;
    }
    return host.messageLayers().backlogTweens(type);
}

// The property a `param` names, and whether it moves whole blocks.
std::pair<int, bool> tweenedProperty(const std::string& param) {
    // The index is stored as the property and later compared with CTweenInfo::kAlpha, kXScale and
    // kYScale, so this order has to agree with those constants.
    static const char* const kNames[] = {"left", "top", "alpha", "xscale", "yscale", "rotate"};
    // A prefix test: "entirealpha" gives alpha with whole blocks, "entire" alone leaves an empty
    // name and gives kNone, and an unknown name gives {kNone, false}.
    const bool entire = param.rfind("entire", 0) == 0;
    const std::string_view name = entire ? std::string_view(param).substr(6) : param;
    for (int i = 0; i < 6; ++i) {
        if (name == kNames[i]) return {i, entire};
    }
    return {CTweenInfo::kNone, false};
}

// Places the collected ruby base with its ruby as one block; false while the block waits
// for the next page (ruby stays on).
bool placeRuby(const CScriptBlock& tag, bool replaying, IMessageTagHost& host) {
    CMessageLayers::CRuby& ruby = host.messageLayers().ruby();
    CMessageLayer& layer = currentLayer(host);
    CTextLayer::CAddResult result;
    // The collected base and its ruby go in as one call, so they land together on one page.
    if (addToPage(tag, layer, ruby.base, ruby.text, host, result)) {
        // Ruby stays on: the same `/ruby` places the block on the next page.
        ruby.carried = true;
        CScriptBlock next("/ruby", tag.line);
        next.source = tag.source;
        queueNextPage(tag, std::move(next), host);
        return false;
    }
    // Only a block that fit whole is recorded, as the triple ruby, print, /ruby, so a replay
    // rebuilds it through the same ruby path.
    const bool placed = !result.full && result.dropped.empty();
    if (placed && !replaying) {
        layer.pageHistory.emplace_back("ruby", "text", ruby.text, tag.line);
        layer.pageHistory.emplace_back("print", "data", ruby.base, tag.line);
        layer.pageHistory.emplace_back("/ruby", tag.line);
    }
    // The ruby state is cleared whether or not the block was placed, including when overflowing
    // text was dropped.
    ruby = CMessageLayers::CRuby();
    return true;
}

// A ruby the author left open when the text stops is closed there, so its text is shown.
void closeOpenRuby(const CScriptBlock& tag, IMessageTagHost& host) {
    CMessageLayers::CRuby& ruby = host.messageLayers().ruby();
    // A carried ruby already has its `/ruby` queued for the next page; placing it here too would
    // place it twice.
    if (!ruby.on || ruby.carried) return;
    host.tagLog().logTag(2, tag, withText(kRubyOpenAtTextEnd, ruby.base));
    // Passing false records the forced placement in the page history.
    placeRuby(tag, false, host);
}

// What a page end finds still open: a ruby is closed with its text, a link ends (its page
// goes), and a font left on the stack is noted (it stays in force on the next page).
void closeOpenSpans(const CScriptBlock& tag, CMessageLayer& layer, IMessageTagHost& host) {
    closeOpenRuby(tag, host);
    if (layer.linkTag) {
        host.tagLog().logTag(2, tag, fixedTextInProcessCharset(kLinkOpenAtPageEnd));
        layer.layer->endLink();
        layer.linkTag = false;
    }
    // Fonts pushed on this page leave the stack larger than it was at the page start.
    if (layer.fontStack.size() > layer.pageStartFonts.size())
        host.tagLog().logTag(3, tag, fixedTextInProcessCharset(kFontOpenAtPageEnd));
}

}  // namespace

void printTag(const CScriptBlock& tag, bool replaying, IMessageTagHost& host) {
    const std::string& data = tag.attribute("data");
    CMessageLayers::CRuby& ruby = host.messageLayers().ruby();
    if (ruby.on) {
        // Text printed inside a ruby is not recorded here; placeRuby records the whole base as one
        // print.
        ruby.base += data;
        return;
    }
    CMessageLayer& layer = currentLayer(host);
    CTextLayer::CAddResult result;
    // The remainder, `data` past the placed prefix, is queued to run after the new page.
    if (addToPage(tag, layer, data, {}, host, result)) {
        CScriptBlock next = tag;
        next.setAttribute("data", data.substr(result.placed));
        queueNextPage(tag, std::move(next), host);
    }
    if (replaying) return;
    CScriptBlock placed = tag;
    // Only the placed prefix is recorded, so a replay does not overflow again: with data "ABCDEF"
    // and 4 placed, "ABCD" is recorded and "EF" is queued and recorded when it runs.
    placed.setAttribute("data", data.substr(0, result.placed));
    layer.pageHistory.push_back(std::move(placed));
}

void rtTag(const CScriptBlock& tag, bool replaying, IMessageTagHost& host) {
    CMessageLayer& layer = currentLayer(host);
    layer.layer->newLine(isOn(tag, "omitblankline"));
    record(layer, tag, replaying);
}

void rpTag(const CScriptBlock& tag, bool replaying, IMessageTagHost& host) {
    CMessageLayer& layer = currentLayer(host);
    // The page bookkeeping runs only live; the text is cleared in both cases.
    if (!replaying) {
        closeOpenSpans(tag, layer, host);
        host.writeBacklog(tag, layer);
        layer.pageHistory.clear();
        // The page-start fonts feed `get_message_tags` with `allfont` and the unclosed-font check
        // in closeOpenSpans.
        layer.pageStartFonts = layer.fontStack;
        // The line rules are carried over only once a rule tag has been seen.
        if (layer.prohibit) layer.pageStartProhibit = layer.prohibit;
        if (layer.wording) layer.pageStartWording = layer.wording;
    }
    // While skipping, the text is cleared at once; otherwise the layer's `out` tweens play.
    if (host.isSkipping())
        layer.layer->clearText();
    else
        layer.layer->clearText(layer.out);
}

void fontdefaultTag(const CScriptBlock& tag, IMessageTagHost& host) {
    host.messageLayers().defaultFont().setFromAttributes(tag.attributes);
}

void fontinitTag(const CScriptBlock& tag, bool replaying, IMessageTagHost& host) {
    CMessageLayer& layer = currentLayer(host);
    // The stack drops to one entry, the default font.
    layer.fontStack = {host.messageLayers().defaultFont()};
    CMessageLayers::applyFont(layer);
    record(layer, tag, replaying);
}

void fontTag(const CScriptBlock& tag, bool replaying, IMessageTagHost& host) {
    CMessageLayer& layer = currentLayer(host);
    // The new font starts from the top of the stack, so attributes the tag leaves out are
    // inherited; with an empty stack it starts from the default font.
    CFontProperty property =
        layer.fontStack.empty() ? host.messageLayers().defaultFont() : layer.fontStack.back();
    property.setFromAttributes(tag.attributes);
    // With `stack="0"` the top entry is replaced rather than pushed, so a later `/font` does not
    // undo the change but pops to the entry below it.
    if (tag.attribute("stack") == "0" && !layer.fontStack.empty())
        layer.fontStack.back() = std::move(property);
    else
        layer.fontStack.push_back(std::move(property));
    CMessageLayers::applyFont(layer);
    record(layer, tag, replaying);
}

void fontEndTag(const CScriptBlock& tag, bool replaying, IMessageTagHost& host) {
    CMessageLayer& layer = currentLayer(host);
    // The bottom entry is never popped; an unmatched `/font` is logged but still recorded.
    if (layer.fontStack.size() >= 2) {
        layer.fontStack.pop_back();
        CMessageLayers::applyFont(layer);
    } else {
        host.tagLog().logTag(3, tag, fixedTextInProcessCharset(kNoFontPair));
    }
    record(layer, tag, replaying);
}

void rubyTag(const CScriptBlock& tag, IMessageTagHost& host) {
    CMessageLayers::CRuby& ruby = host.messageLayers().ruby();
    if (ruby.on) {
        // A second `ruby` is rejected at level 1 and the open one is left as it is.
        host.tagLog().logTag(1, tag, fixedTextInProcessCharset(kNestedRuby));
        return;
    }
    // Fields left out of the braces get their defaults, so `carried` is reset and the base starts
    // empty.
    ruby = {true, std::string(), tag.attribute("text")};
}

void rubyEndTag(const CScriptBlock& tag, bool replaying, IMessageTagHost& host) {
    CMessageLayers::CRuby& ruby = host.messageLayers().ruby();
    if (!ruby.on) {
        host.tagLog().logTag(1, tag, fixedTextInProcessCharset(kNoRubyPair));
        return;
    }
    // Clearing `carried` lets closeOpenRuby act again if this placement is carried to the next
    // page.
    ruby.carried = false;
    placeRuby(tag, replaying, host);
}

void scetweenTag(const CScriptBlock& tag, IMessageTagHost& host) {
    const std::string& mode = tag.attribute("mode");
    const std::string& type = tag.attribute("type");
    // `init` empties the list; an unknown type and any other mode than `init` or `add` do nothing.
    if (mode == "init") {
        if (CTextLayer::CTweenList* list = tweenList(type, host)) list->clear();
        return;
    }
    if (mode != "add") return;
    CTextLayer::CTweenList* list = tweenList(type, host);
    if (!list) return;
    CTweenInfo entry;
    const auto [property, wholeBlock] = tweenedProperty(tag.attribute("param"));
    entry.property = property;
    entry.wholeBlock = wholeBlock;
    entry.easing = easingNumber(tag.attribute("ease"));
    entry.change = static_cast<float>(std::atof(tag.attribute("diff").c_str()));
    // Alpha is given from 0 to 255 and stored as a fraction, so 128 becomes about 0.502; scales
    // are given in percent, so 50 becomes 0.5.
    if (property == CTweenInfo::kAlpha) entry.change /= 255.0f;
    if (property == CTweenInfo::kXScale || property == CTweenInfo::kYScale) entry.change /= 100.0f;
    // `time` wins over `msec`; with neither, the entry keeps its default time.
    if (tag.hasAttribute("time"))
        entry.time = atoi32(tag.attribute("time"));
    else if (tag.hasAttribute("msec"))
        entry.time = atoi32(tag.attribute("msec"));
    entry.delayStep = atoi32(tag.attribute("delay"));
    entry.random = isOn(tag, "randomdelay");
    entry.option = 0;
    // Only these four types appear; every other type, `out` and `hide` included, disappears.
    const bool appearing =
        type == "in" || type == "show" || type == "backlog_down_in" || type == "backlog_up_in";
    entry.direction = appearing ? CTweenInfo::kAppearing : CTweenInfo::kDisappearing;
    list->push_back(entry);
}

void chgmsgTag(const CScriptBlock& tag, IMessageTagHost& host) {
    CMessageLayers& layers = host.messageLayers();
    // Only a layer that exists can be returned to.
    if (tag.attribute("stack") != "0" && layers.current())
        layers.nameStack().push_back(layers.currentName());
    const std::string name =
        tag.hasAttribute("id") ? tag.attribute("id") : std::to_string(host.randomDraw());
    layers.setCurrent(name);
    // Absent: a layer keeps its place, and a new one is drawn above the tree.
    if (tag.hasAttribute("layered")) layers.setLayered(name, tag.attribute("layered") != "0");
    announce(tag, host);
}

void chgmsgEndTag(const CScriptBlock& tag, IMessageTagHost& host) {
    CMessageLayers& layers = host.messageLayers();
    // An unmatched `/chgmsg` is logged with the current name, and the layer does not change.
    if (layers.nameStack().empty()) {
        host.tagLog().logTag(3, tag, withText(kNoChgmsgPair, layers.currentName()));
        return;
    }
    const std::string name = std::move(layers.nameStack().back());
    layers.nameStack().pop_back();
    layers.setCurrent(name);
    announce(tag, host);
}

void endOfTextTag(const CScriptBlock& tag, IMessageTagHost& host) {
    closeOpenRuby(tag, host);
    // The skipping flag is passed on to the layers' end of text.
    host.messageLayers().endOfText(host.isSkipping());
}

void sceinTag(const CScriptBlock& tag, bool replaying, IMessageTagHost& host) {
    CMessageLayer& layer = currentLayer(host);
    // From the text's resting look, whatever an earlier `sceout` left.
    layer.layer->restoreCharacters();
    // The `show` tweens start from the resting look that the line above restores.
    layer.layer->runTweens(layer.show, false);
    record(layer, tag, replaying);
}

void sceoutTag(const CScriptBlock& tag, bool replaying, IMessageTagHost& host) {
    CMessageLayer& layer = currentLayer(host);
    // Running tweens are finished first so that `hide` starts from their end state.
    layer.layer->finishTweens();
    layer.layer->runTweens(layer.hide, false);
    record(layer, tag, replaying);
}

void glyphTag(const CScriptBlock& tag, IMessageTagHost& host) {
    currentLayer(host).glyph.applyTag(tag);
}

}  // namespace velmira
