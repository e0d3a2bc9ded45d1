/*
 * Reads the pictures' bytes once in load, then builds a new icon from them at each makeIcon call.
 */
#include "wiper_startup_images.h"

#include "appframe/quorvel_app.h"
#include "runtime/resources.h"
#include "toolkit/icon.h"

namespace {

const char* const kStartupImageNames[WiperStartupImages::kImageCount] = {"welcome.png", "stop.png", "attention.png"};

}  // namespace

void WiperStartupImages::load() {
    for (int i = 0; i < kImageCount; ++i) {
        std::size_t size = 0;
        images_[i].data.reset(load_resource(kStartupImageNames[i], &size));
        // Size follows data: a picture that failed to load has size 0, whatever was reported.
        images_[i].size = images_[i].data ? size : 0;
    }
}

FXIcon* WiperStartupImages::makeIcon(FXQuorvelApp* app, Image image) const {
    const Bytes& bytes = images_[image];
    if (!bytes.data || !app) return nullptr;
    return app->FXApp::createPNGIcon(bytes.data.get(), bytes.size, 0, 0);
}
