// Boot sectors of FAT volumes: which loader a boot code starts, the
// templates a new system area is filled from, and the non-bootable sector.
#include <array>
#include <cstring>

#include "fat_boot.h"
#include "fat_bytes.h"
#include "resizer/boot_code.h"
#include "resizer/fat/fs_fat.h"
#include "resizer/helpers.h"

namespace resizer {

namespace {

// Searched in this order; the first found decides.
struct LoaderText {
    int kind;
    const char* text;
};
constexpr LoaderText kLoaderTexts[] = {
    {kLoaderDos, "IO      SYSMSDOS   SYS"},
    {kLoaderRecoveryConsole, "CMLDR      "},
    {kLoaderNt, "NTLDR      "},
    {kLoaderZrxDos, "ZRXDOS  SYS"},
};

// Prints the text at SI, waits for a key and restarts the boot:
//
//   +00  31 C0        xor  ax, ax
//   +02  8E D0        mov  ss, ax          ; the next move is not interrupted
//   +04  BC 00 7C     mov  sp, 7C00h
//   +07  8E D8        mov  ds, ax
//   +09  FB           sti
//   +0A  FC           cld
//   +0B  BE .. ..     mov  si, TEXT
//   +0E  AC           next: lodsb
//   +0F  08 C0        or   al, al
//   +11  74 08        jz   wait
//   +13  B4 0E        mov  ah, 0Eh         ; teletype output
//   +15  B7 00        mov  bh, 0
//   +17  CD 10        int  10h
//   +19  EB F3        jmp  next
//   +1B  98           wait: cbw            ; al = 0, so ax = 0: read a key
//   +1C  CD 16        int  16h
//   +1E  CD 19        int  19h             ; restart the boot
constexpr std::uint8_t kMessageCode[] = {
    0x31, 0xC0, 0x8E, 0xD0, 0xBC, 0x00, 0x7C, 0x8E, 0xD8, 0xFB, 0xFC, 0xBE, 0x00, 0x00, 0xAC, 0x08,
    0xC0, 0x74, 0x08, 0xB4, 0x0E, 0xB7, 0x00, 0xCD, 0x10, 0xEB, 0xF3, 0x98, 0xCD, 0x16, 0xCD, 0x19,
};
constexpr std::size_t kMessageAddressAt = 12;  // the operand of "mov si"
static_assert(sizeof kMessageCode == 0x1CE - 0x1AE);

using Sector = std::array<std::uint8_t, 512>;

// Places the message code at offset code, its printed text at text, and
// extra texts (file names, messages the code never prints) after that.
class SectorWriter {
public:
    SectorWriter(const std::uint8_t jump[3], const char* oem) {
        std::memcpy(s_.data(), jump, 3);
        std::memcpy(&s_[3], oem, 8);
        s_[510] = 0x55;
        s_[511] = 0xAA;
    }
    void Code(std::size_t at, std::size_t text) {
        std::memcpy(&s_[at], kMessageCode, sizeof kMessageCode);
        const std::size_t address = 0x7C00 + text;
        s_[at + kMessageAddressAt] = static_cast<std::uint8_t>(address);
        s_[at + kMessageAddressAt + 1] = static_cast<std::uint8_t>(address >> 8);
        at_ = at + sizeof kMessageCode;
    }
    std::size_t Here() const { return at_; }
    // Bytes with their terminating 0 when zero is set.
    void Put(const char* text, bool zero) {
        const std::size_t n = std::strlen(text) + (zero ? 1 : 0);
        std::memcpy(&s_[at_], text, n);
        at_ += n;
    }
    void Byte(std::size_t at, std::uint8_t value) { s_[at] = value; }
    Sector Done() const { return s_; }

private:
    Sector s_{};
    std::size_t at_ = 0;
};

// The non-bootable sector. Its jump (E9 AB 01) lands on the code at 0x1AE,
// which prints the CR, message and BEL that follow the file name at 0x1CE.
constexpr char kNonBootableMessage[] = "\rNon-system disk, press any key...\a";
static_assert(0x1D9 + sizeof kNonBootableMessage <= 510);

Sector MakeNonBootableSector() {
    constexpr std::uint8_t jump[3] = {0xE9, 0xAB, 0x01};
    SectorWriter w(jump, "STRTMGR0");
    w.Code(0x1AE, 0x1D9);
    w.Put("STRTMGR SYS", false);
    w.Put(kNonBootableMessage, true);
    return w.Done();
}

// The loaders' templates by FAT type and kind; FAT32's DOS and NT loaders
// carry their second code sector.
struct Templates {
    Sector nonBootable = MakeNonBootableSector();
    BootTemplate table[2][6] = {
        {{nullptr, nullptr}, {bootcode::kFat16Dos.bytes, nullptr}, {nullptr, nullptr},
         {bootcode::kFat16Nt.bytes, nullptr}, {bootcode::kFat16ZrxDos.bytes, nullptr},
         {bootcode::kFat16BootManager.bytes, nullptr}},
        {{nullptr, nullptr}, {bootcode::kFat32Dos.bytes, bootcode::kFat32Dos.bytes + 512}, {nullptr, nullptr},
         {bootcode::kFat32Nt.bytes, bootcode::kFat32Nt.bytes + 512}, {bootcode::kFat32ZrxDos.bytes, nullptr},
         {bootcode::kFat32BootManager.bytes, nullptr}},
    };
};

// Built on first use.
const Templates& AllTemplates() {
    static const Templates t;
    return t;
}

const BootTemplate kNoTemplate{nullptr, nullptr};

}  // namespace

int DetectLoader(const std::uint8_t* code, std::size_t length) {
    for (const LoaderText& t : kLoaderTexts) {
        if (FindBytes(code, length, reinterpret_cast<const std::uint8_t*>(t.text), std::strlen(t.text)) != nullptr)
            return t.kind;
    }
    return kLoaderNone;
}

const std::uint8_t* NonBootableSector() { return AllTemplates().nonBootable.data(); }

const BootTemplate& FindBootTemplate(bool fat32, int kind) {
    if (kind < 0 || kind > kLoaderBootManager) return kNoTemplate;
    return AllTemplates().table[fat32 ? 1 : 0][kind];
}

bool HasBootTemplate(bool fat32, int kind) {
    return FindBootTemplate(fat32, kind == kLoaderRecoveryConsole ? kLoaderNt : kind).sector != nullptr;
}

void CopyTemplate(std::uint8_t* sector, bool fat32, int kind) {
    const MessageRecord& unknown = fat32 ? fatmsg::UnknownOsFat32 : fatmsg::UnknownOsFat16;
    const int source = kind == kLoaderRecoveryConsole ? kLoaderNt : kind;
    if (source != kLoaderDos && source != kLoaderNt && source != kLoaderZrxDos && source != kLoaderBootManager)
        Raise(unknown);
    const BootTemplate& t = FindBootTemplate(fat32, source);
    if (t.sector == nullptr) Raise(unknown);
    std::memcpy(sector, t.sector, 512);
    if (kind == kLoaderRecoveryConsole) {
        // The recovery console is started by the same code under another name.
        for (std::size_t i = 0; i + 5 <= 512; ++i)
            if (std::memcmp(sector + i, "NTLDR", 5) == 0) std::memcpy(sector + i, "CM", 2);
    }
}

void FAT16Processor::CopyBootTemplate(std::uint8_t* sector, int kind) const { CopyTemplate(sector, false, kind); }

void FAT32Processor::CopyBootTemplate(std::uint8_t* sector, int kind) const { CopyTemplate(sector, true, kind); }

}  // namespace resizer
