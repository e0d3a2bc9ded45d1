#pragma once
// The application object: the one per process that runs the event loop,
// keeps the timers, chores and signal handlers, and turns the graphics
// layer's events into toolkit messages.
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include <unicode/uversion.h>

#include "graphics/event.h"
#include "toolkit/event.h"
#include "toolkit/exchange.h"
#include "toolkit/object.h"
#include "toolkit/wstring.h"

class FXCursor;
class FXFont;
struct FXHelpRequest;
class FXIcon;
class FXImage;
class FXRegistry;
class FXRootWindow;
class FXTheme;

// A pending timer; the requester keeps the handle to cancel it.
struct FXTimer {
    FXTimer* next = nullptr;
    FXObject* target = nullptr;
    uint32_t message = 0;  // the low 16 bits are the SEL_TIMEOUT id
    int64_t due = 0;       // on the toolkit's clock, milliseconds
};

// Work done when the loop is otherwise idle.
struct FXChore {
    FXChore* next = nullptr;
    FXObject* target = nullptr;
    uint32_t message = 0;  // the low 16 bits are the SEL_CHORE id
};

U_NAMESPACE_BEGIN
class BreakIterator;
class Collator;
U_NAMESPACE_END

// One running loop; loops nest innermost first.
struct FXInvocation {
    FXInvocation** link = nullptr;  // where this record is linked
    FXInvocation* upper = nullptr;  // the enclosing loop
    FXObject* window = nullptr;     // the window the loop runs for
    int32_t modality = 0;           // 0 not modal, 1 modal for the window, 2 popup
    int32_t code = 0;               // what the loop returns
    bool done = false;
    bool owned = false;             // made by beginModal, on the heap
};

enum FXModality : int32_t { MODAL_FOR_NONE = 0, MODAL_FOR_WINDOW = 1, MODAL_FOR_POPUP = 2 };

class FXVisual;
class FXWindow;

struct FXSignalTable;
struct FXSignalTableDeleter {
    void operator()(FXSignalTable* table) const;
};

// The shared break iterators and collator, made on first use.
struct FXTextServices;
struct FXTextServicesDeleter {
    void operator()(FXTextServices* services) const;
};

class FXApp : public FXObject {
    FX_OBJECT_CLASS(FXApp)

public:
    // Message ids of the application's own commands.
    enum : uint32_t { ID_QUIT = 0, ID_DUMP = 1 };

    // The default cursors, made by the constructor.
    static constexpr int32_t kDefaultCursors = 23;

    explicit FXApp(const FXWString& name = FXWString(), const FXWString& vendor = FXWString());
    ~FXApp() override;
    FXApp(const FXApp&) = delete;
    FXApp& operator=(const FXApp&) = delete;

    // Start-up: takes the toolkit's options ("-tracelevel N", "-maxcolors
    // N") out of the command line, opens the screen, reads the registry and
    // its "SETTINGS" section. A bad option ends the process with status 1.
    virtual void init(int& argc, char** argv);
    // Resources on the graphics layer: made after init, freed before the
    // screen closes; destroy also writes the registry back.
    virtual void create();
    virtual void destroy();
    virtual void detach();
    // Stops the outermost loop with the code.
    virtual void exit(int32_t code = 0);
    virtual FXRegistry* createRegistry();
    virtual bool hasAppString() const;
    // Images and icons from PNG data (size bytes, not kept); deleteImage
    // destroys and deletes what these made.
    virtual FXImage* createPNGImage(const void* data, size_t size, uint32_t options);
    virtual FXIcon* createPNGIcon(const void* data, size_t size, uint32_t options, FXColor transparent);
    virtual void deleteImage(FXImage* image);
    // The theme for the screen's depth; below 9 bits per pixel windows paint
    // through draw, from 9 on through drawFace.
    virtual void createTheme(int32_t width, int32_t height, int32_t depth);
    void save(FXStream& store) const override;
    void load(FXStream& store) override;

    long onCmdQuit(FXObject* sender, FXSelector selector, void* data);
    long onCmdDump(FXObject* sender, FXSelector selector, void* data);

    // Prints the window tree from the root window, depth first.
    void dumpWidgets() const;

    // Shared resources, made by the constructor and created by create.
    FXFont* getNormalFont() const { return normal_font_; }
    FXFont* getBoldFont() const { return bold_font_; }
    void setNormalFont(FXFont* font);
    FXVisual* getMonoVisual() const { return mono_visual_; }
    FXCursor* getDefaultCursor(int32_t index) const { return cursors_[index]; }
    void setDefaultCursor(int32_t index, FXCursor* cursor);
    FXCursor* getWaitCursor() const { return wait_cursor_; }
    void setWaitCursor(FXCursor* cursor);
    int32_t getWaitCount() const { return wait_count_; }
    // The wait cursor shows while the count is above 0. Answers the count
    // before the call (begin with 0 does nothing and answers 0).
    int32_t beginWaitCursor(int32_t count = 1);
    int32_t endWaitCursor(bool all = false);
    // The application's small icon, none when its picture is missing.
    FXIcon* getWindowIcon() const { return window_icon_; }

    const FXWString& getAppName() const { return app_name_; }
    const FXWString& getVendorName() const { return vendor_name_; }
    // None before init.
    FXRegistry* getRegistry() const { return registry_.get(); }
    FXTheme* getTheme() const { return theme_.get(); }
    // Whether windows paint through drawFace (else draw).
    bool paintsFace() const { return paints_face_; }

    // Drag types, shared by the process; the screen must be open. A full
    // table (128 names) answers 0.
    FXDragType registerDragType(const FXWString& name) const;
    FXWString getDragTypeName(FXDragType type) const;

    // The "SETTINGS" values; each setter also writes its key to the
    // registry once there is one.
    uint32_t getTypingSpeed() const { return typing_speed_; }
    uint32_t getScrollSpeed() const { return scroll_speed_; }
    uint32_t getScrollDelay() const { return scroll_delay_; }
    uint32_t getBlinkSpeed() const { return blink_speed_; }
    uint32_t getAnimSpeed() const { return anim_speed_; }
    uint32_t getMenuPause() const { return menu_pause_; }
    uint32_t getTooltipPause() const { return tooltip_pause_; }
    uint32_t getTooltipTime() const { return tooltip_time_; }
    int32_t getWheelLines() const { return wheel_lines_; }
    uint32_t getMaxColors() const { return max_colors_; }
    void setTypingSpeed(uint32_t milliseconds);
    void setScrollSpeed(uint32_t milliseconds);
    void setScrollDelay(uint32_t milliseconds);
    void setBlinkSpeed(uint32_t milliseconds);
    void setAnimSpeed(uint32_t speed);
    void setMenuPause(uint32_t milliseconds);
    void setTooltipPause(uint32_t milliseconds);
    void setTooltipTime(uint32_t milliseconds);
    void setWheelLines(int32_t lines);

    FXColor getBorderColor() const { return border_color_; }
    FXColor getHiliteColor() const { return hilite_color_; }
    FXColor getShadowColor() const { return shadow_color_; }
    FXColor getBackColor() const { return back_color_; }
    FXColor getForeColor() const { return fore_color_; }
    FXColor getSelforeColor() const { return selfore_color_; }
    FXColor getSelbackColor() const { return selback_color_; }
    FXColor getTipforeColor() const { return tipfore_color_; }
    FXColor getTipbackColor() const { return tipback_color_; }
    FXColor getGrayTextColor() const { return graytext_color_; }
    void setBorderColor(FXColor color);
    void setBaseColor(FXColor color);
    void setHiliteColor(FXColor color);
    void setShadowColor(FXColor color);
    void setBackColor(FXColor color);
    void setForeColor(FXColor color);
    void setSelforeColor(FXColor color);
    void setSelbackColor(FXColor color);
    void setTipforeColor(FXColor color);
    void setTipbackColor(FXColor color);
    void setGrayTextColor(FXColor color);

    // Four operations nothing here calls: the graphics layer's halt is
    // never reached from the toolkit, so they answer 0 and do nothing.
    uint32_t haltMachine();
    uint32_t haltMachineNow();
    bool screenQuery() const;
    bool screenQuery3() const;

    // The process's application, none when there is none.
    static FXApp* instance() { return app_.load(std::memory_order_acquire); }

    // The screen: the graphics layer opens it in the mode it already has.
    bool openScreen();
    bool closeScreen();
    bool isScreenOpen() const { return screen_open_; }
    // The keyboard's terminal hung up since the screen opened.
    bool keyboardGone() const { return keyboard_gone_; }

    // One fetch step: true when a raw event was stored.
    virtual bool fetchEvent(GrEvent* raw, bool blocking);
    // One step of the GUI-update walk; true when one ran.
    virtual bool runUpdateStep();
    virtual void routeEvent(GrEvent* raw);
    virtual bool peekEvent();
    virtual int32_t run();
    virtual int32_t runUntilFlag(const int32_t* flag);
    virtual bool runPendingEvents(FXObject* window);
    virtual int32_t runModalLoop();
    virtual int32_t runModalForWindow(FXObject* window);
    // Asked before the loop blocks; true when it did some work.
    virtual bool runExtraChore();
    // Every window's destructor tells the application.
    virtual void windowDestroyed(FXObject* window);
    // Context help for a window; the toolkit shows none and answers false.
    virtual bool showHelp(const FXHelpRequest& request);

    // Selection, clipboard and drag state; the windows keep it.
    FXDataExchange& exchange() { return exchange_; }
    // Asks the owner of the origin for data of the type; false without an
    // owner or when the owner put nothing into the transfer slot.
    bool requestData(FXDNDOrigin origin, FXDragType type, std::vector<uint8_t>& data);

    // Fetch with blocking, and route what came.
    void stepEvent();
    bool runModalWhileShown(FXObject* window);
    int32_t runPopup(FXObject* window);
    void beginModal(FXObject* window);
    int32_t endModal(FXObject* window);
    bool isModal(FXObject* window) const;
    FXObject* getModalWindow() const;
    int32_t getModality() const;
    void stop(int32_t code = 0);
    void stopModal(FXObject* window, int32_t code = 0);
    void stopInnerModal(int32_t code = 0);

    void suspendInput();
    void resumeInput();
    // The modality test: may the window take input now.
    bool allowsInput(FXObject* window) const;
    bool isInputSuspended() const { return suspended_; }
    // A GUI-update walk over the whole tree, or starting at the window.
    void refresh() {
        refresh_ = true;
        refresh_start_ = nullptr;
    }
    void refreshFrom(FXWindow* window) {
        refresh_ = true;
        refresh_start_ = window;
    }
    bool needsRefresh() const { return refresh_; }
    void beep();

    // Timers and chores. remove answers none, for handle = remove(handle).
    FXTimer* addTimeout(int32_t milliseconds, FXObject* target, uint32_t message = 0);
    FXTimer* removeTimeout(FXTimer* timer);
    FXChore* addChore(FXObject* target, uint32_t message = 0);
    FXChore* removeChore(FXChore* chore);
    bool hasTimers() const { return timers_ != nullptr; }
    bool hasChores() const { return chores_ != nullptr; }

    // Process signals 0..63. Immediate handlers wake the loop at once; both
    // kinds deliver SEL_SIGNAL from the fetch step, never inside the handler.
    void addSignal(int32_t signal, FXObject* target, uint32_t message = 0, bool immediate = false,
                   uint32_t flags = 0);
    void removeSignal(int32_t signal);
    bool hasSignalTable() const { return signals_ != nullptr; }
    // No target, id, handler or pending mark for the number (or no table).
    bool signalEntryClear(int32_t signal) const;
    static void onSignalDeferred(int signal);
    static void onSignalImmediate(int signal);

    // Double clicks and drags.
    uint32_t getClickSpeed() const { return click_speed_; }
    void setClickSpeed(uint32_t milliseconds);
    int32_t getDragDelta() const { return drag_delta_; }
    void setDragDelta(int32_t pixels);
    FXObject* getFocusWindow() const { return focus_window_; }
    void setFocusWindow(FXObject* window) { focus_window_ = window; }
    FXObject* getMainWindow() const { return main_window_; }
    void setMainWindow(FXObject* window) { main_window_ = window; }
    FXObject* getKeyboardGrabWindow() const { return keyboard_grab_; }
    void setKeyboardGrabWindow(FXObject* window) { keyboard_grab_ = window; }
    FXObject* getMouseGrabWindow() const { return mouse_grab_; }
    void setMouseGrabWindow(FXObject* window) { mouse_grab_ = window; }
    FXObject* getKeyWindow() const { return key_window_; }

    const FXEvent& getEvent() const { return event_; }

    // The shared ICU services for the default locale, made on first use;
    // none, now and later, when ICU could not make one.
    icu::BreakIterator* getWordBreakIterator();
    icu::BreakIterator* getLineBreakIterator();
    icu::BreakIterator* getCharacterBreakIterator();
    icu::Collator* getCollator();

    // The window tree's root, made by the constructor.
    FXWindow* getRootWindow() const;
    // The window that last received an enter message.
    FXWindow* getCursorWindow() const { return cursor_window_; }
    void setCursorWindow(FXWindow* window) { cursor_window_ = window; }
    FXVisual* getDefaultVisual() const { return default_visual_; }
    void setDefaultVisual(FXVisual* visual);
    FXColor getBaseColor() const { return base_color_; }
    // The toolkit window under the screen point, none outside the screen.
    FXWindow* findWindowAt(int32_t x, int32_t y) const;
    // A button press that closed a popup, passed on to the window under its
    // screen point (entered first, as a pointer moving there would), unless
    // that is `skipped` or `also_skipped`: 1 when none takes it.
    long passPressOn(FXObject* sender, FXEvent* event, const FXWindow* skipped,
                     const FXWindow* also_skipped = nullptr) const;

protected:
    // For a createTheme of a subclass.
    void setTheme(std::unique_ptr<FXTheme> theme);
public:
    // Makes the skinned theme of screens of 9 bits per pixel or more; the
    // widget library installs one, and without it every screen gets the
    // plain theme.
    using SkinnedThemeMaker = std::unique_ptr<FXTheme> (*)(FXApp* app);
    static void setSkinnedThemeMaker(SkinnedThemeMaker maker);

protected:
    // Runs an invocation until it is done or the test answers false.
    template <class Continue>
    void runInvocation(FXInvocation& invocation, Continue more);
    // A message with the application as sender; a non-zero answer wants a
    // GUI update.
    long send(FXObject* target, FXSelector selector, void* data);

    FXInvocation* invocation_ = nullptr;
    FXEvent event_;
    bool screen_open_ = false;
    bool keyboard_gone_ = false;
    // Windows the loop keeps.
    FXWindow* root_window_ = nullptr;
    FXWindow* cursor_window_ = nullptr;
    FXObject* main_window_ = nullptr;
    FXObject* focus_window_ = nullptr;
    FXObject* mouse_grab_ = nullptr;
    FXObject* keyboard_grab_ = nullptr;
    FXObject* key_window_ = nullptr;
    FXObject* pointer_window_ = nullptr;
    FXWindow* update_cursor_ = nullptr;
    FXWindow* refresh_start_ = nullptr;  // the next walk's first window, none for the root
    FXDataExchange exchange_;
    bool refresh_ = true;
    bool suspended_ = false;
    uint32_t click_speed_ = 400;
    int32_t drag_delta_ = 6;

private:
    friend struct FXSignalTable;
    void fireTimers(int64_t now);
    void deliverSignals();
    bool runChore();
    bool signalPending() const;
    void routePointer(GrEvent* raw, FXObject* window);
    void routeMotion(GrEvent* raw, FXObject* window);
    void crossWindows(FXObject* entered);
    void routeKey(GrEvent* raw);
    void insertTimer(FXTimer* timer);
    void parkTimersAndChores();
    void unparkTimersAndChores();
    // Every timer and chore aimed at the target, live or parked, goes.
    void forgetTarget(const FXObject* target);
    void freeTimersAndChores();
    void freeSignals();
    // Links a loop's record innermost; kept out of line, as the record
    // lives on the loop's stack and is unlinked when the loop ends.
    [[gnu::noinline]] void linkInvocation(FXInvocation* invocation);

    static std::atomic<FXApp*> app_;
    static void eventCallback(GrEvent* raw);

    FXTimer* timers_ = nullptr;
    FXTimer* timer_free_ = nullptr;
    FXTimer* parked_timers_ = nullptr;
    FXChore* chores_ = nullptr;
    FXChore* chore_free_ = nullptr;
    FXChore* parked_chores_ = nullptr;
    std::unique_ptr<FXSignalTable, FXSignalTableDeleter> signals_;
    std::unique_ptr<FXTextServices, FXTextServicesDeleter> text_services_;

    // Start-up, settings and shared resources.
    void readSettings(bool have_max_colors, uint32_t max_colors);
    void writeSetting(const char16_t* key, uint32_t value);
    void writeSetting(const char16_t* key, int32_t value);
    void writeColorSetting(const char16_t* key, FXColor color);
    // Asks the theme for the application's colours.
    void takeThemeColors();

    FXWString app_name_;
    FXWString vendor_name_;
    std::unique_ptr<FXRegistry> registry_;
    std::unique_ptr<FXTheme> theme_;
    bool paints_face_ = false;
    uint32_t typing_speed_ = 800;
    uint32_t scroll_speed_ = 80;
    uint32_t scroll_delay_ = 600;
    uint32_t blink_speed_ = 500;
    uint32_t anim_speed_ = 1;
    uint32_t menu_pause_ = 400;
    uint32_t tooltip_pause_ = 800;
    uint32_t tooltip_time_ = 3000;
    int32_t wheel_lines_ = 1;
    uint32_t max_colors_ = 125;
    FXColor border_color_ = 0xFF000000;
    FXColor base_color_ = 0xFFC0C0C0;
    FXColor hilite_color_;
    FXColor shadow_color_;
    FXColor back_color_ = 0xFFFFFFFF;
    FXColor fore_color_ = 0xFF000000;
    FXColor selfore_color_ = 0xFFFFFFFF;
    FXColor selback_color_ = 0xFF800000;
    FXColor tipfore_color_ = 0xFF000000;
    FXColor tipback_color_ = 0xFFC0FFFF;
    FXColor graytext_color_ = 0xFFC0C0C0;

    // Shared resources; the application owns them all (setters hand over
    // no ownership of the replaced one, as the old one may be in use).
    void makeResources();
    void deleteResources();
    void makeCursors();
    void makeWindowIcon();
    FXVisual* default_visual_ = nullptr;
    FXVisual* mono_visual_ = nullptr;
    FXFont* normal_font_ = nullptr;
    FXFont* bold_font_ = nullptr;
    FXCursor* wait_cursor_ = nullptr;
    int32_t wait_count_ = 0;
    FXCursor* cursors_[kDefaultCursors] = {};
    FXIcon* window_icon_ = nullptr;
    // What the constructor made, deleted by the destructor.
    std::vector<std::unique_ptr<FXObject>> owned_;
};
