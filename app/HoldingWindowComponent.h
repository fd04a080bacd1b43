#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The main window's one content component: it will hold the settings store, the MIDI processor, the
    status bar and the tabbed pages, and sizes itself from the stored window size. */
class HoldingWindowComponent : public juce::Component
{
public:
    static constexpr int defaultWidth = 800;
    static constexpr int defaultHeight = 600;

    HoldingWindowComponent();
    ~HoldingWindowComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HoldingWindowComponent)
};
