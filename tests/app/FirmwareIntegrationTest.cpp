#include "support/FirmwarePageRig.h"

#include <gtest/gtest.h>

// The Firmware/Backup/Info page with the window content, its MIDI processor's worker and timer, and the
// simulated synthesizer on its ports: what the synthesizer receives from each press, and what comes back.

namespace
{
using Bytes = std::vector<uint8_t>;
using Kind = ReceivedMessage::Kind;

constexpr size_t wholeMemory = 0x300000;

// A sanitizer build's worker and simulator need up to minutes for the 49000 messages of a restore, or
// the 16000 of the largest firmware.
constexpr uint32_t restoreTimeoutMs = 240000;

juce::String versionQuestion (const char* fileVersion, const char* synthVersion)
{
    return juce::String ("Current Duvra firmware version is newer.\nFile version: ") + fileVersion +
           "\nDuvra version: " + synthVersion +
           "\n***** WARNING *****\nUpdating to older firmware may cause loss of Duvra functionality, or loss of "
           "data.\nFor example, buttons may not work properly anymore or saved patches may corrupt!";
}

size_t firmwareImagesReceived (SimulatedDuvra& synth)
{
    return synth.getReceived (Kind::firmware).size();
}
} // namespace

TEST (FirmwareIntegration, FirmwareGoesOutInBlocksAndTheSynthesizersNewVersionReachesThePage)
{
    FirmwarePageRig rig (true);
    rig.synth->setFirmwareVersion (0x113);
    rig.settle();

    const auto image = FirmwarePageRig::firmwareImage (1000, 0x0114);
    rig.dialogs().fileAnswers.push_back (rig.writeFile ("new.dbin", image));
    rig.pressWhenFree ("updateFirmwareButton");
    ASSERT_EQ (rig.dialogs().shown.size(), 1u) << "a newer file is sent without a question";

    ASSERT_TRUE (rig.synth->waitForReceived (Kind::firmware));
    const auto received = rig.synth->getReceived (Kind::firmware).front();
    EXPECT_EQ (received.data, image);
    EXPECT_EQ (received.messageCount, 1000 / 64 + 1);
    EXPECT_TRUE (received.applied) << received.problem;

    // The synthesizer now reports the file's version in its status replies.
    EXPECT_TRUE (runMessageLoopUntil ([&] { return rig.page().getSynthFirmwareVersion() == 0x114; }));
}

TEST (FirmwareIntegration, AnOlderOrUnknownVersionAsksFirstComparingTheLow16Bits)
{
    const struct
    {
        uint32_t synthVersion;
        uint16_t fileVersion;
        const char* question[2]; // file and synthesizer version as the question shows them; none: no question
        bool answer;
        bool sent;
    } cases[] = {
        { 0, 0x0113, { "113", "UNKNOWN" }, false, false },   { 0, 0x0113, { "113", "UNKNOWN" }, true, true },
        { 0x113, 0x0113, { nullptr, nullptr }, true, true }, { 0x113, 0x0114, { nullptr, nullptr }, true, true },
        { 0x113, 0x0112, { "112", "113" }, false, false },   { 0x113, 0x0112, { "112", "113" }, true, true },
        { 0x10113, 0x0112, { "112", "113" }, false, false }, { 0x10113, 0x0113, { nullptr, nullptr }, true, true },
    };

    FirmwarePageRig rig (true);
    rig.settle();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String::toHexString (c.synthVersion) + ", file " +
                      juce::String::toHexString (c.fileVersion));
        rig.reportVersion (c.synthVersion);
        // A firmware send is refused while the one before is still going out.
        ASSERT_TRUE (runMessageLoopUntil ([&] { return ! rig.processor().isFirmwareGoingOut(); }));
        const auto image = FirmwarePageRig::firmwareImage (256, c.fileVersion);
        rig.dialogs().shown.clear();
        rig.dialogs().okAnswers = { c.answer };
        rig.dialogs().fileAnswers.push_back (rig.writeFile ("image.dbin", image));
        const auto imagesBefore = firmwareImagesReceived (*rig.synth);

        rig.pressWhenFree ("updateFirmwareButton");

        const auto& shown = rig.dialogs().shown;
        if (c.question[0] != nullptr)
        {
            ASSERT_EQ (shown.size(), 2u);
            EXPECT_EQ (shown[1].kind, "okCancel");
            EXPECT_EQ (shown[1].title, "Warning");
            EXPECT_EQ (shown[1].message, versionQuestion (c.question[0], c.question[1]));
        }
        else
        {
            EXPECT_EQ (shown.size(), 1u);
        }

        if (c.sent)
        {
            ASSERT_TRUE (rig.synth->waitForReceived (Kind::firmware, imagesBefore + 1));
            EXPECT_EQ (rig.synth->getReceived (Kind::firmware).back().data, image);
        }
        else
        {
            EXPECT_FALSE (rig.processor().isRequestPending()) << "nothing posted";
        }
    }
    EXPECT_TRUE (rig.synth->waitUntilIdle());
    EXPECT_EQ (firmwareImagesReceived (*rig.synth), 5u);
}

TEST (FirmwareIntegration, GetInfoShowsTheAboutTextAtOnceAndTheSynthesizersInfoWhenItComes)
{
    FirmwarePageRig rig (true);
    rig.settle();

    // Identifier 0044A0B1-2A-3, 42 power cycles, marker, format 2, version 0x0120, build date, board 0102,
    // and the name of the synthesizer's current patch.
    auto block = rig.synth->getInfoBlock();
    const char name[] = "Info Patch";
    std::fill (block.begin() + 146, block.begin() + 162, (uint8_t) 0);
    std::copy (name, name + sizeof (name) - 1, block.begin() + 146);
    rig.synth->setInfoBlock (block);

    const juce::String about = "DuvraEdit - software for controlling Duvra synthesizers\n\nVersion 1.0.9\n";
    rig.page().showInfo (block.data()); // an earlier reply still shown
    ASSERT_NE (rig.infoText(), about);

    rig.pressWhenFree ("getInfoButton");
    EXPECT_EQ (rig.infoText(), about);
    EXPECT_TRUE (rig.dialogs().shown.empty());

    EXPECT_TRUE (runMessageLoopUntil (
        [&]
        {
            return rig.infoText() == about + "\nSystem identifier (3 words):\n0044A0B1-2A-3\n"
                                             "Firmware version : 00000120\nFirmware build date : Mar 14 2024\n"
                                             "UI PCB version : 0102\nActive patch name: Info Patch\n"
                                             "Power cycles : 42";
        }))
        << rig.infoText();
}

TEST (FirmwareIntegration, ABackupSavedAndRestoredPutsTheSynthesizersSetupAndMemoryBack)
{
    FirmwarePageRig rig (true);
    rig.settle();
    auto& synth = *rig.synth;

    // The backup: each request's reply is offered for saving, and saved as the synthesizer holds it.
    const struct
    {
        const char* request;
        const char* restore;
        juce::File file;
        Bytes held;
    } backups[] = {
        { "requestSetupButton", "sendSetupButton", rig.files.getChildFile ("backup.setup"), synth.getSetup() },
        { "requestBulkButton", "sendBulkButton", rig.files.getChildFile ("backup.dat"), synth.getBulkMemory() },
    };
    ASSERT_EQ (backups[0].held.size(), 256u);
    ASSERT_EQ (backups[1].held.size(), wholeMemory);

    for (const auto& b : backups)
    {
        rig.dialogs().fileAnswers.push_back (b.file);
        rig.pressWhenFree (b.request);
        ASSERT_TRUE (
            runMessageLoopUntil ([&] { return b.file.getSize() == (juce::int64) b.held.size(); }, restoreTimeoutMs))
            << b.request;
        juce::MemoryBlock saved;
        ASSERT_TRUE (b.file.loadFileAsData (saved));
        EXPECT_EQ (saved, juce::MemoryBlock (b.held.data(), b.held.size())) << b.request;
    }

    synth.withMemory (
        [] (SimulatedDuvraMemory& m)
        {
            for (auto& b : m.setup)
                b ^= 0x5A;
            auto& memory = m.bulkMemory();
            for (size_t i = 0; i < memory.size(); i += 4093)
                memory[i] ^= 0xA5;
            return 0;
        });
    ASSERT_NE (synth.getSetup(), backups[0].held);
    ASSERT_NE (synth.getBulkMemory(), backups[1].held);

    // The restore, setup first: it keeps the link busy for milliseconds, the whole memory for minutes.
    rig.dialogs().fileAnswers.push_back (backups[0].file);
    rig.pressWhenFree (backups[0].restore);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return synth.getSetup() == backups[0].held; }));
    // Its five packets, under 400 bytes, are due within 20 + 2 x 400 x 1000 / 33275 ms: the link is free after.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);

    rig.dialogs().fileAnswers.push_back (backups[1].file);
    rig.pressWhenFree (backups[1].restore);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return synth.getBulkMemory() == backups[1].held; }, restoreTimeoutMs));

    std::vector<juce::String> shown;
    for (const auto& box : rig.dialogs().shown)
        shown.push_back (box.kind);
    EXPECT_EQ (shown, (std::vector<juce::String>{ "save", "save", "open", "open" })) << "choosers, no box";

    // Eight transfers of 96 blocks of 4096 bytes each, block numbers in two 7-bit bytes.
    std::vector<ReceivedMessage> chunks;
    for (const auto& t : synth.getReceived (Kind::transfer))
        if (t.command == (uint8_t) SysExCommand::bulkWrite)
            chunks.push_back (t);
    ASSERT_EQ (chunks.size(), 8u);
    for (int k = 0; k < 8; ++k)
    {
        const int firstBlock = 96 * k;
        EXPECT_EQ (chunks[(size_t) k].arguments,
                   (SysExArguments{ (uint8_t) (firstBlock / 128), (uint8_t) (firstBlock % 128), 96 }))
            << k;
        EXPECT_TRUE (chunks[(size_t) k].applied) << k << ": " << chunks[(size_t) k].problem;
    }
}

TEST (FirmwareIntegration, ARestoreCutOffByUnpluggingIsShownAndTheNextOneLandsWhole)
{
    FirmwarePageRig rig (true);
    rig.settle();
    auto& synth = *rig.synth;

    const auto backup = synth.getBulkMemory();
    synth.withMemory (
        [] (SimulatedDuvraMemory& m)
        {
            for (auto& b : m.bulkMemory())
                b = (uint8_t) ~b;
            return 0;
        });
    const auto backupFile = rig.writeFile ("backup.dat", backup);

    // About 6000 messages make a chunk of the restore: the cable is pulled in the fourth.
    synth.unplugAfterReceiving (20000);
    rig.dialogs().fileAnswers.push_back (backupFile);
    rig.pressWhenFree ("sendBulkButton");

    // The output closed, or, when the worker was still planning chunks then, the rest of them dropped.
    auto& outputStatus = rig.rig->status (PortKind::duvraOut);
    EXPECT_TRUE (runMessageLoopUntil (
        [&]
        {
            return outputStatus.getText() == "DUVRA OUTPUT: Closing device." ||
                   outputStatus.getText() == "DUVRA OUTPUT: Rest of transfer dropped: Duvra output closed";
        },
        restoreTimeoutMs));
    EXPECT_TRUE (synth.waitUntilIdle ((int) restoreTimeoutMs));
    EXPECT_NE (synth.getBulkMemory(), backup);

    // Plugged in again and chosen on the Settings page's lists.
    synth.plug();
    auto& processor = rig.processor();
    processor.refreshAllDeviceLists();
    for (const bool isInput : { true, false })
    {
        const int rows = isInput ? processor.getNumInputDevices (true) : processor.getNumOutputDevices (true);
        for (int row = 0; row < rows; ++row)
            if (processor.getDeviceEntry (row, isInput, true)->name == SimulatedDuvra::defaultPortName)
                processor.getListBox (isInput, true)->selectRow (row); // the list opens what is selected
    }
    ASSERT_TRUE (processor.isDuvraOutputOpen());

    rig.dialogs().fileAnswers.push_back (backupFile);
    rig.pressWhenFree ("sendBulkButton");
    EXPECT_TRUE (runMessageLoopUntil ([&] { return synth.getBulkMemory() == backup; }, restoreTimeoutMs));
    EXPECT_EQ (rig.dialogs().shown.size(), 2u) << "two choosers, no box";
}

TEST (FirmwareIntegration, ClosingWhileFirmwareIsStillGoingOutAsksFirst)
{
    // A whole megabyte at 3044 bytes per second, as over a DIN cable, goes out for six and a half minutes.
    FirmwarePageRig rig (true, [] (SettingsStore& store) { store.setIntSetting (SettingId::midiSendRate, 7); });
    rig.settle();
    auto& content = rig.content();

    EXPECT_TRUE (content.confirmClose());
    EXPECT_TRUE (rig.dialogs().shown.empty()) << "nothing going out: no question";

    rig.dialogs().fileAnswers.push_back (rig.writeFile ("big.dbin", FirmwarePageRig::firmwareImage (1048576, 0x0121)));
    rig.pressWhenFree ("updateFirmwareButton");
    ASSERT_TRUE (runMessageLoopUntil ([&] { return rig.processor().isFirmwareGoingOut(); }, restoreTimeoutMs));

    rig.dialogs().shown.clear();
    rig.dialogs().okAnswers = { false, true };
    EXPECT_FALSE (content.confirmClose());
    EXPECT_TRUE (content.confirmClose());
    ASSERT_EQ (rig.dialogs().shown.size(), 2u);
    for (const auto& box : rig.dialogs().shown)
    {
        EXPECT_EQ (box.kind, "okCancel");
        EXPECT_EQ (box.title, "Warning");
        EXPECT_TRUE (box.message.contains ("firmware update is still being sent")) << box.message;
    }
}
