#include "CustomTabbedComponent.h"
#include "HoldingWindowComponent.h"
#include "MainComponent.h"
#include "ParameterVocabulary.h"
#include "PatchSetup.h"
#include "support/EditPatchWindowRig.h"

#include <gtest/gtest.h>

// The Edit Patch-Setup page end to end: the whole window content with its processor's worker and timer
// running, connected to the simulated synthesizer. Lists are set as a user sets them, "Send" is pressed,
// and the synthesizer's own patches come back into the rows.

namespace
{
using Bytes = std::vector<uint8_t>;
constexpr int mappingStart = PatchLayout::mappingOffset;

/** Entry n of the 36 bytes from byte 4044, written as the 12 bits from bit 12n of a 288-bit big-endian
    number. */
void packEntry (Bytes& record, int n, int value)
{
    for (int i = 0; i < 12; ++i)
    {
        const int bit = 12 * n + i;
        auto& byte = record[(size_t) (mappingStart + bit / 8)];
        const auto mask = (uint8_t) (0x80 >> (bit % 8));
        byte = (uint8_t) (((value >> (11 - i)) & 1) != 0 ? byte | mask : byte & ~mask);
    }
}

Bytes mappingOf (const Bytes& record)
{
    return { record.begin() + mappingStart, record.begin() + mappingStart + PatchLayout::mappingBytes };
}

/** What a row shows for a page: its name in capitals, none for a page the synthesizer does not name. */
juce::String pageText (int page)
{
    return juce::String (NameTable (ParameterVocabulary::mappingPageNames)[page]).toUpperCase();
}

/** The destination's name in the list of its page: the global destinations for "off" and "global params",
    the patch settings for the last page, the page destinations for every other. */
juce::String destinationText (int page, int destination)
{
    namespace V = ParameterVocabulary;
    const NameTable list = page < 2     ? NameTable (V::globalParamNames)
                           : page == 35 ? NameTable (V::patchSettingNames)
                                        : NameTable (V::pageParamNames);
    return juce::String (list[destination]).toUpperCase();
}

/** The window content with the synthesizer connected and the start-up exchange over. */
struct LiveContent : EditPatchWindowRig
{
    static bool runUntil (std::function<bool()> condition) { return eventually (std::move (condition)); }

    Bytes currentPatch() { return activeWorkingPatch(); }

    /** The rig waits out the start-up exchange as it is built. */
    bool settle() { return ! ::testing::Test::HasFatalFailure(); }

    /** A choice in a list as the user makes it. */
    static void choose (juce::ComboBox& combo, int index)
    {
        combo.setSelectedItemIndex (index, juce::sendNotificationAsync);
        auto done = std::make_shared<std::atomic<bool>> (false);
        juce::MessageManager::callAsync ([done] { *done = true; });
        ASSERT_TRUE (runUntil ([done] { return done->load(); }));
    }
};
} // namespace

TEST (PatchSetupIntegration, ListsSetByTheUserReachTheSynthesizerOnSendAndItsPatchesComeBackIntoTheRows)
{
    LiveContent live;
    ASSERT_TRUE (live.settle());
    auto& content = *live.content;
    auto& setup = *content.getPatchSetup();
    content.getTabs()->setCurrentTabIndex ((int) TabIndex::editPatchSetup);

    const struct
    {
        int row, page, destination;
    } choices[] = { { 0, 2, 5 }, { 1, 35, 3 }, { 5, 1, 59 }, { 12, 17, 40 }, { 23, 34, 48 } };

    auto expected = live.currentPatch();
    for (const auto& c : choices)
    {
        LiveContent::choose (setup.getPageCombo (c.row), c.page);
        LiveContent::choose (setup.getDestinationCombo (c.row), c.destination);
        packEntry (expected, c.row, c.page * 64 + c.destination);
    }
    ASSERT_EQ (mappingOf (live.currentPatch()), mappingOf (expected));

    // Pressed once nothing else is pending: the timer that posts the status requests runs on this thread.
    ASSERT_TRUE (LiveContent::runUntil ([&] { return ! content.getMidiProcessor()->isRequestPending(); }));
    setup.getSendButton().triggerClick();
    ASSERT_TRUE (
        LiveContent::runUntil ([&] { return mappingOf (live.synth.getCurrentPatch()) == mappingOf (expected); }));
    const auto received = live.synth.getCurrentPatch();
    EXPECT_TRUE (isValidPatchRecord (received.data()));
    EXPECT_EQ (received, live.currentPatch());

    // The synthesizer sends a patch of its own while the Edit Patch page is shown, with every kind of entry:
    // each list, a page the synthesizer does not name, a destination past its list.
    content.getTabs()->setCurrentTabIndex ((int) TabIndex::editPatch);
    auto patch = received;
    std::array<std::pair<int, int>, 24> entries;
    for (int n = 0; n < 24; ++n)
    {
        switch (n % 4)
        {
            case 0:
                entries[(size_t) n] = { 35, n % 7 };
                break;
            case 1:
                entries[(size_t) n] = { 1, n * 7 % 64 };
                break;
            case 2:
                entries[(size_t) n] = { 2 + n, (n * 5 + 4) % 64 };
                break;
            default:
                entries[(size_t) n] = { 40 + n, n };
                break;
        }
        packEntry (patch, n, entries[(size_t) n].first * 64 + entries[(size_t) n].second);
    }
    setRecordName ("Mapped", patch.data());
    uint8_t scratch[PatchLayout::checksummedBytes];
    stampPatchRecord (scratch, patch.data());
    live.synth.sendTransfer ((uint8_t) SysExCommand::patchData, patch);

    ASSERT_TRUE (LiveContent::runUntil ([&] { return live.currentPatch() == patch; }));
    const auto rowsShowEntries = [&]
    {
        for (int n = 0; n < 24; ++n)
        {
            const auto [page, destination] = entries[(size_t) n];
            if (setup.getPageCombo (n).getText() != pageText (page) ||
                setup.getDestinationCombo (n).getText() != destinationText (page, destination))
                return false;
        }
        return true;
    };
    ASSERT_TRUE (LiveContent::runUntil (rowsShowEntries));
    EXPECT_EQ (setup.getPageCombo (3).getText(), "");
    EXPECT_EQ (setup.getDestinationCombo (1).getText(), "LFO2 FREQUENCY");
    for (const int past : { 9, 10, 20, 22 }) // destinations 63, 54, 6 and 50: past their lists
        EXPECT_EQ (setup.getDestinationCombo (past).getText(), "") << past;
    EXPECT_EQ (live.currentPatch(), patch); // showing wrote nothing
}
