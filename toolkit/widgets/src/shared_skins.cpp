/*
 * Counts the widgets that have a window and keeps one lazily built image per picture for them.
 * created() and destroyed() move the count, image() fills an empty slot on demand, and the last
 * destroyed() empties the slots again, so a later image() call builds anew.
 */
#include "shared_skins.h"

#include "toolkit/app.h"
#include "toolkit/builtin_pictures.h"
#include "toolkit/png_image.h"

namespace skins {

SharedSkins::SharedSkins(const Picture* pictures, size_t count, bool through_app)
    : pictures_(pictures), count_(count), through_app_(through_app), images_(count, nullptr) {}

void SharedSkins::created(bool was, bool now) {
    if (!was && now) ++users_;
}

void SharedSkins::destroyed(FXApp* app, bool was, bool now) {
    // The zero test keeps an unmatched call from taking the count below zero.
    if (!was || now || users_ == 0) return;
    if (--users_ == 0) release(app);
}

bool SharedSkins::loaded() const {
    for (FXImage* image : images_)
        if (image) return true;
    return false;
}

FXImage* SharedSkins::image(FXApp* app, size_t index) {
    if (index >= count_ || !app) return nullptr;
    if (!images_[index]) {
        const FXBuiltinPicture* picture = fxbuiltinpicture(pictures_[index].name);
        // A failed lookup leaves the slot null, so the next call tries again.
        if (!picture) return nullptr;
        FXImage* made = through_app_ ? app->createPNGImage(picture->data, picture->size, pictures_[index].options)
                                     : new FXPNGImage(app, picture->data, picture->size, pictures_[index].options);
        if (!made) return nullptr;
        made->create();
        images_[index] = made;
    }
    return images_[index];
}

void SharedSkins::release(FXApp* app) {
    for (FXImage*& image : images_) {
        if (!image) continue;
        if (through_app_ && app) {
            app->deleteImage(image);
        } else {
            image->destroy();
            delete image;
        }
        image = nullptr;
    }
}

}  // namespace skins
