/*
 * Finds the version block of an executable and hands it out in the size-then-copy manner of the
 * Windows version functions. Path and image calls meet in ReadVersionBlock, which picks the PE or
 * NE reader by signature and gives an empty string when no block is found; VerQueryValue then
 * looks up values in the copied block. Nothing is cached: the size call and the copy call each
 * read the file anew.
 */
#include "VersionApi.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "ByteSource.h"
#include "LittleEndian.h"
#include "NeReader.h"
#include "PeReader.h"
#include "VersionBlock.h"

namespace kv {
namespace {

// MZ header: "MZ" at 0, the offset of the new header (u32) at 0x3C; there "PE\0\0" or "NE".
std::string ReadVersionBlock(ByteSource& file) {
    uint8_t mz[64];
    if (!file.Read(0, mz, sizeof mz) || mz[0] != 'M' || mz[1] != 'Z') return std::string();
    uint32_t newHeader = LoadU32(mz + 0x3C);
    uint8_t signature[4];
    if (!file.Read(newHeader, signature, sizeof signature)) return std::string();
    if (std::memcmp(signature, "PE\0\0", 4) == 0) return ReadPeVersionBlock(file, newHeader);
    if (signature[0] == 'N' && signature[1] == 'E') return ReadNeVersionBlock(file, newHeader);
    return std::string();
}

std::string ReadVersionBlock(const char* path, struct stat* status = nullptr) {
    if (path == nullptr) return std::string();
    FileSource file(path);
    // Set before the open check, so a path that does not open gives the caller a zeroed status;
    // with a null path it is left untouched.
    if (status != nullptr) *status = file.Status();
    if (!file.IsOpen()) return std::string();
    return ReadVersionBlock(file);
}

bool CopyBlock(const std::string& block, uint32_t len, void* data) {
    if (block.empty() || data == nullptr) return false;
    // A short buffer gets the first len bytes and the result is still true, so len should come
    // from the size call.
    std::memcpy(data, block.data(), std::min<size_t>(len, block.size()));
    return true;
}

}  // namespace

std::string FileReadError(const char* path) {
    // A directory opens read-only on Linux; only reading it fails, so it is told apart first.
    int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::strerror(errno);
    struct stat st;
    // errno is saved here because close may change it.
    int error = ::fstat(fd, &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : 0;
    ::close(fd);
    return error != 0 ? std::strerror(error) : std::string();
}

uint32_t GetFileVersionInfoSize(const char* path, uint32_t* handle) {
    if (handle) *handle = 0;
    return static_cast<uint32_t>(ReadVersionBlock(path).size());
}

bool GetFileVersionInfo(const char* path, uint32_t /*handle*/, uint32_t len, void* data) {
    return CopyBlock(ReadVersionBlock(path), len, data);
}

bool GetFileVersionInfo(const char* path, uint32_t len, void* data, struct stat* status) {
    return CopyBlock(ReadVersionBlock(path, status), len, data);
}

uint32_t GetVersionInfoSizeFromImage(const void* image, size_t imageSize) {
    MemorySource source(image, imageSize);
    return static_cast<uint32_t>(ReadVersionBlock(source).size());
}

bool GetVersionInfoFromImage(const void* image, size_t imageSize, uint32_t len, void* data) {
    MemorySource source(image, imageSize);
    return CopyBlock(ReadVersionBlock(source), len, data);
}

// On success value points into block, so it holds only while the caller keeps that buffer; on
// false, value and len are left unwritten.
bool VerQueryValue(const void* block, uint32_t blockSize, const char* subBlock, const void** value,
                   uint16_t* len) {
    if (block == nullptr || subBlock == nullptr || value == nullptr || len == nullptr) return false;
    const auto* bytes = static_cast<const uint8_t*>(block);
    size_t offset = 0;
    uint16_t length = 0;
    if (!FindValue(bytes, blockSize, subBlock, &offset, &length)) return false;
    *value = bytes + offset;
    *len = length;
    return true;
}

}  // namespace kv
