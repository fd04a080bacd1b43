#pragma once

class MIDIProcessor;
class SettingsStore;

/** What the Edit Patch page needs of the window content that owns it: the store that holds the current
    patch and the presets, and the MIDI processor that takes its parameter changes and requests. The
    content implements it; the page keeps only a reference and calls it on the message thread. */
class PatchEditorHost
{
public:
    virtual ~PatchEditorHost() = default;

    /** The store of the settings and presets; nullptr while there is none. */
    virtual SettingsStore* getSettingsStore() = 0;

    /** The one MIDI processor; nullptr while there is none. */
    virtual MIDIProcessor* getMidiProcessor() = 0;
};
