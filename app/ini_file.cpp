/*
 * Reads and edits the settings file as a list of lines, keeping each line's own ending and any
 * leading UTF-8 byte order mark, so a save writes back every untouched byte as it was. classify
 * decides for each line whether it is a section header, a key line or anything else. Document
 * answers lookups and makes edits on that list. Each IniFile call builds a fresh Document from
 * disk, changes it through setKey, dropSection or setSection, and saves it through QSaveFile.
 * apply runs a recorded IniChanges list against one Document and saves once.
 */
#include "app/ini_file.h"

#include "app/ascii.h"
#include "app/text_to_int.h"

#include <QFile>
#include <QSaveFile>
#include <QString>

#include <optional>

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";
constexpr std::string_view kNewLine = "\r\n";

struct Line {
    std::string text;   // without its line ending
    std::string ending; // "\r\n", "\n", "\r" or "" for an unterminated last line
};

enum class Kind { Other, Section, Key };

struct Parsed {
    Kind kind = Kind::Other;
    std::string_view name; // section name or key
    std::string_view value;
};

// Blanks are trimmed first. "  [ Main ] x" is the section "Main", since text after "]" is ignored,
// and " a = 1 = 2" is key "a" with value "1 = 2". A "[" with no "]", a ";" comment, a blank line
// and a line without "=" are all Other.
Parsed classify(const std::string& text) {
    std::string_view t = trimBlanks(text);
    if (t.empty() || t[0] == ';')
        return {};
    if (t[0] == '[') {
        const size_t close = t.find(']');
        if (close != std::string_view::npos)
            return {Kind::Section, trimBlanks(t.substr(1, close - 1)), {}};
        return {};
    }
    const size_t eq = t.find('=');
    if (eq == std::string_view::npos)
        return {};
    return {Kind::Key, trimBlanks(t.substr(0, eq)), trimBlanks(t.substr(eq + 1))};
}

class Document {
public:
    // A missing file gives an empty document with no error, so the first save creates it.
    explicit Document(const std::string& path) {
        QFile in(QString::fromStdString(path));
        std::string bytes;
        if (!in.open(QIODevice::ReadOnly)) {
            // A file that is there but cannot be read (a folder, say) reads
            // as empty, and save() will not replace what it could not read.
            if (in.exists())
                m_readError = in.errorString().toStdString();
            return;
        }
        const QByteArray all = in.readAll();
        if (in.error() != QFileDevice::NoError) {
            m_readError = in.errorString().toStdString();
            return;
        }
        bytes = all.toStdString();
        std::string_view rest(bytes);
        if (rest.substr(0, kBom.size()) == kBom) {
            m_bom = true;
            rest.remove_prefix(kBom.size());
        }
        // Splits at "\r\n", a lone "\n" or a lone "\r", storing each ending with its line;
        // "a\r\nb" becomes ("a","\r\n") and ("b","").
        while (!rest.empty()) {
            const size_t end = rest.find_first_of("\r\n");
            if (end == std::string_view::npos) {
                m_lines.push_back({std::string(rest), ""});
                break;
            }
            size_t endLength = 1;
            if (rest[end] == '\r' && end + 1 < rest.size() && rest[end + 1] == '\n')
                endLength = 2;
            m_lines.push_back(
                {std::string(rest.substr(0, end)), std::string(rest.substr(end, endLength))});
            rest.remove_prefix(end + endLength);
        }
    }

    // Index of the header line of the first matching section.
    std::optional<size_t> findSection(std::string_view section) const {
        const std::string_view wanted = trimBlanks(section);
        for (size_t i = 0; i < m_lines.size(); ++i) {
            const Parsed p = classify(m_lines[i].text);
            if (p.kind == Kind::Section && equalsIgnoreCase(p.name, wanted))
                return i;
        }
        return std::nullopt;
    }

    // One past the last line belonging to the section that starts at `header`.
    size_t sectionEnd(size_t header) const {
        // A section runs until the next header line, so comment, blank and other lines in between
        // belong to it.
        size_t i = header + 1;
        while (i < m_lines.size() && classify(m_lines[i].text).kind != Kind::Section)
            ++i;
        return i;
    }

    // Key lines of a section, in file order.
    std::vector<size_t> keyLines(std::string_view section) const {
        std::vector<size_t> out;
        const auto header = findSection(section);
        if (!header)
            return out;
        const size_t end = sectionEnd(*header);
        for (size_t i = *header + 1; i < end; ++i)
            if (classify(m_lines[i].text).kind == Kind::Key)
                out.push_back(i);
        return out;
    }

    // The first key of the first matching section wins; later duplicates are never found.
    std::optional<size_t> findKey(std::string_view section, std::string_view key) const {
        const std::string_view wanted = trimBlanks(key);
        for (size_t i : keyLines(section))
            if (equalsIgnoreCase(classify(m_lines[i].text).name, wanted))
                return i;
        return std::nullopt;
    }

    const Line& line(size_t i) const { return m_lines[i]; }
    size_t lineCount() const { return m_lines.size(); }

    // Where a new key of the section at `header` goes: after its last key
    // line, or right after the header when it has none.
    size_t insertionPoint(size_t header) const {
        // The point follows the last non-blank line of the section, comments included, so blank
        // lines before the next header stay after the new key. For a header at 3 with "a=1", ";c",
        // "" and "[next]" at 4 to 7, it is 6.
        size_t at = header + 1;
        const size_t end = sectionEnd(header);
        for (size_t i = header + 1; i < end; ++i)
            if (classify(m_lines[i].text).kind != Kind::Other ||
                !trimBlanks(m_lines[i].text).empty())
                at = i + 1;
        return at;
    }

    void insert(size_t at, std::string text) {
        // An unterminated last line gets a CRLF first, or the new line would be glued onto it on
        // save; inserted lines always end in CRLF.
        if (at > 0 && m_lines[at - 1].ending.empty())
            m_lines[at - 1].ending = kNewLine;
        m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(at),
                       Line{std::move(text), std::string(kNewLine)});
    }

    void replace(size_t at, std::string text) { m_lines[at].text = std::move(text); }
    void erase(size_t from, size_t to) {
        m_lines.erase(m_lines.begin() + static_cast<std::ptrdiff_t>(from),
                      m_lines.begin() + static_cast<std::ptrdiff_t>(to));
    }

    // Appends a new section header (with a blank line before it when the file
    // does not end with one) and returns its index.
    size_t appendSection(std::string_view section) {
        if (!m_lines.empty() && !trimBlanks(m_lines.back().text).empty())
            insert(m_lines.size(), "");
        insert(m_lines.size(), "[" + std::string(trimBlanks(section)) + "]");
        return m_lines.size() - 1;
    }

    void save(const std::string& path) const {
        std::string bytes;
        if (m_bom)
            bytes += kBom;
        for (const Line& l : m_lines) {
            bytes += l.text;
            bytes += l.ending;
        }
        if (m_readError)
            throw IniWriteError(path, *m_readError);
        // QSaveFile writes a temporary file and renames it over the target on commit; a failed
        // open, a short write or a failed commit throws IniWriteError with Qt's reason.
        QSaveFile file(QString::fromStdString(path));
        // A read-only folder with a writable file still gets its settings,
        // written in place.
        file.setDirectWriteFallback(true);
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(bytes.data(), static_cast<qint64>(bytes.size())) !=
                static_cast<qint64>(bytes.size()) ||
            !file.commit())
            throw IniWriteError(path, file.errorString().toStdString());
    }

private:
    std::vector<Line> m_lines;
    bool m_bom = false;
    std::optional<std::string> m_readError;
};

// Key names are trimmed; the value goes in exactly as given.
std::string keyLine(const std::string& key, const std::string& value) {
    return std::string(trimBlanks(key)) + "=" + value;
}

// The changes themselves, on a document read once; each says whether it
// changed anything.

bool setKey(Document& doc, const std::string& section, const std::string& key,
            const std::string& value) {
    // An existing key line is rewritten whole with `key` as given. Otherwise the key is added to
    // the section, and the section is created at the end of the file first if needed.
    if (const auto i = doc.findKey(section, key)) {
        doc.replace(*i, keyLine(key, value));
    } else {
        auto header = doc.findSection(section);
        if (!header)
            header = doc.appendSection(section);
        doc.insert(doc.insertionPoint(*header), keyLine(key, value));
    }
    // Always reports a change, even when the same value was already there.
    return true;
}

bool dropSection(Document& doc, const std::string& section) {
    const auto header = doc.findSection(section);
    if (!header)
        return false;
    // Removes the header and every line up to the next header, comments and blank lines included.
    doc.erase(*header, doc.sectionEnd(*header));
    return true;
}

bool setSection(Document& doc, const std::string& section,
                const std::vector<std::pair<std::string, std::string>>& pairs) {
    auto header = doc.findSection(section);
    if (header) {
        // Drop the old key and comment lines, keep the blank lines that
        // separate it from the next section.
        size_t i = *header + 1;
        // insertionPoint is recomputed after each erase, so this removes every line up to the
        // section's last non-blank one, inner blank lines too, and leaves only the trailing
        // blanks.
        while (i < doc.insertionPoint(*header))
            doc.erase(i, i + 1);
    } else {
        header = doc.appendSection(section);
    }
    // New pairs go right after the header in the given order; an empty list leaves a header with
    // no keys.
    size_t at = *header + 1;
    for (const auto& [key, value] : pairs)
        doc.insert(at++, keyLine(key, value));
    return true;
}

} // namespace

// This only records the change; nothing touches the file until IniFile::apply.
void IniChanges::writeString(const std::string& section, const std::string& key,
                             const std::string& value) {
    m_changes.push_back({Change::Write, section, key, value, {}});
}

void IniChanges::eraseSection(const std::string& section) {
    m_changes.push_back({Change::Erase, section, {}, {}, {}});
}

void IniChanges::replaceSection(const std::string& section,
                                const std::vector<std::pair<std::string, std::string>>& pairs) {
    m_changes.push_back({Change::Replace, section, {}, {}, pairs});
}

IniFile::IniFile(std::string path) : m_path(std::move(path)) {}

std::string IniFile::readString(const std::string& section, const std::string& key,
                                const std::string& defaultValue) const {
    // The whole file is read for each lookup, and the value comes back trimmed of blanks and tabs.
    Document doc(m_path);
    if (const auto i = doc.findKey(section, key))
        return std::string(classify(doc.line(*i).text).value);
    return defaultValue;
}

int32_t IniFile::readInteger(const std::string& section, const std::string& key,
                             int32_t defaultValue) const {
    const std::string text = readString(section, key);
    // Only the forms the file format promises: "x"/"X" alone are not hex here.
    const std::string_view t = trimBlanks(text);
    // A leading x or X, alone or after one sign, returns the default before tryTextToInt sees it,
    // e.g. "x1F" and "-x1F".
    const std::string_view digits = (t.starts_with('-') || t.starts_with('+')) ? t.substr(1) : t;
    if (digits.starts_with('x') || digits.starts_with('X'))
        return defaultValue;
    return tryTextToInt(t).value_or(defaultValue);
}

bool IniFile::sectionExists(const std::string& section) const {
    return Document(m_path).findSection(section).has_value();
}

bool IniFile::valueExists(const std::string& section, const std::string& key) const {
    return Document(m_path).findKey(section, key).has_value();
}

// A section name that appears more than once is listed each time it occurs.
std::vector<std::string> IniFile::readSections() const {
    Document doc(m_path);
    std::vector<std::string> out;
    for (size_t i = 0; i < doc.lineCount(); ++i) {
        const Parsed p = classify(doc.line(i).text);
        if (p.kind == Kind::Section)
            out.emplace_back(p.name);
    }
    return out;
}

std::vector<std::string> IniFile::readSection(const std::string& section) const {
    std::vector<std::string> out;
    for (const auto& [key, value] : readSectionPairs(section))
        out.push_back(key);
    return out;
}

std::vector<std::pair<std::string, std::string>>
IniFile::readSectionPairs(const std::string& section) const {
    Document doc(m_path);
    std::vector<std::pair<std::string, std::string>> out;
    // Duplicate keys appear each time, although lookups only ever see the first.
    for (size_t i : doc.keyLines(section)) {
        const Parsed p = classify(doc.line(i).text);
        out.emplace_back(std::string(p.name), std::string(p.value));
    }
    return out;
}

std::vector<std::string> IniFile::readSectionValues(const std::string& section) const {
    std::vector<std::string> out;
    for (const auto& [key, value] : readSectionPairs(section))
        out.push_back(key + "=" + value);
    return out;
}

void IniFile::writeString(const std::string& section, const std::string& key,
                          const std::string& value) {
    // Read, change and save happen on every call; related writes belong in an IniChanges passed to
    // apply.
    Document doc(m_path);
    setKey(doc, section, key, value);
    doc.save(m_path);
}

void IniFile::writeInteger(const std::string& section, const std::string& key, int32_t value) {
    writeString(section, key, std::to_string(value));
}

void IniFile::deleteKey(const std::string& section, const std::string& key) {
    Document doc(m_path);
    const auto i = doc.findKey(section, key);
    // Nothing is written when the key is missing.
    if (!i)
        return;
    doc.erase(*i, *i + 1);
    doc.save(m_path);
}

void IniFile::eraseSection(const std::string& section) {
    Document doc(m_path);
    if (dropSection(doc, section))
        doc.save(m_path);
}

void IniFile::replaceSection(const std::string& section,
                             const std::vector<std::pair<std::string, std::string>>& pairs) {
    Document doc(m_path);
    // Saves even when the section's content ends up unchanged.
    setSection(doc, section, pairs);
    doc.save(m_path);
}

void IniFile::apply(const IniChanges& changes) {
    Document doc(m_path);
    bool changed = false;
    // Changes apply in recorded order on the one document, so a later change sees the earlier
    // ones. A Write or Replace always sets changed, while an Erase sets it only when the section
    // existed.
    for (const IniChanges::Change& c : changes.m_changes) {
        switch (c.kind) {
        case IniChanges::Change::Write:
            changed |= setKey(doc, c.section, c.key, c.value);
            break;
        case IniChanges::Change::Erase:
            changed |= dropSection(doc, c.section);
            break;
        case IniChanges::Change::Replace:
            changed |= setSection(doc, c.section, c.pairs);
            break;
        }
    }
    // One save covers the whole list, so the file holds all the changes or, if saving throws,
    // none.
    if (changed)
        doc.save(m_path);
}

std::string settingsPathFor(const std::string& executablePath) {
    // Only '/' splits directory from name, so a dot in a directory name is ignored:
    // "/opt/a.b/tool" gives "/opt/a.b/tool.INI", and "/opt/tool.exe" gives "/opt/tool.INI".
    const size_t slash = executablePath.find_last_of('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = executablePath.find_last_of('.');
    if (dot != std::string::npos && dot >= nameStart)
        return executablePath.substr(0, dot) + ".INI";
    return executablePath + ".INI";
}
