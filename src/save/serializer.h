#pragma once

#include <any>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fs/binary_stream.h"
#include "fs/memory.h"
#include "save/serializable.h"

namespace velmira {

// The tagged-field record format of save data and archive indices.
//
// A body is a tree of records. Every value is written under a field identifier (0 = no
// identifier: the value simply follows the one before it); a record maps each identifier
// to the absolute position of its value, so readers find fields by identifier, in any
// order, and fields they do not know are skipped. Integers are 32-bit little-endian,
// bytes and booleans one byte, strings a 32-bit byte count and the bytes. A nested record
// is written in place, between beginRecord() and endRecord().
//
// Writing produces the trailer table layout: after the last value, a directory with the
// record count, then per record (innermost first, the top level last) its start, its
// field count and (identifier, position) pairs; the last 4 bytes hold the directory's
// offset. Reading also accepts the older inline table layout, where each record begins
// with its own table: the top level with a pair count and the pairs, a nested record with
// its byte length L (counted after L), the pair count and the pairs; positions relative to
// the pair count. Flat mode writes and reads the values alone, in order.
//
// Bodies come from files, so every count, length, offset and record reference read is
// checked against the bytes that are there, and all reads together may consume no more
// than a few times the body's size. Damaged input never crashes, hangs or allocates more
// than the input could describe: the damaged value is left as it was, the failed() flag
// is set, and reading goes on with the next field.
class CSerializer {
public:
    enum ReadMode : int {
        kTrailerTable = 0,
        kInlineTable = 1,
    };
    // Records nest no deeper than this; deeper input is reported as damaged.
    static constexpr std::size_t kMaxRecordDepth = 64;
    // Reads may consume this many times the body's size (plus kReadAllowance bytes); every
    // record entered counts as kRecordCost bytes.
    static constexpr std::size_t kReadBudgetFactor = 4;
    static constexpr std::size_t kReadAllowance = 4096;
    static constexpr std::size_t kRecordCost = 8;

    // A writer. `minimumChunkSize` is that of the byte stream (a size hint).
    explicit CSerializer(bool flat = false,
                         std::size_t minimumChunkSize = CBinaryStream::kDefaultMinimumChunkSize);
    // A reader of a finished body, in read mode 0 (trailer table) or 1 (inline table).
    CSerializer(const CMemory& body, int readMode, bool flat = false);
    ~CSerializer();
    CSerializer(const CSerializer&) = delete;
    CSerializer& operator=(const CSerializer&) = delete;

    bool isReading() const { return reading_; }
    bool isFlat() const { return flat_; }
    int readMode() const { return readMode_; }
    // True once anything read was damaged or a write was misused.
    bool failed() const { return failed_; }
    void setFailed() { failed_ = true; }
    std::size_t position() const { return stream_.position(); }
    CBinaryStream& stream() { return stream_; }

    // The process-wide list of extensions for type-erased values, tried in list order.
    static void addExtension(std::shared_ptr<ISerializerExtension> extension);
    static void removeExtension(const ISerializerExtension* extension);
    static const std::vector<std::shared_ptr<ISerializerExtension>>& extensions();

    // ---- Writing ----
    // Records `id` at the current position in the current record (not in flat mode, not
    // for id 0).
    void beginField(std::uint32_t id);
    // beginField(id), then opens a nested record at the current position.
    void beginRecord(std::uint32_t id);
    // Closes the innermost nested record.
    void endRecord();
    // Closes the top level (and any record left open), appends the directory and returns
    // the body. A reader returns the body it reads.
    CMemory finish();

    void writeInt(std::uint32_t id, std::int32_t value);
    void writeUInt(std::uint32_t id, std::uint32_t value);
    void writeByte(std::uint32_t id, std::uint8_t value);
    void writeBool(std::uint32_t id, bool value) { writeByte(id, value ? 1 : 0); }
    void writeFloat(std::uint32_t id, float value);
    void writeString(std::uint32_t id, std::string_view value);
    // A count, then the strings (vector, deque, list or set of strings).
    template <class Strings>
    void writeStrings(std::uint32_t id, const Strings& strings);
    // A count, then key and value per entry.
    template <class Map>
    void writeStringMap(std::uint32_t id, const Map& map);
    // The object as a nested record.
    void writeObject(std::uint32_t id, const ISerializable& object);
    // A count, then per entry the key string and the object as a nested record. Mapped
    // values are ISerializable objects or (shared or unique) pointers to them.
    template <class Map>
    void writeObjectMap(std::uint32_t id, const Map& map);
    // A count, then per entry the 32-bit key and the object as a nested record.
    template <class Map>
    void writeIntObjectMap(std::uint32_t id, const Map& map);
    // A count, then one nested record per object.
    template <class Objects>
    void writeObjects(std::uint32_t id, const Objects& objects);
    // A count, then the 32-bit integers.
    template <class Set>
    void writeIntSet(std::uint32_t id, const Set& set);
    // A type-erased value, inside a nested record of its own, by the first extension that
    // recognises it.
    void writeAny(std::uint32_t id, const std::any& value);

    // ---- Reading ----
    // Id 0 and flat mode: true, the position stays. Otherwise false when the current
    // record has no such field, else true with the position on the field.
    bool seekField(std::uint32_t id);
    bool hasField(std::uint32_t id) const;
    // seekField(id) (unless 0), then makes the nested record that starts there current.
    // False (nothing entered) when the field is missing or no record can be entered.
    bool enterRecord(std::uint32_t id);
    // Returns to the enclosing record, positioned after the nested record's data.
    void leaveRecord();
    // Bytes readable from the position to the end of the current data area.
    std::size_t remaining() const;
    // How many further nested records could still be entered.
    std::size_t recordsAvailable() const;

    // The typed reads return true when the value was read. A missing field, or damaged
    // data (which also sets failed()), leaves `value` as it was; containers are only
    // replaced when they were read whole.
    bool readInt(std::uint32_t id, std::int32_t& value);
    bool readUInt(std::uint32_t id, std::uint32_t& value);
    bool readByte(std::uint32_t id, std::uint8_t& value);
    bool readBool(std::uint32_t id, bool& value);
    bool readFloat(std::uint32_t id, float& value);
    bool readString(std::uint32_t id, std::string& value);
    template <class Strings>
    bool readStrings(std::uint32_t id, Strings& strings);
    template <class Map>
    bool readStringMap(std::uint32_t id, Map& map);
    // Enters the record, lets the object read itself, leaves.
    bool readObject(std::uint32_t id, ISerializable& object);
    template <class Map>
    bool readObjectMap(std::uint32_t id, Map& map);
    template <class Map>
    bool readIntObjectMap(std::uint32_t id, Map& map);
    template <class Objects>
    bool readObjects(std::uint32_t id, Objects& objects);
    template <class Set>
    bool readIntSet(std::uint32_t id, Set& set);
    bool readAny(std::uint32_t id, std::any& value);

    // A 32-bit element count whose elements take at least `minimumElementSize` bytes
    // each: a count the remaining bytes cannot hold is damage (false, failed()).
    bool readCount(std::uint32_t id, std::uint32_t& count, std::size_t minimumElementSize);
    // The same for elements that are nested records (each also preceded by at least
    // `bytesBeforeRecord` bytes, such as a key): also checked against recordsAvailable().
    bool readRecordCount(std::uint32_t id, std::uint32_t& count, std::size_t bytesBeforeRecord);

    // Raw values at the position, without a field identifier; false on too few bytes.
    bool getU32(std::uint32_t& value);
    bool getU8(std::uint8_t& value);
    bool getString(std::string& value);

private:
    using Field = std::pair<std::uint32_t, std::uint32_t>;  // identifier, absolute position
    struct Record {
        std::size_t start = 0;
        std::vector<Field> fields;  // sorted by identifier once complete
        std::size_t directoryIndex = 0;
    };
    struct Frame {
        std::size_t start = 0;
        std::size_t end = 0;              // end of the readable data of this record
        std::size_t furthest = 0;         // furthest position reached by reads inside
        std::ptrdiff_t recordIndex = -1;  // trailer layout: index into records_
        std::vector<Field> fields;        // writer and inline layout
    };

    void writeRaw(const void* bytes, std::size_t count);
    void writeU32(std::uint32_t value);
    bool readRaw(void* dest, std::size_t count);
    std::size_t limit() const;
    const std::vector<Field>& fieldsOf(const Frame& frame) const;
    void parseTrailerDirectory(const CMemory& body);
    void parseInlineTopLevel(const CMemory& body);
    bool enterTrailerRecord();
    std::size_t findFree(std::size_t index);
    bool charge(std::size_t bytes);
    bool enterInlineRecord();
    void closeRecord();

    template <class T>
    static const ISerializable* objectOf(const T& value);

    CBinaryStream stream_;
    bool reading_ = false;
    bool flat_ = false;
    int readMode_ = kTrailerTable;
    bool failed_ = false;
    bool finished_ = false;
    std::vector<Frame> stack_;
    std::vector<Frame> closed_;    // writer: finished records, in closing order
    std::vector<Record> records_;  // trailer reader: the directory, in start order
    // For each record, the first record at or after it that was not entered yet (itself
    // when it was not): finds a free record among many at one start in near-constant time.
    std::vector<std::size_t> nextFree_;
    std::size_t nextRecord_ = 0;
    std::size_t recordsLeft_ = 0;
    // Bytes that reads may still consume. Fields of different records can point at the same
    // bytes; the budget keeps such a body from being read (and stored) over and over.
    std::size_t readBudget_ = 0;
    std::size_t dataEnd_ = 0;
    CMemory body_;
};

namespace serializer_detail {

// How an element of an object container is made and reached: held by value, or through a
// shared or unique pointer.
template <class T>
struct ObjectElement {
    static T make() { return T{}; }
    static const ISerializable* get(const T& v) { return &v; }
    static ISerializable* get(T& v) { return &v; }
};
template <class T>
struct ObjectElement<std::shared_ptr<T>> {
    static std::shared_ptr<T> make() { return std::make_shared<T>(); }
    static ISerializable* get(const std::shared_ptr<T>& v) { return v.get(); }
};
template <class T>
struct ObjectElement<std::unique_ptr<T>> {
    static std::unique_ptr<T> make() { return std::make_unique<T>(); }
    static ISerializable* get(const std::unique_ptr<T>& v) { return v.get(); }
};

template <class C, class V>
void append(C& container, V&& value) {
    if constexpr (requires { container.push_back(std::forward<V>(value)); })
        container.push_back(std::forward<V>(value));
    else
        container.insert(std::forward<V>(value));
}

}  // namespace serializer_detail

template <class T>
const ISerializable* CSerializer::objectOf(const T& value) {
    return serializer_detail::ObjectElement<T>::get(value);
}

template <class Strings>
void CSerializer::writeStrings(std::uint32_t id, const Strings& strings) {
    writeUInt(id, static_cast<std::uint32_t>(strings.size()));
    for (const auto& s : strings)
        writeString(0, s);
}

template <class Map>
void CSerializer::writeStringMap(std::uint32_t id, const Map& map) {
    writeUInt(id, static_cast<std::uint32_t>(map.size()));
    for (const auto& [key, value] : map) {
        writeString(0, key);
        writeString(0, value);
    }
}

template <class Map>
void CSerializer::writeObjectMap(std::uint32_t id, const Map& map) {
    writeUInt(id, static_cast<std::uint32_t>(map.size()));
    for (const auto& [key, value] : map) {
        writeString(0, key);
        beginRecord(0);
        if (const ISerializable* object = objectOf(value)) object->serialize(*this);
        endRecord();
    }
}

template <class Map>
void CSerializer::writeIntObjectMap(std::uint32_t id, const Map& map) {
    writeUInt(id, static_cast<std::uint32_t>(map.size()));
    for (const auto& [key, value] : map) {
        writeInt(0, static_cast<std::int32_t>(key));
        beginRecord(0);
        if (const ISerializable* object = objectOf(value)) object->serialize(*this);
        endRecord();
    }
}

template <class Objects>
void CSerializer::writeObjects(std::uint32_t id, const Objects& objects) {
    writeUInt(id, static_cast<std::uint32_t>(objects.size()));
    for (const auto& value : objects) {
        beginRecord(0);
        if (const ISerializable* object = objectOf(value)) object->serialize(*this);
        endRecord();
    }
}

template <class Set>
void CSerializer::writeIntSet(std::uint32_t id, const Set& set) {
    writeUInt(id, static_cast<std::uint32_t>(set.size()));
    for (const auto value : set)
        writeInt(0, static_cast<std::int32_t>(value));
}

template <class Strings>
bool CSerializer::readStrings(std::uint32_t id, Strings& strings) {
    std::uint32_t count = 0;
    if (!readCount(id, count, 4)) return false;
    Strings result;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::string s;
        if (!getString(s)) return false;
        serializer_detail::append(result, std::move(s));
    }
    strings = std::move(result);
    return true;
}

template <class Map>
bool CSerializer::readStringMap(std::uint32_t id, Map& map) {
    std::uint32_t count = 0;
    if (!readCount(id, count, 8)) return false;
    Map result;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::string key, value;
        if (!getString(key) || !getString(value)) return false;
        result.insert_or_assign(std::move(key), std::move(value));
    }
    map = std::move(result);
    return true;
}

template <class Map>
bool CSerializer::readObjectMap(std::uint32_t id, Map& map) {
    using Element = typename Map::mapped_type;
    std::uint32_t count = 0;
    if (!readRecordCount(id, count, 4)) return false;
    Map result;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::string key;
        if (!getString(key)) return false;
        Element element = serializer_detail::ObjectElement<Element>::make();
        if (!enterRecord(0)) {
            failed_ = true;
            return false;
        }
        serializer_detail::ObjectElement<Element>::get(element)->deserialize(*this);
        leaveRecord();
        result.insert_or_assign(std::move(key), std::move(element));
    }
    map = std::move(result);
    return true;
}

template <class Map>
bool CSerializer::readIntObjectMap(std::uint32_t id, Map& map) {
    using Element = typename Map::mapped_type;
    std::uint32_t count = 0;
    if (!readRecordCount(id, count, 4)) return false;
    Map result;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t key = 0;
        if (!getU32(key)) return false;
        Element element = serializer_detail::ObjectElement<Element>::make();
        if (!enterRecord(0)) {
            failed_ = true;
            return false;
        }
        serializer_detail::ObjectElement<Element>::get(element)->deserialize(*this);
        leaveRecord();
        result.insert_or_assign(static_cast<typename Map::key_type>(static_cast<std::int32_t>(key)),
                                std::move(element));
    }
    map = std::move(result);
    return true;
}

template <class Objects>
bool CSerializer::readObjects(std::uint32_t id, Objects& objects) {
    using Element = typename Objects::value_type;
    std::uint32_t count = 0;
    if (!readRecordCount(id, count, 0)) return false;
    Objects result;
    for (std::uint32_t i = 0; i < count; ++i) {
        Element element = serializer_detail::ObjectElement<Element>::make();
        if (!enterRecord(0)) {
            failed_ = true;
            return false;
        }
        serializer_detail::ObjectElement<Element>::get(element)->deserialize(*this);
        leaveRecord();
        serializer_detail::append(result, std::move(element));
    }
    objects = std::move(result);
    return true;
}

template <class Set>
bool CSerializer::readIntSet(std::uint32_t id, Set& set) {
    std::uint32_t count = 0;
    if (!readCount(id, count, 4)) return false;
    Set result;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t value = 0;
        if (!getU32(value)) return false;
        serializer_detail::append(
            result, static_cast<typename Set::value_type>(static_cast<std::int32_t>(value)));
    }
    set = std::move(result);
    return true;
}

}  // namespace velmira
