// Images and icons: buffers, scaling, mirroring, rotating, cropping,
// options, the corner guess, PNG data, and drawing them through a context.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app_fixture.h"
#include "graphics/image.h"
#include "toolkit/dc_window.h"
#include "toolkit/icon.h"
#include "toolkit/image.h"
#include "toolkit/png_image.h"
#include "toolkit/png_io.h"
#include "toolkit/stream.h"
#include "toolkit/visual.h"

namespace image_test {

namespace {

using toolkittest::AppFixture;

// Copies the whole buffer, channels included; an image without a buffer gives an empty vector.
std::vector<uint8_t> Bytes(const FXImage& image) {
    const size_t size = static_cast<size_t>(image.getWidth()) * image.getHeight() * image.getChannels();
    return image.getData() ? std::vector<uint8_t>(image.getData(), image.getData() + size) : std::vector<uint8_t>();
}

// A one-channel-looking image: every channel of pixel i holds values[i].
std::unique_ptr<FXImage> Grey(FXApp* app, const std::vector<uint8_t>& values, int32_t width, int32_t height) {
    auto image = std::make_unique<FXImage>(app, nullptr, IMAGE_OWNED, width, height);
    // Steps 3 bytes a pixel, which fits because the image is made without IMAGE_ALPHA. The caller
    // must not pass more values than width * height.
    for (size_t i = 0; i < values.size(); ++i) std::memset(image->getData() + i * 3, values[i], 3);
    return image;
}

// Collects the low byte of each pixel, row by row. In a Grey image the three colours are equal, so
// one of them tells the whole story.
std::vector<uint8_t> Red(const FXImage& image) {
    std::vector<uint8_t> out;
    for (int32_t y = 0; y < image.getHeight(); ++y)
        for (int32_t x = 0; x < image.getWidth(); ++x) out.push_back(static_cast<uint8_t>(image.getPixel(x, y)));
    return out;
}

// Gives each pixel its own value, so an expected list shows where a pixel went: 3 by 2 is 10 11 12
// over 13 14 15. Past 246 pixels the byte wraps around.
std::unique_ptr<FXImage> Numbered(FXApp* app, int32_t width, int32_t height) {
    std::vector<uint8_t> values;
    for (int32_t i = 0; i < width * height; ++i) values.push_back(static_cast<uint8_t>(10 + i));
    return Grey(app, values, width, height);
}

// The pixels are handed over as raw bytes, so on a little-endian machine the low byte of each
// number is the first channel and the high byte the alpha.
std::vector<uint8_t> PngOf(int32_t width, int32_t height, const std::vector<uint32_t>& pixels) {
    FXMemoryStream store;
    store.open(STREAM_SAVE);
    EXPECT_TRUE(fxwritepng(store, reinterpret_cast<const uint8_t*>(pixels.data()), 0, width, height));
    // Takes just the bytes up to the write position, and copies them so that they outlive the
    // stream.
    std::vector<uint8_t> png(store.data(), store.data() + store.getPosition());
    store.close();
    return png;
}

class ImageTest : public AppFixture {
protected:
    // Needed before create(): the screen is opened first, then the visual is made and set as the
    // application's default. Cases that work on buffers alone do without it.
    void OpenWithVisual(int bpp = 32) {
        OpenScreen(320, 200, bpp);
        visual = std::make_unique<FXVisual>(app.get(), 0);
        app->setDefaultVisual(visual.get());
    }
    // Owned here; the application is given a plain pointer.
    std::unique_ptr<FXVisual> visual;
};

TEST_F(ImageTest, OwnedBuffersAreZeroed) {
    FXImage rgb(app.get(), nullptr, IMAGE_OWNED, 4, 3);
    // 4 * 3 pixels of 3 bytes make 36, and with alpha 4 bytes each make 48. Without IMAGE_OWNED
    // there is no buffer at all.
    EXPECT_EQ(Bytes(rgb), std::vector<uint8_t>(36, 0));
    FXImage rgba(app.get(), nullptr, IMAGE_OWNED | IMAGE_ALPHA, 4, 3);
    EXPECT_EQ(Bytes(rgba), std::vector<uint8_t>(48, 0));
    FXImage none(app.get(), nullptr, 0, 4, 3);
    EXPECT_EQ(none.getData(), nullptr);
}

TEST_F(ImageTest, CreateDropsTheBufferUnlessKept) {
    OpenWithVisual();
    FXImage dropped(app.get(), nullptr, IMAGE_OWNED, 4, 3);
    dropped.create();
    EXPECT_NE(dropped.handle(), nullptr);
    // Once the pixels are with the handle, both the buffer and its ownership flag are gone, so
    // code that needs the pixels later has to ask for IMAGE_KEEP.
    EXPECT_EQ(dropped.getData(), nullptr);
    EXPECT_EQ(dropped.getOptions() & IMAGE_OWNED, 0u);
    // With no buffer there is nothing to filter; the image and its handle just take the new size.
    dropped.scale(8, 6);  // a plain resize
    EXPECT_EQ(dropped.getWidth(), 8);
    EXPECT_EQ(dropped.getData(), nullptr);
    EXPECT_EQ(dropped.handle()->width, 8);

    FXImage kept(app.get(), nullptr, IMAGE_OWNED | IMAGE_KEEP, 4, 3);
    kept.create();
    EXPECT_NE(kept.getData(), nullptr);
}

TEST_F(ImageTest, BoxFilterScaling) {
    struct Case {
        int32_t width;
        std::vector<uint8_t> expected;
    } cases[] = {{1, {50}}, {4, {0, 0, 100, 100}}, {3, {0, 50, 100}}};
    // Each new pixel averages the stretch of old ones it covers. At width 3 a pixel covers 2/3 of
    // an old one, so the middle takes 1/3 from each side and becomes 50; at width 4 each old pixel
    // is simply doubled. Scaling changes the image in place, hence a new one for each row.
    for (const Case& c : cases) {
        auto image = Grey(app.get(), {0, 100}, 2, 1);
        image->scale(c.width, 1);
        EXPECT_EQ(Red(*image), c.expected) << c.width;
    }
    auto tall = Grey(app.get(), {0, 100}, 1, 2);
    tall->scale(1, 3);
    EXPECT_EQ(Red(*tall), (std::vector<uint8_t>{0, 50, 100}));
    // Alpha is filtered with the colours.
    FXImage alpha(app.get(), nullptr, IMAGE_OWNED | IMAGE_ALPHA, 2, 1);
    alpha.setPixel(0, 0, 0x00000000);
    alpha.setPixel(1, 0, 0xC8000000);
    alpha.scale(1, 1);
    // 0xC8 is 200, and averaged with 0 it gives 100.
    EXPECT_EQ(alpha.getPixel(0, 0) >> 24, 100u);
}

TEST_F(ImageTest, MirrorAndRotate) {
    auto a = Numbered(app.get(), 3, 2), b = Numbered(app.get(), 3, 2);
    a->mirror(true, true);
    b->rotate(180);
    // Mirroring both ways equals half a turn: the pixels come out in reverse order.
    EXPECT_EQ(Red(*a), Red(*b));
    EXPECT_EQ(Red(*a), (std::vector<uint8_t>{15, 14, 13, 12, 11, 10}));

    auto left = Numbered(app.get(), 3, 2), right = Numbered(app.get(), 3, 2);
    left->rotate(-90);
    right->rotate(270);
    // -90 and 270 are the same turn, and a quarter turn swaps the sides, 3 by 2 becoming 2 by 3.
    EXPECT_EQ(Red(*left), Red(*right));
    EXPECT_EQ(left->getWidth(), 2);
    // Clockwise: the bottom row becomes the left column.
    EXPECT_EQ(Red(*left), (std::vector<uint8_t>{13, 10, 14, 11, 15, 12}));
    auto quarter = Numbered(app.get(), 3, 2);
    quarter->rotate(90);  // the right column becomes the top row
    EXPECT_EQ(Red(*quarter), (std::vector<uint8_t>{12, 15, 11, 14, 10, 13}));

    auto odd = Numbered(app.get(), 3, 2);
    testing::internal::CaptureStderr();
    // An angle that is not handled leaves pixels and size alone and only prints a message.
    odd->rotate(45);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "FXImage::rotate: rotation by 45 degrees not implemented.\n");
    EXPECT_EQ(Red(*odd), Red(*Numbered(app.get(), 3, 2)));
    EXPECT_EQ(odd->getWidth(), 3);

    auto narrow = Numbered(app.get(), 1, 3);
    // The first argument swaps left and right, which a single column cannot show; a flip from top
    // to bottom would give 12 11 10.
    narrow->mirror(true, false);
    EXPECT_EQ(Red(*narrow), (std::vector<uint8_t>{10, 11, 12}));
}

TEST_F(ImageTest, CropAndPixels) {
    auto image = Numbered(app.get(), 3, 3);
    // The rows are 10 11 12, 13 14 15 and 16 17 18; starting at column 1, row 1 leaves 14 15 over
    // 17 18.
    image->crop(1, 1, 2, 2);
    EXPECT_EQ(Red(*image), (std::vector<uint8_t>{14, 15, 17, 18}));

    FXImage rgb(app.get(), nullptr, IMAGE_OWNED, 2, 2);
    rgb.setPixel(1, 1, 0x10203040);
    // A buffer with three channels has no place for the 0x10, and reading fills in full alpha.
    EXPECT_EQ(rgb.getPixel(1, 1), 0xFF203040u);
}

TEST_F(ImageTest, OptionsConvertTheBuffer) {
    FXImage image(app.get(), nullptr, IMAGE_OWNED, 2, 1);
    image.setPixel(0, 0, 0x123456);
    // The buffer grows from 3 to 4 channels with the colours kept and alpha set to 0xFF.
    // IMAGE_OWNED survives although it is not among the options passed.
    image.setOptions(IMAGE_ALPHA);
    EXPECT_EQ(image.getChannels(), 4);
    EXPECT_EQ(image.getPixel(0, 0), 0xFF123456u);
    EXPECT_TRUE(image.getOptions() & IMAGE_OWNED);
    image.setOptions(IMAGE_ALPHA | IMAGE_NODITHER);  // the owned buffer stays owned
    EXPECT_TRUE(image.getOptions() & IMAGE_OWNED);
    image.setOptions(0);
    EXPECT_EQ(image.getChannels(), 3);
    EXPECT_EQ(Bytes(image).size(), 6u);
}

TEST_F(ImageTest, StreamFormRoundTrip) {
    auto image = Numbered(app.get(), 3, 2);
    FXMemoryStream out(app.get());  // the application is object 0
    out.open(STREAM_SAVE);
    image->save(out);
    // Copied before the stream closes, because the loading stream reads from this vector.
    std::vector<uint8_t> bytes(out.data(), out.data() + out.getPosition());
    out.close();
    FXMemoryStream in(app.get());
    in.open(STREAM_LOAD, bytes.data(), bytes.size());
    // The metaclass makes an empty instance; size, options and pixels all come from load().
    std::unique_ptr<FXImage> loaded(static_cast<FXImage*>(FXImage::metaClass.makeInstance()));
    loaded->load(in);
    // The stream made its own copy of the application's visual: ours to free.
    std::unique_ptr<FXVisual> loaded_visual(loaded->getVisual());
    EXPECT_TRUE(in.close());
    EXPECT_EQ(Red(*loaded), Red(*image));
}

TEST_F(ImageTest, IconStatesAndCornerGuess) {
    FXIcon states(app.get(), nullptr, 0, IMAGE_THREESTATES, 16, 30);
    // The height holds the three states on top of each other, 30 / 3 = 10.
    EXPECT_EQ(states.getStateHeight(), 10);
    FXIcon plain(app.get(), nullptr, 0, 0, 16, 30);
    EXPECT_EQ(plain.getStateHeight(), 30);
    // Without pixels there are no corners to compare, so a fixed grey is returned.
    EXPECT_EQ(plain.guessTransparentColor(), 0xFFC0C0C0u);

    FXIcon icon(app.get(), nullptr, 0, IMAGE_OWNED, 3, 3);
    icon.setPixel(0, 0, 0x0000FF);  // top-left and bottom-right agree
    icon.setPixel(2, 2, 0x0000FF);
    icon.setPixel(2, 0, 0x00FF00);
    icon.setPixel(0, 2, 0xFF0000);
    // Two corners that agree outweigh the two single ones, even when they lie diagonally; the
    // answer carries full alpha.
    EXPECT_EQ(icon.guessTransparentColor(), 0xFF0000FFu);
}

TEST_F(ImageTest, IconMaskAndEtch) {
    OpenWithVisual();
    // Keeping the transparent colour is the icon's business: the graphics
    // layer still gets an image with pixels.
    FXIcon icon(app.get(), nullptr, 0x00FF00, IMAGE_OWNED | IMAGE_KEEP | IMAGE_ALPHACOLOR, 2, 1);
    icon.setPixel(0, 0, 0x00FF00);  // transparent
    icon.setPixel(1, 0, 0xFFFFFF);  // opaque and light
    icon.create();
    ASSERT_NE(icon.handle(), nullptr);
    EXPECT_NE(icon.handle()->pixels, nullptr);
    // A mask bit is clear where the pixel has the transparent colour and set where it is drawn.
    EXPECT_FALSE(icon.getMask()->Bit(0, 0));
    EXPECT_TRUE(icon.getMask()->Bit(1, 0));
    EXPECT_TRUE(icon.getEtch()->Bit(0, 0));  // 255 <= 381
    // White adds up to 765, above the limit of 381, so it leaves no etch bit. The green pixel has
    // one although the mask hides it.
    EXPECT_FALSE(icon.getEtch()->Bit(1, 0));
}

TEST_F(ImageTest, PngImageAndIconFromData) {
    const std::vector<uint8_t> png = PngOf(2, 2, {0xFF0000FF, 0xFF00FF00, 0xFF00FF00, 0x80FF0000});
    FXPNGImage image(app.get(), png.data(), png.size(), IMAGE_KEEP, 1, 1);
    EXPECT_EQ(image.getWidth(), 2);
    EXPECT_EQ(image.getChannels(), 4);
    // An exact comparison: decoding adds IMAGE_OWNED and nothing else, even though the buffer has
    // four channels. The size in the data also replaces the 1 by 1 passed in.
    EXPECT_EQ(image.getOptions(), static_cast<uint32_t>(IMAGE_KEEP | IMAGE_OWNED));
    EXPECT_EQ(image.getPixel(1, 1), 0x80FF0000u);

    // With the last 10 bytes missing nothing is decoded, and the size from the constructor stays.
    FXPNGImage broken(app.get(), png.data(), png.size() - 10, 0, 7, 5);
    EXPECT_EQ(broken.getData(), nullptr);
    EXPECT_EQ(broken.getWidth(), 7);
    EXPECT_EQ(broken.getHeight(), 5);

    // A colour passed in counts only together with IMAGE_ALPHACOLOR; otherwise it becomes 0.
    FXPNGIcon dropped(app.get(), png.data(), png.size(), 0x123456, 0, 1, 1);
    EXPECT_EQ(dropped.getTransparentColor(), 0u);
    FXPNGIcon kept(app.get(), png.data(), png.size(), 0x123456, IMAGE_ALPHACOLOR, 1, 1);
    EXPECT_EQ(kept.getTransparentColor(), 0x123456u);
    FXPNGIcon guessed(app.get(), png.data(), png.size(), 0, IMAGE_ALPHAGUESS, 1, 1);
    // In a 2 by 2 image every pixel is a corner, and the top right and bottom left ones agree.
    // Guessing also turns IMAGE_ALPHA on.
    EXPECT_EQ(guessed.getTransparentColor(), 0xFF00FF00u);
    EXPECT_TRUE(guessed.getOptions() & IMAGE_ALPHA);
}

TEST_F(ImageTest, DrawIconAndTextThroughAContext) {
    OpenWithVisual();
    FXImage target(app.get(), nullptr, 0, 8, 8);
    target.create();
    FXIcon icon(app.get(), nullptr, 0x00FF00, IMAGE_OWNED, 2, 1);
    icon.setPixel(0, 0, 0x00FF00);
    icon.setPixel(1, 0, 0x0000FF);
    icon.create();
    FXDCWindow dc(&target);
    dc.setForeground(0xFFFFFFFF);
    // A white ground lets a masked pixel be told from the icon's own green.
    dc.fillRectangle(0, 0, 8, 8);
    dc.drawIcon(&icon, 3, 4);
    // The icon's left pixel lands on (3, 4) and its right one on (4, 4); the alpha byte is cut off
    // before comparing.
    EXPECT_EQ(dc.readPixel(3, 4) & 0xFFFFFF, 0xFFFFFFu);  // masked out
    EXPECT_EQ(dc.readPixel(4, 4) & 0xFFFFFF, 0x0000FFu);
}

using ImageDeathTest = ImageTest;

TEST_F(ImageDeathTest, CropOutsideEndsTheProgram) {
    auto image = Numbered(app.get(), 2, 2);
    // Starting at 1 with a width of 2 needs 3 columns, and the image has 2.
    EXPECT_DEATH(image->crop(1, 1, 2, 2), "FXImage::crop: rectangle outside of image.");
    FXImage early(app.get(), nullptr, 0, 2, 2);
    // This case never opens a screen, which is what create() refuses.
    EXPECT_DEATH(early.create(), "FXImage::create: trying to create image before opening display.");
}

}  // namespace

}  // namespace image_test
