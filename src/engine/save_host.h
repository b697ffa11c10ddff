#pragma once

#include "engine/velmira.h"
#include "save/save_data_host.h"

namespace velmira {

// The engine as save data sees it: its members copied into a saved game and back, and the
// display, sounds and position reset around a load.
class CVelmira::CSaveHost : public ISaveDataHost {
public:
    explicit CSaveHost(CVelmira& engine) : engine_(engine) {}

    ITagLog& tagLog() override { return engine_.log_; }
    CVelmiraVariables& variables() override { return engine_.variables_; }
    CVelmiraKeyConfig& keyConfig() override { return engine_.keyConfig_; }
    CAlreadyReadMarks& alreadyRead() override { return engine_.alreadyReadSets_; }
    CMessageLayers& messageLayers() override { return *engine_.messageLayers_; }
    CBackLog& backlog() override;
    CBacklogSettings& backlogSettings() override;
    CLayerHistory& layerHistory() override { return engine_.layerHistory_; }
    CSoundState& soundState() override;

    void captureEngine(CEngineSaveState& state) override;
    void beginRestore() override;
    void restoreEngine(const CEngineSaveState& state) override;
    void replayTag(const CScriptBlock& tag) override { engine_.execTag(tag, true); }
    void endRestore(std::int32_t state, bool commitDisplay) override;
    void runTransition(const CScriptBlock& tag) override { engine_.tagTrans(tag); }
    void callLuaSaveHook(bool load, const std::string& fileName) override;

private:
    CVelmira& engine_;
};

}  // namespace velmira
