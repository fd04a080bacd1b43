#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The Patch/Pattern/Sequence tab: the librarian that moves patches, patterns and sequences between
    the synthesizer, files and the presets. Empty until the librarian is built. */
class PatchPatternSequence : public juce::Component
{
public:
    PatchPatternSequence();
    ~PatchPatternSequence() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PatchPatternSequence)
};
