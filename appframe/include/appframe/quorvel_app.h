#pragma once
// The application base of every application of the program: the toolkit's
// application with a settings file beside the executable, caches of images
// and icons, the keyboard-layout indicator, the file layer's prompts and
// the ways worker threads reach the GUI (chores and GUI-context calls).
#include <atomic>
#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "runtime/dir.h"
#include "runtime/hooks.h"
#include "runtime/mutex.h"
#include "runtime/password_hook.h"
#include "runtime/thread.h"
#include "toolkit/app.h"

class FXQProgressBase;
class FXQKeyboardIndicator;
class FXIcon;
class FXImage;

// Shared with objects a worker may hold past the application's end (a
// browser): `alive` turns false, under the mutex, before the application
// drops its queued chores. Whoever posts while holding the mutex and finds
// it true posts into a living queue.
struct FXQAppLifeline {
    std::mutex mutex;
    bool alive = true;
};

class FXQuorvelApp : public FXApp {
    FX_OBJECT_CLASS(FXQuorvelApp)

public:
    // Base of what a chore carries; the queue deletes it once handled.
    struct choreParam {
        virtual ~choreParam() = default;
    };
    // One queued chore. The low 16 bits of the selector are the message id
    // (the message always goes out as SEL_CHORE); all 32 bits take part in
    // matching for removal and replacement.
    struct chore {
        FXObject* target = nullptr;
        uint32_t selector = 0;
        choreParam* parameter = nullptr;
        uint32_t extra = 0;
    };

    // A function run in GUI context; its 32-bit result is handed back.
    using GuiFunction = int32_t (*)(void* data);
    // Answers the removable-medium question: (request, default) -> answer.
    using MediumAnswerFunction = uint32_t (*)(void* request, uint32_t answer);

    // One progress record: the flags say which fields apply and how.
    struct progressInfo {
        uint32_t flags = 0;
        FXWString text;
        int32_t value = 0;
        FXIcon* icon = nullptr;
        FXImage* image = nullptr;
        int32_t frames = 0;
        int32_t delay = 0;
    };
    enum : uint32_t {
        PROGRESS_TEXT = 0x1,
        PROGRESS_VALUE = 0x2,
        PROGRESS_ICON = 0x4,
        PROGRESS_IMAGE = 0x8,
        PROGRESS_FRAMES = 0x10,
        PROGRESS_DELAY = 0x20,
        PROGRESS_KEEP_BAR = 0x40,
        PROGRESS_NO_SHOW = 0x80,
        PROGRESS_KEEP_SUPPRESSED = 0x100,
        PROGRESS_NO_EVENTS = 0x200,
        PROGRESS_NO_RECEIVERS = 0x10000,
        PROGRESS_SUPPRESS = 0x20000,
        PROGRESS_KEEP_SUPPRESSED_TOO = 0x40000,
    };

    // Timer and chore ids of the application's own map.
    enum : uint32_t { ID_PROGRESS_TIMER = 3, ID_CHORE_RETRY = 4, ID_WORKER_DONE = 5 };

    FXQuorvelApp(const FXWString& name, const FXWString& vendor);
    // The class's factory form: empty names.
    FXQuorvelApp();
    ~FXQuorvelApp() override;

    // The window that owns the application's dialogs and takes keys when
    // nothing has the focus: from the innermost modal window the first
    // shown window up its owner chain; else the main window when shown;
    // else the root window. Hides FXApp::getRootWindow, which names the
    // window tree's root: call that one through FXApp where it is meant.
    FXWindow* getRootWindow() const;

    // Number formats, the toolkit's resources, the keyboard indicator (with
    // more than one layout) and the hooks.
    void create() override;
    // From 9 bits per pixel the skinned theme, the toolkit's plain one below.
    void createTheme(int32_t width, int32_t height, int32_t depth) override;
    // Hooks removed, progress window closed, settings written, formats freed.
    void destroy() override;
    bool peekEvent() override;
    int32_t run() override;
    bool runPendingEvents(FXObject* window) override;
    bool runExtraChore() override;
    FXRegistry* createRegistry() override;
    // The caches: one data address or one resource name always gives the
    // same object, made on the first call and kept until the destructor.
    // Options 0 mean 16. Returned uncreated.
    FXImage* createPNGImage(const void* data, size_t size, uint32_t options) override;
    FXIcon* createPNGIcon(const void* data, size_t size, uint32_t options, FXColor transparent) override;
    FXImage* createPNGImage(const char* name, uint32_t options);
    FXIcon* createPNGIcon(const char* name, uint32_t options, FXColor transparent);
    // Does nothing: cached images live until the destructor.
    void deleteImage(FXImage* image) override;
    void windowDestroyed(FXObject* window) override;
    // Requests with a mark-up text (flag 0x2) show the help popup at their
    // point until it is closed; others go to the toolkit.
    bool showHelp(const FXHelpRequest& request) override;

    virtual int32_t reservedInteger() { return 0; }
    virtual FXWString reservedText() { return FXWString(); }
    // The banner colour of the pending-operations dialog; 0 here.
    virtual FXColor getPendingBannerColor() { return 0; }
    bool isRunning() const { return running_; }
    void setRunning() { running_ = true; }
    // Makes this application current and installs the file layer's
    // credentials and removable-medium forwarders process-wide.
    virtual void installHooks();
    virtual void removeHooks();
    virtual bool reservedFlag() { return false; }
    virtual void* getModalWindowHandle() { return nullptr; }
    // The share-credentials prompt: true when the user confirmed and the
    // credentials were handed to the directory. GUI context.
    virtual bool promptPassword(i_dir* request, const char16_t* user);
    // The medium function's answer when one is set, else the default.
    virtual uint32_t askForMedium(void* request, uint32_t answer);

    // The application that installed its hooks last, or none.
    static FXQuorvelApp* current() { return current_.load(std::memory_order_acquire); }
    static void setMediaHookFunction(MediumAnswerFunction function);

    // ---- GUI context, chores and workers (callable from any thread unless
    // said otherwise)

    bool isGuiThread() const;
    // Runs the function on the GUI thread directly, elsewhere while holding
    // the GUI lock, and wakes the loop after.
    int32_t callGuiLocked(GuiFunction function, void* data);
    void wakeEventLoop();
    // Queues a copy; with replace, first drops every queued chore of the
    // same target and selector.
    void addChore(const chore& record, bool replace);
    void addChoreLocked(FXObject* target, uint32_t selector, choreParam* parameter, uint32_t extra, bool replace);
    // Selector 0 matches every chore of the target.
    void removeChores(FXObject* target, uint32_t selector);
    void clearChores();
    // The oldest chore not refused in this round; false when there is none.
    bool takeChore(chore& out);
    // Runs the function on a new thread (every signal blocked) while the GUI
    // thread keeps stepping the loop; its result, or none when no thread
    // could start. Off the GUI thread (a worker inside a modal box, which
    // holds the GUI context already) it runs the function in the caller.
    std::optional<int32_t> runInThread(Processor::ThreadFunction function, void* argument);
    // Workers that runInThread started and has not joined yet, in the whole
    // process (scripted runs wait for none).
    static int32_t runningWorkers();

    std::shared_ptr<FXQAppLifeline> getLifeline() const { return lifeline_; }

    // Chores in the queue, for tests and diagnostics; with a target and a
    // selector those of that key.
    size_t queuedChores();
    size_t queuedChores(FXObject* target, uint32_t selector);

    // ---- progress (callable from any thread; the bodies run in GUI context)

    // The new level, or 0 while progress is suppressed.
    int32_t beginProgress();
    // 0 leaves one level; a positive level is set first, then one is left.
    int32_t endProgress(int32_t level);
    int32_t showProgress(const progressInfo& record);
    void addProgressReceiver(FXQProgressBase* receiver);
    // Once it returns the receiver gets no record: a delivery to it under
    // way on another thread is waited for.
    void removeProgressReceiver(FXQProgressBase* receiver);
    virtual FXQProgressBase* createProgress();
    // The splash when "splash.png" can be read, else createProgress.
    virtual FXQProgressBase* createSplash();
    int32_t getProgressLevel() const { return progressLevel; }
    uint32_t getProgressFlags() const { return progressFlags; }
    FXWindow* getProgressWindow() const { return progressWindow; }

    long onChoreRetry(FXObject* sender, FXSelector selector, void* data);
    long onProgressTimer(FXObject* sender, FXSelector selector, void* data);
    long onWorkerDone(FXObject* sender, FXSelector selector, void* data);

protected:
    FXWindow* getToolkitRootWindow() const { return FXApp::getRootWindow(); }

    password_hook savedCredentialsHook = nullptr;
    Processor::QuestionHook savedMediumHook = nullptr;
    FXQuorvelApp* previousApplication = nullptr;
    bool running_ = false;
    FXWindow* progressWindow = nullptr;
    std::set<FXQProgressBase*> progressReceivers;
    int32_t progressLevel = 0;
    uint32_t progressFlags = 0;
    std::map<const void*, FXImage*> imagesByData;
    std::map<std::string, FXImage*> imagesByName;
    std::map<const void*, FXIcon*> iconsByData;
    std::map<std::string, FXIcon*> iconsByName;
    FXTimer* progressTimer = nullptr;
    Processor::ThreadId guiThread;
    Processor::OwnedMutex choreMutex;

private:
    std::shared_ptr<FXQAppLifeline> lifeline_ = std::make_shared<FXQAppLifeline>();
    // The receiver a record is being handed to, and by which thread; under
    // choreMutex.
    FXQProgressBase* progressDelivery_ = nullptr;
    Processor::ThreadId progressDeliverer_{};
    struct QueuedChore {
        chore record;
        uint64_t sequence = 0;
        bool refused = false;  // its target declined it in this round
    };
    using ChoreList = std::list<QueuedChore>;
    struct ChoreKey {
        FXObject* target;
        uint32_t selector;
        bool operator==(const ChoreKey& other) const = default;
    };
    struct ChoreKeyHash {
        size_t operator()(const ChoreKey& key) const {
            return std::hash<const void*>()(key.target) * 31 + key.selector;
        }
    };
    // Under choreMutex.
    void linkChore(const chore& record, bool refused);
    void unlinkChore(ChoreList::iterator it);
    std::vector<ChoreList::iterator> collectChoresLocked(FXObject* target, uint32_t selector);
    ChoreList::iterator firstFreshChoreLocked();
    // GUI context.
    int32_t beginProgressGui();
    int32_t endProgressGui(int32_t level);
    int32_t showProgressGui(const progressInfo& record);
    FXQProgressBase* progressInterface() const;
    void openProgressWindow();

    ChoreList chores;
    // Where each target's chores stand, by selector, oldest first.
    std::unordered_map<ChoreKey, std::deque<ChoreList::iterator>, ChoreKeyHash> chore_index_;
    std::unordered_map<FXObject*, size_t> chores_per_target_;
    size_t refused_count_ = 0;
    uint64_t next_sequence_ = 1;
    // runPendingEvents handles only the chores queued before it was called.
    uint64_t chore_horizon_ = UINT64_MAX;
    FXTimer* retry_timer_ = nullptr;
    FXQKeyboardIndicator* indicator_ = nullptr;
    bool hooks_installed_ = false;

    static std::atomic<FXQuorvelApp*> current_;
    static std::atomic<MediumAnswerFunction> medium_answer_;
};
