#pragma once
// dedrv's runs of the search, properties and open dialogs, and the lines
// that report them.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "widgets/events_replay.h"

class FXApp;
class FXWindow;
class stddisk;
struct de_search_request;

namespace dedrvdialogs {

using Named = std::vector<std::pair<std::string, std::string>>;

// "search-record" and "search-text" lines: the pattern's bytes, the flags,
// the offset and the code page.
void PrintSearchRecord(const de_search_request& record);

// The search dialog over a record set from --text/--hex, --codepage,
// --case and --at (as an earlier search would have left it); prints the
// answer, OK's state, the pattern field's cursor and the record. 2 on a
// usage error.
int RunSearchDialog(FXWindow* owner, stddisk* disk, const Named& named, bool match_case);

// The properties dialog of the disk with that number: its rows as
// "property NAME | VALUE" lines and the dialog's width.
int RunProperties(FXWindow* owner, std::uint64_t disk_number);

// The rows of a properties dialog on the screen and the fields of a search
// dialog on the screen, when one is shown.
void PrintShownDialogs(FXApp& app);

// The open dialog as a main-window host starts it, then the application's
// run with the events; when they end, `end_report` prints the dialogs'
// choices and the editor windows. Prints whether the program or the end
// of the events ended the run.
int RunChoose(FXApp& app, bool report, eventsreplay::Replay& replay, std::function<void()>& end_report);

// de_reopen_last: "reopen opened" with the window's report, or "reopen
// refused".
int RunReopen(FXApp& app, bool report);

}  // namespace dedrvdialogs
