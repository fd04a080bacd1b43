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
    bool held = false;  // the text is a warning that no later text may replace before it was shown

    /** Stores the text and marks it new; a text longer than maxLength is not stored and the line keeps
        its previous text and flags, and so does a line whose warning has not been shown yet. A warning
        (hold) stays until the status bar has taken it. */
    bool set (const juce::String& newText, bool hold = false) noexcept
    {
        const auto length = newText.getNumBytesAsUTF8();
        if (length > (size_t) maxLength || (held && ! shown))
            return false;

        held = hold;
        std::memcpy (text, newText.toRawUTF8(), length);
        text[length] = 0;
        shown = false;
        return true;
    }
};
