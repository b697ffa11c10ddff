/*
 * Answers the `var` queries about message layers by reading the current layer, or one named by
 * `id`, and writing the answer into engine variables under the tag's `name`. Measures are
 * truncated to integers. `get_message_tags` rebuilds the named layer's page as tag lines,
 * optionally led by the fonts in force when the page began, and stores them as a numbered array
 * with a `.size` count. A missing layer is logged or skipped but still counts as handled; false
 * comes back only for a command this file does not answer.
 */
#include "text/message_queries.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "common/charset.h"
#include "engine/tag_log.h"
#include "script/script_block.h"
#include "script/tag_line_form.h"
#include "text/message_layers.h"
#include "text/message_tags.h"
#include "value/variables.h"

namespace velmira {

namespace {

using namespace message_messages;

// A tag back from its line form.
CScriptBlock parseTagLine(std::string_view line, int charset) {
    // The first item is the tag's name and the rest alternate key and value; a lone key with no
    // value after it is skipped, so five items give a name and two attributes.
    const std::vector<std::string> items = splitTagLineForm(line, charset);
    CScriptBlock tag(items[0]);
    for (std::size_t i = 1; i + 1 < items.size(); i += 2)
        tag.setAttribute(items[i], items[i + 1]);
    return tag;
}

void storeTruncated(IMessageTagHost& host, const std::string& name, float value) {
    // Truncation goes toward zero: 12.7 stores 12 and -3.5 stores -3.
    host.variables().setInt(name, static_cast<std::int32_t>(std::trunc(value)));
}

void storeArray(IMessageTagHost& host, const std::string& name,
                const std::vector<std::string>& elements) {
    // Elements go to `name.0`, `name.1` and so on, then the count: three lines under "t" give t.0,
    // t.1, t.2 and t.size = 3.
    for (std::size_t i = 0; i < elements.size(); ++i)
        host.variables().setString(name + "." + std::to_string(i), elements[i]);
    host.variables().setInt(name + ".size", static_cast<std::int32_t>(elements.size()));
}

}  // namespace

bool runMessageQuery(std::string_view system, const CScriptBlock& tag, IMessageTagHost& host) {
    const std::string& name = tag.attribute("name");
    CMessageLayers& layers = host.messageLayers();
    if (system == "get_message_layer_width" || system == "get_message_layer_height" ||
        system == "get_message_layer_line_width") {
        // Before any layer is current there is nothing to measure.
        const CMessageLayer* layer = layers.current();
        // With no current layer nothing is stored and the variable keeps its old value, yet the
        // query counts as handled.
        if (!layer) return true;
        const CTextLayer& page = *layer->layer;
        if (system == "get_message_layer_width")
            storeTruncated(host, name, page.width());
        else if (system == "get_message_layer_height")
            storeTruncated(host, name, page.height());
        else
            storeTruncated(host, name, page.currentLine().width());
        return true;
    }
    if (system != "get_message_tags") return false;
    const std::string& id = tag.attribute("id");
    const CMessageLayer* layer = layers.find(id);
    if (!layer) {
        // An unknown `id` is logged at level 2 and nothing is stored.
        host.tagLog().logTag(2, tag, message_tag_parts::withText(kNoMessageLayer, id));
        return true;
    }
    // The layer's own encoding is used both to parse the font lines back and to form every output
    // line.
    const int charset = layer->layer->encoding();
    std::vector<std::string> lines;
    if (message_tag_parts::isOn(tag, "allfont")) {
        // The fonts in force when the page began: replayed first, they set the page up.
        for (const CFontProperty& font : layer->pageStartFonts)
            lines.push_back(tagLineForm(parseTagLine(font.toText(), charset), charset));
    }
    // Then every tag recorded since the last `rp`, in the order it ran.
    for (const CScriptBlock& recorded : layer->pageHistory)
        lines.push_back(tagLineForm(recorded, charset));
    storeArray(host, name, lines);
    return true;
}

}  // namespace velmira
