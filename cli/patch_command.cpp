// patch: named constants set in a HEX image, saved the way the HEX editor
// saves: the loaded file with only the records of the edited bytes changed.

#include "app/ini_file.h"
#include "app/rom_buffer.h"
#include "app/text_to_int.h"
#include "cli/command.h"
#include "hexbin/intel_hex.h"
#include "hexedit/constant_assignments.h"
#include "hexedit/constant_editor.h"
#include "hexedit/constant_store.h"
#include "hexedit/definitions.h"
#include "hexedit/hex_patch.h"
#include "hexedit/map_readers.h"

#include <cerrno>
#include <fstream>
#include <functional>

namespace {

// Used when neither --rom-size nor a nonzero size from the settings file is given.
constexpr int32_t kDefaultRomSize = 32768;

// The map layouts patch reads names from. Each fills the settings page's
// definition grid, from which the names go to the editor's list as with
// "添加到列表"; another layout is one more line here.
struct MapKind {
    const char* name;
    const char* help;
    // Fills the given definition grid from the map file at the path and reports how the reading
    // ended.
    std::function<MapImport(const std::string& path, TextGrid& grid)> read;
};

// Built once on first use; its order sets both the help listing and the text of mapKindNames.
const std::vector<MapKind>& mapKinds() {
    static const std::vector<MapKind> kinds = {
        {"icc", "ICC AVR map, constants (area lit)",
         [](const std::string& p, TextGrid& g) {
             return ReadIccMap(p, {g, true}, IccArea::Lit);
         }},
        {"icc-bss", "ICC AVR map, variables (area bss)",
         [](const std::string& p, TextGrid& g) {
             return ReadIccMap(p, {g, true}, IccArea::Bss);
         }},
        {"iar", "IAR AVR map, code-space constants",
         [](const std::string& p, TextGrid& g) {
             return ReadIarMap(p, {g, true});
         }},
    };
    return kinds;
}

// With the three kinds above this gives "icc, icc-bss, iar".
std::string mapKindNames() {
    std::string names;
    for (const MapKind& k : mapKinds())
        names += (names.empty() ? "" : ", ") + std::string(k.name);
    return names;
}

struct NameSource {
    // The constants that NAME=VALUE assignments are matched against.
    ConstantList list;
    std::string hexFile;     // a project's HEX file
    int32_t romSize = 0;     // 0: none given
    std::string romSizeFrom; // where the size was read, for messages
};

// The reason is set only when the file cannot be opened.
bool readable(const std::string& path, std::string& reason) {
    std::ifstream probe(path, std::ios::binary);
    if (!probe)
        reason = systemReason(errno);
    return static_cast<bool>(probe);
}

// With a project, the constants, HEX file and ROM size come from that project; without one, from
// the file's own constant list and the MaxFlashSize of section [Project]. Either way, an empty
// constant list is an error.
std::variant<NameSource, std::string> namesFromSettings(const std::string& path,
                                                        const std::optional<std::string>& project) {
    NameSource source;
    std::string reason;
    if (!readable(path, reason))
        return path + ": " + reason;
    const IniFile ini(path);
    if (project) {
        // A project counts as present if it is listed under [Projects] or has a section of its
        // own.
        if (!ini.valueExists("Projects", *project) && !ini.sectionExists(*project))
            return path + ": no project named '" + *project + "'";
        const ProjectContent content = LoadProject(ini, *project);
        mergeStoredConstants(content.constants, source.list);
        source.hexFile = content.hexFile;
        source.romSize = content.maxFlashSize;
        source.romSizeFrom = "\"MaxFlashSize\" of project '" + *project + "'";
    } else {
        LoadConstantList(ini, source.list);
        // A missing key reads as 0, which NameSource treats as no size given.
        source.romSize = ini.readInteger("Project", "MaxFlashSize", 0);
        source.romSizeFrom = "\"MaxFlashSize\" of section [Project]";
    }
    if (source.list.empty())
        return path + ": no constants" + (project ? " in project '" + *project + "'" : "");
    return source;
}

// The map is read into a definition grid and then sent to the list, so map symbols pass the same
// definition checks as names added by hand.
std::variant<NameSource, std::string> namesFromMap(const std::string& path,
                                                   const std::string& kindName) {
    const MapKind* kind = nullptr;
    for (const MapKind& k : mapKinds())
        if (kindName == k.name)
            kind = &k;
    if (!kind)
        return "--map-kind takes " + mapKindNames() + ", not '" + kindName + "'";
    TextGrid grid = makeDefinitionGrid();
    const MapImport import = kind->read(path, grid);
    switch (import.kind) {
    case MapImport::Done:
        break;
    case MapImport::OpenFailed:
        return import.path + ": " + import.reason;
    case MapImport::BadAddress:
        return path + ": line " + std::to_string(import.line) + ": address is not hexadecimal";
    }
    NameSource source;
    // A fault names the grid row of the first rejected symbol.
    if (const DefinitionFault fault = SendDefinitionsToList(grid, source.list))
        return path + ": symbol " + std::to_string(fault.row) + ": " + fault.message();
    if (source.list.empty())
        return path + ": no symbols found for --map-kind " + kindName;
    return source;
}

// Arguments are checked and assignments gathered before any names, ROM or HEX file is loaded, so
// usage errors are reported without touching files.
int patch(const ParsedArgs& args) {
    const std::string cmd = "patch";
    const auto settings = args.value("settings");
    const auto project = args.value("project");
    const auto map = args.value("map");
    // Equal presence means both options or neither was given; exactly one must be present.
    if (settings.has_value() == map.has_value())
        return usage(cmd, "names come from --settings or from --map, one of them");
    if (project && !settings)
        return usage(cmd, "--project needs --settings");
    if (args.has("map-kind") && !map)
        return usage(cmd, "--map-kind needs --map");

    std::vector<ConstantAssignment> assignments;
    // Command-line assignments come first, then those of each --values file in the order the files
    // are given.
    for (const std::string& operand : args.operands()) {
        std::string error;
        auto a = parseConstantAssignment(operand, &error);
        if (!a)
            return usage(cmd, "'" + operand + "': " + error);
        assignments.push_back(std::move(*a));
    }
    std::vector<std::string> inputs;
    for (const std::string& path : args.values("values")) {
        const FileBytes bytes = readWholeFile(path);
        if (!bytes.ok())
            return fail(cmd, fileMessage(path, bytes.failure));
        // The file's bytes are read as text in place, without a copy.
        const AssignmentText read = parseAssignmentText(std::string_view(
            reinterpret_cast<const char*>(bytes.bytes.data()), bytes.bytes.size()));
        // badLine is 0 when every line parsed.
        if (read.badLine != 0)
            return fail(cmd, path + ": line " + std::to_string(read.badLine) + ": " + read.error);
        assignments.insert(assignments.end(), read.assignments.begin(), read.assignments.end());
        inputs.push_back(path);
    }
    if (assignments.empty())
        return usage(cmd, "no values: give NAME=VALUE or --values FILE");

    auto named = settings ? namesFromSettings(*settings, project)
                          : namesFromMap(*map, args.value("map-kind", "icc"));
    if (auto* bad = std::get_if<std::string>(&named))
        return bad->rfind("--", 0) == 0 ? usage(cmd, *bad) : fail(cmd, *bad);
    NameSource& source = std::get<NameSource>(named);

    // --hex overrides the project's HEX file; a map source, or settings without a project, leaves
    // hexFile empty, so --hex is then required.
    const std::string hexPath = args.value("hex", source.hexFile);
    if (hexPath.empty())
        return usage(cmd, "no HEX file: give --hex FILE");
    inputs.push_back(hexPath);
    if (settings)
        inputs.push_back(*settings);
    if (map)
        inputs.push_back(*map);
    const ResultTarget target(cmd, args);
    // The HEX, settings and map paths join the --values files, so the target can refuse to write
    // over any of them.
    if (auto refused = target.refuseInputs(inputs))
        return *refused;

    // The ROM size: given, else the settings file's, else the program's default.
    int32_t romSize = kDefaultRomSize;
    // A typed size wins over the settings size, which wins over kDefaultRomSize.
    if (const auto typed = args.value("rom-size")) {
        const RomSizeText checked = checkRomSizeText(*typed);
        if (checked.kind != RomSizeText::Ok)
            return usage(cmd, "--rom-size: " + romSizeMessage(checked, *typed));
        romSize = checked.size;
    } else if (source.romSize != 0) {
        // The stored size goes through the same check as typed text. Only a settings source can
        // reach this, since namesFromMap leaves romSize at 0, so the message names the settings
        // file.
        const RomSizeText checked = checkRomSizeText(std::to_string(source.romSize));
        if (checked.kind != RomSizeText::Ok)
            return fail(cmd, *settings + ": " + source.romSizeFrom + ": " +
                                 romSizeMessage(checked, std::to_string(source.romSize)));
        romSize = checked.size;
    }
    RomBuffer rom;
    // On failure, nothing has been written.
    if (!rom.allocate(romSize))
        return fail(cmd, "not enough memory for a ROM of " + std::to_string(romSize) + " bytes");
    const std::span<uint8_t> image(rom.data(), rom.size());

    // The file's text is kept because the output is that text with only the edited records
    // rewritten.
    const HexImageResult read =
        ReadHexImage(hexPath, image, "", {}, {HexDialect::Extended, /*keepText=*/true});
    switch (read.error) {
    case HexImageError::None:
    // Cancelled and OpenBin do not stop the command here; the loaded-length check below still
    // applies.
    case HexImageError::Cancelled:
    case HexImageError::OpenBin:
        break;
    case HexImageError::OpenHex:
        return fail(cmd, fileMessage(hexPath, read.failure));
    case HexImageError::UnknownType:
        return fail(cmd, hexPath + ": line " + std::to_string(read.line) + ": unknown record type");
    case HexImageError::ChecksumError:
        return fail(cmd,
                    hexPath + ": line " + std::to_string(read.line) + ": record checksum error");
    }
    if (read.LoadedLength == 0)
        return fail(cmd, hexPath + ": no data");
    // Bytes beyond the ROM are not patched, but they stay in the written text unchanged.
    if (read.droppedBytes > 0)
        warn(cmd, hexPath + ": " + std::to_string(read.droppedBytes) +
                      " data bytes lie beyond the ROM of " + std::to_string(romSize) +
                      " bytes; they are kept in the file as they are");

    TextGrid grid = makeConstantGrid();
    // The constant grid is filled with each constant's current bytes from the image; BadEntry
    // gives the index of the entry whose address or length failed to parse.
    const FetchResult fetched = FetchConstants(source.list, image, grid);
    if (fetched.kind == FetchResult::BadEntry) {
        const ConstantItem& item = source.list.items()[fetched.item];
        return fail(cmd, "constant '" + item.name + "': address '" + item.address +
                             "' or length '" + item.length + "' is not a number");
    }
    // On failure, assigned.assignment indexes the assignment that could not be applied.
    const AssignOutcome assigned = assignConstantValues(source.list, grid, assignments);
    if (!assigned.assigned()) {
        const ConstantAssignment& a = assignments[assigned.assignment];
        const std::string where =
            a.line == 0 ? std::string() : "line " + std::to_string(a.line) + ": ";
        return fail(cmd, where + assigned.message);
    }
    EditedBytes edited;
    // The grid's values are written into the image, and each changed byte is recorded in edited
    // for patchHexText.
    const ApplyResult applied = ApplyEdits(grid, image, &edited);
    if (!applied.applied())
        return fail(cmd, applied.message.empty() ? "a constant's address or length is not a number"
                                                 : applied.message);
    // Only records holding an edited byte are rewritten from the image; edited bytes that no
    // record held go into new records.
    const HexPatch patched = patchHexText(read.text, edited, image);
    if (patched.status != HexPatch::Patched)
        return fail(cmd, patched.message);
    return target.write(patched.text);
}

} // namespace

// Each kind name is padded to 10 columns so the help texts line up; "icc" gets 7 spaces.
std::vector<Command> patchCommands() {
    std::string kinds;
    for (const MapKind& k : mapKinds())
        kinds += "  " + std::string(k.name) + std::string(10 - std::string(k.name).size(), ' ') +
                 k.help + "\n";
    CommandInfo info{
        "patch",
        "[OPTIONS] (--settings FILE [--project NAME] | --map FILE [--map-kind KIND]) NAME=VALUE...",
        "Sets named constants in a HEX image and writes the patched HEX text.",
        {
            {"hex", 0, "FILE", "the HEX image (default: the project's HEX file)"},
            {"settings", 0, "FILE", "take names, addresses and lengths from a settings file"},
            {"project", 0, "NAME", "... from that project of it (default: its constants list)"},
            {"map", 0, "FILE", "take them from a linker map file"},
            {"map-kind", 0, "KIND", "the map's layout: " + mapKindNames() + " (default icc)"},
            {"values", 0, "FILE", "read NAME=VALUE lines from FILE ('#' and ';' comments)", true},
            {"rom-size", 0, "BYTES",
             "size of the ROM image (default: the settings file's, else 32768)"},
        },
        "Each NAME=VALUE sets the bytes of a constant from its first: NAME=V for one byte,\n"
        "NAME=V0,V1,... for several, NAME[k]=V,... from element k on. Values are decimal\n"
        "or hexadecimal after 0x or $; the low 8 bits of each are stored. The output is\n"
        "the loaded file with only the records that hold a changed byte rewritten (new\n"
        "data and checksum); bytes no record held go into new records. Map kinds:\n" +
            kinds};
    for (auto o : outputOptions())
        info.options.push_back(o);
    info.options.push_back({"help", 'h', "", "show this help"});
    return {{info, patch}};
}
