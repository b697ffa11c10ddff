/*
 * Tests pluto.persist and pluto.unpersist, which openPluto registers in a fresh Lua state for each
 * test. persist takes a permanents table that maps values to names, and unpersist takes the
 * reverse table that maps names back to values; the Lua helper same compares results deeply,
 * including number bits and the sharing of tables. Other tests pin the exact bytes, check the
 * path-style messages for values that cannot be persisted, and feed damaged blobs to unpersist.
 * Every such failure must be a Lua error starting with "pluto.unpersist: ", and most report a byte
 * offset counted from the start of the blob, the five header bytes included.
 */
#include "lua/pluto.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace velmira {
namespace {

// Deep comparison for round trips: numbers by their bits (so -0 and NaN count), tables by
// their contents, and the sharing of tables must match too (each table of `a` maps to one
// table of `b`, both ways).
constexpr const char* kSame = R"(
function same(a, b, seen, back)
    seen = seen or {}
    back = back or {}
    if type(a) ~= type(b) then return false end
    if type(a) == "number" then
        if a ~= a then return b ~= b end
        return a == b and 1 / a == 1 / b
    end
    if type(a) ~= "table" then return a == b end
    if seen[a] ~= nil or back[b] ~= nil then return seen[a] == b and back[b] == a end
    seen[a] = b
    back[b] = a
    for k, v in pairs(a) do
        local w = b[k]
        if type(k) == "table" then
            w = nil
            for k2, v2 in pairs(b) do
                if seen[k] == k2 or (seen[k] == nil and type(k2) == "table" and back[k2] == nil
                                     and same(k, k2, seen, back)) then
                    w = v2
                end
            end
        end
        if not same(v, w, seen, back) then return false end
    end
    for k in pairs(b) do
        if type(k) ~= "table" and a[k] == nil then return false end
    end
    return true
end
function roundTrip(v, permanents, names)
    return pluto.unpersist(names or {}, pluto.persist(permanents or {}, v))
end
)";

class PlutoTest : public ::testing::Test {
protected:
    // Each test gets its own state, so globals set by one test never leak into another.
    void SetUp() override {
        L = luaL_newstate();
        luaL_openlibs(L);
        // openPluto must succeed and leave the stack empty; the later gettop checks depend on that
        // balance.
        ASSERT_EQ(openPluto(L), 0);
        ASSERT_EQ(lua_gettop(L), 0);
        // The function pushes a pointer to one static int, giving scripts a light userdata to try
        // to persist.
        lua_pushcfunction(L, [](lua_State* s) {
            static int anchor = 0;
            lua_pushlightuserdata(s, &anchor);
            return 1;
        });
        lua_setglobal(L, "lightUserdata");
        // Loads `same` and `roundTrip` as globals; an empty result means the chunk ran.
        ASSERT_EQ(run(kSame), "");
    }
    void TearDown() override { lua_close(L); }

    // Runs a chunk; the error message, or "" when it ran.
    std::string run(const std::string& code) {
        std::string error;
        // The chunk name "=test" makes error messages start with "test:" followed by the line,
        // which the expected strings rely on.
        if (luaL_loadbuffer(L, code.data(), code.size(), "=test") != 0 ||
            lua_pcall(L, 0, 0, 0) != 0) {
            error = lua_tostring(L, -1);
            lua_pop(L, 1);
        }
        return error;
    }

    // Calls pluto.unpersist(nil-or-{}, bytes); the error message, or "" when it succeeded.
    std::string unpersist(const std::string& bytes) {
        // Looks up pluto.unpersist and removes the pluto table, so only the function, an empty
        // names table and the bytes are on the stack for the call.
        lua_getglobal(L, "pluto");
        lua_getfield(L, -1, "unpersist");
        lua_remove(L, -2);
        lua_newtable(L);
        lua_pushlstring(L, bytes.data(), bytes.size());
        std::string error;
        if (lua_pcall(L, 2, 1, 0) != 0) error = lua_tostring(L, -1);
        // Pops either the result or the error message, so the stack is empty again either way.
        lua_pop(L, 1);
        EXPECT_EQ(lua_gettop(L), 0);
        return error;
    }

    // pluto.persist({}, the global `value`) as bytes.
    std::string persistGlobal(const char* name) {
        lua_getglobal(L, "pluto");
        // Same stack layout as unpersist: the function, an empty permanents table, then the global
        // named by `name`.
        lua_getfield(L, -1, "persist");
        lua_remove(L, -2);
        lua_newtable(L);
        lua_getglobal(L, name);
        EXPECT_EQ(lua_pcall(L, 2, 1, 0), 0) << lua_tostring(L, -1);
        std::size_t size = 0;
        // lua_tolstring with a size keeps embedded zero bytes, which a C string would cut off.
        const char* data = lua_tolstring(L, -1, &size);
        std::string bytes(data, size);
        lua_pop(L, 1);
        return bytes;
    }

    lua_State* L = nullptr;
};

std::string header() {
    // The length is given explicitly so the string holds exactly five bytes; offsets in the error
    // messages count these five before the body.
    return std::string("VPLD\x01", 5);
}

TEST_F(PlutoTest, PlainValuesComeBackTheSame) {
    // The comparison itself tells these apart (-zero: Lua 5.1 keeps 0 and -0 as one constant).
    ASSERT_EQ(run(R"(
        local s, zero = {}, 0
        assert(not same(zero, -zero) and not same(0/0, 1) and not same({a = 1}, {a = 1, b = 2}))
        assert(not same({s, s}, {{}, {}}) and not same({[{1}] = 1}, {[{2}] = 1}))
    )"),
              "");
    // The cases cover signed zero, infinities, NaN, numbers beyond 2^53, denormals, the largest
    // double, strings with zero and high bytes, a string of 1.5 million bytes, tables with holes
    // and odd keys, tables as keys, and large array and hash parts.
    const char* cases[] = {
        "nil",
        "true",
        "false",
        "0",
        "-0",
        "1.5",
        "-123456789",
        "math.huge",
        "-math.huge",
        "0/0",
        "2^53 + 2",
        "2^63",
        "-2^62 - 2^10",
        "4.9e-324",
        "1.7976931348623157e308",
        "''",
        "'a\\0b\\255\\n'",
        "string.rep('\\0\\1xyz', 300000)",
        "{}",
        "{1, 2, 3}",
        "{1, nil, 3}",
        "{a = 1, [true] = false, [1.5] = 'x', [-1] = -0, [2^40] = 'big', [''] = {}}",
        "{[{1}] = {2}, [{}] = 'table key'}",
        "{1, 2, x = {y = {z = 'deep'}}, [3] = 'array end', [5] = 'after a hole'}",
        "(function() local t = {} for i = 1, 10000 do t[i] = i * 0.5 end return t end)()",
        "(function() local t = {} for i = 1, 3000 do t['k' .. i] = {i} end return t end)()",
    };
    for (const char* expression : cases) {
        const std::string code =
            std::string("local v = ") + expression + "\nassert(same(v, roundTrip(v)), 'differs')";
        EXPECT_EQ(run(code), "") << expression;
    }
}

TEST_F(PlutoTest, NumbersKeepTheirExactBits) {
    const std::uint64_t patterns[] = {
        0x8000000000000000u,  // -0
        0x7ff8000000000001u,  // a quiet NaN with a payload
        0xfff4000000000000u,  // a negative signalling NaN pattern
        0x7ff0000000000000u,  // inf
        0x0000000000000001u,  // the smallest denormal
        0x4340000000000001u,  // 2^53 + 2
        0x43e0000000000000u,  // 2^63
    };
    for (std::uint64_t bits : patterns) {
        double number = 0;
        // memcpy puts the exact bit pattern into a double, including NaN payloads that arithmetic
        // could not produce.
        std::memcpy(&number, &bits, sizeof number);
        lua_pushnumber(L, number);
        lua_setglobal(L, "value");
        const std::string bytes = persistGlobal("value");
        // Unpersisting the bytes persisted from C must succeed before the same value is
        // round-tripped again from Lua.
        ASSERT_EQ(unpersist(bytes), "");
        ASSERT_EQ(run("value = roundTrip(value)"), "");
        lua_getglobal(L, "value");
        const double back = lua_tonumber(L, -1);
        lua_pop(L, 1);
        std::uint64_t backBits = 0;
        // The bits are compared, not the values, because NaN never equals itself and -0 equals 0.
        std::memcpy(&backBits, &back, sizeof backBits);
        EXPECT_EQ(backBits, bits);
    }
}

// The byte layout is what other programs and saved scripts depend on: pin one blob down.
TEST_F(PlutoTest, WritesTheDocumentedBytes) {
    ASSERT_EQ(run("value = {'a', x = true}"), "");
    // Any change to this encoding breaks data that was already saved, and breaks this expected
    // blob.
    const std::string expected = header() + std::string("\x05\x01\x01", 3) +
                                 std::string(
                                     "\x04\x01"
                                     "a",
                                     3) +
                                 std::string("\x04\x01x\x02", 4);
    EXPECT_EQ(persistGlobal("value"), expected);

    // A table holding itself at index 1 pins how a back reference is written.
    ASSERT_EQ(run("local t = {} t[1] = t value = t"), "");
    EXPECT_EQ(persistGlobal("value"), header() + std::string("\x05\x01\x00\x06\x00", 5));

    ASSERT_EQ(run("value = 1"), "");
    EXPECT_EQ(persistGlobal("value"), header() + std::string("\x03\0\0\0\0\0\0\xf0\x3f", 9));
}

TEST_F(PlutoTest, SharedAndCyclicTablesKeepTheirIdentity) {
    EXPECT_EQ(run(R"(
        local s = {1, 2}
        local r = roundTrip({a = s, b = s, [s] = s})
        assert(r.a == r.b and r[r.a] == r.a, 'shared table split')

        local t = {name = 'loop'}
        t.self = t
        t[t] = t
        r = roundTrip(t)
        assert(r.self == r and r[r] == r and r.name == 'loop', 'cycle broken')

        local a, b = {}, {}
        a.b, b.a = b, a
        r = roundTrip({a, b})
        assert(r[1].b == r[2] and r[2].a == r[1], 'mutual cycle broken')

        local big = {}
        for i = 1, 1000 do big[i] = 'entry ' .. i end
        local once = #pluto.persist({}, {big})
        local twice = #pluto.persist({}, {big, big, big})
        assert(twice < once + 20, 'shared table written more than once')
    )"),
              "");
}

TEST_F(PlutoTest, PermanentsStandForTheirNames) {
    EXPECT_EQ(run(R"(
        local class = {}
        local data = pluto.persist({[print] = 'print', [class] = 7, [true] = false},
                                   {f = print, c = class, list = {class, print}, flag = true})
        local r = pluto.unpersist({print = print, [7] = class, [false] = 'was true'}, data)
        assert(r.f == print and r.c == class and r.list[1] == class and r.list[2] == print)
        assert(r.flag == 'was true')
        assert(roundTrip(1, nil, nil) == 1, 'nil permanents are no permanents')
    )"),
              "");

    // A name with no entry in the unpersist table is an error that names it and gives the byte
    // offset.
    EXPECT_EQ(run("pluto.unpersist({}, pluto.persist({[print] = 'print'}, {print}))"),
              "test:1: pluto.unpersist: no permanent named print (at byte 9)");
    EXPECT_EQ(run("pluto.persist('names', 1)"),
              "test:1: bad argument #1 to 'persist' (table expected, got string)");
    EXPECT_EQ(run("pluto.unpersist({}, {})"),
              "test:1: bad argument #2 to 'unpersist' (string expected, got table)");
    // A permanent's name must be a string, a number or a boolean. A table name is refused at the
    // root, and a NaN name at root[1], where the value is first met.
    EXPECT_EQ(
        run("pluto.persist({[print] = {}}, print)"),
        "test:1: pluto.persist: a permanent's name must be a string, a number or a boolean (at "
        "root)");
    EXPECT_EQ(
        run("pluto.persist({[print] = 0/0}, {print})"),
        "test:1: pluto.persist: a permanent's name must be a string, a number or a boolean (at "
        "root[1])");
}

TEST_F(PlutoTest, RefusesWhatIsNotPlainDataAndSaysWhere) {
    // Paths show fields as .name, array indexes as [n], other strings quoted with escapes, a table
    // used as a key as {key}, and a bad key met directly as "a key in" its table.
    const struct {
        const char* value;
        const char* message;
    } cases[] = {
        {"print", "pluto.persist: cannot persist a function (at root)"},
        {"{a = {b = function() end}}", "pluto.persist: cannot persist a function (at root.a.b)"},
        {"{1, {io.stdout}}", "pluto.persist: cannot persist a userdata (at root[2][1])"},
        {"{co = coroutine.create(function() end)}",
         "pluto.persist: cannot persist a coroutine (at root.co)"},
        {"{x = {['a b\\0'] = {lightUserdata()}}}",
         "pluto.persist: cannot persist a light userdata (at root.x[\"a b\\0\"][1])"},
        {"{[print] = 1}", "pluto.persist: cannot persist a function (a key in root)"},
        {"{t = {[{f = print}] = 1}}",
         "pluto.persist: cannot persist a function (at root.t{key}.f)"},
        {"{[0.1] = {setmetatable({}, {})}}",
         "pluto.persist: cannot persist a table with a metatable (at root[0.1][1])"},
        {"setmetatable({}, {__index = function() return 1 end})",
         "pluto.persist: cannot persist a table with a metatable (at root)"},
    };
    std::string highBytes;
    // A 50-byte key is shown as its first 40 bytes, each escaped as \255, followed by "...".
    for (int i = 0; i < 40; ++i)
        highBytes += "\\255";
    EXPECT_EQ(
        run("pluto.persist({}, {[string.rep('\\255', 50)] = {print}})"),
        "test:1: pluto.persist: cannot persist a function (at root[\"" + highBytes + "...\"][1])");
    for (const auto& c : cases) {
        EXPECT_EQ(run(std::string("pluto.persist({}, ") + c.value + ")"),
                  std::string("test:1: ") + c.message)
            << c.value;
    }
    // A refusal leaves the state as it was.
    EXPECT_EQ(lua_gettop(L), 0);
    EXPECT_EQ(run("assert(roundTrip({1})[1] == 1)"), "");
}

TEST_F(PlutoTest, NestingIsBoundedBothWays) {
    EXPECT_EQ(
        run(R"(
        local function nest(n) local t = {} for _ = 2, n do t = {t} end return t end
        local ok = roundTrip(nest(200))
        for _ = 2, 200 do ok = ok[1] end
        assert(next(ok) == nil)
        pluto.persist({}, nest(201))
    )"),
        "test:6: pluto.persist: tables nested deeper than 200 levels (at root[1][1][1][1][1][1][1]"
        "[1]...[1][1][1][1][1][1][1][1])");

    // Tables used as keys nest as well.
    EXPECT_EQ(run(R"(
        local t = {}
        for _ = 1, 300 do t = {[t] = true} end
        local ok, e = pcall(pluto.persist, {}, t)
        assert(not ok and e:find('tables nested deeper than 200 levels (a key in root{key}', 1,
                                 true), e)
    )"),
              "");

    // Down the array part and down the keys.
    for (const std::string& level :
         {std::string("\x05\x01\x00", 3), std::string("\x05\x00\x01", 3)}) {
        // 100000 three-byte levels follow the header. The limit trips where level 201 begins: 5 +
        // 200 * 3 = 605.
        std::string deep = header();
        for (int i = 0; i < 100000; ++i)
            deep += level;
        EXPECT_EQ(unpersist(deep),
                  "pluto.unpersist: tables nested deeper than 200 levels (at byte 605)");
    }
}

TEST_F(PlutoTest, DamagedDataIsAnErrorNeverACrash) {
    const struct {
        // Each body is appended to a valid header; the expected offsets count from the blob start.
        std::string body;  // after the header
        const char* message;
    } cases[] = {
        {"", "pluto.unpersist: data ends early (at byte 5)"},
        {std::string("\0\0", 2), "pluto.unpersist: bytes left after the value (at byte 6)"},
        {"\x09", "pluto.unpersist: unknown value tag (at byte 5)"},
        {"\x03"
         "abc",
         "pluto.unpersist: data ends early (at byte 6)"},
        {"\x04\xff\xff\xff\xff\x0f",
         "pluto.unpersist: string longer than the data left (at byte 11)"},
        {"\x04\x05"
         "abc",
         "pluto.unpersist: string longer than the data left (at byte 7)"},
        {"\x05" + std::string(11, '\xff'), "pluto.unpersist: count out of range (at byte 16)"},
        {"\x04\xff\xff\xff\xff\xff\xff\xff\xff\xff\x02",
         "pluto.unpersist: count out of range (at byte 16)"},
        {std::string("\x05\xff\xff\xff\x7f\x00", 6),
         "pluto.unpersist: table larger than the data left (at byte 11)"},
        {std::string("\x05\x00\x02\x02\x02\x02", 6),
         "pluto.unpersist: table larger than the data left (at byte 8)"},
        {std::string("\x06\x00", 2),
         "pluto.unpersist: reference to a table not read yet (at byte 7)"},
        {std::string("\x05\x00\x01\x06\x01\x02", 6),
         "pluto.unpersist: reference to a table not read yet (at byte 10)"},
        {std::string("\x05\x00\x01\x00\x02", 5),
         "pluto.unpersist: table key is nil or NaN (at byte 8)"},
        {std::string("\x05\x00\x01\x03\x01\x00\x00\x00\x00\x00\xf8\x7f\x02", 13),
         "pluto.unpersist: table key is nil or NaN (at byte 8)"},
        {std::string("\x07\x05\x00\x00", 4),
         "pluto.unpersist: permanent name is not a string, a number or a boolean (at byte 6)"},
        {std::string("\x07\x00", 2),
         "pluto.unpersist: permanent name is not a string, a number or a boolean (at byte 6)"},
        {"\x07\x04\x01x", "pluto.unpersist: no permanent named x (at byte 6)"},
        {"\x07\x02", "pluto.unpersist: no permanent named true (at byte 6)"},
    };
    for (const auto& c : cases) {
        // PrintToString shows a failing body with its bytes escaped.
        EXPECT_EQ(unpersist(header() + c.body), c.message) << testing::PrintToString(c.body);
    }
    // Blobs that are too short, have the wrong tag or have an unknown version are refused before
    // any value is read.
    EXPECT_EQ(unpersist(""), "pluto.unpersist: not persisted data (bad header)");
    EXPECT_EQ(unpersist("VPLD"), "pluto.unpersist: not persisted data (bad header)");
    EXPECT_EQ(unpersist(std::string("VPLX\x01\x00", 6)),
              "pluto.unpersist: not persisted data (bad header)");
    EXPECT_EQ(unpersist(std::string("VPLD\x02\x00", 6)),
              "pluto.unpersist: unsupported format version 2");
    // A valid self-reference, for contrast with the forward reference above.
    EXPECT_EQ(unpersist(header() + std::string("\x05\x00\x01\x06\x00\x02", 6)), "");
}

TEST_F(PlutoTest, EveryTruncationAndRandomDamageFailsCleanly) {
    ASSERT_EQ(run(R"(
        local shared = {'s', 2.5, [true] = -0}
        value = {1, 'two', {shared, shared}, x = {y = {z = 'deep\0bytes'}}, [shared] = false,
                 [{}] = math.huge, n = 0/0}
        value.self = value
    )"),
              "");
    const std::string blob = persistGlobal("value");
    ASSERT_EQ(unpersist(blob), "");
    // Every prefix shorter than the full blob, including those cut inside the header, must fail
    // with a pluto.unpersist error.
    for (std::size_t size = 0; size < blob.size(); ++size) {
        const std::string error = unpersist(blob.substr(0, size));
        EXPECT_EQ(error.rfind("pluto.unpersist: ", 0), 0u) << "truncated to " << size;
    }
    // A fixed seed makes the random damage the same on every run.
    std::mt19937 random(20261214);
    int failed = 0;
    for (int round = 0; round < 5000; ++round) {
        std::string damaged = blob;
        const int flips = 1 + static_cast<int>(random() % 3);
        for (int i = 0; i < flips; ++i) {
            // Flips one bit at a position after the header, 1 to 3 times per round.
            const std::size_t at = 5 + random() % (blob.size() - 5);
            damaged[at] = static_cast<char>(damaged[at] ^ (1u << (random() % 8)));
        }
        const std::string error = unpersist(damaged);
        // Some damaged blobs still decode to a valid value, so only the errors are checked; failed
        // > 0 shows that damage was detected at least once.
        if (!error.empty()) {
            ++failed;
            EXPECT_EQ(error.rfind("pluto.unpersist: ", 0), 0u) << error;
        }
    }
    EXPECT_GT(failed, 0);
}

}  // namespace
}  // namespace velmira
