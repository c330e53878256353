/*
 * Reads and writes the constants list and projects in the settings INI file. Each constant is a
 * key of a names section, valued by its order, plus a section of its own holding Address and
 * Length; both section names carry the project as a prefix when there is one. Every write first
 * runs the name and section checks, which refuse with a message before anything changes. It then
 * gathers all edits in one IniChanges and hands them to a single ini.apply, turning an
 * IniWriteError into WriteFailed. Loading and deleting also update the in-memory ConstantList.
 */
#include "hexedit/constant_store.h"

#include "app/ascii.h"
#include "app/ini_file.h"

#include <algorithm>
#include <array>

namespace {

// Sections the program keeps its own data in; a constant or project section
// of the same name would mix with them.
constexpr std::array<std::string_view, 17> kProgramSections = {
    "Project",
    "Projects",
    "Constants",
    "Var Count",
    "Var List",
    "Master Command Count",
    "Master Command List",
    "Slaver Command Count",
    "Slaver Command List",
    "LED7 Patterns",
    "LED14 Patterns",
    "LED16 Patterns",
    "LED7 Graph Patterns",
    "LED14 Graph Patterns",
    "LED16 Graph Patterns",
    "Serial Ports",
    "Serial Terminal",
};

std::string inQuotes(std::string_view s) {
    return "\"" + std::string(s) + "\"";
}

bool hasLineBreak(std::string_view s) {
    return s.find_first_of("\r\n") != std::string_view::npos;
}

// Why `name` cannot stand as a key or inside a section header.
std::optional<std::string> nameProblem(std::string_view name, std::string_view what) {
    // Only the start checks use the trimmed name, so " ;x" is refused, while "]", "=" and line
    // breaks are looked for anywhere in the untrimmed name.
    const std::string_view t = trimBlanks(name);
    if (name.find_first_of("]=") != std::string_view::npos || hasLineBreak(name) ||
        t.starts_with(';') || t.starts_with('['))
        return std::string(what) + " " + inQuotes(name) +
               " cannot be kept in the settings file: names may not contain \"]\", \"=\" or a "
               "line break, nor start with \";\" or \"[\".";
    return std::nullopt;
}

// The sections holding something other than the constants being written:
// the program's own, and each listed project's section and constants section.
std::vector<std::string> takenSections(const IniFile& ini) {
    // Starts from the program's own sections and adds, for each name readSection gives for
    // "Projects", that section and its constants section: a project "P" adds "P" and "P
    // Constants".
    std::vector<std::string> taken(kProgramSections.begin(), kProgramSections.end());
    for (const std::string& project : ini.readSection("Projects")) {
        taken.push_back(project);
        taken.push_back(constantsSectionName(project));
    }
    return taken;
}

std::optional<std::string> sectionClash(const std::vector<std::string>& taken,
                                        const std::string& section, std::string_view what,
                                        std::string_view name) {
    // Both sides are trimmed and compared regardless of case, so a plain constant named " led7
    // patterns" clashes with "LED7 Patterns".
    for (const std::string& t : taken)
        if (equalsIgnoreCase(trimBlanks(t), trimBlanks(section)))
            return std::string(what) + " " + inQuotes(name) + " cannot be saved: its section [" +
                   std::string(trimBlanks(section)) + "] of the settings file holds other data.";
    return std::nullopt;
}

// A section's keys after setting `updates` key by key: keys already there
// change in place, new ones go to the end, the others stay.
std::vector<std::pair<std::string, std::string>>
withKeys(std::vector<std::pair<std::string, std::string>> pairs,
         const std::vector<std::pair<std::string, std::string>>& updates) {
    for (const auto& [key, value] : updates) {
        // Keys match regardless of case and keep their spelling in the file: updating Address to
        // "2" in {("address","1")} gives {("address","2")}, and Length, missing there, is
        // appended.
        auto it = std::find_if(pairs.begin(), pairs.end(),
                               [&k = key](const auto& p) { return equalsIgnoreCase(p.first, k); });
        if (it != pairs.end())
            it->second = value;
        else
            pairs.emplace_back(key, value);
    }
    return pairs;
}

StoreResult writeFailed(const IniWriteError& e) {
    return {StoreResult::WriteFailed, e.what()};
}

} // namespace

std::string constantsSectionName(const std::string& project) {
    // An empty project gives the plain "Constants"; project "P" gives "P Constants".
    return project.empty() ? std::string("Constants") : project + " Constants";
}

std::string constantSectionName(const std::string& project, const std::string& name) {
    // Project "P" and constant "X" give section "P X"; without a project the section is just "X".
    return project.empty() ? name : project + " " + name;
}

std::vector<StoredConstant> readStoredConstants(const IniFile& ini, const std::string& project) {
    std::vector<StoredConstant> out;
    // Each pair is a constant name and its order; a missing Address or Length reads as "0000" or
    // "1", and the skip below compares names regardless of case.
    for (const auto& [name, order] : ini.readSectionPairs(constantsSectionName(project))) {
        // The file gives the first of two equal keys; so does this list.
        const bool seen = std::any_of(out.begin(), out.end(), [&n = name](const StoredConstant& s) {
            return equalsIgnoreCase(s.name, n);
        });
        if (seen)
            continue;
        const std::string section = constantSectionName(project, name);
        out.push_back({name, order, ini.readString(section, "Address", "0000"),
                       ini.readString(section, "Length", "1")});
    }
    return out;
}

std::optional<std::string> storedConstantsProblem(const IniFile& ini, const std::string& project,
                                                  const std::vector<StoredConstant>& entries) {
    // The project's own two sections are added here because takenSections holds only projects
    // already listed; for project "P", a constant named "Constants" would land in "P Constants"
    // and is refused.
    std::vector<std::string> taken = takenSections(ini);
    if (!project.empty()) {
        taken.push_back(project);
        taken.push_back(constantsSectionName(project));
    }
    // Entries are checked in order and the first problem is returned; the inner loop compares each
    // name, trimmed and regardless of case, with every earlier one.
    for (size_t i = 0; i < entries.size(); ++i) {
        const StoredConstant& e = entries[i];
        if (auto p = nameProblem(e.name, "Constant name"))
            return p;
        if (hasLineBreak(e.address) || hasLineBreak(e.length) || hasLineBreak(e.order))
            return "Constant " + inQuotes(e.name) +
                   " cannot be saved: its address or length holds a line break.";
        if (auto p = sectionClash(taken, constantSectionName(project, e.name), "Constant", e.name))
            return p;
        for (size_t j = 0; j < i; ++j)
            if (equalsIgnoreCase(trimBlanks(entries[j].name), trimBlanks(e.name)))
                return "Constants " + inQuotes(entries[j].name) + " and " + inQuotes(e.name) +
                       " would share one section of the settings file; rename one of them.";
    }
    return std::nullopt;
}

namespace {

// Each name's section (other keys there stay) and the names section, replaced.
void addStoredConstants(IniChanges& changes, const IniFile& ini, const std::string& project,
                        const std::vector<StoredConstant>& entries) {
    // The names section is replaced wholesale, so its keys become exactly these entries in this
    // order; sections of constants no longer listed are left in the file.
    std::vector<std::pair<std::string, std::string>> names;
    for (const StoredConstant& e : entries) {
        const std::string section = constantSectionName(project, e.name);
        changes.replaceSection(section, withKeys(ini.readSectionPairs(section),
                                                 {{"Address", e.address}, {"Length", e.length}}));
        names.emplace_back(e.name, e.order);
    }
    changes.replaceSection(constantsSectionName(project), names);
}

} // namespace

StoreResult writeStoredConstants(IniFile& ini, const std::string& project,
                                 const std::vector<StoredConstant>& entries) {
    if (auto problem = storedConstantsProblem(ini, project, entries))
        return {StoreResult::Refused, *problem};
    try {
        IniChanges changes;
        addStoredConstants(changes, ini, project, entries);
        ini.apply(changes);
    } catch (const IniWriteError& e) {
        return writeFailed(e);
    }
    return {};
}

// The order written is the 0-based position, not the item's 1-based number: the third item gets
// "2".
std::vector<StoredConstant> storedFromList(const ConstantList& list) {
    std::vector<StoredConstant> out;
    for (size_t p = 0; p < list.size(); ++p) {
        const ConstantItem& item = list.items()[p];
        out.push_back({item.name, std::to_string(p), item.address, item.length});
    }
    return out;
}

StoreResult SaveConstantList(IniFile& ini, const ConstantList& list) {
    // An empty list writes nothing and reports Written, so the constants already stored stay.
    if (list.empty())
        return {};
    return writeStoredConstants(ini, "", storedFromList(list));
}

int mergeStoredConstants(const std::vector<StoredConstant>& stored, ConstantList& list) {
    ConstantMerge merge(list);
    // ConstantMerge skips later exact repeats, and names equal but for case were already dropped
    // by readStoredConstants. The count returned is of names read, including ones that only
    // updated an existing item.
    for (const StoredConstant& s : stored)
        merge.add(s.name, s.address, s.length);
    return static_cast<int>(stored.size());
}

int LoadConstantList(const IniFile& ini, ConstantList& list) {
    return mergeStoredConstants(readStoredConstants(ini, ""), list);
}

StoreResult DeleteListedConstants(IniFile& ini, ConstantList& list,
                                  const std::vector<size_t>& positions) {
    try {
        const std::vector<std::string> taken = takenSections(ini);
        IniChanges changes;
        std::vector<std::string> removed;
        // Positions past the end are skipped. A name's own section is erased only if the name can
        // be a section at all and is not one the program or a listed project uses; its key is
        // removed either way.
        for (size_t p : positions) {
            if (p >= list.size())
                continue;
            const std::string& name = list.items()[p].name;
            removed.push_back(name);
            if (!nameProblem(name, "") && !sectionClash(taken, name, "", name))
                changes.eraseSection(name);
        }
        // The names section is rewritten only when it exists, so deleting never creates an empty
        // one; each removed name drops the first key matching its trimmed form regardless of case.
        if (ini.sectionExists("Constants")) {
            auto keys = ini.readSectionPairs("Constants");
            for (const std::string& name : removed) {
                auto it = std::find_if(keys.begin(), keys.end(), [&](const auto& k) {
                    return equalsIgnoreCase(k.first, trimBlanks(name));
                });
                if (it != keys.end())
                    keys.erase(it);
            }
            changes.replaceSection("Constants", keys);
        }
        ini.apply(changes);
    } catch (const IniWriteError& e) {
        return writeFailed(e);
    }
    // The list changes only after the file write succeeded; on WriteFailed it stays as it was.
    // removeAt itself ignores duplicate and out-of-range positions.
    list.removeAt(positions);
    return {};
}

ProjectContent LoadProject(const IniFile& ini, const std::string& project) {
    ProjectContent content;
    // With no project there is no project section to read: maxFlashSize stays 0, hexFile stays
    // empty, and the constants come from the plain "Constants" section.
    if (!project.empty()) {
        content.maxFlashSize = ini.readInteger(project, "MaxFlashSize", 0);
        content.hexFile = ini.readString(project, "HexFile");
    }
    content.constants = readStoredConstants(ini, project);
    return content;
}

namespace {

std::optional<std::string> projectProblem(const IniFile& ini, const std::string& project,
                                          const std::string& romSizeText,
                                          const std::string& hexFileName) {
    // Checks run in this order and the first failing one names the problem: an empty name, blanks
    // around it, characters the file cannot keep, line breaks in the values, then section clashes.
    if (trimBlanks(project).empty())
        return std::string("A project needs a name.");
    if (trimBlanks(project).size() != project.size())
        return "Project name " + inQuotes(project) +
               " cannot be kept in the settings file: it may not begin or end with a blank.";
    if (auto p = nameProblem(project, "Project name"))
        return p;
    if (hasLineBreak(romSizeText) || hasLineBreak(hexFileName))
        return "Project " + inQuotes(project) +
               " cannot be saved: its ROM size or HEX file name holds a line break.";
    // Other projects' sections are fine to overwrite only under the same name.
    std::vector<std::string> taken(kProgramSections.begin(), kProgramSections.end());
    // Unlike takenSections, this leaves out the project being saved, so saving it again may
    // overwrite its own sections. With another listed project "A", both "A" and "A Constants" are
    // taken, so a new project named "A Constants" is refused.
    for (const std::string& other : ini.readSection("Projects")) {
        if (equalsIgnoreCase(other, project))
            continue;
        taken.push_back(other);
        taken.push_back(constantsSectionName(other));
    }
    if (auto p = sectionClash(taken, project, "Project", project))
        return p;
    if (auto p = sectionClash(taken, constantsSectionName(project), "Project", project))
        return p;
    return std::nullopt;
}

} // namespace

StoreResult SaveProject(IniFile& ini, const std::string& project, const std::string& romSizeText,
                        const std::string& hexFileName, const ConstantList& list) {
    if (auto problem = projectProblem(ini, project, romSizeText, hexFileName))
        return {StoreResult::Refused, *problem};
    const std::vector<StoredConstant> entries = storedFromList(list);
    if (!entries.empty())
        if (auto problem = storedConstantsProblem(ini, project, entries))
            return {StoreResult::Refused, *problem};
    try {
        IniChanges changes;
        if (!entries.empty())
            addStoredConstants(changes, ini, project, entries);
        // MaxFlashSize is kept as typed, without conversion, and other keys of the project section
        // stay.
        changes.replaceSection(project,
                               withKeys(ini.readSectionPairs(project),
                                        {{"MaxFlashSize", romSizeText}, {"HexFile", hexFileName}}));
        // The project is listed as a key of "Projects" with an empty value; takenSections and
        // projectProblem read this listing.
        changes.writeString("Projects", project, "");
        ini.apply(changes);
    } catch (const IniWriteError& e) {
        return writeFailed(e);
    }
    return {};
}
