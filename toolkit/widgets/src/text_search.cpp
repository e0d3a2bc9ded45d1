// The text widget's search: a Horspool-style scan over collation elements,
// so that a primary-strength search ignores case and accents; and the brief
// flash of a brace's partner.
#include <unicode/coleitr.h>
#include <unicode/tblcoll.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "toolkit/app.h"
#include "toolkit/process.h"
#include "widgets/text.h"

namespace {

// Mode bit: compare primary weights only (case and accents ignored).
constexpr uint32_t kSearchIgnoreCase = 4;
constexpr int kShiftSlots = 256;

// A collation element reduced to the strength in use.
int32_t masked(const icu::CollationElementIterator& iterator, int32_t order) {
    return iterator.strengthOrder(order);
}

int slot_of(int32_t order) { return static_cast<int>(static_cast<uint32_t>(order) % kShiftSlots); }

// The shared collator's strength, put back when the search ends.
class StrengthScope {
public:
    StrengthScope(icu::Collator* collator, icu::Collator::ECollationStrength strength)
        : collator_(collator), saved_(collator->getStrength()) {
        collator_->setStrength(strength);
    }
    ~StrengthScope() { collator_->setStrength(saved_); }
    StrengthScope(const StrengthScope&) = delete;
    StrengthScope& operator=(const StrengthScope&) = delete;

private:
    icu::Collator* collator_;
    icu::Collator::ECollationStrength saved_;
};

}  // namespace

int32_t FXText::findText(const FXWString& pattern, int32_t start, uint32_t mode) {
    const int32_t p = pattern.length();
    if (p == 0) return -1;
    auto* collator = dynamic_cast<icu::RuleBasedCollator*>(getApp()->getCollator());
    if (!collator) return -1;
    start = std::clamp(start, 0, length_);
    const StrengthScope strength(collator, (mode & kSearchIgnoreCase) ? icu::Collator::PRIMARY
                                                                       : icu::Collator::IDENTICAL);

    // The pattern's elements and the shift table.
    std::unique_ptr<icu::CollationElementIterator> pattern_elements(
        collator->createCollationElementIterator(pattern));
    if (!pattern_elements) return -1;
    std::vector<int32_t> elements;
    UErrorCode status = U_ZERO_ERROR;
    for (int32_t order = pattern_elements->next(status);
         order != icu::CollationElementIterator::NULLORDER && U_SUCCESS(status);
         order = pattern_elements->next(status))
        elements.push_back(order);
    if (U_FAILURE(status) || elements.empty()) return -1;
    int32_t shift[kShiftSlots];
    std::fill(std::begin(shift), std::end(shift), p);
    pattern_elements->reset();
    status = U_ZERO_ERROR;
    for (int32_t order = pattern_elements->next(status);
         order != icu::CollationElementIterator::NULLORDER && U_SUCCESS(status);
         order = pattern_elements->next(status)) {
        int32_t& entry = shift[slot_of(masked(*pattern_elements, order))];
        entry = std::min(entry, p - pattern_elements->getOffset());
    }

    closeGap();
    const icu::UnicodeString text(false, buffer_.data() + start, length_ - start);
    std::unique_ptr<icu::CollationElementIterator> text_elements(collator->createCollationElementIterator(text));
    if (!text_elements) return -1;
    const int32_t m = static_cast<int32_t>(elements.size());
    const int32_t limit = length_ - start;
    int32_t text_pos = p;
    while (text_pos <= limit) {
        status = U_ZERO_ERROR;
        text_elements->setOffset(text_pos, status);
        if (U_FAILURE(status)) return -1;
        int32_t i = m;
        int32_t t = 0;
        int32_t pe = 0;
        bool keep_text = false;
        bool keep_pattern = false;
        bool matched = true;
        int32_t taken_from = text_pos;
        // Every pattern element must meet a text element, also one held
        // back by an ignorable text element after the last was taken.
        while (i > 0 || keep_pattern) {
            if (!keep_text) {
                taken_from = text_elements->getOffset();
                t = masked(*text_elements, text_elements->previous(status));
            }
            if (!keep_pattern) pe = masked(*text_elements, elements[static_cast<size_t>(--i)]);
            keep_text = keep_pattern = false;
            if (U_FAILURE(status)) return -1;
            if (t == 0) {
                keep_pattern = true;
            } else if (pe == 0) {
                keep_text = true;
            } else if (t != pe) {
                text_pos = std::max(text_pos + 1, text_elements->getOffset() + shift[slot_of(t)]);
                matched = false;
                break;
            }
        }
        // A text element met by an ignorable pattern element is no part
        // of the match.
        if (matched) return start + (keep_text ? taken_from : text_elements->getOffset());
    }
    return -1;
}

void FXText::flashMatch() {
    if (match_time_ == 0 || cursor_pos_ <= 0) return;
    const char16_t c = charAt(cursor_pos_ - 1);
    const int32_t first = row_starts_.empty() ? 0 : row_starts_.front();
    const int32_t last = row_starts_.empty() ? length_ : row_starts_.back();
    const int32_t partner = matchBrace(cursor_pos_ - 1, first, last, c, 1);
    if (partner < 0) return;
    const int32_t saved = cursor_pos_;
    invalidateWhole();
    setCursorPos(partner + 1);
    updateWhole();
    fxsleep(static_cast<uint32_t>(match_time_));
    setCursorPos(saved);
    updateWhole();
}
