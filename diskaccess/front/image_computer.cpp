/*
 * Shows the contents of an image as a computer with disks and partitions. The builder walks the
 * image's items in order: a section item sets the section for the disks after it, and a partition
 * item goes to the disk read last. Each partition owns its analysis entry, which is not in the
 * shared cache and points back to the partition so that the image does the analysing. The computer
 * owns the image, and partitions reach it through their disk and computer. Sectors are read
 * through a plain twin disk, made on first demand.
 */
#include "front/image_computer.h"

#include "diskaccess/holder_chain.h"
#include "front/fs_info.h"
#include "resizer/errors.h"
#include "runtime/le_bytes.h"
#include "tables/holder_list.h"
#include "tables/table_walker.h"

#include <cstring>

// --- the computer ------------------------------------------------------------------------------

archive_computer::archive_computer(std::unique_ptr<da_image_object> image, resizer::CancelFlag cancel)
    : image_(std::move(image)) {
    // Runs after image_ is set, since the builder fetches the image through the computer. Without
    // an image the computer stays empty.
    da_build_image_computer(this, cancel);
}

archive_computer::~archive_computer() {
    // The disks and partitions ask nothing of the image any more once it goes.
    for (stddisk* d = disks.first; d; d = d->next)
        da_release_holder_list(d->holders);
    // The disks sit in the base class and still exist here, so the image is let go only after
    // their partition lists have been released.
    image_.reset();
}

void da_build_image_computer(archive_computer* computer, resizer::CancelFlag cancel) {
    da_image_object* image = computer ? computer->image() : nullptr;
    if (!image)
        return;
    // Holds the item index of the latest section, not a running number; 0 until one is met.
    std::int32_t section = 0;
    archive_disk* current = nullptr;
    const std::uint32_t count = image->item_count();
    for (std::uint32_t i = 0; i < count; ++i) {
        switch (image->item_kind(i)) {
        case IMAGE_ITEM_SECTION: section = static_cast<std::int32_t>(i); break;
        case IMAGE_ITEM_DISK: {
            auto* d = new archive_disk(computer, image, i, section, true);
            // Ascending disk numbers; equal numbers keep their item order.
            stddisk* after = computer->disks.last;
            // Searches from the end: with disks 1 and 3 present, disk 2 stops at 1 and lands
            // between them. An equal number stops the walk at once, and null means that the new
            // disk has the lowest number.
            while (after && after->disk_number() > d->disk_number())
                after = after->prev;
            computer->disks.insert_after(after, d);
            // The disk read last, wherever the sort put it.
            current = d;
            break;
        }
        case IMAGE_ITEM_PARTITION: {
            // Partitions that come before any disk item share one undescribed disk, which takes no
            // data from the image.
            if (!current) {
                current = new archive_disk(computer, image, 0, section, false);
                computer->disks.push_back(current);
            }
            auto* h = new archive_holder(current, image, i, cancel);
            // The disk's list takes ownership first; the insertion then works with the pointer it
            // hands back.
            holder_list_insert(current, holder_list_keep(current->holders, owned_holder(h)));
            break;
        }
        default: break;
        }
    }
    // With several sections, the computer carries the last one.
    computer->section_index = section;
}

// --- disks -------------------------------------------------------------------------------------

archive_disk::archive_disk(archive_computer* owner, da_image_object* image, std::uint32_t item, std::int32_t in_section,
                           bool is_described)
    : item_index(item), section(in_section), described(is_described), image_(image) {
    computer = owner;
    valid = true;
    // An undescribed disk, or one whose description fails below, still counts as valid and keeps
    // the base class's geometry.
    if (!described || !image)
        return;
    da_disk_description d{};
    if (image->describe_disk(item, d) != 0)
        return;
    const std::uint8_t* p = d.data();
    number_ = Processor::Get32(p);
    last_sector = Processor::Get32(p + 4);
    // The low byte is the sectors per track and the next one the highest head: 0xFE3F gives 63 and
    // 254.
    const std::uint32_t geometry = Processor::Get32(p + 8);
    sectors_per_track = static_cast<std::uint8_t>(geometry);
    highest_head = static_cast<std::uint8_t>(geometry >> 8);
    highest_cylinder = Processor::Get32(p + 12);
    // A size that set_sector_size refuses is replaced by 512.
    if (!set_sector_size(this, Processor::Get32(p + 16)))
        set_sector_size(this, 512);
    if (p[20]) {
        has_bios_number = true;
        bios_number = p[21];
    }
    location.kind = Processor::Get32(p + 24);
    location.host = Processor::Get32(p + 28);
    location.bus = Processor::Get32(p + 32);
    location.target = Processor::Get32(p + 36);
    // At most 63 bytes: the record need not hold its terminator.
    model_text.assign(reinterpret_cast<const char*>(p + 40), strnlen(reinterpret_cast<const char*>(p + 40), 63));
    has_tables_ = Processor::Get32(p + 104) != 0;
}

archive_disk::~archive_disk() {
    // The tables go while the twin is still whole; the member itself is destroyed after this body.
    if (twin_)
        twin_->drop_tables();
}

bool archive_disk::raw_op(int code, da_sector, void*, da_sector count, da_sector* done) {
    // Rereading the table succeeds with nothing to do. Every other operation fails with 0 sectors
    // done, so sector access has to go through plain_twin.
    if (code == DISK_OP_REREAD_TABLE) {
        if (done)
            *done = count;
        return true;
    }
    if (done)
        *done = 0;
    return false;
}

arc_pln_disk* archive_disk::plain_twin() {
    if (twin_made_ || !described || !image_)
        return twin_.get();
    // Set before the attempt, so an image without a sector source is asked once and later calls
    // return null straight away.
    twin_made_ = true;
    std::unique_ptr<smart_op_disk> source = image_->sector_source(item_index);
    if (!source)
        return nullptr;
    twin_ = std::make_unique<arc_pln_disk>(std::move(source));
    ptable_walker walker;
    ptable_walker_init(&walker, twin_.get(), WALK_EXISTING | WALK_NO_IDENTITY, nullptr);
    // The conditions do the work: visit a table, then step to the next, until a visit returns
    // nonzero or no step is left. The twin is returned however the walk ends.
    while (!ptable_walker_visit(&walker) && ptable_walker_next(&walker)) {
    }
    return twin_.get();
}

arc_pln_disk::arc_pln_disk(std::unique_ptr<smart_op_disk> source) : source_(std::move(source)) {
    last_sector = source_->last_sector;
    sectors_per_track = source_->sectors_per_track;
    highest_head = source_->highest_head;
    highest_cylinder = source_->highest_cylinder;
    // The same fallback to 512 as for the described disk.
    if (!set_sector_size(this, source_->sector_size))
        set_sector_size(this, 512);
    set_edd_used(1);
    valid = true;
}

bool arc_pln_disk::raw_op(int code, da_sector first, void* buffer, da_sector count, da_sector* done) {
    if (done)
        *done = count;
    if (!source_)
        return false;
    return source_->op(code, first, buffer, count, done);
}

// --- partitions --------------------------------------------------------------------------------

archive_holder::archive_holder(archive_disk* on, da_image_object* image, std::uint32_t item,
                               resizer::CancelFlag cancel)
    : partition_holder(on, 0, 0, 4, nullptr, next_even_identity()), item_index(item) {
    // Without an image the partition has no entry and no record, and its range stays 0.
    if (!image)
        return;
    entry_ = std::make_unique<da_fs_info>();
    // Sends da_fs_info_analyse to the image instead of the resizer.
    entry_->image_holder = this;
    auto record = std::make_unique<virt_fs>();
    record->entry = entry_.get();
    image_error = image->describe_partition(item, entry_.get(), description_);
    entry_->params.cancelFlag = cancel;
    // On failure the range stays 0 and image_error keeps the code, but the record is still
    // attached below.
    if (image_error == 0) {
        first = entry_->params.start;
        count = entry_->params.partitionSize;
        // Letters are single bytes at offsets 9 to 16, one for each scheme.
        for (std::uint32_t scheme = 0; scheme < 8; ++scheme)
            set_letter_in_scheme(scheme, description_[9 + scheme], 0);
        // Numbers are 32-bit values at offsets 20, 24 and 28.
        for (std::uint32_t scheme = 0; scheme < 3; ++scheme)
            set_number(scheme, Processor::Get32(description_.data() + 20 + 4 * scheme));
    }
    // Must follow describe_partition, because it copies the parameters filled in there.
    record->adopt();
    record->extent_size = count;
    set_user_data(std::move(record));
}

archive_holder::~archive_holder() {
    if (in_list && disk)
        holder_list_unlink(disk, this);
    // The record points at the entry, so it goes first; left to the base class, it would outlive
    // the entry.
    set_user_data(nullptr);
    entry_.reset();
}

// A set letter_byte_ answers for every scheme and hides the letters from the description.
std::uint8_t archive_holder::letter_in_scheme(std::uint32_t scheme) const {
    return letter_byte_ ? letter_byte_ : partition_holder::letter_in_scheme(scheme);
}

std::uint32_t archive_holder::description_hidden() const { return Processor::Get32(description_.data() + 4); }

// --- queries -----------------------------------------------------------------------------------

archive_computer* da_as_image_computer(da_computer* c) { return dynamic_cast<archive_computer*>(c); }

// Image disks can have section 0, so only -1 means that the disk is not from an image.
std::int32_t da_disk_image_index(const stddisk* d) {
    const auto* image = dynamic_cast<const archive_disk*>(d);
    return image ? image->section : -1;
}

std::int32_t da_computer_image_index(da_computer* c) {
    const archive_computer* image = da_as_image_computer(c);
    return image ? image->section_index : -1;
}

void da_image_computers_commit_over() {
    for (da_computer* c = da_computers().first; c; c = c->next)
        if (archive_computer* image = da_as_image_computer(c); image && image->image())
            image->image()->commit_over();
}
archive_disk* da_as_image_disk(stddisk* d) { return dynamic_cast<archive_disk*>(d); }
archive_holder* da_as_image_holder(holder* h) { return dynamic_cast<archive_holder*>(h); }

// Null when the partition, its disk or an image computer is absent along the way.
da_image_object* da_image_of(const archive_holder* partition) {
    archive_computer* c = partition && partition->disk ? da_as_image_computer(partition->disk->computer) : nullptr;
    return c ? c->image() : nullptr;
}

const resizer::MessageRecord* da_image_restore(archive_holder* partition, resizer::PartitionParameters& target,
                                               const resizer::PartitionOptions& options, std::uint8_t* modified) {
    da_image_object* image = da_image_of(partition);
    // Without an image, neither the target nor `modified` is touched.
    if (!image)
        return resizer::msg::ResizeImpossible;
    return image->restore(partition->item_index, target, options, modified);
}
