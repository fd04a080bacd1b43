/*
 * Tests the firmware, backup and info page on its own, through a rig with no synthesizer attached,
 * so any request the page posts stays pending and `isRequestPending` shows whether it posted one.
 * The rig's scripted dialogs record each box the page shows and answer file choosers from a queue,
 * so a test must queue its file before pressing a button. `infoBlock` builds the 256-byte reply
 * from `InfoFields`, and the info tests compare the page's text with `aboutText` plus the expected
 * lines. Other tests cover button texts, the grid layout, refusals while busy, file size and type
 * checks, and reading a file at its checked size.
 */
#include "support/FirmwarePageRig.h"
#include "support/UnwrittenPipe.h"

#include <gtest/gtest.h>

// The Firmware/Backup/Info page on its own: its buttons, layout and info text, the checks of the files it
// sends, and what it does while another request is pending. Without a synthesizer a request posted stays
// pending, which is how a test sees that the page posted it.

namespace
{
using Bytes = std::vector<uint8_t>;

// The box always starts with this text: every info reply adds its lines after it, and `showInfo
// (nullptr)` leaves it alone in the box.
const juce::String aboutText = "DuvraEdit - software for controlling Duvra synthesizers\n\nVersion 1.0.9\n";
// Added after the power cycles line when the reported firmware is older; the cases below expect it
// for 0x112 and 0x00050100 but not for 0x113 or 0x120.
const juce::String advice = "\n\nThe connected Duvra synthesizer has an older firmware version.\n"
                            "For the best experience please update your Duvra now by downloading new firmware "
                            "from https://duvra.example/firmware\nand applying with the 'Update firmware' button "
                            "above. \n";

/** The fields of an info block, each written little-endian at its offset. */
struct InfoFields
{
    // Three words at offsets 0, 4 and 8; the page shows the first padded to eight hex digits and
    // the others unpadded, as in "00000001-2A-3".
    uint32_t identifier[3] = { 1, 0x2A, 3 };
    uint32_t powerCycles = 42;
    // Chooses which of two words goes at offset 120; only the marked word brings the firmware
    // version, build date and board lines, and without it the version reads "unknown".
    bool marker = true;
    // Format 2 adds the "Active patch name" line and format 1 leaves it out; both need the marker.
    uint16_t format = 2;
    uint32_t firmwareVersion = 0x120;
    // Gets 12 bytes before the board version at 144; the page shows at most 11 of them, so a field
    // filled to its end still shows a clean date.
    std::string buildDate = "Mar 14 2024";
    uint16_t boardVersion = 0x0102;
    // Starts at 146; the page shows at most 16 of its bytes.
    std::string patchName = "Bright Pad";
};

// The block starts as 256 zeros, so a string shorter than its field ends at a zero without one
// being copied. Every number is written low byte first.
Bytes infoBlock (const InfoFields& f)
{
    Bytes block (256, 0);
    const auto put32 = [&] (size_t at, uint32_t v)
    {
        for (size_t i = 0; i < 4; ++i)
            block[at + i] = (uint8_t) (v >> (8 * i));
    };
    const auto put16 = [&] (size_t at, uint16_t v)
    {
        block[at] = (uint8_t) v;
        block[at + 1] = (uint8_t) (v >> 8);
    };
    for (size_t w = 0; w < 3; ++w)
        put32 (4 * w, f.identifier[w]);
    put32 (12, f.powerCycles);
    // The unmarked word differs from the marked one only by one, so a page that accepted any
    // non-zero word would fail the no-marker case.
    put32 (120, f.marker ? 0x39FA790B : 0x39FA790A);
    put16 (124, f.format);
    put32 (128, f.firmwareVersion);
    // `std::copy` writes no terminator: a 12-byte date runs right up to the board version with no
    // zero after it.
    std::copy (f.buildDate.begin(), f.buildDate.end(), block.begin() + 132);
    put16 (144, f.boardVersion);
    std::copy (f.patchName.begin(), f.patchName.end(), block.begin() + 146);
    return block;
}

// The three buttons that open a file chooser; `allButtons` lists all six, including the three
// request buttons.
const char* const fileButtons[] = { "updateFirmwareButton", "sendBulkButton", "sendSetupButton" };
const char* const allButtons[] = { "updateFirmwareButton", "requestBulkButton", "sendBulkButton",
                                   "requestSetupButton",   "sendSetupButton",   "getInfoButton" };
} // namespace

TEST (Firmware, ButtonsCarryTheirTextsAndTooltipsAndTheBoxShowsTheAboutText)
{
    const struct
    {
        const char* id;
        const char* text;
        const char* tooltip;
    } cases[] = {
        { "updateFirmwareButton", "Update firmware", "Press to load a new firmware binary file and send to Duvra." },
        { "requestBulkButton", "Request bulk data",
          "Press to request entire bulk data from Duvra to save to file. \n VERY large transfer as contains all "
          "patches, pattern, sequences etc. \nUse to back-up all Duvra data in one go." },
        { "sendBulkButton", "Send bulk data",
          "Press to load bulk entire memory file and send to Duvra.\n!!WARNING will overwrite ALL stored data on "
          "Duvra!!" },
        { "requestSetupButton", "Request setup data",
          "Press to request global settings data from Duvra to save to file." },
        { "sendSetupButton", "Send setup data", "Press to load  global settings data and send to Duvra" },
        { "getInfoButton", "Get Duvra info", "Press to request info from Duvra" },
    };

    FirmwarePageRig rig (false);
    auto& look = rig.content().getPageLook();
    for (const auto& c : cases)
    {
        auto& button = rig.button (c.id);
        EXPECT_EQ (button.getButtonText(), c.text);
        EXPECT_EQ (button.getTooltip(), c.tooltip);
        EXPECT_TRUE (button.isVisible()) << c.id;
        // Each button, and the text box below, must use the page's own look and feel and not a
        // default one.
        EXPECT_EQ (&button.getLookAndFeel(), &look) << c.id;
    }

    auto& box = rig.rig->find<juce::TextEditor> (rig.page(), "infoText");
    EXPECT_TRUE (box.isReadOnly());
    EXPECT_TRUE (box.isMultiLine());
    EXPECT_EQ (&box.getLookAndFeel(), &look);
    EXPECT_EQ (box.getText(), aboutText);
    // Before any info reply the synthesizer's firmware version is 0, which the firmware send
    // treats as unknown.
    EXPECT_EQ (rig.page().getSynthFirmwareVersion(), 0u);
}

TEST (Firmware, LayoutInTwelveRowsAndFourColumnsOfThePageLessItsMargins)
{
    using R = juce::Rectangle<int>;
    const struct
    {
        int width, height;
        R update, requestBulk, requestSetup, sendBulk, sendSetup, info, text;
    } cases[] = {
        // Rows of 50 in 600, columns of 200 in 800: rows 1, 4 and 6 stay empty, the box takes rows 7 to 11.
        { 820, 620, R (10, 10, 200, 50), R (10, 110, 200, 50), R (210, 110, 200, 50), R (10, 160, 200, 50),
          R (210, 160, 200, 50), R (10, 260, 200, 50), R (10, 360, 800, 250) },
        // 983 / 4 = 245.75 and 143 / 12 = 11.9 are cut to 245 and 11.
        { 1003, 163, R (10, 10, 245, 11), R (10, 32, 245, 11), R (255, 32, 245, 11), R (10, 43, 245, 11),
          R (255, 43, 245, 11), R (10, 65, 245, 11), R (10, 87, 983, 66) },
        // 30 / 12 = 2.5 rows.
        { 100, 50, R (10, 10, 20, 2), R (10, 14, 20, 2), R (30, 14, 20, 2), R (10, 16, 20, 2), R (30, 16, 20, 2),
          R (10, 20, 20, 2), R (10, 24, 80, 16) },
        // Smaller than the margins: nothing has a size.
        { 15, 8, R (10, 10, 0, 0), R (10, 10, 0, 0), R (10, 10, 0, 0), R (10, 10, 0, 0), R (10, 10, 0, 0),
          R (10, 10, 0, 0), R (10, 10, 0, 0) },
    };

    // The page keeps a 10-pixel margin and splits the rest into 4 columns and 12 rows whose sizes
    // are cut to whole pixels; the text box runs from row 7 to the bottom margin and so takes the
    // leftover. For example, 1003 x 163 leaves 983 x 143, so columns are 245 wide and rows 11
    // high; the box starts at 10 + 7 * 11 = 87 and is 143 - 77 = 66 high.
    FirmwarePageRig rig (false);
    auto& page = rig.page();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        page.setSize (c.width, c.height);
        EXPECT_EQ (rig.button ("updateFirmwareButton").getBounds(), c.update);
        EXPECT_EQ (rig.button ("requestBulkButton").getBounds(), c.requestBulk);
        EXPECT_EQ (rig.button ("requestSetupButton").getBounds(), c.requestSetup);
        EXPECT_EQ (rig.button ("sendBulkButton").getBounds(), c.sendBulk);
        EXPECT_EQ (rig.button ("sendSetupButton").getBounds(), c.sendSetup);
        EXPECT_EQ (rig.button ("getInfoButton").getBounds(), c.info);
        EXPECT_EQ (rig.rig->find<juce::TextEditor> (page, "infoText").getBounds(), c.text);
    }
}

TEST (Firmware, TheInfoBlockShowsAsItsLinesUnderTheAboutText)
{
    // Starts from the default fields and applies one change, so each case states only what
    // differs.
    const auto withFields = [] (auto change)
    {
        InfoFields f;
        change (f);
        return f;
    };
    // What every case with default identifiers begins with; `extended` adds the three lines the
    // marker brings.
    const juce::String identifier = "\nSystem identifier (3 words):\n00000001-2A-3";
    const juce::String extended = identifier + "\nFirmware version : 00000120\nFirmware build date : Mar 14 2024\n"
                                               "UI PCB version : 0102";

    const struct
    {
        const char* what;
        InfoFields fields;
        juce::String expected;
    } cases[] = {
        { "no marker: nothing of the extended block, and the advice",
          withFields ([] (InfoFields& f) { f.marker = false; }),
          identifier + "\nFirmware version : unknown\nPower cycles : 42" + advice },
        { "marker and format 1: no patch name; version 120: no advice",
          withFields (
              [] (InfoFields& f)
              {
                  // Format 1 drops the name line. The identifier values show the first word padded
                  // and the others unpadded, and the largest power count prints unsigned as
                  // 4294967295 and not as -1.
                  f.format = 1;
                  f.identifier[0] = 0xDEADBEEF;
                  f.identifier[1] = 0;
                  f.identifier[2] = 0xFFFFFFFF;
                  f.powerCycles = 0xFFFFFFFF;
              }),
          "\nSystem identifier (3 words):\nDEADBEEF-0-FFFFFFFF\nFirmware version : 00000120\n"
          "Firmware build date : Mar 14 2024\nUI PCB version : 0102\nPower cycles : 4294967295" },
        { "format 2: the patch name", InfoFields(), extended + "\nActive patch name: Bright Pad\nPower cycles : 42" },
        { "version 113 is current", withFields ([] (InfoFields& f) { f.firmwareVersion = 0x113; }),
          extended.replace ("00000120", "00000113") + "\nActive patch name: Bright Pad\nPower cycles : 42" },
        { "version 112 is not", withFields ([] (InfoFields& f) { f.firmwareVersion = 0x112; }),
          extended.replace ("00000120", "00000112") + "\nActive patch name: Bright Pad\nPower cycles : 42" + advice },
        { "low bits 100 under higher bits", withFields ([] (InfoFields& f) { f.firmwareVersion = 0x00050100; }),
          extended.replace ("00000120", "00050100") + "\nActive patch name: Bright Pad\nPower cycles : 42" + advice },
        { "a build date whose first byte is 0",
          withFields ([] (InfoFields& f) { f.buildDate = std::string ("\0Mar", 4); }),
          extended.replace ("Mar 14 2024", "") + "\nActive patch name: Bright Pad\nPower cycles : 42" },
        { "date and name that fill their fields without an end",
          withFields (
              [] (InfoFields& f)
              {
                  // Twelve bytes fill the date field up to the board version, and 19 bytes overrun
                  // the name field; the expected text cuts them to 11 and 16 characters.
                  f.buildDate = "Mar 14 2024!"; // its 12th byte is the one before the board version
                  f.patchName = "ABCDEFGHIJKLMNOPQRS";
              }),
          extended + "\nActive patch name: ABCDEFGHIJKLMNOP\nPower cycles : 42" },
        { "bad UTF-8 and control bytes",
          withFields (
              [] (InfoFields& f)
              {
                  // 0x80 is not valid UTF-8 and 0x7F is a control byte, so each shows as '?'. In
                  // the name, 0xFF and 0x01 become '?', while 0xC3 0xA9 is a valid sequence that
                  // shows as the character U+00E9.
                  f.buildDate = "M\x80\x7F";
                  f.patchName = "A\xFF\xC3\xA9\x01"
                                "B";
                  f.boardVersion = 0xABCD;
              }),
          identifier + "\nFirmware version : 00000120\nFirmware build date : M??\nUI PCB version : ABCD" +
              "\nActive patch name: A?" + juce::String::charToString (0xE9) + "?B\nPower cycles : 42" },
    };

    FirmwarePageRig rig (false);
    for (const auto& c : cases)
    {
        const auto block = infoBlock (c.fields);
        // The content hands the block to the page, as it does when the timer receives a reply;
        // each call replaces the earlier lines and does not add to them.
        rig.content().showInfo (block.data()); // as the timer hands the reply over
        EXPECT_EQ (rig.infoText(), aboutText + c.expected) << c.what;
    }

    // A null block clears the info lines and leaves only the about text.
    rig.page().showInfo (nullptr);
    EXPECT_EQ (rig.infoText(), aboutText);
}

TEST (Firmware, AnyPressWhileARequestIsPendingOnlySaysSorry)
{
    // No synthesizer output: the timer's first status request stays pending.
    FirmwarePageRig rig (false);
    // The timer's first status request gets no answer, so it stays pending for the rest of the
    // test and every press that follows meets a busy processor.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return rig.processor().isRequestPending(); }));
    const auto block = infoBlock (InfoFields());
    rig.page().showInfo (block.data());
    const auto shownBefore = rig.infoText();
    // A queued file that a chooser would use up; it must still be there at the end, which shows
    // that no press got as far as opening a chooser.
    rig.dialogs().fileAnswers.push_back (rig.writeFile ("a.setup", Bytes (256, 1)));

    for (const auto* id : allButtons)
    {
        rig.dialogs().shown.clear();
        // `triggerClick` delivers the click later through the message loop, so the loop has to run
        // until the warning box appears.
        rig.button (id).triggerClick(); // a click, delivered by the message loop
        ASSERT_TRUE (runMessageLoopUntil ([&] { return ! rig.dialogs().shown.empty(); })) << id;
        ASSERT_EQ (rig.dialogs().shown.size(), 1u) << id;
        EXPECT_EQ (rig.dialogs().shown[0].kind, "warning") << id;
        EXPECT_EQ (rig.dialogs().shown[0].title, "Sorry") << id;
        EXPECT_EQ (rig.dialogs().shown[0].message, "Already busy with another MIDI request") << id;
    }
    // The "Get info" press posts nothing, so the info shown earlier is still there.
    EXPECT_EQ (rig.infoText(), shownBefore);
    EXPECT_EQ (rig.dialogs().fileAnswers.size(), 1u) << "no chooser opened";
}

TEST (Firmware, EachFileIsChosenInTheRememberedFolderWithItsOwnPatternAndMustHaveItsSize)
{
    struct Chooser
    {
        const char* button;
        const char* title;
        const char* instructions;
        const char* patterns;
        const char* description;
    };
    const Chooser firmware{ "updateFirmwareButton", "Load firmware", "Please choose the firmware file... (*.dbin)",
                            "*.dbin", "Duvra firmware file" };
    const Chooser bulk{ "sendBulkButton", "Load bulk data", "Please choose the bulk data file... (*.dat)", "*.dat",
                        "Duvra bulk data file" };
    const Chooser setup{ "sendSetupButton", "Load setup data", "Please choose the setup data file... (*.setup)",
                         "*.setup", "Duvra setup data file" };

    const struct
    {
        const Chooser& chooser;
        size_t size;
        bool accepted;
    } cases[] = {
        { firmware, 199, false }, { firmware, 1048577, false }, { firmware, 200, true }, { firmware, 1048576, true },
        { bulk, 3145727, false }, { bulk, 3145729, false },     { bulk, 3145728, true }, { setup, 255, false },
        { setup, 257, false },    { setup, 256, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.chooser.button) + ", " + juce::String ((int) c.size) + " bytes");
        // A fresh rig for each case, so no pending request or remembered folder carries over from
        // the case before.
        FirmwarePageRig rig (false); // no tick runs: nothing is pending but what the page posts
        const auto remembered = rig.rig->root.getChildFile ("remembered");
        remembered.createDirectory();
        rig.content().setDefaultPath (remembered.getFullPathName());

        const auto chosen = rig.files.getChildFile ("chosen");
        chosen.createDirectory();
        const auto file = chosen.getChildFile ("data");
        const auto bytes = FirmwarePageRig::firmwareImage (c.size, 0x0200);
        file.replaceWithData (bytes.data(), bytes.size());
        // Queued before the press, because the scripted chooser answers from this queue the moment
        // the page opens it.
        rig.dialogs().fileAnswers.push_back (file);

        rig.press (c.chooser.button);

        const auto& shown = rig.dialogs().shown;
        ASSERT_GE (shown.size(), 1u);
        EXPECT_EQ (shown[0].kind, "open");
        EXPECT_EQ (shown[0].file.title, c.chooser.title);
        EXPECT_EQ (shown[0].file.instructions, c.chooser.instructions);
        EXPECT_EQ (shown[0].file.patterns, c.chooser.patterns);
        EXPECT_EQ (shown[0].file.description, c.chooser.description);
        EXPECT_EQ (shown[0].file.start, remembered);

        // The accepted sizes are 200 to 1048576 bytes for firmware, exactly 3145728 for bulk data
        // and exactly 256 for setup data; the bounds sit one byte outside on each side.
        if (c.accepted)
        {
            // With no status reply yet the synthesizer's version is unknown: firmware asks first.
            EXPECT_EQ (shown.size(), &c.chooser == &firmware ? 2u : 1u);
            EXPECT_TRUE (rig.processor().isRequestPending());
            // An accepted file makes its folder the remembered one; a refused file leaves the old
            // folder in place.
            EXPECT_EQ (rig.content().getDefaultPath(), chosen.getFullPathName());
        }
        else
        {
            ASSERT_EQ (shown.size(), 2u);
            EXPECT_EQ (shown[1].kind, "warning");
            EXPECT_EQ (shown[1].title, "Error");
            EXPECT_EQ (shown[1].message, "File size error");
            EXPECT_FALSE (rig.processor().isRequestPending());
            EXPECT_EQ (rig.content().getDefaultPath(), remembered.getFullPathName());
        }
    }
}

TEST (Firmware, ChoosersStartAtHomeWhenTheRememberedFolderIsNoFolderAndCancellingDoesNothing)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    // An empty path, a relative path and a folder that does not exist each make the chooser start
    // at the home directory.
    for (const juce::String remembered : { "", "relative/folder", "/no/such/folder" })
    {
        FirmwarePageRig rig (false);
        rig.content().setDefaultPath (remembered);
        for (const auto* id : fileButtons)
        {
            rig.dialogs().shown.clear();
            // No file is queued, so the chooser returns nothing, which acts as a cancel: nothing
            // is posted and the remembered path stays as it was.
            rig.press (id);
            ASSERT_EQ (rig.dialogs().shown.size(), 1u) << id;
            EXPECT_EQ (rig.dialogs().shown[0].file.start, home) << remembered << " " << id;
        }
        EXPECT_FALSE (rig.processor().isRequestPending());
        EXPECT_EQ (rig.content().getDefaultPath(), remembered);
    }
}

TEST (Firmware, OnlyARegularFileIsOpenedAndAPipeOrAFolderIsRefusedAtOnce)
{
    FirmwarePageRig rig (false);
    const UnwrittenPipe pipe (rig.files.getChildFile ("pipe"));
    ASSERT_TRUE (pipe.isMade());
    // A folder with the firmware extension, so the file pattern alone cannot keep it out.
    const auto folder = rig.files.getChildFile ("folder.dbin");
    ASSERT_TRUE (folder.createDirectory().wasOk());
    const auto remembered = rig.rig->root.getFullPathName();
    rig.content().setDefaultPath (remembered);

    for (const auto* id : fileButtons)
        for (const auto& chosen : { pipe.getFile(), folder })
        {
            SCOPED_TRACE (juce::String (id) + ", " + chosen.getFileName());
            rig.dialogs().shown.clear();
            rig.dialogs().fileAnswers.push_back (chosen);
            rig.press (id);

            const auto& shown = rig.dialogs().shown;
            ASSERT_EQ (shown.size(), 2u);
            EXPECT_EQ (shown[1].kind, "warning");
            EXPECT_EQ (shown[1].title, "Error");
            EXPECT_EQ (shown[1].message, "Problem reading file");
            EXPECT_FALSE (rig.processor().isRequestPending());
            EXPECT_EQ (rig.content().getDefaultPath(), remembered);
        }
    // Opening a pipe that nothing writes to would block, so the page has to refuse it from its
    // file type alone, without opening it.
    EXPECT_FALSE (pipe.wasOpened());
}

TEST (Firmware, FirmwareDataAndRefusedPostsAreToldApart)
{
    const auto image = FirmwarePageRig::firmwareImage (300, 0x0200);
    auto highByte = image;
    // Only the last byte is set to 0x80, so the whole image has to be checked; after the question
    // is answered with Continue, this byte makes the data count as corrupt.
    highByte[299] = 0x80;

    const struct
    {
        const char* what;
        const char* button;
        Bytes bytes;
        const char* pendingWhile; // the box during which the timer posts its status request, or nullptr
        bool pendingAfter;
        const char* lastTitle;
        const char* lastMessage;
    } cases[] = {
        { "a byte of 0x80, then Continue", "updateFirmwareButton", highByte, nullptr, false, "Error",
          "Error in firmware data, it appears to be corrupted or incorrect" },
        { "a status request posted during the version question", "updateFirmwareButton", image, "okCancel", true,
          "Sorry", "Already busy with another MIDI request" },
        { "a status request posted during the chooser", "sendSetupButton", Bytes (256, 0x90), "open", true, "Sorry",
          "Already busy with another MIDI request" },
        { "bulk data likewise", "sendBulkButton", patternedData (0x300000), "open", true, "Sorry",
          "Already busy with another MIDI request" },
    };

    for (const auto& c : cases)
    {
        FirmwarePageRig rig (false);
        rig.dialogs().fileAnswers.push_back (rig.writeFile ("data", c.bytes));
        if (c.pendingWhile != nullptr)
        {
            // Posts a status request while the named box is open, so the processor is already busy
            // by the time the page tries to post its own request; that status request is the one
            // still pending afterwards.
            rig.dialogs().whileShown = [&rig, kind = juce::String (c.pendingWhile)] (const ScriptedDialogs::Shown& box)
            {
                if (box.kind == kind)
                    rig.processor().postRequest (RequestType::requestStatus, (uint8_t) 0);
            };
        }

        rig.press (c.button);

        const auto& shown = rig.dialogs().shown;
        ASSERT_FALSE (shown.empty()) << c.what;
        EXPECT_EQ (shown.back().kind, "warning") << c.what;
        EXPECT_EQ (shown.back().title, c.lastTitle) << c.what;
        EXPECT_EQ (shown.back().message, c.lastMessage) << c.what;
        EXPECT_EQ (rig.processor().isRequestPending(), c.pendingAfter) << c.what;
    }
}

TEST (Firmware, AFileIsReadWholeAtTheSizeItWasCheckedAt)
{
    const juce::File folder = juce::File::createTempFile ("duvra-read");
    folder.createDirectory();
    const auto file = folder.getChildFile ("image.dbin");
    const auto bytes = patternedData (250);
    file.replaceWithData (bytes.data(), bytes.size());

    const struct
    {
        const char* what;
        juce::File file;
        juce::int64 checkedSize;
        bool read;
    } cases[] = {
        { "unchanged", file, 250, true },
        { "cut short after the check", file, 256, false },
        { "grown after the check", file, 200, false },
        { "gone", folder.getChildFile ("gone.dbin"), 250, false },
    };

    for (const auto& c : cases)
    {
        juce::MemoryBlock data;
        // Succeeds only when the file's length still matches the size checked earlier and the
        // whole file is read; 250 bytes checked as 256 or as 200 fail, and so does a missing file.
        EXPECT_EQ (Firmware::readCheckedFile (c.file, c.checkedSize, data), c.read) << c.what;
        if (c.read)
        {
            EXPECT_EQ (data, juce::MemoryBlock (bytes.data(), bytes.size()));
        }
    }
    // Removes the temporary folder and the file inside it.
    folder.deleteRecursively();
}

TEST (Firmware, TheTabAfterAnInfoReplyFitsTheDefaultAndALargeWindow)
{
    // The pictures are left beside the test binary, to be looked at.
    const struct
    {
        int width, height;
    } sizes[] = { { 1280, 720 }, { 1900, 1060 } };

    InfoFields fields;
    // Version 0x112 brings the advice, which gives the longest text the box can hold.
    fields.firmwareVersion = 0x112; // with the advice: the longest text
    const auto block = infoBlock (fields);

    for (const auto& size : sizes)
    {
        const auto name = juce::String (size.width) + "x" + juce::String (size.height);
        FirmwarePageRig rig (false);
        auto& content = rig.content();
        content.setSize (size.width, size.height);
        // Switching to the firmware tab makes the page visible, so its bounds are those of the
        // real tab.
        content.getTabs()->setCurrentTabIndex ((int) TabIndex::firmware);
        content.showInfo (block.data());

        auto& page = rig.page();
        ASSERT_TRUE (page.isShowing() || page.isVisible()) << name;
        for (const auto* id : allButtons)
        {
            const auto bounds = rig.button (id).getBounds();
            EXPECT_FALSE (bounds.isEmpty()) << name << " " << id;
            EXPECT_TRUE (page.getLocalBounds().contains (bounds)) << name << " " << id;
        }
        auto& box = rig.rig->find<juce::TextEditor> (page, "infoText");
        EXPECT_TRUE (page.getLocalBounds().contains (box.getBounds())) << name;
        // The whole text, advice included, has to fit the box's height at both window sizes, with
        // no scrolling needed.
        EXPECT_LE (box.getTextHeight(), box.getHeight()) << name << ": the whole info shows without scrolling";

        const auto picture = content.createComponentSnapshot (content.getLocalBounds());
        juce::PNGImageFormat png;
        // Each picture is written to the working directory under a name taken from the window
        // size.
        juce::FileOutputStream out (
            juce::File::getCurrentWorkingDirectory().getChildFile ("firmware-tab-" + name + ".png"));
        if (out.openedOk())
        {
            // Moving to the start and truncating clears any longer picture left by an earlier run
            // before the new one is written.
            out.setPosition (0);
            out.truncate();
            png.writeImageToStream (picture, out);
        }
    }
}
