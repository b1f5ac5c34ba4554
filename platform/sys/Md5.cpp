/*
 * Computes the MD5 digest of a message handed over in pieces of any size. Added bytes are cut into
 * blocks, and each block is mixed into four 32-bit state words by four rounds of sixteen steps; a
 * partial block waits for the next piece. Finishing sends the padding and the length through the
 * same path, then reads the digest out of the state words. The result depends only on the bytes
 * and their order, not on how they were split into pieces.
 */
#include "Md5.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace kv {

namespace {

// A block is sixteen 32-bit words, each stored with its least significant byte first.
void LoadWords(const unsigned char* block, uint32_t (&x)[16]) {
    // Copying works for any alignment, which matters because blocks are also read straight from
    // the caller's memory.
    std::memcpy(x, block, sizeof x);
    if constexpr (std::endian::native == std::endian::big)
        for (uint32_t& word : x) word = __builtin_bswap32(word);
}

// The four rounds' mixing functions, each written with the fewest dependent operations.
uint32_t F(uint32_t b, uint32_t c, uint32_t d) {
    // Chooses bit by bit: c where b has a 1, d where it has a 0. With b 1100, c 1010 and d 0110
    // the result is 1010.
    return d ^ (b & (c ^ d));
}
uint32_t G(uint32_t b, uint32_t c, uint32_t d) {
    // The same choice with d as the selector: b where d has a 1, c where it has a 0.
    return c ^ (d & (b ^ c));
}
uint32_t H(uint32_t b, uint32_t c, uint32_t d) {
    // A bit is set when an odd number of the three inputs have it.
    return b ^ c ^ d;
}
uint32_t I(uint32_t b, uint32_t c, uint32_t d) {
    return c ^ (b | ~d);
}

// One of the 64 steps: a takes the mix of the other three, a word of the block and the step's
// constant, turned left by shift.
template <uint32_t (*Mix)(uint32_t, uint32_t, uint32_t)>
[[gnu::always_inline]] inline void Step(uint32_t& a, uint32_t b, uint32_t c, uint32_t d,
                                        uint32_t word, uint32_t constant, int shift) {
    // The sums are meant to wrap at 32 bits, which unsigned arithmetic guarantees.
    a = b + std::rotl(a + Mix(b, c, d) + word + constant, shift);
}

// Each round takes the words in its own order, with its own four shifts.
[[gnu::always_inline]] inline void Round1(uint32_t& a, uint32_t& b, uint32_t& c, uint32_t& d,
                                          const uint32_t (&x)[16]) {
    // The variables change places from step to step, so a, d, c and b are updated in turn and no
    // values need to be moved. The words are taken in order, 0 to 15.
    Step<F>(a, b, c, d, x[0], 0xd76aa478, 7);
    Step<F>(d, a, b, c, x[1], 0xe8c7b756, 12);
    Step<F>(c, d, a, b, x[2], 0x242070db, 17);
    Step<F>(b, c, d, a, x[3], 0xc1bdceee, 22);
    Step<F>(a, b, c, d, x[4], 0xf57c0faf, 7);
    Step<F>(d, a, b, c, x[5], 0x4787c62a, 12);
    Step<F>(c, d, a, b, x[6], 0xa8304613, 17);
    Step<F>(b, c, d, a, x[7], 0xfd469501, 22);
    Step<F>(a, b, c, d, x[8], 0x698098d8, 7);
    Step<F>(d, a, b, c, x[9], 0x8b44f7af, 12);
    Step<F>(c, d, a, b, x[10], 0xffff5bb1, 17);
    Step<F>(b, c, d, a, x[11], 0x895cd7be, 22);
    Step<F>(a, b, c, d, x[12], 0x6b901122, 7);
    Step<F>(d, a, b, c, x[13], 0xfd987193, 12);
    Step<F>(c, d, a, b, x[14], 0xa679438e, 17);
    Step<F>(b, c, d, a, x[15], 0x49b40821, 22);
}

[[gnu::always_inline]] inline void Round2(uint32_t& a, uint32_t& b, uint32_t& c, uint32_t& d,
                                          const uint32_t (&x)[16]) {
    // The word index starts at 1 and grows by 5 modulo 16: 1, 6, 11, 0, 5 and so on, which uses
    // each word once.
    Step<G>(a, b, c, d, x[1], 0xf61e2562, 5);
    Step<G>(d, a, b, c, x[6], 0xc040b340, 9);
    Step<G>(c, d, a, b, x[11], 0x265e5a51, 14);
    Step<G>(b, c, d, a, x[0], 0xe9b6c7aa, 20);
    Step<G>(a, b, c, d, x[5], 0xd62f105d, 5);
    Step<G>(d, a, b, c, x[10], 0x02441453, 9);
    Step<G>(c, d, a, b, x[15], 0xd8a1e681, 14);
    Step<G>(b, c, d, a, x[4], 0xe7d3fbc8, 20);
    Step<G>(a, b, c, d, x[9], 0x21e1cde6, 5);
    Step<G>(d, a, b, c, x[14], 0xc33707d6, 9);
    Step<G>(c, d, a, b, x[3], 0xf4d50d87, 14);
    Step<G>(b, c, d, a, x[8], 0x455a14ed, 20);
    Step<G>(a, b, c, d, x[13], 0xa9e3e905, 5);
    Step<G>(d, a, b, c, x[2], 0xfcefa3f8, 9);
    Step<G>(c, d, a, b, x[7], 0x676f02d9, 14);
    Step<G>(b, c, d, a, x[12], 0x8d2a4c8a, 20);
}

[[gnu::always_inline]] inline void Round3(uint32_t& a, uint32_t& b, uint32_t& c, uint32_t& d,
                                          const uint32_t (&x)[16]) {
    // Here the index starts at 5 and grows by 3 modulo 16: 5, 8, 11, 14, 1.
    Step<H>(a, b, c, d, x[5], 0xfffa3942, 4);
    Step<H>(d, a, b, c, x[8], 0x8771f681, 11);
    Step<H>(c, d, a, b, x[11], 0x6d9d6122, 16);
    Step<H>(b, c, d, a, x[14], 0xfde5380c, 23);
    Step<H>(a, b, c, d, x[1], 0xa4beea44, 4);
    Step<H>(d, a, b, c, x[4], 0x4bdecfa9, 11);
    Step<H>(c, d, a, b, x[7], 0xf6bb4b60, 16);
    Step<H>(b, c, d, a, x[10], 0xbebfbc70, 23);
    Step<H>(a, b, c, d, x[13], 0x289b7ec6, 4);
    Step<H>(d, a, b, c, x[0], 0xeaa127fa, 11);
    Step<H>(c, d, a, b, x[3], 0xd4ef3085, 16);
    Step<H>(b, c, d, a, x[6], 0x04881d05, 23);
    Step<H>(a, b, c, d, x[9], 0xd9d4d039, 4);
    Step<H>(d, a, b, c, x[12], 0xe6db99e5, 11);
    Step<H>(c, d, a, b, x[15], 0x1fa27cf8, 16);
    Step<H>(b, c, d, a, x[2], 0xc4ac5665, 23);
}

[[gnu::always_inline]] inline void Round4(uint32_t& a, uint32_t& b, uint32_t& c, uint32_t& d,
                                          const uint32_t (&x)[16]) {
    // Here it starts at 0 and grows by 7 modulo 16: 0, 7, 14, 5, 12.
    Step<I>(a, b, c, d, x[0], 0xf4292244, 6);
    Step<I>(d, a, b, c, x[7], 0x432aff97, 10);
    Step<I>(c, d, a, b, x[14], 0xab9423a7, 15);
    Step<I>(b, c, d, a, x[5], 0xfc93a039, 21);
    Step<I>(a, b, c, d, x[12], 0x655b59c3, 6);
    Step<I>(d, a, b, c, x[3], 0x8f0ccc92, 10);
    Step<I>(c, d, a, b, x[10], 0xffeff47d, 15);
    Step<I>(b, c, d, a, x[1], 0x85845dd1, 21);
    Step<I>(a, b, c, d, x[8], 0x6fa87e4f, 6);
    Step<I>(d, a, b, c, x[15], 0xfe2ce6e0, 10);
    Step<I>(c, d, a, b, x[6], 0xa3014314, 15);
    Step<I>(b, c, d, a, x[13], 0x4e0811a1, 21);
    Step<I>(a, b, c, d, x[4], 0xf7537e82, 6);
    Step<I>(d, a, b, c, x[11], 0xbd3af235, 10);
    Step<I>(c, d, a, b, x[2], 0x2ad7d2bb, 15);
    Step<I>(b, c, d, a, x[9], 0xeb86d391, 21);
}

}  // namespace

// Takes count whole blocks; with a count of 0 nothing is read and the state stays the same. The
// state lives in local variables during the loop and is stored back once at the end.
void Md5::Blocks(const unsigned char* data, size_t count) {
    uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
    for (; count != 0; --count, data += kBlock) {
        uint32_t x[16];
        LoadWords(data, x);
        // The values from before the block are added back after the rounds. Without that the steps
        // could be run backwards from the result.
        const uint32_t a0 = a, b0 = b, c0 = c, d0 = d;
        Round1(a, b, c, d, x);
        Round2(a, b, c, d, x);
        Round3(a, b, c, d, x);
        Round4(a, b, c, d, x);
        a += a0;
        b += b0;
        c += c0;
        d += d0;
    }
    state_[0] = a;
    state_[1] = b;
    state_[2] = c;
    state_[3] = d;
}

// Bytes wait in pending_ until a block is whole; whole blocks of the caller's bytes are read
// where they are.
void Md5::Add(const void* data, size_t size) {
    // Returns before data is used, so an empty piece may come with a null pointer.
    if (size == 0) return;
    const auto* bytes = static_cast<const unsigned char*>(data);
    length_ += size;
    if (pendingSize_ != 0) {
        // Takes no more than the waiting block still lacks.
        const size_t take = std::min(size, kBlock - pendingSize_);
        std::memcpy(pending_ + pendingSize_, bytes, take);
        pendingSize_ += take;
        bytes += take;
        size -= take;
        // The piece was used up without filling the block. This keeps pendingSize_ below kBlock
        // between calls, which Final relies on.
        if (pendingSize_ < kBlock) return;
        Blocks(pending_, 1);
        pendingSize_ = 0;
    }
    Blocks(bytes, size / kBlock);
    // With 10 bytes waiting and 150 added, 54 complete the first block, 64 of the other 96 are
    // processed in place and 32 wait.
    pendingSize_ = size % kBlock;
    if (pendingSize_ != 0) std::memcpy(pending_, bytes + size - pendingSize_, pendingSize_);
}

// The message ends with 0x80, zeros up to 8 bytes short of a block, and its length in bits as
// 8 bytes, least significant first.
Md5::Digest Md5::Final() {
    static constexpr unsigned char kPadding[kBlock] = {0x80};
    // Must be taken before the padding is added, since Add counts those bytes in length_ too.
    const uint64_t bits = length_ * 8;
    // Fills up to 8 bytes short of a block, going on into a second block when the marker and the
    // length don't both fit. With 55 bytes waiting 1 byte is added; with 56 it is 64, the most
    // that is ever needed and just the size of kPadding.
    Add(kPadding, (pendingSize_ < kBlock - 8 ? kBlock - 8 : 2 * kBlock - 8) - pendingSize_);
    unsigned char length[8];
    for (size_t i = 0; i < sizeof length; ++i)
        length[i] = static_cast<unsigned char>(bits >> 8 * i);
    // These 8 bytes complete the last block, so it is processed here and nothing is left waiting.
    Add(length, sizeof length);
    Digest digest;
    // Each state word gives four bytes, lowest first: byte 5 is bits 8 to 15 of state_[1]. The
    // state is not reset, so a later Add or Final would continue from the padded message.
    for (size_t i = 0; i < digest.size(); ++i)
        digest[i] = static_cast<unsigned char>(state_[i / 4] >> 8 * (i % 4));
    return digest;
}

// Ends the message through Final, so it too can be called just once per message.
std::string Md5::FinalHex() {
    static constexpr char kDigits[] = "0123456789abcdef";
    const Digest digest = Final();
    std::string hex(2 * digest.size(), '0');
    for (size_t i = 0; i < digest.size(); ++i) {
        // The high half comes first, so the byte 0xd4 is written as "d4".
        hex[2 * i] = kDigits[digest[i] >> 4];
        hex[2 * i + 1] = kDigits[digest[i] & 15];
    }
    return hex;
}

}  // namespace kv
