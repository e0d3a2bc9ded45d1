// The file browser's path history in the settings, and the check of a
// file about to be written.
#include <memory>
#include <string>

#include "appframe/message_box.h"
#include "appframe/quorvel_app.h"
#include "runtime/file_name_codec.h"
#include "runtime/file_object.h"
#include "runtime/message_catalogue.h"
#include "toolkit/registry.h"
#include "views/file_browser.h"

namespace {

// History values carry the path's native bytes, one unit a byte, so that
// any name (characters beyond Latin-1, bytes that do not decode) comes
// back from the settings file exactly as it went in.
FXWString history_value(const FXWString& path) {
    std::u16string text(path.getBuffer(), static_cast<size_t>(path.length()));
    native_name bytes(to_native_name(text.c_str()));
    if (!bytes) return path;
    FXWString value;
    for (const char* p = bytes.get(); *p; ++p) value.append(static_cast<char16_t>(static_cast<unsigned char>(*p)));
    return value;
}

FXWString history_path(const char16_t* value) {
    std::string bytes;
    for (const char16_t* p = value; *p; ++p) {
        // Not written by us: taken as it stands.
        if (*p > 0xFF) return FXWString(value);
        bytes += static_cast<char>(*p);
    }
    wide_name text(from_native_name(bytes.c_str()));
    return text ? FXWString(text.get()) : FXWString(value);
}

FXWString history_key(int32_t index) { return FXWString(std::to_string(index).c_str(), -1, US_INV); }

constexpr bool removable_drive_type(int32_t type) {
    return type == ft_floppy || type == ft_removable || type == ft_cdrom || type == ft_cdrom + 1 ||
           type == ft_cdrom + 2;
}

}  // namespace

void FXQFileBrowser::setHistorySection(const FXWString& name) { historySection = name; }

void FXQFileBrowser::addToHistory(const FXWString& path) {
    history.remove(path);
    history.push_front(path);
}

void FXQFileBrowser::addCurrentToHistory() {
    if (const FXQFileBrowserItem* current = getCurrentFileItem()) addToHistory(current->getPath());
}

void FXQFileBrowser::saveHistory() {
    FXRegistry* registry = owner ? owner->getRegistry() : nullptr;
    if (historySection.isEmpty() || !registry) return;
    registry->deleteSection(historySection);
    int32_t index = 0;
    for (const FXWString& path : history) {
        if (index >= kHistoryLimit) break;
        const FXWString value = history_value(path);
        std::u16string text(value.getBuffer(), static_cast<size_t>(value.length()));
        registry->writeStringEntry(historySection, history_key(index++), text.c_str());
    }
}

void FXQFileBrowser::loadHistory() {
    FXRegistry* registry = owner ? owner->getRegistry() : nullptr;
    if (historySection.isEmpty() || !registry) return;
    for (int32_t index = 0; registry->existingEntry(historySection, history_key(index)); ++index) {
        const char16_t* value = registry->readStringEntry(historySection, history_key(index), u"");
        const FXWString path = history_path(value ? value : u"");
        history.remove(path);
        history.push_back(path);
    }
}

bool FXQFileBrowser::checkTarget(FXWindow* owner_window, uint32_t flags) {
    const FXQFileBrowserItem* current = getCurrentFileItem();
    if (!current) return false;
    auto show = [&](uint32_t type, const FXWString& text) {
        FXQMessageBox::request request;
        request.owner = owner_window ? owner_window : (owner ? owner->getRootWindow() : nullptr);
        request.flags = type;
        request.text = text;
        return FXQMessageBox::execute(request);
    };
    FXQFileBrowserItem item(*current);
    const FXWString name = item.getName();
    if (name.isEmpty()) {
        show(MBOX_ERROR, FXWString(Processor::format_message_text(482, item.getPath())));
        return false;
    }
    i_dir* folder = item.getTargetFileObject();
    std::unique_ptr<rio_dir> writable(folder ? folder->clone_writable() : nullptr);
    if (folder) folder->clear_error();
    if (!writable) {
        FXWString shown;
        if (folder) {
            FXQFileBrowserItem folder_item(folder);
            shown = getText(&folder_item);
        }
        show(MBOX_ERROR, FXWString(Processor::format_message_text(493, shown)));
        return false;
    }
    // An existing entry: only a regular file may be replaced, and only when
    // the user agrees where the caller wants it asked.
    auto existing = [&](bool regular) {
        if (!regular) return false;
        if (flags & TARGET_CONFIRM_REPLACE)
            return show(MBOX_CONFIRMATION, FXWString(Processor::message_text(551))) == MBOX_YES;
        return true;
    };
    item.refresh();
    if (item.exists()) return existing(item.isRegularFile());
    if ((flags & TARGET_MAY_BE_MISSING) || removable_drive_type(item.getDriveType())) return true;
    std::u16string leaf(item.getOwnName());
    // Made exclusively, so that nothing already there is ever truncated;
    // only what this call made is removed.
    std::unique_ptr<o_file> probe(writable->create_new(leaf.c_str()));
    if (probe) {
        probe.reset();
        writable->remove_file(leaf.c_str());
        writable->clear_error();
        return true;
    }
    const file_error error = writable->error();
    writable->clear_error();
    if (error == fe_exists) {
        // The look-up missed it, the medium has it: judge what is there.
        FXQFileBrowserItem found(writable.get(), leaf.c_str(), false);
        return existing(!found.exists() || found.isRegularFile());
    }
    // A volume the system uses by other means is refused by the drive, which
    // names that use: "write-protected" would send the user to the wrong cause.
    WriteRefusalRequest refusal;
    writable->query(&refusal);
    writable->clear_error();
    if (!refusal.text.empty()) {
        show(MBOX_ERROR, FXWString(icu::UnicodeString::fromUTF8(refusal.text)));
        return false;
    }
    show(MBOX_ERROR, FXWString(Processor::format_message_text(error == fe_read_only ? 472 : 482, item.getPath())));
    return false;
}
