#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The Edit Patch-Setup tab: maps controllers 1 to 24 to parameter destinations stored in the patch.
    Empty until the mapping controls are built. */
class PatchSetup : public juce::Component
{
public:
    PatchSetup();
    ~PatchSetup() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PatchSetup)
};
