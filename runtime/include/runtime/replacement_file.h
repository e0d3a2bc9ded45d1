#pragma once
// A new file that is to replace another once it is complete (renamed over
// it), made where no one else can have put anything in its way.
#include <string>

namespace Processor {

// Makes a new empty file in the folder of `target`, at a name no one can
// guess, created exclusively: never through a link, never into a file that
// was there. Its permissions are those of the file it replaces: the plain
// file at `target`, or, where `target` is a link, the file the link leads
// to when that is a plain file of this user's own (another user's mode,
// such as one anyone may write, is never taken over); else the mode a new
// file gets. Answers the open descriptor (write only) and its path in
// `made`, or -1 with errno set.
int create_replacement_file(const std::string& target, std::string* made);

}  // namespace Processor
