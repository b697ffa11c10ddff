/*
 * Implements the tagged-field serializer. A writer appends values to a byte stream while a stack
 * of frames collects each record's (identifier, position) pairs, and finish() appends the trailer
 * directory built from the closed frames. A reader first parses either the trailer directory or
 * the inline top-level table. It then walks a stack of frames as records are entered and left,
 * finding fields by binary search in tables sorted by identifier. Every read is checked against
 * the current data end and drawn from a byte budget set at construction; damage sets failed_
 * rather than throwing. Extensions live in one process-wide list shared by every instance.
 */
#include "save/serializer.h"

#include <algorithm>
#include <bit>
#include <limits>

namespace velmira {

ISerializable::~ISerializable() = default;
ISerializerExtension::~ISerializerExtension() = default;

namespace {

// Bounds positions and lengths that must fit the format's 32-bit words.
constexpr std::size_t kU32Max = std::numeric_limits<std::uint32_t>::max();

// Decodes little-endian regardless of host byte order. The caller must ensure that four bytes are
// readable at p.
std::uint32_t loadU32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Sorts a field table by identifier and keeps the last entry of each identifier, as a
// table filled in writing order would.
void normaliseFields(std::vector<std::pair<std::uint32_t, std::uint32_t>>& fields) {
    // The stable sort keeps entries of equal identifier in their original order, so the loop keeps
    // the one written or listed last. Example: [(3,40),(1,8),(3,12)] sorts to
    // [(1,8),(3,40),(3,12)] and becomes [(1,8),(3,12)].
    std::stable_sort(fields.begin(), fields.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::size_t out = 0;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        // An entry whose successor has the same identifier is dropped, so only the last of each
        // run is copied down.
        if (i + 1 < fields.size() && fields[i + 1].first == fields[i].first) continue;
        fields[out++] = fields[i];
    }
    fields.resize(out);
}

std::vector<std::shared_ptr<ISerializerExtension>>& extensionList() {
    // A function-local static is created on its first call, and the same list serves every
    // serializer.
    static std::vector<std::shared_ptr<ISerializerExtension>> list;
    return list;
}

}  // namespace

// ---- Construction ----

CSerializer::CSerializer(bool flat, std::size_t minimumChunkSize)
    : stream_(minimumChunkSize), flat_(flat) {
    // The top-level frame is opened first, so finish() closes it last, and it becomes the last
    // entry in the directory.
    if (!flat_) stack_.push_back(Frame{});
}

CSerializer::CSerializer(const CMemory& body, int readMode, bool flat)
    : reading_(true),
      flat_(flat),
      readMode_(readMode),
      readBudget_(body.size() * kReadBudgetFactor + kReadAllowance),
      body_(body) {
    stream_.attach(body);
    // A flat reader has no tables: one frame spans the whole body, and values are read in order.
    if (flat_) {
        Frame top;
        top.end = body.size();
        stack_.push_back(std::move(top));
        return;
    }
    if (readMode_ == kInlineTable)
        parseInlineTopLevel(body);
    else
        parseTrailerDirectory(body);
}

CSerializer::~CSerializer() = default;

// The body is read back to front. The last 4 bytes give the directory offset D; at D come the
// record count, then per record its start, its field count and the pairs. Fields and records
// pointing past D are dropped with failed_ set. fail() leaves an empty top frame, so later reads
// find no fields.
void CSerializer::parseTrailerDirectory(const CMemory& body) {
    const std::uint8_t* bytes = body.data();
    const std::size_t size = body.size();
    Frame top;  // stays empty (nothing readable) when the directory is unusable
    dataEnd_ = 0;
    stream_.setPosition(0);
    auto fail = [&] {
        failed_ = true;
        records_.clear();
        stack_.push_back(std::move(top));
    };
    // At least the directory offset and a record count (4 + 4 bytes) are needed.
    if (size < 8) return fail();
    const std::size_t directory = loadU32(bytes + size - 4);
    const std::size_t directoryEnd = size - 4;
    // The directory must lie before the offset word, with room for its count. Example: in a
    // 100-byte body directoryEnd is 96, so D may be at most 92.
    if (directory > directoryEnd || directoryEnd - directory < 4) return fail();
    const std::size_t count = loadU32(bytes + directory);
    std::size_t at = directory + 4;
    // Each record entry takes at least 8 bytes, so a count the directory cannot hold is rejected
    // before reserve() allocates. Example: 20 bytes left allow at most 2 records.
    if (count > (directoryEnd - at) / 8) return fail();
    records_.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        // A listing cut short ends the loop, but the records parsed so far are kept.
        if (directoryEnd - at < 8) {
            failed_ = true;
            break;
        }
        Record record;
        record.start = loadU32(bytes + at);
        const std::size_t fieldCount = loadU32(bytes + at + 4);
        at += 8;
        if (fieldCount > (directoryEnd - at) / 8) {
            failed_ = true;
            break;
        }
        record.fields.reserve(fieldCount);
        for (std::size_t f = 0; f < fieldCount; ++f, at += 8) {
            const std::uint32_t id = loadU32(bytes + at);
            const std::uint32_t offset = loadU32(bytes + at + 4);
            if (offset > directory) {
                failed_ = true;  // a field outside the data: dropped
                continue;
            }
            record.fields.emplace_back(id, offset);
        }
        // The record is dropped only after its pairs were consumed, so `at` stays in step for the
        // next record.
        if (record.start > directory) {
            failed_ = true;  // a record outside the data: dropped
            continue;
        }
        normaliseFields(record.fields);
        record.directoryIndex = i;
        records_.push_back(std::move(record));
    }
    // Nothing usable survived, so the whole body reads as empty.
    if (records_.empty()) return fail();
    // Start order; of records starting at the same place the enclosing one was closed
    // later, so it comes first (the top level, closed last, always leads).
    std::sort(records_.begin(), records_.end(), [](const Record& a, const Record& b) {
        if (a.start != b.start) return a.start < b.start;
        return a.directoryIndex > b.directoryIndex;
    });
    dataEnd_ = directory;
    // The extra slot, index records_.size(), stands for "no free record". findFree() ends there
    // once every later record has been entered.
    nextFree_.resize(records_.size() + 1);
    for (std::size_t i = 0; i < nextFree_.size(); ++i)
        nextFree_[i] = i;
    // Links the top level to record 1, so findFree() never hands it out for a nested record.
    nextFree_[0] = 1;  // the top level is current
    nextRecord_ = 1;
    // Counts the nested records not yet entered, for recordsAvailable().
    recordsLeft_ = records_.size() - 1;
    top.start = records_[0].start;
    // Records carry no length in this layout, so every frame may read up to the directory.
    top.end = dataEnd_;
    top.furthest = top.start;
    top.recordIndex = 0;
    stack_.push_back(std::move(top));
    stream_.setPosition(records_[0].start);
}

// The top-level table is a pair count and then the pairs, starting at offset 0. Positions are
// absolute within the body.
void CSerializer::parseInlineTopLevel(const CMemory& body) {
    const std::uint8_t* bytes = body.data();
    const std::size_t size = body.size();
    Frame top;
    stream_.setPosition(0);
    if (size < 4) {
        failed_ = true;
        stack_.push_back(std::move(top));
        return;
    }
    const std::size_t count = loadU32(bytes);
    // Each pair takes 8 bytes. Example: a 100-byte body can list at most (100 - 4) / 8 = 12 pairs.
    if (count > (size - 4) / 8) {
        failed_ = true;
        stack_.push_back(std::move(top));
        return;
    }
    top.end = size;
    top.fields.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t id = loadU32(bytes + 4 + i * 8);
        const std::uint32_t offset = loadU32(bytes + 8 + i * 8);
        if (offset > size) {
            failed_ = true;
            continue;
        }
        top.fields.emplace_back(id, offset);
    }
    normaliseFields(top.fields);
    // Data begins right after the table. Example: 3 pairs give 4 + 24 = 28.
    top.furthest = 4 + count * 8;
    stack_.push_back(std::move(top));
    stream_.setPosition(4 + count * 8);
}

// ---- Extensions ----

void CSerializer::addExtension(std::shared_ptr<ISerializerExtension> extension) {
    // A null extension is ignored.
    if (extension) extensionList().push_back(std::move(extension));
}

// Removes by pointer identity, every matching entry.
void CSerializer::removeExtension(const ISerializerExtension* extension) {
    auto& list = extensionList();
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const auto& e) { return e.get() == extension; }),
               list.end());
}

const std::vector<std::shared_ptr<ISerializerExtension>>& CSerializer::extensions() {
    return extensionList();
}

// ---- Writing ----

void CSerializer::writeRaw(const void* bytes, std::size_t count) {
    // Writing on a reader or after finish() is misuse: it is flagged and nothing is written.
    if (reading_ || finished_) {
        failed_ = true;
        return;
    }
    stream_.write(bytes, count);
}

void CSerializer::writeU32(std::uint32_t value) {
    // Little-endian, the mirror of loadU32().
    const std::uint8_t bytes[4] = {
        static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
        static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
    writeRaw(bytes, 4);
}

void CSerializer::beginField(std::uint32_t id) {
    // For identifier 0, flat mode or a reader, no table entry is made, and the value is found only
    // by its position.
    if (reading_ || finished_ || flat_ || id == 0 || stack_.empty()) return;
    // A position beyond 32 bits cannot be stored in the table, so the field is left out and the
    // write is flagged.
    if (stream_.position() > kU32Max) {
        failed_ = true;
        return;
    }
    stack_.back().fields.emplace_back(id, static_cast<std::uint32_t>(stream_.position()));
}

void CSerializer::beginRecord(std::uint32_t id) {
    beginField(id);
    if (reading_ || finished_ || flat_) return;
    Frame frame;
    // The frame starts where the record's first value will land. The frame is pushed even for
    // identifier 0, so records in containers get directory entries.
    frame.start = stream_.position();
    stack_.push_back(std::move(frame));
}

void CSerializer::closeRecord() {
    // Moves the innermost frame to closed_. The caller must ensure the stack is not empty.
    closed_.push_back(std::move(stack_.back()));
    stack_.pop_back();
}

void CSerializer::endRecord() {
    if (reading_ || finished_ || flat_) return;
    // The top level must stay open until finish().
    if (stack_.size() <= 1) {
        failed_ = true;  // more records ended than begun
        return;
    }
    closeRecord();
}

CMemory CSerializer::finish() {
    // A reader, or a second call, returns the stored body unchanged.
    if (reading_ || finished_) return body_;
    if (!flat_) {
        // Closing innermost first keeps closed_ in the innermost-first order the directory
        // promises.
        if (stack_.size() > 1) failed_ = true;  // records left open are closed here
        while (!stack_.empty())
            closeRecord();
        // The directory offset equals the end of the data, which readers use as dataEnd_.
        const std::size_t directory = stream_.position();
        if (directory > kU32Max) failed_ = true;
        writeU32(static_cast<std::uint32_t>(closed_.size()));
        for (Frame& record : closed_) {
            // A field written twice keeps the position written later.
            normaliseFields(record.fields);
            writeU32(static_cast<std::uint32_t>(record.start));
            writeU32(static_cast<std::uint32_t>(record.fields.size()));
            for (const auto& [id, offset] : record.fields) {
                writeU32(id);
                writeU32(offset);
            }
        }
        writeU32(static_cast<std::uint32_t>(directory));
        closed_.clear();
    }
    finished_ = true;
    // The body is kept so that a repeated finish() returns the same bytes.
    body_ = stream_.finish();
    return body_;
}

void CSerializer::writeInt(std::uint32_t id, std::int32_t value) {
    // Stored as the two's-complement bits; readInt() casts back.
    writeUInt(id, static_cast<std::uint32_t>(value));
}

void CSerializer::writeUInt(std::uint32_t id, std::uint32_t value) {
    beginField(id);
    writeU32(value);
}

void CSerializer::writeByte(std::uint32_t id, std::uint8_t value) {
    beginField(id);
    writeRaw(&value, 1);
}

void CSerializer::writeFloat(std::uint32_t id, float value) {
    // bit_cast keeps the exact bits, including NaN payloads.
    writeUInt(id, std::bit_cast<std::uint32_t>(value));
}

void CSerializer::writeString(std::uint32_t id, std::string_view value) {
    beginField(id);
    // A string too long for the length word is written empty and flagged, so the stream stays
    // parseable.
    if (value.size() > kU32Max) {
        failed_ = true;
        value = {};
    }
    writeU32(static_cast<std::uint32_t>(value.size()));
    writeRaw(value.data(), value.size());
}

void CSerializer::writeObject(std::uint32_t id, const ISerializable& object) {
    beginRecord(id);
    object.serialize(*this);
    endRecord();
}

void CSerializer::writeAny(std::uint32_t id, const std::any& value) {
    beginRecord(id);
    // A copy of the list, so an extension may register others without upsetting the loop.
    const auto list = extensionList();
    for (const auto& extension : list)
        if (extension->serialize(*this, value)) break;
    endRecord();
}

// ---- Reading ----

std::size_t CSerializer::limit() const {
    if (stack_.empty()) return 0;
    // Trailer-layout records have no end of their own, so each reads up to the directory start.
    if (!flat_ && readMode_ == kTrailerTable) return dataEnd_;
    return stack_.back().end;
}

std::size_t CSerializer::remaining() const {
    const std::size_t end = limit();
    const std::size_t pos = stream_.position();
    return pos < end ? end - pos : 0;
}

std::size_t CSerializer::recordsAvailable() const {
    if (!reading_) return 0;
    // Once the depth limit is reached, enterRecord() would fail, so nothing more counts as
    // available.
    if (stack_.size() >= kMaxRecordDepth) return 0;
    if (flat_) return remaining();
    if (readMode_ == kInlineTable) return remaining() / 8;  // at least L and the pair count
    return recordsLeft_;
}

const std::vector<CSerializer::Field>& CSerializer::fieldsOf(const Frame& frame) const {
    // Trailer frames use the directory's table; writer and inline frames own theirs.
    if (frame.recordIndex >= 0) return records_[static_cast<std::size_t>(frame.recordIndex)].fields;
    return frame.fields;
}

bool CSerializer::readRaw(void* dest, std::size_t count) {
    if (!reading_ || stack_.empty()) return false;
    // The bounds check comes before the budget is charged.
    if (count > remaining()) {
        failed_ = true;
        return false;
    }
    if (!charge(count) || stream_.readBytes(dest, count) != count) {
        failed_ = true;
        return false;
    }
    Frame& frame = stack_.back();
    // leaveRecord() resumes reading after this furthest position.
    frame.furthest = std::max(frame.furthest, stream_.position());
    return true;
}

bool CSerializer::hasField(std::uint32_t id) const {
    if (!reading_ || stack_.empty()) return false;
    if (flat_ || id == 0) return true;
    const auto& fields = fieldsOf(stack_.back());
    // The binary search relies on the table having been normalised into identifier order.
    return std::binary_search(fields.begin(), fields.end(), Field{id, 0},
                              [](const Field& a, const Field& b) { return a.first < b.first; });
}

bool CSerializer::seekField(std::uint32_t id) {
    if (!reading_ || stack_.empty()) return false;
    if (flat_ || id == 0) return true;
    const auto& fields = fieldsOf(stack_.back());
    const auto it =
        std::lower_bound(fields.begin(), fields.end(), Field{id, 0},
                         [](const Field& a, const Field& b) { return a.first < b.first; });
    // A missing field leaves the position where it was.
    if (it == fields.end() || it->first != id) return false;
    stream_.setPosition(it->second);
    return true;
}

bool CSerializer::enterRecord(std::uint32_t id) {
    if (!reading_ || stack_.empty()) return false;
    if (stack_.size() >= kMaxRecordDepth) {
        failed_ = true;
        return false;
    }
    if (!seekField(id)) return false;
    // Each entry costs budget even if the record reads nothing, so repeated entries of empty
    // records still use it up.
    if (!charge(kRecordCost)) return false;
    if (flat_) {
        Frame frame;
        frame.start = frame.furthest = stream_.position();
        // A flat nested record shares its enclosing record's end.
        frame.end = stack_.back().end;
        stack_.push_back(std::move(frame));
        return true;
    }
    return readMode_ == kInlineTable ? enterInlineRecord() : enterTrailerRecord();
}

// Finds, by union-find with path compression, the first record at or after index that was not
// entered yet, or records_.size() when there is none. Example: with records 0 to 2 of 4 entered,
// nextFree_ = [1,2,3,3,4]; findFree(0) follows 0, 1, 2, 3, returns 3, and points slots 0 to 2
// straight at 3.
std::size_t CSerializer::findFree(std::size_t index) {
    std::size_t root = index;
    while (nextFree_[root] != root)
        root = nextFree_[root];
    while (nextFree_[index] != root) {
        const std::size_t next = nextFree_[index];
        nextFree_[index] = root;
        index = next;
    }
    return root;
}

bool CSerializer::charge(std::size_t bytes) {
    // Overspending zeroes the budget, so every later read also fails.
    if (bytes > readBudget_) {
        failed_ = true;
        readBudget_ = 0;
        return false;
    }
    readBudget_ -= bytes;
    return true;
}

bool CSerializer::enterTrailerRecord() {
    // The record written here starts exactly at the position. A reader out of step with the
    // writer falls back to the next record in start order. Every record is entered at most
    // once, so records can neither nest in a cycle nor be read over and over.
    if (records_.empty()) {
        failed_ = true;  // no usable directory
        return false;
    }
    const std::size_t pos = stream_.position();
    const auto it = std::lower_bound(records_.begin(), records_.end(), pos,
                                     [](const Record& r, std::size_t p) { return r.start < p; });
    // Takes the first not-yet-entered record at or after the position. A match needs it to start
    // exactly there.
    std::size_t index = findFree(static_cast<std::size_t>(it - records_.begin()));
    if (index == records_.size() || records_[index].start != pos) {
        // Out of step: take the next free record after the furthest one entered, in start order.
        index = findFree(nextRecord_);
        if (index == records_.size()) {
            failed_ = true;  // more records read than the directory lists
            return false;
        }
    }
    // Marks the record entered by linking it to its successor.
    nextFree_[index] = index + 1;
    --recordsLeft_;
    // The fallback then continues after this record.
    if (index >= nextRecord_) nextRecord_ = index + 1;
    Frame frame;
    frame.start = frame.furthest = records_[index].start;
    frame.end = dataEnd_;
    frame.recordIndex = static_cast<std::ptrdiff_t>(index);
    stack_.push_back(std::move(frame));
    stream_.setPosition(records_[index].start);
    return true;
}

// The record at the position holds L, the pair count, the pairs, then the data; positions are
// relative to base, the pair count. Example: start 100 and L 20 give base 104 and end 124; one
// pair with relative 12 points at 116, which is also where the data starts (104 + 4 + 8).
bool CSerializer::enterInlineRecord() {
    const std::size_t start = stream_.position();
    const std::size_t outerEnd = limit();
    const std::uint8_t* bytes = body_.data();
    auto fail = [&] {
        failed_ = true;
        stream_.setPosition(start);
        return false;
    };
    // Room is needed for L and the pair count.
    if (start > outerEnd || outerEnd - start < 8) return fail();
    const std::size_t length = loadU32(bytes + start);
    const std::size_t base = start + 4;
    // L must cover at least the pair count and fit inside the enclosing data.
    if (length > outerEnd - base || length < 4) return fail();
    const std::size_t end = base + length;
    const std::size_t count = loadU32(bytes + base);
    // The table is charged to the budget before its pairs are copied.
    if (count > (length - 4) / 8 || !charge(count * 8)) return fail();
    Frame frame;
    frame.start = start;
    frame.end = end;
    frame.fields.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t id = loadU32(bytes + base + 4 + i * 8);
        const std::size_t relative = loadU32(bytes + base + 8 + i * 8);
        // A relative position equal to L is accepted: it points at the record's end.
        if (relative > length) {
            failed_ = true;  // a field outside its record: dropped
            continue;
        }
        frame.fields.emplace_back(id, static_cast<std::uint32_t>(base + relative));
    }
    normaliseFields(frame.fields);
    frame.furthest = base + 4 + count * 8;
    stream_.setPosition(frame.furthest);
    // The enclosing frame's furthest moves to the record's end, so a later leave of the enclosing
    // frame resumes past it.
    stack_.back().furthest = std::max(stack_.back().furthest, end);
    stack_.push_back(std::move(frame));
    return true;
}

void CSerializer::leaveRecord() {
    // The top-level frame is never left.
    if (!reading_ || stack_.size() <= 1) return;
    const Frame inner = std::move(stack_.back());
    stack_.pop_back();
    // The inline layout knows where the record ends; otherwise reading goes on after the
    // furthest byte read inside it.
    const std::size_t after =
        (!flat_ && readMode_ == kInlineTable) ? inner.end : std::max(inner.furthest, inner.start);
    stream_.setPosition(after);
    Frame& outer = stack_.back();
    // A read that reached further inside the nested record advances the enclosing one as well.
    outer.furthest = std::max(outer.furthest, after);
}

bool CSerializer::getU32(std::uint32_t& value) {
    std::uint8_t bytes[4];
    if (!readRaw(bytes, 4)) return false;
    value = loadU32(bytes);
    return true;
}

bool CSerializer::getU8(std::uint8_t& value) {
    return readRaw(&value, 1);
}

bool CSerializer::getString(std::string& value) {
    const std::size_t start = stream_.position();
    std::uint32_t length = 0;
    if (!getU32(length)) return false;
    // A damaged length is rejected before the string is allocated, so no allocation exceeds the
    // remaining bytes or the budget. The position returns to before the length.
    if (length > remaining() || length > readBudget_) {
        failed_ = true;
        stream_.setPosition(start);
        return false;
    }
    std::string s(length, '\0');
    if (!readRaw(s.data(), length)) return false;
    value = std::move(s);
    return true;
}

bool CSerializer::readInt(std::uint32_t id, std::int32_t& value) {
    std::uint32_t v = 0;
    if (!readUInt(id, v)) return false;
    // Reverses the cast in writeInt(), so 0xFFFFFFFF reads as -1.
    value = static_cast<std::int32_t>(v);
    return true;
}

bool CSerializer::readUInt(std::uint32_t id, std::uint32_t& value) {
    return seekField(id) && getU32(value);
}

bool CSerializer::readByte(std::uint32_t id, std::uint8_t& value) {
    return seekField(id) && getU8(value);
}

bool CSerializer::readBool(std::uint32_t id, bool& value) {
    std::uint8_t b = 0;
    if (!readByte(id, b)) return false;
    // Any nonzero byte reads as true.
    value = b != 0;
    return true;
}

bool CSerializer::readFloat(std::uint32_t id, float& value) {
    std::uint32_t bits = 0;
    if (!readUInt(id, bits)) return false;
    value = std::bit_cast<float>(bits);
    return true;
}

bool CSerializer::readString(std::uint32_t id, std::string& value) {
    return seekField(id) && getString(value);
}

bool CSerializer::readObject(std::uint32_t id, ISerializable& object) {
    // True once the record was entered. Damage inside the object shows only in failed().
    if (!enterRecord(id)) return false;
    object.deserialize(*this);
    leaveRecord();
    return true;
}

bool CSerializer::readAny(std::uint32_t id, std::any& value) {
    if (!enterRecord(id)) return false;
    bool handled = false;
    const auto list = extensionList();
    for (const auto& extension : list) {
        if (extension->deserialize(*this, value)) {
            handled = true;
            break;
        }
    }
    leaveRecord();
    // Without a handling extension the record is still left and the result is false; `value` keeps
    // its default.
    return handled;
}

bool CSerializer::readCount(std::uint32_t id, std::uint32_t& count,
                            std::size_t minimumElementSize) {
    if (!seekField(id)) return false;
    const std::size_t start = stream_.position();
    std::uint32_t n = 0;
    if (!getU32(n)) return false;
    // A minimum element size of 0 skips the check. Example: with 100 bytes left and 4-byte
    // elements, at most 25 elements are accepted; a larger count sets the position back to the
    // count.
    if (minimumElementSize != 0 && n > remaining() / minimumElementSize) {
        failed_ = true;
        stream_.setPosition(start);
        return false;
    }
    count = n;
    return true;
}

bool CSerializer::readRecordCount(std::uint32_t id, std::uint32_t& count,
                                  std::size_t bytesBeforeRecord) {
    std::uint32_t n = 0;
    if (!readCount(id, n, bytesBeforeRecord)) return false;
    // The count must also not exceed the records that can still be entered, so a count claiming
    // more nested records than exist is damage.
    if (n > recordsAvailable()) {
        failed_ = true;
        return false;
    }
    count = n;
    return true;
}

}  // namespace velmira
