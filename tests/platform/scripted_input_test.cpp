/*
 * Checks the text format of scripted input: each line holds a frame number, an event word and its
 * arguments, with # comments, blank lines, tabs and CRLF endings allowed. parse returns true on
 * error and sets a message naming the line. After a good parse, eventsFor(frame) yields that
 * frame's events in line order.
 */
#include "platform/headless/scripted_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmira {
namespace {

using T = InputEventType;

// Copies the span so the result can be compared with a vector of expected events.
std::vector<InputEvent> eventsOf(const CScriptedInput& script, std::uint32_t frame) {
    const auto span = script.eventsFor(frame);
    return {span.begin(), span.end()};
}

TEST(ScriptedInput, ParsesEveryEventAndSortsByFrame) {
    CScriptedInput script;
    std::string error;
    const char* text =
        "# a comment\r\n"
        "5 key 13 down\r\n"
        "3\tclick 10 -20 right\n"
        "\n"
        "  4 key 13 up\n"
        "4 move 7 8\n"
        "3 wheel up\n"
        "3 click 1 2\n"
        "9 wheel down\n"
        "9 close";
    ASSERT_FALSE(script.parse(text, error)) << error;
    // A click becomes a move to its point and a press there; right is button 2, a click without a
    // button is 1, and wheel up is 120.
    EXPECT_EQ(eventsOf(script, 3), (std::vector<InputEvent>{
                                       {T::PointerMove, 0, 10, -20},
                                       {T::ButtonDown, 2, 10, -20},
                                       {T::Wheel, 120},
                                       {T::PointerMove, 0, 1, 2},
                                       {T::ButtonDown, 1, 1, 2},
                                   }));
    // A click's release lands in the next frame, ordered by the line of the click.
    EXPECT_EQ(eventsOf(script, 4), (std::vector<InputEvent>{
                                       {T::ButtonUp, 2, 10, -20},
                                       {T::KeyUp, 13},
                                       {T::PointerMove, 0, 7, 8},
                                       {T::ButtonUp, 1, 1, 2},
                                   }));
    EXPECT_EQ(eventsOf(script, 5), (std::vector<InputEvent>{{T::KeyDown, 13}}));
    // Wheel down is -120, and close takes no arguments.
    EXPECT_EQ(eventsOf(script, 9), (std::vector<InputEvent>{{T::Wheel, -120}, {T::Close}}));
    EXPECT_TRUE(eventsOf(script, 1).empty());
    EXPECT_EQ(script.lastFrame(), 9u);

    std::vector<InputEvent> polled{{T::Close}};
    // pollEvents appends instead of clearing, so the event already there plus frame 5's key press
    // make 2.
    script.pollEvents(5, polled);
    EXPECT_EQ(polled.size(), 2u);
}

TEST(ScriptedInput, MalformedLinesNameTheLine) {
    struct Case {
        const char* text;
        const char* error;
    };
    // Frame numbers as large as 2147483647 are refused even though they fit in a signed 32-bit
    // integer, and a byte that is not printable appears in the message as \x and two uppercase hex
    // digits.
    const Case cases[] = {
        {"0 close", "line 1: bad frame number \"0\""},
        {"1 close\n-3 close", "line 2: bad frame number \"-3\""},
        {"x key 1 down", "line 1: bad frame number \"x\""},
        {"2147483647 close", "line 1: bad frame number"},
        {"99999999999 close", "line 1: bad frame number"},
        {"7", "line 1: missing event"},
        {"7 jump", "line 1: unknown event \"jump\""},
        {"7 key 256 down", "line 1: bad key code \"256\""},
        {"7 key 13 pressed", "line 1: bad key direction \"pressed\""},
        {"7 key 13", "line 1: wrong number of words for key"},
        {"7 click 1", "line 1: wrong number of words for click"},
        {"7 click 1 2 left extra", "line 1: wrong number of words for click"},
        {"7 click 1 2 side", "line 1: bad button \"side\""},
        {"7 move 1.5 2", "line 1: bad x coordinate \"1.5\""},
        {"7 move 1 3000000000", "line 1: bad y coordinate"},
        {"7 wheel left", "line 1: bad wheel direction \"left\""},
        {"7 close now", "line 1: wrong number of words for close"},
        {"7 key 1\xff down", "line 1: bad key code \"1\\xFF\""},
    };
    for (const Case& c : cases) {
        CScriptedInput script;
        std::string error;
        // Loading a good script first shows that a failed parse also drops events from before,
        // leaving the script empty.
        ASSERT_FALSE(script.parse("1 close", error));
        EXPECT_TRUE(script.parse(c.text, error)) << c.text;
        // rfind at 0 checks only that the message starts with the expected text, so some cases
        // leave out the quoted word.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.text << " -> " << error;
        EXPECT_TRUE(script.empty()) << c.text;
    }
}

TEST(ScriptedInput, MissingFileIsAnError) {
    CScriptedInput script;
    std::string error;
    EXPECT_TRUE(script.load("/nonexistent/input.txt", error));
    EXPECT_NE(error.find("/nonexistent/input.txt"), std::string::npos);
}

}  // namespace
}  // namespace velmira
