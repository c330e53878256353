/*
 * Tests the file helpers against real files in a temporary folder. Whole-file reads either return
 * the bytes or report the system's error text, and they refuse anything that is not a regular
 * file. A path comparison follows hard and symbolic links. Writes replace the target only when
 * committed. Each test gets a fresh FileIo fixture, so data.bin starts absent until a test writes
 * it.
 */
#include "hexbin/file_io.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class FileIo : public ::testing::Test {
protected:
    TempDir dir;
    std::string file = dir.file("data.bin");
};

TEST_F(FileIo, ReadGivesTheBytesOrTheSystemsReason) {
    writeFileBytes(file, std::string("\x00\x01\xFF", 3));
    const FileBytes read = readWholeFile(file);
    EXPECT_TRUE(read.ok());
    EXPECT_EQ(read.bytes, (std::vector<uint8_t>{0, 1, 0xFF}));

    const FileBytes missing = readWholeFile(dir.file("missing"));
    EXPECT_EQ(missing.failure.problem, FileProblem::OpenFailed);
    EXPECT_EQ(missing.failure.reason, std::strerror(ENOENT));

    if (::geteuid() != 0) { // root reads any file
        ::chmod(file.c_str(), 0);
        const FileBytes denied = readWholeFile(file);
        EXPECT_EQ(denied.failure.problem, FileProblem::OpenFailed);
        EXPECT_EQ(denied.failure.reason, std::strerror(EACCES));
    }
}

TEST_F(FileIo, ReadRefusesPipesDevicesAndFoldersWithoutWaiting) {
    const std::string fifo = dir.file("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A FIFO, a character device and a directory must each come back NotRegular with no bytes. For
    // the FIFO, the test finishing at all shows the read returned instead of blocking on an open
    // with no writer.
    for (const std::string& path : {fifo, std::string("/dev/zero"), dir.path()}) {
        const FileBytes r = readWholeFile(path);
        EXPECT_EQ(r.failure.problem, FileProblem::NotRegular) << path;
        EXPECT_TRUE(r.bytes.empty());
    }
}

TEST_F(FileIo, SameFileSeesThroughLinksAndSpellings) {
    writeFileBytes(file, "x");
    writeFileBytes(dir.file("other"), "x");
    std::filesystem::create_hard_link(file, dir.file("hard"));
    std::filesystem::create_symlink(file, dir.file("soft"));
    // The doubled slash and dot segment spell the same path. A different file with equal content,
    // and a missing path, must both compare unequal.
    const std::vector<std::pair<std::string, bool>> cases = {
        {file, true},
        {dir.file("hard"), true},
        {dir.file("soft"), true},
        {dir.path() + "//./data.bin", true},
        {dir.file("other"), false},
        {dir.file("missing"), false},
    };
    for (const auto& [path, same] : cases)
        EXPECT_EQ(sameFile(file, path), same) << path;
}

TEST_F(FileIo, AnUncommittedOrFailedWriteLeavesTheOldFile) {
    writeFileBytes(file, "old");
    {
        OutputFile out(file);
        ASSERT_TRUE(out.open());
        ASSERT_TRUE(out.write(std::string("new content")));
        // Dropped without commit, as a cancelled operation does.
    }
    EXPECT_EQ(readFileBytes(file), "old");
    // Exactly one entry in the folder shows that the uncommitted write left no temporary file
    // beside data.bin.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              1);

    const std::vector<uint8_t> bytes{1, 2, 3};
    // writeWholeFile returns a FileFailure that tests false when nothing failed, so EXPECT_FALSE
    // here means the write succeeded.
    EXPECT_FALSE(writeWholeFile(file, bytes));
    EXPECT_EQ(readFileBytes(file), "\x01\x02\x03");

    const FileFailure failed = writeWholeFile(dir.file("no/such/dir/out"), bytes);
    EXPECT_EQ(failed.problem, FileProblem::OpenFailed);
    EXPECT_FALSE(failed.reason.empty());
}

} // namespace
