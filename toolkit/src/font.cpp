/*
 * Keeps the description of a font and, between create and destroy, the graphics object built from
 * it. The description is set by a constructor, setFontDesc or load, and setFontDesc ends the
 * program once the object exists. resource_ tells the two states apart: while it is null, widths
 * are 0 and line height and ascent are 1.
 */
#include "toolkit/font.h"

#include <new>

#include "graphics/font.h"
#include "graphics/screen.h"
#include "toolkit/diagnostics.h"
#include "toolkit/stream.h"

FX_CLASS_RECORD(FXFont, FXId, nullptr, 0)

namespace {
// Above this depth the graphics layer may smooth glyphs.
constexpr int32_t kSmoothFromBits = 5;
}

FXFont::FXFont(FXApp* app, const FXWString& face) : FXId(app), face_(face) {}

FXFont::FXFont(FXApp* app, const FXWString& face, uint32_t size, uint32_t weight, uint32_t slant, uint32_t encoding,
               uint32_t setwidth, uint32_t hints)
    : FXId(app),
      face_(face),
      size_(size * 10),
      weight_(weight),
      slant_(slant),
      encoding_(encoding),
      setwidth_(setwidth),
      hints_(hints & ~FONTHINT_X11) {}

FXFont::FXFont(FXApp* app, const FXFontDesc& desc) : FXId(app) { setFontDesc(desc); }

FXFont::~FXFont() { destroy(); }

// Unlike the constructor above, this keeps FONTHINT_X11 if the description has it, and create then
// refuses the font.
void FXFont::setFontDesc(const FXFontDesc& desc) {
    if (resource_) fxfatal("%s::setFontDesc: trying to change font after creation.\n", getClassName());
    face_ = FXWString(desc.face);
    size_ = desc.size;
    weight_ = desc.weight;
    slant_ = desc.slant;
    encoding_ = desc.encoding;
    setwidth_ = desc.setwidth;
    hints_ = desc.hints;
}

void FXFont::getFontDesc(FXFontDesc& desc) const {
    // Clearing the whole array first leaves zeros after a short face. A long one is cut to leave
    // room for the terminator.
    for (char16_t& unit : desc.face) unit = 0;
    face_.extract(0, kFontFaceUnits - 1, desc.face);
    desc.face[kFontFaceUnits - 1] = 0;
    desc.size = size_;
    desc.weight = weight_;
    desc.slant = slant_;
    desc.encoding = encoding_;
    desc.setwidth = setwidth_;
    desc.hints = hints_;
}

bool FXFont::isFontMono() const { fxfatal("FXFont::isFontMono called!\n"); }

void FXFont::save(FXStream& store) const {
    FXId::save(store);
    store.saveWString(face_);
    store.save(size_).save(weight_).save(slant_).save(encoding_).save(setwidth_).save(hints_);
}

void FXFont::load(FXStream& store) {
    FXId::load(store);
    face_.remove();
    store.loadWString(face_);
    // The fields must be read in the order in which save writes them.
    store.load(size_).load(weight_).load(slant_).load(encoding_).load(setwidth_).load(hints_);
}

void FXFont::create() {
    if (resource_) return;
    if (hints_ & FONTHINT_X11) fxfatal("%s::create: this method of font selection not supported.\n", getClassName());
    // The nothrow form gives null when memory runs out, so the failure ends in the message below
    // and not in an exception.
    GrFont* font = new (std::nothrow) GrFont(static_cast<int32_t>(size_), (hints_ & FONTHINT_SPECIAL) != 0,
                                             static_cast<int32_t>(weight_), GrScreen.bits_per_pixel >= kSmoothFromBits);
    if (!font) fxfatal("%s::create: unable to create font.\n", getClassName());
    resource_ = font;
}

// Forgets the graphics object without deleting it, which is what sets it apart from destroy.
void FXFont::detach() { resource_ = nullptr; }

void FXFont::destroy() {
    delete handle();
    // Clearing the pointer makes a second destroy harmless, such as the one from the destructor,
    // and lets create build the font anew.
    resource_ = nullptr;
}

bool FXFont::hasChar(uint32_t) const { fxfatal("FXFont::hasChar called!\n"); }
uint32_t FXFont::getMinChar() const { return 1; }
uint32_t FXFont::getMaxChar() const { return 255; }
int32_t FXFont::leftBearing(uint32_t) const { return 0; }
int32_t FXFont::rightBearing(uint32_t) const { return 0; }
int32_t FXFont::getFontWidth() const { fxfatal("FXFont::getFontWidth called!\n"); }
int32_t FXFont::getFontHeight() const { return handle() ? handle()->line_height : 1; }
int32_t FXFont::getFontAscent() const { return handle() ? handle()->ascent : 1; }
int32_t FXFont::getFontDescent() const { fxfatal("FXFont::getFontDescent called!\n"); }
int32_t FXFont::getFontLeading() const { fxfatal("FXFont::getFontLeading called!\n"); }
int32_t FXFont::getFontSpacing() const { fxfatal("FXFont::getFontSpacing called!\n"); }

int32_t FXFont::getTextWidth(const char16_t* text, int32_t n) const {
    if (!text) fxfatal("%s::getTextWidth: NULL string argument\n", getClassName());
    // The text pointer is checked first, so a null text is fatal even before the font is created.
    // n counts UTF-16 units.
    if (!handle() || n <= 0) return 0;
    return GrTextWidth(handle(), reinterpret_cast<const uint16_t*>(text), n);
}

int32_t FXFont::getTextHeight(const char16_t* text, int32_t n) const {
    if (!text && n != 0) fxfatal("%s::getTextHeight: NULL string argument\n", getClassName());
    fxfatal("FXFont::getTextHeight called!\n");
}

int32_t FXFont::getTextWidth(const FXWString& text) const {
    // An empty string may have no buffer, and the literal keeps it from ending in the fatal check
    // for null.
    return getTextWidth(text.getBuffer() ? text.getBuffer() : u"", text.length());
}
