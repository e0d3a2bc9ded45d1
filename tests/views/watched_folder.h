#pragma once
// A real folder seen through a wrapper that counts each listing by path
// and can hold a listing of one folder at a barrier until the test lets
// it go, optionally asking for credentials first as a share would. Every
// folder opened from it is wrapped the same way.
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "runtime/password_hook.h"
#include "runtime/posix_dir.h"

namespace viewstest {

struct FolderWatch {
    std::mutex lock;
    std::condition_variable changed;
    std::map<std::string, int> listings;  // native path -> iterate calls
    std::string gate;                     // the held folder's native path
    bool inside = false;                  // a listing waits at the gate
    bool open = true;
    bool ask_credentials = false;         // the held listing asks first
    bool credentials_answer = false;
    std::string refused;                  // listing this folder is refused

    int Listings(const std::string& path) {
        std::lock_guard<std::mutex> hold(lock);
        auto it = listings.find(path);
        return it == listings.end() ? 0 : it->second;
    }
    void Close(const std::string& path) {
        std::lock_guard<std::mutex> hold(lock);
        gate = path;
        open = false;
    }
    void Refuse(const std::string& path) {
        std::lock_guard<std::mutex> hold(lock);
        refused = path;
    }
    void Open() {
        {
            std::lock_guard<std::mutex> hold(lock);
            open = true;
        }
        changed.notify_all();
    }
    void WaitInside() {
        std::unique_lock<std::mutex> hold(lock);
        changed.wait(hold, [this] { return inside; });
    }
};

class WatchedFolder : public posix_dir {
public:
    WatchedFolder(const std::string& path, std::shared_ptr<FolderWatch> watch)
        : posix_dir(path), watch_(std::move(watch)) {}

    i_dir* open_dir(const char16_t* name) override { return wrap(posix_dir::open_dir(name)); }
    i_dir* open_dir(i_dir::iterator* entry) override { return wrap(posix_dir::open_dir(entry)); }
    i_dir* open_dir(const i_dir::identifier* id) override { return wrap(posix_dir::open_dir(id)); }
    i_dir* open_path_dir(const char16_t** path) override { return wrap(posix_dir::open_path_dir(path)); }
    i_dir::iterator* iterate() override {
        bool held = false;
        {
            std::unique_lock<std::mutex> hold(watch_->lock);
            ++watch_->listings[native_path()];
            if (watch_->refused == native_path()) {
                set_error(fe_cancelled);
                return nullptr;
            }
            if (!watch_->open && watch_->gate == native_path()) {
                held = true;
                watch_->inside = true;
                watch_->changed.notify_all();
                watch_->changed.wait(hold, [this] { return watch_->open; });
                watch_->inside = false;
            }
        }
        if (held && watch_->ask_credentials)
            if (password_hook hook = get_password_hook()) watch_->credentials_answer = hook(this, path());
        return posix_dir::iterate();
    }

private:
    i_dir* wrap(i_dir* opened) {
        auto* plain = dynamic_cast<posix_dir*>(opened);
        if (!plain) return opened;
        auto* wrapped = new WatchedFolder(plain->native_path(), watch_);
        delete plain;
        return wrapped;
    }

    std::shared_ptr<FolderWatch> watch_;
};

}  // namespace viewstest
