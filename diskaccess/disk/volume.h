#pragma once
// The volume interfaces live in the public header: the mount manager
// implements them.
#include "diskaccess/volume.h"
