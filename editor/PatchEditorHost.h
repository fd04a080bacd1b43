#pragma once

#include "ScreenColourStyle.h"

class MainComponent;
class MIDIProcessor;
class PatchSetup;
class SettingsStore;

/** What the editor pages need of the window content that owns them: the store that holds the current
    patch and the presets, the MIDI processor that takes their parameter changes and requests, each other,
    the display colours, and a word when the preset list changed. The content implements it; the pages keep
    only a reference and call it on the message thread. */
class PatchEditorHost
{
public:
    virtual ~PatchEditorHost() = default;

    /** The store of the settings and presets; nullptr while there is none. */
    virtual SettingsStore* getSettingsStore() = 0;

    /** The one MIDI processor; nullptr while there is none. */
    virtual MIDIProcessor* getMidiProcessor() = 0;

    /** The Edit Patch page, which reads and writes the current patch; nullptr while there is none. */
    virtual MainComponent* getMainComponent() { return nullptr; }

    /** The Edit Patch-Setup page, which shows the current patch's controller mapping; nullptr while there
        is none. */
    virtual PatchSetup* getPatchSetup() { return nullptr; }

    /** The preset chosen in the Edit Patch page's list, 0..49, or -1 when none is. */
    virtual int getSelectedPresetIndex() { return -1; }

    /** The colours the live view of the synthesizer's display draws in now. */
    virtual ScreenColours getScreenColours() const { return screenColoursFor (0); }

    /** The Edit Patch page's preset list was shown anew: other copies of it follow. */
    virtual void presetListChanged() {}
};
