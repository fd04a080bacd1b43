#include "PanelImage.h"

namespace
{
// A heading's size in drawing units, so a fallback text has the room of the drawing it stands for.
constexpr float fallbackWidth = 105.0f;
constexpr float fallbackHeight = 13.0f;
constexpr float fallbackFontHeight = 11.0f;
} // namespace

std::unique_ptr<juce::Drawable> PanelImage::decodeOr (const void* data, size_t numBytes,
                                                      const juce::String& fallbackText)
{
    if (data != nullptr && numBytes > 0)
        if (auto decoded = juce::Drawable::createFromImageData (data, numBytes))
            return decoded;

    // Without a box and a font a text drawing is 0 wide and draws nothing.
    auto text = std::make_unique<juce::DrawableText>();
    text->setText (fallbackText);
    text->setColour (juce::Colours::black);
    text->setFont (juce::Font (fallbackFontHeight, juce::Font::bold), true);
    text->setJustification (juce::Justification::centred);
    text->setBoundingBox (juce::Rectangle<float> (0.0f, 0.0f, fallbackWidth, fallbackHeight));
    return text;
}

PanelImage::PanelImage (const void* svgData, size_t numBytes, float x, float y) :
    drawable (decodeOr (svgData, numBytes, "Image not found!")), centreX (x), centreY (y)
{
    halfWidth = drawable->getDrawableBounds().getWidth() / 2.0f;
}

juce::Rectangle<float> PanelImage::getBackingBox (float sx, float sy) const
{
    // The last factor in double precision, as the panel has always been drawn.
    const auto width = (float) ((double) (halfWidth * 20.0f * sx) * 0.75);
    const float height = heightFactor * 20.0f * sy * 1.1f;
    return juce::Rectangle<float> (width, height).withCentre ({ sx * centreX, sy * centreY });
}

juce::Rectangle<float> PanelImage::getArtBox (float sx, float sy) const
{
    const auto backing = getBackingBox (sx, sy);
    return juce::Rectangle<float> (100.0f * backing.getWidth(), backing.getHeight() / 1.1f)
        .withCentre ({ sx * centreX, sy * centreY });
}

void PanelImage::draw (juce::Graphics& g, float sx, float sy, juce::Colour backing) const
{
    g.setColour (backing);
    g.fillRect (getBackingBox (sx, sy));
    drawable->drawWithin (g, getArtBox (sx, sy), juce::RectanglePlacement::centred, 1.0f);
}
