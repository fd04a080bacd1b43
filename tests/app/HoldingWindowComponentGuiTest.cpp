/*
 * Checks the window content that holds the program's five tabbed pages, its status bar of port
 * labels and activity lights, and the settings it reads and writes. A ContentRig builds the
 * content, first letting an optional lambda seed the settings store, and it can take in-memory
 * MIDI ports. Its tick() runs one step of the content's timer by hand, so countdowns and light
 * states can be followed tick by tick. Tests that need real traffic pump the message loop instead,
 * with a simulated synthesizer on the ports. RepaintRecorder attaches to the content as its cached
 * image and catches each area asked to be redrawn, so a test can tell which child repainted and
 * when.
 */
#include "CustomLook.h"
#include "Firmware.h"
#include "HoldingWindowComponent.h"
#include "MIDIComms.h"
#include "MainComponent.h"
#include "MillisecondClock.h"
#include "PatchSetup.h"
#include "librarian/PatchPatternSequence.h"
#include "support/ContentRig.h"
#include "support/InMemoryMidiPorts.h"
#include "support/SimulatedDuvra.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <tuple>
#include <utility>
#include <vector>

namespace
{
using Light = HoldingWindowComponent::Light;

// The four port kinds in enum order; loops over it reach every status label, and indexOf maps each
// kind to its row in the layout tables.
constexpr PortKind allKinds[] = { PortKind::duvraIn, PortKind::duvraOut, PortKind::dawIn, PortKind::dawOut };
} // namespace

TEST (HoldingWindowComponent, FiveTabsInOrderShowTheirPagesAndTheTabShownIsPublished)
{
    // A rig with no seeding lambda builds the content from default settings.
    ContentRig rig;
    auto& content = *rig.content;
    auto* tabs = content.getTabs();
    ASSERT_NE (tabs, nullptr);
    EXPECT_EQ (tabs->getOrientation(), juce::TabbedButtonBar::TabsAtTop);
    EXPECT_EQ (tabs->getParentComponent(), &content);

    // Each row pairs a caption and page with the TabIndex that must also be its position in the
    // tab bar.
    const struct
    {
        const char* caption;
        TabIndex index;
        juce::Component* page;
    } expected[] = {
        { "Edit Patch", TabIndex::editPatch, content.getMainComponent() },
        { "Edit Patch-Setup", TabIndex::editPatchSetup, content.getPatchSetup() },
        { "Settings", TabIndex::settings, content.getMidiComms() },
        { "Patch/Pattern/Sequence", TabIndex::librarian, content.getLibrarian() },
        { "Firmware/Backup/Info", TabIndex::firmware, content.getFirmware() },
    };
    // The count must match exactly, so an extra or a missing tab fails here before the per-tab
    // checks run.
    ASSERT_EQ (tabs->getNumTabs(), (int) std::size (expected));
    // A new content opens on the first tab.
    EXPECT_EQ (content.getCurrentTab(), TabIndex::editPatch);

    for (const auto& tab : expected)
    {
        // Casting the TabIndex gives the tab position, so this loop also proves the enum order
        // matches the bar's order.
        const int i = (int) tab.index;
        ASSERT_NE (tab.page, nullptr) << tab.caption;
        EXPECT_EQ (tabs->getTabNames()[i], tab.caption);
        EXPECT_EQ (tabs->getTabContentComponent (i), tab.page) << tab.caption;

        // Switching through the tab component, not the content, must still update the tab the
        // content reports.
        tabs->setCurrentTabIndex (i);
        EXPECT_EQ (content.getCurrentTab(), tab.index) << tab.caption;
        EXPECT_TRUE (tab.page->isVisible()) << tab.caption;
        EXPECT_EQ (tab.page->getParentComponent(), tabs) << tab.caption;
        // All pages share one look object; a page with its own look would miss the theme colours
        // checked further down.
        EXPECT_EQ (&tab.page->getLookAndFeel(), &content.getPageLook()) << tab.caption;
    }

    // Every page draws with the program's look, theme 0.
    auto* look = dynamic_cast<CustomLook*> (&content.getPageLook());
    ASSERT_NE (look, nullptr);
    // Theme 0 is the look's theme with default settings.
    EXPECT_EQ (look->getTheme(), 0);

    // The content, not the window, owns the settings and the MIDI processor; the connection it
    // hands out is that same processor.
    EXPECT_TRUE (content.arePagesReady());
    EXPECT_EQ (content.getSettingsStore(), &content.getSettings());
    EXPECT_EQ (content.getMidiConnection(), content.getMidiProcessor());
    EXPECT_NE (content.getMidiProcessor(), nullptr);
}

TEST (HoldingWindowComponent, StatusBarLayout)
{
    struct Box
    {
        int x, width;
    };
    // Pixel positions expected for one content size; the bar sits at the bottom, so barY is also
    // the height left for the tabs.
    const struct
    {
        // Content size set before the layout is read.
        int width, height;
        // barY and barHeight give the status bar's top edge and height; lights and labels share
        // both.
        int barY, barHeight;
        Box lights[HoldingWindowComponent::numLights]; // pending, MIDI in, MIDI out, SysEx out, SysEx in
        Box labels[numPortKinds];                      // by PortKind: duvraIn, duvraOut, dawIn, dawOut
    } cases[] = {
        // The labels take quarters of the whole width from the left; the last takes what the lights leave.
        { 1001,
          300,
          284,
          16,
          { { 985, 16 }, { 921, 16 }, { 953, 16 }, { 969, 16 }, { 937, 16 } },
          { { 0, 250 }, { 500, 250 }, { 250, 250 }, { 750, 171 } } },
        { 800,
          600,
          584,
          16,
          { { 784, 16 }, { 720, 16 }, { 752, 16 }, { 768, 16 }, { 736, 16 } },
          { { 0, 200 }, { 400, 200 }, { 200, 200 }, { 600, 120 } } },
        // Only the two rightmost lights whole, no room for labels; a bar lower than 16 px is all there is.
        { 40,
          10,
          0,
          10,
          { { 24, 16 }, { 0, 0 }, { 0, 8 }, { 8, 16 }, { 0, 0 } },
          { { 0, 0 }, { 0, 0 }, { 0, 0 }, { 0, 0 } } },
    };

    ContentRig rig;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        // Resizing lays the content out again before the bounds are read.
        rig.content->setSize (c.width, c.height);

        // The tabs fill everything above the bar at full width.
        EXPECT_EQ (rig.content->getTabs()->getBounds(), juce::Rectangle<int> (0, 0, c.width, c.barY));
        for (int i = 0; i < HoldingWindowComponent::numLights; ++i)
            EXPECT_EQ (rig.light ((Light) i).getBounds(),
                       juce::Rectangle<int> (c.lights[i].x, c.barY, c.lights[i].width, c.barHeight))
                << "light " << i;
        for (const auto kind : allKinds)
        {
            // Labels are looked up by enum index, though on screen the order is DUVRA in, DAW in,
            // DUVRA out, DAW out.
            const auto& box = c.labels[indexOf (kind)];
            EXPECT_EQ (rig.status (kind).getBounds(), juce::Rectangle<int> (box.x, c.barY, box.width, c.barHeight))
                << "label " << indexOf (kind);
        }
    }
}

TEST (HoldingWindowComponent, StatusTextsCarryTheirPrefixAndClearOnTheTwentiethTickAfter)
{
    const struct
    {
        PortKind kind;
        const char* prefix;
    } cases[] = {
        { PortKind::duvraIn, "DUVRA INPUT: " },
        { PortKind::duvraOut, "DUVRA OUTPUT: " },
        { PortKind::dawIn, "EXT/DAW INPUT: " },
        { PortKind::dawOut, "DAW OUTPUT: " },
    };

    ContentRig rig;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.prefix);
        auto& label = rig.status (c.kind);
        // Every status label uses a 10 px font and one fixed text colour.
        EXPECT_EQ (label.getFont().getHeight(), 10.0f);
        EXPECT_EQ (label.findColour (juce::Label::textColourId), juce::Colour (0xFFB8860B));

        // As the timer does it: the text, then the same tick's countdown.
        rig.content->showPortActivity ("Opened port", c.kind);
        // One tick shows the text; the same tick starts its countdown.
        rig.tick();
        EXPECT_EQ (label.getText(), juce::String (c.prefix) + "Opened port");
        // Text shown for one port must not reach the other three labels.
        for (const auto other : allKinds)
        {
            if (other != c.kind)
            {
                EXPECT_EQ (rig.status (other).getText(), "");
            }
        }

        // Nineteen more ticks keep the text; the twentieth after the showing tick clears it.
        rig.tick (19);
        EXPECT_EQ (label.getText(), juce::String (c.prefix) + "Opened port");
        rig.tick();
        EXPECT_EQ (label.getText(), "");

        // A new text within the time starts the count again.
        rig.content->showPortActivity ("first", c.kind);
        // Ten ticks into the count, a new text arrives; had the count gone on, it would clear ten
        // ticks later.
        rig.tick (10);
        rig.content->showPortActivity ("second", c.kind);
        // The new text's showing tick and nineteen more keep it, so twenty ticks later it still
        // shows.
        rig.tick (20);
        EXPECT_EQ (label.getText(), juce::String (c.prefix) + "second");
        rig.tick();
        EXPECT_EQ (label.getText(), "");
    }

    // A kind one past the last has no label, and no label shows its text.
    rig.content->showPortActivity ("nowhere", static_cast<PortKind> (numPortKinds));
    for (const auto kind : allKinds)
        EXPECT_EQ (rig.status (kind).getText(), "");
}

TEST (HoldingWindowComponent, LightsCarryTheirTooltipsAndIgnoreTheMouse)
{
    const struct
    {
        Light light;
        const char* tooltip;
    } cases[] = {
        { Light::pending, "Message pending status to Duvra" },
        { Light::midiIn, "MIDI in activity from Duvra" },
        { Light::midiOut, "MIDI out activity to Duvra" },
        { Light::sysExOut, "MIDI SysEx out activity to Duvra" },
        { Light::sysExIn, "MIDI SysEx in activity from Duvra" },
    };

    ContentRig rig;
    for (const auto& c : cases)
    {
        // Each light is a DrawableButton that fits its picture to its bounds and carries the same
        // component name.
        auto& light = rig.light (c.light);
        EXPECT_EQ (light.getTooltip(), c.tooltip);
        EXPECT_EQ (light.getName(), "button");
        EXPECT_EQ (light.getStyle(), juce::DrawableButton::ImageFitted);
        // Disabled, so a click cannot flip a light; only the content changes what it shows.
        EXPECT_FALSE (light.isEnabled()) << c.tooltip;
        EXPECT_TRUE (light.isVisible()) << c.tooltip;
        // The lights start lit and stay so until the first tick puts the activity lights out.
        EXPECT_TRUE (rig.isLit (c.light)) << "every light is lit until the first tick: " << c.tooltip;
    }
}

TEST (HoldingWindowComponent, APulsedLightGoesOutOnTheSecondTickAfter)
{
    const struct
    {
        Light light;
        // Pointer to the content method that records activity for this light.
        void (HoldingWindowComponent::*pulse)();
    } cases[] = {
        { Light::midiIn, &HoldingWindowComponent::pulseMidiInLight },
        { Light::midiOut, &HoldingWindowComponent::pulseMidiOutLight },
        { Light::sysExOut, &HoldingWindowComponent::pulseSysExOutLight },
        { Light::sysExIn, &HoldingWindowComponent::pulseSysExInLight },
    };

    ContentRig rig;
    // One tick with no activity recorded puts every activity light out.
    rig.tick();
    for (const auto& c : cases)
        EXPECT_FALSE (rig.isLit (c.light)) << "a quiet tick puts the activity lights out";
    EXPECT_TRUE (rig.isLit (Light::pending)) << "the ticks leave the pending light alone";

    for (const auto& c : cases)
    {
        SCOPED_TRACE ((int) c.light);
        (rig.content.get()->*c.pulse)();
        // A pulse lights its light at the next tick, and lights none of the others.
        rig.tick();
        EXPECT_TRUE (rig.isLit (c.light));
        for (const auto& other : cases)
        {
            if (other.light != c.light)
            {
                EXPECT_FALSE (rig.isLit (other.light));
            }
        }

        // It stays lit through the tick after, and goes out on the second tick after the one that
        // lit it.
        rig.tick();
        EXPECT_TRUE (rig.isLit (c.light));
        rig.tick();
        EXPECT_FALSE (rig.isLit (c.light));

        // Activity on every tick keeps it lit.
        for (int i = 0; i < 5; ++i)
        {
            (rig.content.get()->*c.pulse)();
            rig.tick();
            EXPECT_TRUE (rig.isLit (c.light));
        }
        // Once pulses stop, two quiet ticks put it out.
        rig.tick (2);
        EXPECT_FALSE (rig.isLit (c.light));
    }
}

TEST (HoldingWindowComponent, ThePendingLightFollowsTheRequestState)
{
    ContentRig rig;
    // Repeating a state and then changing it shows the light follows only the last call.
    for (const bool pending : { false, true, true, false })
    {
        rig.content->setPendingLight (pending);
        // Ticks do not change the pending light, so after three it still shows what was set.
        rig.tick (3);
        EXPECT_EQ (rig.isLit (Light::pending), pending);
    }
}

TEST (HoldingWindowComponent, LightsShowTheirLitAndUnlitPictures)
{
    const struct
    {
        Light light;
        bool lit;
        // The picture's centre pixel, as ARGB, for the light in that state.
        juce::uint32 centre;
    } cases[] = {
        { Light::pending, true, 0xFFD46A00 }, { Light::pending, false, 0xFF027800 },
        { Light::midiIn, true, 0xFF02FF00 },  { Light::midiIn, false, 0xFF027800 },
        { Light::sysExIn, true, 0xFF02FF00 }, { Light::sysExIn, false, 0xFF027800 },
    };

    ContentRig rig;
    for (const auto& c : cases)
    {
        auto& light = rig.light (c.light);
        // The toggle state is the opposite of lit: off shows the lit picture and on the unlit one,
        // as the expected pixels bear out.
        light.setToggleState (! c.lit, juce::dontSendNotification);
        const auto picture = light.createComponentSnapshot (light.getLocalBounds());
        // Sampling the snapshot's centre avoids the picture's edges and any scaling at its border.
        const auto middle = picture.getBounds().getCentre();
        EXPECT_EQ (picture.getPixelAt (middle.x, middle.y).getARGB(), c.centre)
            << (int) c.light << (c.lit ? " lit" : " unlit");
        EXPECT_TRUE (picture.getPixelAt (0, 0).isTransparent()) << "a light draws nothing around its picture";
    }
}

TEST (HoldingWindowComponent, TheStoredWindowSizeIsUsedOnlyWithinItsBounds)
{
    const struct
    {
        // Width and height seeded in the settings; none seeded when empty.
        std::optional<std::pair<int, int>> stored;
        int width, height;
    } cases[] = {
        { std::nullopt, 800, 600 },         { { { 1920, 1000 } }, 1280, 720 }, { { { 201, 201 } }, 201, 201 },
        { { { 1919, 1079 } }, 1919, 1079 }, { { { 200, 600 } }, 1280, 720 },   { { { 800, 1080 } }, 1280, 720 },
        { { { -5, 600 } }, 1280, 720 },
    };

    for (const auto& c : cases)
    {
        // The lambda seeds the store before the content is built, so the size is read during
        // construction.
        ContentRig rig (
            [&] (SettingsStore& store)
            {
                if (c.stored)
                {
                    store.setIntSetting (SettingId::windowWidth, c.stored->first);
                    store.setIntSetting (SettingId::windowHeight, c.stored->second);
                }
            });
        EXPECT_EQ (rig.content->getWidth(), c.width);
        EXPECT_EQ (rig.content->getHeight(), c.height);
    }
}

TEST (HoldingWindowComponent, ResizingStoresOnlySizesWithinTheBounds)
{
    const struct
    {
        int width, height;
        bool stored;
    } cases[] = {
        { 1919, 1079, true }, { 1920, 700, false }, { 700, 1080, false },
        { 201, 201, true },   { 200, 500, false },  { 640, 480, true },
    };

    ContentRig rig;
    auto& settings = rig.content->getSettings();
    for (const auto& c : cases)
    {
        // Read before each resize, so a refused size must leave both stored values as they were.
        const int widthBefore = settings.getIntSetting (SettingId::windowWidth);
        const int heightBefore = settings.getIntSetting (SettingId::windowHeight);
        rig.content->setSize (c.width, c.height);
        EXPECT_EQ (settings.getIntSetting (SettingId::windowWidth), c.stored ? c.width : widthBefore) << c.width;
        EXPECT_EQ (settings.getIntSetting (SettingId::windowHeight), c.stored ? c.height : heightBefore) << c.height;
    }
}

TEST (HoldingWindowComponent, ClosingSavesTheWindowSize)
{
    ContentRig rig;
    rig.content->setSize (1000, 700);
    const auto file = rig.content->getSettings().getSettingsFile();
    // Destroying the content writes the settings file.
    rig.content.reset();

    const auto xml = juce::parseXML (file);
    ASSERT_NE (xml, nullptr);
    std::map<juce::String, juce::String> values;
    // Each setting is a VALUE element whose name and val attributes are collected here.
    for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
        values[value->getStringAttribute ("name")] = value->getStringAttribute ("val");
    EXPECT_EQ (values["windowWidth"], "1000");
    EXPECT_EQ (values["windowHeight"], "700");
}

TEST (HoldingWindowComponent, StoredColoursReachTheLookTheTabsTheSettingsPageAndTheDisplay)
{
    const struct
    {
        // A string of hex digits for the theme colour, stored under bgColour.
        const char* bgColour; // nullptr: none stored
        int screenStyle;
        // theme is the page colour, text the colour drawn over it, and foreground and background
        // the display's colours for the chosen screen style.
        juce::uint32 theme, text, foreground, background;
    } cases[] = {
        // The default has no alpha digits and reads as the opaque grey the colour selector shows.
        { nullptr, 0, 0xFFDDDDDD, 0xFF000000, 0xFFFFFF00, 0xFF000000 },
        { "ff000000", 5, 0xFF000000, 0xFFFFFFFF, 0xFF0000FF, 0xFF8080FF },
        { "ff102030", 6, 0xFF102030, 0xFFFFFFFF, 0xFF585B4F, 0xFFACADA7 },
        { "fff0f0f0", 2, 0xFFF0F0F0, 0xFF000000, 0xFF008000, 0xFF000000 },
        { "ffffffff", 7, 0xFFFFFFFF, 0xFF000000, 0xFFFFFF00, 0xFF000000 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.bgColour != nullptr ? c.bgColour : "none");
        ContentRig rig (
            [&] (SettingsStore& store)
            {
                if (c.bgColour != nullptr)
                    store.setStringSetting (SettingId::bgColour, c.bgColour);
                store.setIntSetting (SettingId::screenShotColour, c.screenStyle);
            });
        auto& content = *rig.content;

        // The content's own background follows the stored theme.
        EXPECT_EQ (content.getBackgroundColour().getARGB(), c.theme);
        auto& look = content.getPageLook();
        // Labels, toggle text and both tick colours take the text colour.
        for (const int id : { (int) juce::Label::textColourId, (int) juce::ToggleButton::textColourId,
                              (int) juce::ToggleButton::tickColourId, (int) juce::ToggleButton::tickDisabledColourId })
            EXPECT_EQ (look.findColour (id).getARGB(), c.text) << id;
        // Every tab, front one included, is painted in the theme colour.
        for (int i = 0; i < content.getTabs()->getNumTabs(); ++i)
            EXPECT_EQ (content.getTabs()->getTabBackgroundColour (i).getARGB(), c.theme) << i;
        EXPECT_EQ (&content.getTabs()->getLookAndFeel(), &look);

        // The controller bars' values stand over the page and the bar alike: text colour, and a bar a
        // third of the way from the page's colour to it.
        EXPECT_EQ (look.findColour (juce::Slider::textBoxTextColourId).getARGB(), c.text);
        const auto bar = look.findColour (juce::Slider::trackColourId);
        const auto theme = juce::Colour (c.theme), text = juce::Colour (c.text);
        // Each channel lies 35 percent of the way from theme to text, within 2 levels. On the
        // default grey with black text, each channel comes to 221 + 0.35 x (0 - 221), about 143.6.
        for (const auto& [channel, from, to] : { std::tuple{ bar.getRed(), theme.getRed(), text.getRed() },
                                                 std::tuple{ bar.getGreen(), theme.getGreen(), text.getGreen() },
                                                 std::tuple{ bar.getBlue(), theme.getBlue(), text.getBlue() } })
            EXPECT_NEAR (channel, from + 0.35 * (to - from), 2.0);
        // The Settings page draws its lines in the text colour.
        EXPECT_EQ (content.getMidiComms()->getLineColour().getARGB(), c.text);
        // The display colours come from the stored screen style together with the theme.
        EXPECT_EQ (content.getScreenColours().foreground, c.foreground);
        EXPECT_EQ (content.getScreenColours().background, c.background);
    }
}

TEST (HoldingWindowComponent, TheFirstRunShowsOpaqueLightGreyPagesAndAYellowFrontTab)
{
    // No settings file: the default "dddddd" has no alpha digits and must not leave the pages see-through
    // over the window's dark background.
    ContentRig rig;
    auto& content = *rig.content;
    auto* tabs = content.getTabs();
    const auto shot = content.createComponentSnapshot (content.getLocalBounds());

    // The page area under the tab bar, inset 4 px so the tab component's outline is not sampled.
    const auto page = tabs->getBoundsInParent().withTrimmedTop (tabs->getTabBarDepth()).reduced (4);
    // Three corners and the centre; the bottom-right point is one pixel in, the last pixel inside
    // the area.
    for (const auto point : { page.getTopLeft(), page.getCentre(), page.getBottomRight() - juce::Point<int> (1, 1) })
        EXPECT_EQ (shot.getPixelAt (point.x, point.y).getARGB(), 0xFFDDDDDDu) << point.toString();

    auto& bar = tabs->getTabbedButtonBar();
    for (int i = 0; i < tabs->getNumTabs(); ++i)
    {
        // The tab button's bounds are relative to the bar, and the bar's to the tabs, so both
        // offsets move it into the content's coordinates.
        const auto area = bar.getTabButton (i)->getBounds() + bar.getPosition() + tabs->getPosition();
        const auto inside = shot.getPixelAt (area.getX() + 3, area.getY() + 3);
        // Only the front tab has that colour; every tab is fully opaque either way.
        EXPECT_EQ (inside.getARGB() == 0xFFFFF12Du, i == 0) << i << ": " << inside.toDisplayString (true);
        EXPECT_EQ (inside.getAlpha(), 255) << i;
    }
}

TEST (HoldingWindowComponent, TheSettingsPagesColourChoicesRecolourTheContent)
{
    ContentRig rig;
    auto& page = *rig.content->getMidiComms();
    // The rig finds a child of the page by its component name.
    auto& styles = rig.find<juce::ComboBox> (page, "screenStyleCombo");
    // A synchronous notification makes the content recolour before the next line reads it.
    styles.setSelectedItemIndex (3, juce::sendNotificationSync);
    EXPECT_EQ (rig.content->getScreenColours().foreground, 0xFF0000FFu);

    auto& selector = rig.find<juce::ColourSelector> (page, "colourSelector");
    // A dark theme colour picked on the page reaches the tabs and turns the page's lines white.
    selector.setCurrentColour (juce::Colour (0xFF202020), juce::sendNotificationSync);
    EXPECT_EQ (rig.content->getTabs()->getTabBackgroundColour (0).getARGB(), 0xFF202020u);
    EXPECT_EQ (page.getLineColour().getARGB(), 0xFFFFFFFFu);
    EXPECT_EQ (rig.content->getScreenColours().foreground, 0xFF0000FFu) << "the display style stays";
}

TEST (HoldingWindowComponent, TheTooltipWindowExistsOnlyWhenTipsWereOnAtStart)
{
    for (const bool tips : { true, false })
    {
        // The store is seeded before the content is built, which is the only time the tooltip
        // window is created or not.
        ContentRig rig ([&] (SettingsStore& store) { store.setBoolSetting (SettingId::toolTips, tips); });
        EXPECT_EQ (rig.content->hasTooltipWindow(), tips);
        EXPECT_EQ (rig.find<juce::ToggleButton> (*rig.content->getMidiComms(), "showTooltipsButton").getToggleState(),
                   tips);

        // The page's switch changes only what the next start does.
        rig.find<juce::ToggleButton> (*rig.content->getMidiComms(), "showTooltipsButton")
            .setToggleState (! tips, juce::sendNotificationSync);
        // After the switch flips, the window is as it was at start; only the stored setting
        // changes.
        EXPECT_EQ (rig.content->hasTooltipWindow(), tips);
        EXPECT_EQ (rig.content->getSettings().getBoolSetting (SettingId::toolTips), ! tips);
    }
}

TEST (HoldingWindowComponent, TheFileDialogFolderIsKeptInTheSettings)
{
    ContentRig rig ([] (SettingsStore& store) { store.setStringSetting (SettingId::defaultPath, "/music/banks"); });
    // The stored folder is read when the content is built.
    EXPECT_EQ (rig.content->getDefaultPath(), "/music/banks");

    rig.content->setDefaultPath ("/music/backups");
    // Setting the path writes it to the settings at once, without waiting for close.
    EXPECT_EQ (rig.content->getDefaultPath(), "/music/backups");
    EXPECT_EQ (rig.content->getSettings().getStringSetting (SettingId::defaultPath), "/music/backups");
}

TEST (HoldingWindowComponent, FileDialogsOpenInTheStoredFolderOnlyWhenItIsAnAbsoluteFolderThatExists)
{
    ContentRig rig;
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const struct
    {
        juce::String stored;
        juce::File expected;
    } cases[] = {
        { rig.folder.getFullPathName(), rig.folder },
        { "", home },
        { "relative/folder", home },
        { rig.folder.getChildFile ("gone").getFullPathName(), home },
        { rig.folder.getChildFile ("DuvraEdit.settings").getFullPathName(), home }, // a file, not a folder
    };

    for (const auto& c : cases)
    {
        // Each case overwrites the stored path on the same content.
        rig.content->setDefaultPath (c.stored);
        EXPECT_EQ (rig.content->getDialogFolder(), c.expected) << c.stored;
    }
}

TEST (HoldingWindowComponent, TheTimerAsksTheSynthesizerForItsStatusAndTheStatusBarFollowsTheTraffic)
{
    using Kind = ReceivedMessage::Kind;
    const struct
    {
        bool autoPageChange, showOnlyMonitor;
        uint8_t flags;
    } cases[] = { { false, false, 0 }, { true, false, 1 }, { false, true, 2 }, { true, true, 3 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ((int) c.flags);
        // Fresh ports and synthesizer for each case, on the shared real clock, so no traffic
        // carries over.
        InMemoryMidiPorts ports{ &MillisecondClock::getDefault() };
        SimulatedDuvra synth (ports);
        ContentRig rig (
            [&] (SettingsStore& store)
            {
                // Auto-connect lets the first tick find and open the synthesizer's ports.
                store.setBoolSetting (SettingId::autoConnectDuvra, true);
                store.setBoolSetting (SettingId::autoPageChange, c.autoPageChange);
                store.setBoolSetting (SettingId::showOnlyMonitor, c.showOnlyMonitor);
            },
            ports);

        // Nothing is sent before the first tick connects.
        EXPECT_TRUE (synth.getReceived().empty());

        // Lights blink for only a tick or two, so each sighting is latched while the loop polls.
        bool sysExOutSeen = false, sysExInSeen = false, sentShown = false;
        ASSERT_TRUE (runMessageLoopUntil (
            [&]
            {
                sysExOutSeen = sysExOutSeen || rig.isLit (Light::sysExOut);
                sysExInSeen = sysExInSeen || rig.isLit (Light::sysExIn);
                sentShown =
                    sentShown || rig.status (PortKind::duvraOut).getText() == "DUVRA OUTPUT: SysEx: Status request";
                // Two requests show the timer keeps asking, not just once at connect.
                return sysExOutSeen && sysExInSeen && sentShown && synth.getReceived (Kind::command).size() >= 2;
            }))
            << "SysEx out " << sysExOutSeen << ", SysEx in " << sysExInSeen << ", text shown " << sentShown;

        for (const auto& request : synth.getReceived (Kind::command))
        {
            // Every command the synthesizer got is a status request carrying the flag byte.
            EXPECT_EQ (request.command, (uint8_t) SysExCommand::statusRequest);
            EXPECT_EQ (request.parameter, c.flags);
        }
        // The simulator keeps the flags of its last request, which must match too.
        EXPECT_EQ (synth.getLastStatusFlags(), c.flags);

        // Between the requests of each second every light goes out, the pending one with the request answered.
        EXPECT_TRUE (runMessageLoopUntil (
            [&]
            {
                // Passes only when all five lights, pending included, are out at the same poll.
                for (int i = 0; i < HoldingWindowComponent::numLights; ++i)
                    if (rig.isLit ((Light) i))
                        return false;
                return true;
            }));

        // A knob turned on the synthesizer is plain MIDI in.
        synth.sendParameterChange (ParameterChange{ 2, 1, 64, 0 });
        // A parameter change from the synthesizer lights MIDI in, not SysEx in.
        EXPECT_TRUE (runMessageLoopUntil ([&] { return rig.isLit (Light::midiIn); }));
    }
}

TEST (HoldingWindowComponent, WithNoSynthesizerOutputOpenThePendingLightStaysLit)
{
    const struct
    {
        // No synthesizer on the ports while auto-connect is on, or a synthesizer plugged in while
        // auto-connect is off.
        const char* name;
        bool synthPlugged, autoConnect;
    } cases[] = { { "no synthesizer", false, true }, { "not connected", true, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        InMemoryMidiPorts ports{ &MillisecondClock::getDefault() };
        // The only output listed is a keyboard, so nothing matches the synthesizer's port unless
        // one is plugged in.
        ports.setOutputs ({ "Keyboard MIDI 1" });
        std::optional<SimulatedDuvra> synth;
        // optional defers building the simulator, which attaches itself to the ports, to the case
        // that has one.
        if (c.synthPlugged)
            synth.emplace (ports);

        ContentRig rig (
            [&] (SettingsStore& store) { store.setBoolSetting (SettingId::autoConnectDuvra, c.autoConnect); }, ports);
        auto& processor = *rig.content->getMidiProcessor();

        // The first tick puts the activity lights out and the pending light too, as nothing is pending yet;
        // then it posts the status request, which has nowhere to go. The next tick lights the pending light.
        ASSERT_TRUE (runMessageLoopUntil (
            [&] { return ! rig.isLit (Light::midiIn) && processor.isRequestPending() && rig.isLit (Light::pending); }));

        // Through more than one second's poll it stays pending, and lit.
        const auto until = juce::Time::getMillisecondCounter() + 1500;
        // Latched as false on any poll where the pending light was out.
        bool stayedLit = true;
        runMessageLoopUntil (
            [&]
            {
                stayedLit = stayedLit && rig.isLit (Light::pending);
                // Comparing the signed difference keeps the deadline right across a wrap of the
                // millisecond counter.
                return (juce::int32) (juce::Time::getMillisecondCounter() - until) >= 0;
            });
        EXPECT_TRUE (stayedLit);
        EXPECT_TRUE (processor.isRequestPending());
        if (synth)
        {
            // With no output open, the plugged-in synthesizer received nothing at all.
            EXPECT_TRUE (synth->getReceived().empty());
        }
    }
}

namespace
{
/** Every area of a component, its children's included, that asked to be drawn again: JUCE hands each
    repaint up to the first cached image on its way to the window. The component owns it once set. */
struct RepaintRecorder : juce::CachedComponentImage
{
    // Keeps the component only to know its bounds when a whole repaint is asked for.
    explicit RepaintRecorder (juce::Component& c) : component (c) {}

    void paint (juce::Graphics&) override {}
    // A repaint of the whole component is recorded as its local bounds.
    bool invalidateAll() override { return invalidate (component.getLocalBounds()); }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        // Areas pile up in call order until the next take().
        areas.push_back (area);
        return false;
    }
    void releaseResources() override {}

    /** The areas asked for since the last call, and forgets them. */
    std::vector<juce::Rectangle<int>> take() { return std::exchange (areas, {}); }

    // The component this image is attached to.
    juce::Component& component;
    // Areas recorded since the last take().
    std::vector<juce::Rectangle<int>> areas;
};

RepaintRecorder& recordRepaints (juce::Component& component)
{
    component.setVisible (true); // an invisible component repaints nothing
    auto* recorder = new RepaintRecorder (component);
    // The content takes ownership of the recorder; the reference returned stays valid only while
    // the content keeps it.
    component.setCachedComponentImage (recorder);
    // Drops whatever was recorded while attaching, so tests start from nothing.
    recorder->take();
    return *recorder;
}

/** The in-memory ports, counting the reads of the input list that every device refresh makes. */
class CountingPorts : public InMemoryMidiPorts
{
public:
    using InMemoryMidiPorts::InMemoryMidiPorts;

    juce::StringArray getInputNames() override
    {
        // Counted before delegating, so each refresh shows up even when the list is unchanged.
        ++inputListReads;
        return InMemoryMidiPorts::getInputNames();
    }

    std::atomic<int> inputListReads{ 0 };
};
} // namespace

TEST (HoldingWindowComponent, TicksWhereNothingChangesRepaintNothing)
{
    // No synthesizer: the first status request stays pending, and nothing else happens.
    CountingPorts ports{ &MillisecondClock::getDefault() };
    // A keyboard on both sides and no synthesizer, so the device lists never change and nothing
    // answers.
    ports.setInputs ({ "Keyboard MIDI 1" });
    ports.setOutputs ({ "Keyboard MIDI 1" });
    // Default settings, with the counting ports in place of the real ones.
    ContentRig rig ({}, ports);
    auto& repaints = recordRepaints (*rig.content);

    // True once every status label is blank, so opening texts have timed out.
    const auto allTextsEmpty = [&]
    {
        for (const auto kind : allKinds)
            if (rig.status (kind).getText().isNotEmpty())
                return false;
        return true;
    };
    // Waits past the first refreshes, until the status request is pending and any opening texts
    // have cleared.
    ASSERT_TRUE (runMessageLoopUntil (
        [&] { return ports.inputListReads >= 4 && rig.isLit (Light::pending) && allTextsEmpty(); }));

    // Over two more device refreshes, a second and more of 40 ms ticks, the lists read unchanged.
    repaints.take();
    // Reads counted from here, so the wait covers newer refreshes only.
    const int readsBefore = ports.inputListReads;
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ports.inputListReads >= readsBefore + 4; }));
    // Unchanged lists, a steady pending light and blank labels must cause no repaint at all.
    EXPECT_TRUE (repaints.take().empty());
    EXPECT_TRUE (rig.isLit (Light::pending));
}

TEST (HoldingWindowComponent, AStatusTextOrLightRepaintsItselfOnlyAndOnlyWhenItChanges)
{
    ContentRig rig;
    auto& content = *rig.content;
    // The pending light is put out and one tick run before recording, so every light starts out.
    content.setPendingLight (false);
    rig.tick();
    auto& repaints = recordRepaints (content);

    // Each step as the timer's tick makes it; what it must have repainted, none when nullptr.
    const auto expectRepainted = [&] (juce::Component* expected, const char* step)
    {
        // take() also clears the record, so each step sees only its own repaints.
        const auto areas = repaints.take();
        if (expected == nullptr)
        {
            EXPECT_TRUE (areas.empty()) << step;
            return;
        }
        EXPECT_FALSE (areas.empty()) << step;
        // Each area must fall inside the expected child's bounds, in the content's coordinates, so
        // no sibling repainted too.
        for (const auto& area : areas)
            EXPECT_TRUE (expected->getBounds().contains (area)) << step << ": " << area.toString();
    };

    auto* label = &rig.status (PortKind::dawIn);
    content.showPortActivity ("Opened Keyboard MIDI 1", PortKind::dawIn);
    rig.tick();
    expectRepainted (label, "a new text");
    // The same text again restarts its countdown but changes nothing on screen.
    content.showPortActivity ("Opened Keyboard MIDI 1", PortKind::dawIn);
    rig.tick (20);
    expectRepainted (nullptr, "the same text again, its tick and the nineteen after");
    rig.tick();
    expectRepainted (label, "the twentieth tick after clears it");
    rig.tick (5);
    expectRepainted (nullptr, "ticks with nothing to clear");

    auto* light = &rig.light (Light::midiOut);
    content.pulseMidiOutLight();
    rig.tick();
    expectRepainted (light, "a light pulsed");
    content.pulseMidiOutLight();
    rig.tick();
    // A light already lit does not repaint when pulsed again.
    expectRepainted (nullptr, "a lit light pulsed again");
    rig.tick (2);
    expectRepainted (light, "the light put out");
    rig.tick (5);
    expectRepainted (nullptr, "ticks with nothing to put out");

    for (const bool pending : { true, true, false, false })
    {
        // Computed before the call, as the pending light changes at once without a tick.
        const bool changes = rig.isLit (Light::pending) != pending;
        content.setPendingLight (pending);
        // The repeated true and false calls check that an unchanged pending state repaints
        // nothing.
        expectRepainted (changes ? &rig.light (Light::pending) : nullptr, pending ? "pending" : "not pending");
    }
}
