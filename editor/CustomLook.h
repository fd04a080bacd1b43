#pragma once

#include "HighlightColour.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** DuvraEdit's look and feel: JUCE's LookAndFeel_V4 with a yellow mark for buttons that are on and the front
    tab, corners that grow with a widget's width up to 4 px, combo boxes with a red bar in place of an arrow
    and knobs drawn as a black disc with a turning face. Theme 1, the Edit Patch panel's, has red knob
    pointers and bar sliders that grow from their middle. */
class CustomLook : public juce::LookAndFeel_V4
{
public:
    /** theme 1 is the panel's; any other value is theme 0. */
    explicit CustomLook (int theme);

    int getTheme() const noexcept { return theme; }

    static constexpr float cornerFactor = 0.01f;
    static constexpr float maxCornerSize = 4.0f;

    static constexpr juce::uint32 onTextColour = 0xFF000000;
    static constexpr juce::uint32 comboBarColour = 0xFFA00000;
    static constexpr juce::uint32 negativeBarColour = 0xFF700000;
    static constexpr juce::uint32 knobDiscColour = 0xFF000000;
    static constexpr juce::uint32 knobFaceColour = 0xFF404040;
    static constexpr juce::uint32 disabledKnobFaceColour = 0xFF606060;
    static constexpr juce::uint32 knobPointerColours[2] = { 0xFFFFFF00, 0xFFFF0000 }; // by theme
    static constexpr juce::uint32 disabledKnobPointerColour = 0xFF808080;

    //==============================================================================
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;
    void drawDrawableButton (juce::Graphics&, juce::DrawableButton&, bool shouldDrawButtonAsHighlighted,
                             bool shouldDrawButtonAsDown) override;

    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY, int buttonW,
                       int buttonH, juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

    void drawTabButton (juce::TabBarButton&, juce::Graphics&, bool isMouseOver, bool isMouseDown) override;

private:
    const int theme;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CustomLook)
};
