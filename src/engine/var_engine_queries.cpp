// The `var` commands that ask the running engine about itself.

#include "engine/backlog_host.h"
#include "engine/message_host.h"
#include "engine/sound_host.h"
#include "engine/velmira.h"
#include "text/message_queries.h"

namespace velmira {

bool CVelmira::CEngineVarTagHost::runEngineQuery(std::string_view system, const CScriptBlock& tag) {
    if (system == "get_sound_info") {
        soundInfoQuery(tag, tag.attribute("name"), *engine_.soundHost_);
        return true;
    }
    return runMessageQuery(system, tag, *engine_.messageHost_) ||
           engine_.backlogHost_->runQuery(system, tag);
}

}  // namespace velmira
