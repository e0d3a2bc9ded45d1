// The file browser's texts, order, filters, visible kinds and file types.
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "runtime/message_catalogue.h"
#include "toolkit/file_match.h"
#include "toolkit/message_types.h"
#include "views/file_browser.h"

namespace {

constexpr size_t kLabelCapacity = 129;  // 128 characters and the end

// The texts of the catalogue by kind: display text (0 for the name) and
// type text (0 for none).
struct KindTexts {
    int display;
    int type;
};

// A display text of 0 keeps the item's name and a type text of 0 leaves the type empty. Kinds not
// listed, 16 among them, get the default type text. For ft_regular the type found here is not
// used, as loadDetails() builds it from the extension.
KindTexts kind_texts(int32_t kind) {
    using Processor::message_number;
    switch (kind) {
    case 1: return {0, message_number(535)};
    case 2: return {0, message_number(530)};
    case 3: return {0, message_number(541)};
    case 4: return {0, message_number(558)};
    case 5: return {0, message_number(559)};
    case 6: return {0, message_number(557)};
    case 7: return {0, message_number(537)};
    case 8: return {message_number(544), message_number(545)};
    case 9: return {message_number(555), message_number(556)};
    case 10: return {0, message_number(543)};
    case 11: return {0, message_number(554)};
    case 12: return {message_number(532), message_number(533)};
    case 13: return {message_number(532), message_number(534)};
    case 14: return {message_number(561), message_number(562)};
    case 15: return {0, message_number(552)};
    case 17: return {message_number(1049), 0};
    case 18: return {message_number(548), 0};
    case 19: return {0, message_number(550)};
    case 20: return {0, message_number(547)};
    case 21: return {0, message_number(549)};
    default: return {0, message_number(563)};
    }
}

FXWString title_cased(const FXWString& text) {
    FXWString out(text);
    out.toTitle(nullptr);
    return out;
}

FXWString upper_cased(const FXWString& text) {
    FXWString out(text);
    out.toUpper();
    return out;
}

// Drives come first, then directories and the kinds above ft_drive, then the rest, plain files
// among them. The lower group sorts first in compareItems().
int32_t sort_group(int32_t kind) {
    if (kind >= ft_floppy && kind <= ft_drive) return 0;
    if (kind == ft_directory || kind > ft_drive) return 1;
    return 2;
}

constexpr int32_t sign_of(int32_t value) { return value < 0 ? -1 : value > 0 ? 1 : 0; }

}  // namespace

FXWString FXQFileBrowser::labelOf(i_dir* folder) const {
    if (!folder) return FXWString();
    // Filled with zeros, so a get_label() that writes nothing yields an empty label, which
    // loadDetails() takes as none. The last unit is set to 0 again below in case the buffer was
    // filled to its end.
    char16_t label[kLabelCapacity] = {};
    folder->get_label(label, kLabelCapacity);
    folder->clear_error();
    label[kLabelCapacity - 1] = 0;
    return FXWString(label);
}

// Builds the texts in layers, and the order counts: the name first, then the fixed text of the
// kind, then a volume's label or a host's comment, and last the name in brackets for drives. Each
// layer may replace what the one before it set.
bool FXQFileBrowser::loadDetails(const FXQBrowserItem* item) {
    const FXQFileBrowserItem* file = fileItem(item);
    if (!file) return FXQBrowser::loadDetails(item);
    auto record = std::make_unique<FXQFileBrowserItem::details>();
    const FXWString name = file->getName();
    const int32_t kind = file->getFileKind();
    record->displayText = kind == ft_workgroup || kind == ft_host ? title_cased(name) : name;
    const KindTexts texts = kind_texts(kind);
    if (kind == ft_regular) {
        // No dot, a leading dot only or a trailing one: no extension to name.
        FXWString extension = file->getExtension();
        // getExtension() returns the dot with the extension: ".jpg" becomes "JPG" in the type
        // text, while the "." of a name without a dot becomes empty and takes the general text.
        if (extension.startsWith(u".")) extension.remove(0, 1);
        record->typeText = extension.isEmpty() ? FXWString(Processor::message_text(564))
                                               : FXWString(Processor::format_message_text(553, upper_cased(extension)));
    } else if (texts.type) {
        record->typeText = FXWString(Processor::message_text(texts.type));
    }
    if (texts.display) record->displayText = FXWString(Processor::message_text(texts.display));
    if (kind == ft_volume) {
        const FXWString label = labelOf(file->getTargetFileObject());
        record->displayText = label.isEmpty() ? FXWString(Processor::message_text(542)) : label;
    } else if (kind == ft_host) {
        const FXWString comment = labelOf(file->getTargetFileObject());
        if (!comment.isEmpty()) {
            FXWString text(comment);
            // A host "alpha" with the comment "Mail server" is shown as "Mail server (Alpha)";
            // without a comment the title-cased name stays.
            text.append(u" (").append(title_cased(name)).append(u")");
            record->displayText = text;
        }
    }
    // Comes after the label is settled, since it appends to it: label "DATA" and name "D:" give
    // "DATA (D:)".
    if (kind == ft_floppy || kind == ft_removable || kind == ft_volume || kind == ft_cdrom || kind == ft_cdrom + 1 ||
        kind == ft_cdrom + 2)
        record->displayText.append(u" (").append(name).append(u")");
    file->setDetails(std::move(record));
    return true;
}

// Orders by group, then by identifier, and by text only where an identifier or the first item's
// holder is missing. Asking for kind or identifier may load an item that has not been read, so
// sorting can reach the file system.
int32_t FXQFileBrowser::compareItems(const FXQBrowserItem* item1, const FXWString& text1, const FXQBrowserItem* item2,
                                     const FXWString& text2) {
    const FXQFileBrowserItem* a = fileItem(item1);
    const FXQFileBrowserItem* b = fileItem(item2);
    if (!a || !b) return FXQBrowser::compareItems(item1, text1, item2, text2);
    const int32_t group_a = sort_group(a->getFileKind()), group_b = sort_group(b->getFileKind());
    if (group_a != group_b) return group_a < group_b ? -1 : 1;
    const i_dir::identifier* id_a = a->getIdentifier();
    const i_dir::identifier* id_b = b->getIdentifier();
    if (a->getHolder() && id_a && id_b) return sign_of(a->getHolder()->compare_identifiers(id_a, id_b));
    return sign_of(FXQBrowser::compareItems(item1, text1, item2, text2));
}

// ---- filters

FXQFileBrowser::filter FXQFileBrowser::parseFilter(const FXWString& line) {
    // "Images (*.png;*.jpg)" keeps the whole line as caption, gives the patterns "*.PNG" and
    // "*.JPG", and takes "png" as default extension. A line without "(" has no patterns, and
    // filterPasses() then lets no name through.
    filter record;
    record.caption = line;
    const int32_t open = line.find(u'(');
    if (open < 0) return record;
    int32_t close = line.find(u')', open + 1);
    // A missing ")" lets the list run to the end of the line: in "All (*.*" open is 4 and close
    // becomes 8, which leaves the three characters "*.*".
    if (close < 0) close = line.length();
    const FXWString list(line, open + 1, close - open - 1);
    // Each round moves start past the separator, so after the last pattern it is length + 1 and
    // the loop ends. Empty parts, as in "*.a;;*.b", are skipped.
    for (int32_t start = 0; start <= list.length();) {
        int32_t end = list.find(u';', start);
        if (end < 0) end = list.length();
        const FXWString pattern(list, start, end - start);
        if (!pattern.isEmpty()) {
            // The first pattern that yields an extension decides, with its case as written; only
            // the part after the last dot counts, so "*.tar.gz" gives "gz".
            if (record.defaultExtension.isEmpty()) {
                const int32_t dot = pattern.findLast(u'.');
                if (dot >= 0) record.defaultExtension = FXWString(pattern, dot + 1);
            }
            // Stored in upper case because filterPasses() raises the name to upper case before
            // matching.
            record.patterns.push_back(upper_cased(pattern));
        }
        start = end + 1;
    }
    return record;
}

bool FXQFileBrowser::filterPasses(const filter& record, const FXWString& name) {
    const FXWString upper = upper_cased(name);
    for (const FXWString& pattern : record.patterns)
        if (fxfilematch(pattern, upper, MATCH_PATHNAME | MATCH_NOESCAPE)) return true;
    return false;
}

// The lock covers only the copying of the pointer. A published set is replaced and not changed in
// place, so whoever holds the returned pointer can read it without the lock.
std::shared_ptr<const FXQFileBrowser::FilterSet> FXQFileBrowser::filterSnapshot() const {
    std::lock_guard<std::mutex> lock(config_lock_);
    return filters;
}

std::shared_ptr<const FXQFileBrowser::TypeList> FXQFileBrowser::typeSnapshot() const {
    std::lock_guard<std::mutex> lock(config_lock_);
    return fileTypes;
}

// Takes one filter per line and adds them to a copy of the present set, which then replaces it.
// Empty lines are skipped, so a trailing line break adds nothing.
void FXQFileBrowser::addFilters(const FXWString& text) {
    auto set = std::make_shared<FilterSet>(*filterSnapshot());
    for (int32_t start = 0; start <= text.length();) {
        int32_t end = text.find(u'\n', start);
        if (end < 0) end = text.length();
        const FXWString line(text, start, end - start);
        if (!line.isEmpty()) set->push_back(parseFilter(line));
        start = end + 1;
    }
    {
        std::lock_guard<std::mutex> lock(config_lock_);
        filters = std::move(set);
    }
    // Sent after the lock is released: a target that calls getCurrentFilter() in response takes
    // config_lock_ again, and a std::mutex locked twice by one thread would hang.
    notifyTargets(SEL_CHANGED, reinterpret_cast<void*>(uintptr_t{0x10}));
}

void FXQFileBrowser::setCurrentFilter(int32_t index) {
    {
        std::lock_guard<std::mutex> lock(config_lock_);
        // With three filters only 0 to 2 are accepted. Any other index, or the one already set,
        // leaves without a notification.
        if (index == currentFilter || index < 0 || static_cast<size_t>(index) >= filters->size()) return;
        currentFilter = index;
    }
    notifyTargets(SEL_CHANGED, reinterpret_cast<void*>(uintptr_t{0x10}));
}

void FXQFileBrowser::clearFilters() {
    {
        std::lock_guard<std::mutex> lock(config_lock_);
        if (filters->empty()) return;
        // A new empty set rather than clear(), because snapshots of the old one may still be in
        // use.
        filters = std::make_shared<FilterSet>();
    }
    notifyTargets(SEL_CHANGED, reinterpret_cast<void*>(uintptr_t{0x10}));
}

std::unique_ptr<FXQFileBrowser::filter> FXQFileBrowser::getCurrentFilter() const {
    std::lock_guard<std::mutex> lock(config_lock_);
    // The index is checked on each call, because clearFilters() leaves currentFilter as it was.
    // The caller gets a copy that outlives any later change of the set.
    if (currentFilter < 0 || static_cast<size_t>(currentFilter) >= filters->size()) return nullptr;
    return std::make_unique<filter>((*filters)[static_cast<size_t>(currentFilter)]);
}

int32_t FXQFileBrowser::getCurrentFilterIndex() const {
    std::lock_guard<std::mutex> lock(config_lock_);
    return currentFilter;
}

std::vector<FXQFileBrowser::filter> FXQFileBrowser::getFilters() const { return *filterSnapshot(); }

// ---- visible kinds and file types

void FXQFileBrowser::setVisibleKinds(uint32_t mask) {
    // The exchange stores the new mask and yields the old one in a single atomic step, so setting
    // the same mask again notifies nobody.
    if (visibleKinds.exchange(mask) == mask) return;
    notifyTargets(SEL_CHANGED, reinterpret_cast<void*>(~uintptr_t{0}));
}

// Some kinds share a bit, and kinds not listed are visible whatever the mask. A mask of 0x05 shows
// kinds 8, 9 and 10 and hides 0, 7 and 11.
bool FXQFileBrowser::kindVisible(int32_t kind) const {
    uint32_t bit = 0;
    switch (kind) {
    case 0: bit = 0x80; break;
    case 7: bit = 0x100; break;
    case 8:
    case 9: bit = 0x04; break;
    case 10: bit = 0x01; break;
    case 11:
    case 18: bit = 0x02; break;
    case 12: bit = 0x10; break;
    case 13: bit = 0x08; break;
    case 14: bit = 0x20; break;
    case 15:
    case 16: bit = 0x40; break;
    default: return true;
    }
    return (visibleKinds.load() & bit) != 0;
}

void FXQFileBrowser::addFileType(const fileType& record) {
    // Held from the copy to the swap, so that two changes at once cannot lose one another.
    std::lock_guard<std::mutex> lock(config_lock_);
    auto types = std::make_shared<TypeList>(*fileTypes);
    // Ahead of the others: the built-in records match every name, so a type
    // appended behind them would never be found.
    types->insert(types->begin(), record);
    fileTypes = std::move(types);
}

void FXQFileBrowser::removeFileType(const FXWString& pattern) {
    std::lock_guard<std::mutex> lock(config_lock_);
    auto types = std::make_shared<TypeList>();
    // Drops every record whose pattern is exactly this text; the pattern is not matched as a
    // wildcard.
    for (const fileType& record : *fileTypes)
        if (record.pattern != pattern) types->push_back(record);
    fileTypes = std::move(types);
}

// Returns a copy of the first record that both applies to the item's kind and matches its name, so
// the order of the list decides. Null means not a file item or no match.
std::unique_ptr<FXQFileBrowser::fileType> FXQFileBrowser::findFileType(const FXQBrowserItem* item) const {
    const FXQFileBrowserItem* file = fileItem(item);
    if (!file) return nullptr;
    FXWString name = file->getName();
    // Only the name is lowered; record.pattern goes to the match as it was registered.
    name.toLower();
    const int32_t kind = file->getFileKind();
    for (const fileType& record : *typeSnapshot()) {
        const bool applies = (kind == ft_regular && (record.appliesTo & APPLIES_FILES)) ||
                             (kind == ft_directory && (record.appliesTo & APPLIES_FOLDERS)) ||
                             (kind >= ft_floppy && (record.appliesTo & APPLIES_DRIVES));
        if (applies && fxfilematch(record.pattern, name, MATCH_NOESCAPE)) return std::make_unique<fileType>(record);
    }
    return nullptr;
}

// Compares the pattern text itself, with no wildcards and no regard to appliesTo, and returns a
// copy of the first equal record or null.
std::unique_ptr<FXQFileBrowser::fileType> FXQFileBrowser::findFileTypeByPattern(const FXWString& pattern) const {
    for (const fileType& record : *typeSnapshot())
        if (record.pattern == pattern) return std::make_unique<fileType>(record);
    return nullptr;
}
