// The NTFS driver writing on a damaged volume held in memory (writes stay
// in memory): existing FILE records are opened, their attribute lists read,
// and named streams added until the records overflow into extension
// records under a list, read back, and some deleted again; then a file is
// created and written through the adapters and removed. Whatever the
// volume holds, this must end in errors, never a crash, an overflow or a
// hang.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "filesys/driver_adapters.h"
#include "filesys/driver_factory.h"
#include "filesys/ntfs/attr_defs.h"
#include "filesys/ntfs/attribute.h"
#include "filesys/ntfs/base_file_record.h"
#include "filesys/ntfs/ntfs_driver.h"
#include "filesys/ntfs/record_table.h"
#include "sparse_disk.h"

namespace {

constexpr int kStreams = 24;
// Records with attributes that get streams added; more are only read.
constexpr int kGrownRecords = 2;

std::u16string StreamName(int i) {
    std::u16string name = u"s";
    for (char c : std::to_string(i)) name += static_cast<char16_t>(c);
    return name;
}

// The bytes read from every attribute, plus one for each attribute.
unsigned ReadAll(ntfs::BaseFileRecord& record, std::vector<std::uint8_t>& buffer) {
    unsigned sum = 0;
    for (ntfs::Attribute* at = record.NextAttribute(nullptr); at != nullptr;) {
        ntfs::AttributeRef held(record, at);
        ++sum;
        try {
            const std::uint64_t length = at->GetDataSize();
            const auto n = static_cast<std::uint32_t>(length < buffer.size() ? length : buffer.size());
            if (n != 0) sum += at->Read(0, n, buffer.data());
        } catch (file_error) {
        }
        at = record.NextAttribute(at);
    }
    return sum;
}

void Grow(ntfs::BaseFileRecord& record, std::vector<std::uint8_t>& buffer) {
    for (int i = 0; i < kStreams; ++i) {
        try {
            ntfs::AttributeRef stream(record, record.CreateAttribute(ntfs::kTypeData, StreamName(i), true));
            if (!stream) continue;
            const std::uint32_t length = i % 5 == 0 ? 2500 + i : 60 + 8 * i;
            stream->Write(0, length, buffer.data());
        } catch (file_error) {
        }
    }
    for (int i = 0; i < kStreams; i += 3) {
        try {
            ntfs::Attribute* found = record.OpenAttribute(ntfs::kTypeData, 0, StreamName(i));
            if (found == nullptr) continue;
            const std::uint64_t length = found->GetDataSize();
            found->Read(0, static_cast<std::uint32_t>(length < 4096 ? length : 4096), buffer.data());
            if (i % 2 == 0) {
                if (record.DeleteAttribute(found, true) != nullptr) record.ReleaseAttribute(found);
            } else {
                record.ReleaseAttribute(found);
            }
        } catch (file_error) {
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // 64 MiB, writable: what the driver writes stays in memory.
    fuzzdisk::sparse_disk disk(data, size, 1u << 17, true);
    std::unique_ptr<FileSystemDriver> made = create_ntfs_driver(disk, 0, disk.sector_count(), nullptr);
    if (!made) return 0;
    auto* driver = dynamic_cast<ntfs::NTFSDriver*>(made.get());
    if (driver == nullptr) return 0;
    FileSystemDriver::RootDirReference root(std::move(made));
    std::vector<std::uint8_t> buffer(65536, 0x5A);
    unsigned sum = 0;
    {
        Processor::MutexLock lock(driver->structure_lock());
        int grown = 0;
        for (std::uint64_t number = 16; number < 128; ++number) {
            try {
                ntfs::FileRecordRef record(*driver, driver->record_table().OpenRecord(number));
                if (!record) continue;
                const unsigned read = ReadAll(*record, buffer);
                sum += read;
                if (read != 0 && grown < kGrownRecords && number >= 24) {
                    ++grown;
                    Grow(*record, buffer);
                    sum += ReadAll(*record, buffer);
                }
            } catch (file_error) {
            }
        }
    }
    std::unique_ptr<o_file> file(root.create_file(u"\\grown.bin"));
    if (file) {
        for (int i = 0; i < 4; ++i) {
            std::size_t done = 0;
            file->write(buffer.data(), 3000 + 1000 * i, done);
        }
        file.reset();
        root.remove_file(u"\\grown.bin");
    }
    return sum == 0xFFFFFFFFu;
}
