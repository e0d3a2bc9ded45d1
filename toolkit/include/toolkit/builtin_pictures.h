#pragma once
// PNG pictures built into the program: the files of data/pictures/, linked
// in as byte arrays at build time and found by file name.
#include <cstddef>
#include <cstdint>

struct FXBuiltinPicture {
    const char* name;  // the file name, "cursor_arrow.png"
    const uint8_t* data;
    size_t size;
};

// Every picture, in file-name order.
const FXBuiltinPicture* fxbuiltinpictures(size_t* count);
// None for a name that is not built in.
const FXBuiltinPicture* fxbuiltinpicture(const char* name);
