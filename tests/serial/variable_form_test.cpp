/*
 * Tests the variable edit form in three steps: varFormShow turns an EditedVariable record into the
 * dialog's field texts, labels and enable flags, varTypeSelected gives what choosing a type puts
 * into the dialog, and readVarForm reads the fields back into a record or a FormFailure naming the
 * message and the field. Most tests go record to view to input and back, and expect the record
 * unchanged. Passing the shown record as readVarForm's second argument lets fields the user left
 * alone keep values wider than the dialog would read.
 */
#include "serial/variable_form.h"

#include <gtest/gtest.h>

namespace {

// The bit-mask type index: its mask is shown and read as hex, so 0x0F shows as "0F".
constexpr int kBitMask = 5;
// The array type index: its length is shown and read as decimal.
constexpr int kArray = 6;

// Copies only the fields a user can edit, so reading the result acts like pressing OK on an
// unchanged dialog.
VarFormInput inputFrom(const VarFormView& view) {
    return {view.edVarSeq,  view.edVarName,  view.cbVarType,   view.edVarOffset,
            view.edVarMask, view.cbVarRadix, view.cbVarChecked};
}

TEST(VarForm, ShowThenOkKeepsTheRecord) {
    // Fields in order: number, name, type, offset, mask or length, radix, monitor flag.
    const EditedVariable records[] = {
        {3, "flags", kBitMask, 0x12, 0x0F, 2, true},
        {0, "VarName0", 0, 0, 1, 0, true},
        {7, "buf", kArray, 0x100, 200, 1, false},
        {2, "t", 4, 0x20, 8, 1, true},
    };
    for (const auto& record : records) {
        const auto view = varFormShow(record);
        const auto back = readVarForm(inputFrom(view));
        ASSERT_TRUE(std::holds_alternative<EditedVariable>(back)) << record.name;
        EXPECT_EQ(std::get<EditedVariable>(back), record) << record.name;
    }
    // The offset gets four hex digits (0x12 gives "0012") and a bit mask two (0x0F gives "0F").
    const auto mask = varFormShow(records[0]);
    EXPECT_EQ(mask.edVarMask, "0F");
    EXPECT_EQ(mask.edVarOffset, "0012");
    EXPECT_EQ(mask.lMask, "位掩码(HEX)：");
    EXPECT_TRUE(mask.edVarMaskEnabled);
    // The array length 200 stays decimal, as "200".
    EXPECT_EQ(varFormShow(records[2]).lMask, "数组长度: ");
    EXPECT_EQ(varFormShow(records[2]).edVarMask, "200");
}

TEST(VarForm, FloatsAreShownDecimal) {
    // Types 3 and 4 force radix 1, lock the radix box and disable the mask field.
    for (int type : {3, 4}) {
        const auto view = varFormShow({1, "f", type, 0, 4, 0, true});
        EXPECT_EQ(view.cbVarRadix, 1);
        EXPECT_FALSE(view.cbVarRadixEnabled);
        EXPECT_FALSE(view.edVarMaskEnabled);
        EXPECT_EQ(view.lMask, "变量长度: ");
    }
    EXPECT_TRUE(varFormShow({1, "c", 0, 0, 1, 0, true}).cbVarRadixEnabled);
}

TEST(VarForm, ChoosingAType) {
    struct Case {
        int type;
        VarTypeChoice expected;
    };
    // Each choice gives the size text for the mask field, its label, whether that field is
    // enabled, a radix to force (nullopt leaves it) and whether the radix box is enabled.
    const Case cases[] = {
        {0, {"1", "变量长度: ", false, std::nullopt, true}},
        {1, {"2", "变量长度: ", false, std::nullopt, true}},
        {2, {"4", "变量长度: ", false, std::nullopt, true}},
        {3, {"4", "变量长度: ", false, 1, false}},
        {4, {"8", "变量长度: ", false, 1, false}},
        {kBitMask, {"FF", "位掩码(HEX)：", true, 2, true}},
        {kArray, {"1", "数组长度: ", true, std::nullopt, true}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(varTypeSelected(c.type), c.expected) << c.type;
}

TEST(VarForm, OkRefusesBadFields) {
    struct Case {
        VarFormInput input;
        FormFailure failure;
    };
    // Accepted as it stands; each case below spoils one or two fields of it.
    const VarFormInput good{"1", "v", 0, "0010", "1", 0, true};
    std::vector<Case> cases;
    auto in = good;
    in.edVarName = "";
    cases.push_back({in, {"缺少变量名!", "edVarName"}});
    in = good;
    in.edVarOffset = "G0";
    cases.push_back({in, {"错误的偏移量!", "edVarOffset"}});
    // An empty offset is refused like a non-hex one.
    in.edVarOffset = "";
    cases.push_back({in, {"错误的偏移量!", "edVarOffset"}});
    in = good;
    in.edVarMask = "XY";
    cases.push_back({in, {"错误的掩码值!", "edVarMask"}});
    // The type is changed first, so "1A" is read as a decimal length and gets the byte-count
    // message, not the mask one.
    in.cbVarType = kArray;
    in.edVarMask = "1A"; // lengths are decimal
    cases.push_back({in, {"字节数错误!", "edVarMask"}});
    // The first refused step wins.
    in = good;
    in.edVarName = "";
    in.edVarOffset = "G0";
    // The name is checked before the offset, so only the name failure is reported.
    cases.push_back({in, {"缺少变量名!", "edVarName"}});
    for (const auto& c : cases) {
        const auto result = readVarForm(c.input);
        ASSERT_TRUE(std::holds_alternative<FormFailure>(result)) << c.failure.message;
        EXPECT_EQ(std::get<FormFailure>(result), c.failure);
    }
}

TEST(VarForm, OkKeepsTheLowByteAndTheDialogsNameLength) {
    VarFormInput in{"4", std::string(90, 'n'), kArray, "0100", "300", 2, false};
    auto result = std::get<EditedVariable>(readVarForm(in));
    // 300 keeps its low byte: 300 % 256 = 44.
    EXPECT_EQ(result.maskLength, 300 % 256);
    // The 90-character name is cut to kMaxVariableNameLength.
    EXPECT_EQ(result.name.size(), kMaxVariableNameLength);
    EXPECT_EQ(result.offset, 0x100);
    EXPECT_EQ(result.radix, 2);
    EXPECT_FALSE(result.monitor);
    in.cbVarType = kBitMask;
    in.edVarMask = "1F0";
    // For a bit mask "1F0" is read as hex 0x1F0 = 496, and its low byte is 0xF0.
    EXPECT_EQ(std::get<EditedVariable>(readVarForm(in)).maskLength, 0xF0);
}

TEST(VarForm, ImportedOffsetsAndLengthsSurviveShowAndOkUnchanged) {
    // Map imports give lengths above a byte and offsets of five digits.
    const EditedVariable records[] = {
        {0, "a", kArray, 0x60, 100, 0, true},
        {1, "b", kArray, 0x10004, 300, 0, true},
        {2, "c", 1, 0x10004, 2, 0, true},
        {3, "m", kBitMask, 0x12345, 0x1FF, 2, true},
    };
    for (const auto& record : records) {
        const auto view = varFormShow(record);
        // Given the shown record, unchanged fields keep values that do not fit a byte or four
        // digits.
        const auto back = readVarForm(inputFrom(view), record);
        ASSERT_TRUE(std::holds_alternative<EditedVariable>(back)) << record.name;
        EXPECT_EQ(std::get<EditedVariable>(back), record) << record.name;
    }
    // A five-digit offset is shown in full, not cut to four digits.
    EXPECT_EQ(varFormShow(records[1]).edVarOffset, "10004");
    EXPECT_EQ(varFormShow(records[1]).edVarMask, "300");

    // A length typed anew, or one the type choice replaced, keeps its low byte.
    auto in = inputFrom(varFormShow(records[1]));
    in.edVarMask = "301";
    // A length typed anew loses the record's width: 301 % 256 = 45.
    EXPECT_EQ(std::get<EditedVariable>(readVarForm(in, records[1])).maskLength, 301 % 256);
    in.edVarMask = "300";
    in.cbVarType = 1;
    // With type 1 the same "300" is read as hex 0x300, whose low byte is 0.
    EXPECT_EQ(std::get<EditedVariable>(readVarForm(in, records[1])).maskLength, 0x300 % 256);
    // A changed offset is read as typed.
    in = inputFrom(varFormShow(records[1]));
    in.edVarOffset = "20004";
    // "20004" differs from the shown text, so it is read, as hex 0x20004.
    EXPECT_EQ(std::get<EditedVariable>(readVarForm(in, records[1])).offset, 0x20004);
}

} // namespace
