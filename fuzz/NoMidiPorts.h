#pragma once

#include "MidiPortSystem.h"

/** A port system with no ports, for fuzz targets that drive a transceiver without any device. */
class NoMidiPorts : public MidiPortSystem
{
public:
    juce::StringArray getInputNames() override { return {}; }
    juce::StringArray getOutputNames() override { return {}; }
    std::unique_ptr<MidiInputPort> openInput (const juce::String&, MidiInputPortCallback&) override { return {}; }
    std::unique_ptr<MidiOutputPort> openOutput (const juce::String&) override { return {}; }
};
