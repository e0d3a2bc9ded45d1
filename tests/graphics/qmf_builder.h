#pragma once
// Builds font containers byte by byte for the tests, with the sizes worked
// out, so that a test can then damage exactly the field it is about.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "runtime/trace.h"

struct TestGlyph {
    int8_t x_bearing = 0;
    int8_t top = 0;
    uint8_t advance = 0;
    uint8_t height = 0;
    uint8_t width = 0;
    std::vector<uint8_t> bits;
};

class QmfBuilder {
public:
    QmfBuilder() {
        const char16_t magic[6] = {u'Q', u'M', u'F', u'1', u'0', 0};
        for (char16_t unit : magic) Put16(unit);
        Put32(257);
        Put32(0);
        bytes_.resize(140, 0);
        Put32(0);
        Put32(0);
    }

    // Returns the offset of the chunk.
    size_t Font(uint8_t id, uint16_t weight, uint8_t special = 0, uint8_t line_height = 11,
                uint8_t ascent = 9, uint32_t default_char = '?', uint8_t depth = 1) {
        size_t at = bytes_.size();
        Put32(87);
        Put8(1);
        Put8(id);
        Put32(80);
        Put8(line_height);
        Put8(special);
        Put16(weight);
        Put16(0);
        Put32(default_char);
        Put8(ascent);
        Put8(depth);
        bytes_.resize(bytes_.size() + 64, 0);
        Put8(0);
        ++chunks_;
        return at;
    }

    // Glyphs for the codes first, first + 1, ...; a glyph with advance 0
    // and no bits is written as "no glyph" when absent is set for it.
    size_t Set(uint8_t font_id, uint32_t first, const std::vector<TestGlyph>& glyphs,
               std::initializer_list<size_t> absent = {}) {
        std::vector<uint8_t> offsets, data;
        for (size_t k = 0; k < glyphs.size(); ++k) {
            bool missing = false;
            for (size_t a : absent) missing |= a == k;
            uint16_t offset = missing ? 0xFFFF : static_cast<uint16_t>(data.size());
            offsets.push_back(static_cast<uint8_t>(offset));
            offsets.push_back(static_cast<uint8_t>(offset >> 8));
            if (missing) continue;
            const TestGlyph& g = glyphs[k];
            data.insert(data.end(), {static_cast<uint8_t>(g.x_bearing), static_cast<uint8_t>(g.top),
                                     g.advance, g.height, g.width});
            data.insert(data.end(), g.bits.begin(), g.bits.end());
        }
        size_t at = bytes_.size();
        Put32(static_cast<uint32_t>(12 + offsets.size() + data.size()));
        Put8(2);
        Put8(font_id);
        Put8(first >> 8);
        Put32(first);
        Put8(static_cast<uint32_t>(glyphs.size()));
        bytes_.insert(bytes_.end(), offsets.begin(), offsets.end());
        bytes_.insert(bytes_.end(), data.begin(), data.end());
        ++chunks_;
        return at;
    }

    // A chunk of another type, which readers skip.
    size_t Other(uint8_t type, size_t extra) {
        size_t at = bytes_.size();
        Put32(static_cast<uint32_t>(5 + extra));
        Put8(type);
        bytes_.resize(bytes_.size() + extra, 0xAA);
        ++chunks_;
        return at;
    }

    // The finished file: size, chunk count and total filled in.
    std::vector<uint8_t> Bytes() const {
        std::vector<uint8_t> out = bytes_;
        Patch32(out, 16, static_cast<uint32_t>(out.size()));
        Patch32(out, 140, chunks_);
        Patch32(out, 144, static_cast<uint32_t>(out.size() - 148));
        return out;
    }

    static void Patch8(std::vector<uint8_t>& out, size_t at, uint8_t v) { out.at(at) = v; }
    static void Patch16(std::vector<uint8_t>& out, size_t at, uint16_t v) {
        out.at(at) = static_cast<uint8_t>(v);
        out.at(at + 1) = static_cast<uint8_t>(v >> 8);
    }
    static void Patch32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) out.at(at + i) = static_cast<uint8_t>(v >> (8 * i));
    }

private:
    void Put8(uint32_t v) { bytes_.push_back(static_cast<uint8_t>(v)); }
    void Put16(uint32_t v) {
        Put8(v);
        Put8(v >> 8);
    }
    void Put32(uint32_t v) {
        Put16(v);
        Put16(v >> 16);
    }

    std::vector<uint8_t> bytes_;
    uint32_t chunks_ = 0;
};

// A plain glyph of the given advance with a 2 x 2 box of ink.
inline TestGlyph Box(uint8_t advance) { return TestGlyph{0, 2, advance, 2, 2, {0x0F}}; }

// Collects the trace lines written while it lives.
class TraceCapture {
public:
    TraceCapture() {
        lines().clear();
        Processor::add_trace_handler(&Record);
    }
    ~TraceCapture() { Processor::remove_trace_handler(&Record); }

    static std::vector<std::string>& lines() {
        static std::vector<std::string> kept;
        return kept;
    }
    std::string All() const {
        std::string all;
        for (const std::string& line : lines()) all += line + "\n";
        return all;
    }

private:
    static void Record(int32_t, uint32_t, uint32_t, const char* text, uint32_t, uint32_t) {
        lines().push_back(text);
    }
};
