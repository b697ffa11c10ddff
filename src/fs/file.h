#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace velmira {

// A read-only plain file of the operating system. Names are engine paths: byte strings in
// the object's encoding (a process charset number) that may use backslash separators.
// Offsets, positions and sizes are 32-bit signed; a file longer than 2^31-1 bytes reports
// size -1.
class CFile {
public:
    CFile();
    virtual ~CFile();
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    // A new object of the same class. With `copyState` the new object takes over encoding,
    // stream and name, and this object is left closed without closing the stream, so the
    // stream is closed exactly once.
    virtual std::shared_ptr<CFile> clone(bool copyState);
    virtual int encoding() const;
    virtual void setEncoding(int encoding);
    // Opens `name` for reading; false on success. An open file is closed first, also when
    // the new open fails; a failed open leaves the object closed.
    virtual bool open(std::string_view name);
    // Number of bytes read into `dst`; 0 when closed.
    virtual std::uint32_t read(void* dst, std::uint32_t count);
    // Origin 0 from the start, 1 from the current position, 2 from the end. 0 on success,
    // nonzero on failure, -1 when closed. A position past the end is allowed (reads give 0).
    virtual int seek(std::int32_t offset, int origin);
    // The position; -1 when closed or when it cannot be read.
    virtual std::int32_t tell();
    // The length in bytes without moving the position; -1 when closed or unknown.
    virtual std::int32_t size();
    // The C library close result, -1 when nothing was open. Clears the name.
    virtual int close();
    // The name the file was opened under; empty when closed.
    virtual std::string fileName() const;

    bool isOpen() const { return handle_ != nullptr || openWithoutStream_; }

protected:
    // Hands encoding, stream (or the open mark below) and name to `target` (which must be
    // closed) and leaves this object closed.
    void moveStateTo(CFile& target);
    // For a subclass that serves the bytes of the open file itself (archive entries read
    // from a descriptor shared by the archive): marks this closed object open without a
    // stream of its own. The subclass then overrides every operation that reads the stream;
    // close() clears the mark and returns 0.
    void markOpenWithoutStream();

private:
    int encoding_;
    std::FILE* handle_ = nullptr;
    bool openWithoutStream_ = false;
    std::string name_;
};

}  // namespace velmira
