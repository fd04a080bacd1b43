#pragma once

#include "CustomSlider.h"
#include "ParameterDescriptor.h"
#include "ParameterVocabulary.h"

#include <array>
#include <juce_gui_basics/juce_gui_basics.h>

class MainComponent;

/** One control group of the Edit Patch panel: a page button and up to three knobs, two lists and a
    toggle, each bound to a ParameterDescriptor. Not a component itself: it owns its widgets, shows them
    on its owner, turns what the user does with them into parameter sends through the owner, and places
    them from its rectangle in units of 1/10000 of the panel. Message thread only. */
class PanelControl : public juce::Slider::Listener,
                     public juce::ComboBox::Listener,
                     public juce::Button::Listener,
                     public juce::MouseListener
{
public:
    static constexpr int numControls = 56;
    static constexpr int numMainParameters = 33;
    static constexpr int firstPresetControl = 34, lastPresetControl = 38;

    /** The radio groups of the page buttons: the main parameters, the groups that follow the page shown,
        the presets. Toggles are in none. */
    static constexpr int mainParameterGroup = 1, pageGroup = 2, presetGroup = 3;

    /** Builds control id 1..56 on the owner, its group in relativeBounds (x, y, width, height in 1/10000
        of the panel). */
    PanelControl (MainComponent& owner, int controlId, juce::Rectangle<int> relativeBounds);
    ~PanelControl() override;

    /** The part of the construction for the main parameters (ids 1 to 33); for any other id it only sets
        the control index. */
    void buildMainParameter (int controlId);

    /** Places the widgets for a panel of this size (its position is not used). */
    void layoutControls (juce::Rectangle<int> panelArea);

    /** Gives every widget the look; nullptr gives them back their parents'. */
    void applyToChildren (juce::LookAndFeel* look);

    /** Switches the page button on as a click would. */
    void select();

    /** Switches the page button off, without notification, when it is on in the page's radio group. */
    void clearModulationSelection();

    /** Sets the knob's value back to the stored preset's and sends it. */
    void resetSliderFromPreset (juce::Slider& slider);

    //==============================================================================
    void sliderValueChanged (juce::Slider* slider) override;
    void sliderDragStarted (juce::Slider*) override {}
    void sliderDragEnded (juce::Slider*) override {}
    void comboBoxChanged (juce::ComboBox* comboBox) override;
    void buttonClicked (juce::Button* button) override;
    void buttonStateChanged (juce::Button*) override {}
    void mouseDown (const juce::MouseEvent&) override {}
    void mouseDoubleClick (const juce::MouseEvent&) override {}

    //==============================================================================
    int getLayoutKind() const noexcept { return layoutKind; }
    int getControlIndex() const noexcept { return controlIndex; }
    int getControlId() const noexcept { return controlIndex + 1; }
    juce::Rectangle<int> getRelativeBounds() const noexcept { return relativeBounds; }

    ParameterDescriptor& getDescriptor (int slot) { return descriptors[(size_t) slot]; }
    const ParameterDescriptor& getDescriptor (int slot) const { return descriptors[(size_t) slot]; }

    juce::DrawableButton* getPageButton() const noexcept { return pageButton.get(); }
    CustomSlider* getMainSlider() const noexcept { return mainSlider.get(); }
    CustomSlider* getSecondSlider() const noexcept { return secondSlider.get(); }
    CustomSlider* getThirdSlider() const noexcept { return thirdSlider.get(); }
    juce::ComboBox* getFirstCombo() const noexcept { return firstCombo.get(); }
    juce::ComboBox* getSecondCombo() const noexcept { return secondCombo.get(); }
    juce::DrawableButton* getToggleButton() const noexcept { return toggleButton.get(); }

    /** How one of the groups 39..56 is built; the table of them stands beside the code that builds them. */
    struct Plan;

private:
    void build (const Plan& plan);
    void makePageButton();

    /** The drawings of a button by their resource names; a drawing that cannot be decoded reads
        "Image N/A!" instead. The pressed drawing also shows while the button is on. */
    static void setButtonImages (juce::DrawableButton& button, const juce::String& normalName,
                                 const juce::String& overName, const juce::String& pressedName);
    CustomSlider& addSlider (std::unique_ptr<CustomSlider>& slider, int slot);
    juce::ComboBox& addCombo (int slot, int listId, NameTable items, const char* tooltip);
    void addToggle (const char* name, const char* tooltip);
    void finishPageButton (int radioGroup);
    void send (ParameterDescriptor& descriptor);
    void sendPageChoice();

    int layoutKind = 0;
    int controlIndex = 0;
    std::array<ParameterDescriptor, ParameterDescriptor::numSlots> descriptors;
    std::unique_ptr<juce::DrawableButton> pageButton;
    std::unique_ptr<CustomSlider> mainSlider, secondSlider, thirdSlider;
    std::unique_ptr<juce::ComboBox> firstCombo, secondCombo;
    std::unique_ptr<juce::DrawableButton> toggleButton;
    MainComponent& owner;
    juce::Rectangle<int> relativeBounds;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PanelControl)
};
