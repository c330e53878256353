/*
 * Tests how variable lines are stored and edited. joinCommaText and splitCommaText turn a list of
 * items into one comma text and back, quoting where needed. variableCommaText and
 * variableFromCommaText use them for a whole line, and readVariableScheme and saveVariableScheme
 * store a list of lines in an IniFile. firstFreeNumber and insertVariable number new lines into
 * the first gap. editedFromLine and lineFromEdited convert a line's texts to an EditedVariable
 * record for the edit form and back, using the lists from makeTypeList and makeRadixList.
 */
#include "serial/variable_scheme.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace {

// A line with fixed char, Hex, offset and length texts, so each test sets only the fields it
// checks.
VariableLine variable(std::string caption, std::string name = "v") {
    VariableLine l;
    l.caption = std::move(caption);
    l.name = std::move(name);
    l.value = "0";
    l.type = "char";
    l.offset = "0000";
    l.maskLength = "1";
    l.radix = "Hex";
    return l;
}

TEST(CommaText, Join) {
    struct Case {
        std::vector<std::string> items;
        std::string text;
    };
    // An item is quoted when it holds a blank, comma, quote or tab, or is the only item and empty;
    // quotes inside are doubled. Empty items among others and non-ASCII text stay bare.
    const Case cases[] = {
        {{"Temp", "25", "char", "0010", "1", "Dec"}, "Temp,25,char,0010,1,Dec"},
        {{"my var", "0"}, "\"my var\",0"},
        {{"a\"b", "c,d"}, "\"a\"\"b\",\"c,d\""},
        {{"", "x", ""}, ",x,"},
        {{"tab\there"}, "\"tab\there\""},
        {{"温度"}, "温度"},
        {{""}, "\"\""}, // bare, one empty item would read back as none
    };
    for (const auto& c : cases)
        EXPECT_EQ(joinCommaText(c.items), c.text);
}

TEST(CommaText, Split) {
    struct Case {
        std::string text;
        std::vector<std::string> items;
    };
    // Unquoted items are trimmed and split at blanks as well as commas. An unclosed quote takes
    // the rest of the text. Empty or all-blank text gives no items.
    const Case cases[] = {
        {"Temp,25,char,0010,1,Dec", {"Temp", "25", "char", "0010", "1", "Dec"}},
        {"\"my var\",0", {"my var", "0"}},
        {"my var,0", {"my", "var", "0"}}, // unquoted blanks split
        {"a,,b", {"a", "", "b"}},
        {",x,", {"", "x", ""}},
        {"  a  ,  b  ", {"a", "b"}},
        {"\"a\"\"b\",\"c,d\"", {"a\"b", "c,d"}},
        {"\"open", {"open"}},
        {"\"", {""}},
        {"\"\"", {""}},
        {"", {}},
        {"   ", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(splitCommaText(c.text), c.items) << c.text;
}

TEST(CommaText, LineRoundTrip) {
    const std::vector<std::string> names = {"Temp", "my var", "a,b",    "say \"hi\"",
                                            "",     " lead",  "温度 值"};
    for (const auto& name : names) {
        auto line = variable("4", name);
        line.value = "-1.5";
        line.type = "Array/Struct";
        line.offset = "0102";
        line.maskLength = "12";
        line.radix = "Dec";
        // The caption is not in the text; it comes from the number argument, here 4 as "4".
        const auto back = variableFromCommaText(variableCommaText(line), 4);
        EXPECT_EQ(back, line) << name;
    }
    // Columns in order: name, value, type, offset, mask or length, radix.
    EXPECT_EQ(variableCommaText(variable("0", "Temp")), "Temp,0,char,0000,1,Hex");
    // Missing columns stay empty, extra ones are ignored.
    const auto partial = variableFromCommaText("a,1,int", 2);
    EXPECT_EQ(partial.caption, "2");
    EXPECT_EQ(partial.type, "int");
    EXPECT_EQ(partial.offset, "");
    EXPECT_EQ(variableFromCommaText("a,1,int,0,2,Dec,extra", 0).radix, "Dec");
}

TEST(FirstFreeNumber, FirstGapOrCount) {
    struct Case {
        std::vector<std::string> captions;
        int expected;
    };
    // Captions are compared as text, so "01" does not fill the 1 and the answer is 1. Captions
    // starting above 0 leave 0 free.
    const Case cases[] = {
        {{"0", "1", "3"}, 2}, {{"0", "1", "2"}, 3}, {{}, 0}, {{"1", "2"}, 0}, {{"0", "01"}, 1},
    };
    for (const auto& c : cases) {
        std::vector<VariableLine> lines;
        for (const auto& caption : c.captions)
            lines.push_back(variable(caption));
        EXPECT_EQ(firstFreeNumber(lines), c.expected) << testing::PrintToString(c.captions);
    }
}

TEST(FirstFreeNumber, NewLineGoesIntoTheGap) {
    std::vector<VariableLine> lines{variable("0"), variable("1"), variable("3")};
    // The new line takes caption 2 and is placed before caption 3, and the call returns its index.
    EXPECT_EQ(insertVariable(lines, variable("x", "new")), 2u);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[2].caption, "2");
    EXPECT_EQ(lines[2].name, "new");
    EXPECT_EQ(lines[3].caption, "3");
    // With no gap left, the count 4 is both the caption and the index it is appended at.
    EXPECT_EQ(insertVariable(lines, variable("x", "last")), 4u);
    EXPECT_EQ(lines[4].caption, "4");
}

TEST(SchemeFile, SavedAndRestored) {
    TempDir dir;
    const std::string path = dir.file("z.INI");
    IniFile ini(path);
    std::vector<VariableLine> lines{variable("0", "my var"), variable("5", "b")};
    lines[1].checked = false;
    lines[1].type = "BitMask";
    lines[1].maskLength = "0F";
    saveVariableScheme(ini, lines);
    // The caption is not saved; the key is the line's position in the list.
    EXPECT_EQ(ini.readString("VAR List", "0"), "\"my var\",0,char,0000,1,Hex");

    // Numbered in file order and all checked at load.
    const auto loaded = readVariableScheme(ini);
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded[0], lines[0]);
    auto second = lines[1];
    second.caption = "1";
    second.checked = true;
    EXPECT_EQ(loaded[1], second);

    // An empty list writes nothing; a shorter one leaves older keys unread.
    const std::string saved = readFileBytes(path);
    // An empty list leaves the file byte for byte as it was.
    saveVariableScheme(ini, {});
    EXPECT_EQ(readFileBytes(path), saved);
    saveVariableScheme(ini, {variable("0", "only")});
    EXPECT_EQ(readVariableScheme(ini).size(), 1u);
    // Only one line is read back, yet key 1 from the earlier save is still in the file.
    EXPECT_EQ(ini.readString("VAR List", "1"), "b,0,BitMask,0000,0F,Hex");
}

TEST(SchemeFile, MissingKeysGiveEmptyLines) {
    TempDir dir;
    const std::string path = dir.file("z.INI");
    // Count=3 with only key 1 present; the section names differ in case from the ones
    // saveVariableScheme writes.
    writeFileBytes(path, "[Var Count]\r\nCount=3\r\n[Var List]\r\n1=T,0,int,0002,2,Dec\r\n");
    const auto lines = readVariableScheme(IniFile(path));
    ASSERT_EQ(lines.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(lines[i].caption, std::to_string(i));
        EXPECT_TRUE(lines[i].checked);
    }
    EXPECT_EQ(lines[0].name, "");
    EXPECT_EQ(lines[0].type, "");
    EXPECT_EQ(lines[1].name, "T");
    EXPECT_EQ(lines[1].offset, "0002");
    EXPECT_EQ(lines[2].radix, "");
}

TEST(EditedVariable, LineAndRecord) {
    const LookupList types = makeTypeList();
    const LookupList radixes = makeRadixList();

    // A new record is named after its number, with length 1 and monitoring on.
    EXPECT_EQ(newVariableRecord(2), (EditedVariable{2, "VarName2", 0, 0, 1, 0, true}));

    // A BitMask edited without changes keeps its mask 0F.
    auto mask = variable("3", "flags");
    mask.type = "BitMask";
    mask.maskLength = "0F";
    mask.radix = "Bin";
    mask.value = "10";
    mask.offset = "0012";
    const auto record = editedFromLine(mask, types, radixes);
    ASSERT_TRUE(record);
    // "BitMask" maps to type 5 and "Bin" to radix 2, and the mask "0F" is read as hex, giving 15.
    EXPECT_EQ(*record, (EditedVariable{3, "flags", 5, 0x12, 0x0F, 2, true}));
    // Given the old value, the line rebuilt from an unchanged record equals the original exactly.
    EXPECT_EQ(lineFromEdited(*record, types, radixes, mask.value), mask);

    // Lengths are decimal; offsets are written with four digits at least.
    auto array = variable("1", "buf");
    array.type = "Array/Struct";
    array.maskLength = "12";
    array.offset = "12345";
    const auto arrayRecord = editedFromLine(array, types, radixes);
    ASSERT_TRUE(arrayRecord);
    EXPECT_EQ(arrayRecord->maskLength, 12);
    // The length "12" is read as decimal 12, while the offset "12345" is read as hex.
    EXPECT_EQ(arrayRecord->offset, 0x12345);
    EXPECT_EQ(lineFromEdited(*arrayRecord, types, radixes), array);
    // Offsets are written in upper-case hex, padded to four digits.
    EXPECT_EQ(offsetText(0xA), "000A");

    // Unknown type and radix names edit as char and Hex.
    auto odd = variable("0");
    odd.type = "short";
    odd.radix = "Oct";
    const auto oddRecord = editedFromLine(odd, types, radixes);
    ASSERT_TRUE(oddRecord);
    EXPECT_EQ(oddRecord->type, 0);
    EXPECT_EQ(oddRecord->radix, 0);

    // Loops through the fields by member pointer; a caption, offset or length that is not a number
    // makes the conversion fail.
    for (auto bad : {&VariableLine::caption, &VariableLine::offset, &VariableLine::maskLength}) {
        auto line = variable("0");
        line.*bad = "zz";
        EXPECT_EQ(editedFromLine(line, types, radixes), std::nullopt);
    }
}

TEST(EditedVariable, LongNamesAreShortenedForTheDialog) {
    const LookupList types = makeTypeList();
    const LookupList radixes = makeRadixList();
    struct Case {
        std::string name, expected;
    };
    std::string cjk78, cjk80;
    for (int i = 0; i < 80; ++i)
        (i < 78 ? cjk78 : cjk80) += "变";
    // 80 copies of one CJK character, 3 bytes each in UTF-8; the expected result cuts them to 78
    // characters, not 78 bytes.
    cjk80 = cjk78 + cjk80;
    const Case cases[] = {
        {std::string(78, 'n'), std::string(78, 'n')},
        {std::string(200, 'n'), std::string(78, 'n')},
        {cjk80, cjk78},
        {"short", "short"},
    };
    for (const auto& c : cases) {
        const auto record = editedFromLine(variable("0", c.name), types, radixes);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->name, c.expected) << c.name.size();
    }
}

} // namespace
