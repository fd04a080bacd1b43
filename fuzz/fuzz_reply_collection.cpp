#include "FuzzDefaults.h"
#include "MIDITransceiver.h"
#include "NoMidiPorts.h"

#include <juce_events/juce_events.h>

// Whatever bytes a synthesizer input delivers, the collector stays within its bound and hands over only
// transfers that start with a Duvra header and end with a message marked last of the command it reports.
namespace
{
NoMidiPorts noPorts;

class Collector : public MIDITransceiver
{
public:
    Collector() : MIDITransceiver (noPorts, MillisecondClock::getDefault()) { replyReady = false; }

    /** Every input starts from the collection state of a new transceiver. */
    void reset() noexcept { resetReplyCollection(); }

    void feed (uint8_t byte)
    {
        collectSysExByte (byte);

        if (collectingReceiveBuffer->size() > maxCollectedTransferSize)
            __builtin_trap();

        if (! replyReady)
            return;

        replyReady = false;
        check (*completeReceiveBuffer);
        if (! collectingReceiveBuffer->empty())
            __builtin_trap();
        completeReceiveBuffer->clear(); // as the decoder does
    }

    void run() override {}

private:
    void check (const std::vector<uint8_t>& transfer) const
    {
        const auto size = transfer.size();
        if (size < (size_t) SysExFrame::headerSize || transfer.front() != SysExFrame::start ||
            transfer.back() != SysExFrame::end)
            __builtin_trap();

        for (int i = 0; i < 3; ++i)
            if (transfer[(size_t) (SysExFrame::manufacturerOffset + i)] != SysExFrame::manufacturerId[i])
                __builtin_trap();

        size_t lastStart = size;
        while (transfer[--lastStart] != SysExFrame::start)
        {
        }
        if (size - lastStart < (size_t) SysExFrame::headerSize ||
            transfer[lastStart + SysExFrame::markerOffset] != (uint8_t) PacketMarker::last ||
            transfer[lastStart + SysExFrame::commandOffset] != replyCommand)
            __builtin_trap();
    }

    void applyParameterChange (const ParameterChange&) override {}
};
} // namespace

extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv)
{
    FuzzDefaults::putDefaultMaxLength (argc, argv, FuzzDefaults::patchReplyLength);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // Built once: a transceiver's queues, buffers and list boxes take far longer to build than an input takes
    // to run. Never destroyed, as at exit the framework's own statics may already be gone.
    static Collector& collector = []() -> Collector&
    {
        juce::initialiseJuce_GUI();
        return *new Collector();
    }();

    collector.reset();
    for (size_t i = 0; i < size; ++i)
        collector.feed (data[i]);
    return 0;
}
