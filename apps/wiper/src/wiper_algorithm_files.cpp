#include "wiper_algorithm_files.h"

#include <memory>
#include <string>

#include "diskaccess/wipe_algorithm.h"
#include "runtime/dir.h"
#include "runtime/file.h"
#include "runtime/message_catalogue.h"

namespace {

// Past this many taken names the search gives up rather than loop on.
constexpr int32_t kMaxProposedNames = 10000;

std::u16string files_terminated(const FXWString& text) {
    return std::u16string(text.getBuffer(), static_cast<size_t>(text.length()));
}

}  // namespace

FXWString wiper_algorithm_extension() { return FXWString(Processor::message_text(1754)); }

FXWString wiper_complete_algorithm_name(const FXWString& name) {
    // A leading dot makes a hidden name, not an extension.
    if (name.isEmpty() || name.lastIndexOf(u'.') > 0) return name;
    FXWString completed(name);
    completed.append(u'.');
    completed.append(wiper_algorithm_extension());
    return completed;
}

FXWString wiper_proposed_algorithm_name(const std::function<bool(const FXWString&)>& taken) {
    const FXWString base(Processor::message_text(327));
    const FXWString extension = wiper_algorithm_extension();
    FXWString name;
    for (int32_t k = 0; k < kMaxProposedNames; ++k) {
        name = base;
        if (k > 0) name.append(FXWString(std::to_string(k).c_str(), -1, US_INV));
        name.append(u'.');
        name.append(extension);
        if (!taken(name)) break;
    }
    return name;
}

WiperLoadResult wiper_load_algorithm_file(i_dir& folder, const FXWString& name, WContainer& into,
                                          WRandom* random) {
    const std::u16string leaf = files_terminated(name);
    std::unique_ptr<si_file> file(leaf.empty() ? nullptr : folder.open_file(leaf.c_str()));
    folder.clear_error();
    if (!file) return WIPER_LOAD_UNOPENED;
    into.Clear();
    const bool loaded = into.Load(*file, random);
    if (loaded && !into.Algorithms().empty() && into.Algorithms().front()->IsValid()) return WIPER_LOAD_DONE;
    // Half a file is no algorithm: nothing of it may be wiped with or saved.
    into.Clear();
    return WIPER_LOAD_NOT_USABLE;
}

bool wiper_save_algorithm_file(i_dir& folder, const FXWString& name, const WContainer& from) {
    const std::u16string leaf = files_terminated(name);
    if (leaf.empty()) return false;
    std::unique_ptr<rio_dir> writable(folder.clone_writable());
    folder.clear_error();
    // A folder that cannot be written is a failed save like any other.
    if (!writable) return false;
    std::unique_ptr<o_file> file(writable->create_file(leaf.c_str()));
    if (!file) {
        writable->clear_error();
        return false;
    }
    (void)from.Save(*file);
    // Data the system has not yet placed must reach the medium before the
    // save may count as done.
    file->flush();
    const bool written = !file->failed();
    file.reset();
    file_query flush{file_query_code("DMNT")};
    writable->query(&flush);
    writable->clear_error();
    return written;
}
