#include "CustomSlider.h"

#include "PanelControl.h"

namespace
{
struct ArrowKey
{
    int keyCode;
    int step;
};
} // namespace

CustomSlider::CustomSlider (juce::Button* button, PanelControl* owningControl) :
    juce::Slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox), control (owningControl),
    linkedButton (button), heldKeyQuery ([] (int keyCode) { return juce::KeyPress::isKeyCurrentlyDown (keyCode); })
{
    setWantsKeyboardFocus (true);
}

void CustomSlider::setHeldKeyQuery (HeldKeyQuery query)
{
    heldKeyQuery = std::move (query);
}

int CustomSlider::arrowStep (const juce::KeyPress& key, const HeldKeyQuery& isHeld)
{
    // In order of precedence. A quick tap can be over before it is handled, when the keyboard no longer
    // reports the key as held: the key of the press itself counts as held too.
    const ArrowKey arrows[] = { { juce::KeyPress::leftKey, -1 },
                                { juce::KeyPress::rightKey, 1 },
                                { juce::KeyPress::upKey, 10 },
                                { juce::KeyPress::downKey, -10 } };

    for (const auto& arrow : arrows)
    {
        if (key.getKeyCode() != arrow.keyCode && ! (isHeld != nullptr && isHeld (arrow.keyCode)))
            continue;

        int step = arrow.step;
        if (key.getModifiers().isShiftDown())
            step *= 10;
        if (key.getModifiers().isCtrlDown())
            step *= 10;
        return step;
    }
    return 0;
}

void CustomSlider::mouseDown (const juce::MouseEvent& e)
{
    pressed = true;

    // With click and state notifications, so the control sends this knob's value as the page's choice.
    if (linkedButton != nullptr)
        linkedButton->setToggleState (true, juce::sendNotification);

    juce::Slider::mouseDown (e);
}

void CustomSlider::mouseUp (const juce::MouseEvent& e)
{
    pressed = false;
    juce::Slider::mouseUp (e);
}

void CustomSlider::mouseDoubleClick (const juce::MouseEvent& e)
{
    // A knob greyed out by a clock division can still be put back to the stored preset's value.
    if (control != nullptr)
        control->resetSliderFromPreset (*this);

    if (isEnabled())
        juce::Slider::mouseDoubleClick (e);
}

bool CustomSlider::keyPressed (const juce::KeyPress& key)
{
    const int step = arrowStep (key, heldKeyQuery);
    if (step == 0)
        return false; // Home, End, Page Up and Page Down belong to the page

    // Every arrow is taken here: the framework's slider would otherwise move by its own steps.
    setValue (getValue() + step, juce::sendNotificationSync);
    return true;
}
