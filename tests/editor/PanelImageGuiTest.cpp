#include "BinaryData.h"
#include "PanelImage.h"

#include <gtest/gtest.h>

// A drawing on the panel: its backing box and art box at a scale, the twelve section headings, and the text
// that stands in for a drawing that cannot be decoded.

namespace
{
constexpr juce::uint32 backing = 0xFFA0A0A0;

std::unique_ptr<PanelImage> heading (int index, float x, float y)
{
    int size = 0;
    const auto name = "heading" + juce::String (index).paddedLeft ('0', 2) + "_svg";
    const char* data = BinaryData::getNamedResource (name.toRawUTF8(), size);
    return std::make_unique<PanelImage> (data, (size_t) size, x, y);
}

/** The image drawn on white at the scale. */
juce::Image drawn (const PanelImage& image, float sx, float sy, int width, int height)
{
    juce::Image canvas (juce::Image::ARGB, width, height, true);
    juce::Graphics g (canvas);
    g.fillAll (juce::Colours::white);
    image.draw (g, sx, sy, juce::Colour (backing));
    return canvas;
}

/** How many pixels in the area are neither white nor the backing colour: the drawing itself. */
int inkWithin (const juce::Image& image, juce::Rectangle<int> area)
{
    int ink = 0;
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = image.getPixelAt (x, y);
            if (p.getBrightness() < 0.45f)
                ++ink;
        }
    return ink;
}
} // namespace

TEST (PanelImage, AllTwelveHeadingsGetTheSameBoxWhateverTheirLettering)
{
    for (int i = 1; i <= 12; ++i)
    {
        const auto image = heading (i, 5000.0f, 5000.0f);
        EXPECT_EQ (image->getHalfWidth(), 52.5f) << i;
        EXPECT_EQ (dynamic_cast<const juce::DrawableText*> (&image->getDrawable()), nullptr) << i;
        EXPECT_EQ (image->getDrawable().getDrawableBounds().getHeight(), 13.0f) << i;
    }
}

TEST (PanelImage, BackingAndArtBoxesAtAScale)
{
    // The first heading at 1280 × 720: 1260 × 700 pixels for 10000 units each way.
    const float sx = 1260.0f / 10000.0f, sy = 700.0f / 10000.0f;
    const float x = 3320.0f, y = 1428.5714f;
    const auto image = heading (1, x, y);

    const auto width = (float) ((double) (52.5f * 20.0f * sx) * 0.75);
    const float height = 7.5f * 20.0f * sy * 1.1f;
    const auto box = image->getBackingBox (sx, sy);
    EXPECT_FLOAT_EQ (box.getWidth(), width);
    EXPECT_FLOAT_EQ (box.getHeight(), height);
    EXPECT_NEAR (box.getCentreX(), sx * x, 1e-3);
    EXPECT_NEAR (box.getCentreY(), sy * y, 1e-3);
    EXPECT_NEAR (box.getWidth(), 787.5f * sx, 1e-3); // 7.5 × the drawing's 105 units of the panel's width
    EXPECT_NEAR (box.getHeight(), 165.0f * sy, 1e-3);

    const auto art = image->getArtBox (sx, sy);
    EXPECT_FLOAT_EQ (art.getWidth(), 100.0f * width);
    EXPECT_FLOAT_EQ (art.getHeight(), height / 1.1f);
    EXPECT_NEAR (art.getHeight(), 150.0f * sy, 1e-3);
    EXPECT_NEAR (art.getCentreX(), sx * x, 1e-2);
    EXPECT_NEAR (art.getCentreY(), sy * y, 1e-3);
}

TEST (PanelImage, DrawFillsTheBackingBoxAndFitsTheLetteringIntoIt)
{
    const float sx = 0.126f, sy = 0.07f;
    const auto image = heading (9, 3000.0f, 3000.0f);
    const auto canvas = drawn (*image, sx, sy, 800, 400);
    const auto box = image->getBackingBox (sx, sy).toNearestIntEdges();

    // Corners of the backing box show its colour, the page outside it is untouched.
    EXPECT_EQ (canvas.getPixelAt (box.getX() + 1, box.getY() + 1).getARGB(), backing);
    EXPECT_EQ (canvas.getPixelAt (box.getRight() - 2, box.getBottom() - 2).getARGB(), backing);
    EXPECT_EQ (canvas.getPixelAt (box.getX() - 3, box.getCentreY()).getARGB(), 0xFFFFFFFFu);

    // The lettering is drawn inside the art box, 150 units tall and centred: nothing above or below.
    const auto art = image->getArtBox (sx, sy).toNearestIntEdges();
    EXPECT_GT (inkWithin (canvas, box), 20);
    EXPECT_EQ (inkWithin (canvas, canvas.getBounds().withBottom (art.getY() - 1)), 0);
    EXPECT_EQ (inkWithin (canvas, canvas.getBounds().withTop (art.getBottom() + 1)), 0);
}

TEST (PanelImage, DataThatIsNoDrawingShowsATextOfTheHeadingsSize)
{
    const char notSvg[] = "<html>no drawing</html>";
    for (const auto& [data, size] : { std::pair<const void*, size_t>{ notSvg, sizeof (notSvg) }, { nullptr, 0 } })
    {
        const PanelImage image (data, size, 3000.0f, 3000.0f);
        const auto* text = dynamic_cast<const juce::DrawableText*> (&image.getDrawable());
        ASSERT_NE (text, nullptr);
        EXPECT_EQ (text->getText(), "Image not found!");
        EXPECT_EQ (image.getHalfWidth(), 52.5f);

        const auto canvas = drawn (image, 0.2f, 0.2f, 1000, 1000);
        EXPECT_GT (inkWithin (canvas, image.getBackingBox (0.2f, 0.2f).toNearestIntEdges()), 30);
    }

    const auto fallback = PanelImage::decodeOr (nullptr, 0, "Image N/A!");
    const auto* text = dynamic_cast<const juce::DrawableText*> (fallback.get());
    ASSERT_NE (text, nullptr);
    EXPECT_EQ (text->getText(), "Image N/A!");
    EXPECT_GT (fallback->getDrawableBounds().getWidth(), 0.0f);
}
