#pragma once
// viewgallery's listing of a file browser's entries (--entries): no scene,
// no screen; one line per entry the browser's nextChild yields.
namespace fileentries {

// -1 when the command line asks for no listing; else the exit status.
int Run(int argc, char** argv);

}  // namespace fileentries
