#pragma once

#include <juce_graphics/juce_graphics.h>

/** The yellow that marks what is on, selected or in front throughout DuvraEdit; what lies on it is black. */
constexpr juce::uint32 highlightColour = 0xFFFFF12D;
