#pragma once
// The wiper's wizard: the whole user interface of the program. Its pages
// lead from the welcome page through the choice of disks and partitions,
// what becomes of wiped partitions and the algorithm, to the list of the
// queued wipes; finishing runs them and shows how it went.
#include <cstdint>
#include <memory>
#include <vector>

#include "appframe/wizard_dialog.h"
#include "diskaccess/wipe_algorithm.h"
#include "diskaccess/wipe_random.h"
#include "toolkit/wstring.h"

class AlgorithmList;
class FXIcon;
class FXQDaBrowser;
class FXQWizardBaseSubitem;
class FXQWizardTextView;
class WizardAlgorithmList;
class WizardPatternField;
class FXQFileBrowser;
class FXQWizardBaseItem;
class FXQuorvelApp;
class WiperStartupImages;

class FXWiperWizard : public FXQWizardDialog {
    FX_OBJECT_CLASS(FXWiperWizard)

public:
    // Ids of the pages.
    enum : int32_t {
        PAGE_WELCOME = 0,
        PAGE_NOTHING = 1,
        PAGE_DISKS = 2,
        PAGE_ALGORITHM = 3,
        PAGE_LOAD_FILE = 4,
        PAGE_NOT_ALGORITHM = 5,
        PAGE_NAME = 6,
        PAGE_PASSES = 7,
        PAGE_STEPS = 8,
        PAGE_STEP_EDIT = 9,
        PAGE_SAVE_CHOICE = 10,
        PAGE_SAVE_FILE = 11,
        PAGE_SAVE_FAILED = 12,
        PAGE_PARTITIONS = 13,
        PAGE_SCHEDULE = 14,
    };
    // Message ids of the two browsers; the command of the window menu.
    enum : uint32_t { ID_FILE_BROWSER = 20074, ID_DISK_BROWSER = 20075, ID_ABOUT = 75 };
    // The checkpoint the queued wipe starts after.
    static constexpr int32_t kWipeCheckpoint = 255;
    // Window flag: a partition's change is being pushed up to its disk.
    static constexpr uint32_t kFlagDiskGuard = 0x8000;
    // The colours of the header and the pages.
    static constexpr FXColor kBannerColor = 0xFFCC6633;
    static constexpr FXColor kGradientEnd = 0xFFA05028;
    static constexpr FXColor kHeaderTextColor = 0xFFFFFAFA;
    static constexpr FXColor kPageColor = 0xFFA8FFFF;

    // The images come from start-up; the wizard makes its icons of them.
    FXWiperWizard(FXQuorvelApp* app, const WiperStartupImages* images);
    ~FXWiperWizard() override;

    void create() override;
    void destroy() override;
    int32_t nextPageId(int32_t id) override;
    void onFinish() override;
    void onMenuCommand() override;
    int32_t validatePage(int32_t target) override;
    int32_t canGoBack(int32_t target) override;
    void beforeShowPage(int32_t id) override;
    long onItemUpdate(FXObject* sender, int32_t pageId, void* data) override;
    void afterShowPage(int32_t id) override;
    int32_t canClose() override;
    // Finishing writes nothing by tables the disks no longer hold: the
    // user is told and the wizard goes back to the disks, read again.
    int32_t canFinish() override;

    const FXWString& getTitleText() const { return titleText; }
    // Queues the wipe; false (and nothing left in the log) when nothing could
    // be. What could not be queued is in leftOut() afterwards.
    bool startWipe();
    void setCheckpoint(int32_t page);
    void undoToCheckpoint(int32_t page);
    long onDiskBrowserChanged(FXObject* sender, FXSelector selector, void* data);
    // Pages 4 and 11: Next follows the file browser's current item.
    long onFileBrowserChanged(FXObject* sender, FXSelector selector, void* data);

    // The algorithm file's algorithms, loaded by the application.
    WContainer& getAlgorithms() { return algorithms; }
    WProgramRandom& getRandom() { return random; }
    FXQDaBrowser* getDiskBrowser() const { return diskBrowser; }
    FXQFileBrowser* getFileBrowser() const { return fileBrowser; }
    const FXWString& getWorkDirectory() const { return workDirectory; }
    int32_t getAlgorithmIndex() const { return algorithmIndex; }
    int32_t getPartitionMode() const { return partitionMode; }
    // The algorithm page 3 stands on: the chosen entry of the file, else
    // the composed one; none when neither is there.
    WAlgorithm* chosenAlgorithm() const;
    // What the finish did, for the program's end: the run's result (-1: no
    // run), and whether the final dialog was shown.
    int32_t runResult() const { return runResult_; }
    // Whether the finish was reached: runResult then says how the wipes went
    // (a run refused before it began is a failure too).
    bool ranWipes() const { return ranWipes_; }
    // The checked objects the last queueing could not take, by name; the
    // user was told before anything was written. A run with any is no
    // success.
    const std::vector<FXWString>& leftOut() const { return leftOut_; }
    // The wiped partitions whose format or delete the last queueing could
    // not take, each with the reason; the user was told before anything
    // was written. A run with any is no success either.
    const std::vector<FXWString>& stepsRefused() const { return stepsRefused_; }

protected:
    FXWiperWizard() = default;

private:
    void addPages();
    void addChainPage(int32_t id, uint32_t flags, int32_t title, int32_t description, FXColor back,
                      FXQWizardBaseItem* chain);
    void updateNextOnDisks();
    // The algorithm file pages: their items, loading on leaving page 4,
    // the proposed name on entering page 11, saving on leaving it.
    FXQWizardBaseItem* makeNotAlgorithmPage();
    FXQWizardBaseItem* makeSaveFailedPage();
    FXQWizardBaseItem* makeLoadedPage();
    FXQWizardBaseItem* makeSaveChoicePage();
    int32_t leaveLoadFile();
    int32_t enterSaveFile();
    int32_t leaveSaveFile();
    // The composing pages: their items, and what entering or leaving them does.
    void addComposePages();
    void enterPasses();
    void leavePasses();
    int32_t enterStepEdit();
    void leaveStepEdit();
    bool anyStepSelected() const;
    void updateStepEdit();
    bool anyCheckedPartition();
    // Entering page 14: the wipe queued, and the user asked about anything
    // that could not be; 1 goes on, 0 stays.
    int32_t enterSchedule();
    // The question whether the rest is wiped without what `text` names; No
    // (the default) takes the queueing back. Whether to go on.
    bool goOnWithout(const FXWString& text);
    // Both lists of the last queueing emptied.
    void forgetQueueing();
    // Page 2 again after the disks were read again: the queueing taken
    // back, every check cleared, the path back to page 2 kept.
    void backToDisks();
    // The file pages: the browser the constructor makes, the item tree that
    // pages 4 and 11 share, and what the window's end stores.
    void makeFileBrowser(FXQuorvelApp* app);
    FXQWizardBaseItem* makeFileChooser();
    void storeFileBrowser();
    void releaseFileBrowser();
    void updateNextOnFiles();

    FXWString titleText;
    FXIcon* welcomeIcon = nullptr;
    FXIcon* stopIcon = nullptr;
    FXIcon* attentionIcon = nullptr;
    int32_t algorithmIndex = 0;
    WContainer algorithms;
    int32_t partitionMode = 2;
    FXQDaBrowser* diskBrowser = nullptr;
    int32_t saveChoice = 0;
    // Page 6's view of the loaded algorithm's description.
    FXQWizardTextView* loadedDescriptionView = nullptr;
    int32_t passCount = 1;
    WContainer customAlgorithms;
    WAlgorithm* customAlgorithm = nullptr;
    // The step editor: what the selected steps become.
    int32_t patternKind = -1;
    int32_t patternSize = 1;
    FXWString patternHex;
    int32_t allowDerived = 0;
    std::vector<int32_t> selectedSteps;
    WizardAlgorithmList* stepList = nullptr;
    WizardPatternField* patternField = nullptr;
    FXQWizardBaseSubitem* patternSizeItem = nullptr;
    FXQWizardBaseSubitem* complementRadio = nullptr;
    FXQWizardBaseSubitem* verifyRadio = nullptr;
    FXQFileBrowser* fileBrowser = nullptr;
    FXWString workDirectory;
    FXWString algorithmName;
    FXWString algorithmDescription;
    WProgramRandom random;
    std::vector<FXQWizardBaseItem*> chains_;
    int32_t runResult_ = -1;
    bool ranWipes_ = false;
    std::vector<FXWString> leftOut_;
    std::vector<FXWString> stepsRefused_;
};

// An error box over `owner` with one OK button, waited for.
void wiper_show_error(FXWindow* owner, const FXWString& text);
