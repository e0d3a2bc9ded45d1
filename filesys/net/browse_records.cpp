// The share browser's records: keys, the workgroup of a raw name and the
// parsers of the helper's browse, host and share records.
#include <arpa/inet.h>

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "filesys/helper_records.h"
#include "filesys/samba_browser.h"
#include "runtime/file_name_codec.h"

namespace filesys {

namespace {

// A raw name in the default code page as UTF-16; false for a name that
// does not convert or is empty (no record can be kept under it).
bool browse_name_text(const std::string& raw, std::u16string& out) {
    return !raw.empty() && from_local_text(out, raw.data(), raw.size()) && !out.empty();
}

// Only a dotted IPv4 address is ever handed back to the helper.
bool is_ipv4_text(const std::string& address) {
    in_addr parsed{};
    return inet_pton(AF_INET, address.c_str(), &parsed) == 1;
}

}  // namespace

std::u16string SambaBrowser::name_key(const std::u16string& name) {
    icu::UnicodeString text(name.data(), static_cast<int32_t>(name.size()));
    text.toUpper(icu::Locale::getRoot());
    return std::u16string(text.getBuffer(), static_cast<std::size_t>(text.length()));
}

SambaBrowser::WorkgroupInfo* SambaBrowser::get_workgroup(const std::string& name8) {
    std::u16string name;
    if (!browse_name_text(name8, name)) return nullptr;
    WorkgroupInfo& record = workgroups[name_key(name)];
    if (record.name.empty()) {
        record.name = name;
        record.name8 = name8;
    }
    return &record;
}

// The index keeps the first host of a name, whatever its workgroup; a
// negative entry gives way to a host found later.
static void index_browse_host(std::map<std::u16string, SambaBrowser::HostInfo*>& index,
                              const std::u16string& key, SambaBrowser::HostInfo* host) {
    auto [entry, added] = index.try_emplace(key, host);
    if (!added && entry->second == nullptr) entry->second = host;
}

void SambaBrowser::parse_browse_record(std::string_view line, HostInfo** slot) {
    std::optional<BrowseRecord> form = browse_record_form(line);
    if (!form) return;
    std::string address = unescape_field(form->address);
    if (!is_ipv4_text(address)) return;
    std::string host8 = unescape_field(form->host);
    std::u16string host;
    if (!browse_name_text(host8, host)) return;
    Processor::MutexLock browse(browse_lock.get());
    WorkgroupInfo* workgroup = get_workgroup(unescape_field(form->workgroup));
    if (workgroup == nullptr) return;
    const std::u16string key = name_key(host);
    HostInfo& record = workgroup->hosts[key];
    record.address = address;
    if (form->type == 'M' && record.master_state == HostInfo::not_master) record.master_state = HostInfo::master_unasked;
    if (record.workgroup == nullptr) {
        record.name8 = host8;
        record.name = host;
        record.workgroup = workgroup;
        record.lock = std::make_unique<Processor::OwnedMutex>();
    }
    index_browse_host(host_index, key, &record);
    if (slot != nullptr && *slot == nullptr) *slot = &record;
}

bool SambaBrowser::parse_host_record(std::string_view line, HostInfo* master) {
    std::optional<HostRecord> form = host_record_form(line);
    if (!form) return false;
    std::string host8 = unescape_field(form->host);
    std::u16string host;
    if (!browse_name_text(host8, host)) return false;
    Processor::MutexLock browse(browse_lock.get());
    WorkgroupInfo* workgroup = get_workgroup(unescape_field(form->workgroup));
    if (workgroup == nullptr) return false;
    const std::u16string key = name_key(host);
    HostInfo& record = workgroup->hosts[key];
    std::string comment8 = unescape_field(form->comment);
    std::u16string comment;
    // An empty comment never clears an earlier one.
    if (from_local_text(comment, comment8.data(), comment8.size()) && !comment.empty()) record.comment = comment;
    if (record.workgroup == nullptr) {
        record.name8 = host8;
        record.name = host;
        record.workgroup = workgroup;
        record.master = master;
        record.lock = std::make_unique<Processor::OwnedMutex>();
    }
    index_browse_host(host_index, key, &record);
    return true;
}

void SambaBrowser::parse_share_record(std::string_view line, HostInfo* host) {
    std::optional<ShareRecord> form = share_record_form(line);
    if (!form || host == nullptr) return;
    std::string share8 = unescape_field(form->share);
    std::u16string share;
    if (!browse_name_text(share8, share)) return;
    std::string comment8 = unescape_field(form->comment);
    std::u16string comment;
    if (!from_local_text(comment, comment8.data(), comment8.size())) comment.clear();
    Processor::MutexLock browse(browse_lock.get());
    ShareInfo& record = host->shares[name_key(share)];
    // The latest spelling wins, and the comment always follows the listing.
    record.name8 = share8;
    record.name = share;
    record.comment = comment;
}

}  // namespace filesys
