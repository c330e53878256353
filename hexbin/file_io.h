#pragma once

#include "app/work_hooks.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

class QSaveFile;

// Whole-file reads and writes in large blocks. HEX and binary images are small
// next to memory; only the CRCs stream.

enum class FileProblem {
    None,
    OpenFailed,
    NotRegular, // a device, pipe or folder: reading it might never end
    ReadFailed,
    WriteFailed,
    Cancelled,
};

struct FileFailure {
    FileProblem problem = FileProblem::None;
    std::string reason; // the system's words for open, read and write failures (UTF-8)

    explicit operator bool() const { return problem != FileProblem::None; }
};

// strerror's text for `error`, safe on any thread.
std::string systemReason(int error);

// Opens `path` for reading if it is a regular file; a pipe or device is
// refused without waiting for a writer. -1 with `failure` set otherwise.
int openRegularFile(const std::string& path, FileFailure& failure, uint64_t* size = nullptr);

struct FileBytes {
    std::vector<uint8_t> bytes;
    FileFailure failure;

    bool ok() const { return !failure; }
};

// The whole content of a regular file.
FileBytes readWholeFile(const std::string& path, const WorkHooks& hooks = {});

// Whether both paths name one existing file (links and other spellings included).
bool sameFile(const std::string& a, const std::string& b);

// Writes `bytes` as the new content of `path`, replacing it only when all of
// it was written.
FileFailure writeWholeFile(const std::string& path, std::span<const uint8_t> bytes);

// A new content for `path`, written beside it and put in its place by
// commit(); dropped without a trace when not committed.
class OutputFile {
public:
    explicit OutputFile(const std::string& path);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    bool open();
    bool write(std::span<const uint8_t> bytes);
    bool write(const std::string& text);
    bool commit();
    // Why the last step failed, as the system put it.
    FileFailure failure() const;

private:
    std::unique_ptr<QSaveFile> m_file;
    FileProblem m_problem = FileProblem::None;
};
