/*
 * Prints the facts of an NTFS volume and runs the commands that look at or change one MFT record
 * or one attribute. A caller first asks IsNtfsRecordCommand, whose argument counts make the
 * indexing in RunNtfsRecordCommand valid. That function parses its words, then opens the record
 * and the attribute through reference objects that give them back on every exit. A malformed
 * argument answers false, while a failed operation throws a file_error value. Names cross between
 * the command line and the volume through the two UTF conversions.
 */
#include "fsdrv_ntfs.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "filesys/ntfs/attribute.h"
#include "filesys/ntfs/bitmap.h"
#include "filesys/ntfs/file_record.h"
#include "filesys/ntfs/mft.h"
#include "filesys/ntfs/ntfs_driver.h"
#include "filesys/ntfs/record_table.h"
#include "runtime/file_object.h"

namespace fsdrv {

namespace {

// Data moves in pieces of at most 1 MiB, which bounds the read buffer and keeps each count within
// the 32 bits that Read and Write are given.
constexpr std::uint32_t kPiece = 1u << 20;

// Takes digits only, with an optional 0x when the base is 16; *out is written only on success. A
// bare "0x" keeps its prefix and fails on the x.
bool ParseUnsigned(const std::string& text, int base, std::uint64_t* out) {
    std::string digits = text;
    if (base == 16 && digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
        digits = digits.substr(2);
    // strtoull itself would accept leading blanks and a sign, turning "-1" into a huge value, so
    // everything but digits is refused first.
    if (digits.empty() ||
        digits.find_first_not_of(base == 16 ? "0123456789abcdefABCDEF" : "0123456789") != std::string::npos)
        return false;
    // strtoull reports overflow only through errno, so an older error must be cleared before the
    // call.
    errno = 0;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(digits.c_str(), &end, base);
    if (errno != 0 || *end != '\0') return false;
    *out = value;
    return true;
}

struct AttributeAddress {
    std::uint64_t record = 0;
    std::uint32_t type = 0;
    std::u16string name;
};

// Reads record (decimal), type (hexadecimal) and name from the first three words. "5 0x90 $I30"
// gives record 5, type 0x90 and the name $I30. A lone "-" means the unnamed attribute, the same
// sign PrintRecord shows, so its output can be typed back in.
bool ParseAddress(const std::vector<std::string>& args, AttributeAddress* address) {
    std::uint64_t type = 0;
    if (!ParseUnsigned(args[0], 10, &address->record) || address->record > 0xFFFFFFFFu ||
        !ParseUnsigned(args[1], 16, &type) || type > 0xFFFFFFFFu)
        return false;
    address->type = static_cast<std::uint32_t>(type);
    if (args[2] == "-") return true;
    // An attribute name's length is stored in one byte and counts UTF-16 units, hence 255 after
    // conversion rather than 255 bytes of UTF-8.
    return FromUtf8(args[2], &address->name) && !address->name.empty() && address->name.size() <= 255;
}

void PrintRecord(ntfs::NTFSDriver& driver, std::uint64_t number) {
    using namespace ntfs;
    // The cached bytes alone: no record object, which would delete a
    // record without names when it goes.
    struct Held {
        Mft& mft;
        std::uint64_t number;
        std::uint8_t* bytes;
        // Pairs with the GetRecord in the initializer, also when a later line throws. If GetRecord
        // itself throws, held never comes to exist and nothing is released.
        ~Held() { mft.ReleaseRecord(FileReference{number, 0}); }
    } held{driver.mft(), number, driver.mft().GetRecord(number)};
    std::uint8_t* bytes = held.bytes;
    std::printf("record: %" PRIu64 "\n", number);
    std::printf("sequence: %u\n", RecordSequence(bytes));
    std::printf("links: %u\n", RecordLinks(bytes));
    std::printf("flags: 0x%x\n", RecordFlags(bytes));
    std::printf("bytes_in_use: %u\n", RecordBytesInUse(bytes));
    std::printf("bytes_allocated: %u\n", RecordBytesAllocated(bytes));
    // A file reference keeps the record number in its low 48 bits and a sequence number above
    // them; the mask leaves the record number.
    std::printf("base_record: %" PRIu64 "\n", Processor::Get64(bytes + kRecBaseReference) & 0xFFFFFFFFFFFFu);
    std::printf("next_attribute_id: %u\n", Processor::Get16(bytes + kRecNextAttributeId));
    for (AttributeWalk walk(bytes, driver.record_size()); std::uint8_t* h = walk.Current(); walk.Next()) {
        const std::u16string name(AttrName(h));
        const std::string shown = name.empty() ? "-" : ToUtf8(name);
        // Resident attributes have no clusters, so the two VCN columns are 0. The sizes keep the
        // order of the nonresident line: data, allocated, initialized, where allocated is the room
        // from the value's offset to the attribute's end.
        if (!AttrIsNonResident(h)) {
            std::printf("attribute: 0x%x %s resident 0 0 %u %u %u\n", AttrType(h), shown.c_str(), AttrValueLength(h),
                        AttrLength(h) - AttrValueOffset(h), AttrValueLength(h));
            continue;
        }
        RunTable runs;
        runs.Decode(h + AttrRunsOffset(h), AttrLength(h) - AttrRunsOffset(h), AttrFirstVcn(h), AttrLastVcn(h));
        // The last VCN is printed signed, so that an attribute without clusters shows -1 instead
        // of the largest 64-bit number.
        std::printf("attribute: 0x%x %s nonresident %" PRIu64 " %" PRId64 " %" PRIu64 " %" PRIu64 " %" PRIu64,
                    AttrType(h), shown.c_str(), AttrFirstVcn(h), static_cast<std::int64_t>(AttrLastVcn(h)),
                    Processor::Get64(h + kAttrDataSize), Processor::Get64(h + kAttrAllocatedSize),
                    Processor::Get64(h + kAttrInitializedSize));
        // Each run adds "lcn:length" to the same line; a sparse run has no place on the volume and
        // shows only its length.
        for (const Run& run : runs.runs()) {
            if (run.sparse())
                std::printf(" sparse:%u", run.length);
            else
                std::printf(" %" PRIu64 ":%u", run.lcn, run.length);
        }
        std::printf("\n");
    }
}

// The record of a file in use; fe_not_found for a free record.
ntfs::BaseFileRecord* OpenUsedRecord(ntfs::NTFSDriver& driver, std::uint64_t number) {
    ntfs::BaseFileRecord* record = driver.record_table().OpenRecord(number);
    auto* impl = dynamic_cast<ntfs::BaseFileRecordImpl*>(record);
    if (!(ntfs::RecordFlags(impl->bytes()) & ntfs::kRecInUse)) {
        // No reference object owns the record yet, so it must be closed by hand before the throw.
        driver.record_table().CloseRecord(record);
        throw fe_not_found;
    }
    return record;
}

}  // namespace

std::string ToUtf8(std::u16string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::uint32_t c = text[i];
        // A high surrogate joins the low one after it, and ++i consumes both: D83D DE00 gives
        // 0x10000 + 0xF400 + 0x200 = U+1F600. An unpaired surrogate keeps its value and becomes
        // three bytes, which FromUtf8 turns back into the same unit.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | c >> 12);
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | c >> 18);
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// The lead byte tells how many continuation bytes follow, each adding six bits: E2 82 AC gives 2,
// then 0x82, then U+20AC. On failure *out holds what was decoded up to that point.
bool FromUtf8(const std::string& text, std::u16string* out) {
    out->clear();
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::uint32_t c = 0;
        std::size_t extra = 0;
        if (lead < 0x80) {
            c = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            c = lead & 0x1F;
            extra = 1;
        } else if ((lead & 0xF0) == 0xE0) {
            c = lead & 0x0F;
            extra = 2;
        } else if ((lead & 0xF8) == 0xF0) {
            c = lead & 0x07;
            extra = 3;
        } else {
            return false;
        }
        for (std::size_t k = 1; k <= extra; ++k) {
            if (i + k >= text.size() || (static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
            c = c << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        }
        i += extra + 1;
        // Code points above the 16-bit range become a surrogate pair, ten bits in each half.
        if (c >= 0x10000) {
            c -= 0x10000;
            *out += static_cast<char16_t>(0xD800 + (c >> 10));
            *out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            *out += static_cast<char16_t>(c);
        }
    }
    return true;
}

void PrintNtfsInfo(ntfs::NTFSDriver& driver) {
    const std::uint64_t free = driver.cluster_allocator().FreeCount();
    std::printf("type: NTFS\n");
    // The major version is in the high byte and the minor in the low one: 0x0301 prints as 3.1.
    std::printf("version: %u.%u\n", driver.version() >> 8, driver.version() & 0xFF);
    std::printf("sector_size: %" PRIu32 "\n", driver.sector_size());
    std::printf("cluster_size: %" PRIu32 "\n", driver.cluster_size());
    std::printf("clusters: %" PRIu64 "\n", driver.clusters());
    std::printf("free_clusters: %" PRIu64 "\n", free);
    std::printf("record_size: %" PRIu32 "\n", driver.record_size());
    std::printf("index_buffer_size: %" PRIu32 "\n", driver.index_size());
    std::printf("mft_cluster: %" PRIu32 "\n", driver.mft_cluster());
    std::printf("mftmirr_cluster: %" PRIu32 "\n", driver.mftmirr_cluster());
}

bool IsNtfsRecordCommand(const std::string& command, std::size_t arguments) {
    return (command == "record" && arguments == 1) ||
           ((command == "attr-read" || command == "attr-create" || command == "attr-delete") && arguments == 3) ||
           (command == "attr-resize" && arguments == 4) || (command == "attr-write" && arguments == 5);
}

bool RunNtfsRecordCommand(ntfs::NTFSDriver& driver, const std::string& command, const std::vector<std::string>& args) {
    using namespace ntfs;
    if (command == "record") {
        std::uint64_t number = 0;
        if (!ParseUnsigned(args[0], 10, &number) || number > 0xFFFFFFFFu) return false;
        PrintRecord(driver, number);
        return true;
    }
    AttributeAddress address;
    if (!ParseAddress(args, &address)) return false;
    std::uint64_t number = 0;
    if ((command == "attr-resize" || command == "attr-write") && !ParseUnsigned(args[3], 10, &number)) return false;
    std::vector<char> source;
    // The source is read whole before the record is opened, so a missing source file ends the
    // command without touching the volume.
    if (command == "attr-write") {
        std::ifstream in(args[4], std::ios::binary);
        if (!in) throw fe_not_found;
        source.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Declared before any attribute reference and so destroyed after it: the attribute goes back
    // while its record is still open.
    FileRecordRef record(driver, OpenUsedRecord(driver, address.record));
    if (command == "attr-create") {
        AttributeRef created(*record, record->CreateAttribute(address.type, address.name, true));
        return true;
    }
    AttributeRef attribute(*record, record->OpenAttribute(address.type, 0, address.name));
    if (!attribute) throw fe_not_found;
    if (command == "attr-read") {
        const std::uint64_t size = attribute->GetDataSize();
        std::vector<std::uint8_t> buffer(kPiece);
        for (std::uint64_t at = 0; at < size;) {
            const auto piece = static_cast<std::uint32_t>(std::min<std::uint64_t>(kPiece, size - at));
            const std::uint32_t got = attribute->Read(at, piece, buffer.data());
            // A read without progress would repeat this loop forever, so it ends as an error.
            if (got == 0) throw fe_read;
            std::fwrite(buffer.data(), 1, got, stdout);
            at += got;
        }
        return true;
    }
    if (command == "attr-write") {
        for (std::size_t at = 0; at < source.size();) {
            const auto piece = static_cast<std::uint32_t>(std::min<std::size_t>(kPiece, source.size() - at));
            const std::uint32_t written = attribute->Write(number + at, piece, source.data() + at);
            // A short write stops the command, but the pieces before it have already been written.
            if (written < piece) throw fe_write;
            at += written;
        }
        return true;
    }
    if (command == "attr-resize") {
        // Resize answers the size it reached; any other than the requested one is reported as a
        // full disk.
        if (attribute->Resize(number, true) != number) throw fe_disk_full;
        return true;
    }
    // attr-delete
    Attribute* gone = attribute.release();
    if (record->DeleteAttribute(gone, true) != nullptr) {
        record->ReleaseAttribute(gone);
        throw fe_in_use;
    }
    return true;
}

}  // namespace fsdrv
