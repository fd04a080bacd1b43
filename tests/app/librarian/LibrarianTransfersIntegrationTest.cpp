/*
 * Drives the librarian's Request and Send buttons against the simulated synthesizer and compares
 * what it received, its command, arguments, checksum and data, with the page's rows and banks.
 * TransferRig adds waits that keep each press in the program's order: Send only once the link is
 * quiet, Request only once the processor's mailbox is free. The later tests cover refusals while
 * another transfer is paced, the warning for empty rows, an unplugged synthesizer, and the close
 * question while a bank is going out. The last test holds the synthesizer's port and runs on a
 * manual clock, so the planned send time passes before the bytes do.
 */
#include "LibrarianRig.h"
#include "support/ManualClock.h"

// The librarian's traffic with the synthesizer: its Request and Send buttons and the items the
// synthesizer sends back, through the real window content, its MIDI processor's worker and timer, and the
// simulated synthesizer on the in-memory ports.

namespace
{
using Kind = LibraryItemKind;
using Bytes = std::vector<uint8_t>;
using Received = ReceivedMessage;
using namespace TestRecords;

/** The window content connected to the synthesizer, the librarian tab shown (patch replies reach the
    librarian only then), paced data at the fastest send rate. */
struct TransferRig : LibrarianRig
{
    // The settings hook runs after the rig stores its own auto-connect value and before the window
    // content is built. So connect = false wins, and the synthesizer's ports stay closed until a
    // test opens them.
    explicit TransferRig (bool connect = true, MillisecondClock& clockToUse = MillisecondClock::getDefault()) :
        LibrarianRig (
            true,
            [connect] (SettingsStore& s)
            {
                s.setIntSetting (SettingId::midiSendRate, 1);
                s.setBoolSetting (SettingId::autoConnectDuvra, connect);
            },
            clockToUse)
    {
        // The librarian tab is shown before the start-up exchange is waited out, so nothing from
        // that exchange arrives while another tab is shown.
        content->getTabs()->setCurrentTabIndex ((int) TabIndex::librarian);
        if (connect)
            connectAndSettle();
    }

    /** Presses Send once the link is quiet and waits until the synthesizer has read the transfer. */
    Received sendAndReceive()
    {
        // Waiting first matters: a Send pressed while paced data is still due is refused as busy,
        // as SendWhileAnotherTransferIsPacedIsRefused shows.
        waitForQuietLink();
        // A new transfer is told apart by the count. If none arrives, an empty Received is
        // returned and the caller's comparisons fail rather than reading past the list.
        const auto before = transfersReceived().size();
        press ("sendButton");
        EXPECT_TRUE (synth->waitForReceived (Received::Kind::transfer, before + 1));
        const auto all = transfersReceived();
        return all.size() > before ? all.back() : Received{};
    }

    /** Presses Request once the mailbox is free and waits until the synthesizer has answered it. */
    void requestAndWait (SysExCommand command)
    {
        // Counted before the press, so a command received earlier cannot satisfy the wait below.
        const auto before = synth->getReceived (Received::Kind::command).size();
        // The press is made inside the predicate, in the same turn as the pending check. The timer
        // cannot post a status request in between, and the button is pressed exactly once, on the
        // first turn the mailbox is free.
        ASSERT_TRUE (eventually (
            [&]
            {
                if (processor().isRequestPending())
                    return false;
                press ("requestButton");
                return true;
            }));
        // Done once the synthesizer has more commands than before and its latest message is the
        // one asked for. A status request from the timer arriving last keeps the wait going.
        ASSERT_TRUE (synth->waitFor (
            [&] (const std::vector<Received>& received)
            {
                size_t commands = 0;
                for (const auto& r : received)
                    if (r.kind == Received::Kind::command)
                        ++commands;
                return commands > before && received.back().command == (uint8_t) command;
            }));
    }

    // The latest received command of that kind; an empty Received when there is none.
    Received lastCommand (SysExCommand command) const
    {
        Received last;
        for (const auto& r : synth->getReceived (Received::Kind::command))
            if (r.command == (uint8_t) command)
                last = r;
        return last;
    }
};

} // namespace

//==============================================================================
TEST (LibrarianTransfers, SendPutsTheCurrentItemOrTheWholeBankWhereTheDestinationSays)
{
    // The patch sends come last and in a rig of their own: a single patch sent makes the synthesizer's
    // current patch differ from the program's, which the program mends by sending its own again.
    const struct
    {
        Kind kind;
        bool bank;
        int destination;
        const char* destinationText;
        uint8_t command;
        SysExArguments arguments;
    } cases[] = {
        { Kind::patterns, false, 14, "Location: O", 0x37, { 0x7E, 0x0E, 0x00 } },
        { Kind::sequences, false, 0, "Current RAM", 0x3C, { 0x7E, 0x00, 0x00 } },
        { Kind::patterns, true, 6, "FLASH bank: 7", 0x38, { 0x06, 0x00, 0x00 } },
        { Kind::sequences, true, 1, "FLASH bank: 2", 0x3D, { 0x01, 0x00, 0x00 } },
        { Kind::patches, true, 9, "FLASH bank: 10", 0x33, { 0x09, 0x00, 0x00 } },
        { Kind::patches, false, 2, "Preset RAM: 3", 0x32, { 0x7E, 0x02, 0x00 } },
    };

    std::unique_ptr<TransferRig> rig;
    // A fresh rig for the first case and for the patch bank, so the single patch that follows runs
    // in the rig the bank used. The table's arguments follow from it: destination 14 for a single
    // pattern gives 0x7E, 0x0E; destination 6 for a pattern bank gives 0x06 in the first byte.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.destinationText);
        if (rig == nullptr || (c.kind == Kind::patches && c.bank))
            rig = std::make_unique<TransferRig>();

        // The seed varies with the command, so each case's records differ from those of the case
        // before.
        const auto records = makeBank (c.kind, 300 + (uint32_t) c.command);
        rig->receiveBank (c.kind, records);
        rig->show (c.kind, c.bank);
        constexpr int row = 3;
        if (! c.bank)
            rig->chooseRow (row);
        // Set without notification; the assertion after it checks that this index carries the
        // expected label.
        rig->destinations().setSelectedItemIndex (c.destination, juce::dontSendNotification);
        ASSERT_EQ (rig->destinations().getText(), c.destinationText);

        const auto transfer = rig->sendAndReceive();
        // A single send carries only row 3's record of the bank just received.
        const auto expected = c.bank ? records : slice (records, c.kind, row);
        EXPECT_EQ (transfer.command, c.command);
        EXPECT_EQ (transfer.arguments, c.arguments);
        EXPECT_TRUE (transfer.checksumOk);
        EXPECT_TRUE (transfer.applied) << transfer.problem;
        EXPECT_EQ (transfer.data, expected);

        auto& synth = *rig->synth;
        // The first argument is the bank number for bank sends. For single sends it is 0x7E, but
        // then only the current item is read.
        const int bank = c.arguments[0];
        switch (c.kind)
        {
            case Kind::patches:
                EXPECT_EQ (c.bank ? synth.getPatchBank (bank) : synth.getCurrentPatch(), expected);
                break;
            case Kind::patterns:
                EXPECT_EQ (c.bank ? synth.getPatternBank (bank) : synth.getCurrentPattern(), expected);
                break;
            case Kind::sequences:
                EXPECT_EQ (c.bank ? synth.getSequenceBank (bank) : synth.getCurrentSequence(), expected);
                break;
        }
        // Sending leaves the page as it was, the destination chosen too.
        EXPECT_EQ (rig->bank (c.kind), records);
        EXPECT_EQ (rig->destinations().getSelectedItemIndex(), c.destination);
        // The button names the kind in the plural in bank mode and the single word otherwise, and
        // a send does not change it.
        EXPECT_EQ (rig->button ("sendButton").getButtonText(),
                   c.bank ? "Send " + juce::String (LibraryKinds::layoutOf (c.kind).plural)
                          : "Send " + juce::String (LibraryKinds::layoutOf (c.kind).word));
    }
}

TEST (LibrarianTransfers, RequestAsksForTheBankChosenOrTheActiveItemAndTheReplyLandsInTheRows)
{
    const struct
    {
        Kind kind;
        bool bank;
        int destination;
        int row; // the current row, for a single item
        SysExCommand request;
    } cases[] = {
        { Kind::patches, true, 9, 0, SysExCommand::patchBankRequest },
        { Kind::patterns, true, 2, 0, SysExCommand::patternBankRequest },
        { Kind::sequences, true, 1, 0, SysExCommand::sequenceBankRequest },
        { Kind::patches, false, 3, 7, SysExCommand::patchRequest },
        { Kind::patterns, false, 3, 0, SysExCommand::patternRequest },
        { Kind::patterns, false, 3, 1, SysExCommand::patternRequest },
        { Kind::sequences, false, 0, 0, SysExCommand::sequenceRequest },
    };

    TransferRig rig;
    auto& synth = *rig.synth;
    for (const auto& c : cases)
    {
        SCOPED_TRACE ((int) c.request);
        rig.show (c.kind, c.bank);
        if (! c.bank)
            rig.chooseRow (c.row);
        rig.destinations().setSelectedItemIndex (c.destination, juce::dontSendNotification);
        rig.requestAndWait (c.request);
        // The request's parameter carries the chosen bank, for example 9 for patch bank 9; single
        // requests carry 0 whatever the destination says.
        EXPECT_EQ (rig.lastCommand (c.request).parameter, c.bank ? c.destination : 0);

        Bytes expected;
        switch (c.kind)
        {
            case Kind::patches:
                // The expected bytes are read from the synthesizer's own memory, so the test
                // checks that its reply landed unchanged.
                expected = c.bank ? synth.getPatchBank (c.destination) : synth.getCurrentPatch();
                break;
            case Kind::patterns:
                expected = c.bank ? synth.getPatternBank (c.destination) : synth.getCurrentPattern();
                break;
            case Kind::sequences:
                expected = c.bank ? synth.getSequenceBank (c.destination) : synth.getCurrentSequence();
                break;
        }
        // For a bank the whole bank must match; for a single item, only the row that was current
        // when Request was pressed.
        const auto landed = [&] { return c.bank ? rig.bank (c.kind) : rig.item (c.kind, c.row); };
        ASSERT_TRUE (LibrarianRig::eventually ([&] { return landed() == expected; }));

        // A bank checks every row of the layout. A single item makes one pass, at the row it
        // landed in.
        for (int row = 0; row < (c.bank ? LibraryKinds::layoutOf (c.kind).rows : 1); ++row)
        {
            const auto shownRow = c.bank ? row : c.row;
            const auto record = c.bank ? slice (expected, c.kind, row) : expected;
            EXPECT_EQ (rig.loadSaveList().getRowText (shownRow), expectedRow (shownRow, nameOf (record)));
            if (shownRow == rig.page->getCurrentRow())
            {
                // Record names are padded with spaces, as in "pattern 6       ", while the editor
                // shows the name without the trailing ones.
                EXPECT_EQ (rig.nameEditor().getText(), nameOf (record).trimEnd());
            }
        }
    }
}

TEST (LibrarianTransfers, APatchReceivedWhilePatternsAreShownWaitsInThePatchesRow)
{
    TransferRig rig;
    // Chosen before any kind button is pressed; the end of the test finds row 5 as the patches'
    // current row.
    rig.chooseRow (5);
    const auto patterns = makeBank (Kind::patterns, 400);
    rig.receiveBank (Kind::patterns, patterns);
    rig.show (Kind::patterns, false);
    rig.chooseRow (2);
    const auto editorText = rig.nameEditor().getText();

    const auto patch = make (Kind::patches, "Sent from synth", 401);
    // A single-patch reply arrives while patterns are shown. It must go into the patches' current
    // row 5 and leave the shown pattern rows and the name editor as they were.
    rig.synth->sendTransfer ((uint8_t) SysExCommand::patchData, patch, { 0x7E, 0, 0 });
    ASSERT_TRUE (LibrarianRig::eventually ([&] { return rig.item (Kind::patches, 5) == patch; }));
    EXPECT_EQ (rig.bank (Kind::patterns), patterns);
    EXPECT_EQ (rig.nameEditor().getText(), editorText);
    // Row 5 of the shown list still names the pattern; row n shows "pattern n+1".
    EXPECT_EQ (rig.loadSaveList().getRowText (5), expectedRow (5, "pattern 6       "));

    // Only on switching back to patches do the list and the editor show the received patch.
    rig.show (Kind::patches, false);
    EXPECT_EQ (rig.page->getCurrentRow(), 5);
    EXPECT_EQ (rig.loadSaveList().getRowText (5), expectedRow (5, "Sent from synth "));
    EXPECT_EQ (rig.nameEditor().getText(), "Sent from synth");
}

TEST (LibrarianTransfers, AReceivedBankReplacesEveryRowAndItsForeignRowsAreEmpty)
{
    TransferRig rig;
    rig.show (Kind::patterns, true);
    auto bank = makeBank (Kind::patterns, 410);
    // Pattern records are 2048 bytes each, so bytes 6144 to 8191 are row index 3, shown as [04].
    std::fill (bank.begin() + 2048 * 3, bank.begin() + 2048 * 4, (uint8_t) 0x33); // row [04]: no pattern
    rig.synth->sendTransfer ((uint8_t) SysExCommand::patternBankData, bank);

    auto expected = bank;
    // The page keeps that row as zeros, and the list shows it blank.
    std::fill (expected.begin() + 2048 * 3, expected.begin() + 2048 * 4, (uint8_t) 0);
    ASSERT_TRUE (LibrarianRig::eventually ([&] { return rig.bank (Kind::patterns) == expected; }));
    EXPECT_EQ (rig.loadSaveList().getRowText (3), expectedRow (3, " "));
    EXPECT_EQ (rig.loadSaveList().getRowText (4), expectedRow (4, "pattern 5       "));
}

TEST (LibrarianTransfers, RequestWhileARequestIsPendingPostsNothing)
{
    // No synthesizer output open: the first status request stays pending, and every press is refused.
    TransferRig rig (false);
    // With no synthesizer output open, the first status request cannot go out and stays pending.
    ASSERT_TRUE (LibrarianRig::eventually ([&] { return rig.processor().isRequestPending(); }));
    rig.show (Kind::patterns, true);
    // Pressed while the mailbox is busy: the press is refused and nothing is queued for later.
    rig.press ("requestButton");

    // Once the output is open the pending status request goes out, and the timer's next one after it:
    // the mailbox has been free since, and held nothing of the librarian's.
    rig.openSynthesizerPorts();
    // Two commands arrive once the output opens. Both are status requests, so the refused press
    // left no request behind.
    ASSERT_TRUE (
        LibrarianRig::eventually ([&] { return rig.synth->getReceived (Received::Kind::command).size() >= 2; }));
    for (const auto& command : rig.synth->getReceived (Received::Kind::command))
        EXPECT_EQ (command.command, (uint8_t) SysExCommand::statusRequest);
}

TEST (LibrarianTransfers, SendWhileAnotherTransferIsPacedIsRefused)
{
    const struct
    {
        const char* what;
        std::function<void (TransferRig&)> startTransfer;
    } cases[] = {
        { "a sequence bank",
          [] (TransferRig& rig)
          {
              rig.show (Kind::sequences, true);
              rig.sendAndReceive();
          } },
        { "firmware",
          [] (TransferRig& rig)
          {
              // 512 KiB of bytes counting 0 to 0x7F over and over, so every byte stays below 0x80
              // as SysEx data bytes must.
              Bytes image (512 * 1024);
              for (size_t i = 0; i < image.size(); ++i)
                  image[i] = (uint8_t) (i % 0x80);
              // Retried each turn until the processor accepts the request, that is, until no other
              // request is pending.
              ASSERT_TRUE (LibrarianRig::eventually (
                  [&] {
                      return rig.processor().postRequest (RequestType::firmwareUpdate, image.data(),
                                                          (int32_t) image.size());
                  }));
              ASSERT_TRUE (rig.synth->waitForReceived (Received::Kind::firmware));
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TransferRig rig;
        rig.receiveBank (Kind::sequences, makeBank (Kind::sequences, 500));
        rig.receiveBank (Kind::patterns, makeBank (Kind::patterns, 501));
        c.startTransfer (rig);
        // The count is taken only after the synthesizer has read everything, so a late part of the
        // first transfer cannot raise it after the refused Send.
        ASSERT_TRUE (rig.synth->waitUntilIdle());
        const auto transfers = rig.transfersReceived().size();

        rig.show (Kind::patterns, false);
        rig.press ("sendButton");
        // The refusal is reported on the synthesizer output's status line, and no new transfer
        // follows.
        EXPECT_EQ (rig.processor().getStatusLine ((int) PortKind::duvraOut), "Already busy sending!");
        ASSERT_TRUE (rig.synth->waitUntilIdle());
        EXPECT_EQ (rig.transfersReceived().size(), transfers);
    }
}

TEST (LibrarianTransfers, EmptyRowsAreSentOnlyWhenTheUserSaysSo)
{
    TransferRig rig;
    // Rows 2 and 5 are left empty, which the warning names in its 1-based form, [03] and [06].
    rig.receiveBank (Kind::patterns, makeBank (Kind::patterns, 600, { 2, 5 }));

    rig.show (Kind::patterns, false);
    rig.chooseRow (2);
    // The same single-pattern send twice: the warning is answered No, then OK. The scripted dialog
    // returns answers in the order they were pushed.
    for (const bool goOn : { false, true })
    {
        rig.dialogs.shown.clear();
        rig.dialogs.okAnswers.push_back (goOn);
        const auto before = rig.transfersReceived().size();
        rig.waitForQuietLink();
        rig.press ("sendButton");
        ASSERT_EQ (rig.dialogs.shown.size(), 1u);
        EXPECT_EQ (rig.dialogs.shown[0].title, "Warning");
        EXPECT_TRUE (rig.dialogs.shown[0].message.contains ("[03]")) << rig.dialogs.shown[0].message;
        ASSERT_TRUE (rig.synth->waitUntilIdle());
        const auto transfers = rig.transfersReceived();
        // Only the OK answer lets the empty record go out.
        ASSERT_EQ (transfers.size(), before + (goOn ? 1 : 0));
        if (goOn)
        {
            EXPECT_EQ (transfers.back().command, (uint8_t) SysExCommand::patternData);
            // An empty row goes out as a full 2048-byte record of zeros.
            EXPECT_EQ (transfers.back().data, Bytes (2048));
        }
    }

    rig.show (Kind::patterns, true);
    rig.dialogs.shown.clear();
    rig.dialogs.okAnswers.push_back (true);
    // In bank mode one warning lists every empty row, and the whole bank, empty rows included, is
    // sent.
    const auto transfer = rig.sendAndReceive();
    ASSERT_EQ (rig.dialogs.shown.size(), 1u);
    EXPECT_TRUE (rig.dialogs.shown[0].message.contains ("[03], [06]")) << rig.dialogs.shown[0].message;
    EXPECT_EQ (transfer.data, rig.bank (Kind::patterns));
}

TEST (LibrarianTransfers, AnUnpluggedSynthesizerEndsTheTransferAndTheResendLandsWhole)
{
    TransferRig rig;
    rig.receiveBank (Kind::sequences, makeBank (Kind::sequences, 700));
    rig.show (Kind::sequences, true);
    rig.destinations().setSelectedItemIndex (1, juce::dontSendNotification);
    rig.sendAndReceive();

    // Ten seconds of bank at this rate are still to go out when the synthesizer goes away.
    rig.synth->unplug();
    // The output port's status shows it closing once the synthesizer is gone.
    ASSERT_TRUE (LibrarianRig::eventually (
        [&] { return rig.statusText (PortKind::duvraOut) == "DUVRA OUTPUT: Closing device."; }));

    rig.synth->plug();
    rig.openSynthesizerPorts();
    const auto newer = makeBank (Kind::sequences, 701);
    // A bank with another seed, so a whole resend can be told apart from anything left of the
    // first bank.
    rig.receiveBank (Kind::sequences, newer);
    const auto before = rig.transfersReceived().size();
    // Pressed at once, without waiting for a quiet link: the cut-off transfer no longer counts as
    // busy, so the Send is taken.
    rig.press ("sendButton");
    ASSERT_TRUE (rig.synth->waitForReceived (Received::Kind::transfer, before + 1));
    const auto resent = rig.transfersReceived().back();
    EXPECT_TRUE (resent.checksumOk);
    EXPECT_EQ (resent.data, newer);
    // Bank 1 is the destination chosen before the first send, and the resend replaces its contents
    // whole.
    EXPECT_EQ (rig.synth->getSequenceBank (1), newer);
}

TEST (LibrarianTransfers, ClosingWhileABankIsStillGoingOutAsksFirstNamingIt)
{
    TransferRig rig;
    rig.receiveBank (Kind::patches, makeBank (Kind::patches, 800));
    rig.show (Kind::patches, true);
    rig.waitForQuietLink();
    rig.dialogs.shown.clear();
    // Nothing is going out, so closing is allowed without a dialog.
    EXPECT_TRUE (rig.content->confirmClose());
    EXPECT_TRUE (rig.dialogs.shown.empty()) << "nothing going out: no question";

    // About 235000 bytes at 55000 bytes per second: the bank goes out for four seconds.
    const auto before = rig.transfersReceived().size();
    rig.press ("sendButton");
    // The answers are used in order: Cancel for the first close, OK for the second.
    rig.dialogs.okAnswers = { false, true };
    EXPECT_FALSE (rig.content->confirmClose()) << "Cancel keeps the program open";
    EXPECT_TRUE (rig.content->confirmClose());
    // Both close attempts asked, with the same question.
    ASSERT_EQ (rig.dialogs.shown.size(), 2u);
    for (const auto& box : rig.dialogs.shown)
    {
        EXPECT_EQ (box.kind, "okCancel");
        EXPECT_EQ (box.title, "Warning");
        EXPECT_EQ (box.message, "A patch bank is still being sent to the Duvra.\n"
                                "Closing DuvraEdit now cuts it off and can leave the Duvra's memory half-written.\n"
                                "Close anyway?");
    }

    // The program stayed open: the bank arrives whole, and then closing asks nothing.
    ASSERT_TRUE (rig.synth->waitForReceived (Received::Kind::transfer, before + 1));
    // The program stayed open after the Cancel, so the transfer finishes with a good checksum.
    EXPECT_TRUE (rig.transfersReceived().back().checksumOk);
    rig.waitForQuietLink();
    rig.dialogs.shown.clear();
    EXPECT_TRUE (rig.content->confirmClose());
    EXPECT_TRUE (rig.dialogs.shown.empty());
}

TEST (LibrarianTransfers, ABankHeldUpOnItsWayToTheSynthesizerKeepsTheProgramBusyUntilItIsOut)
{
    // Time moves only when the test advances it, so the pacing's plan and the bytes actually
    // leaving the port can be pulled apart.
    ManualClock clock;
    TransferRig rig (true, clock);
    rig.receiveBank (Kind::patches, makeBank (Kind::patches, 900));
    rig.show (Kind::patches, true);
    clock.advance (60000); // the start-up exchange is long out

    // 268818 bytes on the wire at 55000 bytes per second are planned to be out within 4.9 s; the
    // synthesizer's port holds them up for a minute past that.
    rig.ports.setOutputHeld (SimulatedDuvra::defaultPortName, true);
    const auto before = rig.transfersReceived().size();
    rig.press ("sendButton");
    // 65 s is past the planned 4.9 s plus the minute the port holds the bytes back, yet the bytes
    // are still held.
    clock.advance (65000);

    rig.dialogs.shown.clear();
    rig.dialogs.okAnswers = { false };
    // The planned end has passed, but the close question is still asked: the program stays busy
    // until the bytes are really out.
    EXPECT_FALSE (rig.content->confirmClose()) << "Cancel keeps the program open";
    ASSERT_EQ (rig.dialogs.shown.size(), 1u);
    EXPECT_EQ (rig.dialogs.shown[0].message, "A patch bank is still being sent to the Duvra.\n"
                                             "Closing DuvraEdit now cuts it off and can leave the Duvra's memory "
                                             "half-written.\nClose anyway?");

    // A second Send during the hold is refused with the busy message.
    rig.press ("sendButton");
    EXPECT_EQ (rig.processor().getStatusLine ((int) PortKind::duvraOut), "Already busy sending!");

    // Let go: the bank arrives whole, once; then closing asks nothing and a new Send is taken.
    rig.ports.setOutputHeld (SimulatedDuvra::defaultPortName, false);
    ASSERT_TRUE (rig.synth->waitForReceived (Received::Kind::transfer, before + 1));
    // Waits until the released port has passed on everything, then until the synthesizer has read
    // it.
    rig.ports.waitUntilSent (SimulatedDuvra::defaultPortName);
    ASSERT_TRUE (rig.synth->waitUntilIdle());
    // Exactly one more transfer: the refused press added none.
    EXPECT_EQ (rig.transfersReceived().size(), before + 1);
    EXPECT_TRUE (rig.transfersReceived().back().checksumOk);

    rig.dialogs.shown.clear();
    EXPECT_TRUE (rig.content->confirmClose());
    EXPECT_TRUE (rig.dialogs.shown.empty());
    // With the link free again, a new Send is taken and carries the page's patch bank.
    rig.press ("sendButton");
    ASSERT_TRUE (rig.synth->waitForReceived (Received::Kind::transfer, before + 2));
    EXPECT_EQ (rig.transfersReceived().back().data, rig.bank (Kind::patches));
}
