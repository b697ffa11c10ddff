/*
 * Adapts the engine to the interface the event tags use: each call reads or changes the engine's
 * own event records, caret file, stage and layer history. It holds only a reference, so the engine
 * must outlive it.
 */
#pragma once

#include "engine/event_tags.h"
#include "engine/velmira.h"

namespace velmira {

// The engine as the event tags see it.
class CVelmira::CEventHost : public IEventTagHost {
public:
    explicit CEventHost(CVelmira& engine) : engine_(engine) {}

    CEventRecords& eventRecords() override { return engine_.events_; }
    std::string currentFile() override { return engine_.caret_.file; }
    void attachSoundFinish(const std::string& channel, const CScriptBlock* record) override;
    void attachVideoFinish(const std::string& id, const CScriptBlock* record) override;
    std::shared_ptr<ILayer> layerAt(const std::string& path) override;
    bool isImageLayer(const ILayer& layer) override;
    CLayerHandler layerEventHandler(int kind, bool penetration, CScriptBlock record) override;
    CLayerHistory& layerHistory() override { return engine_.layerHistory_; }

private:
    CVelmira& engine_;
};

}  // namespace velmira
