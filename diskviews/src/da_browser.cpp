// The disk browser: its life, the items it builds, its shared kind colours
// and icons, and its answers for items.
#include "diskviews/da_browser.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <iterator>
#include <string>

#include "appframe/quorvel_app.h"
#include "diskviews/da_browser_codes.h"
#include "diskaccess/front.h"
#include "toolkit/builtin_pictures.h"
#include "toolkit/icon.h"
#include "toolkit/message_types.h"
#include "toolkit/registry.h"

namespace {

const FXMapEntry FXQDaBrowserMap[] = {
    fxMapRow(SEL_CHANGED, 0, &FXQDaBrowser::onItemChanged),
};

// The process-wide state of the disk browsers; GUI thread only.
uint32_t da_browser_instances = 0;
// Work of the disk library on a worker. Counted on the GUI thread, read
// also by GUI code that a worker runs under the GUI lock.
std::atomic<int32_t> da_browser_model_work{0};
// Shared by the browsers of the process and filled on demand by getTypeIcon. A slot stays null
// until its picture is first asked for, and the last counted browser empties the array.
std::array<FXIcon*, FXQDaBrowser::kIconCount> da_browser_icons{};

struct KindColorSetting {
    const char16_t* key;
    FXColor fallback;
};

const KindColorSetting kKindColorSettings[FXQDaBrowser::COLOR_COUNT] = {
    {u"COLOR_PRIMARY", 0xFF00CCFFu},     {u"COLOR_LOGICAL", 0xFFCC6666u}, {u"COLOR_UNALLOC", 0xFF33CC66u},
    {u"COLOR_UNSUPPORTED", 0xFF666666u}, {u"COLOR_VOLUME", 0xFF3366CCu},
};

// A colour word: decimal, 0x hexadecimal or (leading 0) octal, up to
// 0xFFFFFFFF; a negative decimal is the same 32 bits. Anything else keeps
// the default.
FXColor da_browser_color_value(const char16_t* text, FXColor fallback) {
    if (!text) return fallback;
    std::string narrow;
    for (const char16_t* p = text; *p; ++p) {
        // Checked before the narrowing cast, which would keep only the low byte: U+0130 would
        // otherwise pass as the digit 0 (0x30).
        if (*p > 0x7F) return fallback;
        narrow.push_back(static_cast<char>(*p));
    }
    // Trailing blanks have to go because the parsers stop at them, and a stop before the end of
    // the text counts as an error below. Text of blanks alone keeps the default.
    const size_t begin = narrow.find_first_not_of(" \t");
    const size_t end = narrow.find_last_not_of(" \t");
    if (begin == std::string::npos) return fallback;
    narrow = narrow.substr(begin, end - begin + 1);
    // The conversion functions set errno on overflow but do not clear it on success, so a stale
    // value would reject a good number.
    errno = 0;
    char* stop = nullptr;
    // Negative numbers take the signed parser: -1 becomes 0xFFFFFFFF and the lowest accepted
    // value, -0x80000000, becomes 0x80000000. The unsigned parser would wrap -1 to a 64-bit value
    // that fails the range test. A lone minus sign converts nothing, leaves stop on the sign and
    // keeps the default.
    if (narrow[0] == '-') {
        const long long value = std::strtoll(narrow.c_str(), &stop, 0);
        if (errno || *stop || value < -0x80000000LL) return fallback;
        return static_cast<FXColor>(static_cast<uint32_t>(value));
    }
    const unsigned long long value = std::strtoull(narrow.c_str(), &stop, 0);
    if (errno || *stop || value > 0xFFFFFFFFull) return fallback;
    return static_cast<FXColor>(value);
}

void da_browser_read_colors(FXQuorvelApp* owner) {
    FXSettings* settings = owner ? owner->getRegistry() : nullptr;
    for (uint32_t i = 0; i < FXQDaBrowser::COLOR_COUNT; ++i) {
        const KindColorSetting& setting = kKindColorSettings[i];
        // Without an owner or its registry the text is null, which da_browser_color_value answers
        // with the fallback.
        const char16_t* text =
            settings ? settings->readStringEntry(FXWString(u"SETTINGS"), FXWString(setting.key), nullptr) : nullptr;
        FXQDaBrowser::kindColors[i] = da_browser_color_value(text, setting.fallback);
    }
}

// The built-in picture of an icon index: eleven groups of three sizes.
const char* const kIconGroupNames[] = {
    "computer", "disk",   "primary", "primary_active", "primary_hidden", "logical",
    "logical_hidden", "free", "extended", "reserved_bc", "mark",
};

// The quotient by 3 picks the group and the remainder the size: index 4 is group 1, size 1, so
// "disk_item_disk_32.png". There is no range check here; getTypeIcon rejects indexes from
// kIconCount up before calling.
std::string da_browser_icon_name(uint32_t index) {
    static const char* const sizes[] = {"16", "32", "48"};
    return std::string("disk_item_") + kIconGroupNames[index / 3] + "_" + sizes[index % 3] + ".png";
}

}  // namespace

FX_CLASS_RECORD(FXQDaBrowser, FXQBrowser, FXQDaBrowserMap, std::size(FXQDaBrowserMap))

FXColor FXQDaBrowser::kindColors[FXQDaBrowser::COLOR_COUNT] = {0xFF00CCFFu, 0xFFCC6666u, 0xFF33CC66u, 0xFF666666u,
                                                              0xFF3366CCu};

FXQDaBrowser::FXQDaBrowser() = default;

// Only this constructor counts the instance; counted_ keeps the destructor of a
// default-constructed browser from lowering a count it never raised. The root item captures
// whichever computer is current in the library at this moment. Colours are read only when the
// count leaves 0, so a later browser does not overwrite what setKindColor changed meanwhile.
FXQDaBrowser::FXQDaBrowser(FXQuorvelApp* owner, FXObject* target, uint32_t id) : FXQBrowser(owner) {
    setTarget(target, id);
    rootItem = std::make_unique<FXQDaComputer>(nullptr);
    openedItem.reset(rootItem->clone());
    counted_ = true;
    if (da_browser_instances++ == 0) da_browser_read_colors(owner);
}

FXQDaBrowser::~FXQDaBrowser() {
    if (!counted_) return;
    if (--da_browser_instances != 0) return;
    // The icons go with the last counted browser, through its owner. Clearing each slot matters
    // because a browser created later tests it to decide whether to build the picture again.
    for (FXIcon*& icon : da_browser_icons) {
        if (icon && owner) owner->deleteImage(icon);
        icon = nullptr;
    }
}

uint32_t FXQDaBrowser::instances() { return da_browser_instances; }

void FXQDaBrowser::beginModelWork() { da_browser_model_work.fetch_add(1); }

void FXQDaBrowser::endModelWork() {
    // An end without a matching begin is ignored, so the count cannot drop below 0 and make later
    // work look idle.
    if (da_browser_model_work.load() <= 0) return;
    // fetch_sub returns the count before the subtraction, so 1 means this was the last open piece
    // of work. With nested work, going from 2 to 1 resumes nothing.
    if (da_browser_model_work.fetch_sub(1) == 1) FXQBrowser::resumeAllDeliveries();
}

bool FXQDaBrowser::modelBusy() { return da_browser_model_work.load() > 0; }

bool FXQDaBrowser::isBusy() { return modelBusy(); }

// ---- items

std::unique_ptr<FXQDaBrowserItem> FXQDaBrowser::makeItem(da_value computer, da_value disk, da_value holder) {
    // Item constructors read whatever is current in the library, so each level is selected just
    // before its item is built. The result is as deep as the handles given: no disk yields the
    // computer, no holder the disk, and no computer yields null. The parent items can be locals
    // because the item base class clones its parent.
    if (!computer) return nullptr;
    // Saves the library's selection and restores it when the function returns, whichever return is
    // taken.
    disktools::BrowserFrame frame({});
    da_command(DA_COMPUTER, computer);
    FXQDaComputer computer_item(nullptr);
    if (!disk) return std::make_unique<FXQDaComputer>(computer_item);
    da_command(DA_DISK, disk);
    FXQDaDisk disk_item(&computer_item);
    if (!holder) return std::make_unique<FXQDaDisk>(disk_item);
    da_command(DA_PARTITION, holder);
    if (da_get_value(disktools::BROWSER_IS_EXTENDED)) return std::make_unique<FXQDaExtended>(&disk_item);
    return std::make_unique<FXQDaHolder>(&disk_item);
}

std::unique_ptr<FXQDaBrowserItem> FXQDaBrowser::makeCurrentItem() {
    // The three handles are read as arguments, before makeItem starts moving the selection.
    return makeItem(da_get_value(DA_COMPUTER), da_get_value(DA_DISK), da_get_value(DA_PARTITION));
}

// ---- state

bool FXQDaBrowser::isEnabled(const FXQBrowserItem* item) { return !getList(LIST_DISABLED).contains(item); }

bool FXQDaBrowser::isListed(const FXQBrowserItem* item) { return !getList(LIST_HIDDEN).contains(item); }

void FXQDaBrowser::invalidate(uint32_t flags) {
    // The cached data of the current item is dropped before the base class spreads the
    // invalidation, so that a redraw it causes finds nothing stale to show.
    if ((flags & BROWSER_CURRENT_RELOAD) && currentItem)
        if (auto* current = dynamic_cast<FXQDaBrowserItem*>(currentItem.get())) current->unload();
    FXQBrowser::invalidate(flags);
}

long FXQDaBrowser::onItemChanged(FXObject*, FXSelector, void* data) {
    const auto* item = static_cast<const FXQBrowserItem*>(data);
    if (!item) return 1;
    const auto* current = dynamic_cast<const FXQDaBrowserItem*>(getCurrentItem());
    const auto* changed = dynamic_cast<const FXQDaBrowserItem*>(item);
    // Stops here when the reported item stands for the object that is already current, even if it
    // is a different instance; the current item and the selection list are then left alone.
    if (current && changed && changed->relationTo(current) == FXQBrowserItem::RELATION_SAME) return 1;
    setCurrentItem(item, true);
    if (getSelectMode() & (SELECT_RECORDED | SELECT_EXTENDED)) markItem(LIST_SELECTED, item, true, true);
    return 1;
}

// ---- texts and iterators

// getText and getStatusText: da_item_texts.cpp.

std::unique_ptr<FXQBrowserIterator> FXQDaBrowser::makeIterator(const FXQBrowserItem* item, const registry* entries,
                                                               uint32_t) {
    // A null item means the root, so its children are enumerated.
    return std::make_unique<FXQDaBrowserIterator>(this, item ? item : rootItem.get(), entries);
}

std::unique_ptr<FXQBrowserIterator> FXQDaBrowser::newChildIterator(const FXQBrowserItem* item) {
    return makeIterator(item, &subBrowsers, 0);
}

// ---- colours

FXColor FXQDaBrowser::getKindColor(const FXQBrowserItem* item) {
    // Kinds without a case of their own, disks and the extended partition among them, share the
    // unsupported colour, as does a null item.
    switch (item ? item->getKind() : 0) {
    case FXQDaBrowserItem::KIND_PRIMARY: return kindColors[COLOR_PRIMARY];
    case FXQDaBrowserItem::KIND_LOGICAL: return kindColors[COLOR_LOGICAL];
    case FXQDaBrowserItem::KIND_FREE_USABLE: return kindColors[COLOR_UNALLOCATED];
    case FXQDaBrowserItem::KIND_VOLUME: return kindColors[COLOR_VOLUME];
    default: return kindColors[COLOR_UNSUPPORTED];
    }
}

void FXQDaBrowser::setKindColor(uint32_t index, FXColor color) {
    // An unchanged colour returns early to spare the redraw. The colours are static, so a real
    // change has to invalidate all browsers and not just this one.
    if (index >= COLOR_COUNT || kindColors[index] == color) return;
    kindColors[index] = color;
    FXQBrowser::invalidateAll(BROWSER_DISPLAY_CHANGED);
}

// ---- icons

uint32_t FXQDaBrowser::iconGroup(const FXQBrowserItem* item) {
    const auto* da = dynamic_cast<const FXQDaBrowserItem*>(item);
    if (!da) return ICON_COMPUTER;
    const uint32_t kind = da->getKind();
    if (da->isDiskKind()) return ICON_DISK;
    if (kind == FXQDaBrowserItem::KIND_EXTENDED) return ICON_EXTENDED;
    if (!da->isHolderKind()) return ICON_COMPUTER;
    // The flags and the type come with the load; the load caches them in
    // the item and changes nothing the item stands for.
    auto* holder = dynamic_cast<FXQDaHolder*>(const_cast<FXQDaBrowserItem*>(da));
    // Needed before the flags and the partition type are read below; on an unloaded holder the
    // hidden, active and 0xBC tests would work on values not yet fetched.
    if (holder && !holder->isLoaded()) holder->load();
    const uint32_t flags = da->getFlags();
    const bool hidden = (flags & FXQDaBrowserItem::FLAG_HIDDEN) != 0;
    if (kind == FXQDaBrowserItem::KIND_FREE_USABLE) return ICON_FREE_USABLE;
    // The order of these tests sets the precedence: usable free space first, then type 0xBC, then
    // primary or other. A hidden primary of type 0xBC therefore shows the 0xBC icon.
    if (holder && holder->partitionType() == 0xBC) return ICON_TYPE_BC;
    if (kind == FXQDaBrowserItem::KIND_PRIMARY) {
        // Hidden wins over active, so a partition with both flags gets the hidden icon.
        if (hidden) return ICON_PRIMARY_HIDDEN;
        return (flags & FXQDaBrowserItem::FLAG_ACTIVE) ? ICON_PRIMARY_ACTIVE : ICON_PRIMARY;
    }
    return hidden ? ICON_OTHER_HIDDEN : ICON_OTHER;
}

FXIcon* FXQDaBrowser::getTypeIcon(uint32_t index, uint32_t options) {
    if (index >= kIconCount) return nullptr;
    FXIcon*& icon = da_browser_icons[index];
    // A cached icon is returned whatever options are passed, so the options of the first call for
    // an index decide how it is made. Without an owner nothing can be created and the empty slot
    // is returned.
    if (icon || !owner) return icon;
    const FXBuiltinPicture* picture = fxbuiltinpicture(da_browser_icon_name(index).c_str());
    // An unknown picture leaves the slot null, so the next call looks it up again.
    if (!picture) return nullptr;
    icon = owner->createPNGIcon(picture->data, picture->size, options, 0xFF000000u);
    return icon;
}

FXIcon* FXQDaBrowser::getIcon(const FXQBrowserItem* item, uint32_t size) {
    if (size > 2) return nullptr;
    // The group value is the index of its smallest picture; adding a size of 0, 1 or 2 reaches the
    // 16, 32 or 48 pixel one.
    return getTypeIcon(iconGroup(item) + size, kIconOptions);
}

FXIcon* FXQDaBrowser::getBigIcon(const FXQBrowserItem* item, uint32_t size) { return getIcon(item, size); }

uint32_t FXQDaBrowser::hasOverlayIcon(const FXQBrowserItem* item) {
    auto* holder = dynamic_cast<FXQDaHolder*>(const_cast<FXQBrowserItem*>(item));
    // A null item or one that is not a holder fails the cast and has no overlay. Holders of a kind
    // below KIND_PRIMARY are turned away before the load.
    if (!holder || holder->getKind() < FXQDaBrowserItem::KIND_PRIMARY) return 0;
    if (!holder->isLoaded()) holder->load();
    return holder->mark() != 0 ? 1 : 0;
}

FXIcon* FXQDaBrowser::getOverlayIcon(const FXQBrowserItem* item, uint32_t, uint32_t size) {
    // The overlay is one shared mark picture, so the overlay number is ignored.
    if (size > 2 || !hasOverlayIcon(item)) return nullptr;
    return getTypeIcon(ICON_MARK + size, kOverlayOptions);
}
