// The box scenes of appgallery.
#include "scene_boxes.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "appframe/about_box.h"
#include "appframe/message_box.h"
#include "appframe/messenger.h"
#include "appframe/quorvel_app.h"
#include "appframe/text_view.h"
#include "graphics/event.h"
#include "runtime/messenger.h"
#include "toolkit/app.h"
#include "widgets/horizontal_frame.h"
#include "widgets/root_desktop.h"

namespace boxscene {
namespace {

std::string box_utf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

// Reports the box once its loop runs.
class BoxWatcher : public FXObject {
public:
    // Takes any message as its cue, whatever the sender or type. With no modal window the casts
    // give null, so nothing is printed and `shown` stays false. An update box only marks `shown`;
    // the row or about report is for message boxes.
    long onDefault(FXObject*, FXSelector, void*) override {
        FXObject* modal = app->getModalWindow();
        if (dynamic_cast<FXQUpdateMessageBox*>(modal)) {
            shown = true;
            return 1;
        }
        auto* box = dynamic_cast<FXQMessageBox*>(modal);
        if (!box) return 1;
        shown = true;
        if (about) {
            report_about(box);
        } else {
            report_row(box);
        }
        // Piped stdout is fully buffered, so without the flush these lines would not be out while
        // the box is still open, nor ahead of what on_shown sets off.
        std::fflush(stdout);
        if (on_shown) on_shown();
        return 1;
    }
    // Set by watch() before the chore is queued, since onDefault uses it unchecked.
    FXApp* app = nullptr;
    bool shown = false;
    bool about = false;
    std::function<void()> on_shown;

private:
    // Prints each button as its selector's offset from ID_BUTTON_BASE, in child order: offsets 1
    // and 2 give "buttons 0x1,0x2". The default is a position counted from 0, not an offset.
    static void report_row(FXQMessageBox* box) {
        std::string row;
        int index = 0;
        int chosen = -1;
        for (FXWindow* button = box->getButtonRow()->getFirst(); button; button = button->getNext(), ++index) {
            // The longest piece, a comma, "0x", eight hex digits and the NUL, takes 12 bytes.
            char flag[16];
            std::snprintf(flag, sizeof flag, "%s0x%X", row.empty() ? "" : ",",
                          static_cast<unsigned>(button->getSelector() - FXQMessageBox::ID_BUTTON_BASE));
            row += flag;
            if (button->isDefaultWindow()) chosen = index;
        }
        std::printf("buttons %s\n", row.c_str());
        if (chosen < 0)
            std::printf("default none\n");
        else
            std::printf("default %d\n", chosen);
        std::printf("width %d\n", box->getWidth());
    }
    // The text view stands last in the box's top row.
    static void report_about(FXQMessageBox* box) {
        std::printf("title %s\n", box_utf8(box->getTitle()).c_str());
        // The box and its first child must both have children here; a last child that is no text
        // view gives an empty text line.
        auto* view = dynamic_cast<FXQTextView*>(box->getFirst()->getFirst()->getLast());
        std::string text = view ? box_utf8(view->getText()) : std::string();
        std::string escaped;
        // Line feeds become a backslash and an n, so the whole text stays on one output line.
        for (char c : text) escaped += c == '\n' ? std::string("\\n") : std::string(1, c);
        std::printf("text %s\n", escaped.c_str());
    }
};

BoxWatcher g_watcher;

// The last setting of a name wins: type=1 followed by type=2 gives 2. The pointer leads into
// `options`, so it lasts no longer than that entry; null means the name was not given.
const std::string* find_set(const gallerydriver::Options& options, const char* name) {
    const std::string* found = nullptr;
    for (const auto& set : options.sets)
        if (set.first == name) found = &set.second;
    return found;
}

// A name given with an empty value yields the empty string, not the fallback.
std::string set_or(const gallerydriver::Options& options, const char* name, const char* fallback) {
    const std::string* value = find_set(options, name);
    return value ? *value : fallback;
}

// Base 0 reads "0x61" as 97, "97" as 97 and "010" as 8; text that starts with no number gives 0.
uint32_t set_number(const gallerydriver::Options& options, const char* name, const char* fallback) {
    return static_cast<uint32_t>(std::strtoul(set_or(options, name, fallback).c_str(), nullptr, 0));
}

FXWString set_text(const gallerydriver::Options& options, const char* name, const char* fallback) {
    return FXWString(icu::UnicodeString::fromUTF8(set_or(options, name, fallback)));
}

// Comes before the box is opened, because the opening call returns only with the answer; the
// queued chore is then taken by the box's own loop.
void watch(FXApp& app) {
    FXRootMDIClient::of(&app);
    g_watcher.app = &app;
    app.addChore(&g_watcher, 0);
}

// The function on a worker; the GUI thread stands still meanwhile, as it
// would waiting for events.
void on_worker(const std::function<void()>& function) {
    // The lock is given up before the join, or a worker needing it would wait on a thread that
    // waits on it. Joining before the return also keeps the caller's captured locals alive and
    // lets it read the answer.
    std::thread worker(function);
    GrUnlock(false);
    worker.join();
    GrLock();
}

}  // namespace

bool Build(FXApp& app, const gallerydriver::Options& options) {
    watch(app);
    FXQMessageBox::request request;
    request.owner = app.getRootWindow();
    request.flags = set_number(options, "type", "0");
    if (set_or(options, "offer", "0") == "1") request.flags |= MBOX_OFFER_DONTSHOW;
    request.buttons = set_number(options, "buttons", "0");
    request.text = set_text(options, "text", "Wipe the selected disk?");
    request.caption = set_text(options, "caption", "");
    // A bar stands for a tab, so "a|b" becomes two tabbed fields. Changing bytes before decoding
    // works because a bar never occurs inside a longer UTF-8 sequence.
    std::string extra = set_or(options, "extra", "");
    for (char& c : extra)
        if (c == '|') c = '\t';
    request.extra = FXWString(icu::UnicodeString::fromUTF8(extra));
    request.key = set_text(options, "key", "");

    uint32_t answer = 0;
    if (set_or(options, "worker", "0") == "1")
        on_worker([&] { answer = FXQMessageBox::execute(request); });
    else
        answer = FXQMessageBox::execute(request);
    std::printf("answer 0x%X\n", static_cast<unsigned>(answer));
    return true;
}

bool BuildMessenger(FXApp& app, const gallerydriver::Options& options) {
    auto* quorvel = dynamic_cast<FXQuorvelApp*>(&app);
    if (!quorvel) return false;
    watch(app);
    Processor::MessageRecord record;
    record.key = 7;
    record.flags = set_number(options, "flags", "0x61");
    record.code = set_number(options, "code", "0");
    record.heading = set_text(options, "heading", "The disk cannot be read.");
    record.text = set_text(options, "text", "");
    FXQMessenger messenger(quorvel);
    // The cancel comes from a third thread while the box's loop waits in on_shown for the join, so
    // CancelQuestion has to return without that loop moving on.
    if (set_or(options, "cancel", "0") == "1")
        g_watcher.on_shown = [&] { std::thread([&] { messenger.CancelQuestion(record.key); }).join(); };
    uint32_t answer = 0;
    on_worker([&] { answer = messenger.Ask(record); });
    // The watcher is global and outlives this call, while the function refers to the local
    // messenger and record.
    g_watcher.on_shown = nullptr;
    std::printf("answer 0x%X\n", static_cast<unsigned>(answer));
    return true;
}

bool BuildUpdate(FXApp& app, const gallerydriver::Options& options) {
    watch(app);
    FXQUpdateMessageBox::request request;
    request.owner = app.getRootWindow();
    request.text = set_text(options, "text", "A newer edition of the wiper is out.");
    request.key = set_text(options, "key", "");
    request.offer = set_or(options, "offer", "0") == "1" ? 1 : 0;
    std::printf("answer %d\n", FXQUpdateMessageBox::run(request));
    return true;
}

// Prints the title and text through the watcher, with no answer line. `about` has to be set before
// the box's loop takes the chore.
bool BuildAbout(FXApp& app, const gallerydriver::Options& options) {
    watch(app);
    g_watcher.about = true;
    buildMessageBox(app.getRootWindow(), set_text(options, "name", "Quorvel Wiper"), set_number(options, "flags", "0x2"),
                    static_cast<int32_t>(set_number(options, "major", "1")),
                    static_cast<int32_t>(set_number(options, "minor", "0")),
                    static_cast<int32_t>(set_number(options, "number", "1")), nullptr, set_text(options, "extra", ""));
    return true;
}

void Report() { std::printf("shown %d\n", g_watcher.shown ? 1 : 0); }

}  // namespace boxscene
