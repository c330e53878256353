/*
 * Checks that patchHexText turns an Intel HEX text plus a set of edited addresses into a new text
 * in which only the records holding an edit change and records are added for edits that no record
 * held. Each case is loaded into a zeroed image with readHexIntoImage, its edits are written to
 * both the image and the EditedBytes set, and the patched text is compared with the expected text
 * and then read back. Further tests cover the line-origin report, edits outside the image and
 * writeHexText's all-or-nothing write.
 */
#include "hexedit/hex_patch.h"

#include "hexbin/intel_hex.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <ostream>
#include <utility>
#include <vector>

namespace {

using Edits = std::vector<std::pair<uint32_t, uint8_t>>;

// One table case: the text as loaded, its edits as address and value pairs, and the exact text the
// patch must produce.
struct PatchCase {
    const char* name;
    std::string loaded;
    Edits edits;
    std::string saved;
};

// GoogleTest prints a parameter with this, so a failure names the case instead of dumping its
// strings.
void PrintTo(const PatchCase& c, std::ostream* os) {
    *os << c.name;
}

// Large enough for the highest address any case touches, 0x20005 in the segment-record case.
constexpr size_t kImageSize = 0x30000;

// The loaded text's head and tail around the records a case is about.
const std::string kTwoRecords = "Title line\r\n"
                                ":0400000001020304F2\r\n"
                                ":04001000aabbccddde\n"
                                ":0400000300001000E9\r\n"
                                ":00000001FF\r\n"
                                "after the end\r\n";

// Swaps only the first occurrence; the expectation reports the searched text if a case names a
// record its loaded text lacks.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return text.replace(at, from.size(), to);
}

// Checksums follow the record sum, for example ":04000000017F0304": 04+00+00+00+01+7F+03+04 =
// 0x8B, so the checksum is 0x100-0x8B = 0x75. Address 8 lies between the records at 0-3 and
// 0x10-0x13, so it gets its own record ":010008005A" with checksum 0x9D.
const PatchCase kPatchCases[] = {
    {"NoEditCopiesEveryByte", kTwoRecords, {}, kTwoRecords},
    {"EditedByteChangesItsDigitsAndTheChecksumOnly",
     kTwoRecords,
     {{1, 0x7F}},
     replaced(kTwoRecords, ":0400000001020304F2", ":04000000017F030475")},
    {"LowerCaseRecordStaysLowerCase",
     kTwoRecords,
     {{0x11, 0x0F}},
     replaced(kTwoRecords, ":04001000aabbccddde", ":04001000aa0fccdd8a")},
    {"ValueTheRecordAlreadyHoldsChangesNothing", kTwoRecords, {{2, 0x03}}, kTwoRecords},
    {"GapEditFollowsTheRecordBelowWithItsLineEnd",
     kTwoRecords,
     {{8, 0x5A}},
     replaced(kTwoRecords, ":0400000001020304F2\r\n", ":0400000001020304F2\r\n:010008005A9D\r\n")},
    {"EditAfterTheLastRecordComesBeforeTheStartAndEndRecords",
     kTwoRecords,
     {{0x20, 0x66}},
     replaced(kTwoRecords, ":04001000aabbccddde\n", ":04001000aabbccddde\n:010020006679\n")},
    {"EditBelowTheFirstRecordComesBeforeIt",
     ":020100000102FA\r\n:00000001FF\r\n",
     {{0x10, 0x77}},
     ":010010007778\r\n:020100000102FA\r\n:00000001FF\r\n"},
    {"RunOfEditsIsCutAt16ByteBoundaries",
     ":0400000001020304F2\r\n:00000001FF\r\n",
     {{0x1E, 1}, {0x1F, 2}, {0x20, 3}, {0x21, 4}},
     ":0400000001020304F2\r\n:02001E000102DD\r\n:020020000304D7\r\n:00000001FF\r\n"},
    {"AboveSixtyFourKiBALinearAddressRecordIsAdded",
     ":0400000001020304F2\r\n:00000001FF\r\n",
     {{0x12345, 0x99}},
     ":0400000001020304F2\r\n:020000040001F9\r\n:0123450099FE\r\n:00000001FF\r\n"},
    {"BaseIsSetBackForTheRecordsThatFollow",
     ":020000040001F9\r\n:0400000001020304F2\r\n:020010000506E3\r\n:00000001FF\r\n",
     {{0x40, 0x44}},
     ":020000040001F9\r\n:020000040000FA\r\n:01004000447B\r\n:020000040001F9\r\n"
     ":0400000001020304F2\r\n:020010000506E3\r\n:00000001FF\r\n"},
    {"FileOfSegmentRecordsGetsASegmentRecord",
     ":020000021000EC\r\n:020000000908ED\r\n:00000001FF\r\n",
     {{0x10001, 0x07}, {0x20005, 0x3C}},
     ":020000021000EC\r\n:020000000907EE\r\n:020000022000DC\r\n:010005003CBE\r\n"
     ":00000001FF\r\n"},
    {"LowerCaseFileGetsLowerCaseRecords",
     ":0100000011ee\n:00000001ff\n",
     {{5, 0x2A}},
     ":0100000011ee\n:010005002ad0\n:00000001ff\n"},
    {"RecordWithoutAChecksumPairIsWrittenWhole",
     ":01000000FF\r\n:00000001FF\r\n",
     {{0, 0x12}},
     ":0100000012ED\r\n:00000001FF\r\n"},
    {"OverlappingRecordsBothTakeTheEdit",
     ":0400000001020304F2\r\n:02000100AABB98\r\n:00000001FF\r\n",
     {{1, 0x55}},
     ":04000000015503049F\r\n:0200010055BBED\r\n:00000001FF\r\n"},
    {"NewRecordsGoBeforeTheRecordWhereReadingStops",
     ":0100000011EE\r\n:0100010022DD\r\n:0100020033CA\r\n",
     {{0x10, 0x44}},
     ":0100000011EE\r\n:0100100044AB\r\n:0100010022DD\r\n:0100020033CA\r\n"},
    {"LastLineWithoutLineEndGetsOne",
     ":0100000011EE",
     {{5, 0x21}},
     ":0100000011EE\r\n:0100050021D9\r\n"},
    {"TextWithoutRecordsBecomesAWholeFile", "", {{3, 0x42}}, ":0100030042BA\r\n:00000001FF\r\n"},
};

class PatchHexText : public ::testing::TestWithParam<PatchCase> {};

TEST_P(PatchHexText, KeepsEverythingButTheEdits) {
    const PatchCase& c = GetParam();
    std::vector<uint8_t> image(kImageSize);
    readHexIntoImage(c.loaded, image, HexDialect::Extended);
    EditedBytes edited;
    // Each edit goes into the image and into the set, because the patch takes the value of each
    // edited address from the image.
    for (auto [address, value] : c.edits) {
        image[address] = value;
        edited.insert(address);
    }

    const HexPatch patch = patchHexText(c.loaded, edited, image);
    ASSERT_EQ(patch.status, HexPatch::Patched);
    EXPECT_EQ(patch.text, c.saved);

    // What the editor reads back is its image with the edits.
    std::vector<uint8_t> again(kImageSize);
    // Reading the patched text into a fresh image must give back the edited image byte for byte.
    readHexIntoImage(patch.text, again, HexDialect::Extended);
    EXPECT_EQ(again, image);
}

// Names each generated test after its case.
INSTANTIATE_TEST_SUITE_P(Cases, PatchHexText, ::testing::ValuesIn(kPatchCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PatchHexText, ReportsWhereEachLineComesFrom) {
    std::vector<uint8_t> image(kImageSize);
    readHexIntoImage(kTwoRecords, image, HexDialect::Extended);
    image[1] = 0x7F;
    image[8] = 0x5A;
    const HexPatch patch = patchHexText(kTwoRecords, {1, 8}, image);
    EXPECT_EQ(patch.origin, (std::vector<int64_t>{0, 1, -1, 2, 3, 4, 5}));
    EXPECT_EQ(patch.changedRecords, 1u);
    EXPECT_EQ(patch.addedRecords, 1u);
}

// Addresses 0x100 and 0x2000 fall outside the 0x100-byte image, so nothing is produced, and the
// message must show 0x100 both as "0100" and as 256.
TEST(PatchHexText, EditBeyondTheImageIsRefused) {
    std::vector<uint8_t> image(0x100);
    const HexPatch patch = patchHexText(kTwoRecords, {0x10, 0x100, 0x2000}, image);
    EXPECT_EQ(patch.status, HexPatch::EditOutsideImage);
    EXPECT_TRUE(patch.text.empty());
    EXPECT_NE(patch.message.find("0100"), std::string::npos) << patch.message;
    EXPECT_NE(patch.message.find("256"), std::string::npos) << patch.message;
}

// The first write replaces existing content; a write whose folder does not exist reports
// OpenFailed with a reason and leaves the earlier file as it was.
TEST(WriteHexText, WritesTheWholeTextOrLeavesTheFileAlone) {
    TempDir dir;
    const std::string path = dir.file("out.hex");
    writeFileBytes(path, "old content");
    ASSERT_EQ(writeHexText(path, kTwoRecords).status, HexWriteStatus::Written);
    EXPECT_EQ(readFileBytes(path), kTwoRecords);

    const HexWriteResult failed = writeHexText(dir.file("no/such/folder/out.hex"), kTwoRecords);
    EXPECT_EQ(failed.status, HexWriteStatus::OpenFailed);
    EXPECT_FALSE(failed.reason.empty());
    EXPECT_EQ(readFileBytes(path), kTwoRecords);
}

} // namespace
