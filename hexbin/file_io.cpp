/*
 * Wraps POSIX open/read and QSaveFile into whole-file reads and replace-on-commit writes that
 * report problems as a FileFailure rather than throwing. Reads go through openRegularFile, which
 * refuses anything but a regular file. readWholeFile then pulls the content in kBlock steps,
 * checking the hooks for cancellation and reporting progress. Writes go through OutputFile, whose
 * open, write and commit must be called in that order. The first failing step sets m_problem,
 * which makes every later step fail and fixes what failure() reports.
 */
#include "hexbin/file_io.h"

#include <QSaveFile>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One MiB per read call, and also the step by which the buffer grows once a file outgrows the size
// fstat gave.
constexpr size_t kBlock = 1 << 20;

FileFailure failed(FileProblem problem, int error) {
    return {problem, systemReason(error)};
}

} // namespace

std::string systemReason(int error) {
    char buffer[256];
    // The GNU variant returns the text, which need not be in the buffer.
    return ::strerror_r(error, buffer, sizeof buffer);
}

// Every failure path closes the descriptor it opened, so the caller owns a descriptor only when
// the result is not negative.
int openRegularFile(const std::string& path, FileFailure& failure, uint64_t* size) {
    // Non-blocking, so that opening a pipe does not wait for its writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        failure = failed(FileProblem::OpenFailed, errno);
        return -1;
    }
    struct stat st {};
    // fstat on the open descriptor, not stat on the path, so the type check applies to the very
    // file that will be read.
    if (::fstat(fd, &st) != 0) {
        failure = failed(FileProblem::OpenFailed, errno);
        ::close(fd);
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        failure = {FileProblem::NotRegular, {}};
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (size)
        *size = static_cast<uint64_t>(st.st_size);
    return fd;
}

FileBytes readWholeFile(const std::string& path, const WorkHooks& hooks) {
    FileBytes result;
    uint64_t size = 0;
    const int fd = openRegularFile(path, result.failure, &size);
    if (fd < 0)
        return result;
    // One byte more than the size sees the end at once; a file that grows
    // meanwhile is taken block by block.
    auto& bytes = result.bytes;
    // Worked case: fstat reports 100 bytes, so the buffer holds 101. The first read may return all
    // 100. The next read asks for the 1 spare byte and gets 0, which ends the loop with no resize.
    bytes.resize(static_cast<size_t>(size) + 1);
    size_t used = 0;
    for (;;) {
        // Cancellation is checked before each read, so a cancel takes effect within one block; the
        // bytes read so far are dropped below.
        if (hooks.cancelled()) {
            result.failure = {FileProblem::Cancelled, {}};
            break;
        }
        if (used == bytes.size())
            bytes.resize(bytes.size() + kBlock);
        const ssize_t n = ::read(fd, bytes.data() + used, std::min(kBlock, bytes.size() - used));
        if (n < 0) {
            // A read interrupted by a signal is retried and does not count as a failure.
            if (errno == EINTR)
                continue;
            result.failure = failed(FileProblem::ReadFailed, errno);
            break;
        }
        if (n == 0)
            break;
        used += static_cast<size_t>(n);
        // The total given is never below the count done, so a file that grew past its fstat size
        // still reports at most 100 percent.
        hooks.report(used, std::max<uint64_t>(size, used));
    }
    ::close(fd);
    // On any failure, cancel included, the caller gets no bytes, only the failure. Otherwise the
    // spare byte and any unused block tail are trimmed off.
    if (result.failure)
        bytes.clear();
    else
        bytes.resize(used);
    return result;
}

bool sameFile(const std::string& a, const std::string& b) {
    struct stat sa {
    }, sb{};
    // False when either path cannot be stat'ed, for example a target that does not exist yet.
    // Otherwise equal device and inode numbers decide.
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

FileFailure writeWholeFile(const std::string& path, std::span<const uint8_t> bytes) {
    OutputFile out(path);
    // Each step runs only if the one before it succeeded, so failure() names the step that stopped
    // the write.
    if (out.open() && out.write(bytes) && out.commit())
        return {};
    return out.failure();
}

OutputFile::OutputFile(const std::string& path)
    : m_file(std::make_unique<QSaveFile>(QString::fromStdString(path))) {}

// QSaveFile drops the temporary file of an uncommitted write on destruction.
OutputFile::~OutputFile() = default;

bool OutputFile::open() {
    if (m_file->open(QIODevice::WriteOnly))
        return true;
    m_problem = FileProblem::OpenFailed;
    return false;
}

bool OutputFile::write(std::span<const uint8_t> bytes) {
    // Once a step has failed, later writes are refused, so the first problem stays the one
    // reported.
    if (m_problem != FileProblem::None)
        return false;
    if (m_file->write(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<qint64>(bytes.size())) == static_cast<qint64>(bytes.size()))
        return true;
    m_problem = FileProblem::WriteFailed;
    return false;
}

bool OutputFile::write(const std::string& text) {
    return write(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

bool OutputFile::commit() {
    if (m_problem != FileProblem::None)
        return false;
    if (m_file->commit())
        return true;
    m_problem = FileProblem::WriteFailed;
    return false;
}

FileFailure OutputFile::failure() const {
    if (m_problem == FileProblem::None)
        return {};
    // The reason is the QSaveFile's own error text, converted from QString.
    return {m_problem, m_file->errorString().toStdString()};
}
