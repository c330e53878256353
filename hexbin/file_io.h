#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// Whole-file reads and writes in large blocks. HEX and binary images are small
// next to memory; only the CRCs stream.

// Nullopt when the file cannot be opened or read.
std::optional<std::vector<uint8_t>> readWholeFile(const std::string& path);

// Creates or truncates `path` and writes `bytes`; false on any failure.
bool writeWholeFile(const std::string& path, std::span<const uint8_t> bytes);

// A file created (or truncated) for writing, closed on destruction.
class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    bool create(const std::string& path);
    bool write(std::span<const uint8_t> bytes);
    bool write(const std::string& text);
    void close();

private:
    int m_fd = -1;
};
