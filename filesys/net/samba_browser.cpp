/*
 * Ends the browser by unmounting its shares before networking is torn down.
 */
#include "filesys/samba_browser.h"

#include <utility>

namespace filesys {

SambaBrowser::SambaBrowser(NetworkPaths paths) : paths_(std::move(paths)) {}

SambaBrowser::~SambaBrowser() {
    unmount_shares();
    teardown_networking();
}

}  // namespace filesys
