/*
 * Renders JUCE widgets through a CustomLook built with a theme number, reads the snapshots back
 * and checks single pixels, pixel counts and covered areas against values worked out in each test.
 * The helpers in the first anonymous namespace turn an image into numbers: summed alpha as covered
 * area, per-channel colour comparison with a tolerance, and counts of pixels that match a
 * predicate. Each case builds its own look and widget, sets the look on the widget (or on a
 * parent), sizes it and only then takes the snapshot, so no drawing state is carried between
 * cases.
 */
#include "CustomLook.h"
#include "support/Eventually.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

// Widgets drawn off-screen with the look and their pixels read back. Expected geometry and colours are
// worked out here from the drawing rules: corners that grow with the width, a yellow mark for what is on,
// a red bar in combo boxes, bar sliders that grow from the middle and knobs with a turning face.
namespace
{
// Used for the rounded-corner area and for the knob angles, all in radians.
constexpr float pi = juce::MathConstants<float>::pi;
// The fill expected for buttons that are on or pressed; it also sets the colour against which
// black text is looked for.
const juce::Colour yellow (0xFFFFF12D);

// Scale 1.0 keeps one image pixel per component pixel, so the tests can use component coordinates
// directly; child components are drawn too, which the combo box needs for its label.
juce::Image snapshot (juce::Component& component)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
}

/** The area, in square pixels, that what was drawn covers in a block of the picture. */
float coveredArea (const juce::Image& image, juce::Rectangle<int> block)
{
    // Anti-aliased edges leave a pixel's alpha equal to the part of it that is covered, so summing
    // alpha over opaque fills gives area in square pixels: a fully covered 5 × 5 block gives 25.
    float area = 0.0f;
    for (int y = block.getY(); y < block.getBottom(); ++y)
        for (int x = block.getX(); x < block.getRight(); ++x)
            area += image.getPixelAt (x, y).getFloatAlpha();
    return area;
}

/** The part of a square corner that a rounded corner of this size cuts away. */
float cutAway (float corner)
{
    // A square of side r less a quarter circle of radius r: r² − πr²/4. For r = 4 that is 16 −
    // 12.566 = 3.434.
    return (1.0f - pi / 4.0f) * corner * corner;
}

// Alpha is compared as well, so a partly transparent pixel fails against an opaque colour; the
// default of 3 out of 255 absorbs rounding from blending.
bool isNear (juce::Colour actual, juce::Colour expected, int tolerance = 3)
{
    return std::abs (actual.getRed() - expected.getRed()) <= tolerance &&
           std::abs (actual.getGreen() - expected.getGreen()) <= tolerance &&
           std::abs (actual.getBlue() - expected.getBlue()) <= tolerance &&
           std::abs (actual.getAlpha() - expected.getAlpha()) <= tolerance;
}

::testing::AssertionResult pixelIs (const juce::Image& image, int x, int y, juce::Colour expected, int tolerance = 3)
{
    // Returning an AssertionResult lets EXPECT_TRUE print the coordinates and both colours when it
    // fails.
    const auto actual = image.getPixelAt (x, y);
    if (isNear (actual, expected, tolerance))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << actual.toDisplayString (true)
                                         << ", expected " << expected.toDisplayString (true);
}

// Scans every pixel; taking a std::function accepts both lambdas and plain functions such as
// isBlackInk.
int countPixels (const juce::Image& image, std::function<bool (juce::Colour)> matches)
{
    int count = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            count += matches (image.getPixelAt (x, y)) ? 1 : 0;
    return count;
}

bool isBlackInk (juce::Colour c)
{
    // Only near-opaque, dark pixels count, so faint anti-aliased glyph edges and the coloured
    // fills used in these tests are left out.
    return c.getAlpha() > 200 && c.getRed() < 64 && c.getGreen() < 64 && c.getBlue() < 64;
}
} // namespace

//==============================================================================
TEST (CustomLook, AButtonThatIsOnIsYellowWithBlackTextAndNoOutline)
{
    // Three cases: on and enabled, off and enabled, off and disabled; an on but disabled button is
    // not covered.
    const juce::Colour buttonColour (0xFF00A000), offText (0xFF0000FF);
    const struct
    {
        bool on;
        bool enabled;
    } cases[] = { { true, true }, { false, true }, { false, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("on ") + (c.on ? "yes" : "no") + ", enabled " + (c.enabled ? "yes" : "no"));
        CustomLook look (0);
        juce::TextButton button ("MMM");
        button.setLookAndFeel (&look);
        button.setColour (juce::TextButton::buttonColourId, buttonColour);
        button.setColour (juce::TextButton::textColourOffId, offText);
        button.setSize (120, 30);
        button.setToggleState (c.on, juce::dontSendNotification);
        button.setEnabled (c.enabled);
        const auto shot = snapshot (button);

        // Inside, left of the text: the fill.
        const auto fill =
            c.on ? yellow : buttonColour.withMultipliedSaturation (0.9f).withMultipliedAlpha (c.enabled ? 0.9f : 0.5f);
        // Off buttons get their colour desaturated by 0.9 and faded to 0.9 alpha, or 0.5 when
        // disabled; (6, 15) lies inside the 120 × 30 button, left of the centred text.
        EXPECT_TRUE (pixelIs (shot, 6, 15, fill));

        // The left edge: the fill alone when on, blue with the outline in the off text colour otherwise.
        const auto edge = shot.getPixelAt (0, 15);
        // Pixel column 0 is only partly covered, so when on its alpha is forced to 1 before
        // comparing, with a looser tolerance of 8; when off the blue outline drawn in the off text
        // colour must dominate.
        if (c.on)
            EXPECT_TRUE (isNear (edge.withAlpha (1.0f), yellow, 8)) << edge.toDisplayString (true);
        else
            EXPECT_GT (edge.getBlue(), 150) << edge.toDisplayString (true);

        // Black text only on yellow.
        const int ink = countPixels (shot, isBlackInk);
        // More than 20 ink pixels means text was drawn in black; off buttons use the blue text
        // colour, so none may appear.
        if (c.on)
            EXPECT_GT (ink, 20);
        else
            EXPECT_EQ (ink, 0);
    }
}

TEST (CustomLook, ButtonCornersGrowWithTheWidthUpToFourPixels)
{
    // On buttons have no outline, so what is drawn in the top-left corner is the fill alone: a rectangle
    // starting at 0.5 + t / 2 (t = 0.1 × corner) less the part its rounded corner cuts away.
    const struct
    {
        int width;
        int connectedEdges;
        float corner;
    } cases[] = {
        { 50, 0, 0.04f * 49.0f }, // 1.96
        { 60, 0, 0.04f * 59.0f },
        { 101, 0, 4.0f },
        { 300, 0, 4.0f },
        { 101, juce::Button::ConnectedOnLeft, 0.0f }, // square where it meets its neighbour
        { 101, juce::Button::ConnectedOnTop, 0.0f },
        { 101, juce::Button::ConnectedOnRight, 4.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("width " + juce::String (c.width) + ", connected " + juce::String (c.connectedEdges));
        CustomLook look (0);
        juce::TextButton button;
        button.setLookAndFeel (&look);
        button.setSize (c.width, 24);
        button.setConnectedEdges (c.connectedEdges);
        button.setToggleState (true, juce::dontSendNotification);
        const auto shot = snapshot (button);

        // The inset follows the width even when the corner itself is square: width 50 gives min(4,
        // 0.04 × 49) = 1.96 and width 101 gives 4, while c.corner is 0 only when the top-left
        // corner meets a neighbour on the left or top.
        const float roundedCorner = juce::jmin (4.0f, 0.04f * (float) (c.width - 1));
        const float start = 0.5f + 0.05f * roundedCorner;
        // Worked for width 50: start = 0.5 + 0.05 × 1.96 = 0.598, so (5 − 0.598)² = 19.38, less
        // cutAway(1.96) = 0.82, expects about 18.55 square pixels.
        const float expected = (5.0f - start) * (5.0f - start) - cutAway (c.corner);
        // The 0.3 tolerance absorbs anti-aliasing along the curved edge.
        EXPECT_NEAR (coveredArea (shot, { 0, 0, 5, 5 }), expected, 0.3f);
    }
}

TEST (CustomLook, ButtonsOfLessThanTwoPixelsDrawNothing)
{
    // Each size has at least one side of a single pixel, and both toggle states are tried on the
    // same button.
    for (const auto size : { juce::Point<int> (1, 30), juce::Point<int> (30, 1), juce::Point<int> (1, 1) })
    {
        CustomLook look (0);
        juce::TextButton button ("M");
        button.setLookAndFeel (&look);
        button.setSize (size.x, size.y);
        for (const bool on : { false, true })
        {
            button.setToggleState (on, juce::dontSendNotification);
            EXPECT_EQ (countPixels (snapshot (button), [] (juce::Colour c) { return c.getAlpha() > 0; }), 0)
                << size.toString() << (on ? " on" : " off");
        }
    }
}

TEST (CustomLook, PressedAndHighlightedButtonsChangeTheirFill)
{
    const juce::Colour buttonColour (0xFF3050A0);
    // The expected normal fill follows the same desaturate-and-fade rule as the first test, here
    // for an enabled button.
    const auto adjusted = buttonColour.withMultipliedSaturation (0.9f).withMultipliedAlpha (0.9f);
    const struct
    {
        juce::Button::ButtonState state;
        juce::Colour fill;
        bool blackText;
    } cases[] = {
        { juce::Button::buttonNormal, adjusted, false },
        { juce::Button::buttonOver, adjusted.contrasting (0.1f), false },
        { juce::Button::buttonDown, yellow, true },
    };

    for (const auto& c : cases)
    {
        // The state is set directly with setState, so no mouse events are needed; pressing is
        // expected to look like being on, with the yellow fill and black text.
        SCOPED_TRACE ((int) c.state);
        CustomLook look (0);
        juce::TextButton button ("MMM");
        button.setLookAndFeel (&look);
        button.setColour (juce::TextButton::buttonColourId, buttonColour);
        button.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
        button.setSize (120, 30);
        button.setState (c.state);
        const auto shot = snapshot (button);
        EXPECT_TRUE (pixelIs (shot, 6, 15, c.fill));
        // The off text is white, so black ink can only come from the look switching the text
        // colour.
        EXPECT_EQ (countPixels (shot, isBlackInk) > 20, c.blackText);
    }
}

TEST (CustomLook, ButtonTextIsAtMostSixteenPixelsHigh)
{
    // The text's ink height follows the font height, min(0.6 × height, 16), the same for both looks here.
    const auto inkHeight = [] (const juce::Image& shot)
    {
        // With no ink at all, top stays at the height and bottom at −1, giving −height, which no
        // real text height can equal.
        int top = shot.getHeight(), bottom = -1;
        for (int y = 0; y < shot.getHeight(); ++y)
            for (int x = 0; x < shot.getWidth(); ++x)
                if (isBlackInk (shot.getPixelAt (x, y)))
                {
                    top = juce::jmin (top, y);
                    bottom = juce::jmax (bottom, y);
                }
        return bottom - top + 1;
    };

    // Toggled on so the text is black and countable; 200 pixels wide so "H" is never cut off by
    // the width.
    const auto drawnText = [&] (int height)
    {
        CustomLook look (0);
        juce::TextButton button ("H");
        button.setLookAndFeel (&look);
        button.setSize (200, height);
        button.setToggleState (true, juce::dontSendNotification);
        return inkHeight (snapshot (button));
    };

    // Draws the same glyph in black at a known font height, so the comparison is of rendered ink
    // heights rather than a font metric formula.
    const auto referenceText = [&] (float fontHeight)
    {
        juce::Image image (juce::Image::ARGB, 200, 100, true);
        juce::Graphics g (image);
        g.setColour (juce::Colours::black);
        g.setFont (juce::Font (fontHeight, juce::Font::plain));
        g.drawText ("H", image.getBounds(), juce::Justification::centred);
        return inkHeight (image);
    };

    // Height 20 gives 0.6 × 20 = 12; heights 40 and 80 give 24 and 48, both capped at 16.
    EXPECT_EQ (drawnText (20), referenceText (12.0f));
    EXPECT_EQ (drawnText (40), referenceText (16.0f));
    EXPECT_EQ (drawnText (80), referenceText (16.0f));
}

TEST (CustomLook, DrawableButtonsShowOnlyTheirImage)
{
    CustomLook look (0);
    // Both background colours are red, so any background drawn by the look would show as red
    // pixels in either toggle state.
    juce::DrawableButton button ("light", juce::DrawableButton::ImageFitted);
    button.setLookAndFeel (&look);
    button.setColour (juce::DrawableButton::backgroundColourId, juce::Colours::red);
    button.setColour (juce::DrawableButton::backgroundOnColourId, juce::Colours::red);
    button.setSize (20, 20);
    for (const bool on : { false, true })
    {
        button.setToggleState (on, juce::dontSendNotification);
        EXPECT_EQ (countPixels (snapshot (button), [] (juce::Colour c) { return c.getAlpha() > 0; }), 0);
    }

    juce::DrawableRectangle square;
    square.setRectangle (juce::Parallelogram<float> (juce::Rectangle<float> (0.0f, 0.0f, 10.0f, 10.0f)));
    square.setFill (juce::Colours::blue);
    // ImageFitted scales the 10 × 10 square into the 20 × 20 button, so its centre pixel is blue,
    // while no pixel may carry any red.
    button.setImages (&square);
    const auto shot = snapshot (button);
    EXPECT_TRUE (pixelIs (shot, 10, 10, juce::Colours::blue));
    EXPECT_EQ (countPixels (shot, [] (juce::Colour c) { return c.getRed() > 0; }), 0);
}

//==============================================================================
namespace
{
// Three distinct colours, so each checked pixel tells whether it came from the fill, the outline
// or the focus outline.
const juce::Colour editorFill (0xFFFFFFFF), editorOutline (0xFFFF0000), editorFocusOutline (0xFF0000FF);

void colourEditor (juce::TextEditor& editor)
{
    editor.setColour (juce::TextEditor::backgroundColourId, editorFill);
    editor.setColour (juce::TextEditor::outlineColourId, editorOutline);
    editor.setColour (juce::TextEditor::focusedOutlineColourId, editorFocusOutline);
}
} // namespace

TEST (CustomLook, TextEditorsAreRoundedWithATwoPixelOutlineUnlessDisabled)
{
    // A window on the display, so that the editor can take the keyboard focus.
    const struct
    {
        const char* name;
        bool focused, readOnly, enabled;
        juce::Colour top; // the top edge, at the middle
    } cases[] = {
        { "idle", false, false, true, editorOutline },
        { "focused", true, false, true, editorFocusOutline },
        { "focused, read-only", true, true, true, editorOutline },
        { "disabled", false, false, false, editorFill },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        CustomLook look (0);
        juce::Component window;
        juce::TextEditor editor;
        // The look is set on the parent and the editor picks it up from there; the parent is what
        // goes onto the desktop when focus is needed.
        window.setLookAndFeel (&look);
        colourEditor (editor);
        window.addAndMakeVisible (editor);
        editor.setBounds (0, 0, 200, 30);
        window.setBounds (50, 50, 200, 30);
        editor.setReadOnly (c.readOnly);
        editor.setEnabled (c.enabled);

        if (c.focused)
        {
            // Keyboard focus needs a real window on the display; focus is requested again on each
            // try, and ASSERT_TRUE ends the whole test if it never arrives.
            window.addToDesktop (0);
            window.setVisible (true);
            ASSERT_TRUE (eventually (
                [&]
                {
                    editor.grabKeyboardFocus();
                    return editor.hasKeyboardFocus (true);
                },
                true, 10000));
        }

        const auto shot = snapshot (editor);
        // With a two-pixel outline the first and last rows at mid-width carry the outline colour;
        // read-only editors keep the plain outline even when focused, and disabled ones show only
        // the fill.
        EXPECT_TRUE (pixelIs (shot, 100, 0, c.top));
        EXPECT_TRUE (pixelIs (shot, 100, 29, c.top));
        EXPECT_TRUE (pixelIs (shot, 100, 15, editorFill));
        // Rounded: min(4, 0.04 × 200) = 4 is cut from each corner of the fill.
        if (! c.enabled)
        {
            // Only the disabled case has no outline, so only there is the top-left block the fill
            // alone: 16 − 3.434 = 12.566.
            EXPECT_NEAR (coveredArea (shot, { 0, 0, 4, 4 }), 16.0f - cutAway (4.0f), 0.3f);
        }
    }
}

TEST (CustomLook, SmallTextEditorsHaveSmallerCorners)
{
    CustomLook look (0);
    juce::TextEditor editor;
    editor.setLookAndFeel (&look);
    colourEditor (editor);
    editor.setEnabled (false); // no outline: the fill alone
    editor.setSize (50, 20);
    // Here the corner is 0.04 × 50 = 2, from the whole width rather than width − 1 as for buttons:
    // 16 − 0.858 = 15.14.
    EXPECT_NEAR (coveredArea (snapshot (editor), { 0, 0, 4, 4 }), 16.0f - cutAway (0.04f * 50.0f), 0.3f);
}

TEST (CustomLook, TextEditorsInAlertWindowsAreFlatWithALineBelow)
{
    CustomLook look (0);
    juce::AlertWindow window ("Name", "Enter a name", juce::MessageBoxIconType::NoIcon);
    window.setLookAndFeel (&look);
    // The editor is created by the alert window, so it takes the window's look and is drawn in the
    // alert style.
    window.addTextEditor ("name", {});
    auto& editor = *window.getTextEditor ("name");
    colourEditor (editor);
    editor.setSize (200, 30);
    const auto shot = snapshot (editor);

    // Both top corners and the left edge at mid-height are fill, so there is neither rounding nor
    // a side outline; the last row, including x = 0, is the outline colour.
    EXPECT_TRUE (pixelIs (shot, 0, 0, editorFill));
    EXPECT_TRUE (pixelIs (shot, 199, 0, editorFill));
    EXPECT_TRUE (pixelIs (shot, 100, 0, editorFill));
    EXPECT_TRUE (pixelIs (shot, 100, 29, editorOutline));
    EXPECT_TRUE (pixelIs (shot, 0, 29, editorOutline));
    EXPECT_TRUE (pixelIs (shot, 0, 15, editorFill));
}

//==============================================================================
TEST (CustomLook, ComboBoxesHaveARedBarInPlaceOfAnArrow)
{
    // A pure green arrow colour, so any arrow the framework draws would be caught by the greenish
    // count.
    const juce::Colour fill (0xFFFFFFFF), arrow (0xFF00FF00);
    const struct
    {
        int width;
        bool enabled, selected;
        float corner, barAlpha;
    } cases[] = {
        { 40, true, true, 3.2f, 0.9f },  { 60, true, true, 4.0f, 0.9f },  { 120, true, true, 4.0f, 0.9f },
        { 40, false, true, 3.2f, 0.2f }, { 60, true, false, 4.0f, 0.9f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("width " + juce::String (c.width) + (c.enabled ? "" : ", disabled") +
                      (c.selected ? "" : ", nothing selected"));
        CustomLook look (0);
        juce::ComboBox box;
        box.setLookAndFeel (&look);
        box.setColour (juce::ComboBox::backgroundColourId, fill);
        // A transparent outline leaves the fill and the bar alone in the picture, which both the
        // area check and the bar colour rely on.
        box.setColour (juce::ComboBox::outlineColourId, juce::Colours::transparentBlack);
        box.setColour (juce::ComboBox::arrowColourId, arrow);
        box.setColour (juce::ComboBox::textColourId, juce::Colours::black);
        box.addItem ("1", 1);
        if (c.selected)
            box.setSelectedId (1, juce::dontSendNotification);
        box.setEnabled (c.enabled);
        box.setSize (c.width, 24);
        const auto shot = snapshot (box);

        // The fill starts at 0: the corner cuts into the top-left 4 × 4 pixels only.
        EXPECT_NEAR (coveredArea (shot, { 0, 0, 4, 4 }), 16.0f - cutAway (c.corner), 0.3f);

        // A bar 3 px thick centred on x = width - 3 from y 3 to height - 3.
        const auto bar = fill.overlaidWith (juce::Colour (0xFFA00000).withAlpha (c.barAlpha));
        // A bar 3 pixels thick centred on width − 3 spans width − 4.5 to width − 1.5, so columns
        // width − 4 and width − 3 lie wholly inside it, at rows within 3 to 21.
        for (const int y : { 4, 12, 20 })
        {
            EXPECT_TRUE (pixelIs (shot, c.width - 3, y, bar));
            EXPECT_TRUE (pixelIs (shot, c.width - 4, y, bar));
        }
        // Rows 1 and 22 fall outside the bar's run from 3 to height − 3, and column width − 7 lies
        // left of it.
        EXPECT_TRUE (pixelIs (shot, c.width - 3, 1, fill));
        EXPECT_TRUE (pixelIs (shot, c.width - 3, 22, fill));
        EXPECT_TRUE (pixelIs (shot, c.width - 7, 12, fill));

        const auto greenish = [] (juce::Colour p) { return p.getGreen() > p.getRed() + 40; };
        EXPECT_EQ (countPixels (shot, greenish), 0) << "an arrow is drawn";
    }
}

TEST (CustomLook, ComboBoxTextTakesTheWholeBoxLessABorder)
{
    const struct
    {
        int width, height;
        float fontHeight;
    } cases[] = { { 60, 24, 16.0f }, { 60, 12, 0.85f * 12.0f }, { 200, 40, 16.0f } };

    for (const auto& c : cases)
    {
        CustomLook look (0);
        juce::ComboBox box;
        box.setLookAndFeel (&look);
        box.setSize (c.width, c.height);
        // The label is the combo box's first child; ASSERT_NE stops the case before it is
        // dereferenced if that is not so.
        auto* label = dynamic_cast<juce::Label*> (box.getChildComponent (0));
        ASSERT_NE (label, nullptr);
        EXPECT_EQ (label->getBounds(), juce::Rectangle<int> (1, 1, c.width - 2, c.height - 2));
        // The font follows min(16, 0.85 × height): 24 gives 20.4, capped at 16; 12 gives 10.2; 40
        // gives 16.
        EXPECT_FLOAT_EQ (label->getFont().getHeight(), c.fontHeight);
    }
}

//==============================================================================
namespace
{
const juce::Colour track (0xFF20C040), negative (0xFF700000);

/** A bar slider with no text box: JUCE keeps a 1-px border, so its bar runs over the inner rectangle. */
struct BarSlider
{
    // Owned here so its lifetime matches the test case that takes the snapshot.
    juce::Slider slider;

    BarSlider (juce::LookAndFeel& look, juce::Slider::SliderStyle style, double minimum, double maximum, double value,
               int width, int height)
    {
        slider.setLookAndFeel (&look);
        slider.setSliderStyle (style);
        slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        slider.setColour (juce::Slider::trackColourId, track);
        // A transparent text box outline keeps anything but the bar out of the picture.
        slider.setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
        slider.setRange (minimum, maximum);
        slider.setValue (value, juce::dontSendNotification);
        slider.setSize (width, height);
    }
};
} // namespace

// Theme 1 fills from the middle towards the value, in the track colour for positive values and the
// negative colour for negative ones.
TEST (CustomLook, ThemeOneVerticalBarsGrowFromTheMiddle)
{
    // 30 × 102 with its border: the bar's rectangle is y 1 to 101, its middle at 51, and the position of
    // a value is 1 + (1 - proportion) × 100.
    const struct
    {
        int theme;
        double minimum, maximum, value;
        juce::Colour colour;
        float from, to; // the filled rows
    } cases[] = {
        { 1, -20.0, 20.0, 10.0, track, 26.0f, 51.0f },
        { 1, -20.0, 20.0, -10.0, negative, 51.0f, 76.0f },
        { 1, -20.0, 20.0, 0.0, track, 51.0f, 51.0f },
        { 1, -20.0, 20.0, 20.0, track, 1.0f, 51.0f },
        { 1, -20.0, 20.0, -20.0, negative, 51.0f, 101.0f },
        // A range not centred on 0: a positive value below the middle still shows, from the middle down.
        { 1, 0.0, 100.0, 20.0, track, 51.0f, 81.0f },
        // Theme 0 is the framework's: from the position to the bottom, always in the track colour.
        { 0, -20.0, 20.0, 10.0, track, 26.0f, 101.0f },
        { 0, -20.0, 20.0, -10.0, track, 76.0f, 101.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("theme " + juce::String (c.theme) + ", value " + juce::String (c.value));
        CustomLook look (c.theme);
        BarSlider bar (look, juce::Slider::LinearBarVertical, c.minimum, c.maximum, c.value, 30, 102);
        const auto shot = snapshot (bar.slider);

        // Rows 0, 1, 100 and 101 are not checked; a row counts only if it lies wholly inside or
        // wholly outside the fill, so anti-aliased edge rows are skipped. For value 0, from = to =
        // 51 and every row counts as outside.
        for (int y = 2; y < 100; ++y)
        {
            const bool inside = (float) y >= c.from && (float) y + 1.0f <= c.to;
            const bool outside = (float) y + 1.0f <= c.from || (float) y >= c.to;
            if (inside)
            {
                // ASSERT stops this case at the first wrong row, which also ends the test.
                ASSERT_TRUE (pixelIs (shot, 15, y, c.colour));
            }
            else if (outside)
            {
                ASSERT_EQ (shot.getPixelAt (15, y).getAlpha(), 0) << "row " << y;
            }
        }
    }
}

// Worked: −10 in −20 to 20 gives 1 + 0.25 × 100 = 26 and 10 gives 76; the pixel at the position
// itself may be partly covered, so only its neighbours on each side are checked.
TEST (CustomLook, ThemeOneHorizontalBarsFillFromTheLeftInTheColourOfTheSign)
{
    // 102 × 30: the bar runs from x 1 to the position 1 + proportion × 100.
    const struct
    {
        double value;
        juce::Colour colour;
        int filledUpTo;
    } cases[] = { { -10.0, negative, 26 }, { 10.0, track, 76 } };

    for (const auto& c : cases)
    {
        CustomLook look (1);
        BarSlider bar (look, juce::Slider::LinearBar, -20.0, 20.0, c.value, 102, 30);
        const auto shot = snapshot (bar.slider);
        EXPECT_TRUE (pixelIs (shot, 2, 15, c.colour));
        EXPECT_TRUE (pixelIs (shot, c.filledUpTo - 1, 15, c.colour));
        EXPECT_EQ (shot.getPixelAt (c.filledUpTo + 1, 15).getAlpha(), 0);
    }
}

TEST (CustomLook, OtherLinearSlidersAreTheFrameworks)
{
    const struct
    {
        int theme;
        juce::Slider::SliderStyle style;
    } cases[] = {
        { 0, juce::Slider::LinearBar },          { 0, juce::Slider::LinearBarVertical },
        { 0, juce::Slider::LinearHorizontal },   { 0, juce::Slider::LinearVertical },
        { 1, juce::Slider::LinearHorizontal },   { 1, juce::Slider::LinearVertical },
        { 1, juce::Slider::TwoValueHorizontal },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("theme " + juce::String (c.theme) + ", style " + juce::String ((int) c.style));
        // The framework's own look is the reference, drawn onto an identical slider with the same
        // range, value and size.
        juce::LookAndFeel_V4 framework;
        CustomLook look (c.theme);
        juce::Slider ours (c.style, juce::Slider::NoTextBox), theirs (c.style, juce::Slider::NoTextBox);
        ours.setLookAndFeel (&look);
        theirs.setLookAndFeel (&framework);
        for (auto* s : { &ours, &theirs })
        {
            s->setRange (-20.0, 20.0);
            if (c.style == juce::Slider::TwoValueHorizontal)
                s->setMinAndMaxValues (-7.0, 12.0, juce::dontSendNotification);
            else
                s->setValue (-7.0, juce::dontSendNotification);
            s->setSize (120, 120);
        }
        const auto a = snapshot (ours), b = snapshot (theirs);
        // More than 100 drawn pixels proves something was drawn, so two empty images cannot pass
        // the comparison.
        EXPECT_GT (countPixels (a, [] (juce::Colour p) { return p.getAlpha() > 0; }), 100);
        int differing = 0;
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 120; ++x)
                differing += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
        // Exact equality of every pixel, with no tolerance.
        EXPECT_EQ (differing, 0);
    }
}

//==============================================================================
namespace
{
// A sweep of 1.5π radians, measured clockwise from straight up as pixelAt expects.
constexpr float startAngle = 1.25f * pi, endAngle = 2.75f * pi;

struct Knob
{
    juce::Slider slider{ juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox };

    Knob (juce::LookAndFeel& look, int width, int height, double value, bool enabled = true)
    {
        slider.setLookAndFeel (&look);
        slider.setRotaryParameters (startAngle, endAngle, true);
        slider.setRange (0.0, 100.0);
        slider.setValue (value, juce::dontSendNotification);
        slider.setEnabled (enabled);
        slider.setSize (width, height);
    }

    // Linear in the value over the range 0 to 100: value 50 gives 1.25π + 0.75π = 2π, straight up.
    float angle() const { return startAngle + (float) (slider.getValue() / 100.0) * (endAngle - startAngle); }
};

/** The pixel at a distance from the centre of a square knob, in the direction of an angle measured
    clockwise from straight up. */
juce::Colour pixelAt (const juce::Image& shot, float distance, float angle)
{
    // Assumes a square image with its centre at half the width; y subtracts the cosine because
    // image rows grow downwards, and floor picks the pixel that contains the point.
    const float centre = 0.5f * (float) shot.getWidth();
    return shot.getPixelAt ((int) std::floor (centre + distance * std::sin (angle)),
                            (int) std::floor (centre - distance * std::cos (angle)));
}
} // namespace

TEST (CustomLook, KnobsAreABlackDiscWithAFourteenSidedFaceAndAPointer)
{
    // 300 × 300: R = 150 - 4 = 146, the face's corners at r = 0.8 R = 116.8, its sides as near as
    // r cos(π/14) = 113.9; the pointer p = 0.88 R long.
    constexpr float radius = 146.0f, face = 0.8f * radius, pointer = 1.1f * face;
    // The face is a 14-sided polygon, so this radius, about 115.3, is inside the face at a corner
    // but outside it at the middle of a side.
    const float betweenSideAndCorner = 0.5f * (face + face * std::cos (pi / 14.0f));
    const float halfStep = pi / 14.0f;
    // The value whose angle differs from the start by the given angle: half a side, π/14, needs
    // 100 × 0.2244 / 4.712 ≈ 4.76.
    const auto valueTurningBy = [] (float angle) { return 100.0 * angle / (endAngle - startAngle); };

    const struct
    {
        const char* name;
        int theme;
        double value;
        bool enabled;
        juce::Colour faceColour, pointerColour;
    } cases[] = {
        { "start", 0, 0.0, true, juce::Colour (0xFF404040), juce::Colour (0xFFFFFF00) },
        { "half a side on", 0, valueTurningBy (halfStep), true, juce::Colour (0xFF404040), juce::Colour (0xFFFFFF00) },
        { "end", 0, 100.0, true, juce::Colour (0xFF404040), juce::Colour (0xFFFFFF00) },
        { "disabled", 0, 40.0, false, juce::Colour (0xFF606060), juce::Colour (0xFF808080) },
        { "theme 1", 1, 40.0, true, juce::Colour (0xFF404040), juce::Colour (0xFFFF0000) },
        { "theme 1 disabled", 1, 70.0, false, juce::Colour (0xFF606060), juce::Colour (0xFF808080) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        CustomLook look (c.theme);
        Knob knob (look, 300, 300, c.value, c.enabled);
        const auto shot = snapshot (knob.slider);
        const auto a = knob.angle();

        // The pointer, along the knob's angle.
        for (const float along : { 0.2f, 0.5f, 0.9f })
            EXPECT_TRUE (isNear (pixelAt (shot, along * pointer, a), c.pointerColour)) << along;
        // Opposite the pointer, at half the face radius, is always face.
        EXPECT_TRUE (isNear (pixelAt (shot, 0.5f * face, a + pi), c.faceColour));

        // Away from the pointer: a corner of the face where a side of it would leave the disc showing.
        EXPECT_TRUE (isNear (pixelAt (shot, betweenSideAndCorner, a + pi), c.faceColour));
        EXPECT_TRUE (isNear (pixelAt (shot, betweenSideAndCorner, a + pi + halfStep), juce::Colours::black));

        // The disc, and nothing beyond it.
        EXPECT_TRUE (isNear (pixelAt (shot, 0.9f * radius, a + pi), juce::Colours::black));
        EXPECT_EQ (pixelAt (shot, radius + 2.0f, a + pi).getAlpha(), 0);
    }
}

TEST (CustomLook, TheFaceTurnsWithTheValue)
{
    // Turned by half a side, the face has a corner where it had the middle of a side.
    const float face = 0.8f * 146.0f, between = 0.5f * (face + face * std::cos (pi / 14.0f));
    CustomLook look (0);
    Knob start (look, 300, 300, 0.0);
    // The value 4.76 turns the face by π/14, half of one side's 2π/14.
    Knob turned (look, 300, 300, 100.0 * (pi / 14.0f) / (endAngle - startAngle));
    const auto before = snapshot (start.slider), after = snapshot (turned.slider);

    // Seven steps of 2π/14 make π, the direction opposite the pointer, where a corner of the face
    // lies at the start.
    const float cornerBefore = start.angle() + 7.0f * 2.0f * pi / 14.0f; // opposite the pointer
    EXPECT_TRUE (isNear (pixelAt (before, between, cornerBefore), juce::Colour (0xFF404040)));
    // After the turn the corners have moved on by π/14, so the old corner direction now meets a
    // side and shows the disc, and the new corner shows the face.
    EXPECT_TRUE (isNear (pixelAt (after, between, cornerBefore), juce::Colours::black));
    EXPECT_TRUE (isNear (pixelAt (after, between, cornerBefore + pi / 14.0f), juce::Colour (0xFF404040)));
    EXPECT_TRUE (isNear (pixelAt (before, between, cornerBefore + pi / 14.0f), juce::Colours::black));
}

TEST (CustomLook, TheKnobsRadiusUsesWholeHalves)
{
    // 100 × 61: R = min(61 / 2, 100 / 2) - 4 = 30 - 4 = 26 with whole halves (26.5 otherwise), centred at
    // (50, 30.5). The pixel from 25 to 26 right of the centre is inside, the one from 26 to 27 outside.
    CustomLook look (0);
    Knob knob (look, 100, 61, 0.0); // the pointer points down to the left
    const auto shot = snapshot (knob.slider);
    // Row 30 runs through the centre at 30.5; x = 75 covers 25 to 26 right of x = 50 and is
    // inside, 76 covers 26 to 27 and is outside. The thresholds of 240 and 16 leave room for
    // anti-aliasing.
    EXPECT_GT (shot.getPixelAt (75, 30).getAlpha(), 240);
    EXPECT_LT (shot.getPixelAt (76, 30).getAlpha(), 16);
    // The same on the left: 24 covers −26 to −25 and is inside, 23 covers −27 to −26 and is
    // outside.
    EXPECT_GT (shot.getPixelAt (50 - 26, 30).getAlpha(), 240);
    EXPECT_LT (shot.getPixelAt (50 - 27, 30).getAlpha(), 16);
}

TEST (CustomLook, KnobsTooSmallForADiscDrawNothing)
{
    CustomLook look (0);
    // With whole halves less 4, size 9 gives 4 − 4 = 0, size 5 gives −2 and size 1 gives −4, so no
    // disc is left to draw; one look is shared by the three knobs.
    for (const int size : { 1, 5, 9 })
    {
        Knob knob (look, size, size, 50.0);
        EXPECT_EQ (countPixels (snapshot (knob.slider), [] (juce::Colour c) { return c.getAlpha() > 0; }), 0) << size;
    }
}
