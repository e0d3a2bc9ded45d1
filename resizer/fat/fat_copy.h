#pragma once
// What the two sides of a FAT copy share.
#include "fat_bytes.h"

namespace resizer {

// The source could deliver nothing into the room it was given.
class GetBlocksError : public Error {
public:
    GetBlocksError() : Error(fatmsg::SecondPass) {}
};

}  // namespace resizer
