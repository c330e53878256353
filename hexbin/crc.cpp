#include "hexbin/crc.h"

#include <zlib.h>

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

#ifdef ZANTREL_HAVE_CLMUL

#define ZANTREL_CLMUL_TARGET __attribute__((target("pclmul,ssse3")))

ZANTREL_CLMUL_TARGET inline __m128i loadReversed(const uint8_t* p) {
    const __m128i reverse = _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), reverse);
}

// x * x^d mod P, with k = {x^(d+64), x^d} mod P: each 64-bit half times its
// constant stays below 80 bits.
ZANTREL_CLMUL_TARGET inline __m128i fold(__m128i x, __m128i k) {
    return _mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x11), _mm_clmulepi64_si128(x, k, 0x00));
}

// Blocks are taken big-endian, so that bit 127 of a register is the first
// message bit and polynomial degree equals bit position. Four lanes fold 64
// bytes per step; what is left is reduced by running the table code over the
// folded 16 bytes, which gives (register * x^16) mod P.
ZANTREL_CLMUL_TARGET uint16_t clmulFold(uint16_t crc, const Crc16Engine& e, const uint8_t* p,
                                        size_t n) {
    if (n < 128)
        return slicing(crc, e, p, n);
    const __m128i reverse = _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m128i k512 =
        _mm_set_epi64x(static_cast<long long>(e.fold512Hi), static_cast<long long>(e.fold512Lo));
    const __m128i k128 =
        _mm_set_epi64x(static_cast<long long>(e.fold128Hi), static_cast<long long>(e.fold128Lo));

    // The incoming register continues the message: it adds onto its first 16 bits.
    __m128i x0 = _mm_xor_si128(loadReversed(p),
                               _mm_set_epi64x(static_cast<long long>(uint64_t{crc} << 48), 0));
    __m128i x1 = loadReversed(p + 16);
    __m128i x2 = loadReversed(p + 32);
    __m128i x3 = loadReversed(p + 48);
    p += 64;
    n -= 64;
    while (n >= 64) {
        x0 = _mm_xor_si128(fold(x0, k512), loadReversed(p));
        x1 = _mm_xor_si128(fold(x1, k512), loadReversed(p + 16));
        x2 = _mm_xor_si128(fold(x2, k512), loadReversed(p + 32));
        x3 = _mm_xor_si128(fold(x3, k512), loadReversed(p + 48));
        p += 64;
        n -= 64;
    }
    x1 = _mm_xor_si128(x1, fold(x0, k128));
    x2 = _mm_xor_si128(x2, fold(x1, k128));
    x3 = _mm_xor_si128(x3, fold(x2, k128));
    while (n >= 16) {
        x3 = _mm_xor_si128(fold(x3, k128), loadReversed(p));
        p += 16;
        n -= 16;
    }
    alignas(16) uint8_t folded[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(folded), _mm_shuffle_epi8(x3, reverse));
    return slicing(slicing(0, e, folded, sizeof folded), e, p, n);
}

#endif

constexpr size_t kFileBlock = 512 * 1024;

// Reads the rest of `fd` block by block into `consume`; false on a read error.
template <class Consume> bool readBlocks(int fd, Consume consume) {
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[kFileBlock]);
    for (;;) {
        const ssize_t n = ::read(fd, buffer.get(), kFileBlock);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            return true;
        consume(std::span<const uint8_t>(buffer.get(), static_cast<size_t>(n)));
    }
}

} // namespace

uint16_t crc16UpdateSlicing(uint16_t crc, uint16_t poly, std::span<const uint8_t> data) {
    return slicing(crc, engineFor(poly), data.data(), data.size());
}

bool crc16ClmulAvailable() {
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
    return crc16ClmulAvailable() ? crc16UpdateClmul(crc, poly, data)
                                 : crc16UpdateSlicing(crc, poly, data);
}

uint32_t crc32Update(uint32_t crc, std::span<const uint8_t> data) {
    return static_cast<uint32_t>(crc32_z(crc, data.data(), data.size()));
}

std::optional<uint16_t> Crc16File(int fd, uint16_t poly) {
    if (::lseek(fd, 0, SEEK_SET) < 0)
        return std::nullopt;
    uint16_t crc = 0;
    if (!readBlocks(fd,
                    [&](std::span<const uint8_t> block) { crc = crc16Update(crc, poly, block); }))
        return std::nullopt;
    return crc;
}

std::optional<uint32_t> Crc32File(int fd) {
    uint32_t crc = 0;
    if (!readBlocks(fd, [&](std::span<const uint8_t> block) { crc = crc32Update(crc, block); }))
        return std::nullopt;
    return crc;
}

std::optional<uint32_t> fileCrc(const std::string& path, CrcKind kind) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    std::optional<uint32_t> result;
    switch (kind) {
    case CrcKind::Ccitt:
    case CrcKind::Crc16:
        if (auto crc = Crc16File(fd, kind == CrcKind::Ccitt ? kCrcPolyCcitt : kCrcPoly16))
            result = *crc;
        break;
    case CrcKind::Crc32:
        result = Crc32File(fd);
        break;
    }
    ::close(fd);
    return result;
}

std::string crcText(CrcKind kind, uint32_t value) {
    char text[16];
    if (kind == CrcKind::Crc32)
        std::snprintf(text, sizeof text, "%08X", value);
    else
        std::snprintf(text, sizeof text, "%04X", value & 0xFFFF);
    return text;
}
