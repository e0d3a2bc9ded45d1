/*
 * Shortens a text to a given pixel width by a binary search over prefix lengths, and reports the
 * width really used through the same argument that brought the limit.
 */
#include "toolkit/fit_text.h"

#include "toolkit/font.h"

FXWString fitText(const FXWString& text, const FXFont* font, int32_t& width, bool withDots, bool* truncated) {
    const int32_t whole = font->getTextWidth(text);
    if (truncated) *truncated = false;
    if (whole <= width) {
        width = whole;
        return text;
    }
    if (truncated) *truncated = true;
    static const FXWString dots(u"...");
    const int32_t dots_width = font->getTextWidth(dots);
    int32_t room = width;
    if (withDots) room -= dots_width;

    const char16_t* units = text.getBuffer();
    int32_t lo = 1, hi = text.length();
    int32_t best = -1;
    while (lo < hi) {
        // Rounding up lets lo = mid always advance; with lo 4 and hi 5, rounding down would stay
        // at 4.
        const int32_t mid = (lo + hi + 1) / 2;
        const int32_t w = font->getTextWidth(units, mid);
        if (w < room) {
            best = w;
            lo = mid;
        } else {
            hi = mid - 1;
        }
    }
    // Nothing measured fits: the one-unit prefix stays, at its own width.
    int32_t end = lo < text.length() ? lo : text.length();
    if (best < 0) best = font->getTextWidth(units, end);
    // When the cut falls before a space, the spaces ending the prefix go too, and it is measured
    // again.
    if (end < text.length() && units[end] == u' ') {
        while (end > 0 && units[end - 1] == u' ') --end;
        best = font->getTextWidth(units, end);
    }
    FXWString prefix(text, 0, end);
    if (withDots) {
        width = best + dots_width;
        prefix.append(dots);
        return prefix;
    }
    width = best;
    return prefix;
}
