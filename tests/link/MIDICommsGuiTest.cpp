/*
 * Drives the MIDI settings page through its child controls, found by component ID. It checks what
 * the page writes to a SettingsStore kept in a fresh temporary folder, what it passes to its host,
 * and how often it tells the processor to re-apply settings. PageRig builds the store, optionally
 * seeds it, then hooks up a counting processor, a recording host and the page, in that order, so
 * only the page's own writes are counted. Clicks and picks fire listeners synchronously, so each
 * assertion sees the effect at once. Further tests pin the control texts, the stored colour text
 * format, the layout at fixed sizes, the drawing and the ownership of the device list boxes it
 * shares with a TestConnection.
 */
#include "MIDIComms.h"
#include "MIDIConnection.h"
#include "SettingsStore.h"
#include "support/InMemoryMidiPorts.h"
#include "support/ScriptedDialogs.h"
#include "support/TestConnection.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

namespace
{
/** The window content as the page sees it: records what the page hands on. */
struct FakeHost : SettingsPageHost
{
    SettingsStore& store;
    // Handed out by getMidiConnection; null when the rig is built without a connection.
    MIDIConnection* connection;
    // Every channel the page passes to setMidiChannel, in call order; the page passes one while it
    // is being built, so a fresh rig already holds {1}.
    std::vector<int> channels;
    // One entry per applyColours call: the background as ARGB and the display style index, which
    // is -1 when no style row is selected.
    std::vector<std::pair<juce::uint32, int>> colours;

    FakeHost (SettingsStore& s, MIDIConnection* c) : store (s), connection (c) {}

    SettingsStore& getSettingsStore() override { return store; }
    MIDIConnection* getMidiConnection() override { return connection; }
    void setMidiChannel (int channel) override { channels.push_back (channel); }
    void applyColours (juce::Colour background, int screenStyle) override
    {
        colours.emplace_back (background.getARGB(), screenStyle);
    }
};

/** Stands in for the MIDI processor that the store tells about changed settings. */
struct CountingProcessor : SettingsListener
{
    // Counts applySettings calls; the tests expect it to rise for every toggle but tooltips and
    // for the send rate, and to stay put for loading, channel, style and colour.
    int applied = 0;
    void applySettings() override { ++applied; }
};

// Owns one page and everything it needs; members are built in declaration order, so the dialogs
// and ports exist before the store and connection that take them.
struct PageRig
{
    // A temporary file name used as a directory root, so each rig writes its settings under its
    // own folder, which the destructor deletes.
    juce::File root = juce::File::createTempFile ("duvra-settings-page");
    juce::File folder = root.getChildFile ("DuvraEdit");
    ScriptedDialogs dialogs;
    std::unique_ptr<SettingsStore> store;
    InMemoryMidiPorts ports;
    TestConnection connection{ ports };
    CountingProcessor processor;
    std::unique_ptr<FakeHost> host;
    std::unique_ptr<MIDIComms> page;

    // storedBefore writes settings into the store before the page exists, as an earlier run's
    // settings file would; withConnection false gives the host a null connection; look is passed
    // to the page for its controls.
    explicit PageRig (std::function<void (SettingsStore&)> storedBefore = {}, bool withConnection = true,
                      juce::LookAndFeel* look = nullptr)
    {
        folder.createDirectory();
        store = std::make_unique<SettingsStore> (dialogs, folder);
        if (storedBefore)
            storedBefore (*store);
        // The processor is hooked up only after seeding, so seeded writes never reach
        // CountingProcessor and applied starts at zero.
        store->setProcessor (&processor);
        host = std::make_unique<FakeHost> (*store, withConnection ? &connection : nullptr);
        page = std::make_unique<MIDIComms> (*host, look);
        // Gives the page the size whose layout LayoutOfA1000By700Page pins.
        page->setSize (1000, 700);
    }

    ~PageRig()
    {
        // The page goes first, while the store and connection it was built against still exist;
        // then the store, then the folder it wrote to.
        page.reset();
        store.reset();
        root.deleteRecursively();
    }

    // Looks a child up by component ID and casts it to the expected control type; a missing or
    // mistyped child is reported with its ID.
    template <typename Type> Type& find (const juce::String& id)
    {
        auto* component = dynamic_cast<Type*> (page->findChildWithID (id));
        EXPECT_NE (component, nullptr) << id;
        return *component;
    }
    juce::ToggleButton& toggle (const juce::String& id) { return find<juce::ToggleButton> (id); }
    juce::ComboBox& combo (const juce::String& id) { return find<juce::ComboBox> (id); }
    juce::ColourSelector& colourSelector() { return find<juce::ColourSelector> ("colourSelector"); }

    /** What a click on a toggle does: flip it and tell its listeners. */
    void click (const juce::String& id)
    {
        auto& button = toggle (id);
        // sendNotificationSync runs the page's listeners before this returns, so the stored
        // setting can be checked on the very next line.
        button.setToggleState (! button.getToggleState(), juce::sendNotificationSync);
    }
    // Selects the first row whose text matches exactly, notifying listeners synchronously, and
    // records a test failure if no row matches.
    void pick (const juce::String& id, const juce::String& text)
    {
        auto& box = combo (id);
        for (int i = 0; i < box.getNumItems(); ++i)
            if (box.getItemText (i) == text)
                return box.setSelectedItemIndex (i, juce::sendNotificationSync);
        ADD_FAILURE() << "no item " << text;
    }
};

// One toggle on the page: its component ID, the boolean setting it writes and the state it shows
// when there is no settings file.
struct ToggleCase
{
    const char* id;
    SettingId setting;
    bool fresh; // with no settings file
};

// Shared by the default, writing and loading tests, each of which walks all five entries.
constexpr ToggleCase toggleCases[] = {
    { "showTooltipsButton", SettingId::toolTips, true },
    { "onlyDuvraButton", SettingId::hideNonDuvra, true },
    { "includeSysExButton", SettingId::forwardSysExToDaw, false },
    { "autoConnectButton", SettingId::autoConnectDuvra, true },
    { "thruButton", SettingId::thruEnabled, false },
};
} // namespace

TEST (MIDIComms, FreshSettingsShowTheDefaultsAndBuildingWritesOnlyTheChannel)
{
    PageRig rig;
    EXPECT_EQ (rig.combo ("sendRateCombo").getText(), "fast");
    EXPECT_EQ (rig.combo ("screenStyleCombo").getText(), "yellow");
    EXPECT_EQ (rig.combo ("channelCombo").getText(), "1");
    for (const auto& c : toggleCases)
        EXPECT_EQ (rig.toggle (c.id).getToggleState(), c.fresh) << c.id;
    EXPECT_EQ (rig.colourSelector().getCurrentColour().getARGB(), 0xFFDDDDDDu); // "dddddd" shown opaque
    // The line colour stays transparent until the host sets one, so the routing diagram is
    // invisible at first.
    EXPECT_TRUE (rig.page->getLineColour().isTransparent());

    // Building calls setMidiChannel once with the shown channel, never calls applyColours, and
    // tells the processor nothing.
    EXPECT_EQ (rig.host->channels, std::vector<int> ({ 1 }));
    EXPECT_TRUE (rig.host->colours.empty());
    EXPECT_EQ (rig.processor.applied, 0);
    // The colour text stays as stored; the page shows it opaque without rewriting it as ffdddddd.
    EXPECT_EQ (rig.store->getStringSetting (SettingId::bgColour), "dddddd");

    // The host switches the toggle to match its tooltip window at start-up; the setting stays as it is.
    rig.page->setTooltipsToggle (false);
    EXPECT_FALSE (rig.toggle ("showTooltipsButton").getToggleState());
    // setTooltipsToggle only moves the control; it does not write the setting.
    EXPECT_TRUE (rig.store->getBoolSetting (SettingId::toolTips));
}

TEST (MIDIComms, TheControlsCarryThePagesTextsAndTooltips)
{
    PageRig rig;
    const std::map<juce::String, juce::StringArray> items = {
        { "sendRateCombo", { "fastest", "very fast", "fast", "average", "slow", "very slow", "slowest" } },
        { "screenStyleCombo", { "yellow", "red", "green", "blue", "white", "blue LCD", "mono LCD" } },
    };
    for (const auto& [id, texts] : items)
    {
        auto& box = rig.combo (id);
        // Item IDs run 1 to 7 for indexes 0 to 6; the send rate is stored as the ID and the
        // display style as the index, as CombosAndColourWriteThePagesValues shows.
        ASSERT_EQ (box.getNumItems(), texts.size());
        for (int i = 0; i < texts.size(); ++i)
        {
            EXPECT_EQ (box.getItemText (i), texts[i]);
            EXPECT_EQ (box.getItemId (i), i + 1);
        }
    }
    auto& channels = rig.combo ("channelCombo");
    // Channels 1 to 16 in order, so row 15 shows 16 and has ID 16.
    ASSERT_EQ (channels.getNumItems(), 16);
    EXPECT_EQ (channels.getItemText (15), "16");
    EXPECT_EQ (channels.getItemId (15), 16);

    struct Text
    {
        const char* id;
        const char* text;
        const char* tooltip;
    };
    const Text texts[] = {
        { "showTooltipsButton", "Show tooltips (close and re-open to apply)", "" },
        { "onlyDuvraButton", "Only 'Duvra' devices",
          "Remove non-Duvra devices from the 'Duvra' in and out device lists, remove Duvra devices from the DAW in "
          "and out lists." },
        { "includeSysExButton", "Include SysEx", "Forward incoming SysEx data from Duvra directly to DAW output" },
        { "autoConnectButton", "Auto-connect Duvra", "" },
        { "thruButton", "THRU", "" },
    };
    // An empty expected tooltip means the toggle carries none.
    for (const auto& t : texts)
    {
        EXPECT_EQ (rig.toggle (t.id).getButtonText(), t.text);
        EXPECT_EQ (rig.toggle (t.id).getTooltip(), t.tooltip);
    }
    EXPECT_EQ (rig.combo ("sendRateCombo").getTooltip(),
               "A faster setting speeds up data transfer to Duvra but uses more CPU overhead and data may not be "
               "received by Duvra correctly.\nIf you are using the 'real' MIDI ports (instead of USB) the faster "
               "speeds will cause data loss and so will not transfer correctly.");
    EXPECT_EQ (rig.combo ("channelCombo").getTooltip(), "Set MIDI channel for SysEx and NRPN (for both IN and OUT)");
    EXPECT_EQ (rig.combo ("screenStyleCombo").getTooltip(), "Set colour theme of live OLED display");

    // Each label maps to its component name and its shown text; several names differ from the
    // text.
    const std::map<juce::String, std::pair<juce::String, juce::String>> labels = {
        { "sendRateLabel", { "Send rate Label", "MIDI SysEx send rate to Duvra:" } },
        { "screenStyleLabel", { "OLED display colour", "OLED display colour" } },
        { "colourThemeLabel", { "Overall colour theme", "Overall colour theme" } },
        { "channelLabel", { "MIDI channel", "MIDI channel" } },
        { "duvraInLabel", { "Midi Input Duvra Label", "MIDI input from Duvra:" } },
        { "duvraOutLabel", { "Midi Output Duvra Label", "MIDI output to Duvra:" } },
        { "dawInLabel", { "Midi Input Label", "MIDI input from controllers and DAW (use loopback/software thru):" } },
        { "dawOutLabel", { "Midi Output Label", "MIDI output to DAW (use loopback/software thru):" } },
    };
    for (const auto& [id, nameAndText] : labels)
    {
        auto& label = rig.find<juce::Label> (id);
        EXPECT_EQ (label.getName(), nameAndText.first);
        EXPECT_EQ (label.getText(), nameAndText.second);
    }
    EXPECT_EQ (rig.find<juce::Label> ("colourThemeLabel").getTooltip(), "Set colour of background");
    EXPECT_EQ (rig.find<juce::Label> ("sendRateLabel").getTooltip(),
               "A faster setting speeds up data transfer to Duvra but uses more CPU overhead and data may not be "
               "received by Duvra correctly");
    // The four device list headings share one font height, left alignment and read-only state.
    for (const char* id : { "duvraInLabel", "duvraOutLabel", "dawInLabel", "dawOutLabel" })
    {
        auto& label = rig.find<juce::Label> (id);
        EXPECT_EQ (label.getFont().getHeight(), 15.0f);
        EXPECT_EQ (label.getJustificationType(), juce::Justification::centredLeft);
        EXPECT_FALSE (label.isEditable());
    }
    EXPECT_EQ (rig.find<juce::Label> ("colourThemeLabel").getFont().getHeight(), 14.0f);
}

TEST (MIDIComms, EachToggleWritesItsSettingAtOnce)
{
    for (const auto& c : toggleCases)
    {
        // A fresh rig for each toggle, so the processor count starts at zero every time.
        PageRig rig;
        // Every toggle but tooltips re-applies the processor settings once per click.
        const bool tellsProcessor = c.setting != SettingId::toolTips;

        rig.click (c.id);
        // The first click flips the fresh state and writes it straight to the store, with no save
        // needed to read it back here.
        EXPECT_EQ (rig.store->getBoolSetting (c.setting), ! c.fresh) << c.id;
        EXPECT_EQ (rig.processor.applied, tellsProcessor ? 1 : 0) << c.id;

        rig.click (c.id);
        EXPECT_EQ (rig.store->getBoolSetting (c.setting), c.fresh) << c.id;
        EXPECT_EQ (rig.processor.applied, tellsProcessor ? 2 : 0) << c.id;
        EXPECT_TRUE (rig.host->colours.empty());
    }
}

TEST (MIDIComms, CombosAndColourWriteThePagesValues)
{
    PageRig rig;
    // Drops the channel the page passed while it was being built, so only the pick below is seen.
    rig.host->channels.clear();

    rig.pick ("sendRateCombo", "slowest");
    // 'slowest' is the seventh row, ID 7, so the ID is what gets stored; 'fastest' would store 1.
    EXPECT_EQ (rig.store->getIntSetting (SettingId::midiSendRate), 7);
    EXPECT_EQ (rig.processor.applied, 1); // the send rate is re-applied at once

    rig.pick ("screenStyleCombo", "mono LCD");
    EXPECT_EQ (rig.store->getIntSetting (SettingId::screenShotColour), 6); // the index, not the id
    ASSERT_EQ (rig.host->colours.size(), 1u);
    // The style change passes the current background along with it: the stored 'dddddd' shown
    // opaque, paired with style 6.
    EXPECT_EQ (rig.host->colours.back(), std::make_pair (0xFFDDDDDDu, 6));

    rig.pick ("channelCombo", "16");
    EXPECT_EQ (rig.store->getIntSetting (SettingId::midiBasicChannel), 16);
    EXPECT_EQ (rig.host->channels, std::vector<int> ({ 16 }));

    rig.colourSelector().setCurrentColour (juce::Colour (0xFFFF0000), juce::sendNotificationSync);
    EXPECT_EQ (rig.store->getStringSetting (SettingId::bgColour), "ffff0000");
    ASSERT_EQ (rig.host->colours.size(), 2u);
    // The colour change is paired with the style already selected, still 6; the stored text keeps
    // the alpha byte ff.
    EXPECT_EQ (rig.host->colours.back(), std::make_pair (0xFFFF0000u, 6));

    EXPECT_EQ (rig.processor.applied, 1); // neither style, channel nor colour re-applies the processor settings

    // Written for good: a store opened afterwards on the same folder reads them.
    rig.store->saveIfNeeded();
    SettingsStore reopened (rig.dialogs, rig.folder);
    EXPECT_EQ (reopened.getIntSetting (SettingId::midiSendRate), 7);
    EXPECT_EQ (reopened.getIntSetting (SettingId::screenShotColour), 6);
    EXPECT_EQ (reopened.getIntSetting (SettingId::midiBasicChannel), 16);
    EXPECT_EQ (reopened.getStringSetting (SettingId::bgColour), "ffff0000");
}

TEST (MIDIComms, LoadingSetsTheControlsAndWritesNothingBack)
{
    // Seeds every setting with a non-default value before the page exists; none of these writes
    // reaches the processor.
    PageRig rig (
        [] (SettingsStore& store)
        {
            store.setStringSetting (SettingId::bgColour, "ff00ff00");
            store.setIntSetting (SettingId::screenShotColour, 5);
            store.setIntSetting (SettingId::midiSendRate, 1);
            store.setIntSetting (SettingId::midiBasicChannel, 9);
            for (const auto& c : toggleCases)
                store.setBoolSetting (c.setting, ! c.fresh);
        });

    EXPECT_EQ (rig.colourSelector().getCurrentColour().getARGB(), 0xFF00FF00u);
    // Stored style 5 is the sixth row, 'blue LCD'; stored send rate 1 is ID 1, 'fastest'.
    EXPECT_EQ (rig.combo ("screenStyleCombo").getText(), "blue LCD");
    EXPECT_EQ (rig.combo ("sendRateCombo").getText(), "fastest");
    EXPECT_EQ (rig.combo ("channelCombo").getText(), "9");
    for (const auto& c : toggleCases)
        EXPECT_EQ (rig.toggle (c.id).getToggleState(), ! c.fresh) << c.id;
    EXPECT_EQ (rig.host->channels, std::vector<int> ({ 9 }));

    // Loading again changes nothing and tells no one but the processor's channel.
    rig.page->loadFromSettings();
    EXPECT_EQ (rig.processor.applied, 0);
    EXPECT_TRUE (rig.host->colours.empty());
    EXPECT_EQ (rig.host->channels, std::vector<int> ({ 9, 9 }));
    EXPECT_EQ (rig.store->getStringSetting (SettingId::bgColour), "ff00ff00");
}

TEST (MIDIComms, StoredValuesOutOfRangeShowNothingAndStayUntilTheUserPicks)
{
    // Seeds values just outside each range: style index 7 past the last row 6, send rate ID 0
    // below the first ID 1, and channel 17 above 16.
    PageRig rig (
        [] (SettingsStore& store)
        {
            store.setIntSetting (SettingId::screenShotColour, 7);
            store.setIntSetting (SettingId::midiSendRate, 0);
            store.setIntSetting (SettingId::midiBasicChannel, 17);
        });

    EXPECT_EQ (rig.combo ("screenStyleCombo").getSelectedItemIndex(), -1);
    EXPECT_EQ (rig.combo ("screenStyleCombo").getText(), "");
    // Selected ID 0 means no row is selected.
    EXPECT_EQ (rig.combo ("sendRateCombo").getSelectedId(), 0);
    EXPECT_EQ (rig.combo ("channelCombo").getText(), "1"); // the row chosen when the page was built
    // The out-of-range channel is never passed to the host, not even while the page is being
    // built.
    EXPECT_TRUE (rig.host->channels.empty());
    // Showing nothing does not rewrite the stored values.
    EXPECT_EQ (rig.store->getIntSetting (SettingId::screenShotColour), 7);
    EXPECT_EQ (rig.store->getIntSetting (SettingId::midiSendRate), 0);
    EXPECT_EQ (rig.store->getIntSetting (SettingId::midiBasicChannel), 17);

    // A colour change with no display style chosen passes the style on as none.
    rig.colourSelector().setCurrentColour (juce::Colour (0xFF123456), juce::sendNotificationSync);
    ASSERT_EQ (rig.host->colours.size(), 1u);
    EXPECT_EQ (rig.host->colours.back(), std::make_pair (0xFF123456u, -1));

    rig.pick ("sendRateCombo", "average");
    // 'average' is the fourth row, so ID 4 replaces the stored 0.
    EXPECT_EQ (rig.store->getIntSetting (SettingId::midiSendRate), 4);

    // A channel out of range from anywhere is ignored.
    for (int channel : { 0, -1, 17, 1000 })
        rig.page->setMidiChannel (channel);
    // Neither the host's channel list nor the stored channel 17 changes.
    EXPECT_TRUE (rig.host->channels.empty());
    EXPECT_EQ (rig.store->getIntSetting (SettingId::midiBasicChannel), 17);
}

TEST (MIDIComms, ColoursAreStoredAsLowercaseHexWithoutLeadingZeros)
{
    // 0x00DDDDDD loses its zero alpha byte and reads back as 'dddddd'; 0 writes '0' rather than an
    // empty text.
    const std::pair<juce::uint32, const char*> written[] = {
        { 0xFFFF0000, "ffff0000" }, { 0xFF00FF00, "ff00ff00" }, { 0xFFDDDDDD, "ffdddddd" },
        { 0x00DDDDDD, "dddddd" },   { 0x0000000A, "a" },        { 0x00000000, "0" },
    };
    for (const auto& [argb, text] : written)
        EXPECT_EQ (MIDIComms::colourToSettingText (juce::Colour (argb)), text);
}

TEST (MIDIComms, ColourTextsWithoutAlphaDigitsReadAsOpaque)
{
    const std::pair<const char*, juce::uint32> read[] = {
        // Eight digits or more: the value as written, alpha first (the last eight digits count).
        { "ffff0000", 0xFFFF0000 },
        { "ff00ff00", 0xFF00FF00 },
        { "80102030", 0x80102030 },
        { "00dddddd", 0x00DDDDDD },
        { "#FF00ff00", 0xFF00FF00 }, // characters that are not digits are skipped
        { "1ff102030", 0xFF102030 },
        // Fewer: the first run's default and other short texts mean the colour the selector shows, opaque.
        { "dddddd", 0xFFDDDDDD },
        { "#dddddd", 0xFFDDDDDD },
        { "fdddddd", 0xFFDDDDDD },
        { "a", 0xFF00000A },
        { "0", 0xFF000000 },
        { "", 0xFF000000 },
    };
    // 'fdddddd' has seven digits, fewer than eight, so the top byte is forced to ff whatever its
    // low digit: 0x0FDDDDDD reads as 0xFFDDDDDD; '1ff102030' keeps its last eight digits,
    // ff102030.
    for (const auto& [text, argb] : read)
        EXPECT_EQ (MIDIComms::colourFromSettingText (text).getARGB(), argb) << text;
}

TEST (MIDIComms, LayoutOfA1000By700Page)
{
    // The first column starts at the 10 pixel margin and is 326 wide; the third ends at the right
    // margin, so it starts at 1000 − 10 − 326 = 664; the channel label and combo split the first
    // column into 163 and 163; the lower half splits 980 into two 490 columns.
    PageRig rig;
    // Inner height 680: 0.06 × 680 = 40.8 is above 40, so rows are 30 high; the column is 980 / 3 = 326.
    const std::map<juce::String, juce::Rectangle<int>> expected = {
        { "channelLabel", { 10, 10, 163, 30 } },
        { "channelCombo", { 173, 10, 163, 30 } },
        { "onlyDuvraButton", { 10, 40, 326, 30 } },
        { "autoConnectButton", { 336, 40, 654, 30 } },
        { "duvraInLabel", { 10, 70, 326, 30 } },
        { "duvraOutLabel", { 664, 70, 326, 30 } },
        { "Midi Input Selector Duvra", { 10, 100, 326, 85 } },
        { "Midi Output Selector Duvra", { 664, 100, 326, 85 } },
        { "dawInLabel", { 10, 185, 326, 30 } },
        { "dawOutLabel", { 664, 185, 326, 30 } },
        { "Midi Input Selector", { 10, 215, 326, 170 } },
        { "Midi Output Selector", { 664, 215, 326, 170 } },
        { "includeSysExButton", { 449, 96, 81, 30 } },
        { "logoButton", { 449, 164, 81, 65 } },
        { "thruButton", { 449, 266, 81, 30 } },
        { "sendRateLabel", { 10, 385, 490, 30 } },
        { "screenStyleLabel", { 500, 385, 490, 30 } },
        { "sendRateCombo", { 10, 415, 490, 30 } },
        { "screenStyleCombo", { 500, 415, 490, 30 } },
        { "showTooltipsButton", { 10, 445, 490, 240 } },
        { "colourThemeLabel", { 500, 445, 490, 30 } },
        { "colourSelector", { 500, 475, 490, 210 } },
    };

    int checked = 0;
    for (auto* child : rig.page->getChildren())
    {
        // Children with no component ID, the device list boxes here, are keyed by their name.
        const auto key = child->getComponentID().isNotEmpty() ? child->getComponentID() : child->getName();
        const auto it = expected.find (key);
        // Any child the table does not name fails at once.
        ASSERT_NE (it, expected.end()) << "unexpected child " << key;
        EXPECT_EQ (child->getBounds(), it->second) << key;
        EXPECT_TRUE (child->isVisible()) << key;
        ++checked;
    }
    // Together with the lookup above, this proves every table entry matched exactly one child.
    EXPECT_EQ (checked, (int) expected.size());
}

TEST (MIDIComms, ALowerPageShrinksTheColourSelectorFirst)
{
    PageRig rig;
    rig.page->setSize (1000, 680); // inner height 660: rows 39.6, so 39 high
    EXPECT_EQ (rig.combo ("channelCombo").getBounds(), juce::Rectangle<int> (173, 10, 163, 39));
    // With 39-high rows the lower rows move down: the colour theme label sits at 491, and the
    // selector keeps only 140 of its 210, ending at 670, ten above the bottom.
    EXPECT_EQ (rig.find<juce::Label> ("colourThemeLabel").getBounds(), juce::Rectangle<int> (500, 491, 490, 39));
    EXPECT_EQ (rig.colourSelector().getBounds(), juce::Rectangle<int> (500, 530, 490, 140));
    EXPECT_EQ (rig.toggle ("showTooltipsButton").getBounds(), juce::Rectangle<int> (10, 491, 490, 179));
}

TEST (MIDIComms, TinyPagesLeaveEveryControlEmptyAndPaintSafely)
{
    PageRig rig;
    // A visible line colour makes the diagram actually paint at each size.
    rig.page->setLineColour (juce::Colours::red);
    for (const auto& size : { juce::Point<int> (20, 20), juce::Point<int> (20, 700), juce::Point<int> (1000, 20),
                              juce::Point<int> (0, 0), juce::Point<int> (7, 3) })
    {
        rig.page->setSize (size.x, size.y);
        for (auto* child : rig.page->getChildren())
            EXPECT_TRUE (child->getBounds().isEmpty())
                << child->getComponentID() << child->getName() << " at " << size.x << "x" << size.y;
        // Snapshots are taken only at sizes with area, and each one runs the page's paint at that
        // tiny size.
        if (size.x > 0 && size.y > 0)
            rig.page->createComponentSnapshot (rig.page->getLocalBounds());
    }
}

TEST (MIDIComms, TheRoutingDiagramIsDrawnInTheLineColour)
{
    PageRig rig;
    // With L = 1.03 × 326, D = 0.97 × 326, Y0 = 26 and V = 680: three of the dots, and a point off every line.
    const juce::Point<int> dots[] = { { 582, 175 }, { 375, 249 }, { 547, 217 } };
    const juce::Point<int> clear (420, 140);

    // The page fills no background, so pixels it does not draw stay fully transparent in the
    // snapshot.
    auto image = rig.page->createComponentSnapshot (rig.page->getLocalBounds());
    for (const auto& p : dots)
        EXPECT_EQ (image.getPixelAt (p.x, p.y).getAlpha(), 0) << "invisible before the host sets a colour";

    rig.page->setLineColour (juce::Colour (0xFFFF0000));
    image = rig.page->createComponentSnapshot (rig.page->getLocalBounds());
    for (const auto& p : dots)
        EXPECT_EQ (image.getPixelAt (p.x, p.y).getARGB(), 0xFFFF0000u) << p.x << "," << p.y;
    // The point off every line stays transparent, so the red comes from the lines and not from a
    // fill.
    EXPECT_EQ (image.getPixelAt (clear.x, clear.y).getAlpha(), 0);
}

TEST (MIDIComms, TheLogoIsTheProgramsPicture)
{
    PageRig rig;
    auto& logo = rig.find<juce::DrawableButton> ("logoButton");
    EXPECT_EQ (logo.getName(), "duvraEditLogo");
    EXPECT_EQ (logo.getStyle(), juce::DrawableButton::ImageFitted);
    // The logo image comes from the program's picture data; a DrawableText here would mean the
    // data did not decode.
    const auto* picture = dynamic_cast<const juce::DrawableImage*> (logo.getNormalImage());
    ASSERT_NE (picture, nullptr) << "the logo fell back to its text";
    EXPECT_EQ (picture->getImage().getBounds(), juce::Rectangle<int> (0, 0, 256, 256));
    EXPECT_TRUE (picture->getImage().hasAlphaChannel());

    const char notAPicture[] = "PNG? no";
    // sizeof counts the terminating null, so all eight bytes go in; they are no image, so
    // createLogo falls back to text.
    const auto fallback = MIDIComms::createLogo (notAPicture, sizeof (notAPicture));
    const auto* text = dynamic_cast<const juce::DrawableText*> (fallback.get());
    ASSERT_NE (text, nullptr);
    EXPECT_EQ (text->getText(), "Image N/A!");
}

TEST (MIDIComms, TheDawListBoxesAreThePagesAndTheConnectionRefreshesThem)
{
    PageRig rig;
    // getListBox takes the direction first, then whether it is a Duvra list; false picks the DAW
    // boxes the page created.
    auto* dawIn = rig.connection.getListBox (true, false);
    auto* dawOut = rig.connection.getListBox (false, false);
    ASSERT_NE (dawIn, nullptr);
    ASSERT_NE (dawOut, nullptr);
    EXPECT_EQ (dawIn->getParentComponent(), rig.page.get());
    EXPECT_EQ (dawIn->getName(), "Midi Input Selector");
    EXPECT_EQ (dawIn->getTooltip(), "Choose MIDI input(s) to connect to (DAW and MIDI controllers)");
    EXPECT_EQ (dawOut->getName(), "Midi Output Selector");
    EXPECT_EQ (dawOut->getTooltip(), "Choose MIDI output(s) to connect to (DAW)");
    EXPECT_EQ (rig.connection.getListBox (true, true)->getParentComponent(), rig.page.get());
    EXPECT_EQ (rig.connection.getListBox (false, true)->getParentComponent(), rig.page.get());

    // A DAW port plugged while the program runs shows from the next refresh on.
    rig.ports.setInputs ({ "Loopback A", "Duvra-6 MIDI 1" });
    rig.ports.setOutputs ({ "Loopback A" });
    rig.connection.refreshAllDeviceLists();
    // With 'Only Duvra devices' on, as it is for fresh settings, the DAW input list leaves out the
    // Duvra port and shows one row.
    EXPECT_EQ (dawIn->getModel()->getNumRows(), 1);
    EXPECT_EQ (dawOut->getModel()->getNumRows(), 1);

    // Deleting the page takes its boxes out of the connection and leaves the synthesizer's boxes to it.
    rig.page.reset();
    EXPECT_EQ (rig.connection.getListBox (true, false), nullptr);
    EXPECT_EQ (rig.connection.getListBox (false, false), nullptr);
    ASSERT_NE (rig.connection.getListBox (true, true), nullptr);
    EXPECT_EQ (rig.connection.getListBox (true, true)->getParentComponent(), nullptr);
    // A refresh after the page is gone must not touch the deleted DAW boxes.
    rig.connection.refreshAllDeviceLists();
}

TEST (MIDIComms, WithoutAConnectionThePageShowsNoDeviceListsAndStillWrites)
{
    PageRig rig ({}, false);
    for (auto* child : rig.page->getChildren())
        EXPECT_EQ (dynamic_cast<MIDIDeviceListBox*> (child), nullptr);
    rig.pick ("channelCombo", "3");
    EXPECT_EQ (rig.store->getIntSetting (SettingId::midiBasicChannel), 3);
    rig.page->setLineColour (juce::Colours::black);
    // Painting with the diagram coloured also works with no connection.
    rig.page->createComponentSnapshot (rig.page->getLocalBounds());
}

TEST (MIDIComms, EveryControlDrawsWithTheGivenLook)
{
    // Coloured as the window content colours its look for the background "ffdddddd".
    const juce::Colour background (0xFFDDDDDD);
    const auto text = background.contrasting (1.0f);
    juce::LookAndFeel_V4 look;
    // The text and tick colours of labels and toggles are set to the contrast colour, as the host
    // would set them for this background.
    for (int id : { (int) juce::Label::textColourId, (int) juce::ToggleButton::textColourId,
                    (int) juce::ToggleButton::tickColourId, (int) juce::ToggleButton::tickDisabledColourId })
        look.setColour (id, text);

    // Built on the heap so it can be destroyed explicitly before look.
    auto rig = std::make_unique<PageRig> (nullptr, true, &look);
    rig->ports.setInputs ({ "Duvra-6 MIDI 1", "Loopback A", "Keyboard" });
    rig->ports.setOutputs ({ "Duvra-6 MIDI 1", "Loopback A" });
    // Fills the device lists so the snapshot shows them populated.
    rig->connection.refreshAllDeviceLists();
    rig->page->setLineColour (text);

    for (auto* child : rig->page->getChildren())
        EXPECT_EQ (&child->getLookAndFeel(), &look) << child->getComponentID() << child->getName();

    const auto page = rig->page->createComponentSnapshot (rig->page->getLocalBounds());
    // The snapshot is laid over a plain background fill, as the host's window would show it.
    juce::Image shot (juce::Image::ARGB, page.getWidth(), page.getHeight(), true);
    {
        juce::Graphics g (shot);
        g.fillAll (background);
        g.drawImageAt (page, 0, 0);
    }
    // The page fills no background of its own; black text lands on the host's grey.
    EXPECT_EQ (shot.getPixelAt (995, 5).getARGB(), background.getARGB());

    // The composed picture is written as a PNG only when DUVRA_SCREENSHOT_DIR names a folder; it
    // replaces any earlier file.
    if (const auto folder = juce::SystemStats::getEnvironmentVariable ("DUVRA_SCREENSHOT_DIR", {}); folder.isNotEmpty())
    {
        const auto file = juce::File (folder).getChildFile ("settings-page.png");
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (shot, out);
    }
    rig.reset(); // the page goes before its look
}
