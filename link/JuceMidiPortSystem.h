#pragma once

#include "MidiPortSystem.h"

/** MidiPortSystem over JUCE's MidiInput and MidiOutput. Each open looks the name up in a fresh listing
    and opens that listing's identifier, so a name never reaches a port that replaced it in the meantime. */
class JuceMidiPortSystem : public MidiPortSystem
{
public:
    juce::StringArray getInputNames() override;
    juce::StringArray getOutputNames() override;
    std::unique_ptr<MidiInputPort> openInput (const juce::String& name, MidiInputPortCallback& callback) override;
    std::unique_ptr<MidiOutputPort> openOutput (const juce::String& name) override;
};
