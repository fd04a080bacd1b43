#include "MIDIProcessor.h"
#include "SynthDataLayout.h"
#include "support/InMemoryMidiPorts.h"
#include "support/ManualClock.h"
#include "support/PatternedBytes.h"
#include "support/RecordingOwner.h"

// The benchmark build has no test library: the in-memory ports are compiled in here.
#include "support/InMemoryMidiPorts.cpp"

#include <benchmark/benchmark.h>

// How long a restore of the whole memory and a firmware update of the largest file are planned to take at
// each send rate setting, read from the due times the worker gives their messages; timed is the worker's
// planning of them. Counters:
//   rate       the send rate in bytes per second
//   wireMB     the SysEx bytes of the transfer, in millions
//   endMin     the planned end, in minutes: the last message's due time plus its own length at the pace
//   formulaMin 20 ms + k x wire bytes x 1000 / rate, with k = 2 for data (half the rate) and 1 for firmware
//   dinMin     the wire bytes at the 3125 bytes per second of a DIN MIDI cable, in minutes
//   fitsDin    1 when the pace (rate / k) is no faster than a DIN cable carries
// A restore's planned end lies beyond the formula by the pause of 10000 bytes' time between its eight
// chunks.
namespace
{
constexpr const char* duvraOut = "Duvra-6 Out";
constexpr double dinBytesPerSecond = 3125.0;

enum class Transfer
{
    restore,
    firmware
};

void plannedSendingTime (benchmark::State& state, Transfer transfer)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const int setting = (int) state.range (0);
    const int rate = MIDITransceiver::sendRateForSetting (setting);
    const double k = transfer == Transfer::restore ? 2.0 : 1.0;

    std::vector<uint8_t> data;
    RequestType request;
    if (transfer == Transfer::restore)
    {
        data = patternedData (SynthDataLayout::wholeMemorySize);
        request = RequestType::sendBulkData;
    }
    else
    {
        data = patternedData (1048576);
        for (auto& b : data)
            b &= 0x7F;
        request = RequestType::firmwareUpdate;
    }

    ManualClock clock (1000);
    InMemoryMidiPorts ports (&clock);
    ports.setOutputs ({ duvraOut });
    RecordingOwner owner;
    MIDIProcessor processor (&owner, ports, clock, false);
    processor.setSendRate (rate);
    processor.refreshAllDeviceLists();
    processor.openDevice (false, true, 0);

    double wireBytes = 0, endMs = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        ports.clearSent();
        clock.advance (3000000); // past the whole of the last transfer, which would refuse this one
        const auto start = clock.getMillisecondCounter();
        if (! processor.postRequest (request, data.data(), (int32_t) data.size()))
        {
            state.SkipWithError ("refused");
            break;
        }
        state.ResumeTiming();

        processor.processPendingRequest();

        state.PauseTiming();
        const auto sent = ports.getSent (duvraOut);
        if (sent.empty())
        {
            state.SkipWithError ("nothing sent");
            break;
        }
        wireBytes = 0;
        for (const auto& s : sent)
            wireBytes += s.message.getRawDataSize();
        const auto& last = sent.back();
        endMs = last.dueMs - start + k * last.message.getRawDataSize() * 1000.0 / rate;
        state.ResumeTiming();
    }

    const double formulaMs = 20.0 + k * wireBytes * 1000.0 / rate;
    state.counters["rate"] = rate;
    state.counters["wireMB"] = wireBytes / 1.0e6;
    state.counters["endMin"] = endMs / 60000.0;
    state.counters["formulaMin"] = formulaMs / 60000.0;
    state.counters["dinMin"] = wireBytes / dinBytesPerSecond / 60.0;
    state.counters["fitsDin"] = rate / k <= dinBytesPerSecond ? 1 : 0;
}

void restore (benchmark::State& state)
{
    plannedSendingTime (state, Transfer::restore);
}

void firmware (benchmark::State& state)
{
    plannedSendingTime (state, Transfer::firmware);
}
} // namespace

BENCHMARK (restore)->DenseRange (1, 7)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (firmware)->DenseRange (1, 7)->Unit (benchmark::kMillisecond)->Iterations (3);
