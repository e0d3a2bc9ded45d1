#include "diskaccess/disk_objects.h"

#include "diskaccess/da_param.h"
#include "diskaccess/front.h"

#include <cstdlib>

namespace DaProcessor {

namespace {

bool ok() { return da_get_value(DA_ERROR) == DA_OK; }

// Selects the holder with this identity; false (nothing selected) when the
// model has none.
bool select_identity(std::uint32_t identity) {
    if (identity < 2)  // 0 deselects, 1 names the holder under edit
        return false;
    da_command(DA_HOLDER, identity);
    return ok() && da_get_value(DA_PARTITION) != 0;
}

template <class T>
const T* same_class(const Processor::BrowserItem& other) {
    return dynamic_cast<const T*>(&other);
}

// The first partition of the view list whose value of `code` is `value`.
std::unique_ptr<DaHolder> find_partition_by(std::uint32_t code, da_value value) {
    da_command(DA_PARTITION, 0);
    for (;;) {
        da_command(DA_NEXT_VIEW_HOLDER, 0);
        if (da_get_value(DA_PARTITION) == 0)
            return nullptr;
        if (da_get_value(DA_IS_PARTITION) && da_get_value(code) == value)
            return CreateHolder();
    }
}

}  // namespace

// The holder is pushed after the disk and so put back before it: putting a
// disk back deselects the holder, putting a holder back selects its disk too.
// Nothing inside the frame is logged: the selections it makes and undoes
// would otherwise fill the command log and cut off what could be redone.
SettingsFrame::SettingsFrame() {
    da_command(DA_PUSH_SETTING, DA_SETTINGS_MARK);
    da_command(DA_PUSH_SETTING, DA_UNLOGGED);
    da_command(DA_UNLOGGED, 1);
    if (da_get_value(DA_IMAGE_COMPUTER))
        da_command(DA_PUSH_SETTING, DA_IMAGE_INDEX);
    da_command(DA_PUSH_SETTING, DA_COMPUTER);
    da_command(DA_PUSH_SETTING, DA_ENUM_DISK);
    da_command(DA_PUSH_SETTING, DA_PARTITION);
    da_command(DA_PUSH_SETTING, DA_DISK);
}

SettingsFrame::~SettingsFrame() { da_command(DA_POP_SETTING, DA_SETTINGS_MARK); }

bool DaHolder::GetPath(Processor::String& path) const {
    SettingsFrame frame;
    if (!Select())
        return false;
    auto* text = reinterpret_cast<char32_t*>(da_get_value(DA_OBJECT_PATH));
    if (!text)
        return false;
    path.remove();
    for (const char32_t* c = text; *c; ++c)
        path.append(static_cast<UChar32>(*c));
    std::free(text);
    return true;
}

// --- computers ---------------------------------------------------------------------------------

int DaComputer::Compare(const Processor::BrowserItem& other) const {
    const auto* o = same_class<DaComputer>(other);
    return o && o->GetKey() == GetKey() ? 1 : 0;
}

std::unique_ptr<Processor::BrowserItem> DaComputer::Clone() const { return std::make_unique<DaComputer>(*this); }

bool DaComputer::Select() const {
    da_command(DA_COMPUTER, computer_);
    const bool found = ok();
    da_command(DA_DISK, 0);
    da_command(DA_PARTITION, 0);
    return found;
}

// --- disks -------------------------------------------------------------------------------------

int DaDisk::Compare(const Processor::BrowserItem& other) const {
    const auto* o = same_class<DaDisk>(other);
    return o && o->GetKey() == GetKey() ? 1 : 0;
}

std::unique_ptr<Processor::BrowserItem> DaDisk::Clone() const { return std::make_unique<DaDisk>(*this); }

bool DaDisk::Select() const {
    da_command(DA_DISK, disk_);
    const bool found = disk_ != 0 && ok();
    da_command(DA_PARTITION, 0);
    return found;
}

// --- partitions --------------------------------------------------------------------------------

int DaPartition::Compare(const Processor::BrowserItem& other) const {
    const auto* o = same_class<DaPartition>(other);
    return o && o->GetKey() == GetKey() ? 1 : 0;
}

std::unique_ptr<Processor::BrowserItem> DaPartition::Clone() const { return std::make_unique<DaPartition>(*this); }

bool DaPartition::Select() const { return select_identity(identity_); }

da_value DaPartition::GetDisk() const {
    SettingsFrame frame;
    return Select() ? da_get_value(DA_DISK) : 0;
}

// --- other holders -----------------------------------------------------------------------------

// Found again by disk and first sector, so two of different disks are not
// the same object.
int DaAnything::Compare(const Processor::BrowserItem& other) const {
    const auto* o = same_class<DaAnything>(other);
    return o && o->GetFirstSector() == GetFirstSector() && o->GetDisk() == GetDisk() ? 1 : 0;
}

std::unique_ptr<Processor::BrowserItem> DaAnything::Clone() const { return std::make_unique<DaAnything>(*this); }

bool DaAnything::Select() const {
    da_command(DA_DISK, disk_);
    if (disk_ == 0 || !ok())
        return false;
    da_command(DA_ENUM_DISK, disk_);
    da_command(DA_PARTITION, 0);
    for (;;) {
        da_command(DA_NEXT_HOLDER, 0);
        if (da_get_value(DA_PARTITION) == 0)
            return false;
        // A partition may start where a table does; only the same kind counts.
        if (da_get_value(DA_FIRST_SECTOR) == first_ && !da_get_value(DA_IS_PARTITION) &&
            da_get_value(DA_IS_FREE_SPACE) == (free_space_ == 1 ? 1u : 0u))
            return true;
    }
}

// --- factories ---------------------------------------------------------------------------------

std::unique_ptr<DaHolder> CreateHolder() {
    if (da_get_value(DA_PARTITION) != 0) {
        if (da_get_value(DA_IS_PARTITION))
            return std::make_unique<DaPartition>(static_cast<std::uint32_t>(da_get_value(DA_HOLDER)));
        const auto computer = static_cast<std::uint32_t>(da_get_value(DA_COMPUTER));
        const da_value disk = da_get_value(DA_EDIT_DISK);
        const da_sector first = da_get_value(DA_FIRST_SECTOR);
        // 1 free space, 0 a table, 2 an area behind a table that could not be read.
        const std::uint32_t free_space = da_get_value(DA_IS_FREE_SPACE) ? 1 : da_get_value(DA_IS_TABLE) ? 0 : 2;
        return std::make_unique<DaAnything>(computer, disk, first, free_space);
    }
    if (const da_value disk = da_get_value(DA_DISK); disk != 0)
        return std::make_unique<DaDisk>(static_cast<std::uint32_t>(da_get_value(DA_COMPUTER)), disk);
    if (const auto computer = static_cast<std::uint32_t>(da_get_value(DA_COMPUTER)); computer != 0)
        return std::make_unique<DaComputer>(computer);
    return nullptr;
}

std::unique_ptr<DaHolder> CreateComputerHolder(std::uint32_t computer) {
    SettingsFrame frame;
    da_command(DA_COMPUTER, computer);
    if (!ok())
        return nullptr;
    da_command(DA_DISK, 0);
    da_command(DA_PARTITION, 0);
    return CreateHolder();
}

std::unique_ptr<DaHolder> CreateDiskHolder(da_value disk) {
    SettingsFrame frame;
    da_command(DA_DISK, disk);
    if (disk == 0 || !ok())
        return nullptr;
    da_command(DA_PARTITION, 0);
    return CreateHolder();
}

std::unique_ptr<DaHolder> CreateLetterHolder(char16_t letter) {
    if (letter >= u'a' && letter <= u'z')
        letter = static_cast<char16_t>(letter - u'a' + u'A');
    if (letter < u'A' || letter > u'Z')
        return nullptr;  // holders without a letter read 0
    SettingsFrame frame;
    return find_partition_by(DA_LETTER, letter);
}

std::unique_ptr<DaHolder> CreateLetterTextHolder(const char16_t* text) {
    if (!text)
        return nullptr;
    SettingsFrame frame;
    da_command(DA_HOLDER_BY_LETTER, reinterpret_cast<da_value>(text));
    if (da_get_value(DA_PARTITION) == 0)
        return nullptr;
    return CreateHolder();
}

std::unique_ptr<DaHolder> CreatePathHolder(const char32_t* path) {
    if (!path)
        return nullptr;
    SettingsFrame frame;
    da_command(DA_DISK, 0);
    da_command(DA_PARTITION, 0);
    da_command(DA_OBJECT_PATH, reinterpret_cast<da_value>(path));
    if (!ok())
        return nullptr;
    return CreateHolder();
}

}  // namespace DaProcessor
