// The caret's saved form and the tag table's registration order.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/caret.h"
#include "engine/tag_table.h"
#include "engine_fixture.h"
#include "save/serializer.h"
#include "script/scenario.h"

namespace velmira::test {
namespace {

// Writes the caret, finishes the buffer, reads it back using the trailer table, and asserts that
// the read did not fail. The returned caret is what a load would produce.
CCaret roundTrip(const CCaret& caret) {
    CSerializer writer;
    caret.serialize(writer);
    // finish() closes the written fields into one memory block for the reader.
    const CMemory body = writer.finish();
    CSerializer reader(body, CSerializer::kTrailerTable);
    // The caret is default-constructed, so any field the stream lacks keeps its default value.
    CCaret out;
    out.deserialize(reader);
    // A read failure shows up here, not in the caller's checks.
    EXPECT_FALSE(reader.failed());
    return out;
}

TEST(Caret, SavedStatesResumeRunning) {
    // Each case sets state, previousState and waitTime on a caret, then gives the state and
    // previous state expected after a save and reload.
    struct Case {
        std::int32_t state;
        std::int32_t previous;
        bool waitFlag;
        std::int32_t savedState;
        std::int32_t savedPrevious;
    };
    // From the rows: with waitTime set, the state saves as 0 and the old state moves to previous
    // (4,0 gives 0,4; 1,0 gives 0,1). Without it, states 1 and 3 are kept, while 5 and 6 save as
    // their previous value (5,1 gives 1,1; 6,3 gives 3,3).
    const Case cases[] = {
        {4, 0, true, 0, 4},                        // a timed wait resumes running
        {1, 0, true, 0, 1},                        // a click wait with a flag too
        {1, 0, false, 1, 0},                       // a plain click wait is kept
        {3, 0, false, 3, 0}, {5, 1, false, 1, 1},  // a mode is written as the state it interrupted
        {6, 3, false, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        // The caret starts at file "a.iet", index 7. Only the fields set below vary between cases.
        CCaret caret("a.iet", 7);
        caret.state = c.state;
        caret.previousState = c.previous;
        caret.waitTime = c.waitFlag;
        // waitUntil is given a nonzero value so the reload can show it was dropped.
        caret.waitUntil = 5000;
        const CCaret out = roundTrip(caret);
        EXPECT_EQ(out.state, c.savedState);
        EXPECT_EQ(out.previousState, c.savedPrevious);
        EXPECT_EQ(out.waitUntil, 0u);  // never written
        // The wait flag reads back false in every case, including the ones where it was set.
        EXPECT_FALSE(out.waitTime);
    }
}

TEST(Caret, PositionQueueAndBlockRoundTripAndWaitUntilIsRead) {
    // Round-trips the position, a queue of two blocks and the current block.
    CCaret caret("b.iet", 12);
    // The queued blocks differ in shape: one has an attribute pair, the other has only a name and
    // a number.
    caret.queue.push_back(CScriptBlock("print", "data", "x", 3));
    caret.queue.push_back(CScriptBlock("@", 4));
    caret.block = CScriptBlock("jump", "label", "l", 9);
    const CCaret out = roundTrip(caret);
    EXPECT_EQ(out.file, "b.iet");
    EXPECT_EQ(out.index, 12);
    // Queue order and contents come back equal element by element.
    EXPECT_EQ(out.queue, caret.queue);
    EXPECT_EQ(out.block, caret.block);

    // Writes the fields by hand to show that deserialize accepts a wait-until field serialize
    // never writes. The fields are picked by their ids, so writing waitUntil before file still
    // works.
    CSerializer writer;
    writer.writeInt(CCaret::kFieldWaitUntil, 777);
    writer.writeString(CCaret::kFieldFile, "c.iet");
    const CMemory body = writer.finish();
    // The same trailer-table mode as the round trip above.
    CSerializer reader(body, CSerializer::kTrailerTable);
    CCaret read;
    read.deserialize(reader);
    // When the field is present in the stream, waitUntil is read.
    EXPECT_EQ(read.waitUntil, 777u);
    EXPECT_EQ(read.file, "c.iet");
}

// tagTable().names() returns the tags in the order they were registered, and the hidden goto tag
// comes first. Every name in the list must also be found by lookup.
TEST_F(EngineTest, EveryTagIsRegisteredInOrder) {
    // Expected order of registration, compared as a whole sequence, so inserting, removing or
    // moving any tag changes the result.
    std::vector<std::string> expected = {kHiddenGotoTag,
                                         "tag",
                                         "stop",
                                         "jump",
                                         "call",
                                         "return",
                                         "exit",
                                         "lua",
                                         "calllua",
                                         "callnative",
                                         "debug",
                                         "debugprint",
                                         "debugreload",
                                         "dialog",
                                         "caption",
                                         "statusbar",
                                         "openbrowser",
                                         "keyconfig",
                                         "mouse",
                                         "rclick",
                                         "avoid",
                                         "autosave",
                                         "save",
                                         "load",
                                         "unison",
                                         "reset",
                                         "slider",
                                         "uidel",
                                         "@",
                                         "wait",
                                         "print",
                                         "rt",
                                         "rp",
                                         "scein",
                                         "sceout",
                                         "fontdefault",
                                         "fontinit",
                                         "font",
                                         "/font",
                                         "scetween",
                                         "prohibit",
                                         "indent",
                                         "wordparts",
                                         "ruby",
                                         "/ruby",
                                         "link",
                                         "/link",
                                         "linkreset",
                                         "linkenable",
                                         "linkdisable",
                                         "chgmsg",
                                         "/chgmsg",
                                         "backloglayer",
                                         "writebacklog",
                                         "glyph",
                                         "ime",
                                         "automode",
                                         "skip",
                                         "alreadyread",
                                         "hide",
                                         "backlog",
                                         "exec",
                                         "lyc",
                                         "lydel",
                                         "lyrename",
                                         "lyprop",
                                         "lyshader",
                                         "lyevent",
                                         "lydrag",
                                         "lyedit",
                                         "lysave",
                                         "lytween",
                                         "lytweendel",
                                         "tweenset",
                                         "/tweenset",
                                         "anime",
                                         "animedel",
                                         "setonclick",
                                         "delonclick",
                                         "setonrollover",
                                         "delonrollover",
                                         "setonrollout",
                                         "delonrollout",
                                         "setondragin",
                                         "delondragin",
                                         "setondrag",
                                         "delondrag",
                                         "setondragout",
                                         "delondragout",
                                         "setonpush",
                                         "delonpush",
                                         "setonautomodein",
                                         "delonautomodein",
                                         "setonautomodeout",
                                         "delonautomodeout",
                                         "setoncommandskipin",
                                         "deloncommandskipin",
                                         "setoncommandskipout",
                                         "deloncommandskipout",
                                         "setoncontrolskipin",
                                         "deloncontrolskipin",
                                         "setoncontrolskipout",
                                         "deloncontrolskipout",
                                         "setonhidein",
                                         "delonhidein",
                                         "setonhideout",
                                         "delonhideout",
                                         "setonbacklogin",
                                         "delonbacklogin",
                                         "setonbacklogout",
                                         "delonbacklogout",
                                         "setonwindowbutton",
                                         "delonwindowbutton",
                                         "setondirchg",
                                         "delondirchg",
                                         "setonvideofinish",
                                         "delonvideofinish",
                                         "setonsoundfinish",
                                         "delonsoundfinish",
                                         "flip",
                                         "trans",
                                         "takess",
                                         "savess",
                                         "splay",
                                         "sfadein",
                                         "sfadeout",
                                         "sstop",
                                         "sxfade",
                                         "sfade",
                                         "span",
                                         "seplay",
                                         "sefadein",
                                         "sefadeout",
                                         "sestop",
                                         "sefade",
                                         "sepan",
                                         "voice",
                                         "/voice",
                                         "video",
                                         "vibrate",
                                         "var",
                                         "if",
                                         "elseif",
                                         "loop",
                                         "file",
                                         "httpget",
                                         "httppost",
                                         "trophy",
                                         "macroadd",
                                         "macrodel"};
    // Booting on a stopping script builds the engine and fills its tag table.
    boot("[stop]");
    EXPECT_EQ(engine().tagTable().names(), expected);
    // Each listed name must resolve to a handler through find().
    for (const std::string& name : expected)
        EXPECT_NE(engine().tagTable().find(name), nullptr) << name;
    // Lookup is case-sensitive: "Stop" is not found even though "stop" is registered.
    EXPECT_EQ(engine().tagTable().find("Stop"), nullptr);
}

}  // namespace
}  // namespace velmira::test
