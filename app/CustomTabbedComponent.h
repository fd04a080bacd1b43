#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The main window's tab component, with the tabs along the top. It tells its owner which tab is shown
    as soon as that changes, so that the owner can keep a copy that other threads may read. */
class CustomTabbedComponent : public juce::TabbedComponent
{
public:
    explicit CustomTabbedComponent (juce::TabbedButtonBar::Orientation orientation);
    ~CustomTabbedComponent() override;

    /** Called on the message thread with the index of the tab now shown. */
    std::function<void (int newTabIndex)> onCurrentTabChanged;

    void currentTabChanged (int newCurrentTabIndex, const juce::String& newCurrentTabName) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CustomTabbedComponent)
};
