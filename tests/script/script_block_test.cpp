/*
 * Checks CScriptBlock construction, attribute lookup and serialization through CSerializer, in
 * both normal and flat mode. It also covers reading older text records and damaged records.
 * Records are produced with writer.finish() and read back with kTrailerTable, and reader.failed()
 * reports damage.
 */
#include "script/script_block.h"

#include <gtest/gtest.h>

#include "block_printer.h"

#include "save/serializer.h"

namespace velmira {
namespace {

// Uses the (name, key, value, line) constructor and adds the hidden index key, whose first byte is
// 0x0b, so ordering and round trips cover it.
CScriptBlock sample() {
    CScriptBlock block("lyc", "id", "bg", 12);
    block.setAttribute("file", "room");
    block.setAttribute("\x0bindex", "7");
    return block;
}

// The reader must use the same flat setting as the writer; a read that sets failed() fails the
// test.
CScriptBlock roundTrip(const CScriptBlock& block, bool flat) {
    CSerializer writer(flat);
    block.serialize(writer);
    const CMemory body = writer.finish();
    CSerializer reader(body, CSerializer::kTrailerTable, flat);
    CScriptBlock back;
    back.deserialize(reader);
    EXPECT_FALSE(reader.failed());
    return back;
}

TEST(ScriptBlock, ConstructorsAndAttributeReads) {
    const CScriptBlock block = sample();
    EXPECT_EQ(block.name, "lyc");
    EXPECT_EQ(block.line, 12);
    EXPECT_EQ(block.attribute("id"), "bg");
    EXPECT_EQ(block.attribute("missing"), "");
    EXPECT_FALSE(block.hasAttribute("missing"));
    EXPECT_EQ(CScriptBlock("@").line, 0);
    // Keys are ordered bytewise: the hidden index sorts first.
    EXPECT_EQ(block.attributes.begin()->first, "\x0bindex");
}

TEST(ScriptBlock, SerializesInBothModes) {
    for (const bool flat : {false, true}) {
        SCOPED_TRACE(flat);
        EXPECT_EQ(roundTrip(sample(), flat), sample());
    }
    // Flat mode: line, name, count, then the pairs.
    CSerializer writer(true);
    CScriptBlock("a", "k", "v", -3).serialize(writer);
    const CMemory body = writer.finish();
    // These are the exact bytes for line -3, name "a" and the single pair k=v. The size is checked
    // first so that a length mismatch is reported on its own.
    const std::string expected("\xfd\xff\xff\xff\x01\0\0\0a\x01\0\0\0\x01\0\0\0k\x01\0\0\0v", 23);
    ASSERT_EQ(body.size(), expected.size());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(body.data()), body.size()), expected);
}

// In these records field 2 is the line and field 3 the string, and field 1 chooses the kind. Kind
// 0 gives a print tag with that string as data; kind 1 gives a tag named by the string.
TEST(ScriptBlock, OldTextRecordsBecomePrintTags) {
    const auto read = [](std::int32_t kind) {
        CSerializer writer;
        writer.writeInt(1, kind);
        writer.writeInt(2, 4);
        writer.writeString(3, "Hello");
        const CMemory body = writer.finish();
        CSerializer reader(body, CSerializer::kTrailerTable);
        CScriptBlock block;
        block.deserialize(reader);
        return block;
    };
    EXPECT_EQ(read(0), CScriptBlock("print", "data", "Hello", 4));
    EXPECT_EQ(read(1), CScriptBlock("Hello", 4));
}

// A count of one million attributes cannot fit in the record, so reading fails. Name and line were
// already taken from fields 2 and 3, while the attributes from sample() stay as they were.
TEST(ScriptBlock, DamagedRecordLeavesFieldsAsTheyWere) {
    CSerializer writer;
    writer.writeInt(2, 9);
    writer.writeString(3, "jump");
    writer.writeUInt(4, 1000000);  // a count the record cannot hold
    const CMemory body = writer.finish();
    CSerializer reader(body, CSerializer::kTrailerTable);
    CScriptBlock block = sample();
    block.deserialize(reader);
    EXPECT_TRUE(reader.failed());
    EXPECT_EQ(block.name, "jump");
    EXPECT_EQ(block.line, 9);
    EXPECT_EQ(block.attributes, sample().attributes);
}

}  // namespace
}  // namespace velmira
