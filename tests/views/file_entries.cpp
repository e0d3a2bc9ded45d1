/*
 * Turns a command line into a file browser over one root and prints what that browser yields as
 * tab-separated lines. The root is either a native folder or the one computerroot opens after its
 * disks are prepared, and the browser gets it as a raw pointer while Run keeps the ownership. Run
 * checks its arguments before it builds any of this, then applies the opened path, kinds, filters
 * and current path in that order. Bad usage or refused disks return 64; a path that cannot be
 * opened or made current returns 1 and suppresses the listing.
 */
#include "file_entries.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "appframe/quorvel_app.h"
#include "computer_root.h"
#include "runtime/posix_dir.h"
#include "views/file_browser.h"

namespace fileentries {

namespace {

constexpr int kEntriesUsageExit = 64;

std::string entry_text(const FXWString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

FXWString entry_wide(const char* text) { return FXWString::fromUTF8(text); }

struct EntryOptions {
    const char* root = nullptr;
    const char* open = nullptr;
    const char* current = nullptr;
    const char* filter = nullptr;
    bool has_kinds = false;
    uint32_t kinds = 0;
    computerroot::Options computer;
};

// KIND NAME DISPLAY TYPE FLAGS: the kind with links followed, the entry's
// own name; flags h hidden, v volume root, l link, s shown.
void print_entry(FXQFileBrowser* browser, const FXQFileBrowserItem* item) {
    const int32_t stored = item->getStoredKind();
    std::string flags;
    if (item->getFlags() & FXQFileBrowserItem::FLAG_HIDDEN) flags += 'h';
    if (item->getFlags() & FXQFileBrowserItem::FLAG_VOLUME_ROOT) flags += 'v';
    // Tested on the stored kind because getFileKind follows the link: a link to a folder prints
    // the folder's kind and still gets its l.
    if (stored == ft_symlink || stored == ft_symlink + 1) flags += 'l';
    // An entry for which isShownItem is false is still printed, just without the s.
    if (browser->isShownItem(item)) flags += 's';
    const std::u16string& name = item->getOwnName();
    // The strings behind these c_str() pointers are temporaries that live until the printf
    // statement ends, so they must stay inside the call.
    std::printf("%d\t%s\t%s\t%s\t%s\n", item->getFileKind(), entry_text(FXWString(name.c_str())).c_str(),
                entry_text(browser->getText(item)).c_str(), entry_text(browser->getTypeText(item)).c_str(),
                flags.c_str());
}

}  // namespace

int Run(int argc, char** argv) {
    bool entries = false;
    // A first pass finds --entries at any position, so without it nothing is parsed, printed or
    // refused.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--entries") == 0) entries = true;
    if (!entries) return -1;
    EntryOptions options;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        // An option that is last and lacks its value matches no branch below and ends as a usage
        // error.
        const bool has_value = i + 1 < argc;
        if (std::strcmp(arg, "--entries") == 0) continue;
        if (computerroot::TakeOption(argc, argv, &i, &options.computer)) continue;
        if (std::strcmp(arg, "--root") == 0 && has_value) {
            options.root = argv[++i];
        } else if (std::strcmp(arg, "--open") == 0 && has_value) {
            options.open = argv[++i];
        } else if (std::strcmp(arg, "--current") == 0 && has_value) {
            options.current = argv[++i];
        } else if (std::strcmp(arg, "--filter") == 0 && has_value) {
            options.filter = argv[++i];
        } else if (std::strcmp(arg, "--kinds") == 0 && has_value) {
            char* end = nullptr;
            // Base 0 takes 0x100, 0400 and 256 as the same mask; trailing characters, as in 256k,
            // are refused.
            const unsigned long mask = std::strtoul(argv[++i], &end, 0);
            if (!end || *end || mask > UINT32_MAX) return kEntriesUsageExit;
            options.kinds = static_cast<uint32_t>(mask);
            options.has_kinds = true;
        } else {
            std::fprintf(stderr, "viewgallery: --entries does not take %s\n", arg);
            return kEntriesUsageExit;
        }
    }
    // Equality here means both or neither were given: true == true and false == false are refused,
    // so exactly one of --computer and --root remains.
    if (options.computer.computer == (options.root != nullptr) || (options.root && options.root[0] != '/')) {
        std::fputs("viewgallery: --entries needs --root with an absolute folder, or --computer\n", stderr);
        return kEntriesUsageExit;
    }
    const std::string refused = computerroot::PrepareDisks(options.computer);
    if (!refused.empty()) {
        std::fprintf(stderr, "viewgallery: %s\n", refused.c_str());
        return kEntriesUsageExit;
    }
    FXQuorvelApp app(FXWString(u"viewgallery"), FXWString(u"test"));
    std::unique_ptr<i_dir> root;
    if (options.computer.computer) {
        root.reset(computerroot::Open(options.computer));
    } else {
        root = std::make_unique<posix_dir>(options.root);
    }
    FXQFileBrowser* browser = FXQFileBrowser::create(root.get(), &app, nullptr, 0);
    int status = 0;
    if (!browser->getOpenedItem()) browser->openFolder(root.get(), false);
    if (options.open && !browser->openPath(entry_wide(options.open), false)) {
        std::fprintf(stderr, "viewgallery: %s cannot be opened\n", options.open);
        status = 1;
    }
    if (options.has_kinds) browser->setVisibleKinds(options.kinds);
    if (options.filter) browser->addFilters(entry_wide(options.filter));
    if (options.current && !browser->setCurrentPath(entry_wide(options.current), false)) {
        std::fprintf(stderr, "viewgallery: %s cannot be made current\n", options.current);
        status = 1;
    }
    if (status == 0) {
        for (auto item = browser->nextChild(true); item; item = browser->nextChild(false))
            print_entry(browser, item.get());
        if (browser->getCurrentItem()) std::printf("current\t%s\n", entry_text(browser->getCurrentPath()).c_str());
    }
    std::fflush(stdout);
    // Teardown runs opposite to setup: the browser goes before the root it was created on, and the
    // computer is closed last.
    browser->Release();
    root.reset();
    if (options.computer.computer) computerroot::Close(options.computer);
    return status;
}

}  // namespace fileentries
