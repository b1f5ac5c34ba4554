#pragma once
// The MD5 digest of a stream of bytes, fed in pieces of any size: the sum that package databases
// record for their files (RFC 1321).
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace kv {

class Md5 {
public:
    using Digest = std::array<unsigned char, 16>;

    // Adds size bytes at data to the message.
    void Add(const void* data, size_t size);
    // The digest of the bytes added; the object is spent after it.
    Digest Final();
    // The digest as 32 lower-case hexadecimal digits ("d41d8cd98f00b204e9800998ecf8427e").
    std::string FinalHex();

private:
    static constexpr size_t kBlock = 64;

    // Runs the rounds over count whole blocks at data.
    void Blocks(const unsigned char* data, size_t count);

    uint32_t state_[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    uint64_t length_ = 0;  // bytes added so far
    unsigned char pending_[kBlock];
    size_t pendingSize_ = 0;  // the bytes of pending_ that wait for a whole block
};

}  // namespace kv
