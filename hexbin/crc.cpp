#include "hexbin/crc.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ZANTREL_HAVE_CLMUL 1
#endif

namespace {

// x^n mod P, P = x^16 + poly.
uint64_t xPowMod(unsigned n, uint16_t poly) {
    uint32_t r = 1;
    for (unsigned i = 0; i < n; ++i) {
        r <<= 1;
        if (r & 0x10000)
            r ^= 0x10000u | poly;
    }
    return r;
}

struct Crc16Engine {
    uint16_t poly = 0;
    // table[k][b]: byte b followed by k zero bytes.
    std::array<std::array<uint16_t, 256>, 8> table{};
    // Folding constants {x^(d+64), x^d} mod P for distances of 128 and 512 bits.
    uint64_t fold128Hi = 0, fold128Lo = 0, fold512Hi = 0, fold512Lo = 0;

    explicit Crc16Engine(uint16_t p) : poly(p) {
        for (unsigned b = 0; b < 256; ++b) {
            uint16_t r = static_cast<uint16_t>(b << 8);
            for (int i = 0; i < 8; ++i)
                r = static_cast<uint16_t>((r & 0x8000) ? (r << 1) ^ poly : r << 1);
            table[0][b] = r;
        }
        for (size_t k = 1; k < table.size(); ++k)
            for (unsigned b = 0; b < 256; ++b) {
                const uint16_t r = table[k - 1][b];
                table[k][b] = static_cast<uint16_t>((r << 8) ^ table[0][r >> 8]);
            }
        fold128Hi = xPowMod(192, poly);
        fold128Lo = xPowMod(128, poly);
        fold512Hi = xPowMod(576, poly);
        fold512Lo = xPowMod(512, poly);
    }
};

const Crc16Engine& engineFor(uint16_t poly) {
    static const Crc16Engine ccitt(kCrcPolyCcitt);
    static const Crc16Engine crc16(kCrcPoly16);
    if (poly == kCrcPolyCcitt)
        return ccitt;
    if (poly == kCrcPoly16)
        return crc16;
    thread_local std::unique_ptr<Crc16Engine> other;
    if (!other || other->poly != poly)
        other = std::make_unique<Crc16Engine>(poly);
    return *other;
}

uint16_t slicing(uint16_t crc, const Crc16Engine& e, const uint8_t* p, size_t n) {
    const auto& t = e.table;
    uint32_t r = crc;
    while (n >= 8) {
        const unsigned d0 = p[0] ^ (r >> 8);
        const unsigned d1 = p[1] ^ (r & 0xFF);
        r = t[7][d0] ^ t[6][d1] ^ t[5][p[2]] ^ t[4][p[3]] ^ t[3][p[4]] ^ t[2][p[5]] ^ t[1][p[6]] ^
            t[0][p[7]];
        p += 8;
        n -= 8;
    }
    while (n-- > 0)
        r = ((r << 8) ^ t[0][((r >> 8) ^ *p++) & 0xFF]) & 0xFFFF;
    return static_cast<uint16_t>(r);
}

// The reflected CRC-32 polynomial, bit 31 holding degree 0.
constexpr uint32_t kCrc32Poly = 0xEDB88320;

uint32_t zlibCrc32(uint32_t crc, const uint8_t* p, size_t n) {
    // crc32_z answers 0 for a null buffer whatever the register.
    return n == 0 ? crc : static_cast<uint32_t>(crc32_z(crc, p, n));
}

// x^n mod P, reflected like the CRC-32 register.
constexpr uint32_t xPowModReflected(unsigned n) {
    uint32_t r = 0x80000000;
    for (unsigned i = 0; i < n; ++i)
        r = (r & 1) ? (r >> 1) ^ kCrc32Poly : r >> 1;
    return r;
}

// Intel's constant for folding a reflected CRC-32 over n bits: the remainder
// of x^(n-32), reflected, one bit up, as a carry-less product of reflected
// operands comes out one bit low. The checks below hold it to the published
// values.
constexpr uint64_t foldConstant32(unsigned n) {
    return uint64_t{xPowModReflected(n - 32)} << 1;
}

// Barrett reduction: P itself and floor(x^64 / P), both 33 bits, reflected.
constexpr uint64_t kCrc32PolyFull = (uint64_t{kCrc32Poly} << 1) | 1;
constexpr uint64_t kCrc32Mu = [] {
    // Long division of x^64 by P, quotient bits found from the top down;
    // the quotient has degree 32, so bit k of the reflected result is x^(32-k).
    uint64_t normal = uint64_t{1} << 32; // P with bit k holding degree k
    for (int b = 0; b < 32; ++b)
        if (kCrc32Poly & (1u << b))
            normal |= uint64_t{1} << (31 - b);
    uint64_t rem = 0, quotient = 0;
    for (int degree = 64; degree >= 0; --degree) {
        rem = (rem << 1) | (degree == 64 ? 1 : 0);
        if (rem & (uint64_t{1} << 32)) {
            rem ^= normal;
            quotient |= uint64_t{1} << (32 - degree);
        }
    }
    return quotient;
}();

static_assert(foldConstant32(4 * 128 + 64) == 0x154442BD4 &&
              foldConstant32(4 * 128) == 0x1C6E41596);
static_assert(foldConstant32(128 + 64) == 0x1751997D0 && foldConstant32(128) == 0x0CCAA009E);
static_assert(foldConstant32(96) == 0x163CD6124);
static_assert(kCrc32PolyFull == 0x1DB710641 && kCrc32Mu == 0x1F7011641);

#ifdef ZANTREL_HAVE_CLMUL

#define ZANTREL_CLMUL_TARGET __attribute__((target("pclmul,ssse3")))

// MSB-first CRCs take blocks big-endian, so that bit 127 of a register is the
// first message bit and polynomial degree equals bit position. Reflected CRCs
// take them as stored: bit 0 is the first message bit.
enum class BitOrder { MsbFirst, Reflected };

template <BitOrder order> ZANTREL_CLMUL_TARGET inline __m128i loadBlock(const uint8_t* p) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    if constexpr (order == BitOrder::Reflected)
        return block;
    const __m128i reverse = _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    return _mm_shuffle_epi8(block, reverse);
}

// x * x^d mod P: each 64-bit half times the constant in the same half of k,
// the half with the earlier message bits taking x^(d+64). The products stay
// below 128 bits (80 for a CRC-16, 96 for a CRC-32).
ZANTREL_CLMUL_TARGET inline __m128i fold(__m128i x, __m128i k) {
    return _mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x11), _mm_clmulepi64_si128(x, k, 0x00));
}

// Folds the whole 16-byte blocks of [p, p + n), n >= 64, into one block with
// the same CRC: four lanes 64 bytes apart, then one lane. `head` (the
// incoming register) adds onto the first block. Leaves p and n on the rest,
// under 16 bytes.
template <BitOrder order>
ZANTREL_CLMUL_TARGET inline __m128i foldBlocks(__m128i head, const uint8_t*& p, size_t& n,
                                               __m128i k512, __m128i k128) {
    __m128i x0 = _mm_xor_si128(loadBlock<order>(p), head);
    __m128i x1 = loadBlock<order>(p + 16);
    __m128i x2 = loadBlock<order>(p + 32);
    __m128i x3 = loadBlock<order>(p + 48);
    p += 64;
    n -= 64;
    while (n >= 64) {
        x0 = _mm_xor_si128(fold(x0, k512), loadBlock<order>(p));
        x1 = _mm_xor_si128(fold(x1, k512), loadBlock<order>(p + 16));
        x2 = _mm_xor_si128(fold(x2, k512), loadBlock<order>(p + 32));
        x3 = _mm_xor_si128(fold(x3, k512), loadBlock<order>(p + 48));
        p += 64;
        n -= 64;
    }
    x1 = _mm_xor_si128(x1, fold(x0, k128));
    x2 = _mm_xor_si128(x2, fold(x1, k128));
    x3 = _mm_xor_si128(x3, fold(x2, k128));
    while (n >= 16) {
        x3 = _mm_xor_si128(fold(x3, k128), loadBlock<order>(p));
        p += 16;
        n -= 16;
    }
    return x3;
}

// The folded block is reduced by running the table code over it, which gives
// (register * x^16) mod P.
ZANTREL_CLMUL_TARGET uint16_t clmulFold(uint16_t crc, const Crc16Engine& e, const uint8_t* p,
                                        size_t n) {
    if (n < 128)
        return slicing(crc, e, p, n);
    const __m128i k512 =
        _mm_set_epi64x(static_cast<long long>(e.fold512Hi), static_cast<long long>(e.fold512Lo));
    const __m128i k128 =
        _mm_set_epi64x(static_cast<long long>(e.fold128Hi), static_cast<long long>(e.fold128Lo));
    // The incoming register continues the message: it adds onto its first 16 bits.
    const __m128i head = _mm_set_epi64x(static_cast<long long>(uint64_t{crc} << 48), 0);
    const __m128i x = foldBlocks<BitOrder::MsbFirst>(head, p, n, k512, k128);
    const __m128i reverse = _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    alignas(16) uint8_t folded[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(folded), _mm_shuffle_epi8(x, reverse));
    return slicing(slicing(0, e, folded, sizeof folded), e, p, n);
}

// The folded block is reduced to 64 bits, then 32, then Barrett-reduced
// modulo P; zlib finishes the rest of under 16 bytes.
ZANTREL_CLMUL_TARGET uint32_t clmulFold32(uint32_t crc, const uint8_t* p, size_t n) {
    if (n < 64)
        return zlibCrc32(crc, p, n);
    const auto pair = [](uint64_t hi, uint64_t lo) {
        return _mm_set_epi64x(static_cast<long long>(hi), static_cast<long long>(lo));
    };
    const __m128i k512 = pair(foldConstant32(4 * 128), foldConstant32(4 * 128 + 64));
    const __m128i k128 = pair(foldConstant32(128), foldConstant32(128 + 64));
    const __m128i k96 = pair(0, foldConstant32(96));
    const __m128i barrett = pair(kCrc32Mu, kCrc32PolyFull);
    const __m128i low32 = _mm_setr_epi32(-1, 0, -1, 0);

    // The register, pre-inverted as zlib's result is post-inverted, adds onto
    // the first 32 message bits.
    __m128i x = foldBlocks<BitOrder::Reflected>(_mm_cvtsi32_si128(static_cast<int>(~crc)), p, n,
                                                k512, k128);
    // 128 -> 96 bits: the earlier half, multiplied out, onto the later one.
    x = _mm_xor_si128(_mm_srli_si128(x, 8), _mm_clmulepi64_si128(x, k128, 0x10));
    // 96 -> 64 bits: likewise the first 32 bits onto the rest.
    x = _mm_xor_si128(_mm_srli_si128(x, 4),
                      _mm_clmulepi64_si128(_mm_and_si128(x, low32), k96, 0x00));
    // Barrett: q = floor(x / P) from the first 32 bits and mu, then x - q * P.
    __m128i q = _mm_clmulepi64_si128(_mm_and_si128(x, low32), barrett, 0x10);
    q = _mm_clmulepi64_si128(_mm_and_si128(q, low32), barrett, 0x00);
    x = _mm_xor_si128(x, q);
    const uint32_t reg = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(x, 4)));
    return zlibCrc32(~reg, p, n);
}

#endif

constexpr size_t kFileBlock = 512 * 1024;

// Reads the rest of `fd` block by block into `consume`; false on a read error
// or when cancelled (errno is 0 then).
template <class Consume>
bool readBlocks(int fd, const WorkHooks& hooks, uint64_t total, Consume consume) {
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[kFileBlock]);
    uint64_t done = 0;
    for (;;) {
        if (hooks.cancelled()) {
            errno = 0;
            return false;
        }
        const ssize_t n = ::read(fd, buffer.get(), kFileBlock);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            return true;
        consume(std::span<const uint8_t>(buffer.get(), static_cast<size_t>(n)));
        done += static_cast<uint64_t>(n);
        hooks.report(done, std::max(total, done));
    }
}

} // namespace

uint16_t crc16UpdateSlicing(uint16_t crc, uint16_t poly, std::span<const uint8_t> data) {
    return slicing(crc, engineFor(poly), data.data(), data.size());
}

bool crcClmulAvailable() {
#ifdef ZANTREL_HAVE_CLMUL
    static const bool available =
        __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("ssse3");
    return available;
#else
    return false;
#endif
}

uint16_t crc16UpdateClmul(uint16_t crc, uint16_t poly, std::span<const uint8_t> data) {
#ifdef ZANTREL_HAVE_CLMUL
    return clmulFold(crc, engineFor(poly), data.data(), data.size());
#else
    return crc16UpdateSlicing(crc, poly, data);
#endif
}

uint16_t crc16Update(uint16_t crc, uint16_t poly, std::span<const uint8_t> data) {
    return crcClmulAvailable() ? crc16UpdateClmul(crc, poly, data)
                               : crc16UpdateSlicing(crc, poly, data);
}

uint32_t crc32UpdateZlib(uint32_t crc, std::span<const uint8_t> data) {
    return zlibCrc32(crc, data.data(), data.size());
}

uint32_t crc32UpdateClmul(uint32_t crc, std::span<const uint8_t> data) {
#ifdef ZANTREL_HAVE_CLMUL
    return clmulFold32(crc, data.data(), data.size());
#else
    return crc32UpdateZlib(crc, data);
#endif
}

uint32_t crc32Update(uint32_t crc, std::span<const uint8_t> data) {
    return crcClmulAvailable() ? crc32UpdateClmul(crc, data) : crc32UpdateZlib(crc, data);
}

std::optional<uint16_t> Crc16File(int fd, uint16_t poly, const WorkHooks& hooks, uint64_t total) {
    if (::lseek(fd, 0, SEEK_SET) < 0)
        return std::nullopt;
    uint16_t crc = 0;
    if (!readBlocks(fd, hooks, total,
                    [&](std::span<const uint8_t> block) { crc = crc16Update(crc, poly, block); }))
        return std::nullopt;
    return crc;
}

std::optional<uint32_t> Crc32File(int fd, const WorkHooks& hooks, uint64_t total) {
    uint32_t crc = 0;
    if (!readBlocks(fd, hooks, total,
                    [&](std::span<const uint8_t> block) { crc = crc32Update(crc, block); }))
        return std::nullopt;
    return crc;
}

FileCrcResult computeFileCrc(const std::string& path, CrcKind kind, const WorkHooks& hooks) {
    FileCrcResult result;
    uint64_t size = 0;
    const int fd = openRegularFile(path, result.failure, &size);
    if (fd < 0)
        return result;
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    switch (kind) {
    case CrcKind::Ccitt:
    case CrcKind::Crc16:
        if (auto crc =
                Crc16File(fd, kind == CrcKind::Ccitt ? kCrcPolyCcitt : kCrcPoly16, hooks, size))
            result.value = *crc;
        break;
    case CrcKind::Crc32:
        result.value = Crc32File(fd, hooks, size);
        break;
    }
    if (!result.value) {
        if (hooks.cancelled())
            result.failure = {FileProblem::Cancelled, {}};
        else
            result.failure = {FileProblem::ReadFailed, systemReason(errno)};
    }
    ::close(fd);
    return result;
}

std::optional<uint32_t> fileCrc(const std::string& path, CrcKind kind) {
    return computeFileCrc(path, kind).value;
}

std::string crcText(CrcKind kind, uint32_t value) {
    char text[16];
    if (kind == CrcKind::Crc32)
        std::snprintf(text, sizeof text, "%08X", value);
    else
        std::snprintf(text, sizeof text, "%04X", value & 0xFFFF);
    return text;
}
