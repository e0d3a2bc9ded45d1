/*
 * Brings IPv4 addresses to one dotted spelling and keeps string lists free of duplicates in
 * first-seen order, so that equal entries are found by plain text comparison.
 */
#include "filesys/address_lists.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>

namespace filesys {

namespace {

bool is_list_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

void normalize_address(std::string& text) {
    in_addr address{};
    char dotted[INET_ADDRSTRLEN];
    if (inet_aton(text.c_str(), &address) == 0 || address.s_addr == 0 ||
        inet_ntop(AF_INET, &address, dotted, sizeof dotted) == nullptr) {
        text.clear();
        return;
    }
    text = dotted;
}

void normalize_address_list(std::vector<std::string>& list) {
    auto kept = list.begin();
    for (auto it = list.begin(); it != list.end(); ++it) {
        std::string element = std::move(*it);
        normalize_address(element);
        if (element.empty() || std::find(list.begin(), kept, element) != kept) continue;
        *kept++ = std::move(element);
    }
    list.erase(kept, list.end());
}

void add_unique(std::vector<std::string>& list, const std::string& text) {
    if (std::find(list.begin(), list.end(), text) == list.end()) list.push_back(text);
}

void add_words(std::vector<std::string>& list, std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && is_list_blank(text[i])) ++i;
        std::size_t start = i;
        while (i < text.size() && !is_list_blank(text[i])) ++i;
        // Blanks at the end of the text leave an empty word, which is skipped here.
        if (i > start) add_unique(list, std::string(text.substr(start, i - start)));
    }
}

bool is_ipv4_address(const std::string& text) {
    in_addr address{};
    // Stricter than normalize_address: "10.1" fails here.
    return inet_pton(AF_INET, text.c_str(), &address) == 1;
}

bool is_host_name(std::string_view text) {
    if (text.empty() || text.size() > 253) return false;
    return std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
    });
}

}  // namespace filesys
