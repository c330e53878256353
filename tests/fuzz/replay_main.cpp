// Runs fuzz targets on stored inputs once, without libFuzzer:
//
//   fuzz_replay TARGET FILE-OR-FOLDER...
//
// Every file given, and every file in a folder given (sorted by name), goes
// through the target's entry point. A broken invariant aborts, as it does
// under the fuzzer; the sanitizer build reports memory errors. Prints the
// inputs it ran.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// fuzz_entries.inc holds one ZANTREL_FUZZ_ENTRY(name) for each target, and here each becomes a
// declaration of zantrelFuzz_name, the name that target's entry point has in the replay build.
#define ZANTREL_FUZZ_ENTRY(name) extern "C" int zantrelFuzz_##name(const uint8_t*, size_t);
#include "fuzz_entries.inc"
#undef ZANTREL_FUZZ_ENTRY

namespace {

using Entry = int (*)(const uint8_t*, size_t);

struct Target {
    const char* name;
    Entry entry;
};

// The same list is included a second time, now expanded into one table row for each target, so the
// declarations and the table cannot drift apart.
#define ZANTREL_FUZZ_ENTRY(name) Target{#name, zantrelFuzz_##name},
const Target kTargets[] = {
#include "fuzz_entries.inc"
};
#undef ZANTREL_FUZZ_ENTRY

// Lists every target in the table and returns exit code 2.
int usage() {
    std::fprintf(stderr, "usage: fuzz_replay TARGET FILE-OR-FOLDER...\ntargets:");
    for (const Target& t : kTargets)
        std::fprintf(stderr, " %s", t.name);
    std::fprintf(stderr, "\n");
    return 2;
}

// Replaces the contents of bytes with the file's contents; it fails when the file cannot be opened
// or when a read error sets badbit, and reaching the end of the file is not a failure.
bool readFile(const std::filesystem::path& path, std::vector<uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3)
        return usage();
    const Target* target = nullptr;
    // The loop has no break, so if a name appeared twice the last entry would win.
    for (const Target& t : kTargets)
        if (std::strcmp(t.name, argv[1]) == 0)
            target = &t;
    if (!target)
        return usage();

    std::vector<std::filesystem::path> inputs;
    for (int i = 2; i < argc; ++i) {
        const std::filesystem::path given(argv[i]);
        std::error_code error;
        // An error from is_directory, directory_iterator or is_regular_file ends up in error and
        // stops the run with exit code 1 once this argument is done.
        if (std::filesystem::is_directory(given, error)) {
            for (const auto& entry : std::filesystem::directory_iterator(given, error))
                if (entry.is_regular_file())
                    inputs.push_back(entry.path());
        } else if (std::filesystem::is_regular_file(given, error)) {
            inputs.push_back(given);
        }
        if (error) {
            std::fprintf(stderr, "fuzz_replay: %s: %s\n", argv[i], error.message().c_str());
            return 1;
        }
    }
    // All collected paths are sorted together by full path, so the run order is the same each
    // time.
    std::sort(inputs.begin(), inputs.end());
    if (inputs.empty()) {
        std::fprintf(stderr, "fuzz_replay: no inputs in the paths given\n");
        return 1;
    }

    std::vector<uint8_t> bytes;
    for (const std::filesystem::path& path : inputs) {
        if (!readFile(path, bytes)) {
            std::fprintf(stderr, "fuzz_replay: cannot read %s\n", path.c_str());
            return 1;
        }
        // The name is printed and flushed before the target runs, so after an abort the last name
        // printed is the input that broke an invariant.
        std::printf("%s\n", path.filename().c_str());
        std::fflush(stdout);
        // The entry point's return value is ignored; only an abort or a sanitizer report marks a
        // failure.
        target->entry(bytes.data(), bytes.size());
    }
    std::printf("%s: %zu inputs, no failure\n", target->name, inputs.size());
    return 0;
}
