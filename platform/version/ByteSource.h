#pragma once
// Random access to the bytes of a file or of a buffer in memory. The readers of executable
// formats fetch only the ranges they need (headers, resource tables, the version block), so a
// file is read with a few small preads, never as a whole.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include <sys/stat.h>

namespace kv {

class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual uint64_t Size() const = 0;
    // Copies exactly len bytes at offset into dest; false when the range is not wholly inside.
    virtual bool Read(uint64_t offset, void* dest, size_t len) = 0;

    bool InRange(uint64_t offset, uint64_t len) const {
        return offset <= Size() && len <= Size() - offset;
    }
};

class MemorySource final : public ByteSource {
public:
    MemorySource(const void* data, size_t size)
        : data_(static_cast<const uint8_t*>(data)), size_(size) {}
    uint64_t Size() const override { return size_; }
    bool Read(uint64_t offset, void* dest, size_t len) override {
        if (!InRange(offset, len)) return false;
        if (len > 0) std::memcpy(dest, data_ + offset, len);
        return true;
    }

private:
    const uint8_t* data_;
    size_t size_;
};

// A regular file opened read-only. Small reads are served from two 4 KiB windows, so walking a
// resource directory entry by entry costs one pread per window, not one per entry.
class FileSource final : public ByteSource {
public:
    explicit FileSource(const char* path);
    ~FileSource() override;
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    // The open file's status, taken as it was opened; zero when it is not open.
    const struct stat& Status() const { return status_; }
    uint64_t Size() const override { return size_; }
    bool Read(uint64_t offset, void* dest, size_t len) override;

private:
    static constexpr size_t kWindow = 4096;
    struct Window {
        uint64_t offset = 0;
        size_t length = 0;
        uint8_t bytes[kWindow];
    };
    bool ReadDirect(uint64_t offset, void* dest, size_t len) const;

    int fd_ = -1;
    uint64_t size_ = 0;
    struct stat status_ {};
    Window windows_[2];
    int nextWindow_ = 0;
};

}  // namespace kv
