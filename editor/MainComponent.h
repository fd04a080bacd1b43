#pragma once

#include "CustomLook.h"
#include "PanelControl.h"
#include "PanelImage.h"
#include "PatchEditorHost.h"
#include "PatchRecord.h"

#include <array>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_basics/juce_gui_basics.h>

/** The Edit Patch tab: the panel of 56 control groups that edits every parameter of the current patch,
    the preset bar, the value display with its step buttons, the live view of the synthesizer's display,
    four controller sliders and an on-screen keyboard. The page shown (a main parameter's section) decides
    which block the modulation, LFO and EG groups edit; every change the user makes leaves as one
    parameter change through the MIDI processor. Message thread only. */
class MainComponent : public juce::Component,
                      public juce::Button::Listener,
                      public juce::ComboBox::Listener,
                      public juce::MidiKeyboardStateListener,
                      public juce::Slider::Listener
{
public:
    /** The page's margin around the panel, in pixels. */
    static constexpr int panelMargin = 10;
    static constexpr int numHeadings = 12;
    static constexpr int numSeparators = 15;
    static constexpr int numControllerSliders = 4;
    static constexpr juce::uint32 panelColourArgb = 0xFFA0A0A0;

    /** The synthesizer's display: 128 × 64 pixels of 4 bits, two to a byte, the low nibble first. */
    static constexpr int screenWidth = 128, screenHeight = 64;
    static constexpr size_t screenBytes = (size_t) screenWidth * screenHeight / 2;
    static constexpr int screenPixelSize = 4;

    /** Below this inner width the three display switches show their short captions. */
    static constexpr int longCaptionWidth = 1000;

    /** Builds the page; the host gives the store, the processor, the Edit Patch-Setup page and the display
        colours, the look is the one the page shares with the rest of the window. Both outlive the page. */
    MainComponent (PatchEditorHost& host, juce::LookAndFeel& sharedLook);
    ~MainComponent() override;

    //==============================================================================
    /** What a main parameter's page button does when switched on: a fixed-address descriptor makes its
        section the page shown and itself the active descriptor, asks for a panel refresh and clears the
        selection among the groups that follow the page. The index becomes the selected main parameter. */
    void selectSection (ParameterDescriptor& descriptor, int controlIndex);

    /** Shows the active descriptor's name, value text and number. */
    void updateValueLabels();

    /** Sets a descriptor to the value the active stored preset holds at the address the control sends
        to; the caller sends it. */
    void resetControlToPreset (ParameterDescriptor& descriptor, bool secondSlider, bool thirdSlider);

    /** Addresses a descriptor that follows the page to the page shown, its LFO and its EG, makes it the
        active descriptor and queues its change for the synthesizer. */
    void sendParameterChange (ParameterDescriptor& descriptor);

    /** Sets the Edit Patch-Setup rows and every control from the current patch, without notification. */
    void refreshCurrentPreset();

    //==============================================================================
    /** Builds (addItems) or retexts the 50 rows of the preset list, then tells the host that the list
        changed. */
    void refreshPresetList (bool addItems = false);

    /** Shows changes of the presets made elsewhere (by the worker), when the store reports any. */
    void pollPresetChanges();

    /** Ends a rename in progress without renaming. */
    void endRename();

    /** Asks the synthesizer to rename the active preset, unless it already has that name. */
    void renamePreset (const juce::String& text);

    /** Asks for program 0..4; false when refused, and then the preset button chosen before is on again. */
    bool postProgramChange (uint8_t program);

    /** Draws a picture of the synthesizer's display (only a whole one, 4096 bytes). */
    void drawScreenshot (const uint8_t* data, size_t size);

    /** The page's theme colour and display style changed: the last picture is drawn again in the new
        display colours. */
    void applyColours (juce::Colour themeColour, int screenStyle);

    /** Sets the three display switches from the stored settings, without notification. */
    void loadFromSettings();

    //==============================================================================
    /** The list's selected preset index 0..49, or -1 when no row is selected. */
    int getSelectedPresetIndex() const { return presetCombo.getSelectedItemIndex(); }

    //==============================================================================
    int getCurrentSection() const noexcept { return currentSection; }
    ParameterDescriptor* getActiveDescriptor() const noexcept { return activeDescriptor; }
    int getSelectedMainControl() const noexcept { return selectedMainControl; }
    uint8_t getPageEgChoice() const noexcept { return pageEgChoice; }
    uint8_t getPageLfoChoice() const noexcept { return pageLfoChoice; }
    bool isRenaming() const noexcept { return renaming; }

    /** The 56 groups in build order: ids 1 to 33, 39 to 56, then the presets 34 to 38. */
    const juce::OwnedArray<PanelControl>& getPanelControls() const noexcept { return panelControls; }
    const juce::OwnedArray<PanelImage>& getPanelImages() const noexcept { return panelImages; }

    /** The control of that id, or nullptr. */
    PanelControl* findControl (int controlId) const noexcept;

    MIDIProcessor* getMidiProcessor() const { return host.getMidiProcessor(); }

    juce::Label& getNameLabel() noexcept { return nameLabel; }
    juce::Label& getValueLabel() noexcept { return valueLabel; }
    juce::Label& getRawValueLabel() noexcept { return rawValueLabel; }
    juce::ComboBox& getPresetCombo() noexcept { return presetCombo; }
    juce::Slider& getControllerSlider (int index) { return ccSliders[(size_t) index]; }
    juce::MidiKeyboardState& getKeyboardState() noexcept { return keyboardState; }
    juce::MidiKeyboardComponent& getKeyboard() noexcept { return keyboard; }
    juce::ImageComponent& getScreenView() noexcept { return screenView; }
    const juce::Image& getScreenImage() const noexcept { return screenImage; }
    juce::DrawableButton& getLogoButton() noexcept { return *logoButton; }
    juce::LookAndFeel& getPanelLook() noexcept { return *panelLook; }
    juce::LookAndFeel& getSharedLook() noexcept { return sharedLook; }
    juce::Colour getPanelColour() const noexcept { return panelColour; }

    /** The page's buttons by caption ("Send", "+", "reset page", …) and the three display switches by
        their short caption ("SC", "APC", "MON"); nullptr for any other. */
    juce::TextButton* findButton (const juce::String& caption) noexcept;

    /** The group's rectangle, in 1/10000 of the panel, at a place in the build order. */
    static juce::Rectangle<int> relativeBoundsAt (int buildIndex) noexcept;

    /** The control id built at a place in the build order. */
    static int controlIdAt (int buildIndex) noexcept;

    /** The brightness level 0..255 of a display pixel 0..15, and the colour a level shows in. */
    static int screenLevel (int nibble) noexcept;
    static juce::Colour screenPixelColour (int level, juce::Colour foreground, juce::Colour background) noexcept;

    //==============================================================================
    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;

    void buttonClicked (juce::Button* button) override;
    void comboBoxChanged (juce::ComboBox* comboBox) override;
    void handleNoteOn (juce::MidiKeyboardState* state, int channel, int note, float velocity) override;
    void handleNoteOff (juce::MidiKeyboardState* state, int channel, int note, float velocity) override;
    void sliderValueChanged (juce::Slider* slider) override;

    //==============================================================================
    // The controller mapping of the current patch (the store's active working preset), read and written
    // under the store's lock. Entries are 0..23: any other reads as 0 and is never written.

    using MappingArea = std::array<uint8_t, PatchLayout::mappingBytes>;

    int getMappingPage (int entry) const;
    int getMappingDestination (int entry) const;

    /** Writes the low 6 bits of the value into that half of the entry, restamps the patch and tells the
        processor that it changed. */
    void setMappingPage (int entry, int page);
    void setMappingDestination (int entry, int destination);

    /** A copy of the 36 mapping bytes, taken under the lock; all zero while there is no store. */
    MappingArea getMappingData() const;

    /** Shows every entry of the current patch in its row of the Edit Patch-Setup page. */
    void refreshMappingRows();

private:
    void buildPanel();
    void applyLookAndFeels();
    void drawPanel (juce::Graphics& g, juce::Colour headingColour) const;
    void setSwitchCaptions (bool longCaptions);
    bool readdress (ParameterDescriptor& d);
    void showMappingRows (const uint8_t* mapping36);
    void writeMapping (int entry, int value, void (*write) (uint8_t* area, int entry, int value));
    bool postChoiceOfPreset();
    void showActivePresetRow();
    void drawLastScreen();
    void stepActive (int32_t step);
    void valueEditorShown();
    void typedValueEntered();
    void queueChannelMessage (uint8_t status, int data1, int data2);

    PatchEditorHost& host;
    int currentSection = 1;
    juce::ComboBox presetCombo;
    std::array<uint8_t, 17> renameBytes{};
    std::unique_ptr<CustomLook> panelLook;
    juce::MidiKeyboardState keyboardState;
    juce::MidiKeyboardComponent keyboard{ keyboardState, juce::MidiKeyboardComponent::horizontalKeyboard };
    juce::LookAndFeel& sharedLook;
    juce::Colour panelColour{ panelColourArgb };
    ParameterDescriptor* activeDescriptor = nullptr;
    int selectedMainControl = 0;
    juce::Label nameLabel, rawValueLabel, valueLabel;
    juce::String valueEntryStart; // what the value's editor opened with
    juce::TextButton sendButton, requestButton;
    std::array<uint8_t, 5> egFlagsCache{};
    juce::Image screenImage;
    std::unique_ptr<juce::Graphics> screenGraphics;
    std::unique_ptr<juce::DrawableButton> logoButton;
    juce::ImageComponent screenView{ "duvraScreenshot" };
    uint8_t pageEgChoice = 0xFF;
    uint8_t pageLfoChoice = 0;
    juce::TextButton screenshotButton, autoPageButton, monitorButton;
    juce::OwnedArray<PanelControl> panelControls;
    juce::OwnedArray<PanelImage> panelImages;
    juce::TextButton stepUpButton, stepDownButton, coarseUpButton, coarseDownButton;
    juce::TextButton renameButton, storeButton, restoreButton, resetPageButton, resetButton;
    std::array<juce::Slider, numControllerSliders> ccSliders;
    bool renaming = false;

    // The last picture, drawn again when the display colours change; the preset button last chosen, put
    // back when a program change is refused.
    std::array<uint8_t, screenBytes> lastScreen{};
    bool hasScreen = false;
    int chosenPresetControl = PanelControl::firstPresetControl;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};
