/*
 * Handles the backlog script tags and the backlog `var` queries, all through an IBacklogTagHost
 * that supplies the backlog, its settings, the message layers and the script variables. The tag
 * handlers change CBacklogSettings and the backlog. writeBacklogPage reads those settings later,
 * when `rp` ends a page, so a switch set by a tag takes effect from the next page written. Getter
 * attributes copy backlog state into script variables. Most on/off attributes go through flag; a
 * few compare only against "0", so an empty value counts as on there.
 */
#include "text/backlog_tags.h"

#include <cstdlib>
#include <string_view>

#include "common/int32.h"
#include "engine/tag_log.h"
#include "script/script_block.h"
#include "script/tag_line_form.h"
#include "text/backlog.h"
#include "text/message_layers.h"
#include "value/variables.h"

namespace velmira {

namespace {

// Present, non-empty and not "0".
bool flag(const CScriptBlock& tag, std::string_view key) {
    if (!tag.hasAttribute(key)) return false;
    const std::string& value = tag.attribute(key);
    return !value.empty() && value != "0";
}

// Splits at every comma and keeps empty pieces: "a,,b" gives "a", "", "b"; "a," gives "a" and "";
// an empty text gives one empty string. The last piece is taken with npos as its length, so it
// runs to the end of the text.
std::vector<std::string> splitCommas(std::string_view text) {
    std::vector<std::string> items;
    while (true) {
        const std::size_t comma = text.find(',');
        items.emplace_back(text.substr(0, comma));
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    return items;
}

// Reads a leading number and ignores what follows, so "12px" gives 12, and a text with no number
// gives 0.
float decimal(const std::string& text) {
    return static_cast<float>(std::strtod(text.c_str(), nullptr));
}

// A copy, with all its properties, of the layer that shows the pages of scroll mode: the
// backlog's message layer, else the current one.
std::shared_ptr<CLinkableTextLayer> pageTemplate(IBacklogTagHost& host) {
    CMessageLayers& layers = host.messageLayers();
    CMessageLayer* layer = layers.find(host.backlogSettings().layerName);
    if (!layer) layer = layers.current();
    if (!layer) return nullptr;
    // The cast gives null when the clone is not a linkable text layer.
    return std::dynamic_pointer_cast<CLinkableTextLayer>(layer->layer->clone(true));
}

void bindOrUnbind(const CScriptBlock& tag, IBacklogTagHost& host) {
    CBackLog& backlog = host.backlog();
    const std::string& name = host.backlogSettings().layerName;
    if (flag(tag, "bind")) {
        // Binding needs at least one page; with none, nothing is bound and any existing binding is
        // left as it is.
        if (backlog.pageCount() == 0) return;
        backlog.bind(pageTemplate(host));
        host.bindBacklog(name);
    } else {
        // Unbinding runs in the reverse order of binding: the host takes the layer out of the tree
        // before the backlog drops its binding.
        host.unbindBacklog(name);
        backlog.unbind();
    }
}

}  // namespace

void writebacklogTag(const CScriptBlock& tag, IBacklogTagHost& host) {
    host.backlogSettings().writing = flag(tag, "mode");
}

void backloglayerTag(const CScriptBlock& tag, IBacklogTagHost& host) {
    CBacklogSettings& settings = host.backlogSettings();
    CBackLog& backlog = host.backlog();
    CVariables& variables = host.variables();
    if (tag.hasAttribute("id")) settings.layerName = tag.attribute("id");
    if (tag.hasAttribute("write")) settings.writing = flag(tag, "write");
    if (tag.hasAttribute("includefont")) settings.includeFont = flag(tag, "includefont");
    // Only the presence of `bind` makes bindOrUnbind run; a value that flag reads as off, such as
    // "0", unbinds.
    if (tag.hasAttribute("bind")) bindOrUnbind(tag, host);
    // Pages on screen are not deleted under the display's feet.
    if (tag.hasAttribute("clear") && backlog.displayedPageMin() == -1) backlog.clearPages();
    // The getters run after the clear, so get_page_size in the same tag reports the count after
    // clearing.
    if (tag.hasAttribute("get_page_size"))
        variables.setInt(tag.attribute("get_page_size"),
                         static_cast<std::int32_t>(backlog.pageCount()));
    if (tag.hasAttribute("get_displayed_page_min"))
        variables.setInt(tag.attribute("get_displayed_page_min"), backlog.displayedPageMin());
    if (tag.hasAttribute("get_displayed_page_max"))
        variables.setInt(tag.attribute("get_displayed_page_max"), backlog.displayedPageMax());
    if (tag.hasAttribute("get_scroll_max"))
        variables.setInt(tag.attribute("get_scroll_max"),
                         static_cast<std::int32_t>(backlog.scrollMax()));
    // The page getters work only on an index from 0 to pageCount - 1; with 3 pages, page=3 or
    // page=-1 leaves the target variables untouched.
    if (tag.hasAttribute("page")) {
        const std::int32_t index = atoi32(tag.attribute("page"));
        if (index >= 0 && static_cast<std::size_t>(index) < backlog.pageCount()) {
            const CBackLog::CPage& page = backlog.page(static_cast<std::size_t>(index));
            if (tag.hasAttribute("get_page_annotation"))
                variables.setString(tag.attribute("get_page_annotation"), page.annotation);
            if (tag.hasAttribute("get_page_offset"))
                variables.setInt(tag.attribute("get_page_offset"),
                                 static_cast<std::int32_t>(page.offset));
        }
    }
    // A margin value that is not a number sets that margin to 0.
    if (tag.hasAttribute("set_margin_top"))
        backlog.setMarginTop(decimal(tag.attribute("set_margin_top")));
    if (tag.hasAttribute("set_margin_middle"))
        backlog.setMarginMiddle(decimal(tag.attribute("set_margin_middle")));
    if (tag.hasAttribute("set_margin_bottom"))
        backlog.setMarginBottom(decimal(tag.attribute("set_margin_bottom")));
}

void backlogTag(const CScriptBlock& tag, IBacklogTagHost& host) {
    CBacklogSettings& settings = host.backlogSettings();
    // Unlike the other switches here, allow is set on every backlog tag, whether the attribute is
    // given or not.
    settings.allowed = tag.attribute("allow") != "0";
    // An empty value counts as on here, because the test is only against "0".
    if (tag.hasAttribute("includefont")) settings.includeFont = tag.attribute("includefont") != "0";
    if (tag.hasAttribute("messagelayer")) {
        settings.layerName = tag.attribute("messagelayer");
        // Made where missing; the current layer stays current.
        host.messageLayers().obtain(settings.layerName);
    }
    // Icons are kept per current message layer, and operator[] creates the entry on first use.
    // Without `layer` the icon is switched off, but its stored layer name is kept.
    CBacklogSettings::CIconInfo& icon = settings.icons[host.messageLayers().currentName()];
    if (tag.hasAttribute("layer")) {
        icon.on = true;
        icon.layer = tag.attribute("layer");
    } else {
        icon.on = false;
    }
    // `hide` replaces the whole list: "a,b" hides a and b, and an empty value gives a list holding
    // one empty name.
    if (tag.hasAttribute("hide")) host.hideList() = splitCommas(tag.attribute("hide"));
    // Unlike backloglayer's clear, this one does not check for displayed pages, and a value of "0"
    // does not clear.
    if (tag.hasAttribute("clear") && tag.attribute("clear") != "0") host.backlog().clearPages();
}

void writeBacklogPage(const CScriptBlock& rpTag, const CMessageLayer& layer,
                      IBacklogTagHost& host) {
    const CBacklogSettings& settings = host.backlogSettings();
    // An empty `backlog` value counts as writing, because the test is only against "0".
    const bool write =
        rpTag.hasAttribute("backlog") ? rpTag.attribute("backlog") != "0" : settings.writing;
    if (!write) return;
    host.backlog().writePage(*layer.layer, layer.pageStartFonts, layer.pageHistory,
                             settings.includeFont,
                             host.variables().getString("s.backlog.annotation"));
}

bool runBacklogQuery(std::string_view system, const CScriptBlock& tag, IBacklogTagHost& host,
                     int charset) {
    const std::string& name = tag.attribute("name");
    CBackLog& backlog = host.backlog();
    CVariables& variables = host.variables();
    if (system == "get_backlog_size") {
        variables.setInt(name, static_cast<std::int32_t>(backlog.pageCount()));
        return true;
    }
    if (system != "get_backlog_tags") return false;
    const std::int32_t index = atoi32(tag.attribute("page"));
    // An out-of-range page still counts as handled, but no variable is set, so a name.size left by
    // an earlier query stays.
    if (index < 0 || static_cast<std::size_t>(index) >= backlog.pageCount()) return true;
    std::vector<std::string> lines;
    if (flag(tag, "allfont"))
        for (const CFontProperty& font : backlog.fontStack(static_cast<std::size_t>(index)))
            lines.push_back(font.toText());
    for (const CScriptBlock& pageTag : backlog.history(static_cast<std::size_t>(index)))
        lines.push_back(tagLineForm(pageTag, charset));
    // Font lines come first, then tag lines, numbered from 0 in one run: 2 fonts and 3 tags give
    // name.0 to name.4, with the fonts at 0 and 1, and name.size 5.
    for (std::size_t i = 0; i < lines.size(); ++i)
        variables.setString(name + "." + std::to_string(i), lines[i]);
    variables.setInt(name + ".size", static_cast<std::int32_t>(lines.size()));
    return true;
}

}  // namespace velmira
