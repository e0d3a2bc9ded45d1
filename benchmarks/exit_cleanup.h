#pragma once
// What a benchmark made outside its own memory (scratch folders, the loop
// devices over their files, the mounts inside them) goes away however the
// benchmark ends: a crash, an abort or Ctrl+C included. A small shell,
// started once, holds the read end of a pipe whose write end only this
// process has; when the process ends for any reason the pipe closes and the
// shell removes what is left of every folder named to it.
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

extern char** environ;

namespace benchclean {

// Loop devices backed by a file under the folder are detached first (a busy
// one is let go when its last user closes it), then the mounts under it are
// lazily unmounted, deepest first, then the folder is removed without
// crossing into another file system. Signals that stop the process group
// are ignored, so Ctrl+C does not stop the cleaning half-way.
inline const char* cleaner_script() {
    return "trap '' INT TERM HUP QUIT PIPE\n"
           "set --\n"
           "while IFS= read -r p; do set -- \"$p\" \"$@\"; done\n"
           "for p in \"$@\"; do\n"
           "  [ -e \"$p\" ] || continue\n"
           "  losetup -n -l -O NAME,BACK-FILE 2>/dev/null | while read -r dev file; do\n"
           "    case \"$file\" in \"$p\"|\"$p\"/*) losetup -d \"$dev\" 2>/dev/null;; esac\n"
           "  done\n"
           "  awk -v p=\"$p\" '$2 == p || index($2, p \"/\") == 1 { print $2 }' /proc/self/mounts | sort -r |\n"
           "    while read -r m; do umount -l \"$m\" 2>/dev/null || fusermount -uz \"$m\" 2>/dev/null; done\n"
           "  rm -rf --one-file-system \"$p\"\n"
           "done\n";
}

// The pipe's write end, -1 before the cleaner runs.
inline int& cleaner_pipe() {
    static int fd = -1;
    return fd;
}

// Starts the cleaner on first use; false when it cannot be started.
inline bool start_cleaner() {
    if (cleaner_pipe() >= 0) return true;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
    char sh[] = "sh";
    char dash_c[] = "-c";
    std::string script = cleaner_script();
    char* argv[] = {sh, dash_c, script.data(), nullptr};
    pid_t pid = 0;
    const int failed = ::posix_spawn(&pid, "/bin/sh", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[0]);
    if (failed != 0) {
        ::close(fds[1]);
        return false;
    }
    cleaner_pipe() = fds[1];
    return true;
}

// Names a folder (or file) that must not outlive the process. Call it as
// soon as the folder exists, before anything is attached or mounted in it.
inline void remove_at_exit(const std::string& path) {
    if (path.empty() || path.find('\n') != std::string::npos) return;
    if (!start_cleaner()) {
        std::fprintf(stderr, "warning: nothing will remove %s if this run ends early\n", path.c_str());
        return;
    }
    const std::string line = path + "\n";
    if (::write(cleaner_pipe(), line.data(), line.size()) != static_cast<ssize_t>(line.size()))
        std::fprintf(stderr, "warning: nothing will remove %s if this run ends early\n", path.c_str());
}

// A folder of the run's own under TMPDIR (else /tmp) becomes TMPDIR, so
// that every temporary folder the run makes, its helpers' included, is
// inside it and goes with it; it also holds the settings file of the
// applications the run builds or starts (WIPER_SETTINGS), so that none is
// left beside them. At a normal exit it is emptied and removed.
inline void own_folder(const char* benchmark) {
    const char* base = std::getenv("TMPDIR");
    std::string folder = std::string(base && *base ? base : "/tmp") + "/" + benchmark + ".XXXXXX";
    if (!::mkdtemp(folder.data())) {
        std::fprintf(stderr, "warning: no folder of this run's own under %s\n", base && *base ? base : "/tmp");
        return;
    }
    remove_at_exit(folder);
    static std::string made, settings;
    made = folder;
    settings = folder + "/settings.ini";
    ::setenv("TMPDIR", made.c_str(), 1);
    ::setenv("WIPER_SETTINGS", settings.c_str(), 1);
    std::atexit([] {
        ::unlink(settings.c_str());
        ::rmdir(made.c_str());
    });
}

}  // namespace benchclean
