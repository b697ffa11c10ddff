/*
 * Presents a CVelmira to the message tags by forwarding each call to an engine member through one
 * reference. writeBacklog hands the rp tag and the layer to writeBacklogPage together with the
 * engine's backlog host.
 */
#pragma once

#include "engine/backlog_host.h"
#include "engine/velmira.h"
#include "text/message_tags.h"

namespace velmira {

// The engine as the message tags see it.
class CVelmira::CMessageHost : public IMessageTagHost {
public:
    explicit CMessageHost(CVelmira& engine) : engine_(engine) {}

    ITagLog& tagLog() override { return engine_.log_; }
    CVariables& variables() override { return engine_.variables_; }
    // Dereferences messageLayers_, so the message layers must already exist.
    CMessageLayers& messageLayers() override { return *engine_.messageLayers_; }
    void enqueueTag(CScriptBlock tag) override { engine_.enqueueTag(std::move(tag)); }
    std::int32_t randomDraw() override { return engine_.random_.draw(); }
    bool isSkipping() override { return engine_.isSkipping(); }
    void writeBacklog(const CScriptBlock& rpTag, const CMessageLayer& layer) override {
        // Dereferences backlogHost_, which must be set before any backlog write.
        writeBacklogPage(rpTag, layer, *engine_.backlogHost_);
    }
    std::string currentScenarioFile() override { return engine_.caret_.file; }
    void runLinkRecord(const CScriptBlock& record) override { engine_.runEventRecord(record); }

private:
    CVelmira& engine_;
};

}  // namespace velmira
