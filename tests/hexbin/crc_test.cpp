/*
 * Checks each CRC-16 and CRC-32 implementation (slicing, zlib, carry-less multiplication and the
 * dispatching one) against bit-by-bit reference definitions worked out here, at every length and
 * alignment and when continued from an earlier register. It then checks whole-file CRCs: catalogue
 * values, large files, refused and missing paths, cancellation with progress, and the positions
 * the descriptor helpers start from. The parameterised suites carry each implementation as a named
 * function pointer, and SetUp skips the carry-less one on processors that lack it. Random data
 * comes from fixed seeds, so a failure repeats.
 */
#include "hexbin/crc.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <ostream>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The definitions, one bit at a time.
uint16_t referenceCrc16Step(uint16_t reg, uint16_t poly, uint8_t byte) {
    // Bits enter most significant first, and the polynomial is applied whenever the top bit
    // shifted out differs from the data bit shifted in; the tests start from register 0 and apply
    // no final XOR.
    for (int bit = 7; bit >= 0; --bit) {
        const bool out = (reg & 0x8000) != 0;
        const bool in = ((byte >> bit) & 1) != 0;
        reg = static_cast<uint16_t>(reg << 1);
        if (out != in)
            reg ^= poly;
    }
    return reg;
}

// The CRC-32 register proper, which zlib's convention keeps inverted between
// calls.
uint32_t referenceCrc32Step(uint32_t reg, uint8_t byte) {
    // This is the reflected form: each byte enters at the low end, the register shifts right, and
    // 0xEDB88320 is the bit-reversed CRC-32 polynomial.
    reg ^= byte;
    for (int i = 0; i < 8; ++i)
        reg = (reg >> 1) ^ ((reg & 1) ? 0xEDB88320u : 0u);
    return reg;
}

// Starts at all ones and inverts at the end; for "123456789" this gives CBF43926, the value in the
// catalogue below.
uint32_t referenceCrc32(const std::vector<uint8_t>& data) {
    uint32_t reg = 0xFFFFFFFF;
    for (uint8_t b : data)
        reg = referenceCrc32Step(reg, b);
    return ~reg;
}

std::vector<uint8_t> randomBytes(size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::vector<uint8_t> v(n);
    for (auto& b : v)
        b = static_cast<uint8_t>(gen());
    return v;
}

using Crc16Fn = uint16_t (*)(uint16_t, uint16_t, std::span<const uint8_t>);

struct Impl {
    const char* name;
    Crc16Fn fn;
};

void PrintTo(const Impl& impl, std::ostream* os) {
    *os << impl.name;
}

class Crc16Impl : public ::testing::TestWithParam<Impl> {
protected:
    void SetUp() override {
        // The check compares the function pointer, so only the carry-less implementation is
        // skipped; Dispatch still runs everywhere.
        if (GetParam().fn == &crc16UpdateClmul && !crcClmulAvailable())
            GTEST_SKIP() << "no carry-less multiplication on this processor";
    }
};

TEST_P(Crc16Impl, MatchesTheBitByBitDefinitionAtEveryLengthAndAlignment) {
    // 616 bytes cover the largest offset plus length, 15 + 600 + 1.
    const auto data = randomBytes(16 + 600, 1);
    for (uint16_t poly : {kCrcPolyCcitt, kCrcPoly16}) {
        for (size_t align = 0; align < 16; ++align) {
            uint16_t reference = 0;
            for (size_t len = 0; len <= 600; ++len) {
                ASSERT_EQ(GetParam().fn(0, poly, std::span(data.data() + align, len)), reference)
                    << std::hex << "poly " << poly << std::dec << " align " << align << " len "
                    << len;
                // The reference is advanced after the check, so each length is compared with the
                // CRC of exactly the prefix before it, without starting over.
                if (len < 600)
                    reference = referenceCrc16Step(reference, poly, data[align + len]);
            }
        }
    }
}

TEST_P(Crc16Impl, ContinuesFromAnEarlierRegister) {
    const auto data = randomBytes(300000, 2);
    for (uint16_t poly : {kCrcPolyCcitt, kCrcPoly16}) {
        uint16_t reference = 0;
        for (uint8_t b : data)
            reference = referenceCrc16Step(reference, poly, b);
        for (size_t split :
             {size_t{0}, size_t{1}, size_t{63}, size_t{200}, size_t{4097}, size_t{299999}}) {
            const std::span all(data);
            // The register of the first part, fed in as the start for the rest, must give the CRC
            // of the whole; splits 0 and 299999 leave an empty or a single-byte side.
            const uint16_t first = GetParam().fn(0, poly, all.first(split));
            EXPECT_EQ(GetParam().fn(first, poly, all.subspan(split)), reference)
                << "split " << split;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Impls, Crc16Impl,
                         ::testing::Values(Impl{"Slicing", &crc16UpdateSlicing},
                                           Impl{"Clmul", &crc16UpdateClmul},
                                           Impl{"Dispatch", &crc16Update}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(Crc32, MatchesTheBitwiseDefinition) {
    const auto data = randomBytes(3000, 3);
    for (size_t len : {0, 1, 7, 8, 9, 63, 64, 65, 1000, 2999}) {
        const std::vector<uint8_t> part(data.begin() + 1,
                                        data.begin() + 1 + static_cast<long>(len));
        // The 0 passed in is the external start value; the function inverts it internally, just as
        // referenceCrc32 starts from all ones.
        EXPECT_EQ(crc32Update(0, part), referenceCrc32(part)) << len;
    }
}

using Crc32Fn = uint32_t (*)(uint32_t, std::span<const uint8_t>);

struct Impl32 {
    const char* name;
    Crc32Fn fn;
};

void PrintTo(const Impl32& impl, std::ostream* os) {
    *os << impl.name;
}

class Crc32Impl : public ::testing::TestWithParam<Impl32> {
protected:
    void SetUp() override {
        if (GetParam().fn == &crc32UpdateClmul && !crcClmulAvailable())
            GTEST_SKIP() << "no carry-less multiplication on this processor";
    }
};

// Lengths 0-600 cover under one block, every tail after the 64-byte loop and
// up to nine passes of it; a few longer ones run the loop longer.
TEST_P(Crc32Impl, MatchesTheBitByBitDefinitionAtEveryLengthAndAlignment) {
    constexpr size_t kMaxLen = 4200;
    const auto data = randomBytes(16 + kMaxLen, 5);
    for (uint32_t start : {0u, 0x9E3779B9u}) {
        for (size_t align = 0; align < 16; ++align) {
            // The start value is external, and the reference register holds its inverse (start 0
            // gives reg 0xFFFFFFFF), so the expected result is ~reg.
            uint32_t reg = ~start;
            for (size_t len = 0; len <= kMaxLen; ++len) {
                // Above 600, only lengths that are 0, 15 or 49 bytes past a multiple of 64 are
                // checked, which keeps the run short while still ending the long loop with
                // different tails.
                if (len <= 600 || len % 64 == 0 || len % 64 == 15 || len % 64 == 49) {
                    ASSERT_EQ(GetParam().fn(start, std::span(data.data() + align, len)), ~reg)
                        << std::hex << "start " << start << std::dec << " align " << align
                        << " len " << len;
                }
                if (len < kMaxLen)
                    reg = referenceCrc32Step(reg, data[align + len]);
            }
        }
    }
}

TEST_P(Crc32Impl, ContinuesFromAnEarlierRegister) {
    const auto data = randomBytes(300000, 6);
    const uint32_t reference = referenceCrc32(data);
    const std::span all(data);
    // 299936 leaves exactly one 64-byte block for the second call, and 300000 leaves an empty one.
    for (size_t split : {size_t{0}, size_t{1}, size_t{63}, size_t{64}, size_t{200}, size_t{4097},
                         size_t{299936}, size_t{299999}, size_t{300000}}) {
        const uint32_t first = GetParam().fn(0, all.first(split));
        EXPECT_EQ(GetParam().fn(first, all.subspan(split)), reference) << "split " << split;
    }
    // Empty input must return the start register unchanged.
    EXPECT_EQ(GetParam().fn(reference, std::span<const uint8_t>()), reference);
}

INSTANTIATE_TEST_SUITE_P(Impls, Crc32Impl,
                         ::testing::Values(Impl32{"Zlib", &crc32UpdateZlib},
                                           Impl32{"Clmul", &crc32UpdateClmul},
                                           Impl32{"Dispatch", &crc32Update}),
                         [](const auto& test) { return std::string(test.param.name); });

// Each case holds a file's contents and the expected upper-case hexadecimal text for each kind of
// CRC.
struct KnownCase {
    const char* name;
    std::string content;
    const char* ccitt;
    const char* crc16;
    const char* crc32;
};

void PrintTo(const KnownCase& c, std::ostream* os) {
    *os << c.name;
}

class FileCrc : public ::testing::TestWithParam<KnownCase> {};

TEST_P(FileCrc, GivesTheCatalogueValues) {
    TempDir dir;
    const std::string path = dir.file("data.bin");
    writeFileBytes(path, GetParam().content);
    const auto text = [&](CrcKind kind) {
        const auto v = fileCrc(path, kind);
        // A failed read becomes "(failed)", so it shows up as a mismatch rather than as a
        // dereferenced empty optional.
        return v ? crcText(kind, *v) : std::string("(failed)");
    };
    EXPECT_EQ(text(CrcKind::Ccitt), GetParam().ccitt);
    EXPECT_EQ(text(CrcKind::Crc16), GetParam().crc16);
    EXPECT_EQ(text(CrcKind::Crc32), GetParam().crc32);
}

INSTANTIATE_TEST_SUITE_P(Cases, FileCrc,
                         ::testing::Values(KnownCase{"Check", "123456789", "31C3", "FEE8",
                                                     "CBF43926"},
                                           KnownCase{"Empty", "", "0000", "0000", "00000000"},
                                           KnownCase{"LetterA", "A", "58E5", "0186", "D3D99E8B"}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(FileCrc, LargeFileReadInBlocksMatchesTheWholeBuffer) {
    TempDir dir;
    // Over 1.5 MiB with an odd 123-byte tail, so the file cannot be read in one go and the last
    // read is short.
    const auto data = randomBytes(3 * 512 * 1024 + 123, 4);
    const std::string path = dir.file("big.bin");
    writeFileBytes(path, std::string(data.begin(), data.end()));
    EXPECT_EQ(fileCrc(path, CrcKind::Ccitt), crc16UpdateSlicing(0, kCrcPolyCcitt, data));
    EXPECT_EQ(fileCrc(path, CrcKind::Crc16), crc16UpdateSlicing(0, kCrcPoly16, data));
    EXPECT_EQ(fileCrc(path, CrcKind::Crc32), crc32Update(0, data));
}

TEST(FileCrc, MissingFileOrFolderFails) {
    TempDir dir;
    EXPECT_EQ(fileCrc(dir.file("missing"), CrcKind::Ccitt), std::nullopt);
    // A folder also yields nullopt, not a CRC.
    EXPECT_EQ(fileCrc(dir.path(), CrcKind::Crc32), std::nullopt);
}

TEST(FileCrc, RefusesPipesAndDevicesAtOnceAndNamesTheReason) {
    TempDir dir;
    const std::string fifo = dir.file("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The FIFO has no writer, and /dev/zero never ends, so either one would hang the test if it
    // were read before the path was refused.
    for (const std::string& path : {fifo, std::string("/dev/zero"), dir.path()}) {
        const FileCrcResult r = computeFileCrc(path, CrcKind::Crc32);
        EXPECT_FALSE(r.value.has_value()) << path;
        EXPECT_EQ(r.failure.problem, FileProblem::NotRegular) << path;
    }
    const FileCrcResult missing = computeFileCrc(dir.file("missing"), CrcKind::Ccitt);
    EXPECT_EQ(missing.failure.problem, FileProblem::OpenFailed);
    // The reason is the C library's text for the error number, which is ENOENT for a missing file.
    EXPECT_EQ(missing.failure.reason, std::strerror(ENOENT));
}

TEST(FileCrc, StopsWhenCancelledAndReportsProgress) {
    TempDir dir;
    const std::string path = dir.file("big.bin");
    writeFileBytes(path, std::string(3 * 512 * 1024, 'x'));
    for (CrcKind kind : {CrcKind::Ccitt, CrcKind::Crc16, CrcKind::Crc32}) {
        std::atomic<bool> cancel{false};
        std::vector<std::pair<uint64_t, uint64_t>> reports;
        WorkHooks hooks;
        hooks.cancel = &cancel;
        // The callback cancels on its first call, so exactly one report is expected, and its done
        // value lying strictly between 0 and the total shows that progress arrives after some data
        // but before the end.
        hooks.progress = [&](uint64_t done, uint64_t total) {
            reports.emplace_back(done, total);
            cancel = true;
        };
        const FileCrcResult r = computeFileCrc(path, kind, hooks);
        EXPECT_FALSE(r.value.has_value());
        EXPECT_EQ(r.failure.problem, FileProblem::Cancelled);
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].second, 3u * 512 * 1024);
        EXPECT_GT(reports[0].first, 0u);
        EXPECT_LT(reports[0].first, reports[0].second);
    }
}

TEST(FileCrc, Crc16StartsAtTheFileStartAndCrc32AtTheCurrentPosition) {
    TempDir dir;
    const std::string path = dir.file("data.bin");
    writeFileBytes(path, "A123456789");
    const int fd = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // Seeking past 'A' leaves "123456789" for Crc32File, which therefore gives the check value
    // only if it reads from the current position.
    ASSERT_EQ(::lseek(fd, 1, SEEK_SET), 1);
    EXPECT_EQ(Crc32File(fd), 0xCBF43926u);
    ASSERT_EQ(::lseek(fd, 5, SEEK_SET), 5);
    const std::vector<uint8_t> all{'A', '1', '2', '3', '4', '5', '6', '7', '8', '9'};
    // The descriptor sits at offset 5, yet the result must equal the CRC of all ten bytes, so
    // Crc16File must read from the start of the file.
    EXPECT_EQ(Crc16File(fd, kCrcPolyCcitt), crc16UpdateSlicing(0, kCrcPolyCcitt, all));
    ::close(fd);
}

} // namespace
