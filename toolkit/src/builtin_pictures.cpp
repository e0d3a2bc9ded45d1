/*
 * Finds a built-in picture by exact, case-sensitive name with a linear search; null for a null or
 * unknown name.
 */
#include "toolkit/builtin_pictures.h"

#include <cstring>

const FXBuiltinPicture* fxbuiltinpicture(const char* name) {
    if (!name) return nullptr;
    size_t count = 0;
    const FXBuiltinPicture* pictures = fxbuiltinpictures(&count);
    for (size_t i = 0; i < count; ++i)
        if (std::strcmp(pictures[i].name, name) == 0) return &pictures[i];
    return nullptr;
}
