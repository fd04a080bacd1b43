#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The Firmware/Backup/Info tab: backups of the synthesizer's memory and setup, its info and firmware
    updates. Empty until the tab is built. */
class Firmware : public juce::Component
{
public:
    Firmware();
    ~Firmware() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Firmware)
};
