// Writes the keyboard layout file "keyboard.kbd" from the system's XKB
// keyboard data and Compose file.
//
//   mkkeyboard OUTPUT NAME=LAYOUT...
//
// NAME is what the layout indicator shows (at most 8 characters), LAYOUT an
// XKB layout name, optionally "layout(variant)". The first layout is the
// one in use at start.
//
// Key values follow the program's own numbering: X11 keysyms, with the
// keypad keys moved down by 0x8000 (0x7F80..0x7FBD), Delete as 0xFF1C, the
// left Alt key 0xFFE9 and the right Alt key always 0xFFEA. Keys whose symbol
// is not Latin (Cyrillic letters, say) carry the US layout's symbol of the
// same key, so shortcuts keep working; their characters stay the layout's.
#include <xkbcommon/xkbcommon-compose.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int kKeys = 128;
// 16 bytes of name, 128 keys of 14 bytes (1792), then a table count and a table offset of 4 bytes
// each: 1816. Changing kKeys or kEntrySize also moves the fixed offsets in Serialise.
constexpr int kRecordSize = 1816;
constexpr int kEntrySize = 14;
constexpr int kMaxTables = 127;
constexpr uint32_t kEvdevOffset = 8;  // XKB keycode = Linux keycode + 8
constexpr int kLinuxLeftAlt = 56, kLinuxRightAlt = 100;

// One key of a layout. Bit 0x1 in either flags field means Caps Lock acts like Shift on that pair
// of characters. Bit 0x4 in flags means the key changes with Num Lock; altgr then holds its Num
// Lock character and altgr_shifted its Num Lock keysym.
struct Entry {
    uint16_t keysym = 0, character = 0, shifted = 0;
    uint8_t flags = 0;
    uint16_t altgr = 0, altgr_shifted = 0;
    uint8_t altgr_flags = 0;
};

// What one dead key composes: dead is its spacing character, and each pair is a base character
// followed by the result.
struct Table {
    uint16_t dead = 0;
    std::vector<std::pair<uint16_t, uint16_t>> pairs;
};

struct Layout {
    std::string name;
    Entry keys[kKeys];
    std::vector<Table> tables;
};

// The spacing form of each dead key: what the key types before a space.
const std::map<xkb_keysym_t, uint16_t> kDeadChars = {
    {XKB_KEY_dead_grave, 0x60},       {XKB_KEY_dead_acute, 0xB4},      {XKB_KEY_dead_circumflex, 0x5E},
    {XKB_KEY_dead_tilde, 0x7E},       {XKB_KEY_dead_macron, 0xAF},     {XKB_KEY_dead_breve, 0x2D8},
    {XKB_KEY_dead_abovedot, 0x2D9},   {XKB_KEY_dead_diaeresis, 0xA8},  {XKB_KEY_dead_abovering, 0x2DA},
    {XKB_KEY_dead_doubleacute, 0x2DD}, {XKB_KEY_dead_caron, 0x2C7},     {XKB_KEY_dead_cedilla, 0xB8},
    {XKB_KEY_dead_ogonek, 0x2DB},
};

// Says whether a key keeps its own symbol or borrows the US one. 0, meaning no symbol, is not
// Latin either, so Build tests for it separately.
bool Latin(xkb_keysym_t sym) {
    return (sym > 0 && sym < 0x400) || (sym >= 0x13BC && sym <= 0x13BE) || (sym >= 0xFE00 && sym <= 0xFFFF);
}

// The file has 16 bits for a keysym, so larger ones become 0.
uint16_t ProgramKeysym(xkb_keysym_t sym) {
    if (sym > 0xFFFF) return 0;
    if (sym == XKB_KEY_Delete) return 0xFF1C;
    if (sym >= XKB_KEY_KP_Space && sym <= XKB_KEY_KP_Equal) return static_cast<uint16_t>(sym - 0x8000);
    return static_cast<uint16_t>(sym);
}

// Owns an XKB keymap and one state for it, so it cannot be copied. Each query sets the full
// modifier mask first, which makes the result independent of earlier calls. Queries need ok() to
// be true, since a layout that fails to load leaves both pointers null.
class Keymap {
public:
    Keymap(xkb_context* context, const std::string& xkb_name) {
        std::string layout = xkb_name, variant;
        size_t open = xkb_name.find('(');
        // "de(nodeadkeys)" has 14 characters with the bracket at 2, so the variant is the 10
        // characters from position 3. Without a closing bracket the whole string is taken as the
        // layout name.
        if (open != std::string::npos && xkb_name.back() == ')') {
            layout = xkb_name.substr(0, open);
            variant = xkb_name.substr(open + 1, xkb_name.size() - open - 2);
        }
        xkb_rule_names names{"evdev", "pc105", layout.c_str(), variant.c_str(), ""};
        keymap_ = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
        if (!keymap_) return;
        state_ = xkb_state_new(keymap_);
        shift = Mask(XKB_MOD_NAME_SHIFT);
        lock = Mask(XKB_MOD_NAME_CAPS);
        num = Mask(XKB_MOD_NAME_NUM);
        level3 = Mask("Mod5");
    }
    ~Keymap() {
        if (state_) xkb_state_unref(state_);
        if (keymap_) xkb_keymap_unref(keymap_);
    }
    Keymap(const Keymap&) = delete;
    Keymap& operator=(const Keymap&) = delete;
    bool ok() const { return state_ != nullptr; }

    // key is a Linux keycode. A key with no symbol, or with several at once, gives
    // XKB_KEY_NoSymbol.
    xkb_keysym_t Sym(int key, xkb_mod_mask_t mods) {
        Set(mods);
        return xkb_state_key_get_one_sym(state_, key + kEvdevOffset);
    }
    // The character, with dead keys as their spacing form; 0 outside the
    // 16-bit range.
    uint16_t Char(int key, xkb_mod_mask_t mods) {
        xkb_keysym_t sym = Sym(key, mods);
        auto dead = kDeadChars.find(sym);
        if (dead != kDeadChars.end()) return dead->second;
        // Sym has just set the modifiers, so the state already matches mods here.
        uint32_t c = xkb_state_key_get_utf32(state_, key + kEvdevOffset);
        return c <= 0xFFFF ? static_cast<uint16_t>(c) : 0;
    }
    xkb_level_index_t Level(int key, xkb_mod_mask_t mods) {
        Set(mods);
        return xkb_state_key_get_level(state_, key + kEvdevOffset, 0);
    }

    xkb_mod_mask_t shift = 0, lock = 0, num = 0, level3 = 0;

private:
    xkb_mod_mask_t Mask(const char* name) {
        xkb_mod_index_t index = xkb_keymap_mod_get_index(keymap_, name);
        // An unknown modifier becomes an empty mask, which Build takes to mean that there is no
        // third level.
        return index == XKB_MOD_INVALID ? 0 : 1u << index;
    }
    // Everything goes in as held-down modifiers, Caps Lock and Num Lock included; latched and
    // locked ones are cleared and the first layout is chosen.
    void Set(xkb_mod_mask_t mods) { xkb_state_update_mask(state_, mods, 0, 0, 0, 0, 0); }

    xkb_keymap* keymap_ = nullptr;
    xkb_state* state_ = nullptr;
};

// Gives the character for a dead key followed by base, or 0. Only sequences complete after these
// two keys count: one that needs a third key is still composing and is refused. The reset clears
// what the previous pair left behind.
uint16_t Compose(xkb_compose_state* compose, xkb_keysym_t dead, uint16_t base) {
    xkb_keysym_t base_sym = xkb_utf32_to_keysym(base);
    if (base_sym == XKB_KEY_NoSymbol) return 0;
    xkb_compose_state_reset(compose);
    xkb_compose_state_feed(compose, dead);
    xkb_compose_state_feed(compose, base_sym);
    if (xkb_compose_state_get_status(compose) != XKB_COMPOSE_COMPOSED) return 0;
    uint32_t c = xkb_keysym_to_utf32(xkb_compose_state_get_one_sym(compose));
    if (c == 0) {
        // A result without a keysym of its own: one character of UTF-8.
        char text[8] = {};
        // The buffer starts zeroed, so a zero right after the first character shows that it is the
        // only one; longer results leave c at 0. Bytes 0xC3 0xA9 give 3 << 6 | 0x29 = 0xE9.
        if (xkb_compose_state_get_utf8(compose, text, sizeof text) <= 0) return 0;
        const auto* u = reinterpret_cast<const unsigned char*>(text);
        if (u[0] < 0x80 && !u[1]) c = u[0];
        else if ((u[0] & 0xE0) == 0xC0 && !u[2]) c = (u[0] & 0x1F) << 6 | (u[1] & 0x3F);
        else if ((u[0] & 0xF0) == 0xE0 && !u[3]) c = (u[0] & 0x0F) << 12 | (u[1] & 0x3F) << 6 | (u[2] & 0x3F);
    }
    return c <= 0xFFFF ? static_cast<uint16_t>(c) : 0;
}

// Fills one layout from its XKB map: first the keys, noting dead keys and typable characters on
// the way, then a table for each dead key worth keeping. us only supplies keysyms for non-Latin
// keys.
bool Build(xkb_context* context, xkb_compose_table* compose_table, Keymap& us, const std::string& name,
           const std::string& xkb_name, Layout* layout) {
    Keymap map(context, xkb_name);
    if (!map.ok()) {
        std::fprintf(stderr, "mkkeyboard: no XKB layout \"%s\"\n", xkb_name.c_str());
        return false;
    }
    layout->name = name;
    std::map<xkb_keysym_t, int> dead_keys;  // with the lowest level that types them
    std::set<uint16_t> characters;
    std::map<uint16_t, int> plain;  // characters of keys that are not dead, likewise
    for (int key = 0; key < kKeys; ++key) {
        Entry& e = layout->keys[key];
        xkb_keysym_t sym = map.Sym(key, 0);
        if (sym != XKB_KEY_NoSymbol && !Latin(sym)) sym = us.Sym(key, 0);
        e.keysym = ProgramKeysym(sym);
        // The Alt keys are set after the translation so that they override whatever the layout
        // puts there, such as a level-three shift on the right one.
        if (key == kLinuxLeftAlt) e.keysym = 0xFFE9;
        if (key == kLinuxRightAlt) e.keysym = 0xFFEA;

        e.character = map.Char(key, 0);
        e.shifted = map.Char(key, map.shift);
        // A letter passes: Caps Lock turns a into A, just as Shift does. The digit 1 fails,
        // because Caps Lock leaves it 1 and Shift gives another character. Keys whose two
        // characters are equal never get the bit.
        if (e.character != e.shifted && map.Char(key, map.lock) == e.shifted) e.flags |= 0x1;

        uint16_t numlock_keysym = ProgramKeysym(map.Sym(key, map.num));
        // Compares the layout's own symbols, not e.keysym, which may come from the US map or the
        // Alt rule. Keypad 7 is Home without Num Lock and KP_7 with it, so altgr becomes 0x37 and
        // altgr_shifted 0x7FB7.
        if (numlock_keysym != ProgramKeysym(map.Sym(key, 0))) {
            e.flags |= 0x4;
            e.altgr = map.Char(key, map.num);
            e.altgr_shifted = numlock_keysym;
        } else if (map.level3 && map.Level(key, map.level3) >= 2) {
            e.altgr = map.Char(key, map.level3);
            e.altgr_shifted = map.Char(key, map.level3 | map.shift);
            if (e.altgr != e.altgr_shifted && map.Char(key, map.level3 | map.lock) == e.altgr_shifted)
                e.altgr_flags |= 0x1;
        }
        // Ordered from easiest to hardest to type, as the comparison with plain characters below
        // needs. With level3 at 0 the last two repeat the first two, and the lower level stays on
        // record.
        const xkb_mod_mask_t levels[] = {0u, map.shift, map.level3, map.level3 | map.shift};
        for (int level = 0; level < 4; ++level) {
            xkb_keysym_t s = map.Sym(key, levels[level]);
            if (kDeadChars.count(s)) {
                auto [at, added] = dead_keys.emplace(s, level);
                if (!added && level < at->second) at->second = level;
            } else if (!(e.flags & 0x4)) {
                auto [at, added] = plain.emplace(map.Char(key, levels[level]), level);
                if (!added && level < at->second) at->second = level;
            }
        }
        // Candidates for composing. Blanks, control characters and 0 are left out, and so are Num
        // Lock keys, whose altgr_shifted is a keysym and no character.
        for (uint16_t c : {e.character, e.shifted, e.altgr, e.altgr_shifted})
            if (c > 0x20 && !(e.flags & 0x4)) characters.insert(c);
    }

    xkb_compose_state* compose =
        compose_table ? xkb_compose_state_new(compose_table, XKB_COMPOSE_STATE_NO_FLAGS) : nullptr;
    for (auto [dead, level] : dead_keys) {
        // The file knows a dead key by its character, so a key typing the
        // same character plainly turns dead too: the dead key is kept only
        // when it sits on an easier level than the plain one.
        auto same = plain.find(kDeadChars.at(dead));
        // A dead circumflex on level 0 with a plain one on level 2 is kept. With the dead one on
        // level 2 and the plain one on level 1 it is dropped, and on equal levels the plain key
        // wins too.
        if (same != plain.end() && same->second <= level) continue;
        Table table;
        table.dead = kDeadChars.at(dead);
        for (uint16_t base : characters) {
            // Without a Compose file the dead key still gets its table, with no pairs in it.
            if (!compose) break;
            if (uint16_t composed = Compose(compose, dead, base)) table.pairs.emplace_back(base, composed);
        }
        layout->tables.push_back(std::move(table));
    }
    if (compose) xkb_compose_state_unref(compose);
    if (layout->tables.size() > kMaxTables) layout->tables.resize(kMaxTables);
    return true;
}

// Low byte first: 0x1234 is stored as 34 12. The vector must already be long enough, since nothing
// here grows it.
void Put16(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    out[at] = v & 0xFF;
    out[at + 1] = (v >> 8) & 0xFF;
}
void Put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    Put16(out, at, v & 0xFFFF);
    Put16(out, at + 2, v >> 16);
}

// Lays out a 4-byte header with the layout count, then the fixed-size records, then the tables of
// all layouts in order. The total is worked out first so that every write lands inside the buffer;
// bytes not written stay 0.
std::vector<uint8_t> Serialise(const std::vector<Layout>& layouts) {
    size_t records_end = 4 + layouts.size() * kRecordSize;
    size_t total = records_end;
    for (const Layout& l : layouts)
        for (const Table& t : l.tables) total += 12 + 4 * t.pairs.size();
    std::vector<uint8_t> out(total, 0);
    Put16(out, 0, static_cast<uint32_t>(layouts.size()));
    size_t table_at = records_end;
    for (size_t i = 0; i < layouts.size(); ++i) {
        const Layout& l = layouts[i];
        size_t at = 4 + i * kRecordSize;
        // One 16-bit unit per byte of the name. Shorter names are padded with zeros, and one of 8
        // has no terminator.
        for (size_t c = 0; c < l.name.size() && c < 8; ++c) Put16(out, at + 2 * c, static_cast<uint8_t>(l.name[c]));
        for (int key = 0; key < kKeys; ++key) {
            const Entry& e = l.keys[key];
            size_t k = at + 16 + key * kEntrySize;
            Put16(out, k, e.keysym);
            Put16(out, k + 2, e.character);
            Put16(out, k + 4, e.shifted);
            out[k + 6] = e.flags;
            Put16(out, k + 8, e.altgr);
            Put16(out, k + 10, e.altgr_shifted);
            out[k + 12] = e.altgr_flags;
        }
        Put32(out, at + 1808, static_cast<uint32_t>(l.tables.size()));
        // The offset counts from the start of the file and must be stored before the loop below
        // moves table_at on. The tables of one layout follow each other, so the first offset and
        // the count are enough.
        Put32(out, at + 1812, static_cast<uint32_t>(l.tables.empty() ? 0 : table_at));
        for (const Table& t : l.tables) {
            // The size includes the 12 bytes before the pairs: two pairs make 20. Adding it to a
            // table's position gives the next table. It must agree with the sum used for total
            // above.
            uint32_t size = static_cast<uint32_t>(12 + 4 * t.pairs.size());
            Put32(out, table_at, size);
            Put16(out, table_at + 4, t.dead);
            Put32(out, table_at + 8, static_cast<uint32_t>(t.pairs.size()));
            for (size_t p = 0; p < t.pairs.size(); ++p) {
                Put16(out, table_at + 12 + 4 * p, t.pairs[p].first);
                Put16(out, table_at + 14 + 4 * p, t.pairs[p].second);
            }
            table_at += size;
        }
    }
    return out;
}

}  // namespace

// Returns 2 for bad arguments and 1 when data cannot be loaded or written. The output is touched
// only after every layout has been built.
int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: mkkeyboard OUTPUT NAME=LAYOUT...\n");
        return 2;
    }
    // The flag keeps XKB's environment variables from changing the layouts, so the result does not
    // depend on the caller's settings.
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES);
    if (!context) {
        std::fprintf(stderr, "mkkeyboard: no XKB context\n");
        return 1;
    }
    // The locale is fixed for the same reason. A missing Compose file is only reported, and the
    // run goes on.
    xkb_compose_table* compose_table =
        xkb_compose_table_new_from_locale(context, "en_US.UTF-8", XKB_COMPOSE_COMPILE_NO_FLAGS);
    if (!compose_table) std::fprintf(stderr, "mkkeyboard: no Compose file, dead keys compose nothing\n");

    int status = 0;
    std::vector<Layout> layouts;
    {
        // Loaded once and shared by every Build call; the block ends its life before the context
        // is released.
        Keymap us(context, "us");
        if (!us.ok()) {
            std::fprintf(stderr, "mkkeyboard: no XKB data\n");
            status = 1;
        }
        for (int i = 2; i < argc && status == 0; ++i) {
            std::string arg = argv[i];
            size_t eq = arg.find('=');
            // eq is also the length of the name in bytes, so this accepts 1 to 8 and refuses an
            // empty layout name.
            if (eq == std::string::npos || eq == 0 || eq > 8 || eq + 1 == arg.size()) {
                std::fprintf(stderr, "mkkeyboard: bad layout \"%s\" (NAME=LAYOUT, name of 1 to 8)\n", argv[i]);
                status = 2;
                break;
            }
            layouts.emplace_back();
            if (!Build(context, compose_table, us, arg.substr(0, eq), arg.substr(eq + 1), &layouts.back()))
                status = 1;
        }
    }
    if (compose_table) xkb_compose_table_unref(compose_table);
    xkb_context_unref(context);
    if (status != 0) return status;

    std::vector<uint8_t> bytes = Serialise(layouts);
    // The bytes go to a second file beside the output, which then takes its name, so a failed
    // write leaves an existing output as it was.
    std::string temporary = std::string(argv[1]) + ".tmp";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) {
        std::perror(temporary.c_str());
        return 1;
    }
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose stands first so that it runs even after a short write. It also flushes, so a full
    // disk may show up only here.
    written = std::fclose(file) == 0 && written;
    if (!written || std::rename(temporary.c_str(), argv[1]) != 0) {
        std::perror(argv[1]);
        std::remove(temporary.c_str());
        return 1;
    }
    return 0;
}
