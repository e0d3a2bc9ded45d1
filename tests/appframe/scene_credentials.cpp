// The credentials scenes of appgallery.
#include "scene_credentials.h"

#include <unistd.h>

#include <cstdio>
#include <string>
#include <thread>

#include "appframe/password_dialog.h"
#include "appframe/quorvel_app.h"
#include "graphics/event.h"
#include "runtime/file_object.h"
#include "runtime/password_hook.h"
#include "runtime/posix_dir.h"
#include "toolkit/app.h"
#include "widgets/label.h"
#include "widgets/root_desktop.h"

namespace credentialsscene {
namespace {

// Runs a password dialog or the installed credentials hook and prints what comes back, so that a
// run can be compared as text. Both scenes first queue one shared watcher as a chore; it runs
// inside the modal loop, notes that a dialog is up and, for the hook, prints the prompt. The hook
// runs on a worker while the building thread lets go of the GUI lock and joins it; the share
// handed to it prints the credentials it receives. The watcher's shown flag outlives the build and
// is read by the report.
std::string credentials_utf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

// The scan goes on after a match, so a name given twice takes its last value: fields=1 followed by
// fields=3 yields "3".
std::string credentials_set(const gallerydriver::Options& options, const char* name, const char* fallback) {
    std::string value = fallback;
    for (const auto& set : options.sets)
        if (set.first == name) value = set.second;
    return value;
}

// Prints the prompt of the dialog once its loop runs.
class PromptWatcher : public FXObject {
public:
    long onDefault(FXObject*, FXSelector, void*) override {
        // The cast gives null when no window is modal and also when the modal one is of another
        // kind. Nothing here queues the chore again, so such a run leaves shown false.
        auto* dialog = dynamic_cast<FXQPasswordDialog*>(app->getModalWindow());
        if (!dialog) return 1;
        shown = true;
        if (print_prompt) {
            // Under the banner: the column whose first child is the prompt.
            auto* prompt = dynamic_cast<FXLabel*>(dialog->getFirst()->getNext()->getFirst());
            std::printf("prompt %s\n", prompt ? credentials_utf8(prompt->getText()).c_str() : "");
            std::fflush(stdout);
        }
        return 1;
    }
    FXApp* app = nullptr;
    bool shown = false;
    bool print_prompt = false;
};

PromptWatcher g_prompt_watcher;

// A share: a folder whose set-credentials control prints what it is given.
class PrintingShare : public posix_dir {
public:
    using posix_dir::posix_dir;
    // Only SPWD is kept from the base class, and that code is what justifies the cast to
    // file_text_query below. The other requests get the folder's normal handling.
    void query(file_query* request) override {
        if (request->code != file_query_code("SPWD")) return posix_dir::query(request);
        auto* texts = static_cast<file_text_query*>(request);
        // A null text prints as an empty one, so the line keeps both separating spaces.
        std::printf("credentials %s %s\n",
                    credentials_utf8(icu::UnicodeString(texts->first ? texts->first : u"")).c_str(),
                    credentials_utf8(icu::UnicodeString(texts->second ? texts->second : u"")).c_str());
        std::fflush(stdout);
    }
};

// Must be called before the dialog or the hook starts, because the chore has to be waiting when
// the modal loop begins.
void watch_prompt(FXApp& app, bool print_prompt) {
    FXRootMDIClient::of(&app);
    g_prompt_watcher.app = &app;
    g_prompt_watcher.print_prompt = print_prompt;
    // The application's own queue: a prompt parks the toolkit's chores.
    if (auto* quorvel = dynamic_cast<FXQuorvelApp*>(&app))
        quorvel->addChoreLocked(&g_prompt_watcher, 0, nullptr, 0, false);
    else
        app.addChore(&g_prompt_watcher, 0);
}

}  // namespace

bool BuildPassword(FXApp& app, const gallerydriver::Options& options) {
    watch_prompt(app, false);
    uint32_t dialog_options = DECOR_TITLE | DECOR_BORDER | DECOR_CLOSE;
    if (credentials_set(options, "fields", "1") == "3") dialog_options |= PASSWORD_THREE_FIELDS;
    if (credentials_set(options, "userfield", "0") == "1") dialog_options |= PASSWORD_USER_NAME;
    // Any value of fields other than exactly "3" means a single password. The flag picks the
    // default prompt here and decides below whether the "new" line is printed.
    const bool three = dialog_options & PASSWORD_THREE_FIELDS;
    FXQPasswordDialog dialog(
        app.getRootWindow(), FXWString(u"Password"),
        FXWString(icu::UnicodeString::fromUTF8(credentials_set(
            options, "prompt", three ? "Type the old password and the new one twice." : "Type the password."))),
        dialog_options);
    const std::string user = credentials_set(options, "user", "");
    if (!user.empty()) dialog.setUserName(FXWString(icu::UnicodeString::fromUTF8(user)));
    const int32_t result = dialog.execute(PLACEMENT_SCREEN);
    // The texts are read from the dialog object, which lives until the end of the function, and
    // are printed whatever the result was.
    std::printf("result %d\n", result);
    std::printf("user %s\n", credentials_utf8(dialog.getUserName()).c_str());
    std::printf("password %s\n", credentials_utf8(dialog.getPassword()).c_str());
    if (three) std::printf("new %s\n", credentials_utf8(dialog.getSecondPassword()).c_str());
    return true;
}

bool BuildPrompt(FXApp& app, const gallerydriver::Options& options) {
    std::string path = credentials_set(options, "dir", "");
    if (path.empty()) {
        std::fputs("appgallery: the prompt scene needs --set dir=PATH\n", stderr);
        return false;
    }
    // With the working folder /tmp, dir=data becomes /tmp/data.
    if (path[0] != '/') {
        char here[4096];
        if (!::getcwd(here, sizeof here)) return false;
        path = std::string(here) + "/" + path;
    }
    password_hook hook = get_password_hook();
    if (!hook) {
        std::fputs("appgallery: no credentials hook is installed\n", stderr);
        return false;
    }
    watch_prompt(app, true);
    PrintingShare share(path);
    icu::UnicodeString user = icu::UnicodeString::fromUTF8(credentials_set(options, "user", ""));
    // The worker writes this through a reference; it is read only after the join, which makes the
    // write visible here. share and user are borrowed in the same way and must also outlive the
    // thread.
    bool confirmed = false;
    // The GUI thread stands still meanwhile, as it would waiting for events.
    std::thread worker([&] { confirmed = hook(&share, user.getTerminatedBuffer()); });
    // Joining with the lock still held would deadlock as soon as the worker needed it to show a
    // dialog.
    GrUnlock(false);
    worker.join();
    GrLock();
    // Without a dialog the watcher is still queued; the settling steps do
    // not run the application's own chores.
    if (auto* quorvel = dynamic_cast<FXQuorvelApp*>(&app)) quorvel->removeChores(&g_prompt_watcher, 0);
    std::printf("confirmed %d\n", confirmed ? 1 : 0);
    return true;
}

void Report() { std::printf("shown %d\n", g_prompt_watcher.shown ? 1 : 0); }

}  // namespace credentialsscene
