/*
 * Draws buttons, text editors, combo boxes, bar and rotary sliders, and tab buttons for one of two
 * themes, fixed at construction. The theme picks the knob pointer colour and decides whether bar
 * sliders are drawn here or left to LookAndFeel_V4. Corners on buttons, editors and combo boxes
 * all come from cornerForWidth, so they grow with the widget's width up to a shared cap. Text
 * editors whose direct parent is an AlertWindow get a flat box with an underline instead of a
 * rounded outline.
 */
#include "CustomLook.h"

namespace
{
using juce::Colour;

// Corners grow with the width, by a multiple of the corner factor, up to the largest corner.
float cornerForWidth (float width, float multiple) noexcept
{
    // The result is the smaller of the cap and cornerFactor × multiple × width. Narrow widgets
    // therefore get small corners, and wide ones stop at maxCornerSize.
    return juce::jmin (CustomLook::maxCornerSize, CustomLook::cornerFactor * multiple * width);
}

bool isInAlertWindow (const juce::TextEditor& editor)
{
    // Only the direct parent is tested, so an editor nested deeper inside an alert window is
    // treated as not in one.
    return dynamic_cast<const juce::AlertWindow*> (editor.getParentComponent()) != nullptr;
}

// The knob face is drawn as a polygon with this many corners.
constexpr int knobSides = 14;
constexpr float faceRadiusFactor = 0.8f;    // of the disc's radius
constexpr float pointerLengthFactor = 1.1f; // of the face's radius
constexpr float pointerWidthFactor = 0.24f; // of the pointer's length
// A floor in pixels, so that a small knob still shows its pointer.
constexpr float minPointerWidth = 2.0f;
// Pixels taken from half the smaller side before the knob's radius is set.
constexpr int knobMargin = 4;
} // namespace

// Any value other than 1 becomes 0. This keeps theme to the two values used to index
// knobPointerColours, even in builds where the assertion is off.
CustomLook::CustomLook (int themeToUse) : theme (themeToUse == 1 ? 1 : 0)
{
    jassert (themeToUse == 0 || themeToUse == 1);
}

//==============================================================================
void CustomLook::drawButtonBackground (juce::Graphics& g, juce::Button& button, const Colour& backgroundColour,
                                       bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // Focus raises the saturation and its absence lowers it. A disabled button is drawn at a lower
    // alpha.
    auto fill = backgroundColour.withMultipliedSaturation (button.hasKeyboardFocus (true) ? 1.3f : 0.9f)
                    .withMultipliedAlpha (button.isEnabled() ? 0.9f : 0.5f);

    // A press contrasts twice as strongly as a hover.
    if (shouldDrawButtonAsDown)
        fill = fill.contrasting (0.2f);
    else if (shouldDrawButtonAsHighlighted)
        fill = fill.contrasting (0.1f);

    const bool isOn = button.getToggleState();
    // On or pressed buttons take the highlight colour outright, which replaces every adjustment
    // above.
    if (isOn || shouldDrawButtonAsDown)
        fill = Colour (highlightColour);

    const auto w = (float) button.getWidth() - 1.0f;
    const auto h = (float) button.getHeight() - 1.0f;
    // Buttons of one pixel or less in either direction get nothing drawn.
    if (w <= 0.0f || h <= 0.0f)
        return;

    const auto corner = cornerForWidth (w, 4.0f);
    // The outline is a tenth of the corner, so the stroke thickens with the width until the corner
    // reaches its cap.
    const auto outline = 0.1f * corner;

    const bool left = button.isConnectedOnLeft(), right = button.isConnectedOnRight();
    const bool top = button.isConnectedOnTop(), bottom = button.isConnectedOnBottom();

    juce::Path path;
    // The path is inset by half the outline, so the stroke centred on it stays inside the bounds.
    // A corner is rounded only when neither of its sides is connected. For example, a button
    // connected on the left gets square top-left and bottom-left corners.
    path.addRoundedRectangle (0.5f + outline / 2.0f, 0.5f + outline / 2.0f, w - outline, h - outline, corner, corner,
                              ! (left || top), ! (right || top), ! (left || bottom), ! (right || bottom));

    g.setColour (fill);
    g.fillPath (path);

    // Only buttons that are off get an outline, in the text-off colour.
    if (! isOn)
    {
        g.setColour (button.findColour (juce::TextButton::textColourOffId));
        g.strokePath (path, juce::PathStrokeType (outline, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }
}

void CustomLook::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool shouldDrawButtonAsDown)
{
    // Like the background, nothing on a button too small to show it.
    if (button.getWidth() < 2 || button.getHeight() < 2)
        return;

    // The font is 60% of the button's height, capped at 16. A 20 px button gets 12, and a 40 px
    // one gets 16.
    const juce::Font font (juce::jmin (0.6f * (float) button.getHeight(), 16.0f), juce::Font::plain);
    g.setFont (font);

    if (button.getToggleState() || shouldDrawButtonAsDown)
        g.setColour (Colour (onTextColour));
    else
        g.setColour (button.findColour (juce::TextButton::textColourOffId)
                         .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f));

    const int yIndent = juce::jmin (4, button.proportionOfHeight (0.3f));
    const int cornerSize = juce::jmin (button.getHeight(), button.getWidth()) / 2;
    const int fontHeight = juce::roundToInt (font.getHeight() * 0.6f);
    // Worked example for a 100×20 button: cornerSize is 10 and fontHeight is round(7.2) = 7.
    // leftIndent is min(7, 2 + 10/2) = 7, or min(7, 2 + 10/4) = 4 when the button is connected on
    // the left.
    const int leftIndent = juce::jmin (fontHeight, 2 + cornerSize / (button.isConnectedOnLeft() ? 4 : 2));
    const int rightIndent = juce::jmin (fontHeight, 2 + cornerSize / (button.isConnectedOnRight() ? 4 : 2));
    const int textWidth = button.getWidth() - leftIndent - rightIndent;

    // Nothing is drawn when the indents use up the width. Otherwise the text is fitted on at most
    // two lines.
    if (textWidth > 0)
        g.drawFittedText (button.getButtonText(), leftIndent, yIndent, textWidth, button.getHeight() - yIndent * 2,
                          juce::Justification::centred, 2);
}

void CustomLook::drawDrawableButton (juce::Graphics&, juce::DrawableButton&, bool, bool)
{
    // A drawable button is its image alone: no background, no caption.
}

//==============================================================================
void CustomLook::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    // The colour is set before the branch, so both fills use it.
    g.setColour (editor.findColour (juce::TextEditor::backgroundColourId));

    if (isInAlertWindow (editor))
    {
        g.fillRect (0, 0, width, height);
        g.setColour (editor.findColour (juce::TextEditor::outlineColourId));
        g.drawHorizontalLine (height - 1, 0.0f, (float) width);
        return;
    }

    // The editor's corner uses the same width multiple as the buttons.
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, cornerForWidth ((float) width, 4.0f));
}

void CustomLook::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    // Editors in alert windows draw their underline in the background pass, and disabled editors
    // get no outline at all.
    if (isInAlertWindow (editor) || ! editor.isEnabled())
        return;

    // A read-only editor never shows the focused colour, even when it has focus.
    const bool showsFocus = editor.hasKeyboardFocus (true) && ! editor.isReadOnly();
    g.setColour (
        editor.findColour (showsFocus ? juce::TextEditor::focusedOutlineColourId : juce::TextEditor::outlineColourId));
    g.drawRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, cornerForWidth ((float) width, 4.0f), 2.0f);
}

//==============================================================================
void CustomLook::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    // The multiple of 8 makes combo box corners grow twice as fast with width as those of buttons
    // and editors.
    const auto corner = cornerForWidth ((float) width, 8.0f);

    g.setColour (box.findColour (juce::ComboBox::backgroundColourId));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, corner);

    g.setColour (box.findColour (juce::ComboBox::outlineColourId));
    // The outline is inset by one pixel. jmax keeps its size from going negative on tiny boxes.
    g.drawRoundedRectangle (1.0f, 1.0f, (float) juce::jmax (0, width - 2), (float) juce::jmax (0, height - 2), corner,
                            1.0f);

    // The bar at the right edge stands where other looks draw an arrow.
    g.setColour (Colour (comboBarColour).withAlpha (box.isEnabled() ? 0.9f : 0.2f));
    // A 3 px line, 3 px in from the right edge and 3 px from the top and bottom.
    g.drawLine ((float) width - 3.0f, 3.0f, (float) width - 3.0f, (float) height - 3.0f, 3.0f);
}

void CustomLook::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // No room is kept for an arrow.
    label.setBounds (1, 1, juce::jmax (0, box.getWidth() - 2), juce::jmax (0, box.getHeight() - 2));
    // The font is 85% of the box height, capped at 16.
    label.setFont (juce::Font (juce::jmin (0.85f * (float) box.getHeight(), 16.0f), juce::Font::plain));
}

//==============================================================================
void CustomLook::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                   float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                                   juce::Slider& slider)
{
    // Only bar sliders under theme 1 are drawn here; every other slider keeps the LookAndFeel_V4
    // drawing.
    if (theme != 1 || ! slider.isBar())
    {
        LookAndFeel_V4::drawLinearSlider (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
        return;
    }

    // Negative values get their own colour, whatever the orientation.
    g.setColour (slider.getValue() < 0.0 ? Colour (negativeBarColour)
                                         : slider.findColour (juce::Slider::trackColourId));

    if (slider.isHorizontal())
    {
        // A horizontal bar fills from its left edge to the position, inset half a pixel top and
        // bottom.
        g.fillRect (juce::Rectangle<float> ((float) x, (float) y + 0.5f, sliderPos - (float) x, (float) height - 1.0f));
        return;
    }

    // A vertical bar grows from its middle: up for values of 0 or more, down for negative ones. The span
    // between the middle and the position is filled whichever way round they lie, so that a positive value
    // of a range that is not centred on 0 still shows.
    const auto middle = (float) y + 0.5f * (float) height;
    // Example: with y = 0 and height 100, middle is 50. A position of 20 fills 20 to 50, and a
    // position of 80 fills 50 to 80.
    const auto top = juce::jmin (middle, sliderPos);
    g.fillRect (
        juce::Rectangle<float> ((float) x + 0.5f, top, (float) width - 1.0f, juce::jmax (middle, sliderPos) - top));
}

void CustomLook::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPosProportional,
                                   float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    // The sides are halved with integer division. A 40×60 knob gets radius min(20, 30) − 4 = 16;
    // at 8 px or less on the smaller side nothing is drawn.
    const auto radius = (float) (juce::jmin (height / 2, width / 2) - knobMargin);
    if (radius <= 0.0f)
        return;

    const auto centreX = (float) x + 0.5f * (float) width;
    const auto centreY = (float) y + 0.5f * (float) height;
    const auto angle = rotaryStartAngle + sliderPosProportional * (rotaryEndAngle - rotaryStartAngle);
    // The face and the pointer are built around (0, 0). This transform turns them by the angle,
    // then moves them to the centre.
    const auto turn = juce::AffineTransform::rotation (angle).translated (centreX, centreY);

    g.setColour (Colour (knobDiscColour));
    g.fillEllipse (centreX - radius, centreY - radius, 2.0f * radius, 2.0f * radius);

    // The face is a polygon so that its corners show the knob turning.
    const auto faceRadius = faceRadiusFactor * radius;
    juce::Path face;
    for (int i = 0; i < knobSides; ++i)
    {
        // Corner i lies i/14 of a full turn clockwise from straight up. y grows downward, hence
        // the −cos.
        const auto a = (float) i * juce::MathConstants<float>::twoPi / (float) knobSides;
        const juce::Point<float> corner (faceRadius * std::sin (a), -faceRadius * std::cos (a));
        if (i == 0)
            face.startNewSubPath (corner);
        else
            face.lineTo (corner);
    }
    face.closeSubPath();

    const bool enabled = slider.isEnabled();
    g.setColour (Colour (enabled ? knobFaceColour : disabledKnobFaceColour));
    g.fillPath (face, turn);

    // Narrow at the tip, pointing up before it is turned.
    const auto length = pointerLengthFactor * faceRadius;
    // Example: radius 16 gives faceRadius 12.8, length 14.08 and breadth max(2, 3.38) = 3.38.
    const auto breadth = juce::jmax (minPointerWidth, pointerWidthFactor * length);
    juce::Path pointer;
    // A trapezoid from 0.1 of the length out to the tip. It is half the breadth wide at the tip
    // and the full breadth at its base, reaching past the face's edge.
    pointer.startNewSubPath (-0.25f * breadth, -length);
    pointer.lineTo (-0.5f * breadth, -0.1f * length);
    pointer.lineTo (0.5f * breadth, -0.1f * length);
    pointer.lineTo (0.25f * breadth, -length);
    pointer.closeSubPath();

    // The theme only decides the pointer colour of enabled knobs.
    g.setColour (Colour (enabled ? knobPointerColours[theme] : disabledKnobPointerColour));
    g.fillPath (pointer, turn);
}

//==============================================================================
void CustomLook::drawTabButton (juce::TabBarButton& button, juce::Graphics& g, bool isMouseOver, bool isMouseDown)
{
    using Bar = juce::TabbedButtonBar;

    const auto activeArea = button.getActiveArea();
    const auto orientation = button.getTabbedButtonBar().getOrientation();
    const auto background = button.getTabBackgroundColour();
    const bool isFront = button.isFrontTab();

    if (isFront)
    {
        // Whatever colour the window gives its tabs, the one in front is marked.
        g.setColour (Colour (highlightColour));
    }
    else
    {
        juce::Point<int> from, to;
        switch (orientation)
        {
            case Bar::TabsAtBottom:
                from = activeArea.getBottomLeft();
                to = activeArea.getTopLeft();
                break;
            case Bar::TabsAtTop:
                from = activeArea.getTopLeft();
                to = activeArea.getBottomLeft();
                break;
            case Bar::TabsAtRight:
                from = activeArea.getTopRight();
                to = activeArea.getTopLeft();
                break;
            case Bar::TabsAtLeft:
                from = activeArea.getTopLeft();
                to = activeArea.getTopRight();
                break;
        }
        // The gradient is brighter on the side at the window's edge (the top for TabsAtTop) and
        // darker toward the content.
        g.setGradientFill (juce::ColourGradient (background.brighter (0.2f), from.toFloat(), background.darker (0.1f),
                                                 to.toFloat(), false));
    }

    g.fillRect (activeArea);

    g.setColour (button.findColour (Bar::tabOutlineColourId));
    // The side facing the content is left open. Each strip is cut from the remaining area, so no
    // corner pixel is filled twice.
    auto strips = activeArea;
    if (orientation != Bar::TabsAtBottom)
        g.fillRect (strips.removeFromTop (1));
    if (orientation != Bar::TabsAtTop)
        g.fillRect (strips.removeFromBottom (1));
    if (orientation != Bar::TabsAtRight)
        g.fillRect (strips.removeFromLeft (1));
    if (orientation != Bar::TabsAtLeft)
        g.fillRect (strips.removeFromRight (1));

    auto textColour = Colour (onTextColour);
    if (! isFront)
    {
        // Disabled tabs are faint, hovered or pressed ones are fully opaque, and the rest are
        // slightly dimmed.
        const auto alpha = button.isEnabled() ? ((isMouseOver || isMouseDown) ? 1.0f : 0.8f) : 0.3f;
        textColour = background.contrasting().withMultipliedAlpha (alpha);

        if (auto* bar = button.findParentComponentOfClass<Bar>())
        {
            // A colour set on the bar wins; this look's own tab text colour comes next.
            if (bar->isColourSpecified (Bar::tabTextColourId))
                textColour = bar->findColour (Bar::tabTextColourId);
            else if (isColourSpecified (Bar::tabTextColourId))
                textColour = findColour (Bar::tabTextColourId);
        }
    }

    const auto area = button.getTextArea().toFloat();
    auto length = area.getWidth();
    auto depth = area.getHeight();
    // The layout is made in the text's unrotated frame, so on vertical bars the run along the tab
    // is the area's height.
    if (button.getTabbedButtonBar().isVertical())
        std::swap (length, depth);

    juce::TextLayout layout;
    createTabTextLayout (button, length, depth, textColour, layout);

    juce::AffineTransform place;
    switch (orientation)
    {
        case Bar::TabsAtLeft:
            // Turned −90° with its origin at the bottom-left, the text reads upward on left tabs.
            // On right tabs it is turned +90° from the top-right and reads downward.
            place = place.rotated (-juce::MathConstants<float>::halfPi).translated (area.getX(), area.getBottom());
            break;
        case Bar::TabsAtRight:
            place = place.rotated (juce::MathConstants<float>::halfPi).translated (area.getRight(), area.getY());
            break;
        case Bar::TabsAtTop:
        case Bar::TabsAtBottom:
            place = place.translated (area.getX(), area.getY());
            break;
    }

    // The placement is applied to the graphics context, so the layout draws at the origin in its
    // unrotated rectangle.
    g.addTransform (place);
    layout.draw (g, juce::Rectangle<float> (length, depth));
}
