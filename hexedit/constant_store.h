#pragma once

#include "hexedit/constant_list.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class IniFile;

// One constant as the settings file keeps it: a key of the names section
// (with `order` as its value) and a section of its own with "Address" and
// "Length".
struct StoredConstant {
    std::string name;
    std::string order;
    std::string address;
    std::string length;
    friend bool operator==(const StoredConstant&, const StoredConstant&) = default;
};

// "Constants" without a project, else the project, a blank and "Constants".
std::string constantsSectionName(const std::string& project);
// The constant's name, behind the project and a blank when there is one.
std::string constantSectionName(const std::string& project, const std::string& name);

// The constants kept for `project` ("" for the plain ones), in file order,
// "0000" and "1" for a missing address and length. A name listed twice is
// read once.
std::vector<StoredConstant> readStoredConstants(const IniFile& ini, const std::string& project);

// Why `entries` cannot be kept for `project` as they are; nullopt when they
// can. Refused: names holding "]", "=" or a line break or starting with ";"
// or "[", addresses and lengths holding a line break, names whose section is
// one the program keeps other data in (its own sections, the projects and
// their constants sections), and names equal but for case, which would share
// one section.
std::optional<std::string> storedConstantsProblem(const IniFile& ini, const std::string& project,
                                                  const std::vector<StoredConstant>& entries);

struct StoreResult {
    enum Kind { Written, Refused, WriteFailed };
    Kind kind = Written;
    std::string message;
    bool written() const { return kind == Written; }
};

// Checks first (nothing is written when refused), then writes each name's
// section (other keys there stay) and the names section, all in one
// replacement of the file.
StoreResult writeStoredConstants(IniFile& ini, const std::string& project,
                                 const std::vector<StoredConstant>& entries);

// The list as it is saved: each item with its position from 0.
std::vector<StoredConstant> storedFromList(const ConstantList& list);

// "保存到": nothing when the list is empty, else the list into "Constants".
StoreResult SaveConstantList(IniFile& ini, const ConstantList& list);

// "从文件读取" (and a project's constants): merges the stored names into the
// list; returns how many names were read.
int mergeStoredConstants(const std::vector<StoredConstant>& stored, ConstantList& list);
int LoadConstantList(const IniFile& ini, ConstantList& list);

// "删除" under the list: the items at `positions` lose their sections and
// their keys in "Constants" at once, in one write, then leave the list, which
// is numbered again. A name whose section the program keeps other data in only loses its
// key, never that section.
StoreResult DeleteListedConstants(IniFile& ini, ConstantList& list,
                                  const std::vector<size_t>& positions);

// A project as the settings file keeps it.
struct ProjectContent {
    int32_t maxFlashSize = 0;
    std::string hexFile;
    std::vector<StoredConstant> constants;
};

// What choosing a project reads: "MaxFlashSize" (0 when missing), "HexFile"
// and its constants.
ProjectContent LoadProject(const IniFile& ini, const std::string& project);

// "存为项目" / "另存项目". Project names that are empty, have blanks around
// them, hold characters the file cannot keep, or name a section the program
// keeps other data in are refused before anything is written. With an empty
// list the project's earlier constants stay. Everything, the listing under
// "Projects" included, goes into the file in one write.
StoreResult SaveProject(IniFile& ini, const std::string& project, const std::string& romSizeText,
                        const std::string& hexFileName, const ConstantList& list);
