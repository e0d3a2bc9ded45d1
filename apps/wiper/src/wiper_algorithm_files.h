#pragma once
// Algorithm files of the wizard: the extension a typed name is completed
// with, the free name offered for a new file, and the algorithms read from
// or written to a file of a folder.
#include <cstdint>
#include <functional>

#include "toolkit/wstring.h"

class i_dir;
class WContainer;
class WRandom;

// What reading an algorithm file came to.
enum WiperLoadResult : int32_t {
    WIPER_LOAD_DONE = 0,        // the container holds the file's algorithms, the first one usable
    WIPER_LOAD_NOT_USABLE = 1,  // opened, but no usable first algorithm (the container is left empty)
    WIPER_LOAD_UNOPENED = 2,    // the file could not be opened (the container is untouched)
};

// The extension of algorithm files, without its dot.
FXWString wiper_algorithm_extension();
// A name with no dot after its first character gets "." and the
// extension; an empty name and a name with an extension stay as they are.
FXWString wiper_complete_algorithm_name(const FXWString& name);
// The first of "algorithm.ext", "algorithm1.ext", "algorithm2.ext", ...
// that `taken` refuses; after many taken names the last one tried.
FXWString wiper_proposed_algorithm_name(const std::function<bool(const FXWString&)>& taken);

// Empties the container and reads the named file of the folder into it.
// The first algorithm must have a step and must not start with a verify
// step or a complement; otherwise nothing read is kept.
WiperLoadResult wiper_load_algorithm_file(i_dir& folder, const FXWString& name, WContainer& into,
                                          WRandom* random);
// Writes the container to the named file of the folder, replacing it, and
// asks the folder's volume to write its cached data back. False when the
// folder cannot be written, the file cannot be made, or a write fails.
bool wiper_save_algorithm_file(i_dir& folder, const FXWString& name, const WContainer& from);
