#pragma once
// dedrv's runs of the search, properties and open dialogs, and the lines
// that report them.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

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

// The rows of the properties dialog on the screen, if one is shown.
void PrintShownProperties(FXApp& app);

}  // namespace dedrvdialogs
