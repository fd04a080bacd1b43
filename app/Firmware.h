#pragma once

#include "RequestType.h"

#include <cstdint>
#include <juce_gui_basics/juce_gui_basics.h>

class HoldingWindowComponent;

/** The Firmware/Backup/Info tab. It sends a firmware update, a backup of the synthesizer's whole memory or
    of its global setup from a file, asks the synthesizer for those backups (which the librarian saves) and
    for its info, which it shows under the program's own description. Each file is checked before it is
    sent; every operation is a request posted to the MIDI processor. */
class Firmware : public juce::Component, public juce::Button::Listener
{
public:
    /** The sizes of a firmware file, in bytes. */
    static constexpr juce::int64 minFirmwareSize = 200;
    static constexpr juce::int64 maxFirmwareSize = 1048576;

    /** What a button that sends a file loads: its chooser, its accepted sizes and the request it posts. */
    struct FileKind;

    /** The owner gives the page the MIDI processor, the dialogs and the folder where file choosers open;
        the look is set on every child. Both must outlive the page. */
    Firmware (HoldingWindowComponent& owner, juce::LookAndFeel& look);
    ~Firmware() override;

    /** Shows the about text, followed by the lines of an info block of 256 bytes when one is given. */
    void showInfo (const uint8_t* infoBlock);

    /** The synthesizer's firmware version from its latest status reply; 0 until one came. */
    void setSynthFirmwareVersion (uint32_t version) noexcept { synthFirmwareVersion = version; }
    uint32_t getSynthFirmwareVersion() const noexcept { return synthFirmwareVersion; }

    /** Reads exactly size bytes, the size the file had when it was checked: false when the file cannot be
        read, holds fewer bytes or more by now. */
    static bool readCheckedFile (const juce::File& file, juce::int64 size, juce::MemoryBlock& data);

    void buttonClicked (juce::Button* button) override;
    void resized() override;

private:
    void loadAndSend (const FileKind& kind);
    void sendFirmware (const juce::MemoryBlock& image);
    bool post (RequestType type, const juce::MemoryBlock& data = {});
    void showBusy();

    uint32_t synthFirmwareVersion = 0;
    HoldingWindowComponent& owner;
    juce::LookAndFeel& lookAndFeel;
    const juce::String aboutText;

    juce::TextButton updateFirmwareButton, requestBulkButton, sendBulkButton, requestSetupButton, sendSetupButton;
    juce::TextButton getInfoButton;
    juce::TextEditor infoText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Firmware)
};
