/*
 * Turns a text script of input events, one per line, into Event records. ParseEvents cuts the text
 * into lines, drops what follows a '#' and splits the rest into words; parse_line then chooses by
 * the first word and fills the record with the help of the small parsers for numbers, keys, states
 * and points. Errors travel back as text: parse_line says what is wrong, ParseEvents puts the line
 * number in front and ReadEventsFile the path. The caller's list grows only when the whole text
 * has parsed.
 */
#include "widgets/events_file.h"

#include <charconv>
#include <fstream>
#include <sstream>

namespace eventsfile {
namespace {

struct NamedKey {
    const char* name;
    int32_t keysym;
};

// The keyboard layer's numbering: Delete and the keypad keys are not the
// X11 ones.
constexpr NamedKey kKeys[] = {
    {"Tab", 0xFF09},       {"Return", 0xFF0D},    {"Escape", 0xFF1B},   {"BackSpace", 0xFF08},
    {"Delete", 0xFF1C},    {"Insert", 0xFF63},    {"Home", 0xFF50},     {"End", 0xFF57},
    {"Left", 0xFF51},      {"Up", 0xFF52},        {"Right", 0xFF53},    {"Down", 0xFF54},
    {"Page_Up", 0xFF55},   {"Page_Down", 0xFF56}, {"KP_Enter", 0x7F8D}, {"KP_Left", 0x7F96},
    {"KP_Up", 0x7F97},     {"KP_Right", 0x7F98},  {"KP_Down", 0x7F99},  {"space", 0x20},
    {"Shift_L", 0xFFE1},   {"Shift_R", 0xFFE2},   {"Control_L", 0xFFE3}, {"Control_R", 0xFFE4},
    {"Alt_L", 0xFFE9},     {"Alt_R", 0xFFEA},
};
// The function keys follow one another from here, so F12 is 0xFFBE + 11 = 0xFFC9.
constexpr int32_t kF1 = 0xFFBE;
constexpr int kFunctionKeys = 12;

struct NamedBit {
    const char* name;
    int32_t bit;
};
// The graphics layer's modifier bits.
constexpr NamedBit kModifiers[] = {{"shift", 0x1}, {"caps", 0x2}, {"ctrl", 0x4}, {"alt", 0x8}};

constexpr int32_t kMaxCoordinate = 32767;
// One day in milliseconds, 86,400,000; the wait limits below are in seconds.
constexpr int64_t kMaxAdvance = 24LL * 3600 * 1000;
constexpr int64_t kMaxKeycode = 255;
constexpr int64_t kDefaultWaitSeconds = 10;
constexpr int64_t kMaxWaitSeconds = 3600;

// Succeeds only if the whole word is a number within low and high, both included: "12a" fails
// because parsing stops before the end, and a number too large for 64 bits fails by its status. A
// minus sign is accepted, a plus sign is not. Callers may use *value only after a true result.
bool parse_int(std::string_view word, int base, int64_t low, int64_t high, int64_t* value) {
    if (word.empty()) return false;
    const char* end = word.data() + word.size();
    auto [at, status] = std::from_chars(word.data(), end, *value, base);
    return status == std::errc() && at == end && *value >= low && *value <= high;
}

bool parse_hex(std::string_view word, int64_t high, int64_t* value) {
    // At least one digit must follow the prefix, so a bare "0x" is refused.
    if (word.size() < 3 || word[0] != '0' || (word[1] != 'x' && word[1] != 'X')) return false;
    return parse_int(word.substr(2), 16, 0, high, value);
}

// Tries the names first, then F1 to F12, a single character and last a hex number. "F5" gives
// 0xFFBE + 5 - 1 = 0xFFC2, while "F" alone is the letter, 0x46. "5" is the character 0x35, not the
// number five. "F13" matches none of the forms and is refused.
bool parse_keysym(std::string_view word, int32_t* keysym) {
    for (const NamedKey& key : kKeys)
        if (word == key.name) return *keysym = key.keysym, true;
    if (word.size() >= 2 && word.size() <= 3 && word[0] == 'F') {
        int64_t n;
        if (parse_int(word.substr(1), 10, 1, kFunctionKeys, &n)) return *keysym = kF1 + static_cast<int32_t>(n) - 1, true;
    }
    // A space never gets here, since words are split at blanks, and is written by name. A '#'
    // starts a comment, so that key has to be written as 0x23.
    if (word.size() == 1 && word[0] > ' ' && word[0] < 0x7F) return *keysym = word[0], true;
    int64_t value;
    if (parse_hex(word, 0xFFFF, &value)) return *keysym = static_cast<int32_t>(value), true;
    return false;
}

bool parse_state(std::string_view word, int32_t* state) {
    int64_t value;
    // A state is either one hex number or names joined by '+': "0x5" and "shift+ctrl" both give
    // 0x1 | 0x4 = 0x5.
    if (parse_hex(word, 0xFFFF, &value)) return *state = static_cast<int32_t>(value), true;
    *state = 0;
    while (!word.empty()) {
        const size_t plus = word.find('+');
        const std::string_view name = word.substr(0, plus);
        bool known = false;
        for (const NamedBit& modifier : kModifiers)
            if (name == modifier.name) *state |= modifier.bit, known = true;
        // Catches the empty name in "shift++ctrl" as well as a misspelt one.
        if (!known) return false;
        if (plus == std::string_view::npos) break;
        word.remove_prefix(plus + 1);
        // Refuses a trailing plus as in "ctrl+"; the loop would otherwise end here and accept it.
        if (word.empty()) return false;
    }
    return true;
}

bool parse_point(std::string_view x, std::string_view y, Event* event) {
    int64_t px, py;
    // Both numbers are parsed before either is stored, so a bad point leaves the event's
    // coordinates unchanged. Negative coordinates are allowed.
    if (!parse_int(x, 10, -kMaxCoordinate, kMaxCoordinate, &px) ||
        !parse_int(y, 10, -kMaxCoordinate, kMaxCoordinate, &py))
        return false;
    event->x = static_cast<int32_t>(px);
    event->y = static_cast<int32_t>(py);
    return true;
}

// The words are views into the caller's text and last only as long as it does, which is why
// parse_line copies those it keeps. A carriage return counts as a blank, so lines ending in CR LF
// split the same way.
std::vector<std::string_view> split(std::string_view line) {
    std::vector<std::string_view> words;
    size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t' || line[at] == '\r')) ++at;
        size_t end = at;
        while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r') ++end;
        // After trailing blanks end equals at, and no empty word is added.
        if (end > at) words.push_back(line.substr(at, end - at));
        at = end;
    }
    return words;
}

// One line's event; an empty string on success, else what is wrong.
std::string parse_line(const std::vector<std::string_view>& words, Event* event) {
    // Needs at least one word; ParseEvents skips lines that have none.
    const std::string_view verb = words[0];
    const size_t n = words.size();
    if (verb == "key-press" || verb == "key-release") {
        event->kind = verb == "key-press" ? Kind::kKeyPress : Kind::kKeyRelease;
        if (n < 2 || n > 3) return "expected " + std::string(verb) + " SYMBOL [STATE]";
        if (!parse_keysym(words[1], &event->keysym)) return "unknown key symbol \"" + std::string(words[1]) + "\"";
        // The state is optional; without it the event keeps the value it was constructed with.
        if (n == 3 && !parse_state(words[2], &event->state)) return "bad state \"" + std::string(words[2]) + "\"";
        return {};
    }
    if (verb == "move") {
        event->kind = Kind::kMove;
        if (n < 3 || n > 4) return "expected move X Y [STATE]";
        if (!parse_point(words[1], words[2], event)) return "bad point";
        if (n == 4 && !parse_state(words[3], &event->state)) return "bad state \"" + std::string(words[3]) + "\"";
        return {};
    }
    if (verb == "button-press" || verb == "button-release") {
        event->kind = verb == "button-press" ? Kind::kButtonPress : Kind::kButtonRelease;
        if (n < 4 || n > 5) return "expected " + std::string(verb) + " BUTTON X Y [STATE]";
        if (words[1] == "left")
            event->button = Button::kLeft;
        else if (words[1] == "middle")
            event->button = Button::kMiddle;
        else if (words[1] == "right")
            event->button = Button::kRight;
        else
            return "unknown button \"" + std::string(words[1]) + "\"";
        if (!parse_point(words[2], words[3], event)) return "bad point";
        if (n == 5 && !parse_state(words[4], &event->state)) return "bad state \"" + std::string(words[4]) + "\"";
        return {};
    }
    if (verb == "advance") {
        event->kind = Kind::kAdvance;
        if (n != 2) return "expected advance MILLISECONDS";
        if (!parse_int(words[1], 10, 0, kMaxAdvance, &event->milliseconds)) return "bad time \"" + std::string(words[1]) + "\"";
        return {};
    }
    if (verb == "keycode") {
        event->kind = Kind::kKeycode;
        if (n != 3) return "expected keycode CODE press|release";
        int64_t keycode = 0;
        if (!parse_int(words[1], 10, 1, kMaxKeycode, &keycode)) return "bad keycode \"" + std::string(words[1]) + "\"";
        event->keycode = static_cast<int32_t>(keycode);
        if (words[2] == "press")
            event->pressed = true;
        else if (words[2] == "release")
            event->pressed = false;
        else
            return "expected press or release, not \"" + std::string(words[2]) + "\"";
        return {};
    }
    if (verb == "command") {
        event->kind = Kind::kCommand;
        if (n != 2) return "expected command ID";
        int64_t id = 0;
        if (!parse_int(words[1], 10, 0, 0xFFFF, &id)) return "bad command id \"" + std::string(words[1]) + "\"";
        event->command = static_cast<int32_t>(id);
        return {};
    }
    if (verb == "wait") {
        // The count is tested before words[1] is read, because a bare "wait" has no second word
        // and must reach the error at the end of the chain.
        if (n >= 2 && (words[1] == "shown" || words[1] == "hidden")) {
            event->kind = words[1] == "shown" ? Kind::kWaitShown : Kind::kWaitHidden;
            if (n < 3 || n > 4) return "expected wait " + std::string(words[1]) + " CLASS [SECONDS]";
            event->word = std::string(words[2]);
        } else if (n >= 2 && words[1] == "idle") {
            event->kind = Kind::kWaitIdle;
            if (n > 3) return "expected wait idle [SECONDS]";
        } else if (n >= 2 && words[1] == "page") {
            event->kind = Kind::kWaitPage;
            if (n < 3 || n > 4) return "expected wait page N [SECONDS]";
            int64_t page = 0;
            if (!parse_int(words[2], 10, 0, 0xFFFF, &page)) return "bad page \"" + std::string(words[2]) + "\"";
            event->page = static_cast<int32_t>(page);
        } else if (n >= 2 && words[1] == "enabled") {
            event->kind = Kind::kWaitEnabled;
            if (n < 4 || n > 5) return "expected wait enabled X Y [SECONDS]";
            if (!parse_point(words[2], words[3], event)) return "bad point";
        } else {
            return "expected wait shown, wait hidden, wait idle, wait page or wait enabled";
        }
        // The optional limit comes after the words each form needs: index 2 in "wait idle 5", 3 in
        // "wait page 2 5" and 4 in "wait enabled 10 20 5".
        const size_t seconds_at = event->kind == Kind::kWaitIdle ? 2 : event->kind == Kind::kWaitEnabled ? 4 : 3;
        int64_t seconds = kDefaultWaitSeconds;
        if (n > seconds_at && !parse_int(words[seconds_at], 10, 0, kMaxWaitSeconds, &seconds))
            return "bad time \"" + std::string(words[seconds_at]) + "\"";
        // Stored in milliseconds, so a wait without a limit gets 10 * 1000 = 10000. With a limit
        // of 0 the replay tests the condition once and fails if it does not hold.
        event->milliseconds = seconds * 1000;
        return {};
    }
    if (verb == "shot" || verb == "dump") {
        event->kind = verb == "shot" ? Kind::kShot : Kind::kDump;
        if (n != 2) return "expected " + std::string(verb) + " FILE";
        event->word = std::string(words[1]);
        return {};
    }
    return "unknown event \"" + std::string(verb) + "\"";
}

}  // namespace

// Returns false at the first bad line with *error set, and *events is then left as it was.
bool ParseEvents(std::string_view text, std::vector<Event>* events, std::string* error) {
    std::vector<Event> parsed;
    int number = 0;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // The last line may lack a newline; the rest of the text is then consumed, which ends the
        // loop.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++number;
        // Cut before the split, so a '#' cannot be part of any word, file names included. Such
        // lines still count in number, which keeps messages in step with the file.
        if (const size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        const std::vector<std::string_view> words = split(line);
        if (words.empty()) continue;
        Event event;
        event.line = number;
        // The line is kept for messages, without its comment and outer blanks. It holds at least
        // one word here, so the search always finds a character.
        event.text = std::string(line.substr(line.find_first_not_of(" \t")));
        while (!event.text.empty() && (event.text.back() == ' ' || event.text.back() == '\t' || event.text.back() == '\r'))
            event.text.pop_back();
        if (std::string what = parse_line(words, &event); !what.empty()) {
            *error = "line " + std::to_string(number) + ": " + what;
            return false;
        }
        parsed.push_back(event);
    }
    // Adds to what the caller already had, so several texts can be gathered into one list.
    events->insert(events->end(), parsed.begin(), parsed.end());
    return true;
}

bool ReadEventsFile(const std::string& path, std::vector<Event>* events, std::string* error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        *error = path + ": cannot be read";
        return false;
    }
    std::ostringstream text;
    // An empty file sets the fail bit on text, not on file, and so passes the check below and
    // parses to no events.
    text << file.rdbuf();
    if (file.bad()) {
        *error = path + ": cannot be read";
        return false;
    }
    // The temporary string lives until the call returns, and the events hold copies, so no view
    // into it is left behind.
    if (!ParseEvents(text.str(), events, error)) {
        *error = path + ": " + *error;
        return false;
    }
    return true;
}

}  // namespace eventsfile
