#pragma once

#include <juce_graphics/juce_graphics.h>

class MIDIConnection;
class SettingsStore;

/** What the Settings page needs of the window content that owns it. The content implements it; the page
    keeps only a reference and calls it on the message thread. */
class SettingsPageHost
{
public:
    virtual ~SettingsPageHost() = default;

    /** The store that every control reads and writes; it outlives the page. */
    virtual SettingsStore& getSettingsStore() = 0;

    /** The MIDI processor's connection, whose device lists the page shows; nullptr while there is no
        processor (the page then shows no device lists). */
    virtual MIDIConnection* getMidiConnection() = 0;

    /** Gives the MIDI processor the channel (1 to 16) of everything it sends from now on; does nothing
        while there is no processor. Settings are not re-applied. */
    virtual void setMidiChannel (int channel) = 0;

    /** Recolours the look, the tabs, the live display view (screenStyle, a ScreenColourStyle value) and
        the page's routing diagram (MIDIComms::setLineColour) after the user changed a colour. */
    virtual void applyColours (juce::Colour background, int screenStyle) = 0;
};
