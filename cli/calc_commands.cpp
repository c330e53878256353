// rt-table and keypad: the thermistor table and keypad calculators.

#include "app/text_to_int.h"
#include "calc/adc_keypad.h"
#include "calc/adc_table.h"
#include "calc/rt_table.h"
#include "cli/command.h"

#include <stdexcept>
#include <variant>

namespace {

// These are the divider, circuit, bits and format options that rt-table and keypad share;
// dividerChoice reads them back by these long names.
std::vector<OptionInfo> dividerOptions() {
    return {
        {"divider", 'r', "KOHM", "divider resistor R in kilo-ohms (default 4.75)"},
        {"circuit", 'c', "1|2",
         "1: thermistor or key between supply and tap (default); 2: between tap and ground"},
        {"bits", 'b', "8|10", "ADC resolution (default 8)"},
        {"format", 0, "dat|csv", "how FILE is read (default: csv for *.csv, else dat)"},
    };
}

// Only the checked text is lower-cased, so tail must be written in lower case; "DATA.CSV" ends
// with ".csv".
bool endsWith(const std::string& text, std::string_view tail) {
    return text.size() >= tail.size() &&
           std::equal(tail.rbegin(), tail.rend(), text.rbegin(), [](char a, char b) {
               return a == std::tolower(static_cast<unsigned char>(b));
           });
}

// Holds the shared options once they are checked. The divider stays text because each command
// parses it itself.
struct DividerChoice {
    std::string dividerText;
    AdcCircuit circuit = AdcCircuit::Circuit1;
    bool tenBits = false;
};

// Returns the first bad option as a message. An empty format is allowed here and means readRecords
// chooses the format by the file's extension.
std::variant<DividerChoice, std::string> dividerChoice(const ParsedArgs& args) {
    DividerChoice d;
    d.dividerText = args.value("divider", "4.75");
    const std::string circuit = args.value("circuit", "1");
    if (circuit != "1" && circuit != "2")
        return "--circuit takes 1 or 2, not '" + circuit + "'";
    d.circuit = circuit == "1" ? AdcCircuit::Circuit1 : AdcCircuit::Circuit2;
    const std::string bits = args.value("bits", "8");
    if (bits != "8" && bits != "10")
        return "--bits takes 8 or 10, not '" + bits + "'";
    d.tenBits = bits == "10";
    const std::string format = args.value("format", "");
    if (!format.empty() && format != "dat" && format != "csv")
        return "--format takes dat or csv, not '" + format + "'";
    return d;
}

// The records of a .dat or CSV file, as the page's load button puts them into
// its grid.
std::variant<std::vector<RtRecord>, std::string> readRecords(const ParsedArgs& args,
                                                             const std::string& path) {
    // An explicit --format wins over the extension. Any name that does not end in .csv is read as
    // a .dat file.
    const std::string format = args.value("format", endsWith(path, ".csv") ? "csv" : "dat");
    if (format == "dat") {
        auto read = readRtDataFile(path);
        if (auto* failure = std::get_if<RtFileError>(&read))
            return path + ": " + failure->reason;
        return std::get<std::vector<RtRecord>>(std::move(read));
    }
    const FileBytes bytes = readWholeFile(path);
    if (!bytes.ok())
        return fileMessage(path, bytes.failure);
    // The whole file is handed over as text. A nonzero badLine is the line that failed, and none
    // of the file is used then.
    const RtCsvResult csv = readRtCsvText(
        std::string_view(reinterpret_cast<const char*>(bytes.bytes.data()), bytes.bytes.size()));
    if (csv.badLine != 0)
        return path + ": line " + std::to_string(csv.badLine) +
               ": needs a temperature and a resistance";
    return csv.records;
}

// Every line, the last one included, ends with a newline.
std::string memoText(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// Checks run from cheapest to dearest: the options, the single operand, the divider, then the
// output target. All of them come before the file is read, so a bad command line never reads or
// writes a file.
int rtTable(const ParsedArgs& args) {
    const std::string cmd = "rt-table";
    const auto choice = dividerChoice(args);
    if (auto* bad = std::get_if<std::string>(&choice))
        return usage(cmd, *bad);
    const DividerChoice& d = std::get<DividerChoice>(choice);
    if (args.operands().size() != 1)
        return usage(cmd, "one R-T table file expected");
    const auto divider = parseDivider(d.dividerText);
    if (std::holds_alternative<DividerError>(divider))
        return usage(cmd, "--divider '" + d.dividerText + "' is not a number");
    const std::string& path = args.operands()[0];
    const ResultTarget target(cmd, args);
    if (auto refused = target.refuseInputs({path}))
        return *refused;

    auto records = readRecords(args, path);
    if (auto* bad = std::get_if<std::string>(&records))
        return fail(cmd, *bad);
    const auto& rows = std::get<std::vector<RtRecord>>(records);
    RtTable table;
    loadRtRecords(table, rows);

    AdcDivider adc;
    adc.r = std::get<mpq_class>(divider);
    adc.circuit = d.circuit;
    adc.tenBits = d.tenBits;
    std::vector<std::string> lines;
    try {
        // When emitRtTable stops at a value that is not a number, the lines gathered so far show
        // which record it was. The loop walks the table's rows from 1, skipping rows with a blank
        // first or second cell, until that many rows are passed. With 3 lines the count starts at
        // 2; rows 1 and 2 bring it to 0, and row 3 stops the loop, so record 3, rows[2], is named.
        if (!emitRtTable(table, adc, codeOutputOptions(args, false),
                         [&lines](const std::string& line) { lines.push_back(line); })) {
            // The rows written before the bad one are the complete rows before it.
            size_t written = lines.size() - 1, row = 1;
            for (; row < static_cast<size_t>(table.rowCount()); ++row) {
                const int r = static_cast<int>(row);
                if (table.isBlank(0, r) || table.isBlank(1, r))
                    continue;
                if (written-- == 0)
                    break;
            }
            // If the walk ran past the records, the record cannot be named, so only the file is.
            if (row - 1 >= rows.size())
                return fail(cmd, path + ": a record is not a number");
            const RtRecord& bad = rows[row - 1];
            return fail(cmd, path + ": record " + std::to_string(row) + " ('" + bad.temperature +
                                 "', '" + bad.resistance + "'): not a number");
        }
    } catch (const std::exception& e) {
        // The record number reported is the count of lines gathered before the throw.
        return fail(cmd, path + ": record " + std::to_string(lines.size()) +
                             ": cannot be computed (" + e.what() + ")");
    }
    return target.write(memoText(lines));
}

// Operands are either one key file or keys given as NAME=KOHM. The divider is parsed here only to
// refuse bad text early; computeKeyCodes receives it as text.
int keypad(const ParsedArgs& args) {
    const std::string cmd = "keypad";
    const auto choice = dividerChoice(args);
    if (auto* bad = std::get_if<std::string>(&choice))
        return usage(cmd, *bad);
    const DividerChoice& d = std::get<DividerChoice>(choice);
    if (args.operands().empty())
        return usage(cmd, "a key file or keys NAME=KOHM expected");
    if (std::holds_alternative<DividerError>(parseDivider(d.dividerText)))
        return usage(cmd, "--divider '" + d.dividerText + "' is not a number");

    std::vector<std::string> inputs;
    std::vector<RtRecord> keys;
    // Each operand is split at its first "=", so "A=1=2" is key A with resistor text "1=2". An
    // operand without "=" is taken as a file name.
    for (const std::string& operand : args.operands()) {
        const size_t eq = operand.find('=');
        if (eq == std::string::npos) {
            if (!inputs.empty())
                return usage(cmd, "one key file at most");
            inputs.push_back(operand);
        } else {
            keys.push_back({operand.substr(0, eq), operand.substr(eq + 1)});
        }
    }
    if (!inputs.empty() && !keys.empty())
        return usage(cmd, "keys come from a file or from the command line, not both");
    const ResultTarget target(cmd, args);
    // With keys from the command line the input list is empty, so nothing is refused.
    if (auto refused = target.refuseInputs(inputs))
        return *refused;
    if (!inputs.empty()) {
        auto records = readRecords(args, inputs[0]);
        if (auto* bad = std::get_if<std::string>(&records))
            return fail(cmd, *bad);
        keys = std::get<std::vector<RtRecord>>(std::move(records));
    }
    RtTable table;
    loadRtRecords(table, keys);

    KeypadOptions options;
    options.tenBits = d.tenBits;
    options.circuit = d.circuit;
    // Both are flags: the default is parallel wiring with two-key combinations, unless --series or
    // --no-combine is given.
    options.wiring = args.has("series") ? KeyWiring::Series : KeyWiring::Parallel;
    options.combineKeys = !args.has("no-combine");
    std::vector<std::string> lines;
    try {
        computeKeyCodes(table, d.dividerText, options,
                        [&lines](const std::string& line) { lines.push_back(line); });
    } catch (const ConversionError& e) {
        return fail(cmd, "key resistor '" + e.text() + "' is not a number");
    } catch (const std::exception& e) {
        return fail(cmd, std::string("a key cannot be computed (") + e.what() + ")");
    }
    return target.write(memoText(lines));
}

} // namespace

// Both commands start from the divider options. rt-table adds the code options and keypad adds its
// two flags, then each ends with the output options and help; helpText lists them in this order.
std::vector<Command> calcCommands() {
    CommandInfo rt{
        "rt-table", "[OPTIONS] FILE",
        "The ADC lookup table of a thermistor's R-T table, as C or assembler source.",
        dividerOptions(),
        "FILE holds one record a line: temperature, comma, resistance in kilo-ohms (the\n"
        ".dat files of the window), or a CSV export whose first two columns are\n"
        "those; a CSV header line is skipped. The text is what the window's table\n"
        "shows, byte for byte.\n"};
    for (auto o : codeOptions())
        rt.options.push_back(o);
    for (auto o : outputOptions())
        rt.options.push_back(o);
    // runCli checks for this option by its long name "help" before it runs the command.
    rt.options.push_back({"help", 'h', "", "show this help"});

    CommandInfo kp{"keypad", "[OPTIONS] (FILE | NAME=KOHM...)",
                   "The ADC codes of a resistor keypad as a C array.", dividerOptions(),
                   "Keys come in key order from FILE (name, comma, resistor in kilo-ohms; .dat or\n"
                   "CSV as for rt-table) or from the command line, such as UP=2.2 DOWN=4.7. The\n"
                   "full scale is 256 (8 bits) or 1024 (10 bits).\n"};
    kp.options.push_back({"series", 0, "", "keys in a series ladder (default: parallel keys)"});
    kp.options.push_back({"no-combine", 0, "", "no two-key combinations"});
    for (auto o : outputOptions())
        kp.options.push_back(o);
    kp.options.push_back({"help", 'h', "", "show this help"});
    // Each command is paired with the function its run member calls. The order here is the order
    // of the overview list.
    return {{rt, rtTable}, {kp, keypad}};
}
