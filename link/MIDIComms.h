#pragma once

#include "MIDIDeviceListBox.h"
#include "SettingsPageHost.h"

#include <array>
#include <juce_gui_extra/juce_gui_extra.h>

/** The Settings tab: the MIDI ports to the synthesizer and to the DAW or controllers, the routing
    switches, the MIDI channel, the SysEx send rate and the colours, with a diagram of the MIDI routing
    between the device lists. Every change is written to the settings store at once; loading sets the
    controls without notifications, so that it writes nothing back.

    The two DAW list boxes are this page's and are registered with the MIDI connection, which refreshes
    them; the two synthesizer list boxes are the connection's and only shown here. */
class MIDIComms : public juce::Component,
                  public juce::ComboBox::Listener,
                  public juce::Button::Listener,
                  public juce::ChangeListener
{
public:
    static constexpr std::array<const char*, 7> sendRateNames{ "fastest", "very fast", "fast",   "average",
                                                               "slow",    "very slow", "slowest" };
    static constexpr int numMidiChannels = 16;

    /** Needs the host's settings store; the host's MIDI connection, if any, must outlive the page or be
        gone before the page is deleted. The look, if given, is used by every control and must outlive
        the page. */
    explicit MIDIComms (SettingsPageHost& host, juce::LookAndFeel* lookToUse = nullptr);
    ~MIDIComms() override;

    /** Sets every control from the settings store, sending no notifications, then hands the stored
        channel on as setMidiChannel does. */
    void loadFromSettings();

    /** For a channel of 1 to 16: shows it, gives it to the MIDI processor and stores it. Others are
        ignored. */
    void setMidiChannel (int channel);

    /** The colour of the routing diagram; transparent until the host first sets it. */
    void setLineColour (juce::Colour colour);
    juce::Colour getLineColour() const noexcept { return lineColour; }

    /** Shows the tooltips toggle on or off without writing the setting (the host does this when it
        creates the tooltip window at start-up). */
    void setTooltipsToggle (bool isOn);

    /** "bgColour" as stored: the ARGB value in lowercase hexadecimal without leading zeros, and back.
        Reading skips characters that are not hexadecimal digits; a text of fewer than eight digits, such
        as the default "dddddd", reads as opaque. */
    static juce::String colourToSettingText (juce::Colour colour);
    static juce::Colour colourFromSettingText (const juce::String& text);

    /** The logo drawn from a picture's file data; the text "Image N/A!" when it cannot be decoded. */
    static std::unique_ptr<juce::Drawable> createLogo (const void* pictureData, size_t numBytes);

    //==============================================================================
    void paint (juce::Graphics& g) override;
    void resized() override;

    void comboBoxChanged (juce::ComboBox* combo) override;
    void buttonClicked (juce::Button* button) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

private:
    void styleLabel (juce::Label& label);
    void writeToggle (juce::ToggleButton& button);

    SettingsPageHost& host;

    juce::ToggleButton showTooltipsButton{ "Show tooltips (close and re-open to apply)" };
    juce::ToggleButton onlyDuvraButton{ "Only 'Duvra' devices" };
    juce::ToggleButton includeSysExButton{ "Include SysEx" };

    juce::Colour lineColour{ juce::Colours::transparentBlack };

    std::unique_ptr<MIDIDeviceListBox> dawInListBox, dawOutListBox;
    juce::Component::SafePointer<MIDIDeviceListBox> duvraInListBox, duvraOutListBox;

    // Kept by resized() for paint().
    float rowHeight = 0.0f;
    juce::Rectangle<int> layoutArea;
    float innerHeight = 0.0f;
    int halfWidth = 0;
    int columnWidth = 0;

    juce::ColourSelector colourSelector{ juce::ColourSelector::showColourAtTop | juce::ColourSelector::showColourspace,
                                         2, 8 };
    juce::Label colourThemeLabel{ "Overall colour theme", "Overall colour theme" };
    juce::ComboBox screenStyleCombo;
    juce::ComboBox sendRateCombo;
    juce::Label sendRateLabel{ "Send rate Label", "MIDI SysEx send rate to Duvra:" };
    juce::Label screenStyleLabel{ "OLED display colour", "OLED display colour" };
    juce::Label duvraInLabel{ "Midi Input Duvra Label", "MIDI input from Duvra:" };
    juce::Label duvraOutLabel{ "Midi Output Duvra Label", "MIDI output to Duvra:" };
    juce::ToggleButton autoConnectButton{ "Auto-connect Duvra" };
    juce::Label channelLabel{ "MIDI channel", "MIDI channel" };
    juce::ComboBox channelCombo;
    juce::Label dawInLabel{ "Midi Input Label", "MIDI input from controllers and DAW (use loopback/software thru):" };
    juce::Label dawOutLabel{ "Midi Output Label", "MIDI output to DAW (use loopback/software thru):" };
    juce::ToggleButton thruButton{ "THRU" };
    std::unique_ptr<juce::DrawableButton> logoButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MIDIComms)
};
