#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The Edit Patch tab: the panel that edits every parameter of the current patch, with its presets and
    the live view of the synthesizer's display. Empty until the panel is built. */
class MainComponent : public juce::Component
{
public:
    MainComponent();
    ~MainComponent() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};
