/*
 * Asks the disk layer whether a partition or a device is in use, and words the finding as a
 * message for a refused write. The volume handler's link calls volume_write_use outside its lock,
 * then passes the result to its VolumeWriteCheck, whose RefusalText puts it into words on request.
 * A result that tests false lets the writes go on.
 */
#include "volume_use.h"

#include <unicode/unistr.h>

#include "diskaccess/disk.h"
#include "filesys/mount/mount_platform.h"
#include "runtime/message_catalogue.h"

namespace {

icu::UnicodeString use_part(const std::string& text) { return icu::UnicodeString::fromUTF8(text); }

// A look that could not see every program's files finds no device in use,
// yet the refusal must say which one it could not tell about.
da_device_use naming(da_device_use use, const std::string& device)
{
    // A device already named in the finding is kept, and a result that tests false passes through
    // unchanged.
    if (use && use.device.empty())
        use.device = device;
    return use;
}

}  // namespace

da_device_use volume_write_use(const stddisk* disk, da_sector first, da_sector count)
{
    // No disk counts as no use, so the caller's test clears the write.
    if (disk == nullptr)
        return {};
    mount_platform().Looking(disk->device_path);
    if (da_device_use_looks())
        return naming(da_disk_use(disk, first, count), disk->device_path);
    // Built anew on each call, so findings of an earlier look are not reused here.
    const da_device_use_snapshot own(da_device_use_sources::from_environment());
    return naming(own.find(disk, first, count), disk->device_path);
}

da_device_use device_write_use(const std::string& device)
{
    mount_platform().Looking(device);
    return naming(da_find_device_use(device, 0, 0, da_device_use_sources::from_environment()), device);
}

std::string volume_use_text(const da_device_use& use)
{
    const icu::UnicodeString device = use_part(use.device);
    icu::UnicodeString text;
    switch (use.kind) {
    case da_device_use::mounted:
        text = Processor::format_message_text(1714, device, use_part(use.where), use_part(use.fs_type));
        break;
    case da_device_use::swap: text = Processor::format_message_text(1715, device); break;
    case da_device_use::held: text = Processor::format_message_text(1716, device, use_part(use.where)); break;
    case da_device_use::open:
        text = Processor::format_message_text(1717, device, use_part(use.where), use_part(std::to_string(use.pid)));
        break;
    case da_device_use::unknown:
        text = use.where.empty() ? Processor::format_message_text(1718, device)
                                 : Processor::format_message_text(1283, device, use_part(use.where));
        break;
    // No use gives an empty text, not a message.
    case da_device_use::none: return {};
    }
    std::string out;
    text.toUTF8String(out);
    return out;
}

std::string VolumeWriteCheck::RefusalText() const
{
    // Once given up, only the device of refusal_ still counts, not its kind or place.
    if (!gave_up_)
        return volume_use_text(refusal_);
    std::string out;
    Processor::format_message_text(1372, use_part(refusal_.device)).toUTF8String(out);
    return out;
}
