/*
 * Carries out the page's file jobs in memory: HEX text to a binary image, a binary to HEX text,
 * and a byte compare of two HEX images. Each converter first calls checkConversionFiles, which
 * requires a source that opens as a regular file and a target that is not the source. It then
 * reads the whole source, builds the output in memory and writes it through OutputFile. The commit
 * there replaces the target only after every byte is written. Cancellation is checked between
 * steps through the WorkHooks that readWholeFile also polls, so a cancel before the write leaves
 * the old target in place.
 */
#include "hexbin/hex_bin_convert.h"

#include "app/text_to_int.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <unistd.h>

namespace {

std::string_view asText(const std::vector<uint8_t>& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

} // namespace

HexToBinImage hexToBinBytes(std::string_view hexText, uint8_t fill) {
    HexToBinImage result;
    auto& out = result.bytes;
    // walkHexRecords hands over records in file order. The image grows to cover each record, and a
    // later record overwrites earlier bytes at the same addresses.
    const HexWalkResult walk = walkHexRecords(hexText, [&](const HexRecord& record) {
        const size_t address = record.address;
        // Worked case: the image holds 0x10 bytes and a record has address 0x20 and length 4.
        // Bytes 0x10 to 0x1F become `fill`, the next resize reaches 0x24, and the four data bytes
        // land at 0x20.
        if (address > out.size())
            out.resize(address, fill);
        // This growth only makes room, since the copy below overwrites the new bytes at once. A
        // record that overlaps the current end needs only the part past the end.
        if (address + record.length > out.size())
            out.resize(address + record.length);
        // copy_n, not memcpy: an empty record on an empty binary has no
        // buffer to copy to.
        std::copy_n(record.data.begin(), record.length,
                    out.begin() + static_cast<ptrdiff_t>(address));
    });
    result.status = walk.status;
    result.line = walk.line;
    return result;
}

ConversionCheckResult checkConversionFiles(const std::string& source, const std::string& target) {
    ConversionCheckResult result;
    // The source is opened only to learn that it is a regular file and how large it is. It is
    // closed at once, and the caller reads it again later.
    const int fd = openRegularFile(source, result.failure, &result.sourceSize);
    if (fd < 0) {
        result.check = ConversionCheck::SourceUnreadable;
        return result;
    }
    ::close(fd);
    // sameFile is asked only once the source opened; sourceSize is filled in either way.
    if (sameFile(source, target))
        result.check = ConversionCheck::SameFile;
    return result;
}

HexToBinResult ConvertHexToBin(const std::string& source, const std::string& target, uint8_t fill,
                               CrcKind crc, const WorkHooks& hooks) {
    HexToBinResult result;
    // The page has run these checks already, but the files may change between the click and the
    // worker, so they are repeated here.
    const ConversionCheckResult check = checkConversionFiles(source, target);
    if (check.check == ConversionCheck::SourceUnreadable) {
        result.status = HexToBinStatus::OpenHexFailed;
        result.failure = check.failure;
        return result;
    }
    if (check.check == ConversionCheck::SameFile) {
        result.status = HexToBinStatus::SameFile;
        return result;
    }
    const FileBytes text = readWholeFile(source, hooks);
    if (!text.ok()) {
        result.status = text.failure.problem == FileProblem::Cancelled
                            ? HexToBinStatus::Cancelled
                            : HexToBinStatus::OpenHexFailed;
        result.failure = text.failure;
        return result;
    }
    // A parse error does not stop the job: the image keeps the records read before it, and the
    // status and line are carried into the result.
    const HexToBinImage image = hexToBinBytes(asText(text.bytes), fill);
    result.line = image.line;
    // A cancel during parsing is caught here, before the target is opened, so the old target
    // survives.
    if (hooks.cancelled()) {
        result.status = HexToBinStatus::Cancelled;
        return result;
    }
    OutputFile out(target);
    // The image is written whatever the parse status. The target is replaced only when open, write
    // and commit all succeed.
    if (!(out.open() && out.write(image.bytes) && out.commit())) {
        result.status = HexToBinStatus::OpenBinFailed;
        result.failure = out.failure();
        return result;
    }
    // Each status other than EndRecord returns after the write without a CRC; only a file that
    // reached its end record gets one.
    switch (image.status) {
    case HexReadStatus::UnknownType:
        result.status = HexToBinStatus::UnknownType;
        return result;
    case HexReadStatus::ChecksumError:
        result.status = HexToBinStatus::ChecksumError;
        return result;
    case HexReadStatus::NoEndRecord:
        result.status = HexToBinStatus::NoEndRecord;
        return result;
    case HexReadStatus::EndRecord:
        break;
    }
    // The CRC is taken from the file as written, as the user's tools would see it.
    const FileCrcResult value = computeFileCrc(target, crc, hooks);
    if (!value.value) {
        result.status = value.failure.problem == FileProblem::Cancelled ? HexToBinStatus::Cancelled
                                                                        : HexToBinStatus::CrcFailed;
        result.failure = value.failure;
        return result;
    }
    result.status = HexToBinStatus::Done;
    result.crcText = crcText(crc, *value.value);
    return result;
}

// Worked cases: empty text gives 0. "1F00" becomes "0x1F00", giving 0x1F00. "0X10" keeps its own
// prefix. Any value below 0 or above 0xFFFF is refused.
std::optional<uint32_t> parseStartAddress(std::string_view text) {
    if (text.empty())
        return 0u;
    std::string number(text);
    if (!(number.size() >= 2 && number[0] == '0' && (number[1] == 'x' || number[1] == 'X')))
        number.insert(0, "0x");
    const auto value = tryTextToInt(number);
    if (!value || *value < 0 || *value > 0xFFFF)
        return std::nullopt;
    return static_cast<uint32_t>(*value);
}

BinToHexResult checkBinToHex(const std::string& source, const std::string& target,
                             std::string_view startAddressText) {
    const ConversionCheckResult check = checkConversionFiles(source, target);
    if (check.check == ConversionCheck::SourceUnreadable)
        return {BinToHexStatus::OpenBinFailed, check.failure};
    if (check.check == ConversionCheck::SameFile)
        return {BinToHexStatus::SameFile, {}};
    const auto start = parseStartAddress(startAddressText);
    if (!start)
        return {BinToHexStatus::BadAddress, {}};
    // The size fstat gave is compared with the room hexAddressSpace reports above the start
    // address, before the target is touched.
    if (check.sourceSize > hexAddressSpace(*start))
        return {BinToHexStatus::TooLarge, {}};
    return {};
}

BinToHexResult ConvertBinToHex(const std::string& source, const std::string& target,
                               std::string_view startAddressText, const WorkHooks& hooks) {
    const BinToHexResult check = checkBinToHex(source, target, startAddressText);
    if (check.status != BinToHexStatus::Done)
        return check;
    // The dereference holds because checkBinToHex returned Done only after parseStartAddress
    // accepted this same text.
    const uint32_t start = *parseStartAddress(startAddressText);
    const FileBytes bytes = readWholeFile(source, hooks);
    if (!bytes.ok())
        return {bytes.failure.problem == FileProblem::Cancelled ? BinToHexStatus::Cancelled
                                                                : BinToHexStatus::OpenBinFailed,
                bytes.failure};
    // The file may have grown since it was checked.
    if (bytes.bytes.size() > hexAddressSpace(start))
        return {BinToHexStatus::TooLarge, {}};
    // The whole HEX text is built in memory before the target is opened.
    const std::string text = formatHexImage(bytes.bytes, start);
    if (hooks.cancelled())
        return {BinToHexStatus::Cancelled, {}};
    OutputFile out(target);
    if (!(out.open() && out.write(text) && out.commit()))
        return {BinToHexStatus::OpenHexFailed, out.failure()};
    return {};
}

CompareResult CompareHexFiles(const std::string& path1, const std::string& path2, bool ignoreSize,
                              const std::string& binCopyPath, const WorkHooks& hooks) {
    CompareResult result;
    std::vector<uint8_t> image1, image2;
    // On a failed allocation the result goes back with its default outcome NoMemory and no read
    // recorded.
    try {
        image1.resize(kHexAddressSpan);
    } catch (const std::bad_alloc&) {
        return result;
    }
    result.read1 = ReadHexImage(path1, image1, binCopyPath, hooks);
    if (result.read1->error == HexImageError::Cancelled) {
        result.outcome = CompareOutcome::Cancelled;
        return result;
    }
    // An empty first file ends the compare before the second is read, so read2 stays absent.
    if (result.read1->LoadedLength == 0) {
        result.outcome = CompareOutcome::File1Empty;
        return result;
    }
    // If this allocation fails, the outcome stays NoMemory but read1 is kept, so its messages can
    // still be shown.
    try {
        image2.resize(kHexAddressSpan);
    } catch (const std::bad_alloc&) {
        return result;
    }
    result.read2 = ReadHexImage(path2, image2, binCopyPath, hooks);
    if (result.read2->error == HexImageError::Cancelled) {
        result.outcome = CompareOutcome::Cancelled;
        return result;
    }
    const uint32_t length1 = result.read1->LoadedLength, length2 = result.read2->LoadedLength;
    if (length2 == 0) {
        result.outcome = CompareOutcome::File2Empty;
        return result;
    }
    // Lengths are compared only when sizes are not ignored.
    if (!ignoreSize && length1 != length2) {
        result.outcome = CompareOutcome::LengthsDiffer;
        return result;
    }
    // The images hold every address a record can reach, so nothing of either
    // file lies outside what is compared here.
    const size_t common = std::min(length1, length2);
    result.outcome =
        std::equal(image1.begin(), image1.begin() + static_cast<ptrdiff_t>(common), image2.begin())
            ? CompareOutcome::Identical
            : CompareOutcome::ContentsDiffer;
    return result;
}
