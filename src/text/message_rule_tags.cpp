// The line-breaking rules of the current message layer: `prohibit`, `indent`, `wordparts`.
// Values are split into characters of the scenario charset.

#include <string>
#include <vector>

#include "common/int32.h"
#include "script/script_block.h"
#include "text/character_sets.h"
#include "text/message_layers.h"
#include "text/message_tags.h"

namespace velmira {

using namespace message_tag_parts;

void prohibitTag(const CScriptBlock& tag, bool replaying, IMessageTagHost& host) {
    CMessageLayer& layer = currentLayer(host);
    const int encoding = layer.layer->encoding();
    // An absent attribute gives an empty set: that set's defaults come back.
    layer.layer->setProhibit(characterSet(tag.attribute("head"), encoding),
                             characterSet(tag.attribute("foot"), encoding));
    layer.prohibit = tag;
    record(layer, tag, replaying);
}

void indentTag(const CScriptBlock& tag, bool replaying, IMessageTagHost& host) {
    CMessageLayer& layer = currentLayer(host);
    const std::vector<std::string> characters =
        splitCharacters(tag.attribute("pair"), layer.layer->encoding());
    std::vector<CTextLayer::CIndentPair> pairs;
    // Opener then closer; a last character without its closer is left out.
    for (std::size_t i = 0; i + 1 < characters.size(); i += 2)
        pairs.push_back({characters[i], characters[i + 1]});
    layer.layer->setIndentPairs(pairs, tag.attribute("nest") != "0",
                                atoi32(tag.attribute("range")));
    layer.wording = tag;
    record(layer, tag, replaying);
}

void wordpartsTag(const CScriptBlock& tag, bool replaying, IMessageTagHost& host) {
    CMessageLayer& layer = currentLayer(host);
    layer.layer->setWordParts(characterSet(tag.attribute("parts"), layer.layer->encoding()));
    layer.wording = tag;
    record(layer, tag, replaying);
}

}  // namespace velmira
