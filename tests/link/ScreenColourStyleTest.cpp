/*
 * Checks screenColoursFor, which maps a stored style number to a foreground and background ARGB
 * pair. Values 0 to 6 each have a listed pair, and 7, -1 and 1000 get the same yellow-on-black
 * pair as 0. The second test ties the backgrounds of the two LCD styles to
 * juce::Colour::contrasting (0.5) of their foregrounds.
 */
#include "ScreenColourStyle.h"

#include <gtest/gtest.h>

TEST (ScreenColourStyle, EveryStoredValueHasItsColoursAndUnknownOnesAreYellow)
{
    const std::pair<int, ScreenColours> cases[] = {
        { 0, { 0xFFFFFF00, 0xFF000000 } },    { 1, { 0xFFFF0000, 0xFF000000 } }, { 2, { 0xFF008000, 0xFF000000 } },
        { 3, { 0xFF0000FF, 0xFF000000 } },    { 4, { 0xFFFFFFFF, 0xFF000000 } }, { 5, { 0xFF0000FF, 0xFF8080FF } },
        { 6, { 0xFF585B4F, 0xFFACADA7 } },    { 7, { 0xFFFFFF00, 0xFF000000 } }, { -1, { 0xFFFFFF00, 0xFF000000 } },
        { 1000, { 0xFFFFFF00, 0xFF000000 } },
    };
    for (const auto& [style, colours] : cases)
    {
        EXPECT_EQ (screenColoursFor (style).foreground, colours.foreground) << style;
        EXPECT_EQ (screenColoursFor (style).background, colours.background) << style;
    }
}

TEST (ScreenColourStyle, TheLcdBackgroundsAreTheirForegroundsContrastingColour)
{
    for (auto style : { ScreenColourStyle::blueLcd, ScreenColourStyle::monoLcd })
    {
        const auto colours = screenColoursFor (static_cast<int> (style));
        // The match must be exact, so changing an LCD style's foreground also means recomputing
        // its background.
        EXPECT_EQ (juce::Colour (colours.foreground).contrasting (0.5f).getARGB(), colours.background);
    }
}
