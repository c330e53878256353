/*
 * Gives each test a fresh directory under the system temp directory and deletes it with all its
 * contents when the object goes out of scope. Two helpers read and write whole files as raw bytes.
 */
#include "tests/support/temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zantrel-test-XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX inside the buffer itself, so the string holds the
    // created path afterwards.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    // Gives the owner full rights on the directory again before removing it. Errors go into ec, so
    // the destructor never throws.
    std::filesystem::permissions(m_path, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(m_path, ec);
}

std::string readFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    // A missing or unreadable file gives an empty string.
    if (in)
        bytes << in.rdbuf();
    return std::move(bytes).str();
}

void writeFileBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}
