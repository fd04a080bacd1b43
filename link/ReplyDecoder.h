#pragma once

#include "HandOverKind.h"
#include "TabIndex.h"

#include <cstddef>
#include <cstdint>
#include <juce_core/juce_core.h>
#include <vector>

/** Turns a complete reply of the synthesizer into what the program does with it: unpacks it, checks its
    length and checksum, reports the outcome on the synthesizer-input status line, stores a patch received on
    the Edit Patch tab, drives the resend of the current patch from status replies, and fills the one-slot
    hand-over that the processor's timer passes to the pages.

    Runs on the worker thread only. It reaches the processor through Host and keeps one state of its own, the
    count of patch resends in a row. */
class ReplyDecoder
{
public:
    /** What the decoder needs of the processor. Every call comes from decodeReply, on the worker thread. */
    class Host
    {
    public:
        virtual ~Host() = default;

        /** Writes the status line of the synthesizer input. */
        virtual void showReplyStatus (const juce::String& text) = 0;

        /** The tab shown; TabIndex::none while there is no owner or tab component. */
        virtual TabIndex getCurrentTab() const = 0;

        /** Writes a 4096-byte patch record over both copies of the active preset. Returns false, storing
            nothing, when the store refuses it (no store, or no valid patch record). */
        virtual bool storeReceivedPatch (const uint8_t* record) = 0;

        /** Asks for the Edit Patch panel to be set from the current patch again. */
        virtual void requestPanelRefresh() = 0;

        /** Posts a resend of the current patch, unless another request is pending: then nothing. */
        virtual void postSendCurrentPatch() = 0;

        /** The checksum of the patch last sent or renamed, 0 before the first. */
        virtual uint32_t getLastSentPatchCrc() const = 0;

        /** The reply the last request waits for has come (or came broken): transferInProgress is cleared. */
        virtual void endTransfer() = 0;

        //==============================================================================
        // The hand-over slot. The decoder writes data, screen and kind only while the slot is free, and
        // publishes last.

        /** True while the timer has taken the last hand-over: handOverReady read with acquire. */
        virtual bool isHandOverFree() const = 0;

        /** handOverData. */
        virtual std::vector<uint8_t>& getHandOverData() = 0;

        /** screenBuffer: 4096 bytes. */
        virtual uint8_t* getScreenBuffer() = 0;

        /** handOverKind = kind, then handOverReady set with release. */
        virtual void publishHandOver (HandOverKind kind) = 0;
    };

    //==============================================================================
    /** The synthesizer's current patch differing from the one last sent is resent at most this often in a
        row; the status reply after that passes without a resend and the count starts again. */
    static constexpr int32_t maxPatchResends = 5;

    //==============================================================================
    enum class Verdict
    {
        unknownCommand, // no reply of the synthesizer's
        wrongLength,
        badChecksum,
        good
    };

    struct Check
    {
        Verdict verdict = Verdict::unknownCommand;
        uint32_t decodedLength = 0;  // bytes unpacked, the 4 checksum bytes included
        uint32_t expectedLength = 0; // the command's decoded length; the least one for a compressed screenshot
    };

    /** Unpacks a complete transfer (its messages as collected) in place and checks the decoded length the
        command must have and the checksum. Every reply, the compressed screenshot included, must decode to
        at least its 4 checksum bytes. When good, bytes[0 .. decodedLength - 4) hold the data. Reads and
        writes nothing outside bytes[0 .. size). */
    static Check unpackAndCheck (uint8_t command, uint8_t* bytes, size_t size);

    //==============================================================================
    explicit ReplyDecoder (Host& hostToUse) noexcept : host (hostToUse) {}

    /** Decodes the complete reply in `reply` (the transfer as collected, command its command byte).

        Returns false, touching nothing, while the hand-over slot is still full: the reply is kept where it
        is, and the caller calls again once the timer has taken the hand-over. Otherwise the reply is used
        up, `reply` is left empty and true is returned; an empty reply or one of an unknown command does
        nothing else.

        A decoded reply's data (without its checksum) ends up in the host's hand-over data, which takes over
        the reply's storage instead of a copy; what the reply's buffer gets in exchange is cleared. */
    [[nodiscard]] bool decodeReply (uint8_t command, std::vector<uint8_t>& reply);

    int32_t getPatchResendCount() const noexcept { return patchResendCount; }

private:
    struct ReplyKind;
    static const ReplyKind* findReplyKind (uint8_t command) noexcept;

    void reportWrongLength (const Check& check, const ReplyKind& kind);
    HandOverKind actOnGoodReply (const ReplyKind& kind, std::vector<uint8_t>& data);
    HandOverKind actOnPatch (const std::vector<uint8_t>& data);
    HandOverKind actOnCompressedScreenshot (const std::vector<uint8_t>& data);
    void checkCurrentPatch (const std::vector<uint8_t>& status);

    Host& host;
    int32_t patchResendCount = 0;

    JUCE_DECLARE_NON_COPYABLE (ReplyDecoder)
};
