// The wizard's file pages: the file browser the wizard loads algorithms
// from and saves them to, the chooser that pages 4 and 11 share, and when
// their Next button may be pressed.
#include <memory>
#include <string>

#include "appframe/quorvel_app.h"
#include "appframe/wizard_item.h"
#include "appframe/wizard_subitem.h"
#include "filesys/mount/linux_mount_manager.h"
#include "runtime/message_catalogue.h"
#include "runtime/posix_dir.h"
#include "toolkit/registry.h"
#include "views/file_browser.h"
#include "views/file_browser_item.h"
#include "views/wizard_view_items.h"
#include "wiper_algorithm_files.h"
#include "wiper_file_preview.h"
#include "wiper_wizard.h"
#include "wizard_texts.h"

namespace {

constexpr char16_t kFilesSection[] = u"SETTINGS";
constexpr char16_t kWorkDirectoryKey[] = u"WorkDirectory";
constexpr char16_t kFileHistoryKey[] = u"FileHistory";
constexpr char kAlgorithmIcon[] = "icon_file_algorithm_16.png";
constexpr uint32_t kAlgorithmIconOptions = 0x210;

// Options of the chooser's items, the toolkit's layout bits.
constexpr uint32_t kChooserRowOptions = 0xC03;
constexpr uint32_t kChooserTreeOptions = 0x82300C00;
constexpr uint32_t kChooserPreviewOptions = 2048;
constexpr uint32_t kChooserMatrixOptions = 0x20401;
constexpr uint32_t kChooserLabelOptions = 0x28C00;
constexpr uint32_t kChooserNameOptions = 0x80001401;
constexpr uint32_t kChooserFilterOptions = 0x101401;

}  // namespace

void FXWiperWizard::makeFileBrowser(FXQuorvelApp* app) {
    FXRegistry* settings = app ? app->getRegistry() : nullptr;
    if (settings) {
        const char16_t* stored = settings->readStringEntry(FXWString(kFilesSection), FXWString(kWorkDirectoryKey), u"");
        workDirectory = FXWString(stored ? stored : u"");
    }
    // The tree starts at the mount manager's computer root: the drive
    // letters of the volumes and the network. The Linux file system, where
    // the program was started, hangs under it as one more entry.
    i_dir* computer = get_computer_dir();
    posix_dir* working = get_current_dir();
    fileBrowser = FXQFileBrowser::create(computer, app, this, ID_FILE_BROWSER);
    if (const FXQBrowserItem* root = fileBrowser->getRootItem()) {
        std::unique_ptr<i_dir> system_root(working->open_dir(u"/"));
        working->clear_error();
        if (system_root) {
            const FXQFileBrowserItem mount(system_root.get());
            fileBrowser->registerSubBrowser(root, &mount, nullptr, 0);
        }
    }
    fileBrowser->setHistorySection(FXWString(kFileHistoryKey));
    fileBrowser->loadHistory();
    fileBrowser->addFilters(wizard_message(1755));
    // The program's working directory is the fallback: a stored folder that
    // has gone since, or a name that is no folder, leaves the user there
    // instead of in a folder that is not there.
    fileBrowser->openFolder(working, false);
    if (!workDirectory.isEmpty()) {
        const std::u16string path(workDirectory.getBuffer(), static_cast<size_t>(workDirectory.length()));
        // A path on a drive letter ("C:\...") belongs to the computer root,
        // any other to the Linux file system.
        const bool on_letter = path.size() >= 2 && path[1] == u':';
        i_dir* from = on_letter ? computer : static_cast<i_dir*>(working);
        std::unique_ptr<i_dir> stored(from ? from->open_dir(path.c_str()) : nullptr);
        if (from) from->clear_error();
        std::unique_ptr<i_dir::iterator> self(stored ? stored->self() : nullptr);
        const file_type kind = self && !self->failed() ? self->type() : ft_regular;
        const bool folder = kind == ft_directory || (on_letter && kind >= ft_floppy && kind <= ft_cdrom);
        if (folder && on_letter)
            fileBrowser->openFolder(stored.get(), false);
        else if (folder)
            fileBrowser->openPath(workDirectory, false);
    }

    FXQFileBrowser::fileType algorithms;
    algorithms.pattern = FXWString(u"*.") + wizard_message(1754);
    algorithms.pattern.toLower();
    if (app) algorithms.smallIcon = algorithms.bigIcon = app->createPNGIcon(kAlgorithmIcon, kAlgorithmIconOptions, 0);
    algorithms.previewFactory = &FXQWiperFilePreview::make;
    fileBrowser->addFileType(algorithms);
}

FXQWizardBaseItem* FXWiperWizard::makeFileChooser() {
    auto* views = new FXQWizardHorizontalItem(nullptr, nullptr, FXWString());
    views->setOptions(kChooserRowOptions);
    views->appendItem(new FXQWizardDirTreeList(fileBrowser, kChooserTreeOptions));
    views->appendItem(new FXQWizardFilePreviewPanel(fileBrowser, kChooserPreviewOptions));
    auto* fields = new FXQWizardMatrixItem(views, nullptr, FXWString(), 2);
    fields->setOptions(kChooserMatrixOptions);
    fields->appendItem(new FXQWizardStatic(wizard_message(73), nullptr, kChooserLabelOptions, WIZARD_KEEP_COLOR,
                                           WIZARD_KEEP_COLOR));
    auto* name = new FXQWizardFileNameField(fileBrowser, kChooserNameOptions);
    name->setForced(true);
    fields->appendItem(name);
    fields->appendItem(new FXQWizardStatic(wizard_message(74), nullptr, kChooserLabelOptions, WIZARD_KEEP_COLOR,
                                           WIZARD_KEEP_COLOR));
    fields->appendItem(new FXQWizardFileNameFilter(fileBrowser, kChooserFilterOptions));
    return views;
}

void FXWiperWizard::storeFileBrowser() {
    if (!fileBrowser) return;
    fileBrowser->saveHistory();
    i_dir* folder = fileBrowser->getCurrentFolder(true);
    const char16_t* path = folder ? folder->path() : nullptr;
    workDirectory = FXWString(path ? path : u"");
    FXRegistry* settings = getApp() ? getApp()->getRegistry() : nullptr;
    if (settings && !workDirectory.isEmpty()) {
        const std::u16string text(workDirectory.getBuffer(), static_cast<size_t>(workDirectory.length()));
        settings->writeStringEntry(FXWString(kFilesSection), FXWString(kWorkDirectoryKey), text.c_str());
    }
}

void FXWiperWizard::releaseFileBrowser() {
    if (!fileBrowser) return;
    fileBrowser->setTarget(nullptr, 0);
    fileBrowser->Release();
    fileBrowser = nullptr;
}

namespace {

// A name typed without its extension is looked up with the filter's one: a
// file of the typed name itself then makes no current item. Next stays
// open for it, so that leaving the page says which name could not be
// opened instead of a button that does nothing.
bool files_typed_without_extension(const FXQFileBrowserItem& item) {
    if (item.exists() || !item.getHolder()) return false;
    const FXWString name = item.getName();
    const FXWString suffix = FXWString(u".") + wiper_algorithm_extension();
    if (name.length() <= suffix.length() || !name.endsWith(suffix)) return false;
    FXWString stem(name.tempSubString(0, name.length() - suffix.length()));
    if (wiper_complete_algorithm_name(stem) != name) return false;
    const FXQFileBrowserItem typed(item.getHolder(), stem.getTerminatedBuffer(), false);
    return typed.exists() && typed.isRegularFile();
}

}  // namespace

void FXWiperWizard::updateNextOnFiles() {
    if (!nextButton || !fileBrowser) return;
    const FXQFileBrowserItem* item = fileBrowser->getCurrentFileItem();
    if (currentId == PAGE_LOAD_FILE) {
        // A file the preview found no folder for cannot be loaded; one it has
        // not looked at yet, or found readable, may be.
        const uint32_t seen = item ? item->getFlags() & FXQWiperFilePreview::kPreviewFlags : 0;
        wizard_enable(nextButton, item && ((item->exists() && item->isRegularFile() &&
                                            (seen == 0 || (seen & FXQWiperFilePreview::kFlagAlgorithms))) ||
                                           files_typed_without_extension(*item)));
    } else if (currentId == PAGE_SAVE_FILE) {
        wizard_enable(nextButton, item && (item->isRegularFile() || !item->exists()));
    }
}

long FXWiperWizard::onFileBrowserChanged(FXObject*, FXSelector, void*) {
    updateNextOnFiles();
    return 0;
}
