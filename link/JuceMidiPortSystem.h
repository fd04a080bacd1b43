#pragma once

#include "MidiPortSystem.h"

#include <mutex>
#include <string>
#include <unordered_set>

/** MidiPortSystem over JUCE's MidiInput and MidiOutput. Each open looks the name up in a fresh listing
    and opens that listing's identifier, so a name never reaches a port that replaced it in the meantime.

    On Linux its construction installs an error handler for alsa-lib that prints each distinct message once:
    with no ALSA sequencer, alsa-lib would print "open /dev/snd/seq failed" at every refresh of the device
    lists, once a second for as long as the program runs. */
class JuceMidiPortSystem : public MidiPortSystem
{
public:
    JuceMidiPortSystem();

    juce::StringArray getInputNames() override;
    juce::StringArray getOutputNames() override;
    std::unique_ptr<MidiInputPort> openInput (const juce::String& name, MidiInputPortCallback& callback) override;
    std::unique_ptr<MidiOutputPort> openOutput (const juce::String& name) override;
};

/** The rule of that error handler: each distinct text passes once, its repeats are dropped. Any thread. */
class RepeatedMessageFilter
{
public:
    /** Distinct texts remembered at most; past that a new text passes without being remembered, so that the
        memory stays bounded whatever the texts. */
    static constexpr size_t maxRemembered = 256;

    /** True the first time a text is seen, false for every repeat of it. */
    bool letThrough (const std::string& text);

private:
    std::mutex mutex;
    std::unordered_set<std::string> seen;
};
