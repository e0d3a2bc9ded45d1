// The wizard's algorithm file pages: the loaded algorithm, the choice to
// save the composed one, the two pages a failed load or save leads to, and
// what leaving the file chooser does on the load and on the save road.
#include <memory>

#include "algorithm_list.h"
#include "appframe/message_box.h"
#include "appframe/wizard_item.h"
#include "appframe/wizard_subitem.h"
#include "runtime/message_catalogue.h"
#include "toolkit/codepage.h"
#include "views/file_browser.h"
#include "views/file_browser_item.h"
#include "wiper_algorithm_box.h"
#include "wiper_algorithm_files.h"
#include "wiper_wizard.h"
#include "wizard_texts.h"

namespace {

constexpr uint32_t kFilesStopOptions = 0x28C00;
constexpr uint32_t kFilesTextOptions = 0x100400;
constexpr uint32_t kFilesNameOptions = 0x5001400;
constexpr uint32_t kFilesDescriptionOptions = 0x103400;
constexpr uint32_t kFilesStepListOptions = 0x2100C00;
constexpr uint32_t kFilesRadioOptions = 0x108000;
constexpr uint32_t kFilesChoiceTextOptions = 0x3C03;
// Marks a name the wizard proposed rather than one the user chose.
constexpr uint32_t kFilesNewItemFlag = 0x10;

std::string files_to_code_page(const FXWString& text, const std::string& code_page) {
    std::unique_ptr<char[]> narrow;
    FXWString copy(text);
    fxutf16tocodepage(narrow, copy.getTerminatedBuffer(), code_page.c_str());
    return narrow ? std::string(narrow.get()) : std::string();
}

// A name the user typed: no entry yet, or a file. Folders are chosen to
// look into, never to be read or replaced.
bool files_name_for_a_file(const FXQFileBrowserItem& item) { return !item.exists() || item.isRegularFile(); }

// The item completed with the algorithm file extension, when its name
// lacks one; none when the item stays as it is.
std::unique_ptr<FXQFileBrowserItem> files_completed_item(const FXQFileBrowserItem& item) {
    if (!files_name_for_a_file(item) || !item.getHolder()) return nullptr;
    const FXWString name = item.getName();
    const FXWString completed = wiper_complete_algorithm_name(name);
    if (completed == name) return nullptr;
    FXWString leaf(completed);
    return std::make_unique<FXQFileBrowserItem>(item.getHolder(), leaf.getTerminatedBuffer(), false);
}

}  // namespace

FXQWizardBaseItem* FXWiperWizard::makeNotAlgorithmPage() {
    auto* page = new FXQWizardHorizontalItem(nullptr, nullptr, FXWString());
    page->appendItem(new FXQWizardStatic(FXWString(), stopIcon, kFilesStopOptions, WIZARD_KEEP_COLOR,
                                         WIZARD_KEEP_COLOR));
    page->appendItem(new FXQWizardTextView(wizard_message(490), kFilesTextOptions));
    return page;
}

FXQWizardBaseItem* FXWiperWizard::makeSaveFailedPage() {
    auto* page = new FXQWizardVerticalItem(nullptr, nullptr, FXWString());
    page->appendItem(new FXQWizardStatic(FXWString(), stopIcon, kFilesStopOptions, WIZARD_KEEP_COLOR,
                                         WIZARD_KEEP_COLOR));
    page->appendItem(new FXQWizardTextView(wizard_message(509), kFilesTextOptions));
    return page;
}

FXQWizardBaseItem* FXWiperWizard::makeLoadedPage() {
    auto* page = new FXQWizardVerticalItem(nullptr, nullptr, FXWString());
    page->appendItem(new FXQWizardTextView(wizard_message(1696), kFilesTextOptions));
    page->appendItem(new FXQWizardTextField(&algorithmName, 0, FXWString(), kFilesNameOptions));
    page->appendItem(new FXQWizardTextView(wizard_message(1695), kFilesTextOptions));
    loadedDescriptionView = new FXQWizardTextView(wiper_description_markup(algorithmDescription), kFilesDescriptionOptions);
    page->appendItem(loadedDescriptionView);
    page->appendItem(new WizardAlgorithmList(&customAlgorithm, kFilesStepListOptions));
    return page;
}

FXQWizardBaseItem* FXWiperWizard::makeSaveChoicePage() {
    auto* choice = new FXQWizardChooseItem(nullptr, &saveChoice, wizard_message(1509));
    choice->appendItem(
        new FXQWizardRadio(0, wizard_message(1507), wizard_message(1508), kFilesRadioOptions, &saveChoice));
    choice->appendItem(
        new FXQWizardRadio(1, wizard_message(1511), wizard_message(1512), kFilesRadioOptions, &saveChoice));
    auto* text = new FXQWizardVerticalItem(choice, nullptr, FXWString());
    text->appendItem(new FXQWizardDescription(choice, &saveChoice, kFilesChoiceTextOptions));
    return choice;
}

int32_t FXWiperWizard::leaveLoadFile() {
    const FXQFileBrowserItem* current = fileBrowser ? fileBrowser->getCurrentFileItem() : nullptr;
    // Nothing chosen, nothing to load: the page stays.
    if (!current) return 0;
    // The filter decides, as it did for the name field's lookup: under one
    // of every file a name is taken as it stands.
    const std::unique_ptr<FXQFileBrowser::filter> filter = fileBrowser->getCurrentFilter();
    const bool extend = !filter || !filter->defaultExtension.isEmpty();
    if (std::unique_ptr<FXQFileBrowserItem> completed = extend ? files_completed_item(*current) : nullptr) {
        fileBrowser->setCurrentFileItem(completed.get(), true);
        current = fileBrowser->getCurrentFileItem();
        if (!current) return 0;
    }
    const FXWString name = current->getName();
    i_dir* folder = current->getTargetFileObject();
    const WiperLoadResult result = folder ? wiper_load_algorithm_file(*folder, name, customAlgorithms, &random)
                                          : WIPER_LOAD_UNOPENED;
    if (result == WIPER_LOAD_UNOPENED) {
        FXQMessageBox::request box;
        box.owner = this;
        box.flags = MBOX_ERROR;
        // Box texts are mark-up: a name with "<" in it must not hide the text.
        box.text = wiper_description_markup(FXWString(Processor::format_message_text(524, name)));
        FXQMessageBox::execute(box);
        return 0;
    }
    if (result == WIPER_LOAD_NOT_USABLE) {
        // The container was emptied: the algorithm it held is gone.
        customAlgorithm = nullptr;
        return -PAGE_NOT_ALGORITHM;
    }
    customAlgorithm = customAlgorithms.Algorithms().front().get();
    algorithmName = wiper_algorithm_text(customAlgorithm->Name(), *customAlgorithm, customAlgorithms);
    algorithmDescription = wiper_algorithm_text(customAlgorithm->Description(), *customAlgorithm, customAlgorithms);
    if (loadedDescriptionView) loadedDescriptionView->setText(wiper_description_markup(algorithmDescription));
    fileBrowser->addCurrentToHistory();
    return 1;
}

int32_t FXWiperWizard::enterSaveFile() {
    if (!fileBrowser) return 0;
    const FXQFileBrowserItem* current = fileBrowser->getCurrentFileItem();
    const bool keep = current && (!current->exists() || (current->isRegularFile() && !current->getName().isEmpty()));
    if (!keep) {
        if (i_dir* folder = fileBrowser->getCurrentFolder(false)) {
            const FXWString name = wiper_proposed_algorithm_name([folder](const FXWString& candidate) {
                FXWString leaf(candidate);
                return FXQFileBrowserItem(folder, leaf.getTerminatedBuffer(), false).exists();
            });
            FXWString leaf(name);
            FXQFileBrowserItem proposed(folder, leaf.getTerminatedBuffer(), false);
            proposed.setFlags(proposed.getFlags() | kFilesNewItemFlag);
            fileBrowser->setCurrentFileItem(&proposed, true);
        }
        current = fileBrowser->getCurrentFileItem();
    }
    wizard_enable(nextButton, current && files_name_for_a_file(*current));
    return 1;
}

int32_t FXWiperWizard::leaveSaveFile() {
    if (!customAlgorithm || !fileBrowser) return 0;
    const std::string& code_page = customAlgorithms.CodePage();
    customAlgorithm->SetName(files_to_code_page(algorithmName, code_page));
    customAlgorithm->SetDescription(files_to_code_page(algorithmDescription, code_page));
    const FXQFileBrowserItem* current = fileBrowser->getCurrentFileItem();
    if (!current) return 0;
    if (std::unique_ptr<FXQFileBrowserItem> completed = files_completed_item(*current))
        fileBrowser->setCurrentFileItem(completed.get(), true);
    // Refuses what cannot be written, and asks before a file is replaced.
    if (!fileBrowser->checkTarget(this, FXQFileBrowser::TARGET_CONFIRM_REPLACE)) return 0;
    current = fileBrowser->getCurrentFileItem();
    i_dir* folder = current ? current->getTargetFileObject() : nullptr;
    if (!folder) return -PAGE_SAVE_FAILED;
    if (!wiper_save_algorithm_file(*folder, current->getName(), customAlgorithms)) return -PAGE_SAVE_FAILED;
    // The browser's own item: it learns that the file now exists.
    const_cast<FXQFileBrowserItem*>(current)->refresh();
    fileBrowser->addCurrentToHistory();
    return 1;
}
