#pragma once

#include <juce_core/juce_core.h>

#include <cstring>

/** One status text of a port group as the status bar shows it: a fixed buffer, so that writing it under
    the status lock never allocates, and a flag telling whether the status bar has taken the text yet.
    Not locked itself: MIDIConnection guards all four lines with its statusLock. */
struct DeviceStatusLine
{
    static constexpr int maxLength = 63; // UTF-8 bytes, without the terminating zero

    char text[maxLength + 1]{};
    bool shown = false; // false: the status bar has not taken this text yet

    /** Stores the text and marks it new; a text longer than maxLength is not stored and the line keeps
        its previous text and flag. */
    bool set (const juce::String& newText) noexcept
    {
        const auto length = newText.getNumBytesAsUTF8();
        if (length > (size_t) maxLength)
            return false;

        std::memcpy (text, newText.toRawUTF8(), length);
        text[length] = 0;
        shown = false;
        return true;
    }
};
