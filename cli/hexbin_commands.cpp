// hex2bin, bin2hex, compare, crc, hex2c and bin2c: the HEX/BIN tools.

#include "cli/command.h"
#include "hexbin/crc.h"
#include "hexbin/hex_bin_convert.h"
#include "hexbin/hex_text.h"
#include "hexbin/intel_hex.h"
#include "hexedit/text_grid.h"

#include <cerrno>
#include <cstdio>

namespace {

// Views the bytes as characters without copying; the view is valid only while the vector lives.
std::string_view asText(const std::vector<uint8_t>& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// These are the names accepted by --crc and --kind. Anything else gives nullopt, which the callers
// turn into a usage error.
std::optional<CrcKind> crcKindOf(const std::string& name) {
    if (name == "ccitt")
        return CrcKind::Ccitt;
    if (name == "crc16")
        return CrcKind::Crc16;
    if (name == "crc32")
        return CrcKind::Crc32;
    return std::nullopt;
}

// The inverse of crcKindOf. Crc32 reaches the return after the switch, so every kind has a label.
const char* crcLabel(CrcKind kind) {
    switch (kind) {
    case CrcKind::Ccitt:
        return "ccitt";
    case CrcKind::Crc16:
        return "crc16";
    case CrcKind::Crc32:
        break;
    }
    return "crc32";
}

// Any status other than UnknownType is reported as a checksum error, so callers pass only those
// two.
std::string recordFault(const std::string& path, HexReadStatus status, size_t line) {
    return path + ": line " + std::to_string(line) +
           (status == HexReadStatus::UnknownType
                ? ": record type this HEX dialect does not know (only 00 and 01)"
                : ": record checksum error");
}

// Adds the output options unless output is false, then adds help in every case, always last.
std::vector<OptionInfo> withCommon(std::vector<OptionInfo> options, bool output = true) {
    if (output)
        for (auto o : outputOptions())
            options.push_back(o);
    options.push_back({"help", 'h', "", "show this help"});
    return options;
}

// Returns 0 only when there is exactly one operand, so "if (int status = oneInput(...))" lets the
// command continue only in that case.
int oneInput(const std::string& cmd, const ParsedArgs& args) {
    return args.operands().size() == 1 ? kExitOk : usage(cmd, "one input file expected");
}

int hex2bin(const ParsedArgs& args) {
    const std::string cmd = "hex2bin";
    // Only "00" gives a zero fill; "FF" and "ff" give 0xFF, and any other text is refused.
    const std::string fillText = args.value("fill", "FF");
    if (fillText != "FF" && fillText != "ff" && fillText != "00")
        return usage(cmd, "--fill takes 00 or FF, not '" + fillText + "'");
    std::optional<CrcKind> crc;
    if (const auto name = args.value("crc")) {
        crc = crcKindOf(*name);
        if (!crc)
            return usage(cmd, "--crc takes ccitt, crc16 or crc32, not '" + *name + "'");
    }
    // The options are checked before the operand count and the output target, and all of them
    // before the file is read.
    if (int status = oneInput(cmd, args))
        return status;
    const std::string& path = args.operands()[0];
    const ResultTarget target(cmd, args);
    if (auto refused = target.refuseInputs({path}))
        return *refused;

    const FileBytes text = readWholeFile(path);
    if (!text.ok())
        return fail(cmd, fileMessage(path, text.failure));
    const HexToBinImage image = hexToBinBytes(asText(text.bytes), fillText == "00" ? 0x00 : 0xFF);
    // A bad record fails before anything is written. A missing end record only warns, and the
    // bytes read so far are written.
    if (image.status == HexReadStatus::UnknownType || image.status == HexReadStatus::ChecksumError)
        return fail(cmd, recordFault(path, image.status, image.line));
    if (image.status == HexReadStatus::NoEndRecord)
        warn(cmd, path + ": no end record; the binary holds the records read");
    if (int status = target.write(image.bytes))
        return status;
    // The CRC is printed only after the binary was written. It goes to standard error so it never
    // mixes with a binary on standard output. Each CRC is computed from 0 over the image's bytes,
    // and the CRC-16 kinds use the polynomial of their kind.
    if (crc)
        std::fprintf(
            stderr, "%s %s\n", crcLabel(*crc),
            crcText(*crc, *crc == CrcKind::Crc32
                              ? crc32Update(0, image.bytes)
                              : crc16Update(0, *crc == CrcKind::Ccitt ? kCrcPolyCcitt : kCrcPoly16,
                                            image.bytes))
                .c_str());
    return kExitOk;
}

int bin2hex(const ParsedArgs& args) {
    const std::string cmd = "bin2hex";
    const std::string startText = args.value("start", "0000");
    // Blanks around the address are dropped before it is parsed.
    const auto start = parseStartAddress(trimCell(startText));
    if (!start)
        return usage(cmd, "--start '" + startText + "' is not a hexadecimal address 0 to FFFF");
    if (int status = oneInput(cmd, args))
        return status;
    const std::string& path = args.operands()[0];
    const ResultTarget target(cmd, args);
    if (auto refused = target.refuseInputs({path}))
        return *refused;
    const FileBytes bytes = readWholeFile(path);
    if (!bytes.ok())
        return fail(cmd, fileMessage(path, bytes.failure));
    // hexAddressSpace gives how many bytes fit from the start address; a longer file fails before
    // anything is written.
    if (bytes.bytes.size() > hexAddressSpace(*start))
        return fail(cmd, path + ": " + std::to_string(bytes.bytes.size()) +
                             " bytes from the start address pass 0xFFFF, the end of the 64 KiB "
                             "a HEX file without address records holds");
    return target.write(formatHexImage(bytes.bytes, *start));
}

// Has no output target and no output options. True is passed unless --exact-size is given, which
// matches the help text's default of comparing up to the shorter image.
int compare(const ParsedArgs& args) {
    const std::string cmd = "compare";
    if (args.operands().size() != 2)
        return usage(cmd, "two HEX files expected");
    const std::string& a = args.operands()[0];
    const std::string& b = args.operands()[1];
    // No scratch copy of the images: a build must not find new files in its folder.
    const CompareResult r = CompareHexFiles(a, b, !args.has("exact-size"), "");
    // Each read is checked in turn. An absent read, a cancelled one or an OpenBin error is passed
    // over. An unreadable file or a bad record ends the command with status 1, naming a or b
    // according to which read failed.
    for (const auto* read : {&r.read1, &r.read2}) {
        if (!*read)
            continue;
        const HexImageResult& result = **read;
        switch (result.error) {
        case HexImageError::None:
        case HexImageError::Cancelled:
        case HexImageError::OpenBin:
            break;
        case HexImageError::OpenHex:
            return fail(cmd, fileMessage(result.failedPath, result.failure));
        case HexImageError::UnknownType:
        case HexImageError::ChecksumError:
            return fail(cmd, recordFault(read == &r.read1 ? a : b,
                                         result.error == HexImageError::UnknownType
                                             ? HexReadStatus::UnknownType
                                             : HexReadStatus::ChecksumError,
                                         result.line));
        }
    }
    const auto say = [](const std::string& text) { writeStdout(text + "\n"); };
    // Differences are reported on standard output with status 1, and an empty image is reported as
    // a failure. NoMemory and Cancelled fall out of the switch to the memory message.
    switch (r.outcome) {
    case CompareOutcome::Identical:
        say("identical");
        return kExitOk;
    case CompareOutcome::ContentsDiffer:
        say("contents differ");
        return kExitFailure;
    case CompareOutcome::LengthsDiffer:
        say("lengths differ: " + std::to_string(r.read1->LoadedLength) + " and " +
            std::to_string(r.read2->LoadedLength) + " bytes");
        return kExitFailure;
    case CompareOutcome::File1Empty:
        return fail(cmd, a + ": no data");
    case CompareOutcome::File2Empty:
        return fail(cmd, b + ": no data");
    case CompareOutcome::NoMemory:
    case CompareOutcome::Cancelled:
        break;
    }
    return fail(cmd, "not enough memory for the images");
}

// --all and --kind exclude each other; without either, the kind is ccitt.
int crc(const ParsedArgs& args) {
    const std::string cmd = "crc";
    std::vector<CrcKind> kinds;
    if (args.has("all")) {
        if (args.has("kind"))
            return usage(cmd, "--all and --kind exclude each other");
        kinds = {CrcKind::Ccitt, CrcKind::Crc16, CrcKind::Crc32};
    } else {
        const std::string name = args.value("kind", "ccitt");
        const auto kind = crcKindOf(name);
        if (!kind)
            return usage(cmd, "--kind takes ccitt, crc16 or crc32, not '" + name + "'");
        kinds = {*kind};
    }
    if (args.operands().empty())
        return usage(cmd, "a file expected");
    // File names are added when there are several files or several kinds. The kind label is added
    // only when there are several kinds, so with --all on one file each line is the label, a
    // blank, the value, two blanks and the name.
    const bool named = args.operands().size() > 1 || kinds.size() > 1;
    int status = kExitOk;
    for (const std::string& path : args.operands()) {
        for (const CrcKind kind : kinds) {
            const FileCrcResult r = computeFileCrc(path, kind);
            // An unreadable file skips its remaining kinds and leaves the status at 1, but the
            // other files are still processed. A failed write to standard output stops the command
            // at once.
            if (!r.value) {
                status = fail(cmd, fileMessage(path, r.failure));
                break;
            }
            std::string line = crcText(kind, *r.value);
            if (kinds.size() > 1)
                line = std::string(crcLabel(kind)) + " " + line;
            if (named)
                line += "  " + path;
            if (!writeStdout(line + "\n"))
                return fail(cmd, "standard output: " + systemReason(errno));
        }
    }
    return status;
}

int tableCommand(const ParsedArgs& args, bool hex) {
    const std::string cmd = hex ? "hex2c" : "bin2c";
    if (int status = oneInput(cmd, args))
        return status;
    const std::string& path = args.operands()[0];
    const ResultTarget target(cmd, args);
    if (auto refused = target.refuseInputs({path}))
        return *refused;
    // Unlike in rt-table, the data-define word and the marker are trimmed here.
    const CodeOutputOptions options = codeOutputOptions(args, true);
    const TableFileResult r = hex ? hexFileToText(path, options) : binFileToText(path, options);
    // A file that cannot be read, or that has more than kTextTableLimit data bytes, fails. A bad
    // record found in a HEX file fails next, so nothing is written in either case.
    switch (r.problem) {
    case TableFileProblem::Unreadable:
        return fail(cmd, fileMessage(path, r.failure));
    case TableFileProblem::TooLarge:
        return fail(cmd, path + ": more than " + std::to_string(kTextTableLimit) +
                             " data bytes, too many for a text table");
    case TableFileProblem::Cancelled:
    case TableFileProblem::None:
        break;
    }
    if (r.table.status == HexReadStatus::UnknownType ||
        r.table.status == HexReadStatus::ChecksumError)
        return fail(cmd, recordFault(path, r.table.status, r.table.line));
    return target.write(r.table.text);
}

} // namespace

// compare and crc print to standard output themselves and take no output options. hex2c and bin2c
// share tableCommand and differ only in which reader it calls.
std::vector<Command> hexbinCommands() {
    return {
        {{"hex2bin", "[OPTIONS] FILE.hex",
          "Intel HEX to binary: the binary stands for addresses from 0.",
          withCommon({
              {"fill", 'f', "00|FF", "byte of the gaps between records (default FF)"},
              {"crc", 0, "ccitt|crc16|crc32",
               "also print that CRC of the binary on standard error"},
          }),
          "The HEX file is read in the plain dialect: data and end records only, 16-bit\n"
          "addresses. A record of another type or with a bad checksum fails, and nothing\n"
          "is written.\n"},
         hex2bin},
        {{"bin2hex", "[OPTIONS] FILE",
          "Binary to Intel HEX: 16 data bytes a record, CR LF line ends, an end record.",
          withCommon({{"start", 's', "ADDR",
                       "load address of the first byte, hexadecimal (default 0000)"}}),
          "The data must end at or below address FFFF.\n"},
         bin2hex},
        {{"compare", "[OPTIONS] FILE1.hex FILE2.hex",
          "Compares the images of two HEX files from address 0.",
          withCommon({{"exact-size", 0, "",
                       "the loaded lengths must agree (default: compare up "
                       "to the shorter one)"}},
                     false),
          "Prints \"identical\" and exits 0, or says what differs and exits 1.\n"},
         compare},
        {{"crc", "[OPTIONS] FILE...", "CRC of whole files, in upper-case hexadecimal.",
          withCommon({{"kind", 'k', "ccitt|crc16|crc32",
                       "CRC-16/XMODEM (ccitt, default), CRC-16/UMTS (crc16) or CRC-32"},
                      {"all", 'a', "", "all three, each line starting with its kind"}},
                     false),
          "With several files each line ends with two blanks and the file's name.\n"},
         crc},
        {{"hex2c", "[OPTIONS] FILE.hex",
          "The data bytes of a HEX file, in file order, as a C or assembler table.",
          withCommon(codeOptions()),
          "Load addresses are ignored: the bytes follow each other as in EEPROM data.\n"},
         [](const ParsedArgs& a) { return tableCommand(a, true); }},
        {{"bin2c", "[OPTIONS] FILE", "The bytes of a binary file as a C or assembler table.",
          withCommon(codeOptions()), ""},
         [](const ParsedArgs& a) { return tableCommand(a, false); }},
    };
}
