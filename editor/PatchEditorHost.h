#pragma once

#include "ScreenColourStyle.h"

class MIDIProcessor;
class PatchSetup;
class SettingsStore;

/** What the Edit Patch page needs of the window content that owns it: the store that holds the current
    patch and the presets, the MIDI processor that takes its parameter changes and requests, the Edit
    Patch-Setup page that shows the patch's controller mapping, the display colours, and a word when the
    preset list changed. The content implements it; the page keeps only a reference and calls it on the
    message thread. */
class PatchEditorHost
{
public:
    virtual ~PatchEditorHost() = default;

    /** The store of the settings and presets; nullptr while there is none. */
    virtual SettingsStore* getSettingsStore() = 0;

    /** The one MIDI processor; nullptr while there is none. */
    virtual MIDIProcessor* getMidiProcessor() = 0;

    /** The Edit Patch-Setup page; nullptr while there is none. */
    virtual PatchSetup* getPatchSetup() { return nullptr; }

    /** The colours the live view of the synthesizer's display draws in now. */
    virtual ScreenColours getScreenColours() const { return screenColoursFor (0); }

    /** The Edit Patch page's preset list was shown anew: other copies of it follow. */
    virtual void presetListChanged() {}
};
