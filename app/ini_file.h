#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

// Raised when the settings file cannot be written. It names the file and, when
// known, the system's reason, so that a caller can report it as a file error.
class IniWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    IniWriteError(const std::string& path, const std::string& reason)
        : std::runtime_error("cannot write settings file " + path), m_path(path), m_reason(reason) {
    }

    const std::string& path() const { return m_path; }
    const std::string& reason() const { return m_reason; }

private:
    std::string m_path;
    std::string m_reason;
};

// The settings file: classic profile-file rules. Section and key names match
// without regard to ASCII case, the first matching section and key win, only
// lines starting with ';' are comments, and a write changes only the lines it
// must, leaving every other byte of the file as it was.
//
// Nothing is cached: every call reads the file afresh, and every write replaces
// it at once through a temporary file and a rename, so a crash never leaves a
// truncated settings file behind.
// Several changes to the settings file that belong together: IniFile::apply
// reads the file once, makes them in order and replaces the file once, so
// that they are all in it or none is.
class IniChanges {
public:
    void writeString(const std::string& section, const std::string& key, const std::string& value);
    void eraseSection(const std::string& section);
    void replaceSection(const std::string& section,
                        const std::vector<std::pair<std::string, std::string>>& pairs);
    bool empty() const { return m_changes.empty(); }

private:
    friend class IniFile;
    struct Change {
        enum Kind { Write, Erase, Replace };
        Kind kind = Write;
        std::string section;
        std::string key;
        std::string value;
        std::vector<std::pair<std::string, std::string>> pairs;
    };
    std::vector<Change> m_changes;
};

class IniFile {
public:
    explicit IniFile(std::string path);

    const std::string& path() const { return m_path; }

    std::string readString(const std::string& section, const std::string& key,
                           const std::string& defaultValue = {}) const;
    // Decimal, or hexadecimal after "0x", "0X" or "$"; anything else reads as
    // the default.
    int32_t readInteger(const std::string& section, const std::string& key,
                        int32_t defaultValue = 0) const;
    bool sectionExists(const std::string& section) const;
    bool valueExists(const std::string& section, const std::string& key) const;

    // Section names in file order.
    std::vector<std::string> readSections() const;
    // Key names of a section in file order.
    std::vector<std::string> readSection(const std::string& section) const;
    // Key/value pairs of a section in file order.
    std::vector<std::pair<std::string, std::string>>
    readSectionPairs(const std::string& section) const;
    // The same as "key=value" lines.
    std::vector<std::string> readSectionValues(const std::string& section) const;

    void writeString(const std::string& section, const std::string& key, const std::string& value);
    void writeInteger(const std::string& section, const std::string& key, int32_t value);
    void deleteKey(const std::string& section, const std::string& key);
    void eraseSection(const std::string& section);
    // Replaces a section's keys with `pairs` in one write (the section is
    // created at the end of the file when missing).
    void replaceSection(const std::string& section,
                        const std::vector<std::pair<std::string, std::string>>& pairs);
    // All of `changes` in one write; none when they change nothing.
    void apply(const IniChanges& changes);

private:
    std::string m_path;
};

// The settings file beside the executable: its extension (from the last "."
// of the file name) replaced by ".INI", or ".INI" appended when it has none.
std::string settingsPathFor(const std::string& executablePath);
