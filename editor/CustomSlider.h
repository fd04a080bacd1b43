#pragma once

#include <functional>
#include <juce_gui_basics/juce_gui_basics.h>

class PanelControl;

/** The rotary knob of the Edit Patch panel. Beyond a plain slider it knows whether the user is pressing
    it (so its control can tell which knob a press of the page button belongs to), switches its control's
    page button on when pressed, resets itself from the stored preset on a double click, and steps its
    value by the arrow keys. */
class CustomSlider : public juce::Slider
{
public:
    /** Whether a key is held down now, by key code. */
    using HeldKeyQuery = std::function<bool (int keyCode)>;

    /** Neither pointer is owned; the control owns the slider and the button. */
    CustomSlider (juce::Button* linkedButton, PanelControl* control);

    bool isPressed() const noexcept { return pressed; }
    PanelControl* getControl() const noexcept { return control; }
    juce::Button* getLinkedButton() const noexcept { return linkedButton; }

    /** Replaces the query of the keyboard's state (the framework's by default), so tests can hold keys. */
    void setHeldKeyQuery (HeldKeyQuery query);

    /** The step the arrow keys give with this key press: the first held of left, right, up and down
        decides, the press's own key counting as held. 0 when no arrow key is held. */
    static int arrowStep (const juce::KeyPress& key, const HeldKeyQuery& isHeld);

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    bool keyPressed (const juce::KeyPress& key) override;

private:
    PanelControl* const control;
    juce::Button* const linkedButton;
    bool pressed = false;
    HeldKeyQuery heldKeyQuery;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CustomSlider)
};
