#pragma once

#include <juce_core/juce_core.h>

/** One row of a librarian list: the text it shows, "[07] Bass Drone". */
class ListEntry : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<ListEntry>;

    explicit ListEntry (const juce::String& rowText) : text (rowText) {}

    juce::String text;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ListEntry)
};

using ListEntries = juce::ReferenceCountedArray<ListEntry>;
