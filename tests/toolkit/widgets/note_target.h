#pragma once
// Targets that note what a widget tells them: a list's or a tree's
// messages as "TYPE WHAT" lines, answered as the test asks, and a valued
// control's changes and commands with their values.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "toolkit/message_types.h"
#include "toolkit/object.h"

namespace widgettest {

using Notes = std::vector<std::string>;

class NoteTarget : public FXObject {
public:
    // Notes the types from SEL_COMMAND to `last`, each with what `describe`
    // makes of its data.
    NoteTarget(uint32_t last, std::function<std::string(const void*)> describe)
        : last_(last), describe_(std::move(describe)) {}

    long onDefault(FXObject* sender, FXSelector selector, void* data) override {
        const uint32_t type = fxseltype(selector);
        if (type >= SEL_COMMAND && type <= last_) {
            notes.push_back(std::to_string(type) + " " + describe_(data));
            if (hook) hook(sender, type);
        }
        const auto answer = answers.find(type);
        return answer == answers.end() ? 0 : answer->second;
    }
    Notes Take() {
        Notes taken;
        taken.swap(notes);
        return taken;
    }

    Notes notes;
    // The answer for a type; 0 for the others.
    std::map<uint32_t, long> answers;
    // Called after each noted message.
    std::function<void(FXObject* sender, uint32_t type)> hook;

private:
    uint32_t last_;
    std::function<std::string(const void*)> describe_;
};

// The (type, value) of every SEL_CHANGED and SEL_COMMAND, a slider's or a
// spinner's; it takes none of them.
class ValueTarget : public FXObject {
public:
    long onDefault(FXObject*, FXSelector selector, void* data) override {
        const uint32_t type = fxseltype(selector);
        if (type == SEL_CHANGED || type == SEL_COMMAND)
            notes.emplace_back(type, static_cast<int32_t>(reinterpret_cast<intptr_t>(data)));
        return 0;
    }
    // The values of one type, in order.
    std::vector<int32_t> Values(uint32_t type) const {
        std::vector<int32_t> values;
        for (const auto& [what, value] : notes)
            if (what == type) values.push_back(value);
        return values;
    }
    std::vector<std::pair<uint32_t, int32_t>> notes;
};

// The item index a list's message carries.
inline std::string ListIndex(const void* data) {
    return std::to_string(static_cast<int32_t>(reinterpret_cast<intptr_t>(data)));
}

}  // namespace widgettest
