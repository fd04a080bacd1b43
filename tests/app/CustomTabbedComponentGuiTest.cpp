#include "CustomLook.h"
#include "CustomTabbedComponent.h"

#include <gtest/gtest.h>

// The tab component drawn off-screen with the program's look: whatever colour the window gives the tabs,
// the front one is yellow with black text; texts of tabs at the side are turned.
namespace
{
const juce::Colour yellow (0xFFFFF12D);

bool isBlackInk (juce::Colour c)
{
    return c.getAlpha() > 200 && c.getRed() < 64 && c.getGreen() < 64 && c.getBlue() < 64;
}

struct TabsRig
{
    CustomLook look{ 0 };
    CustomTabbedComponent tabs;

    TabsRig (juce::TabbedButtonBar::Orientation orientation, juce::Colour tabColour,
             const juce::StringArray& captions) :
        tabs (orientation)
    {
        tabs.setLookAndFeel (&look);
        for (const auto& caption : captions)
            tabs.addTab (caption, tabColour, new juce::Component(), true);
        tabs.setSize (600, 400);
    }

    /** The tab's button area within the tab component. */
    juce::Rectangle<int> tabArea (int index)
    {
        auto& bar = tabs.getTabbedButtonBar();
        return bar.getTabButton (index)->getBounds() + bar.getPosition();
    }
};

/** Black pixels in an area of the picture and their middle. */
struct Ink
{
    int count = 0;
    juce::Rectangle<int> bounds;
    juce::Point<float> centre;
};

Ink findInk (const juce::Image& shot, juce::Rectangle<int> area)
{
    Ink ink;
    juce::Point<float> sum;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (isBlackInk (shot.getPixelAt (x, y)))
            {
                ++ink.count;
                sum += { (float) x, (float) y };
                const juce::Rectangle<int> pixel (x, y, 1, 1);
                ink.bounds = ink.count == 1 ? pixel : ink.bounds.getUnion (pixel);
            }
    if (ink.count > 0)
        ink.centre = sum / (float) ink.count;
    return ink;
}
} // namespace

TEST (CustomTabbedComponent, TheFrontTabIsYellowWithBlackTextWhateverTheTabColour)
{
    const juce::Colour tabColours[] = { juce::Colour (0xFF000080), juce::Colour (0xFFDDDDDD), juce::Colour (0x00DDDDDD),
                                        juce::Colour (0xFFFF0000) };
    for (const auto orientation : { juce::TabbedButtonBar::TabsAtTop, juce::TabbedButtonBar::TabsAtLeft })
        for (const auto colour : tabColours)
        {
            SCOPED_TRACE (colour.toDisplayString (true) +
                          (orientation == juce::TabbedButtonBar::TabsAtTop ? " top" : " left"));
            TabsRig rig (orientation, colour, { "Edit", "Settings", "Info" });
            rig.tabs.setCurrentTabIndex (1);
            const auto shot = rig.tabs.createComponentSnapshot (rig.tabs.getLocalBounds());

            for (int i = 0; i < 3; ++i)
            {
                // Inside the 1-px outlines, clear of the centred text.
                const auto area = rig.tabArea (i);
                const auto corner = shot.getPixelAt (area.getX() + 3, area.getY() + 3);
                EXPECT_EQ (corner == yellow, i == 1) << i << ": " << corner.toDisplayString (true);
            }
            EXPECT_GT (findInk (shot, rig.tabArea (1)).count, 20);

            // Behind a dark tab the text is light, as the framework draws it.
            if (colour == juce::Colour (0xFF000080))
            {
                EXPECT_EQ (findInk (shot, rig.tabArea (0)).count, 0);
            }
        }
}

TEST (CustomTabbedComponent, TabTextsAtTheLeftReadFromBottomToTop)
{
    // "MMMM." turned by -π/2 has its heavy letters at the bottom and its full stop at the top; at the top
    // the text runs left to right.
    const struct
    {
        juce::TabbedButtonBar::Orientation orientation;
        bool upright;
    } cases[] = { { juce::TabbedButtonBar::TabsAtTop, true }, { juce::TabbedButtonBar::TabsAtLeft, false } };

    for (const auto& c : cases)
    {
        TabsRig rig (c.orientation, juce::Colour (0xFFDDDDDD), { "MMMM.", "Other" });
        const auto shot = rig.tabs.createComponentSnapshot (rig.tabs.getLocalBounds());
        const auto area = rig.tabArea (0);
        const auto ink = findInk (shot, area);
        ASSERT_GT (ink.count, 20);

        if (c.upright)
        {
            EXPECT_GT (ink.bounds.getWidth(), ink.bounds.getHeight());
            EXPECT_LT (ink.centre.x, area.toFloat().getCentreX());
        }
        else
        {
            EXPECT_GT (ink.bounds.getHeight(), ink.bounds.getWidth());
            EXPECT_GT (ink.centre.y, area.toFloat().getCentreY());
        }
    }
}
