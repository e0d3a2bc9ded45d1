/*
 * Holds wipe algorithms in memory: a container owns algorithms, an algorithm owns passes and
 * patterns, and passes and complements only point at patterns, which therefore have to outlive
 * them. Pattern text becomes either plain bytes or a complement of an earlier pattern. Random and
 * complement bytes are made when GetData is asked for them and then kept, so a later verify can
 * compare with what was written. A generation counter tells a complement when its reference has
 * new bytes.
 */
#include "diskaccess/wipe_algorithm.h"

#include <algorithm>
#include <cstdlib>
#include <strings.h>

#include "diskaccess/wipe_random.h"
#include "runtime/message_catalogue.h"

namespace {

constexpr std::string_view no_name = "*NONAME*";

// Case-insensitive: is `text` a prefix of `word`?
bool abbreviates_ignore_case(std::string_view text, std::string_view word) {
    // The length test comes first, so a longer text such as "previously" does not match "previous"
    // on its first letters. "PREV" matches, and so does an empty text.
    return text.size() <= word.size() &&
           strncasecmp(text.data(), word.data(), text.size()) == 0;
}

// The code page of algorithm files that do not name one, from the message
// catalogue. Code-page names are ASCII; anything else ends the name.
std::string default_code_page() {
    std::string name;
    for (const char16_t* p = Processor::message_text(325); p && *p && *p < 0x80; ++p)
        name.push_back(static_cast<char>(*p));
    return name;
}

}  // namespace

// ---- WPattern ----

void WPattern::Init(std::string_view pattern_name, std::uint32_t pattern_size, WRandom* source) {
    name = pattern_name.empty() ? std::string(no_name) : std::string(pattern_name);
    size = pattern_size;
    random = source;
    // Having a source is what makes a pattern random; no bytes are drawn yet, only the size is
    // fixed.
    kind = source ? kind_random : kind_bytes;
    reference = nullptr;
    data_.clear();
    has_data_ = false;
}

// Replaces the bytes and takes their length as the new size. Raising the generation makes a
// complement of this pattern rebuild itself the next time it is read.
void WPattern::SetData(const std::uint8_t* bytes, std::uint32_t length) {
    data_.assign(bytes, bytes + length);
    size = length;
    has_data_ = true;
    ++generation_;
}

// Returns the kept bytes, making them first if there are none. The pointer leads into data_, so it
// holds only until the data is next replaced or released. Read size after this call, not before: a
// complement takes over its reference's size here.
const std::uint8_t* WPattern::GetData() {
    if (kind == kind_complement && reference) {
        // Follow the reference: when it drew new random bytes since this
        // complement was built, build it again from the new bytes.
        const std::uint8_t* source = reference->GetData();
        // If the complement was built from generation 1 and the reference has since drawn again,
        // the reference stands at 2 and the bytes are inverted anew. Calling GetData on the
        // reference first is what brings its generation up to date.
        if (!has_data_ || built_from_ != reference->generation_) {
            size = reference->size;
            data_.resize(size);
            for (std::uint32_t i = 0; i < size; ++i)
                data_[i] = static_cast<std::uint8_t>(~source[i]);
            has_data_ = true;
            built_from_ = reference->generation_;
            ++generation_;
        }
        return data_.data();
    }
    if (has_data_)
        return data_.data();

    // Zeros first, so a pattern with neither set data nor a generator reads as zeros of its size.
    data_.assign(size, 0);
    if (random) {
        std::uint32_t i = 0;
        // Values are split low byte first by shifting, so the result does not depend on the host's
        // byte order. For size 6 the first value fills bytes 0 to 3 and the low half of the second
        // fills 4 and 5.
        for (; i + 4 <= size; i += 4) {
            const std::uint32_t v = random->Next();
            for (int k = 0; k < 4; ++k)
                data_[i + k] = static_cast<std::uint8_t>(v >> (8 * k));
        }
        // One more value always; its low bytes fill the tail.
        const std::uint32_t v = random->Next();
        for (int k = 0; i < size; ++i, ++k)
            data_[i] = static_cast<std::uint8_t>(v >> (8 * k));
    }
    has_data_ = true;
    ++generation_;
    return data_.data();
}

// Drops the drawn bytes so that the next GetData draws new ones; the size stays. Other kinds keep
// their bytes, since set data could not be made again.
void WPattern::ReleaseRandomData() {
    if (kind != kind_random)
        return;
    data_.clear();
    has_data_ = false;
}

// ---- WPass ----

void WPass::Init(std::int32_t pass_number, std::int32_t pass_kind) {
    number = pass_number;
    kind = pass_kind;
    pattern = nullptr;
    repeat_count = 0;
}

void WPass::SetKind(std::int32_t pass_kind) {
    // A verify pass gives up its pattern, so a backward search for the last written pattern steps
    // over it.
    kind = pass_kind;
    if (kind == verify)
        pattern = nullptr;
}

void WPass::SetPattern(WPattern* pass_pattern, std::int32_t count) {
    pattern = pass_pattern;
    // Only the upper end is limited. A count of zero or less is kept as it is, and PassCount
    // leaves such a pass out.
    repeat_count = std::min(count, max_repeat);
}

// ---- WAlgorithm ----

WAlgorithm::WAlgorithm(std::uint32_t index, std::string_view name, WRandom* random)
    : index_(index), name_(name), random_(random) {}

WAlgorithm::~WAlgorithm() = default;

std::unique_ptr<WPattern> WAlgorithm::new_pattern(std::string_view name, std::uint32_t size,
                                                  WRandom* random) {
    auto pattern = std::make_unique<WPattern>();
    pattern->Init(name, size, random);
    return pattern;
}

std::unique_ptr<WPattern> WAlgorithm::byte_pattern(std::int32_t value, std::string_view name) {
    auto pattern = new_pattern(name, 1, nullptr);
    const std::uint8_t byte = static_cast<std::uint8_t>(value & 0xFF);
    pattern->SetData(&byte, 1);
    return pattern;
}

std::unique_ptr<WPattern> WAlgorithm::random_pattern(std::int32_t size, std::string_view name) {
    // At least one byte: an empty pattern cannot be laid over a buffer.
    const std::uint32_t bounded =
        size < 1 ? 1u : std::min(static_cast<std::uint32_t>(size), max_random_size);
    // The sign is tested before the cast, so -1 becomes 1 and not a huge unsigned size. The bytes
    // themselves are drawn at the first GetData.
    return new_pattern(name, bounded, random_);
}

// Reads a pattern from text in one of two forms: "!name" or "!previous" for a complement,
// otherwise numbers separated by colons. Returns null when the name is unknown or an element is no
// number. The result is not yet in patterns_; the caller owns it.
std::unique_ptr<WPattern> WAlgorithm::text_pattern(std::string_view text, std::string_view name,
                                                   const WPass* previous) {
    auto pattern = new_pattern(name, 1, nullptr);
    if (!text.empty() && text.front() == '!') {
        const std::string_view rest = text.substr(1);
        WPattern* target = nullptr;
        // Any abbreviation of "previous" is tried before pattern names, so it wins over a pattern
        // whose name starts the same way. Without a previous pass the word is looked up as a name.
        if (previous && abbreviates_ignore_case(rest, "previous")) {
            // A verify pass has no pattern of its own: what it checks, and so
            // what was last written, is the pattern of the nearest write pass.
            for (auto it = passes_.rbegin(); it != passes_.rend(); ++it) {
                // Searches from the newest pass back to the given one, then carries on backwards
                // with the same iterator until a pass has a pattern. For write A, verify, with the
                // verify as previous, this yields A.
                if (it->get() == previous) {
                    for (; it != passes_.rend() && !target; ++it)
                        target = (*it)->GetPattern();
                    break;
                }
            }
            // Covers a previous pass that is not in passes_, which the search above cannot find.
            if (!target)
                target = previous->GetPattern();
        }
        if (!target)
            target = FindPattern(rest);
        if (!target)
            return nullptr;
        // Only the link is stored; the inverted bytes are built in GetData. The size is copied for
        // the time being and refreshed there together with the bytes.
        pattern->kind = WPattern::kind_complement;
        pattern->reference = target;
        pattern->size = target->size;
        return pattern;
    }

    std::vector<std::uint8_t> bytes;
    std::size_t start = 0;
    while (true) {
        const std::size_t colon = text.find(':', start);
        const std::string element(
            text.substr(start, colon == std::string_view::npos ? std::string_view::npos : colon - start));
        char* end = nullptr;
        // Base 0 takes decimal, 0x hexadecimal and leading-zero octal: "255:0x0F:010" gives FF 0F
        // 08. An empty element counts as 0, so "1::2" gives 01 00 02.
        const long value = std::strtol(element.c_str(), &end, 0);
        // An element that is no number ("previous" under a misspelt key, a
        // name that was never defined) would silently write zeros.
        if (!element.empty() && end != element.c_str() + element.size())
            return nullptr;
        // Just the low byte is kept: 256 becomes 00 and -1 becomes FF.
        bytes.push_back(static_cast<std::uint8_t>(static_cast<unsigned long>(value) & 0xFF));
        if (colon == std::string_view::npos)
            break;
        start = colon + 1;
    }
    pattern->SetData(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    return pattern;
}

std::uint32_t WAlgorithm::next_random() {
    return random_ ? random_->Next() : 0;
}

bool WAlgorithm::IsValid() const {
    if (PassCount() == 0 || passes_.empty())
        return false;
    const WPass& first = *passes_.front();
    // A first pass that runs no time writes nothing before what follows.
    if (first.kind == WPass::verify || first.repeat_count < 1)
        return false;
    // A complement in first place is refused as well, as no pass has gone before it.
    return !(first.pattern && first.pattern->kind == WPattern::kind_complement);
}

// Counts repetitions, not entries: a write repeated 3 times and one verify make 4. Counts below 1
// are skipped before the cast, where a negative one would turn into a huge number.
std::uint32_t WAlgorithm::PassCount() const {
    std::uint32_t count = 0;
    for (const auto& pass : passes_)
        if ((pass->kind == WPass::write || pass->kind == WPass::verify) && pass->repeat_count > 0)
            count += static_cast<std::uint32_t>(pass->repeat_count);
    return count;
}

WPass* WAlgorithm::FindPass(std::int32_t number) const {
    for (const auto& pass : passes_)
        if (pass->number == number)
            return pass.get();
    return nullptr;
}

// The given text may be a shortened form of the stored name, with case mattering. Where several
// names fit, the pattern appended first wins, and an empty text fits the first pattern there is.
WPattern* WAlgorithm::FindPattern(std::string_view text) const {
    for (const auto& pattern : patterns_)
        if (std::string_view(pattern->name).starts_with(text))
            return pattern.get();
    return nullptr;
}

void WAlgorithm::AppendPass(std::unique_ptr<WPass> pass) {
    passes_.push_back(std::move(pass));
}

// The returned pointer stays good while the list grows, because the vector moves the owning
// pointers and not the patterns.
WPattern* WAlgorithm::AppendPattern(std::unique_ptr<WPattern> pattern) {
    patterns_.push_back(std::move(pattern));
    return patterns_.back().get();
}

// Removes the pass at the position and all that follow it, handing them to the caller: position 1
// of 3 passes returns two. A position past the end removes nothing.
std::vector<std::unique_ptr<WPass>> WAlgorithm::ErasePass(std::size_t position) {
    std::vector<std::unique_ptr<WPass>> removed;
    if (position >= passes_.size())
        return removed;
    for (auto it = passes_.begin() + static_cast<std::ptrdiff_t>(position); it != passes_.end(); ++it)
        removed.push_back(std::move(*it));
    passes_.erase(passes_.begin() + static_cast<std::ptrdiff_t>(position), passes_.end());
    return removed;
}

// ---- WContainer ----

WContainer::WContainer() {
    SetCodePage(default_code_page());
}

WContainer::~WContainer() {
    Clear();
}

void WContainer::Clear() {
    // Algorithms hold the generator as a bare pointer, so they go before owned_random_ is
    // released.
    algorithms_.clear();
    index_counter_ = 0;
    owned_random_.reset();
    random_ = nullptr;
}

bool WContainer::AddAlgorithm(std::int32_t index, std::string_view name) {
    // The index is cut to its low byte, so 257 becomes 1 and -1 becomes 255. Duplicates are not
    // refused; FindAlgorithm then returns the one added first.
    auto algorithm = std::make_unique<WAlgorithm>(static_cast<std::uint32_t>(index) & 0xFF, name, random_);
    algorithm->SetCodePage(code_page_);
    algorithms_.push_back(std::move(algorithm));
    return true;
}

void WContainer::AppendAlgorithm(std::unique_ptr<WAlgorithm> algorithm) {
    algorithms_.push_back(std::move(algorithm));
}

WAlgorithm* WContainer::FindAlgorithm(std::uint32_t index) const {
    for (const auto& algorithm : algorithms_)
        if (algorithm->Index() == index)
            return algorithm.get();
    return nullptr;
}

std::unique_ptr<WAlgorithm> WContainer::RemoveAlgorithm(WAlgorithm* algorithm) {
    for (auto it = algorithms_.begin(); it != algorithms_.end(); ++it) {
        if (it->get() == algorithm) {
            // Ownership is moved out before the erase, which would otherwise destroy the algorithm
            // being returned. The match is by address, and an algorithm not held here gives null.
            std::unique_ptr<WAlgorithm> taken = std::move(*it);
            algorithms_.erase(it);
            --index_counter_;
            return taken;
        }
    }
    return nullptr;
}

void WContainer::SetCodePage(std::string_view name) {
    // The length limit is applied first, then the name ends at an embedded zero, if there is one.
    code_page_ = name.substr(0, std::min(name.size(), max_code_page));
    if (const auto zero = code_page_.find('\0'); zero != std::string::npos)
        code_page_.resize(zero);
}
