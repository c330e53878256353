/*
 * Turns a symbol file into a result the user can read. readSymbolFile loads the whole file through
 * readWholeFile. It sends the bytes to the ELF reader when they start with the ELF magic, and to
 * the GNU ld map reader otherwise. Whatever comes back is then stamped with the path. message,
 * detailNote and memoryName turn the enums into text. The first two fill translatable templates
 * through symbolText. memoryName gives the fixed names that the picker and the definition grid
 * share.
 */
#include "symbols/program_symbols.h"

#include "hexbin/file_io.h"
#include "symbols/elf_symbols.h"
#include "symbols/gnu_map.h"
#include "symbols/symbol_text.h"

std::string SymbolRead::message() const {
    // The prefix is "path: " or nothing, so %1 in the templates below reads cleanly with or
    // without a path.
    const std::string file = path.empty() ? std::string() : path + ": ";
    switch (kind) {
    case Done:
        return {};
    case OpenFailed:
        return symbolText(QT_TRANSLATE_NOOP("Symbols", "打开文件时出错! %1%2"), {file, reason});
    case NotElf:
        return symbolText(QT_TRANSLATE_NOOP("Symbols", "不是ELF文件: %1文件开头没有ELF标记"),
                          {file});
    case BadElf:
        return symbolText(QT_TRANSLATE_NOOP("Symbols", "ELF文件已损坏，无法读取: %1%2"),
                          {file, reason});
    case Stripped:
        return symbolText(QT_TRANSLATE_NOOP("Symbols",
                                            "ELF文件中没有符号表（已经strip过）: "
                                            "%1请选用链接器直接生成、未经strip的ELF文件"),
                          {file});
    case NoSymbols:
        return symbolText(QT_TRANSLATE_NOOP("Symbols", "文件中没有可用的数据变量或常量: %1"),
                          {path});
    case NotMap:
        return symbolText(QT_TRANSLATE_NOOP("Symbols",
                                            "既不是ELF文件，也不是GNU ld生成的map文件: "
                                            "%1没有找到\"Linker script and memory map\""),
                          {file});
    }
    // A kind outside the listed values gives no message.
    return {};
}

std::string detailNote(SymbolTable::Detail detail) {
    switch (detail) {
    case SymbolTable::Detail::Typed:
        return {};
    case SymbolTable::Detail::NoDebugInfo:
        return symbolText(QT_TRANSLATE_NOOP(
            "Symbols",
            "ELF文件中没有调试信息，只能读出名称、地址和长度；要得到类型，请用 -g 编译"));
    case SymbolTable::Detail::StabsOnly:
        return symbolText(QT_TRANSLATE_NOOP("Symbols",
                                            "ELF文件的调试信息是STABS格式，只能读出名称、"
                                            "地址和长度；要得到类型，avr-gcc "
                                            "请用 -gdwarf-2 或 -gdwarf-4 编译"));
    case SymbolTable::Detail::MapFile:
        return symbolText(QT_TRANSLATE_NOOP("Symbols",
                                            "map文件不含类型和静态变量；没有用 -fdata-sections "
                                            "编译时，长度是到下一个符号的距离"));
    }
    return {};
}

std::string memoryName(SymbolMemory memory) {
    switch (memory) {
    case SymbolMemory::Ram:
        return "RAM";
    case SymbolMemory::Code:
        return "CODE";
    case SymbolMemory::Eeprom:
        return "EEPROM";
    }
    return {};
}

// Checks the four ELF identification bytes; a buffer shorter than four bytes is never taken for
// ELF.
bool looksLikeElf(std::span<const uint8_t> bytes) {
    return bytes.size() >= 4 && bytes[0] == 0x7F && bytes[1] == 'E' && bytes[2] == 'L' &&
           bytes[3] == 'F';
}

// The literal is split in two so the hex escape ends after 7F; written as one literal, the escape
// would swallow the E and F as more hex digits.
bool looksLikeElf(std::string_view bytes) {
    return bytes.starts_with("\x7F"
                             "ELF");
}

SymbolRead readSymbolFile(const std::string& path, const WorkHooks& hooks) {
    const FileBytes file = readWholeFile(path, hooks);
    SymbolRead result;
    if (!file.ok()) {
        result.kind = SymbolRead::OpenFailed;
        // An empty reason from the file layer is replaced, so the OpenFailed message still ends in
        // words.
        result.reason = file.failure.reason.empty() ? "cannot be read" : file.failure.reason;
    } else if (looksLikeElf(file.bytes)) {
        result = readElfSymbols(file.bytes);
    } else {
        // Anything that is not ELF is handed to the map reader as text; by its contract, text
        // without a memory map gives NotMap.
        result = readGnuMap(
            std::string_view(reinterpret_cast<const char*>(file.bytes.data()), file.bytes.size()));
    }
    // Set here for every outcome, over whatever the readers returned, so that message() can name
    // the file.
    result.path = path;
    return result;
}
