// Links on the current message layer: `link` … `/link` make the text between them clickable;
// a click runs the link's record as an event record (where to jump, call, or which tag to run).

#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/tag_log.h"
#include "platform/text_codec.h"
#include "script/script_block.h"
#include "text/message_layers.h"
#include "text/message_tags.h"

namespace velmira {

using namespace message_tag_parts;
using namespace message_messages;

namespace {

std::uint32_t hexColour(const CScriptBlock& tag, const char* key) {
    return static_cast<std::uint32_t>(std::strtoul(tag.attribute(key).c_str(), nullptr, 16));
}

}  // namespace

void linkTag(const CScriptBlock& original, bool replaying, IMessageTagHost& host) {
    CMessageLayer& layer = currentLayer(host);
    CScriptBlock tag = original;
    if (!tag.hasAttribute("file")) tag.setAttribute("file", host.currentScenarioFile());
    auto handler = [&host](const CScriptBlock& record) { host.runLinkRecord(record); };
    const std::string& type = tag.attribute("type");
    if (!tag.hasAttribute("type") || type == "0") {
        layer.layer->beginLink(handler, tag);
    } else if (type == "1") {
        layer.layer->beginHighlightedLink(handler, tag, hexColour(tag, "color"),
                                          hexColour(tag, "shadowcolor"),
                                          hexColour(tag, "outlinecolor"));
    } else {
        // No link begins; an open one still ends here, as a new link would end it.
        layer.layer->endLink();
    }
    layer.linkTag = true;
    record(layer, tag, replaying);
}

void linkEndTag(const CScriptBlock& tag, bool replaying, IMessageTagHost& host) {
    CMessageLayer& layer = currentLayer(host);
    if (!layer.linkTag) {
        host.tagLog().logTag(2, tag, fixedTextInProcessCharset(kNoLinkPair));
        return;
    }
    layer.layer->endLink();
    layer.linkTag = false;
    record(layer, tag, replaying);
}

void linkresetTag(const CScriptBlock&, IMessageTagHost& host) {
    currentLayer(host).layer->enableLinks();
}

void linkdisableTag(const CScriptBlock&, IMessageTagHost& host) {
    currentLayer(host).layer->disableLinks();
}

}  // namespace velmira
