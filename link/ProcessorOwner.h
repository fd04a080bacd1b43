#pragma once

#include "PortKind.h"
#include "TabIndex.h"

#include <cstddef>
#include <cstdint>
#include <juce_core/juce_core.h>

class SettingsStore;

/** Everything the MIDI processor needs of the window content that owns it: the settings store, the tab
    shown, the status bar and lights, and the pages that take received data. The content component
    implements it; tests use a recording fake.

    Only getSettingsStore() and getCurrentTab() may be called from the worker thread, so both must be
    safe to call there (the tab shown is kept in an atomic). Everything else is called by the processor's
    timer on the message thread. */
class ProcessorOwner
{
public:
    virtual ~ProcessorOwner() = default;

    //==============================================================================
    /** Any thread. nullptr while there is none. */
    virtual SettingsStore* getSettingsStore() = 0;

    /** Any thread: the tab shown, TabIndex::none while there is no tab component. */
    virtual TabIndex getCurrentTab() const = 0;

    /** Message thread. True once the Edit Patch, librarian and Firmware/Backup/Info pages exist; the timer
        hands nothing to pages before. */
    virtual bool arePagesReady() const = 0;

    //==============================================================================
    // Status bar (message thread)
    virtual void showPortActivity (const juce::String& text, PortKind kind) = 0;
    virtual void tickActivity() = 0;
    virtual void setPendingLight (bool lit) = 0;
    virtual void pulseMidiInLight() = 0;
    virtual void pulseMidiOutLight() = 0;
    virtual void pulseSysExOutLight() = 0;
    virtual void pulseSysExInLight() = 0;

    /** A device list was rebuilt: the Settings page repaints its routing diagram. */
    virtual void deviceListsChanged() {}

    //==============================================================================
    // Edit Patch page (message thread)
    virtual void refreshCurrentPreset() {}
    virtual void pollPresetChanges() {}
    virtual void updateValueLabels() {}
    /** A picture of the synthesizer's display: 4096 bytes holding 128 × 64 pixels of 4 bits, two to a
        byte with the low nibble first, in rows from the top. */
    virtual void drawScreenshot (const uint8_t* /*screen*/, size_t /*size*/) {}

    //==============================================================================
    // Received data for the librarian and the Firmware/Backup/Info pages (message thread). The sizes are
    // those the reply decoder checked.
    virtual void receivePatch (const uint8_t* /*record*/) {}
    virtual void receivePatchBank (const uint8_t* /*records*/) {}
    virtual void receivePattern (const uint8_t* /*record*/) {}
    virtual void receivePatternBank (const uint8_t* /*records*/) {}
    virtual void receiveSequence (const uint8_t* /*record*/) {}
    virtual void receiveSequenceBank (const uint8_t* /*records*/) {}
    /** command 45 (256 bytes of setup) or 12 (3145728 bytes of memory): may show a modal save dialog. */
    virtual void saveBulkData (int /*command*/, const uint8_t* /*data*/, size_t /*size*/) {}
    virtual void showInfo (const uint8_t* /*infoBlock*/) {}
    virtual void setSynthFirmwareVersion (uint32_t /*version*/) {}
};
