#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** One drawing painted on the Edit Patch panel, such as a section heading: a decoded SVG drawing placed
    at a centre in units of 1/10000 of the panel's width and height, painted over a filled backing box
    that hides the panel's lines beneath it. */
class PanelImage
{
public:
    static constexpr float defaultHeightFactor = 7.5f;

    /** Decodes the drawing; data that cannot be decoded gives the text "Image not found!" instead. */
    PanelImage (const void* svgData, size_t numBytes, float centreX, float centreY);

    /** Fills the backing box in the colour and fits the drawing, aspect kept, into the art box. The scales
        are pixels per 1/10000 unit. */
    void draw (juce::Graphics& g, float scaleX, float scaleY, juce::Colour backing) const;

    juce::Rectangle<float> getBackingBox (float scaleX, float scaleY) const;
    juce::Rectangle<float> getArtBox (float scaleX, float scaleY) const;

    const juce::Drawable& getDrawable() const noexcept { return *drawable; }
    float getHalfWidth() const noexcept { return halfWidth; }

    /** Decodes drawing data, or makes a text drawing that reads the fallback text in a heading-sized box
        when the data is no drawing, so that a missing picture still shows something. */
    static std::unique_ptr<juce::Drawable> decodeOr (const void* data, size_t numBytes,
                                                     const juce::String& fallbackText);

private:
    std::unique_ptr<juce::Drawable> drawable;
    float heightFactor = defaultHeightFactor;
    float halfWidth = 0.0f;
    float centreX = 0.0f;
    float centreY = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PanelImage)
};
