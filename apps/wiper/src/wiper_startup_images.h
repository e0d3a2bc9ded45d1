#pragma once
// The three pictures of the wizard's pages, read whole once at start-up
// (before the wizard is built) and kept until the program ends.
#include <cstddef>
#include <cstdlib>
#include <memory>

class FXIcon;
class FXQuorvelApp;

class WiperStartupImages {
public:
    enum Image { kWelcome = 0, kStop = 1, kAttention = 2, kImageCount = 3 };

    // Reads "welcome.png", "stop.png" and "attention.png" through the
    // resource opener; a missing one stays empty.
    void load();
    bool has(Image image) const { return images_[image].data != nullptr; }
    // A new icon of the picture, not created; none for a missing one.
    FXIcon* makeIcon(FXQuorvelApp* app, Image image) const;

private:
    struct FreeBytes {
        void operator()(void* bytes) const { std::free(bytes); }
    };
    struct Bytes {
        std::unique_ptr<void, FreeBytes> data;
        std::size_t size = 0;
    };
    Bytes images_[kImageCount];
};
