/*
 * Converts between an EditedVariable and the variable dialog's control texts and states, with no
 * widgets involved. varFormShow turns a record into what the controls show, and varTypeSelected
 * gives the changes for a newly chosen type. readVarForm parses the controls back into a record,
 * or stops at the first bad field with a FormFailure naming a message and the control to focus.
 * Labels and messages stay untranslated keys that the dialog translates.
 */
#include "serial/variable_form.h"

#include "app/text_to_int.h"

#include <QtGlobal>

#include <cstdio>

namespace {

// Same order as the dialog's type combo items, so a combo index is a Type.
enum Type { Char = 0, Int, Long, Float, Double, BitMask, Array };
// Indices into the dialog's radix combo, whose items are hexadecimal, decimal and binary in that
// order.
constexpr int kDecimal = 1;
constexpr int kBinary = 2;

const char* const kLengthLabel = QT_TRANSLATE_NOOP("SerialMessages", "变量长度: ");
const char* const kMaskLabel = QT_TRANSLATE_NOOP("SerialMessages", "位掩码(HEX)：");
const char* const kArrayLabel = QT_TRANSLATE_NOOP("SerialMessages", "数组长度: ");

std::string twoHexDigits(int32_t value) {
    char text[16];
    // Printing as unsigned gives at least two upper-case digits with no sign: 5 gives "05", 255
    // gives "FF" and 300 gives "12C".
    std::snprintf(text, sizeof text, "%02X", static_cast<unsigned>(value));
    return text;
}

} // namespace

VarFormView varFormShow(const EditedVariable& record) {
    VarFormView view;
    view.edVarSeq = std::to_string(record.number);
    view.edVarName = record.name;
    view.cbVarType = record.type;
    view.edVarOffset = offsetText(record.offset);
    // A bit mask is shown in hex and every other type's length in decimal, matching how
    // readVarForm parses each.
    view.edVarMask = record.type == BitMask ? twoHexDigits(record.maskLength)
                                            : std::to_string(record.maskLength);
    view.cbVarRadix = record.radix;
    view.cbVarChecked = record.monitor;
    view.lMask = record.type == BitMask ? kMaskLabel
                 : record.type == Array ? kArrayLabel
                                        : kLengthLabel;
    view.edVarMaskEnabled = record.type == BitMask || record.type == Array;
    // Float and double values are always shown in decimal, and the radix combo is locked.
    if (record.type == Float || record.type == Double) {
        view.cbVarRadix = kDecimal;
        view.cbVarRadixEnabled = false;
    }
    return view;
}

VarTypeChoice varTypeSelected(int type) {
    switch (type) {
    case Char:
        // Fields in order: mask text, label, mask enabled, radix to set, radix enabled. The
        // default lengths are 1, 2, 4, 4 and 8 bytes.
        return {"1", kLengthLabel, false, std::nullopt, true};
    case Int:
        return {"2", kLengthLabel, false, std::nullopt, true};
    case Long:
        return {"4", kLengthLabel, false, std::nullopt, true};
    case Float:
        return {"4", kLengthLabel, false, kDecimal, false};
    case Double:
        return {"8", kLengthLabel, false, kDecimal, false};
    case BitMask:
        return {"FF", kMaskLabel, true, kBinary, true};
    // Array and any index outside the known types.
    default:
        return {"1", kArrayLabel, true, std::nullopt, true};
    }
}

namespace {

// Fields are checked in control order, and the first failure is returned with its focus name.
std::variant<EditedVariable, FormFailure> readVarForm(const VarFormInput& input,
                                                      const EditedVariable* shown) {
    EditedVariable record;
    const auto number = tryTextToInt(input.edVarSeq);
    if (!number)
        return FormFailure{
            QT_TRANSLATE_NOOP("SerialMessages", "程序产生异常！请检查输入数据的合理性！"),
            "edVarSeq"};
    record.number = *number;
    if (input.edVarName.empty())
        return FormFailure{QT_TRANSLATE_NOOP("SerialMessages", "缺少变量名!"), "edVarName"};
    // An empty name is refused, and a longer one is cut to kMaxVariableNameLength characters.
    record.name = firstCharacters(input.edVarName, kMaxVariableNameLength);
    record.type = input.cbVarType;
    const auto offset = tryHexTextToInt(input.edVarOffset);
    if (!offset)
        return FormFailure{QT_TRANSLATE_NOOP("SerialMessages", "错误的偏移量!"), "edVarOffset"};
    record.offset = *offset;
    if (record.type == Array) {
        const auto length = tryTextToInt(input.edVarMask);
        if (!length)
            return FormFailure{QT_TRANSLATE_NOOP("SerialMessages", "字节数错误!"), "edVarMask"};
        // The uint8_t cast keeps the low byte only, so a typed length of 300 becomes 44; the
        // shown-record check below keeps an untouched stored value whole.
        record.maskLength = static_cast<uint8_t>(*length);
    } else {
        const auto mask = tryHexTextToInt(input.edVarMask);
        if (!mask)
            return FormFailure{QT_TRANSLATE_NOOP("SerialMessages", "错误的掩码值!"), "edVarMask"};
        record.maskLength = static_cast<uint8_t>(*mask);
    }
    record.radix = input.cbVarRadix;
    record.monitor = input.cbVarChecked;
    // Compares against the texts the dialog first showed. For example, a stored array length of
    // 300 shown as "300" and left alone stays 300. The mask is kept only under the same type,
    // because the same text parses as hex for a bit mask and as decimal otherwise.
    if (shown) {
        const VarFormView view = varFormShow(*shown);
        if (input.edVarOffset == view.edVarOffset)
            record.offset = shown->offset;
        if (record.type == shown->type && input.edVarMask == view.edVarMask)
            record.maskLength = shown->maskLength;
    }
    return record;
}

} // namespace

std::variant<EditedVariable, FormFailure> readVarForm(const VarFormInput& input) {
    return readVarForm(input, nullptr);
}

std::variant<EditedVariable, FormFailure> readVarForm(const VarFormInput& input,
                                                      const EditedVariable& shown) {
    return readVarForm(input, &shown);
}
