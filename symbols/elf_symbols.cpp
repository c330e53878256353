/*
 * Turns an ELF image into a SymbolTable of data objects. readElfSymbols checks and copies the
 * image, records each section's write and alloc flags, and keeps the named STT_OBJECT entries of
 * the first SHT_SYMTAB section, with place choosing each one's memory space and shown address. It
 * then collects the DWARF variables that have one fixed address, keyed by that address. A symbol
 * whose name matches a variable at its raw address goes through a Flattener, which adds the object
 * and then its members and elements as part rows. Every other symbol with a nonzero size becomes
 * one untyped Bytes row.
 */
#include "symbols/elf_symbols.h"
#include "symbols/symbol_text.h"

#include <dwarf.h>
#include <elfutils/libdw.h>
#include <gelf.h>
#include <libelf.h>

#include <algorithm>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

namespace {

// AVR toolchains put data addresses into spaces of their own.
constexpr uint64_t kAvrRamOffset = 0x800000;
constexpr uint64_t kAvrEepromOffset = 0x810000;
constexpr uint64_t kAvrEepromEnd = 0x820000; // fuses, lock bits and signature follow
// Types nest no deeper than this in C firmware; deeper ones come from broken files.
constexpr int kMaxTypeDepth = 12;

// elf_errmsg(-1) gives the text of the most recent libelf error; a null result falls back to fixed
// text, so a BadElf reason is never empty.
std::string elfError() {
    const char* text = elf_errmsg(-1);
    return text ? text : "unknown error";
}

// Ends the descriptor on scope exit, so every early return in readElfSymbols releases it. There
// the buffer copy is declared before the handle, so the descriptor ends before its buffer is
// freed.
struct ElfHandle {
    Elf* elf = nullptr;
    ~ElfHandle() {
        if (elf)
            elf_end(elf);
    }
};

// Ends the DWARF session when readElfSymbols returns; the session is made after the ELF handle, so
// it is destroyed first.
struct DwarfHandle {
    Dwarf* dwarf = nullptr;
    ~DwarfHandle() {
        if (dwarf)
            dwarf_end(dwarf);
    }
};

// The flags of one section header, indexed by section number. Both stay false for a header that
// could not be read, so on a target other than AVR its symbols are dropped.
struct SectionInfo {
    bool writable = false;
    bool allocated = false;
};

// Where a symbol lives and the address the target's programs use for it.
struct Placement {
    // False means the symbol is not listed at all.
    bool take = false;
    uint64_t address = 0;
    SymbolMemory memory = SymbolMemory::Ram;
};

// On AVR the address alone decides: 0x800100 gives Ram 0x100, 0x810020 gives Eeprom 0x20, anything
// below 0x800000 is Code unchanged, and 0x820000 or above is dropped. Elsewhere the section
// decides: a non-allocated section drops the symbol, a writable one gives Ram, and anything else
// gives Code, keeping the address.
Placement place(uint64_t address, const SectionInfo& section, bool avr) {
    if (avr) {
        if (address >= kAvrEepromEnd)
            return {};
        if (address >= kAvrEepromOffset)
            return {true, address - kAvrEepromOffset, SymbolMemory::Eeprom};
        if (address >= kAvrRamOffset)
            return {true, address - kAvrRamOffset, SymbolMemory::Ram};
        return {true, address, SymbolMemory::Code};
    }
    if (!section.allocated)
        return {};
    return {true, address, section.writable ? SymbolMemory::Ram : SymbolMemory::Code};
}

// dwarf_attr_integrate also follows abstract origins and specifications, so a definition that only
// refers to its declaration still finds the type. A missing DW_AT_type, which is how DWARF writes
// void, gives nullopt.
std::optional<Dwarf_Die> typeOf(Dwarf_Die* die) {
    Dwarf_Attribute attr;
    Dwarf_Die type;
    if (!dwarf_attr_integrate(die, DW_AT_type, &attr) || !dwarf_formref_die(&attr, &type))
        return std::nullopt;
    return type;
}

// nullopt when the attribute is missing or its form cannot be read as an unsigned constant.
std::optional<uint64_t> unsignedAttr(Dwarf_Die* die, unsigned name) {
    Dwarf_Attribute attr;
    Dwarf_Word value;
    if (!dwarf_attr_integrate(die, name, &attr) || dwarf_formudata(&attr, &value) != 0)
        return std::nullopt;
    return value;
}

// The address of a variable whose location is one fixed address.
std::optional<uint64_t> fixedAddress(Dwarf_Die* die) {
    Dwarf_Attribute attr;
    if (!dwarf_attr(die, DW_AT_location, &attr))
        return std::nullopt;
    Dwarf_Op* ops = nullptr;
    size_t count = 0;
    // Only an expression of exactly one operation is taken; longer expressions and failed reads
    // are not fixed addresses.
    if (dwarf_getlocation(&attr, &ops, &count) != 0 || count != 1)
        return std::nullopt;
    if (ops[0].atom == DW_OP_addr)
        return ops[0].number;
    // Indexed forms keep the address in the unit's address table; dwarf_getlocation_attr and
    // dwarf_formaddr resolve it.
    if (ops[0].atom == DW_OP_addrx || ops[0].atom == DW_OP_GNU_addr_index) {
        Dwarf_Attribute result;
        Dwarf_Addr address;
        if (dwarf_getlocation_attr(&attr, ops, &result) == 0 &&
            dwarf_formaddr(&result, &address) == 0)
            return address;
    }
    return std::nullopt;
}

// Offset of a structure member: a constant, or in DWARF 2 an expression
// adding a constant; union members have none.
std::optional<uint64_t> memberOffset(Dwarf_Die* member) {
    Dwarf_Attribute attr;
    if (!dwarf_attr(member, DW_AT_data_member_location, &attr))
        return 0;
    Dwarf_Word value;
    // Constant forms are read directly. Block and exprloc forms are kept out of this branch so
    // that they are parsed as expressions below.
    if (dwarf_whatform(&attr) != DW_FORM_block1 && dwarf_whatform(&attr) != DW_FORM_block &&
        dwarf_whatform(&attr) != DW_FORM_exprloc && dwarf_formudata(&attr, &value) == 0)
        return value;
    Dwarf_Op* ops = nullptr;
    size_t count = 0;
    if (dwarf_getlocation(&attr, &ops, &count) != 0)
        return std::nullopt;
    // For example, DW_OP_plus_uconst 4 gives offset 4, and DW_OP_constu 8 followed by DW_OP_plus
    // gives 8.
    if (count == 1 && ops[0].atom == DW_OP_plus_uconst)
        return ops[0].number;
    if (count == 2 && ops[0].atom == DW_OP_constu && ops[1].atom == DW_OP_plus)
        return ops[0].number;
    return std::nullopt;
}

// The tags that wrap another type without changing its layout; peel looks through them, and
// typeName shows const and volatile but drops the others.
bool isQualifier(int tag) {
    return tag == DW_TAG_typedef || tag == DW_TAG_const_type || tag == DW_TAG_volatile_type ||
           tag == DW_TAG_restrict_type || tag == DW_TAG_atomic_type || tag == DW_TAG_immutable_type;
}

// The type under typedefs and qualifiers.
std::optional<Dwarf_Die> peel(Dwarf_Die type) {
    // At most kMaxTypeDepth wrappers are followed, so a chain that loops in a broken file ends
    // with nullopt rather than spinning.
    for (int depth = 0; depth < kMaxTypeDepth; ++depth) {
        if (!isQualifier(dwarf_tag(&type)))
            return type;
        const auto inner = typeOf(&type);
        if (!inner)
            return std::nullopt; // const void and the like
        type = *inner;
    }
    return std::nullopt;
}

std::string dieName(Dwarf_Die* die) {
    const char* name = dwarf_diename(die);
    return name ? name : "";
}

struct ArrayShape {
    std::vector<uint64_t> counts; // per dimension; empty when one is unknown
    // The product of the dimension counts, saturating at UINT64_MAX instead of wrapping: counts
    // {3, 4} give 12. Empty counts give 0, so an array with an unknown dimension lists no
    // elements.
    uint64_t elements() const {
        uint64_t n = 1;
        for (uint64_t c : counts)
            n = c != 0 && n > UINT64_MAX / c ? UINT64_MAX : n * c;
        return counts.empty() ? 0 : n;
    }
};

// Takes each subrange child in order. DW_AT_count is used when present; otherwise the count is
// upper bound minus lower bound plus one, with lower defaulting to 0. Upper 9 gives 10, and upper
// -1 gives a zero-length dimension. Children that are not subranges are skipped.
ArrayShape arrayShape(Dwarf_Die* array) {
    ArrayShape shape;
    Dwarf_Die child;
    if (dwarf_child(array, &child) != 0)
        return shape;
    do {
        if (dwarf_tag(&child) != DW_TAG_subrange_type)
            continue;
        if (const auto count = unsignedAttr(&child, DW_AT_count)) {
            shape.counts.push_back(*count);
            continue;
        }
        Dwarf_Attribute attr;
        Dwarf_Sword upper;
        if (!dwarf_attr(&child, DW_AT_upper_bound, &attr) || dwarf_formsdata(&attr, &upper) != 0 ||
            upper < -1) {
            shape.counts.clear();
            return shape; // a flexible or variable-length array
        }
        const uint64_t lower = unsignedAttr(&child, DW_AT_lower_bound).value_or(0);
        // Computed after the upper < -1 check, so the sum is at least 0. A last at or below lower
        // counts as 0.
        const auto last = static_cast<uint64_t>(upper + 1);
        shape.counts.push_back(last > lower ? last - lower : 0);
    } while (dwarf_siblingof(&child, &child) == 0);
    return shape;
}

// Builds C-like text with a depth limit. A pointer to const char gives "const char*", a 2 by 3 int
// array gives "int[2][3]", and an unnamed struct gives "struct {...}". inner is a lambda, so
// DW_AT_type is followed only for the tags that need it.
std::string typeName(Dwarf_Die type, int depth = 0) {
    if (depth > kMaxTypeDepth)
        return "?";
    const int tag = dwarf_tag(&type);
    const std::string name = dieName(&type);
    const auto inner = [&]() -> std::string {
        const auto t = typeOf(&type);
        return t ? typeName(*t, depth + 1) : "void";
    };
    switch (tag) {
    case DW_TAG_base_type:
    case DW_TAG_typedef:
        return name.empty() ? "?" : name;
    case DW_TAG_const_type:
    case DW_TAG_volatile_type: {
        // C puts an array's qualifier on its elements; DWARF may say it twice.
        const std::string qualifier = tag == DW_TAG_const_type ? "const " : "volatile ";
        const std::string text = inner();
        // For example, a const array whose elements are already const shows "const int[4]" rather
        // than repeating the qualifier.
        return text.starts_with(qualifier) ? text : qualifier + text;
    }
    case DW_TAG_pointer_type:
        return inner() + "*";
    case DW_TAG_structure_type:
    case DW_TAG_class_type:
        return "struct " + (name.empty() ? std::string("{...}") : name);
    case DW_TAG_union_type:
        return "union " + (name.empty() ? std::string("{...}") : name);
    case DW_TAG_enumeration_type:
        return "enum " + (name.empty() ? std::string("{...}") : name);
    case DW_TAG_array_type: {
        std::string text = inner();
        const ArrayShape shape = arrayShape(&type);
        if (shape.counts.empty())
            return text + "[]";
        for (uint64_t c : shape.counts)
            text += "[" + std::to_string(c) + "]";
        return text;
    }
    default:
        // restrict, atomic and immutable types show as their inner type without a qualifier word.
        // Function and other tags show "?", so a function pointer reads "?*".
        return isQualifier(tag) ? inner() : "?";
    }
}

// A missing DW_AT_encoding reads as 0 and falls to Bytes; boolean and UTF character encodings read
// as unsigned integers.
ValueKind baseKind(Dwarf_Die* base) {
    switch (unsignedAttr(base, DW_AT_encoding).value_or(0)) {
    case DW_ATE_signed:
    case DW_ATE_signed_char:
        return ValueKind::Signed;
    case DW_ATE_unsigned:
    case DW_ATE_unsigned_char:
    case DW_ATE_boolean:
    case DW_ATE_UTF:
        return ValueKind::Unsigned;
    case DW_ATE_float:
        return ValueKind::Float;
    default:
        return ValueKind::Bytes;
    }
}

// An enum reads as its underlying integer: signed when that type is, or,
// without one, when some enumerator is negative.
ValueKind enumKind(Dwarf_Die* en) {
    // An explicit underlying type decides only when it peels down to a base type.
    if (const auto underlying = typeOf(en))
        if (auto base = peel(*underlying); base && dwarf_tag(&*base) == DW_TAG_base_type)
            return baseKind(&*base);
    Dwarf_Die child;
    if (dwarf_child(en, &child) != 0)
        return ValueKind::Unsigned;
    do {
        Dwarf_Attribute attr;
        Dwarf_Sword value;
        // Only enumerators stored in the sdata form are tested for a negative value.
        if (dwarf_attr(&child, DW_AT_const_value, &attr) &&
            dwarf_whatform(&attr) == DW_FORM_sdata && dwarf_formsdata(&attr, &value) == 0 &&
            value < 0)
            return ValueKind::Signed;
    } while (dwarf_siblingof(&child, &child) == 0);
    return ValueKind::Unsigned;
}

// Lists one object and, below it, its members and elements.
class Flattener {
public:
    // Rows are appended to the borrowed table. addressSize is the pointer size used when a pointer
    // type gives no byte size.
    Flattener(SymbolTable& table, uint8_t addressSize)
        : m_table(table), m_addressSize(addressSize) {}

    // False when the type says nothing usable; the caller then lists the
    // symbol with its size alone.
    bool add(const std::string& name, uint64_t address, uint64_t symbolSize, SymbolMemory memory,
             Dwarf_Die type) {
        // Reset for each symbol, so the part limit and the truncation note apply to one symbol at
        // a time.
        m_memory = memory;
        m_parts = 0;
        m_cut = false;
        const size_t first = m_table.symbols.size();
        // The top object is passed with part false, so its own row is never refused by the part
        // limit.
        if (!addObject(name, address, type, 0, false, symbolSize))
            return false;
        if (m_cut)
            m_table.notes.push_back(symbolText(
                QT_TRANSLATE_NOOP("Symbols", "%1 的成员和元素多于 %2 个，只列出了前 %2 个"),
                {name, std::to_string(kMaxPartsPerSymbol)}));
        // True when this symbol put at least one row into the table.
        return m_table.symbols.size() > first;
    }

private:
    // Only part rows count against kMaxPartsPerSymbol; the first one refused sets m_cut.
    // addMembers and addElements check that flag to stop walking. With a limit of 1024, the 1025th
    // part is refused.
    bool addRow(const std::string& name, uint64_t address, uint64_t size, std::string type,
                ValueKind kind, bool part) {
        if (part) {
            if (m_parts >= kMaxPartsPerSymbol) {
                m_cut = true;
                return false;
            }
            ++m_parts;
        }
        m_table.symbols.push_back({name, address, size, std::move(type), kind, m_memory, part});
        return true;
    }

    // `size` is the symbol table's size for the top object, 0 for parts.
    bool addObject(const std::string& name, uint64_t address, Dwarf_Die declared, int depth,
                   bool part, uint64_t size) {
        // Limits recursion through types that contain themselves in broken files.
        if (depth > kMaxTypeDepth)
            return false;
        // The shown text comes from the declared type, so typedef names and qualifiers stay
        // visible, while the layout comes from the peeled type.
        const std::string shownType = typeName(declared);
        const auto peeled = peel(declared);
        if (!peeled)
            return false;
        Dwarf_Die type = *peeled;
        Dwarf_Word typeSize = 0;
        // If the size cannot be worked out, only the symbol table's size can keep the object.
        if (dwarf_aggregate_size(&type, &typeSize) != 0)
            typeSize = 0;
        // For the top object, the symbol's size wins over the type size. An 8-byte symbol declared
        // as int[] still gets an 8-byte row; it lists no elements because the shape is unknown.
        if (size == 0)
            size = typeSize;
        switch (dwarf_tag(&type)) {
        case DW_TAG_base_type:
            return size > 0 && addRow(name, address, size, shownType, baseKind(&type), part);
        case DW_TAG_enumeration_type:
            return size > 0 && addRow(name, address, size, shownType, enumKind(&type), part);
        case DW_TAG_pointer_type:
        case DW_TAG_reference_type:
        case DW_TAG_rvalue_reference_type:
        case DW_TAG_ptr_to_member_type:
            // A pointer of unknown size uses its DW_AT_byte_size, or else the unit's address size.
            if (size == 0)
                size = unsignedAttr(&type, DW_AT_byte_size).value_or(m_addressSize);
            return size > 0 && addRow(name, address, size, shownType, ValueKind::Pointer, part);
        case DW_TAG_structure_type:
        case DW_TAG_class_type:
        case DW_TAG_union_type:
            // The aggregate's row comes first and its members follow below it. A member that
            // cannot be listed is skipped without failing the aggregate.
            if (size == 0 || !addRow(name, address, size, shownType, ValueKind::Bytes, part))
                return false;
            addMembers(name, address, type, depth);
            return true;
        case DW_TAG_array_type:
            if (size == 0 || !addRow(name, address, size, shownType, ValueKind::Bytes, part))
                return false;
            addElements(name, address, type, depth);
            return true;
        // Function, void and other types list nothing, so add returns false and the caller falls
        // back to a plain row.
        default:
            return false;
        }
    }

    // Members are taken in declaration order, each at the outer address plus its offset: member b
    // at offset 4 of s at 0x100 becomes "s.b" at 0x104. An unnamed member keeps the outer name, so
    // the members of an anonymous union read as "s.x".
    void addMembers(const std::string& name, uint64_t address, Dwarf_Die& aggregate, int depth) {
        Dwarf_Die member;
        if (dwarf_child(&aggregate, &member) != 0)
            return;
        do {
            if (dwarf_tag(&member) != DW_TAG_member || dwarf_hasattr(&member, DW_AT_external))
                continue; // static members live elsewhere
            const std::string memberName = dieName(&member);
            const std::string fullName = memberName.empty() ? name : name + "." + memberName;
            if (dwarf_hasattr(&member, DW_AT_bit_size)) {
                m_table.notes.push_back(symbolText(
                    QT_TRANSLATE_NOOP("Symbols", "位域 %1 没有列出：它不占整字节"), {fullName}));
                continue;
            }
            const auto offset = memberOffset(&member);
            const auto type = typeOf(&member);
            // A member without a readable offset or type is skipped without a note.
            if (!offset || !type)
                continue;
            addObject(fullName, address + *offset, *type, depth + 1, true, 0);
            if (m_cut)
                return;
        } while (dwarf_siblingof(&member, &member) == 0);
    }

    // Arrays with 1 to kShortArrayElements elements are expanded. The element type is the type
    // under all dimensions, so element i sits at address plus i times that element's size.
    void addElements(const std::string& name, uint64_t address, Dwarf_Die& array, int depth) {
        const ArrayShape shape = arrayShape(&array);
        const uint64_t count = shape.elements();
        const auto element = typeOf(&array);
        if (count == 0 || count > kShortArrayElements || !element)
            return;
        Dwarf_Die elementType = *element;
        Dwarf_Word elementSize = 0;
        if (dwarf_aggregate_size(&elementType, &elementSize) != 0 || elementSize == 0)
            return;
        for (uint64_t i = 0; i < count; ++i) {
            std::string index;
            uint64_t rest = i;
            // The index text is built from the last dimension outward. For counts {2, 3} and i =
            // 4: d = 1 gives 4 % 3 = 1 and rest 1; d = 0 gives 1 % 2 = 1. The name suffix is
            // therefore "[1][1]".
            for (size_t d = shape.counts.size(); d-- > 0;) {
                index.insert(0, "[" + std::to_string(rest % shape.counts[d]) + "]");
                rest /= shape.counts[d];
            }
            addObject(name + index, address + i * elementSize, elementType, depth + 1, true, 0);
            if (m_cut)
                return;
        }
    }

    // The table gets every row; m_memory is the symbol's memory, given to each of its rows;
    // m_parts and m_cut belong to the current symbol.
    SymbolTable& m_table;
    uint8_t m_addressSize;
    SymbolMemory m_memory = SymbolMemory::Ram;
    size_t m_parts = 0;
    bool m_cut = false;
};

// Variables with a fixed address, by that address.
struct DwarfVariable {
    // The DIE offset lets dwarf_offdie find the DIE again after the walk, and addressSize is its
    // unit's pointer size.
    Dwarf_Off die = 0;
    uint8_t addressSize = 4;
    std::string name;
};
using DwarfVariables = std::unordered_multimap<uint64_t, DwarfVariable>;

// The symbol a variable's description belongs to: the same name, or for a
// static inside a function the name with the compiler's number (count.1645).
// An address alone is not enough: AVR's C library describes its EEPROM
// space as a variable at the address of the first EEPROM symbol.
bool sameVariable(const std::string& symbol, const std::string& described) {
    if (described.empty() || !symbol.starts_with(described))
        return false;
    if (symbol.size() == described.size())
        return true;
    return symbol[described.size()] == '.' && symbol.size() > described.size() + 1 &&
           std::all_of(symbol.begin() + static_cast<std::ptrdiff_t>(described.size()) + 1,
                       symbol.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Descends into functions, blocks, namespaces and inlined code, so that statics declared inside
// functions are found. Variables without one fixed address, such as stack locals, are left out.
// Several variables at the same address all stay in the multimap.
void collectVariables(Dwarf_Die* parent, uint8_t addressSize, DwarfVariables& found, int depth) {
    Dwarf_Die child;
    if (depth > kMaxTypeDepth || dwarf_child(parent, &child) != 0)
        return;
    do {
        switch (dwarf_tag(&child)) {
        case DW_TAG_variable:
            if (const auto address = fixedAddress(&child))
                found.emplace(*address,
                              DwarfVariable{dwarf_dieoffset(&child), addressSize, dieName(&child)});
            break;
        case DW_TAG_subprogram:
        case DW_TAG_lexical_block:
        case DW_TAG_namespace:
        case DW_TAG_inlined_subroutine:
            collectVariables(&child, addressSize, found, depth + 1);
            break;
        default:
            break;
        }
    } while (dwarf_siblingof(&child, &child) == 0);
}

DwarfVariables dwarfVariables(Dwarf* dwarf) {
    DwarfVariables found;
    Dwarf_CU* cu = nullptr;
    Dwarf_Half version;
    uint8_t unitType;
    Dwarf_Die cuDie, subDie;
    while (dwarf_get_units(dwarf, cu, &cu, &version, &unitType, &cuDie, &subDie) == 0) {
        // Only compile and partial units are walked; other unit types hold no variables to list
        // here.
        if (unitType != DW_UT_compile && unitType != DW_UT_partial)
            continue;
        uint8_t addressSize = 4;
        // If the unit's address size cannot be read, it falls back to 4 bytes.
        if (dwarf_cu_info(cu, nullptr, nullptr, nullptr, nullptr, nullptr, &addressSize, nullptr) !=
            0)
            addressSize = 4;
        collectVariables(&cuDie, addressSize, found, 0);
    }
    return found;
}

// elfAddress is the raw st_value, used for sorting and for matching DWARF addresses;
// placement.address is the address shown.
struct ElfObject {
    std::string name;
    uint64_t elfAddress = 0;
    uint64_t size = 0;
    Placement placement;
};

} // namespace

SymbolRead readElfSymbols(std::span<const uint8_t> image) {
    static std::once_flag initialised;
    // libelf needs elf_version called before any other call; call_once does it once even when
    // threads read images at the same time.
    std::call_once(initialised, [] { elf_version(EV_CURRENT); });

    SymbolRead result;
    if (!looksLikeElf(image)) {
        result.kind = SymbolRead::NotElf;
        return result;
    }
    // libelf takes a writable buffer; it gets a copy of its own.
    std::vector<char> copy(image.begin(), image.end());
    ElfHandle handle{elf_memory(copy.data(), copy.size())};
    GElf_Ehdr header;
    if (!handle.elf || elf_kind(handle.elf) != ELF_K_ELF || !gelf_getehdr(handle.elf, &header)) {
        result.kind = SymbolRead::BadElf;
        result.reason = elfError();
        return result;
    }
    Elf* elf = handle.elf;
    const bool avr = header.e_machine == EM_AVR;
    // The byte order comes from the ELF identification bytes and is stored for reading values
    // later.
    result.table.bigEndian = header.e_ident[EI_DATA] == ELFDATA2MSB;

    size_t sectionCount = 0;
    size_t namesIndex = 0;
    if (elf_getshdrnum(elf, &sectionCount) != 0 || elf_getshdrstrndx(elf, &namesIndex) != 0) {
        result.kind = SymbolRead::BadElf;
        result.reason = elfError();
        return result;
    }
    // Indexed by section number; slot 0, the null section, keeps its default flags.
    std::vector<SectionInfo> sections(sectionCount);
    Elf_Scn* symbolSection = nullptr;
    GElf_Shdr symbolHeader{};
    bool stabs = false;
    for (Elf_Scn* scn = elf_nextscn(elf, nullptr); scn; scn = elf_nextscn(elf, scn)) {
        GElf_Shdr shdr;
        if (!gelf_getshdr(scn, &shdr))
            continue;
        const size_t index = elf_ndxscn(scn);
        if (index < sections.size())
            sections[index] = {(shdr.sh_flags & SHF_WRITE) != 0, (shdr.sh_flags & SHF_ALLOC) != 0};
        // Only the first full symbol table is used.
        if (shdr.sh_type == SHT_SYMTAB && !symbolSection) {
            symbolSection = scn;
            symbolHeader = shdr;
        }
        const char* name = elf_strptr(elf, namesIndex, shdr.sh_name);
        // A .stab section is recorded only to say which debug format is present when no symbol
        // gets a DWARF type.
        if (name && std::string_view(name) == ".stab")
            stabs = true;
    }
    if (!symbolSection) {
        result.kind = SymbolRead::Stripped;
        return result;
    }

    std::vector<ElfObject> objects;
    Elf_Data* data = elf_getdata(symbolSection, nullptr);
    // A zero sh_entsize would divide by zero, so 1 is used in its place.
    const size_t entrySize = symbolHeader.sh_entsize ? symbolHeader.sh_entsize : 1;
    const size_t symbolCount = data ? data->d_size / entrySize : 0;
    for (size_t i = 0; i < symbolCount; ++i) {
        GElf_Sym sym;
        if (!gelf_getsym(data, static_cast<int>(i), &sym))
            break;
        // Keeps data objects defined in an ordinary section whose index is inside the header
        // table. Undefined symbols, reserved indices such as absolute and common, and out-of-range
        // indices are skipped.
        if (GELF_ST_TYPE(sym.st_info) != STT_OBJECT || sym.st_shndx == SHN_UNDEF ||
            sym.st_shndx >= SHN_LORESERVE || sym.st_shndx >= sections.size())
            continue;
        const char* name = elf_strptr(elf, symbolHeader.sh_link, sym.st_name);
        if (!name || !*name)
            continue;
        const Placement placement = place(sym.st_value, sections[sym.st_shndx], avr);
        if (placement.take)
            objects.push_back({name, sym.st_value, sym.st_size, placement});
    }
    if (objects.empty()) {
        result.kind = SymbolRead::NoSymbols;
        return result;
    }
    // The stable sort puts rows in address order and keeps symbol-table order among symbols at the
    // same address.
    std::stable_sort(objects.begin(), objects.end(), [](const ElfObject& a, const ElfObject& b) {
        return a.elfAddress < b.elfAddress;
    });

    // Without debug information dwarf_begin_elf gives null; the map is then empty and every symbol
    // becomes a plain row.
    DwarfHandle dwarf{dwarf_begin_elf(elf, DWARF_C_READ, nullptr)};
    const DwarfVariables variables = dwarf.dwarf ? dwarfVariables(dwarf.dwarf) : DwarfVariables{};
    size_t typed = 0;
    SymbolTable& table = result.table;
    for (const ElfObject& object : objects) {
        // Both the raw address and the name must agree, as sameVariable explains.
        const auto [first, last] = variables.equal_range(object.elfAddress);
        const auto variable = std::find_if(
            first, last, [&](const auto& v) { return sameVariable(object.name, v.second.name); });
        if (variable != last) {
            Dwarf_Die die;
            Flattener flattener(table, variable->second.addressSize);
            if (dwarf_offdie(dwarf.dwarf, variable->second.die, &die)) {
                if (const auto type = typeOf(&die);
                    type && flattener.add(object.name, object.placement.address, object.size,
                                          object.placement.memory, *type)) {
                    ++typed;
                    continue;
                }
            }
        }
        // A symbol that could not be typed keeps its symbol-table size as one Bytes row; size 0
        // leaves nothing to show, so it is dropped.
        if (object.size > 0)
            table.symbols.push_back({object.name, object.placement.address, object.size, "",
                                     ValueKind::Bytes, object.placement.memory, false});
    }
    // The detail is set only when no symbol got a type.
    if (typed == 0)
        table.detail = stabs ? SymbolTable::Detail::StabsOnly : SymbolTable::Detail::NoDebugInfo;
    // Objects existed but none gave a row, for example when all had size 0.
    if (table.symbols.empty())
        result.kind = SymbolRead::NoSymbols;
    return result;
}
