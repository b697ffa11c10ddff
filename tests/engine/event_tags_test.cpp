// The event tags on an engine: what the records hold, what the layer history keeps of
// `lyevent`, and the screen-direction event.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/layer_history.h"
#include "engine_fixture.h"

namespace velmira::test {
namespace {

using ::testing::ElementsAre;

// A record names its file whenever it names a label; a record replaces the slot's earlier
// one, and delon empties the slot.
TEST_F(EngineTest, SetonRecordsTheTagWithItsFileAndReplacesTheSlot) {
    write("other.iet", "*x\n");
    boot(
        "[setonhidein label=\"a\"][setonhideout file=\"other.iet\" label=\"x\"]"
        "[setonbacklogin handler=\"var\"][setonbacklogin label=\"b\"]"
        "[setonautomodein label=\"c\"][delonautomodein]"
        "[setonpush key=\"32\" label=\"p\"][setonpush key=\"32\" keyrepeat=\"1\" label=\"q\"]"
        "[setonpush key=\"13\" label=\"r\"][delonpush key=\"13\"]"
        "[setonwindowbutton button=\"2\" label=\"w\"][setonwindowbutton label=\"d\"]"
        "[stop]");
    frame();
    const CEventRecords& records = engine().eventRecords();
    const CScriptBlock& hideIn = records.record(EngineEvent::HideIn);
    EXPECT_EQ(hideIn.name, "setonhidein");
    EXPECT_EQ(hideIn.attribute("file"), "main.iet");
    EXPECT_EQ(records.record(EngineEvent::HideOut).attribute("file"), "other.iet");
    EXPECT_EQ(records.record(EngineEvent::BacklogIn).attribute("label"), "b");
    EXPECT_FALSE(records.record(EngineEvent::BacklogIn).hasAttribute("handler"));
    EXPECT_TRUE(records.record(EngineEvent::AutomodeIn).name.empty());
    // The two maps of the same key are separate slots.
    ASSERT_EQ(records.pushDecide.size(), 1u);
    EXPECT_EQ(records.pushDecide.at(32).attribute("label"), "p");
    ASSERT_EQ(records.pushRepeat.size(), 1u);
    EXPECT_EQ(records.pushRepeat.at(32).attribute("label"), "q");
    EXPECT_EQ(records.windowButtons.at(2).attribute("label"), "w");
    EXPECT_EQ(records.windowButtonDefault.attribute("label"), "d");
}

std::vector<std::string> lyeventHistory(CVelmira& engine, const std::string& path) {
    std::vector<std::string> out;
    if (const CLayerHistory::Records* records = engine.layerHistory().find(path))
        for (const CScriptBlock& record : *records)
            out.push_back(record.name + ":" + record.attribute("type") + ":" +
                          record.attribute("mode") + ":" + record.attribute("label"));
    return out;
}

// The layer history keeps, per event kind, the record that set its handler and after it the
// last switch, so a replay ends as the layer stands; records carry their file.
TEST_F(EngineTest, LyeventHistoryReplaysToTheLayersState) {
    boot(
        "[lyc id=\"b\" width=\"10\" height=\"10\" color=\"FF0000\"]"
        "[lyevent id=\"b\" type=\"click\" mode=\"init\" label=\"a\"]"
        "[lyevent id=\"b\" type=\"click\" mode=\"disable\"]"
        "[lyevent id=\"b\" type=\"click\" mode=\"enable\"]"
        "[lyevent id=\"b\" type=\"click\" mode=\"disable\"]"
        "[lyevent id=\"b\" type=\"rollover\" mode=\"init\" label=\"r\"]"
        "[lyevent id=\"b\" type=\"click\" mode=\"whatever\"]"
        "[lyevent id=\"b\" type=\"tap\" mode=\"init\"]"
        "[stop]");
    frame();
    EXPECT_THAT(lyeventHistory(engine(), "b"),
                ElementsAre("lyc:::", "lyevent:click:init:a",
                            "lyevent:click:disable:", "lyevent:rollover:init:r"));
    EXPECT_EQ(engine().layerHistory().find("b")->at(1).attribute("file"), "main.iet");
    EXPECT_FALSE(engine().stage().root()->child("b")->eventEnabled(ILayer::EVENT_CLICK));

    // Setting the handler again enables the kind of an image layer: its switch goes.
    engine().execTag(CScriptBlock("lyevent", "id", "b", 0), false);  // no type: nothing
    CScriptBlock init("setonclick", "id", "b", 0);
    init.setAttribute("label", "z");
    engine().execTag(init, false);
    EXPECT_THAT(lyeventHistory(engine(), "b"),
                ElementsAre("lyc:::", "lyevent:rollover:init:r", "lyevent:click:init:z"));
    EXPECT_TRUE(engine().stage().root()->child("b")->eventEnabled(ILayer::EVENT_CLICK));

    // A replay, as a load does it, records nothing again.
    const auto before = lyeventHistory(engine(), "b");
    engine().layerHistory().replay(engine());
    EXPECT_EQ(lyeventHistory(engine(), "b"), before);
}

// A changed screen direction is published, then its record runs in the next frame of a wait.
TEST_F(EngineTest, ScreenDirectionChangeRunsTheDirchgRecord) {
    boot(
        "[setondirchg label=\"turned\"][wait time=\"100000\"]\n"
        "*turned\n[var name=\"turned\" data=\"$turned+1\"][wait time=\"100000\"]\n");
    frame();
    frame();
    EXPECT_EQ(var("turned"), "");
    engine().setScreenDirection(1);
    frame();
    frame();
    EXPECT_EQ(var("turned"), "1");
    EXPECT_EQ(var("s.status.screendirection"), "1");
    EXPECT_EQ(var("s.status.screendirectionprevious"), "0");
    frame();
    EXPECT_EQ(var("turned"), "1");  // once per change
    engine().setScreenDirection(0);
    frame();
    frame();
    EXPECT_EQ(var("turned"), "2");
    EXPECT_EQ(var("s.status.screendirectionprevious"), "1");
}

// Layer-event records that come during a mode wait for its end and then run newest first.
TEST_F(EngineTest, DeferredRecordsRunNewestFirstWhenTheModeEnds) {
    boot("[wait time=\"50\"][var name=\"after\" data=\"$v\"]");
    frame();
    engine().setState(engine_state::kBacklog);
    for (const char* value : {"old", "new"}) {
        CScriptBlock record("lyevent", "handler", "var", 0);
        record.setAttribute("name", "v");
        record.setAttribute("data", value);
        engine().runEventRecord(record);
    }
    frame();
    EXPECT_EQ(var("v"), "");
    engine().restoreState();
    EXPECT_EQ(engine().state(), engine_state::kWaiting);
    framesUntil(100);
    // The queue ran the newer record's tag first.
    EXPECT_EQ(var("v"), "old");
    EXPECT_EQ(var("after"), "old");
}

}  // namespace
}  // namespace velmira::test
