// File CRCs and HEX/BIN conversion speed, side by side with srec_cat and
// rhash on the same file. Usage: crc_bench <data file> [benchmark flags]

#include "hexbin/crc.h"
#include "hexbin/file_io.h"
#include "hexbin/hex_bin_convert.h"
#include "hexbin/intel_hex.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>

namespace {

// The data file from the command line, its size in bytes, and its folder, where the conversion
// benchmarks write their scratch files; main sets all three before any benchmark runs.
std::string g_file;
uint64_t g_size = 0;
std::string g_workDir;

// Sets the byte count as iterations times bytes per pass; the library derives the bytes_per_second
// counter from it, which Collector reads.
void processed(benchmark::State& state, uint64_t bytes) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

// Times a whole-file CRC through the program's own reader; an unreadable file ends the benchmark
// with an error instead of timing nothing.
void ours(benchmark::State& state, CrcKind kind) {
    for (auto _ : state) {
        const auto crc = fileCrc(g_file, kind);
        if (!crc) {
            state.SkipWithError("cannot read the data file");
            return;
        }
        benchmark::DoNotOptimize(*crc);
    }
    processed(state, g_size);
}

// Output of a shell command, trailing blanks removed; empty on failure.
std::string run(const std::string& command) {
    // A nonzero exit status, such as from a tool that is not installed, empties the output, so
    // theirs then reports a differing result.
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buf[256];
        while (std::fgets(buf, sizeof buf, p))
            out += buf;
        if (::pclose(p) != 0)
            out.clear();
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

// Upper-cases the tool's output before it is compared with the text crcText gives.
std::string upper(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Runs `command` and checks that it prints our CRC of the file.
void theirs(benchmark::State& state, const std::string& command, CrcKind kind) {
    // The expected CRC is computed once, outside the timed loop, so only the external command is
    // timed; a differing result or an unreadable file stops the benchmark.
    const auto expected = fileCrc(g_file, kind);
    for (auto _ : state) {
        const std::string got = upper(run(command));
        if (!expected || got != crcText(kind, *expected)) {
            state.SkipWithError(("result differs: " + got).c_str());
            return;
        }
    }
    processed(state, g_size);
}

std::string shellQuoted(const std::string& s) {
    return "'" + s + "'";
}

// srec_cat places the CRC after the data; cut it out and print it as hex.
std::string srecCat(const std::string& crcArgs) {
    // Every caller asks for the checksum at this same address; cropping to the four bytes from it
    // and shifting them back to 0 leaves only checksum bytes, which od and tr print as one run of
    // hex digits.
    const std::string at = "0x40000000";
    return "srec_cat " + shellQuoted(g_file) + " -binary " + crcArgs + " -crop " + at +
           " 0x40000004 -offset -" + at + " -o - -binary | od -An -tx1 | tr -d ' \\n'";
}

// A plain shift-register CRC over 16 MiB of fixed pseudo-random bytes, most significant bit first
// from a zero register, which the closing table compares with ours/CRC-16_XMODEM.
void referenceBitByBit(benchmark::State& state) {
    std::vector<uint8_t> data(16 << 20);
    std::mt19937 gen(1);
    for (auto& b : data)
        b = static_cast<uint8_t>(gen());
    for (auto _ : state) {
        uint16_t reg = 0;
        for (uint8_t byte : data)
            for (int bit = 7; bit >= 0; --bit) {
                const bool out = (reg & 0x8000) != 0;
                reg = static_cast<uint16_t>(reg << 1);
                // The register's outgoing top bit is compared with the next message bit; when they
                // differ, the polynomial is folded in.
                if (out != (((byte >> bit) & 1) != 0))
                    reg ^= kCrcPolyCcitt;
            }
        benchmark::DoNotOptimize(reg);
    }
    processed(state, data.size());
}

// The CRC-16 kernel alone, on a buffer that stays in cache.
void crc16InMemory(benchmark::State& state, bool clmul) {
    std::vector<uint8_t> data(1 << 20);
    std::mt19937 gen(3);
    for (auto& b : data)
        b = static_cast<uint8_t>(gen());
    // The fixed seed gives the same buffer in every run; without carry-less multiplication the
    // clmul variant is skipped, not timed.
    if (clmul && !crcClmulAvailable()) {
        state.SkipWithError("no carry-less multiplication");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(clmul ? crc16UpdateClmul(0, kCrcPolyCcitt, data)
                                       : crc16UpdateSlicing(0, kCrcPolyCcitt, data));
    processed(state, data.size());
}

// The CRC-32 kernels alone: ours against zlib's crc32_z on the same buffer.
void crc32InMemory(benchmark::State& state, bool clmul) {
    std::vector<uint8_t> data(1 << 20);
    std::mt19937 gen(4);
    for (auto& b : data)
        b = static_cast<uint8_t>(gen());
    if (clmul && !crcClmulAvailable()) {
        state.SkipWithError("no carry-less multiplication");
        return;
    }
    // The result check runs once, before the timed loop, so it costs nothing in the figures.
    if (crc32UpdateClmul(0, data) != crc32UpdateZlib(0, data)) {
        state.SkipWithError("result differs from zlib");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(clmul ? crc32UpdateClmul(0, data) : crc32UpdateZlib(0, data));
    processed(state, data.size());
}

// 64 KiB of fixed pseudo-random bytes from seed 2, the same image for every conversion benchmark.
std::vector<uint8_t> image64k() {
    std::vector<uint8_t> image(64 * 1024);
    std::mt19937 gen(2);
    for (auto& b : image)
        b = static_cast<uint8_t>(gen());
    return image;
}

// The HEX file is written once, before timing; any status but Done stops the benchmark. No byte
// count is set, so conversions are reported only by time.
void hexToBin(benchmark::State& state) {
    const std::string hex = g_workDir + "/image64k.hex", bin = g_workDir + "/image64k.bin";
    const std::string text = formatHexImage(image64k());
    writeWholeFile(hex, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    for (auto _ : state) {
        if (ConvertHexToBin(hex, bin, 0xFF, CrcKind::Ccitt).status != HexToBinStatus::Done) {
            state.SkipWithError("Hex To Bin failed");
            return;
        }
    }
}

// The source file is written once before timing; each iteration rewrites the same output file.
void binToHex(benchmark::State& state) {
    const std::string bin = g_workDir + "/image64k-src.bin", hex = g_workDir + "/image64k-out.hex";
    writeWholeFile(bin, image64k());
    for (auto _ : state) {
        if (ConvertBinToHex(bin, hex, "0000").status != BinToHexStatus::Done) {
            state.SkipWithError("Bin To Hex failed");
            return;
        }
    }
}

void hexToBinInMemory(benchmark::State& state) {
    const std::string text = formatHexImage(image64k());
    for (auto _ : state)
        benchmark::DoNotOptimize(hexToBinBytes(text, 0xFF));
}

void binToHexInMemory(benchmark::State& state) {
    const auto image = image64k();
    for (auto _ : state)
        benchmark::DoNotOptimize(formatHexImage(image));
}

// Keeps each run's figures for the closing comparison.
class Collector : public benchmark::ConsoleReporter {
public:
    // Each run still goes to the console; only plain iteration runs without error are kept, so
    // aggregate rows and failed benchmarks leave no figure, and later lookups of them return 0.
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration)
                continue;
            Figure& f = figures[run.benchmark_name()];
            const auto it = run.counters.find("bytes_per_second");
            // bytes_per_second exists only for benchmarks that called processed; the rest get 0
            // here and are reported by time.
            f.gbPerSecond = it != run.counters.end() ? it->second.value / 1e9 : 0;
            // Adjusted real time is in the run's own unit; dividing by the unit multiplier gives
            // seconds and times 1e3 gives milliseconds, e.g. 250 us: 250 / 1e6 * 1e3 = 0.25 ms.
            f.milliseconds =
                run.GetAdjustedRealTime() * 1e3 / benchmark::GetTimeUnitMultiplier(run.time_unit);
        }
    }

    struct Figure {
        double gbPerSecond = 0;
        double milliseconds = 0;
    };
    std::map<std::string, Figure> figures;

    // Lookup is by prefix because the library may append suffixes such as /iterations:1/real_time;
    // "reference/CRC-16_bit_by_bit" also matches the registered "_16MiB" name. The first matching
    // key in sorted order wins.
    double gb(const std::string& name) const {
        for (const auto& [key, f] : figures)
            if (key.rfind(name, 0) == 0)
                return f.gbPerSecond;
        return 0;
    }
    double ms(const std::string& name) const {
        for (const auto& [key, f] : figures)
            if (key.rfind(name, 0) == 0)
                return f.milliseconds;
        return 0;
    }
};

// A zero for theirs means the figure is missing or failed, so n/a replaces it and the ratio; e.g.
// 10.0 GB/s against 0.5 prints 20.0x.
void printRow(const char* what, double ours, const char* tool, double theirs) {
    if (theirs > 0)
        std::printf("%-16s %10.2f   %-9s %8.3f   %8.1fx\n", what, ours, tool, theirs,
                    ours / theirs);
    else
        std::printf("%-16s %10.2f   %-9s %8s   %9s\n", what, ours, tool, "n/a", "n/a");
}

} // namespace

int main(int argc, char** argv) {
    // Initialize removes the library's own flags from argv, so exactly the data file must remain.
    benchmark::Initialize(&argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <data file> [benchmark flags]\n", argv[0]);
        return 2;
    }
    g_file = argv[1];
    std::error_code ec;
    // The error_code form reports a missing file without throwing.
    g_size = std::filesystem::file_size(g_file, ec);
    if (ec) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    // A bare file name has an empty parent path, so the scratch files then go to the current
    // folder.
    g_workDir = std::filesystem::path(g_file).parent_path().string();
    if (g_workDir.empty())
        g_workDir = ".";

    using benchmark::RegisterBenchmark;
    const auto unit = benchmark::kMillisecond;
    RegisterBenchmark("ours/CRC-16_XMODEM", ours, CrcKind::Ccitt)->Unit(unit)->UseRealTime();
    RegisterBenchmark("ours/CRC-16_UMTS", ours, CrcKind::Crc16)->Unit(unit)->UseRealTime();
    RegisterBenchmark("ours/CRC-32", ours, CrcKind::Crc32)->Unit(unit)->UseRealTime();
    // Each external run starts a new process that reads the whole file, so the tools run once, and
    // rhash three times, instead of as many iterations as the library would choose.
    RegisterBenchmark("srec_cat/CRC-16_XMODEM", theirs, srecCat("-crc16-b-e 0x40000000 -xmodem"),
                      CrcKind::Ccitt)
        ->Unit(unit)
        ->UseRealTime()
        ->Iterations(1);
    RegisterBenchmark("srec_cat/CRC-16_UMTS", theirs,
                      srecCat("-crc16-b-e 0x40000000 0x8005 -xmodem"), CrcKind::Crc16)
        ->Unit(unit)
        ->UseRealTime()
        ->Iterations(1);
    RegisterBenchmark("srec_cat/CRC-32", theirs, srecCat("-crc32-b-e 0x40000000"), CrcKind::Crc32)
        ->Unit(unit)
        ->UseRealTime()
        ->Iterations(1);
    RegisterBenchmark("rhash/CRC-32", theirs, "rhash --printf='%C' " + shellQuoted(g_file),
                      CrcKind::Crc32)
        ->Unit(unit)
        ->UseRealTime()
        ->Iterations(3);
    // The kernel benchmarks keep the default time unit and let the library choose the iteration
    // count.
    RegisterBenchmark("kernel/CRC-16_clmul_1MiB_memory", crc16InMemory, true);
    RegisterBenchmark("kernel/CRC-16_slicing8_1MiB_memory", crc16InMemory, false);
    RegisterBenchmark("kernel/CRC-32_clmul_1MiB_memory", crc32InMemory, true);
    RegisterBenchmark("kernel/CRC-32_zlib_1MiB_memory", crc32InMemory, false);
    RegisterBenchmark("reference/CRC-16_bit_by_bit_16MiB", referenceBitByBit)
        ->Unit(unit)
        ->Iterations(2);
    RegisterBenchmark("convert/HexToBin_64KiB_file", hexToBin)->Unit(benchmark::kMicrosecond);
    RegisterBenchmark("convert/BinToHex_64KiB_file", binToHex)->Unit(benchmark::kMicrosecond);
    RegisterBenchmark("convert/HexToBin_64KiB_memory", hexToBinInMemory)
        ->Unit(benchmark::kMicrosecond);
    RegisterBenchmark("convert/BinToHex_64KiB_memory", binToHexInMemory)
        ->Unit(benchmark::kMicrosecond);

    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    benchmark::Shutdown();

    // Figures are read back by name prefix after all runs; a benchmark left out by a filter shows
    // as 0 or n/a.
    std::printf("\nCRC of %.0f MiB, GB/s (1 GB = 1e9 bytes)\n",
                static_cast<double>(g_size) / (1 << 20));
    std::printf("%-16s %10s   %-9s %8s   %9s\n", "", "ours", "tool", "theirs", "ratio");
    printRow("CRC-16/XMODEM", collector.gb("ours/CRC-16_XMODEM"), "srec_cat",
             collector.gb("srec_cat/CRC-16_XMODEM"));
    printRow("CRC-16/UMTS", collector.gb("ours/CRC-16_UMTS"), "srec_cat",
             collector.gb("srec_cat/CRC-16_UMTS"));
    printRow("CRC-32", collector.gb("ours/CRC-32"), "srec_cat", collector.gb("srec_cat/CRC-32"));
    printRow("CRC-32", collector.gb("ours/CRC-32"), "rhash", collector.gb("rhash/CRC-32"));
    printRow("CRC-16/XMODEM", collector.gb("ours/CRC-16_XMODEM"), "bit-by-bit",
             collector.gb("reference/CRC-16_bit_by_bit"));
    std::printf("\n1 MiB in memory, GB/s\n");
    printRow("CRC-32", collector.gb("kernel/CRC-32_clmul"), "zlib",
             collector.gb("kernel/CRC-32_zlib"));
    std::printf("\n64 KiB image, ms (limit 1 ms)\n");
    for (const char* name : {"convert/HexToBin_64KiB_file", "convert/BinToHex_64KiB_file",
                             "convert/HexToBin_64KiB_memory", "convert/BinToHex_64KiB_memory"})
        std::printf("%-32s %8.3f\n", name, collector.ms(name));
    return 0;
}
