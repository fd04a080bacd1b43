#include "FuzzDefaults.h"
#include "MIDITransceiver.h"
#include "NoMidiPorts.h"
#include "ReplyDecoder.h"

#include "../tests/support/SynthSysExFramer.h"

#include <juce_events/juce_events.h>

#include <memory>
#include <optional>

// Whatever bytes a synthesizer input delivers, collecting and decoding them reads and writes only inside
// their buffers, uses up every reply it decodes, keeps a reply only while the hand-over slot is full, hands
// over data of exactly its kind's size and stores nothing but valid patch records. The first input byte
// picks the tab shown, the command for a direct check of the rest, and whether the rest is fed as it is or
// framed as a reply with a right checksum (so that the checks after it are reached too); the timer empties
// the slot at every other message end.
namespace
{
NoMidiPorts noPorts;

class Worker : public MIDITransceiver, private ReplyDecoder::Host
{
public:
    Worker() : MIDITransceiver (noPorts, MillisecondClock::getDefault()) { replyReady = false; }

    /** Every input starts from the state of a new worker, with the tab it picks shown. */
    void reset (TabIndex tabShown)
    {
        resetReplyCollection();
        handOverData.clear();
        handOverReady = false;
        transferInProgress = false;
        lastSentPatchCrc = 0;
        messageEnds = 0;
        tab = tabShown;
        decoder.emplace (static_cast<ReplyDecoder::Host&> (*this));
    }

    void feed (uint8_t byte)
    {
        collectSysExByte (byte);
        if (collectingReceiveBuffer->size() > maxCollectedTransferSize)
            __builtin_trap();

        if (byte == SysExFrame::end && (++messageEnds % 2) == 0)
            handOverReady = false;

        if (! replyReady)
            return;

        const bool wasFree = ! handOverReady;
        if (decoder->decodeReply (replyCommand, *completeReceiveBuffer))
        {
            replyReady = false;
            if (! completeReceiveBuffer->empty())
                __builtin_trap();
        }
        else if (wasFree || completeReceiveBuffer->empty())
        {
            __builtin_trap();
        }
    }

    void run() override {}

private:
    void showReplyStatus (const juce::String& text) override
    {
        if (text.isEmpty() || text.length() > 63)
            __builtin_trap();
    }
    TabIndex getCurrentTab() const override { return tab; }
    bool storeReceivedPatch (const uint8_t* record) override
    {
        if (tab != TabIndex::editPatch || ! isValidPatchRecord (record))
            __builtin_trap();
        return true;
    }
    void requestPanelRefresh() override {}
    void postSendCurrentPatch() override {}
    uint32_t getLastSentPatchCrc() const override { return lastSentPatchCrc; }
    void endTransfer() override { transferInProgress = false; }

    bool isHandOverFree() const override { return ! handOverReady; }
    std::vector<uint8_t>& getHandOverData() override
    {
        if (handOverReady)
            __builtin_trap();
        return handOverData;
    }
    uint8_t* getScreenBuffer() override
    {
        if (handOverReady)
            __builtin_trap();
        return screen.data();
    }
    void publishHandOver (HandOverKind kind) override
    {
        const auto expected = (size_t) getHandOverSize (kind);
        if (handOverReady || kind == HandOverKind::none || (expected != 0 && handOverData.size() != expected))
            __builtin_trap();
        if (kind == HandOverKind::patch && ! isValidPatchRecord (handOverData.data()))
            __builtin_trap();
        handOverReady = true;
    }

    void applyParameterChange (const ParameterChange&) override {}

    TabIndex tab = TabIndex::none;
    std::optional<ReplyDecoder> decoder; // a new one per input: it counts the resends of the current patch
    bool handOverReady = false;
    std::array<uint8_t, ScreenImage::imageSize> screen{};
    uint32_t messageEnds = 0;
};
} // namespace

extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv)
{
    FuzzDefaults::putDefaultMaxLength (argc, argv, 1 + FuzzDefaults::patchReplyLength);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // Built once: a transceiver's queues, buffers and list boxes take far longer to build than an input takes
    // to run. Never destroyed, as at exit the framework's own statics may already be gone.
    static Worker& worker = []() -> Worker&
    {
        juce::initialiseJuce_GUI();
        return *new Worker();
    }();

    if (size == 0)
        return 0;

    const uint8_t selector = data[0];
    ++data;
    --size;

    // The pure check on an exact-size copy, so that any access past its end is caught.
    auto copy = std::make_unique<uint8_t[]> (size);
    std::copy (data, data + size, copy.get());
    const auto check = ReplyDecoder::unpackAndCheck (selector, size > 0 ? copy.get() : nullptr, size);
    if (check.verdict == ReplyDecoder::Verdict::good && check.decodedLength < (uint32_t) SysExFrame::checksumSize)
        __builtin_trap();

    const bool framed = (selector & 0x80) != 0;
    const auto command = FuzzDefaults::replyCommands[(selector & 0x0F) % FuzzDefaults::numReplyCommands];

    worker.reset ((TabIndex) (((selector >> 4) & 0x07) % 5));
    const auto stream = framed ? SynthSysExFramer (command).frameReply ({ data, data + size })
                               : std::vector<uint8_t> (data, data + size);
    for (auto byte : stream)
        worker.feed (byte);
    return 0;
}
