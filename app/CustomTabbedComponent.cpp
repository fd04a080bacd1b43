/*
 * Forwards each change of the shown tab, with its new index, to onCurrentTabChanged when a
 * callback is set; otherwise the change is ignored.
 */
#include "CustomTabbedComponent.h"

CustomTabbedComponent::CustomTabbedComponent (juce::TabbedButtonBar::Orientation orientation) :
    juce::TabbedComponent (orientation)
{
}

CustomTabbedComponent::~CustomTabbedComponent() = default;

void CustomTabbedComponent::currentTabChanged (int newCurrentTabIndex, const juce::String&)
{
    if (onCurrentTabChanged)
        onCurrentTabChanged (newCurrentTabIndex);
}
