/*
 * Tests CMemory, a view onto a shared byte array, and CBinaryStream, which gathers writes into a
 * list of chunks and on finish() yields one CMemory that is then read back by position. A new
 * chunk takes the largest of twice the previous chunk, the bytes still left in the write, and a
 * minimum that defaults to 1024 (a 200-byte first write gets a 1024 chunk). finish() trims the
 * last chunk to its used length. A read that cannot be filled in full copies nothing and leaves
 * the position where it was.
 */
#include "fs/binary_stream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <vector>

#include "fs/memory.h"

namespace velmira {
namespace {

// Copies the viewed range into a vector so gtest can compare it with expected bytes and print any
// difference.
std::vector<std::uint8_t> bytesOf(const CMemory& m) {
    return std::vector<std::uint8_t>(m.data(), m.data() + m.size());
}

// The i/256 term shifts each block of 256, so the bytes do not repeat every 256: v[0] is 0 but
// v[256] is 1793 mod 256 = 1, which catches chunks copied to the wrong offset.
std::vector<std::uint8_t> pattern(std::size_t n) {
    std::vector<std::uint8_t> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
    return v;
}

TEST(CMemoryTest, SharesTheArrayAndClampsViews) {
    CMemory whole(16);
    std::iota(whole.data(), whole.data() + 16, std::uint8_t{0});
    const CMemory part(whole, 10, 100);  // clamped to the 6 bytes that exist
    EXPECT_EQ(part.size(), 6u);
    EXPECT_EQ(part.data()[0], 10);
    whole.data()[10] = 99;
    EXPECT_EQ(part.data()[0], 99);  // same array
    // Two owners, whole and part, show that the sub-view shares the array instead of copying it.
    EXPECT_EQ(whole.array().use_count(), 2);

    // An offset past the 16-byte array gives an empty view rather than an error.
    const CMemory beyond(whole.array(), 40, 4);
    EXPECT_EQ(beyond.size(), 0u);
    EXPECT_EQ(CMemory().data(), nullptr);
    EXPECT_EQ(CMemory().size(), 0u);
}

TEST(CBinaryStreamTest, OneLargeWriteUsesOneChunkOfItsSize) {
    CBinaryStream stream;
    const auto data = pattern(3000);
    stream.write(data.data(), data.size());
    // 3000 is larger than the 1024 minimum and there is no previous chunk to double, so the
    // remainder decides the size.
    EXPECT_EQ(stream.chunkSizes(), (std::vector<std::size_t>{3000}));
    EXPECT_EQ(stream.position(), 3000u);
    const CMemory out = stream.finish();
    EXPECT_EQ(out.size(), 3000u);
    EXPECT_EQ(bytesOf(out), data);
}

TEST(CBinaryStreamTest, SmallWritesGrowChunksByDoubling) {
    CBinaryStream stream;
    const auto data = pattern(2000);
    for (int i = 0; i < 10; ++i)
        stream.write(data.data() + i * 200, 200);
    // Five writes fill 1000 of the first 1024 bytes; the sixth puts 24 there, then opens max(2048,
    // 176, 1024) = 2048. After finish, 2000 - 1024 = 976 bytes of the second chunk are used.
    EXPECT_EQ(stream.chunkSizes(), (std::vector<std::size_t>{1024, 2048}));
    const CMemory out = stream.finish();
    EXPECT_EQ(out.size(), 2000u);
    EXPECT_EQ(bytesOf(out), data);
    // The last chunk is cut to its used length.
    EXPECT_EQ(stream.chunkSizes(), (std::vector<std::size_t>{1024, 976}));
}

TEST(CBinaryStreamTest, ChunkSizeIsTheLargestOfDoubleRemainderAndMinimum) {
    CBinaryStream stream(100);
    const auto data = pattern(1000);
    stream.write(data.data(), 60);         // new chunk: max(0, 60, 100) = 100
    stream.write(data.data() + 60, 540);   // fills 40, then max(200, 500, 100) = 500
    stream.write(data.data() + 600, 400);  // max(1000, 400, 100) = 1000
    EXPECT_EQ(stream.chunkSizes(), (std::vector<std::size_t>{100, 500, 1000}));
    EXPECT_EQ(bytesOf(stream.finish()), data);
}

TEST(CBinaryStreamTest, FinishOfNothingIsEmpty) {
    CBinaryStream stream;
    // With nothing written, finish gives a zero-size buffer, and a read from it leaves the
    // destination byte untouched.
    EXPECT_EQ(stream.finish().size(), 0u);
    std::uint8_t b = 5;
    EXPECT_EQ(stream.readBytes(&b, 1), 0u);
    EXPECT_EQ(b, 5);
}

TEST(CBinaryStreamTest, ReadingPastTheEndCopiesNothingAndStays) {
    CBinaryStream stream;
    const std::uint8_t data[] = {1, 2, 3, 4, 5, 6};
    // attach makes the given buffer the read source and sets the position to 0.
    stream.attach(CMemory::copyOf(data, sizeof data));
    EXPECT_EQ(stream.position(), 0u);

    std::uint8_t dest[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    EXPECT_EQ(stream.readBytes(dest, 4), 4u);
    EXPECT_EQ(stream.position(), 4u);
    EXPECT_EQ(dest[3], 4);

    // The 7s show that the refused read wrote nothing into its destination.
    std::uint8_t more[4] = {7, 7, 7, 7};
    EXPECT_EQ(stream.readBytes(more, 3), 0u);  // only 2 left
    EXPECT_EQ(stream.position(), 4u);
    EXPECT_EQ(more[0], 7);
    EXPECT_EQ(more[2], 7);

    EXPECT_EQ(stream.readBytes(more, 2), 2u);  // exactly to the end
    EXPECT_EQ(more[1], 6);

    stream.setPosition(100);  // beyond the buffer: nothing is read
    EXPECT_EQ(stream.readBytes(more, 1), 0u);
    EXPECT_EQ(stream.position(), 100u);

    // reset drops the attached buffer as well as the position.
    stream.reset();
    EXPECT_EQ(stream.position(), 0u);
    EXPECT_EQ(stream.buffer().size(), 0u);
    EXPECT_EQ(stream.readBytes(more, 1), 0u);
}

TEST(CBinaryStreamTest, FinishedBufferIsReadBack) {
    CBinaryStream stream;
    const auto data = pattern(1500);
    // The 7-byte writes do not divide 1024, so one write is split across the chunk boundary; 1500
    // = 214 * 7 + 2, so the last write is 2 bytes.
    for (std::size_t i = 0; i < data.size(); i += 7)
        stream.write(data.data() + i, std::min<std::size_t>(7, data.size() - i));
    stream.finish();
    // Bytes 1020 to 1029 span the boundary at 1024 between the two chunks; finish joins them into
    // one contiguous buffer.
    stream.setPosition(1020);
    std::vector<std::uint8_t> back(10);
    ASSERT_EQ(stream.readBytes(back.data(), 10), 10u);  // across the chunk seam
    EXPECT_EQ(back, std::vector<std::uint8_t>(data.begin() + 1020, data.begin() + 1030));
}

}  // namespace
}  // namespace velmira
