#include "hexbin/hex_bin_convert.h"

#include "app/text_to_int.h"
#include "hexbin/file_io.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

std::string_view asText(const std::vector<uint8_t>& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

} // namespace

HexToBinImage hexToBinBytes(std::string_view hexText, uint8_t fill) {
    HexToBinImage result;
    auto& out = result.bytes;
    const HexWalkResult walk = walkHexRecords(hexText, [&](const HexRecord& record) {
        const size_t address = record.address;
        if (address > out.size())
            out.resize(address, fill);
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

HexToBinResult ConvertHexToBin(const std::string& source, const std::string& target, uint8_t fill,
                               CrcKind crc) {
    HexToBinResult result;
    const auto text = readWholeFile(source);
    if (!text) {
        result.status = HexToBinStatus::OpenHexFailed;
        return result;
    }
    OutputFile out;
    if (!out.create(target)) {
        result.status = HexToBinStatus::OpenBinFailed;
        return result;
    }
    const HexToBinImage image = hexToBinBytes(asText(*text), fill);
    const bool written = out.write(image.bytes);
    out.close();
    result.line = image.line;
    if (!written) {
        result.status = HexToBinStatus::OpenBinFailed;
        return result;
    }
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
    const auto value = fileCrc(target, crc);
    if (!value) {
        result.status = HexToBinStatus::CrcFailed;
        return result;
    }
    result.status = HexToBinStatus::Done;
    result.crcText = crcText(crc, *value);
    return result;
}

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

BinToHexStatus ConvertBinToHex(const std::string& source, const std::string& target,
                               std::string_view startAddressText) {
    const auto bytes = readWholeFile(source);
    if (!bytes)
        return BinToHexStatus::OpenBinFailed;
    OutputFile out;
    if (!out.create(target))
        return BinToHexStatus::OpenHexFailed;
    const auto start = parseStartAddress(startAddressText);
    if (!start)
        return BinToHexStatus::BadAddress;
    if (bytes->size() > hexAddressSpace(*start))
        return BinToHexStatus::TooLarge;
    const bool written = out.write(formatHexImage(*bytes, *start));
    out.close();
    return written ? BinToHexStatus::Done : BinToHexStatus::OpenHexFailed;
}

CompareResult CompareHexFiles(const std::string& path1, const std::string& path2, bool ignoreSize,
                              int64_t romSize, const std::string& binCopyPath) {
    CompareResult result;
    if (romSize < 0)
        return result;
    std::vector<uint8_t> image1, image2;
    try {
        image1.resize(static_cast<size_t>(romSize));
    } catch (const std::bad_alloc&) {
        return result;
    }
    result.read1 = ReadHexImage(path1, image1, binCopyPath);
    if (result.read1->LoadedLength == 0) {
        result.outcome = CompareOutcome::File1Empty;
        return result;
    }
    try {
        image2.resize(static_cast<size_t>(romSize));
    } catch (const std::bad_alloc&) {
        return result;
    }
    result.read2 = ReadHexImage(path2, image2, binCopyPath);
    const uint32_t length1 = result.read1->LoadedLength, length2 = result.read2->LoadedLength;
    if (length2 == 0) {
        result.outcome = CompareOutcome::File2Empty;
        return result;
    }
    if (!ignoreSize && length1 != length2) {
        result.outcome = CompareOutcome::LengthsDiffer;
        return result;
    }
    const size_t common = std::min(length1, length2);
    result.outcome =
        std::equal(image1.begin(), image1.begin() + static_cast<ptrdiff_t>(common), image2.begin())
            ? CompareOutcome::Identical
            : CompareOutcome::ContentsDiffer;
    return result;
}
