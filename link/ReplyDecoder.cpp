/*
 * Decodes complete synthesizer replies on the worker thread. findReplyKind looks a command up in a
 * static table that gives its action, hand-over kind, status text and whether it ends a transfer.
 * unpackAndCheck unpacks the reply in place and checks its length and trailing checksum.
 * decodeReply moves the reply into the host's hand-over buffer, reports the verdict and lets
 * actOnGoodReply act on the action; the hand-over is published last. The only state kept between
 * calls is patchResendCount, which checkCurrentPatch carries across status replies.
 */
#include "ReplyDecoder.h"

#include "PatchRecord.h"
#include "SysExCodec.h"

#include <cstring>
#include <limits>

struct ReplyDecoder::ReplyKind
{
    // How a reply that passed its length and checksum checks is treated before any hand-over.
    enum class Action
    {
        handOver,             // report and hand over
        patch,                // by the tab shown, if it is a valid patch record
        patchBank,            // to the librarian only
        rawScreenshot,        // into the screen buffer as it is
        compressedScreenshot, // run-length decoded into the screen buffer
        status                // drives the patch resend, then handed over
    };

    SysExCommand command;
    Action action;
    HandOverKind handOver;
    const char* receivedText;
    bool endsTransfer; // false for the replies the worker asks for on its own, which never start a transfer

    /** The decoded bytes before the checksum: what the hand-over carries, the screen image of a raw
        screenshot; anySize for the compressed screenshot. */
    size_t getDataSize() const noexcept;
};

namespace
{
// Marks a reply whose decoded length has only a lower bound; no real data size can equal the
// largest size_t, so callers can test for it.
constexpr size_t anySize = std::numeric_limits<size_t>::max();

const char* const crcErrorText = "CRC error!";
const char* const invalidPatchText = "Received patch is invalid - not stored";
const char* const patchNotStoredText = "Received patch could not be stored";
const char* const screenCountText = "bitmap  - incorrect num of byes decoded: ";
} // namespace

// A linear search of the static table, so the returned pointer stays valid for the whole program;
// the first matching entry wins, and a command that is not listed gives nullptr.
const ReplyDecoder::ReplyKind* ReplyDecoder::findReplyKind (uint8_t command) noexcept
{
    using A = ReplyKind::Action;
    static constexpr ReplyKind replyKinds[] = {
        { SysExCommand::bulkData, A::handOver, HandOverKind::bulk, "Received bulk data", true },
        { SysExCommand::screenshotRaw, A::rawScreenshot, HandOverKind::screenshot, "Received screenshot (uncompressed)",
          false },
        { SysExCommand::infoReply, A::handOver, HandOverKind::info, "Received Duvra info", true },
        { SysExCommand::screenshotCompressed, A::compressedScreenshot, HandOverKind::screenshot, "Received screenshot",
          false },
        { SysExCommand::setupData, A::handOver, HandOverKind::setup, "Received setup data", true },
        { SysExCommand::patchData, A::patch, HandOverKind::patch, "Received patch", true },
        { SysExCommand::patchBankData, A::patchBank, HandOverKind::patchBank, "Received patch bank", true },
        { SysExCommand::patternData, A::handOver, HandOverKind::pattern, "Received pattern", true },
        { SysExCommand::patternBankData, A::handOver, HandOverKind::patternBank, "Received pattern bank", true },
        { SysExCommand::sequenceData, A::handOver, HandOverKind::sequence, "Received sequence", true },
        { SysExCommand::sequenceBankData, A::handOver, HandOverKind::sequenceBank, "Received sequence bank", true },
        { SysExCommand::statusReply, A::status, HandOverKind::status, "Received status", false },
    };

    for (const auto& kind : replyKinds)
        if ((uint8_t) kind.command == command)
            return &kind;
    return nullptr;
}

// A raw screenshot must carry exactly one screen image, a compressed one any length, and every
// other reply the size of its hand-over.
size_t ReplyDecoder::ReplyKind::getDataSize() const noexcept
{
    if (action == Action::rawScreenshot)
        return (size_t) ScreenImage::imageSize;
    if (action == Action::compressedScreenshot)
        return anySize;
    return getHandOverSize (handOver);
}

//==============================================================================
ReplyDecoder::Check ReplyDecoder::unpackAndCheck (uint8_t command, uint8_t* bytes, size_t size)
{
    const auto* kind = findReplyKind (command);
    if (kind == nullptr)
        return {};

    constexpr auto checksumSize = (size_t) SysExFrame::checksumSize;
    const auto dataSize = kind->getDataSize();
    const bool anyLength = dataSize == anySize;
    // For a command whose data size is N, the unpacked bytes must number exactly N + 4; for the
    // compressed screenshot they must number at least 4.
    const auto expected = (uint32_t) (anyLength ? checksumSize : dataSize + checksumSize);

    Check check{ Verdict::wrongLength, 0, expected };
    // The unpacker takes a 32-bit length, so a larger transfer is refused as wrongLength with
    // decodedLength still 0.
    if (bytes == nullptr || size > std::numeric_limits<uint32_t>::max())
        return check;

    check.decodedLength = unpackSysExData (bytes, (uint32_t) size);
    if (anyLength ? check.decodedLength < expected : check.decodedLength != expected)
        return check;

    // The checksum is the last 4 decoded bytes and covers only the data in front of it.
    const size_t decodedDataSize = check.decodedLength - checksumSize;
    const uint32_t stored = readUint32 ((int) decodedDataSize, bytes);
    const uint32_t computed = decodedDataSize % checksumSize == 0 ? checksumSwappedWords (bytes, decodedDataSize) : 0u;
    check.verdict = stored == computed ? Verdict::good : Verdict::badChecksum;
    return check;
}

//==============================================================================
bool ReplyDecoder::decodeReply (uint8_t command, std::vector<uint8_t>& reply)
{
    const auto* kind = findReplyKind (command);
    // An empty reply or an unknown command is used up with no report, so the caller does not retry
    // it.
    if (reply.empty() || kind == nullptr)
    {
        reply.clear();
        return true;
    }

    // A full slot returns before reply is touched, so the caller keeps the reply and calls again
    // later.
    if (! host.isHandOverFree())
        return false;

    auto& data = host.getHandOverData();
    // The hand-over takes the reply's storage without a copy; the reply gets the old hand-over
    // vector, which is then emptied.
    data.swap (reply);
    reply.clear();

    const auto check = unpackAndCheck (command, data.data(), data.size());
    auto handOver = HandOverKind::none;

    switch (check.verdict)
    {
        case Verdict::wrongLength:
            reportWrongLength (check, *kind);
            break;
        case Verdict::badChecksum:
            host.showReplyStatus (crcErrorText);
            break;
        case Verdict::good:
            // The 4 checksum bytes are dropped so that the hand-over holds only the data.
            data.resize (check.decodedLength - (size_t) SysExFrame::checksumSize);
            handOver = actOnGoodReply (*kind, data);
            break;
        case Verdict::unknownCommand:
            // The kind was found above, so unpackAndCheck cannot give this verdict; the transfer
            // is left as it is.
            jassertfalse; // found above
            return true;
    }

    // A broken reply ends its transfer too: the synthesizer sends nothing more for that request, and live
    // screenshots stay off while a transfer is in progress.
    if (kind->endsTransfer)
        host.endTransfer();

    // Published only after the data and screen buffer are written, so that the timer never sees a
    // kind whose data is incomplete.
    if (handOver != HandOverKind::none)
        host.publishHandOver (handOver);
    return true;
}

// For example, a compressed screenshot that decodes to 2 bytes shows "Incorrect sysex length: 2
// Expected: at least 4".
void ReplyDecoder::reportWrongLength (const Check& check, const ReplyKind& kind)
{
    const bool anyLength = kind.getDataSize() == anySize;
    host.showReplyStatus ("Incorrect sysex length: " + juce::String (check.decodedLength) +
                          " Expected: " + (anyLength ? "at least " : "") + juce::String (check.expectedLength));
}

// The patch and compressed-screenshot actions choose their own hand-over and status text. The
// other actions fall through to the table's text and hand-over kind. A patch bank received on any
// tab but the librarian is dropped with no text.
HandOverKind ReplyDecoder::actOnGoodReply (const ReplyKind& kind, std::vector<uint8_t>& data)
{
    switch (kind.action)
    {
        case ReplyKind::Action::patch:
            return actOnPatch (data);

        case ReplyKind::Action::patchBank:
            if (host.getCurrentTab() != TabIndex::librarian)
                return HandOverKind::none;
            break;

        case ReplyKind::Action::rawScreenshot:
            // The length check has already made data exactly one screen image long.
            std::memcpy (host.getScreenBuffer(), data.data(), (size_t) ScreenImage::imageSize);
            break;

        case ReplyKind::Action::compressedScreenshot:
            return actOnCompressedScreenshot (data);

        case ReplyKind::Action::status:
            checkCurrentPatch (data);
            break;

        case ReplyKind::Action::handOver:
            break;
    }

    host.showReplyStatus (kind.receivedText);
    return kind.handOver;
}

// On any other tab the patch is dropped without a report. On the librarian tab it is handed over.
// On the Edit Patch tab it is stored directly and the panel is asked to refresh, with no
// hand-over.
HandOverKind ReplyDecoder::actOnPatch (const std::vector<uint8_t>& data)
{
    const auto tab = host.getCurrentTab();
    if (tab != TabIndex::editPatch && tab != TabIndex::librarian)
        return HandOverKind::none;

    // The transfer checksum only says the bytes arrived as sent; a record that is no patch would overwrite a
    // preset or a librarian row with rubbish.
    if (! isValidPatchRecord (data.data()))
    {
        host.showReplyStatus (invalidPatchText);
        return HandOverKind::none;
    }

    if (tab == TabIndex::librarian)
    {
        host.showReplyStatus ("Received patch");
        return HandOverKind::patch;
    }

    if (! host.storeReceivedPatch (data.data()))
    {
        host.showReplyStatus (patchNotStoredText);
        return HandOverKind::none;
    }

    host.showReplyStatus ("Received patch");
    host.requestPanelRefresh();
    return HandOverKind::none;
}

HandOverKind ReplyDecoder::actOnCompressedScreenshot (const std::vector<uint8_t>& data)
{
    // The decoded pixel count must equal the image size exactly; otherwise nothing is handed over,
    // and the count is shown.
    const auto count = decodeScreenImage (data.data(), data.size(), host.getScreenBuffer());
    if (count != ScreenImage::imageSize)
    {
        host.showReplyStatus (screenCountText + juce::String (count));
        return HandOverKind::none;
    }

    host.showReplyStatus ("Received screenshot");
    return HandOverKind::screenshot;
}

// A status reply whose patch checksum matches the last one sent resets the count. So does one that
// arrives after maxPatchResends resends. For example, 5 mismatching replies in a row post 5
// resends, the sixth only resets the count to 0, and the seventh may resend again.
void ReplyDecoder::checkCurrentPatch (const std::vector<uint8_t>& status)
{
    const auto synthPatchCrc = readUint32 (SynthDataLayout::statusPatchChecksumOffset, status.data());

    if (synthPatchCrc == host.getLastSentPatchCrc() || patchResendCount >= maxPatchResends)
    {
        patchResendCount = 0;
        return;
    }

    // The post may do nothing while another request is pending, yet the attempt still counts.
    host.postSendCurrentPatch();
    ++patchResendCount;
}
