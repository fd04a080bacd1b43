#pragma once

#include <array>
#include <juce_graphics/juce_graphics.h>

/** The colours of the live view of the synthesizer's display; the value is what "screenShotColour"
    stores and the index of the Settings page's display colour item. */
enum class ScreenColourStyle
{
    yellow,
    red,
    green,
    blue,
    white,
    blueLcd,
    monoLcd
};

struct ScreenColours
{
    juce::uint32 foreground, background;
};

struct ScreenColourStyleDefinition
{
    ScreenColourStyle style;
    const char* name; // as the Settings page lists it
    ScreenColours colours;
};

constexpr int numScreenColourStyles = 7;

// The two LCD backgrounds are their foreground's contrasting colour at amount 0.5.
constexpr std::array<ScreenColourStyleDefinition, numScreenColourStyles> screenColourStyles{ {
    { ScreenColourStyle::yellow, "yellow", { 0xFFFFFF00, 0xFF000000 } },
    { ScreenColourStyle::red, "red", { 0xFFFF0000, 0xFF000000 } },
    { ScreenColourStyle::green, "green", { 0xFF008000, 0xFF000000 } },
    { ScreenColourStyle::blue, "blue", { 0xFF0000FF, 0xFF000000 } },
    { ScreenColourStyle::white, "white", { 0xFFFFFFFF, 0xFF000000 } },
    { ScreenColourStyle::blueLcd, "blue LCD", { 0xFF0000FF, 0xFF8080FF } },
    { ScreenColourStyle::monoLcd, "mono LCD", { 0xFF585B4F, 0xFFACADA7 } },
} };

/** The colours of a stored style; any value that names no style draws as yellow. */
constexpr ScreenColours screenColoursFor (int style) noexcept
{
    return style >= 0 && style < numScreenColourStyles ? screenColourStyles[(size_t) style].colours
                                                       : screenColourStyles[0].colours;
}
