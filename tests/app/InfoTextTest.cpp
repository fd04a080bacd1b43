/*
 * Checks InfoText::readFieldText against a table of byte fields, each giving the bytes, the field
 * size passed and the string expected. The cases cover ending at a 0 byte or at the size limit,
 * valid two- to four-byte UTF-8, and malformed, overlong, surrogate, out-of-range and control
 * sequences.
 */
#include "InfoText.h"

#include <gtest/gtest.h>

#include <vector>

// The synthesizer's text fields as shown: bounded by their field, ended by a 0 byte, and whatever is no
// printable UTF-8 shown as "?", one per byte that cannot be read.

TEST (InfoText, FieldTextsAreBoundedAndShowWhatIsNoPrintableUtf8AsQuestionMarks)
{
    // Builds an expected string from code points, so non-ASCII results such as U+20AC need no
    // encoded literal in the source.
    const auto chars = [] (std::initializer_list<juce::juce_wchar> codePoints)
    {
        juce::String s;
        for (auto c : codePoints)
            s << juce::String::charToString (c);
        return s;
    };

    const struct
    {
        const char* what;
        std::vector<uint8_t> bytes;
        // Reading stops here even when bytes follow: with { 'A', 0xC3, 0xA9 } and a size of 2,
        // only 'A' and the cut lead byte 0xC3 are read, giving "A?".
        size_t maxBytes;
        juce::String expected;
    } cases[] = {
        { "plain", { 'P', 'a', 'd', 0, 'X' }, 5, "Pad" },
        { "empty", { 0, 'A' }, 2, "" },
        { "no end within the field", { 'A', 'B', 'C', 'D' }, 3, "ABC" },
        { "two-byte sequence", { 'c', 'a', 'f', 0xC3, 0xA9 }, 5, chars ({ 'c', 'a', 'f', 0xE9 }) },
        { "three-byte sequence", { 0xE2, 0x82, 0xAC }, 3, chars ({ 0x20AC }) },
        { "four-byte sequence", { 0xF0, 0x9F, 0x8E, 0xB9 }, 4, chars ({ 0x1F3B9 }) },
        { "a sequence cut by the field's end", { 'A', 0xC3, 0xA9 }, 2, "A?" },
        { "a sequence cut by a 0 byte", { 0xE2, 0x82, 0, 0xAC }, 4, "??" },
        { "a lone continuation byte", { 0x80, 'A' }, 2, "?A" },
        { "bytes never in UTF-8", { 0xFF, 0xFE, 0xF8 }, 3, "???" },
        { "an overlong slash", { 0xC0, 0xAF }, 2, "??" },
        { "an overlong three-byte form", { 0xE0, 0x80, 0xAF }, 3, "???" },
        { "a surrogate", { 0xED, 0xA0, 0x80 }, 3, "???" },
        { "past the last code point", { 0xF4, 0x90, 0x80, 0x80 }, 4, "????" },
        { "a lead byte before an ASCII byte", { 0xC3, 'A' }, 2, "?A" },
        { "control characters", { 0x1B, '[', 'm', 0x7F, '\n', '\t' }, 6, "?[m???" },
        { "a C1 control character", { 0xC2, 0x85, 'A' }, 3, "?A" },
        { "the first printable after C1", { 0xC2, 0xA0 }, 2, chars ({ 0xA0 }) },
    };

    // EXPECT_EQ keeps the loop going, and each failure names its case through the label.
    for (const auto& c : cases)
        EXPECT_EQ (InfoText::readFieldText (c.bytes.data(), c.maxBytes), c.expected) << c.what;
}
