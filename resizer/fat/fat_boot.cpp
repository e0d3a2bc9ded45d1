// Boot sectors of FAT volumes: which loader a boot code starts, the
// templates a new system area is filled from, and the non-bootable sector.
#include <array>
#include <cstring>

#include "fat_boot.h"
#include "fat_bytes.h"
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

// The non-bootable sector. Its jump (E9 AB 01) lands on the code at 0x1AE:
//
//   1AE  31 C0        xor  ax, ax
//   1B0  8E D0        mov  ss, ax          ; the next move is not interrupted
//   1B2  BC 00 7C     mov  sp, 7C00h
//   1B5  8E D8        mov  ds, ax
//   1B7  FB           sti
//   1B8  FC           cld
//   1B9  BE D9 7D     mov  si, 7DD9h       ; the text after the file name
//   1BC  AC           next: lodsb
//   1BD  08 C0        or   al, al
//   1BF  74 08        jz   wait
//   1C1  B4 0E        mov  ah, 0Eh         ; teletype output
//   1C3  B7 00        mov  bh, 0
//   1C5  CD 10        int  10h
//   1C7  EB F3        jmp  next
//   1C9  98           wait: cbw            ; al = 0, so ax = 0: read a key
//   1CA  CD 16        int  16h
//   1CC  CD 19        int  19h             ; restart the boot
//   1CE  "STRTMGR SYS", then CR, the message, BEL and 0 from 1D9.
constexpr std::uint8_t kNonBootableCode[] = {
    0x31, 0xC0, 0x8E, 0xD0, 0xBC, 0x00, 0x7C, 0x8E, 0xD8, 0xFB, 0xFC, 0xBE, 0xD9, 0x7D, 0xAC, 0x08,
    0xC0, 0x74, 0x08, 0xB4, 0x0E, 0xB7, 0x00, 0xCD, 0x10, 0xEB, 0xF3, 0x98, 0xCD, 0x16, 0xCD, 0x19,
};
static_assert(sizeof kNonBootableCode == 0x1CE - 0x1AE);

constexpr char kNonBootableMessage[] = "\rNon-system disk, press any key...\a";
static_assert(0x1D9 + sizeof kNonBootableMessage <= 510);

std::array<std::uint8_t, 512> MakeNonBootableSector() {
    std::array<std::uint8_t, 512> s{};
    s[0] = 0xE9;
    s[1] = 0xAB;
    s[2] = 0x01;
    std::memcpy(&s[3], "STRTMGR0", 8);
    std::memcpy(&s[0x1AE], kNonBootableCode, sizeof kNonBootableCode);
    std::memcpy(&s[0x1CE], "STRTMGR SYS", 11);
    std::memcpy(&s[0x1D9], kNonBootableMessage, sizeof kNonBootableMessage);  // with its 0
    s[510] = 0x55;
    s[511] = 0xAA;
    return s;
}

const std::array<std::uint8_t, 512> kNonBootable = MakeNonBootableSector();

// The boot code of the loaders has not been written yet: until it is, every
// kind but 0 is unknown to the writers.
const BootTemplate kNoTemplate{nullptr, nullptr};

}  // namespace

int DetectLoader(const std::uint8_t* code, std::size_t length) {
    for (const LoaderText& t : kLoaderTexts) {
        if (FindBytes(code, length, reinterpret_cast<const std::uint8_t*>(t.text), std::strlen(t.text)) != nullptr)
            return t.kind;
    }
    return kLoaderNone;
}

const std::uint8_t* NonBootableSector() { return kNonBootable.data(); }

const BootTemplate& FindBootTemplate(bool fat32, int kind) {
    (void)fat32;
    (void)kind;
    return kNoTemplate;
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
