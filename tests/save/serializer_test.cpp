/*
 * Tests CSerializer, which writes values under numeric field ids into a CMemory body and reads
 * them back by id. In the trailer layout, finish() appends a directory after the values: a record
 * count, then per record a start, a field count and (id, offset) pairs, closed by the directory's
 * offset. In the inline layout each record carries its length and its own table, and id 0 takes
 * the next item in order. Flat mode writes bare values. The damage tests check that corrupt bodies
 * fail reads and set failed() instead of crashing, hanging or recursing without end.
 */
#include "save/serializer.h"

#include <gtest/gtest.h>

#include <any>
#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

namespace velmira {
namespace {

// A record of three fields: 1 and 2 ints, 3 a string. deserialize reads each by id, so an absent
// field leaves its member as it was.
struct Point : ISerializable {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::string label;

    Point() = default;
    Point(std::int32_t x_, std::int32_t y_, std::string l) : x(x_), y(y_), label(std::move(l)) {}
    void serialize(CSerializer& s) const override {
        s.writeInt(1, x);
        s.writeInt(2, y);
        s.writeString(3, label);
    }
    void deserialize(CSerializer& s) override {
        s.readInt(1, x);
        s.readInt(2, y);
        s.readString(3, label);
    }
    bool operator==(const Point& o) const { return x == o.x && y == o.y && label == o.label; }
};

// A tree of records: each node holds its children as a nested string -> object map.
struct Node : ISerializable {
    std::string name;
    std::map<std::string, std::shared_ptr<Node>> children;

    void serialize(CSerializer& s) const override {
        s.writeString(1, name);
        // The children are written as a string to object map inside this node's record, so the
        // tree nests one record per node.
        s.writeObjectMap(2, children);
    }
    void deserialize(CSerializer& s) override {
        s.readString(1, name);
        s.readObjectMap(2, children);
    }
    // Prints name(key:child...) depth first. std::map orders the keys, so the same tree always
    // gives the same text.
    std::string describe() const {
        std::string out = name + "(";
        for (const auto& [key, child] : children)
            out += key + ":" + child->describe();
        return out + ")";
    }
};

// Little-endian byte builder for hand-made bodies.
struct Bytes {
    std::vector<std::uint8_t> v;
    // Appends x low byte first, matching the integer layout checked in TrailerLayoutBytes.
    Bytes& u32(std::uint32_t x) {
        for (int i = 0; i < 4; ++i)
            v.push_back(static_cast<std::uint8_t>(x >> (8 * i)));
        return *this;
    }
    Bytes& str(const std::string& s) {
        // A string is its byte count as a u32 followed by its bytes with no terminator, so "ab"
        // becomes 02 00 00 00 61 62.
        u32(static_cast<std::uint32_t>(s.size()));
        v.insert(v.end(), s.begin(), s.end());
        return *this;
    }
    Bytes& byte(std::uint8_t b) {
        v.push_back(b);
        return *this;
    }
    // Patches a u32 already appended, for lengths known only once the bytes after them are built.
    void setU32(std::size_t at, std::uint32_t x) {
        for (int i = 0; i < 4; ++i)
            v[at + i] = static_cast<std::uint8_t>(x >> (8 * i));
    }
    std::size_t size() const { return v.size(); }
    CMemory memory() const { return CMemory::copyOf(v.data(), v.size()); }
};

std::vector<std::uint8_t> bytesOf(const CMemory& m) {
    return std::vector<std::uint8_t>(m.data(), m.data() + m.size());
}

// Every value kind, written under its own field.
struct Everything {
    std::int32_t negative = 0;
    std::uint32_t unsignedValue = 0;
    std::uint8_t byte = 0;
    bool flag = false;
    float real = 0;
    std::string text;
    std::vector<std::string> vector;
    std::deque<std::string> deque;
    std::set<std::string> set;
    std::map<std::string, std::string> stringMap;
    Point point;
    std::map<std::string, Point> objectMap;
    // Keyed by int with shared_ptr values, so the reader must create the Points itself.
    std::map<std::int32_t, std::shared_ptr<Point>> intObjectMap;
    std::list<Point> objects;
    std::unordered_set<std::int32_t> intSet;
    Node tree;

    static Everything sample() {
        Everything e;
        // Each value targets an edge: a negative int, an unsigned with the top bit set, strings
        // that are empty or hold NUL and high bytes, an empty map key, a default Point, a negative
        // key and a tree two levels deep.
        e.negative = -123456;
        e.unsignedValue = 0xF0000001u;
        e.byte = 0xAB;
        e.flag = true;
        e.real = -2.5f;
        // The length form of the constructor keeps the NUL; built from a C string, the text would
        // stop at "a".
        e.text = std::string("a\0b\xff\x81\x40", 6);
        e.vector = {"one", "", "three"};
        e.deque = {"chgmsg", "message0"};
        e.set = {"b", "a", "c"};
        e.stringMap = {{"k1", "v1"}, {"", "empty key"}, {"k3", ""}};
        e.point = Point(3, -4, "p");
        e.objectMap = {{"left", Point(1, 2, "L")}, {"right", Point(5, 6, "R")}};
        e.intObjectMap = {{-1, std::make_shared<Point>(7, 8, "m")},
                          {13, std::make_shared<Point>(9, 10, "n")}};
        e.objects = {Point(11, 12, "x"), Point(), Point(13, 14, "z")};
        e.intSet = {1, -2, 300000};
        e.tree.name = "root";
        auto a = std::make_shared<Node>();
        a->name = "a";
        auto leaf = std::make_shared<Node>();
        leaf->name = "leaf";
        a->children["deep"] = leaf;
        auto b = std::make_shared<Node>();
        b->name = "b";
        e.tree.children["a"] = a;
        e.tree.children["b"] = b;
        return e;
    }

    // Each value goes under its own id, 1 to 16, at the top level.
    void write(CSerializer& s) const {
        s.writeInt(1, negative);
        s.writeUInt(2, unsignedValue);
        s.writeByte(3, byte);
        s.writeBool(4, flag);
        s.writeFloat(5, real);
        s.writeString(6, text);
        s.writeStrings(7, vector);
        s.writeStrings(8, deque);
        s.writeStrings(9, set);
        s.writeStringMap(10, stringMap);
        s.writeObject(11, point);
        s.writeObjectMap(12, objectMap);
        s.writeIntObjectMap(13, intObjectMap);
        s.writeObjects(14, objects);
        s.writeIntSet(15, intSet);
        s.writeObject(16, tree);
    }

    // Reads in an order unlike the writing order, as readers may.
    void read(CSerializer& s) {
        // In the trailer layout each field is looked up by id in the directory, so this order,
        // starting with the last field written, still finds every one.
        EXPECT_TRUE(s.readObject(16, tree));
        EXPECT_TRUE(s.readIntSet(15, intSet));
        EXPECT_TRUE(s.readObjectMap(12, objectMap));
        EXPECT_TRUE(s.readInt(1, negative));
        EXPECT_TRUE(s.readUInt(2, unsignedValue));
        EXPECT_TRUE(s.readByte(3, byte));
        EXPECT_TRUE(s.readBool(4, flag));
        EXPECT_TRUE(s.readFloat(5, real));
        EXPECT_TRUE(s.readString(6, text));
        EXPECT_TRUE(s.readStrings(7, vector));
        EXPECT_TRUE(s.readStrings(8, deque));
        EXPECT_TRUE(s.readStrings(9, set));
        EXPECT_TRUE(s.readStringMap(10, stringMap));
        EXPECT_TRUE(s.readObject(11, point));
        EXPECT_TRUE(s.readIntObjectMap(13, intObjectMap));
        EXPECT_TRUE(s.readObjects(14, objects));
    }

    // The Points in intObjectMap are compared through what the pointers hold, since the read
    // creates new objects.
    void expectEqual(const Everything& o) const {
        EXPECT_EQ(negative, o.negative);
        EXPECT_EQ(unsignedValue, o.unsignedValue);
        EXPECT_EQ(byte, o.byte);
        EXPECT_EQ(flag, o.flag);
        EXPECT_EQ(real, o.real);
        EXPECT_EQ(text, o.text);
        EXPECT_EQ(vector, o.vector);
        EXPECT_EQ(deque, o.deque);
        EXPECT_EQ(set, o.set);
        EXPECT_EQ(stringMap, o.stringMap);
        EXPECT_EQ(point, o.point);
        EXPECT_EQ(objectMap, o.objectMap);
        // ASSERT inside a void member stops only this method when the sizes differ.
        ASSERT_EQ(intObjectMap.size(), o.intObjectMap.size());
        for (const auto& [key, value] : o.intObjectMap) {
            ASSERT_TRUE(intObjectMap.count(key));
            EXPECT_EQ(*intObjectMap.at(key), *value);
        }
        EXPECT_EQ(objects, o.objects);
        EXPECT_EQ(intSet, o.intSet);
        EXPECT_EQ(tree.describe(), o.tree.describe());
    }
};

TEST(CSerializerTest, EveryValueKindRoundTripsInAnyReadingOrder) {
    const Everything sample = Everything::sample();
    CSerializer writer;
    sample.write(writer);
    // finish() returns the complete body, the values followed by the directory.
    const CMemory body = writer.finish();
    EXPECT_FALSE(writer.failed());

    CSerializer reader(body, CSerializer::kTrailerTable);
    Everything back;
    back.read(reader);
    EXPECT_FALSE(reader.failed());
    back.expectEqual(sample);
    // The text pins down the tree's shape: root holds a and b, and a holds leaf under the key
    // deep.
    EXPECT_EQ(back.tree.describe(), "root(a:a(deep:leaf())b:b())");
}

TEST(CSerializerTest, FlatModeRoundTripsInWritingOrder) {
    const Everything sample = Everything::sample();
    // true selects flat mode, and the reader below is given true to match.
    CSerializer writer(true);
    sample.write(writer);
    const CMemory body = writer.finish();

    CSerializer reader(body, CSerializer::kTrailerTable, true);
    Everything back;
    // Flat mode has no table to search, so each read takes the next value and the reads must
    // follow the writing order.
    EXPECT_TRUE(reader.readInt(1, back.negative));
    EXPECT_TRUE(reader.readUInt(2, back.unsignedValue));
    EXPECT_TRUE(reader.readByte(3, back.byte));
    EXPECT_TRUE(reader.readBool(4, back.flag));
    EXPECT_TRUE(reader.readFloat(5, back.real));
    EXPECT_TRUE(reader.readString(6, back.text));
    EXPECT_TRUE(reader.readStrings(7, back.vector));
    EXPECT_TRUE(reader.readStrings(8, back.deque));
    EXPECT_TRUE(reader.readStrings(9, back.set));
    EXPECT_TRUE(reader.readStringMap(10, back.stringMap));
    EXPECT_TRUE(reader.readObject(11, back.point));
    EXPECT_TRUE(reader.readObjectMap(12, back.objectMap));
    EXPECT_TRUE(reader.readIntObjectMap(13, back.intObjectMap));
    EXPECT_TRUE(reader.readObjects(14, back.objects));
    EXPECT_TRUE(reader.readIntSet(15, back.intSet));
    EXPECT_TRUE(reader.readObject(16, back.tree));
    EXPECT_FALSE(reader.failed());
    EXPECT_EQ(reader.remaining(), 0u);  // no tables, no directory
    back.expectEqual(sample);
}

TEST(CSerializerTest, MissingFieldsLeaveValuesAsTheyWere) {
    CSerializer writer;
    writer.writeInt(1, 5);
    writer.writeObject(2, Point(1, 1, "old"));
    const CMemory body = writer.finish();

    CSerializer reader(body, CSerializer::kTrailerTable);
    std::int32_t n = 42;
    std::string s = "kept";
    std::vector<std::string> list = {"kept"};
    Point p(9, 9, "kept");
    // Field 99 was never written.
    EXPECT_FALSE(reader.readInt(99, n));
    // Field 3 exists only inside record 2, as Point's label. Ids are looked up in the current
    // record, so the top level has no field 3.
    EXPECT_FALSE(reader.readString(3, s));
    EXPECT_FALSE(reader.readStrings(4, list));
    EXPECT_FALSE(reader.readObject(5, p));
    EXPECT_EQ(n, 42);
    EXPECT_EQ(s, "kept");
    EXPECT_EQ(list, std::vector<std::string>{"kept"});
    EXPECT_EQ(p, Point(9, 9, "kept"));

    // A record that lacks some fields fills only those it has.
    struct Wider : Point {
        std::int32_t extra = 77;
        void deserialize(CSerializer& s) override {
            Point::deserialize(s);
            s.readInt(4, extra);
        }
    } wider;
    // Wider also reads field 4, which record 2 lacks; readObject still succeeds, and extra keeps
    // 77.
    EXPECT_TRUE(reader.readObject(2, wider));
    EXPECT_EQ(wider.label, "old");
    EXPECT_EQ(wider.extra, 77);
    // Missing fields are not damage, so the reader is not marked failed.
    EXPECT_FALSE(reader.failed());
}

TEST(CSerializerTest, TrailerLayoutBytes) {
    CSerializer writer;
    writer.writeInt(5, 7);
    writer.beginRecord(6);
    writer.writeString(1, "ab");
    writer.endRecord();
    const CMemory body = writer.finish();

    // Records are listed in the order they end: the nested one first, and the top level, ended by
    // finish(), last. Offsets count from the start of the body, 58 bytes in all.
    Bytes expected;
    expected.u32(7).str("ab");                           // values: 0..9
    expected.u32(2);                                     // directory at 10: two records
    expected.u32(4).u32(1).u32(1).u32(4);                // nested: start 4, (1 -> 4)
    expected.u32(0).u32(2).u32(5).u32(0).u32(6).u32(4);  // top level last
    expected.u32(10);                                    // directory offset
    EXPECT_EQ(bytesOf(body), expected.v);
}

TEST(CSerializerTest, RecordStartingWhereItsParentStarts) {
    // The first value of the top level is a record, so both start at offset 0; the
    // enclosing one must still be taken as the top level.
    CSerializer writer;
    writer.writeObject(1, Point(1, 2, "first"));
    writer.writeInt(2, 3);
    CSerializer reader(writer.finish(), CSerializer::kTrailerTable);
    Point p;
    std::int32_t n = 0;
    EXPECT_TRUE(reader.readObject(1, p));
    EXPECT_TRUE(reader.readInt(2, n));
    EXPECT_EQ(p, Point(1, 2, "first"));
    EXPECT_EQ(n, 3);
    EXPECT_FALSE(reader.failed());
}

TEST(CSerializerTest, InlineLayoutArchiveIndex) {
    // Top level: one table pair, then the entry count and the entries, each a path and an
    // object record [L][m][pairs][name][offset][size] with positions relative to m.
    Bytes b;
    // The top-level table is a count and then (id, offset) pairs. Offset 12 lies just past this
    // 12-byte table, where the entry count sits.
    b.u32(1).u32(1).u32(12);  // field 1 at 12
    b.u32(2);                 // two entries
    b.str("bg\\a.png");
    const std::size_t lengthAt = b.size();
    // First record: a length placeholder, then m = 3 pairs. The name is at 28 (4 for m plus 3 * 8
    // for the pairs), the offset at 34 after the 6-byte string, and the size at 38.
    b.u32(0).u32(3).u32(1).u32(28).u32(2).u32(34).u32(3).u32(38);
    b.str("pk").u32(1000).u32(64);
    b.byte(0xEE).byte(0xEE);  // extra bytes inside the record are skipped by its length
    // The length counts every byte after the length word: 4 + 24 + 6 + 4 + 4 + 2 = 44.
    b.setU32(lengthAt, static_cast<std::uint32_t>(b.size() - lengthAt - 4));
    b.str("se\\b.ogg");
    const std::size_t secondAt = b.size();
    // The second record has no pairs (m = 0), so it can be read only in order; its length is 4 + 6
    // + 4 + 4 = 18.
    b.u32(0).u32(0).str("pk").u32(2000).u32(128);
    b.setU32(secondAt, static_cast<std::uint32_t>(b.size() - secondAt - 4));

    CSerializer reader(b.memory(), CSerializer::kInlineTable);
    std::uint32_t count = 0;
    // Reads field 1 through the top-level table as the entry count.
    ASSERT_TRUE(reader.readRecordCount(1, count, 4));
    ASSERT_EQ(count, 2u);
    std::vector<std::tuple<std::string, std::uint32_t, std::uint32_t>> entries;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::string path, name;
        std::uint32_t offset = 0, size = 0;
        // Entries are read in order. getString takes the next string, and id 0 in enterRecord and
        // the reads means the next item rather than a table lookup.
        ASSERT_TRUE(reader.getString(path));
        ASSERT_TRUE(reader.enterRecord(0));
        EXPECT_TRUE(reader.readString(0, name));
        EXPECT_TRUE(reader.readUInt(0, offset));
        EXPECT_TRUE(reader.readUInt(0, size));
        if (i == 0) {  // fields are found through the record's own table too
            std::uint32_t again = 0;
            // Field 2 is found through the table at 34, relative to m: the same bytes that were
            // read in order above.
            EXPECT_TRUE(reader.readUInt(2, again));
            EXPECT_EQ(again, 1000u);
            EXPECT_FALSE(reader.hasField(9));
        }
        // After leaving the first record, the next getString has to land on the second path.
        reader.leaveRecord();
        entries.emplace_back(path, offset, size);
    }
    EXPECT_FALSE(reader.failed());
    EXPECT_EQ(entries[0], std::make_tuple(std::string("bg\\a.png"), 1000u, 64u));
    EXPECT_EQ(entries[1], std::make_tuple(std::string("se\\b.ogg"), 2000u, 128u));
}

struct Settings {
    std::int32_t time = 0;
    bool random = false;
};

// Handles Settings held in std::any.
struct SettingsExtension : ISerializerExtension {
    bool serialize(CSerializer& s, const std::any& value) override {
        // std::any_cast on a pointer gives null for any other type, so the extension declines
        // anything that is not a Settings by returning false.
        const auto* v = std::any_cast<Settings>(&value);
        if (!v) return false;
        s.writeInt(10, 1);
        s.writeInt(5, v->time);
        s.writeBool(1, v->random);
        return true;
    }
    bool deserialize(CSerializer& s, std::any& value) override {
        auto* v = std::any_cast<Settings>(&value);
        if (!v) return false;
        s.readInt(5, v->time);
        s.readBool(1, v->random);
        return true;
    }
};

TEST(CSerializerTest, TypeErasedValuesGoThroughExtensions) {
    auto extension = std::make_shared<SettingsExtension>();
    // addExtension is called on the class, not on an object, so the extension is registered for
    // the class as a whole. The test removes it before its value checks, so it does not stay
    // registered for other tests.
    CSerializer::addExtension(extension);
    CSerializer writer;
    writer.writeAny(1, std::any(Settings{250, true}));
    writer.writeAny(2, std::any(3.5));  // nobody knows doubles: an empty record
    writer.writeInt(3, 9);
    CSerializer reader(writer.finish(), CSerializer::kTrailerTable);
    // readAny hands the held value to the extensions, so the std::any must already hold a Settings
    // for the cast in deserialize to match.
    std::any settings = Settings{};
    std::any other = 0.0;
    std::int32_t after = 0;
    EXPECT_TRUE(reader.readAny(1, settings));
    // No extension claims a double, so readAny fails. Field 3, written after the empty record,
    // must still read back.
    EXPECT_FALSE(reader.readAny(2, other));
    EXPECT_TRUE(reader.readInt(3, after));
    CSerializer::removeExtension(extension.get());
    EXPECT_TRUE(CSerializer::extensions().empty());
    EXPECT_EQ(std::any_cast<Settings>(settings).time, 250);
    EXPECT_TRUE(std::any_cast<Settings>(settings).random);
    EXPECT_EQ(after, 9);
}

// ---- Damaged input ----

CMemory sampleBody() {
    CSerializer writer;
    Everything::sample().write(writer);
    return writer.finish();
}

// Reads everything it can and must neither crash nor hang.
void readAll(const CMemory& body, int mode, bool flat = false) {
    CSerializer reader(body, mode, flat);
    Everything e;
    reader.readObject(16, e.tree);
    reader.readIntSet(15, e.intSet);
    reader.readObjectMap(12, e.objectMap);
    reader.readInt(1, e.negative);
    reader.readString(6, e.text);
    reader.readStrings(7, e.vector);
    reader.readStringMap(10, e.stringMap);
    reader.readIntObjectMap(13, e.intObjectMap);
    reader.readObjects(14, e.objects);
}

TEST(CSerializerDamageTest, TruncatedBodiesFailCleanly) {
    const CMemory body = sampleBody();
    // Every prefix is read in the trailer, inline and flat layouts, although it was written in the
    // trailer layout, so each reader meets bytes it does not expect.
    for (std::size_t n = 0; n < body.size(); ++n) {
        const CMemory part = CMemory::copyOf(body.data(), n);
        readAll(part, CSerializer::kTrailerTable);
        readAll(part, CSerializer::kInlineTable);
        readAll(part, CSerializer::kTrailerTable, true);
    }
    // Cut before the trailer: the directory offset read is garbage.
    CSerializer reader(CMemory(body, 0, body.size() - 2), CSerializer::kTrailerTable);
    // The failure is found when the reader is built, before any field is asked for.
    EXPECT_TRUE(reader.failed());
    std::int32_t n = 5;
    EXPECT_FALSE(reader.readInt(1, n));
    EXPECT_EQ(n, 5);
}

TEST(CSerializerDamageTest, WrongDirectoryOffset) {
    CSerializer writer;
    writer.writeInt(1, 5);
    const CMemory good = writer.finish();
    // An offset past the end, or equal to the size, leaves no room for a directory. size - 5
    // points at the last pair's final byte, so the count read from there runs into the trailer.
    for (std::uint32_t offset : {0xFFFFFFFFu, static_cast<std::uint32_t>(good.size()),
                                 static_cast<std::uint32_t>(good.size() - 5)}) {
        Bytes b;
        b.v = bytesOf(good);
        b.setU32(b.size() - 4, offset);
        CSerializer reader(b.memory(), CSerializer::kTrailerTable);
        std::int32_t n = 42;
        reader.readInt(1, n);
        Point p(1, 1, "kept");
        EXPECT_FALSE(reader.readObject(0, p));  // no record to enter, not even in order
        EXPECT_TRUE(reader.failed()) << offset;
        EXPECT_EQ(n, 42) << offset;
        EXPECT_EQ(p, Point(1, 1, "kept"));
    }
}

TEST(CSerializerDamageTest, HugeCountsAndLengthsAreRejected) {
    struct Case {
        const char* what;
        Bytes values;
    };
    std::vector<Case> cases(5);
    cases[0] = {"string length", {}};
    // A length of 0xFFFFFFF0 with only four bytes after it.
    cases[0].values.u32(0xFFFFFFF0u).u32(0);
    cases[1] = {"string count", {}};
    // A count of 0x7FFFFFFF followed by a single string.
    cases[1].values.u32(0x7FFFFFFFu).str("only one");
    cases[2] = {"map count", {}};
    // A map count with no entries following it.
    cases[2].values.u32(0xFFFFFFFFu);
    cases[3] = {"record count beyond the directory", {}};
    // Three records are asked for, but the directory lists only the top level.
    cases[3].values.u32(3);
    cases[4] = {"int set count", {}};
    // A count of 1000 followed by a single int.
    cases[4].values.u32(1000).u32(1);
    for (const Case& c : cases) {
        // One top-level record with field 1 at offset 0.
        Bytes b = c.values;
        const auto directory = static_cast<std::uint32_t>(b.size());
        // The directory: count 1, start 0, one field, the pair (1, 0), then the offset word
        // pointing back at the count.
        b.u32(1).u32(0).u32(1).u32(1).u32(0).u32(directory);
        const CMemory body = b.memory();

        CSerializer reader(body, CSerializer::kTrailerTable);
        EXPECT_FALSE(reader.failed()) << c.what;  // the directory itself is sound
        std::string s = "kept";
        std::vector<std::string> list = {"kept"};
        std::map<std::string, std::string> map = {{"kept", "1"}};
        std::list<Point> objects = {Point(1, 1, "kept")};
        std::unordered_set<std::int32_t> set = {77};
        // The case's index, taken from its address in the vector.
        switch (&c - cases.data()) {
            case 0:
                EXPECT_FALSE(reader.readString(1, s));
                break;
            case 1:
                EXPECT_FALSE(reader.readStrings(1, list));
                break;
            case 2:
                EXPECT_FALSE(reader.readStringMap(1, map));
                break;
            case 3:
                EXPECT_FALSE(reader.readObjects(1, objects));
                break;
            case 4:
                EXPECT_FALSE(reader.readIntSet(1, set));
                break;
        }
        // Each oversized count or length is refused before anything is stored, and marks the
        // reader failed; the checks below require every target unchanged.
        EXPECT_TRUE(reader.failed()) << c.what;
        EXPECT_EQ(s, "kept");
        EXPECT_EQ(list, std::vector<std::string>{"kept"});
        EXPECT_EQ(map.size(), 1u);
        EXPECT_EQ(objects.size(), 1u);
        EXPECT_EQ(set, std::unordered_set<std::int32_t>{77});
    }
}

TEST(CSerializerDamageTest, HugeDirectoryCountsAreRejected) {
    // Record count, then field count, far beyond what the directory bytes could hold.
    Bytes records;
    // The trailing word puts the directory at offset 0, so 0x10000000 records are claimed within
    // 16 bytes.
    records.u32(0x10000000u).u32(0).u32(0).u32(0);
    Bytes fields;
    // One record whose field count claims 0x20000000 pairs at 8 bytes each.
    fields.u32(1).u32(0).u32(0x20000000u).u32(0);
    for (const Bytes* b : {&records, &fields}) {
        Bytes body = *b;
        body.u32(0);
        CSerializer reader(body.memory(), CSerializer::kTrailerTable);
        // Both are refused as soon as the reader is built.
        EXPECT_TRUE(reader.failed());
        std::int32_t n = 1;
        EXPECT_FALSE(reader.readInt(1, n));
    }
    // A field or a record outside the data is dropped.
    Bytes outside;
    outside.u32(5);
    // Field 1 at 0 holds 5, while field 2 at 400 lies past the 4 value bytes. Only that pair is
    // dropped: the reader is marked failed, yet field 1 stays readable.
    outside.u32(1).u32(0).u32(2).u32(1).u32(0).u32(2).u32(400).u32(4);
    CSerializer reader(outside.memory(), CSerializer::kTrailerTable);
    EXPECT_TRUE(reader.failed());
    std::int32_t n = 0;
    EXPECT_TRUE(reader.readInt(1, n));
    EXPECT_EQ(n, 5);
    EXPECT_FALSE(reader.readInt(2, n));
}

TEST(CSerializerDamageTest, RecordsAreNeverEnteredTwice) {
    // A node whose child field points at the node's own start: entering it again would
    // loop for ever. The only other record is taken once; then entering fails.
    Bytes b;
    b.str("n").u32(1);  // name at 0, child map count 1 at 5
    b.str("k");         // key at 9, the child record would start at 14
    const auto directory = static_cast<std::uint32_t>(b.size());
    // Two records, both starting at 0 with the name at 0 and the map at 5; the one listed last is
    // the top level.
    b.u32(2);
    b.u32(0).u32(2).u32(1).u32(0).u32(2).u32(5);  // top level: a node itself
    b.u32(0).u32(2).u32(1).u32(0).u32(2).u32(5);  // a record at the same start
    b.u32(directory);
    CSerializer reader(b.memory(), CSerializer::kTrailerTable);
    Node node;
    // deserialize must return rather than recurse through the map, and the reader must end up
    // marked failed.
    node.deserialize(reader);
    EXPECT_TRUE(reader.failed());
}

TEST(CSerializerDamageTest, DeepNestingStopsAtTheDepthLimit) {
    // Inline layout: 1000 records each holding the next as its field 2 (a one-entry map).
    const int depth = 1000;
    Bytes b;
    b.u32(1).u32(1).u32(12).u32(1);  // top level: field 1 -> the map at 12, count 1
    std::vector<std::size_t> lengths;
    for (int i = 0; i < depth; ++i) {
        b.str("k");
        lengths.push_back(b.size());
        // Each record holds a length placeholder, m = 1 pair, and field 2 at 12 relative to m,
        // just past m and the pair, where that field's count of 1 sits.
        b.u32(0).u32(1).u32(2).u32(12).u32(1);  // m = 1: field 2 at +12, count 1
    }
    // Each length runs from just past its own word to the end of the bytes, so every record
    // contains all the deeper ones.
    for (int i = depth - 1; i >= 0; --i)
        b.setU32(lengths[i], static_cast<std::uint32_t>(b.size() - lengths[i] - 4));
    CSerializer reader(b.memory(), CSerializer::kInlineTable);
    std::map<std::string, std::shared_ptr<Node>> nodes;
    // Node::deserialize looks for field 1, which no record here has, then recurses through field
    // 2. The reader must stop at its depth limit and mark itself failed rather than descend 1000
    // levels.
    reader.readObjectMap(1, nodes);
    EXPECT_TRUE(reader.failed());
}

}  // namespace
}  // namespace velmira
