#pragma once
// NTFS volumes with 512-byte sectors: recognition, the MFT and its records,
// the check of the control structures, parameters, label and boot-sector
// upkeep, and the stream-out of the clusters in use.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "resizer/stored_fields.h"
#include "resizer/bitmap.h"
#include "resizer/ntfs/ntfs_structs.h"
#include "resizer/processor.h"

namespace resizer {

class NTFSProcessor;

// One FILE record buffer, optionally several records long so that a record
// may grow while it is edited.
class FileRecord {
public:
    explicit FileRecord(NTFSProcessor* volume, unsigned records = 1);

    // Reads record number (from buffer when given, else through the MFT) and
    // validates it; nothing when the record is already held.
    void Read(std::uint64_t number, const std::uint8_t* from = nullptr);
    // A new record in use, the header copied from templ when given.
    void Init(std::uint64_t number, const std::uint8_t* templ = nullptr);
    // Writes the record (to buffer when given, else through the MFT).
    void Save(std::uint8_t* to = nullptr);
    void Forget() { valid_ = false; }

    std::uint8_t* Data() { return buffer_.data(); }
    const std::uint8_t* Data() const { return buffer_.data(); }
    std::uint64_t Number() const { return number_; }
    bool Valid() const { return valid_; }
    bool InUse() const { return (Get16(Data() + 22) & 1) != 0; }
    bool IsDirectory() const { return (Get16(Data() + 22) & 2) != 0; }
    std::uint16_t Sequence() const { return Get16(Data() + 16); }
    std::uint64_t BaseReference() const { return Get64(Data() + 32); }
    std::uint32_t BytesInUse() const { return Get32(Data() + 24); }

    // The first attribute; the record must be in use.
    std::uint8_t* Atributes();
    // The next attribute after a, or null at the end marker.
    std::uint8_t* Next(std::uint8_t* a);
    // The attribute of type whose start VCN and name match, or null.
    std::uint8_t* FindAttr(std::uint32_t type, std::uint64_t vcn = 0, const ntfs::NameFilter& name = std::u16string_view{});
    // Changes an attribute's length (rounded up to 8), moving the rest.
    void ResizeAttr(std::uint8_t* a, std::uint32_t length);
    // The record must be reference's number, in use, with its sequence.
    void CheckReference(std::uint64_t reference) const;

private:
    void Validate();

    NTFSProcessor* volume_;
    unsigned records_;
    AlignedBuffer buffer_;
    std::uint64_t number_ = 0;
    bool valid_ = false;
    std::uint32_t allocated_ = 0;  // in-memory allocated size
};

// The attributes of a base record, through its attribute list when it has one.
class AttributeView {
public:
    // Visits one attribute piece (the record holding it, the attribute);
    // returns false to stop.
    using Visitor = std::function<bool(FileRecord&, std::uint8_t*)>;

    AttributeView(NTFSProcessor* volume, FileRecord& base);

    bool HasList() const { return hasList_; }
    // Sectors of a non-resident attribute list.
    std::uint64_t ListSectors() const { return listSectors_; }
    // Every piece of type (and name) in list order.
    void EnumAttrs(std::uint32_t type, const ntfs::NameFilter& name, const Visitor& visit);
    // The first piece of type and name with start VCN vcn: its record is
    // held until the next call. Null when none.
    std::uint8_t* FindAttr(std::uint32_t type, std::uint64_t vcn, const ntfs::NameFilter& name,
                           FileRecord** holder = nullptr);
    // The runs of all pieces of a non-resident attribute.
    void LoadRunlist(std::uint32_t type, const ntfs::NameFilter& name, StoredRunlist* out,
                     std::uint64_t* realSize = nullptr, std::uint16_t* flags = nullptr);

private:
    NTFSProcessor* volume_;
    FileRecord& base_;
    // Made on the first attribute found outside the base: most views
    // never need one, and a check builds a view per record.
    std::optional<FileRecord> extension_;
    bool hasList_ = false;
    std::uint64_t listSectors_ = 0;
    std::vector<std::uint8_t> list_;
};

class NTFSProcessor : public FSProcessor {
public:
    // A cluster bitmap contradicts the file records.
    class CorruptBitmap : public Error {
    public:
        CorruptBitmap() : Error(msg::BlockBitmapCorrupted) {}
    };
    // An MFT record without its "FILE" magic (or a free one that fails its
    // update sequence).
    class NoFileRecordMagic : public Error {
    public:
        NoFileRecordMagic() : Error(msg::FileRecordCorrupted) {}
    };
    // An edit that does not fit in place.
    class FullCopyingRequired : public Error {
    public:
        explicit FullCopyingRequired(const MessageRecord& record) : Error(record) {}
    };

    NTFSProcessor();

    int GetType() const override { return kFsNtfs; }
    void ReadSuperblock() override;
    void ReadControlStructures(bool lenient, bool deep, const PartitionParameters* known) override;
    void CalculateParameters(const PartitionOptions* opts, FSProcessor* source) override;
    void Resize(FSProcessor* source) override;
    void Format() override;
    void StreamOut(FSProcessor* rawTarget, Processor::Mutex* lock) override;
    void UpdateBootSector(const PartitionOptions* opts) override;
    void GetParameters(PartitionParameters* out) override;
    void SetParameters(const PartitionParameters* in) override;
    void SetVolumeLabel(const PartitionOptions* opts) override;

    // Reads $MFT, $MFTMirr, $Boot and $Volume: the MFT runlist, the counts
    // and the label.
    void ReadMftDescription();
    // count whole records from first, through the MFT runlist.
    void ReadRecords(std::uint64_t first, std::uint64_t count, std::uint8_t* buffer);
    void WriteRecords(std::uint64_t first, std::uint64_t count, const std::uint8_t* buffer);
    // Sectors of a non-resident attribute's data, run by run: sector is
    // counted from its VCN 0. A sparse or missing run raises missing.
    void ReadRunSectors(const StoredRunlist& runs, std::uint64_t sector, std::uint64_t count, std::uint8_t* buffer,
                        const MessageRecord* missing = msg::RunlistCorrupted);
    void WriteRunSectors(const StoredRunlist& runs, std::uint64_t sector, std::uint64_t count,
                         const std::uint8_t* buffer);
    // Fills bitmap (bits wide) from the data of an attribute.
    void LoadBitmap(AttributeView& view, std::uint32_t type, const ntfs::NameFilter& name, std::uint64_t bits,
                    bool allowResident, Bitmap* bitmap);

    std::uint64_t ClusterBytes() const { return std::uint64_t{blockSize} * 512; }
    std::uint64_t RecordBytes() const { return std::uint64_t{recordSize} * 512; }

    std::uint64_t mftCluster = 0;
    std::uint64_t mirrorCluster = 0;
    unsigned recordSize = 2;         // sectors per FILE record
    unsigned indexBlockSectors = 8;  // from the boot sector
    std::uint64_t recordCount = 0;
    std::uint64_t mirrorCount = 0;
    std::uint64_t freeRecords = 0;
    std::uint64_t hiddenSectors = 0;
    StoredRunlist mftRunlist;
    Bitmap carryMap;                 // clusters a copy must carry
    std::uint64_t extraNames = 0;
    std::uint64_t carriedClusters = 0;
    Bitmap mftBitmap;                // records in use
    Bitmap rewriteMap;               // records in use that hold runlists
    std::uint64_t bootClusters = 0;
    std::uint64_t firstRunRecords = 0;
    std::uint64_t logClusters = 0;
    bool middleBackup = false;
    bool knownRecordUsed = false;
    bool exactStart = false;
    std::uint64_t now = 0;  // NTFS time of a format
    std::uint64_t metadataSectors = 0;
    // $VOLUME_INFORMATION says the volume was not cleanly closed.
    bool dirty = false;

    // Work state of a resize, kept in the source.
    NTFSProcessor* peer = nullptr;   // the target
    bool throughPeer = false;        // records are read and written through the peer's MFT
    std::uint64_t splitFactor = 1;   // source sectors per cluster / target's
    bool identityMap = false;        // the data keeps its clusters
    // The part of a move on one disk that stays in place, in target-sized
    // units of the source: [low, high) holds `inside` carried units and
    // `before` lie below it. Its target clusters are [targetLow,
    // targetHigh); the first `gapFill` packed units fill its free ones.
    struct Window {
        bool on = false;
        std::uint64_t low = 0, high = 0, before = 0, inside = 0;
        std::uint64_t targetLow = 0, targetHigh = 0, gapFill = 0;
        std::int64_t shift = 0;  // target cluster - source unit inside it
    } window;
    // The target cluster of the n-th packed unit (data outside the window,
    // then the rebuilt system files).
    std::uint64_t PlacePacked(std::uint64_t n) const;
    RankIndex rankIndex;             // over the carry map
    Bitmap revisitMap;               // records whose list or index VCNs need rescaling
    // The target cluster of a target-sized unit u of the source (source
    // cluster u / split factor): the carried units before it, packed.
    std::uint64_t RemapBlock(std::uint64_t unit) const;
    // Writes a UTF-16LE label (64 bytes, zero-padded) into record 3.
    void WriteLabel(const std::uint8_t* text);

private:
    void FullScan();
    void ScanRecord(FileRecord& record, Bitmap& referenced);
    void MarkRuns(FileRecord& record, Bitmap& referenced);
    void CheckIndex(AttributeView& view, const std::u16string& name, const std::vector<std::uint8_t>& root);
    void DropSystemRuns(bool lenient);

    // The index blocks being checked: one buffer for every index of a scan.
    AlignedBuffer indexBuffer_;
};

// Registers the NTFS processor in the factory (index 4).
void RegisterNTFSProcessor();

}  // namespace resizer
