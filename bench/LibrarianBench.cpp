#include "HoldingWindowComponent.h"
#include "librarian/PatchPatternSequence.h"
#include "support/InMemoryMidiPorts.h"
#include "support/PatternedBytes.h"
#include "support/ScriptedDialogs.h"

// The benchmark build has no test library: the in-memory ports are compiled in here.
#include "support/InMemoryMidiPorts.cpp"

#include <benchmark/benchmark.h>

// The librarian's heaviest presses, timed on the message thread as the user makes them: saving and loading
// a bank of sequences (425984 bytes; the load with its checks and the list refresh), and sending that bank
// (encoded to 559122 bytes and queued on the synthesizer's output). Each should take less than a 60 Hz
// frame. A last set reports the planned duration of every bank transfer at every send rate, read from
// the due times the output recorded.
namespace
{
constexpr const char* duvraPort = "Duvra-6 MIDI 1";

/** The window content on in-memory ports, the librarian's sequence bank full, its file choosers
    answered with one file. */
struct Librarian
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::File root = juce::File::createTempFile ("duvra-bench");
    juce::File bankFile = root.getChildFile ("songs.bseq");
    ScriptedDialogs dialogs;
    InMemoryMidiPorts ports{ &MillisecondClock::getDefault() };
    std::unique_ptr<HoldingWindowComponent> content;
    PatchPatternSequence* page = nullptr;

    Librarian()
    {
        root.createDirectory();
        ports.setOutputs ({ duvraPort });
        content = std::make_unique<HoldingWindowComponent> (dialogs, root.getChildFile ("DuvraEdit"), ports);
        page = content->getLibrarian();

        // Eight sequences, each tagged, named and with its checksum, as the synthesizer would send them.
        std::vector<uint8_t> bank ((size_t) BankLayout::sequenceBankSize);
        for (int row = 0; row < BankLayout::sequencesPerBank; ++row)
        {
            auto* record = bank.data() + SequenceLayout::recordSize * row;
            fillPatterned (record, (size_t) SequenceLayout::recordSize, (uint32_t) row);
            writeUint32 (0, record, SequenceLayout::tag);
            setRecordName ("Song " + juce::String (row + 1), record);
            putChecksum (checksumSwappedWords (record + 8, (size_t) SequenceLayout::recordSize - 8), record);
        }
        content->receiveSequenceBank (bank.data());
        press ("sequencesButton");
        press ("bankButton");
    }

    ~Librarian()
    {
        content.reset();
        root.deleteRecursively();
    }

    juce::Button& button (const juce::String& id) { return *dynamic_cast<juce::Button*> (page->findChildWithID (id)); }

    /** A click as the framework reports it, radio buttons turned on first. */
    void press (const juce::String& id)
    {
        auto& b = button (id);
        if (b.getRadioGroupId() != 0)
            b.setToggleState (true, juce::dontSendNotification);
        page->buttonClicked (&b);
    }

    void openSynthesizerOutput()
    {
        auto* processor = content->getMidiProcessor();
        processor->refreshAllDeviceLists();
        processor->openDevice (false, true, 0);
    }

    /** Closing the synthesizer's last output ends the busy time of a transfer still planned. */
    void endTransfer()
    {
        content->getMidiProcessor()->closeDevice (false, true, 0);
        ports.clearSent();
    }
};

void sequenceBankSave (benchmark::State& state)
{
    Librarian librarian;
    for (auto _ : state)
    {
        librarian.dialogs.fileAnswers.push_back (librarian.bankFile);
        librarian.press ("saveButton");
    }
    state.SetBytesProcessed ((int64_t) state.iterations() * BankLayout::sequenceBankSize);
}

void sequenceBankLoad (benchmark::State& state)
{
    Librarian librarian;
    librarian.dialogs.fileAnswers.push_back (librarian.bankFile);
    librarian.press ("saveButton");
    for (auto _ : state)
    {
        librarian.dialogs.fileAnswers.push_back (librarian.bankFile);
        librarian.press ("loadButton");
    }
    if (! librarian.dialogs.shown.empty() && librarian.dialogs.shown.back().kind != "open")
        state.SkipWithError ("the load was refused");
    state.SetBytesProcessed ((int64_t) state.iterations() * BankLayout::sequenceBankSize);
}

void sequenceBankSend (benchmark::State& state)
{
    Librarian librarian;
    librarian.content->getSettings().setIntSetting (SettingId::midiSendRate, 1);
    for (auto _ : state)
    {
        state.PauseTiming();
        librarian.openSynthesizerOutput();
        state.ResumeTiming();

        librarian.press ("sendButton");

        state.PauseTiming();
        if (librarian.ports.getSent (duvraPort).empty())
            state.SkipWithError ("nothing was sent");
        librarian.endTransfer();
        state.ResumeTiming();
    }
}

/** Not a speed: the planned duration of a bank transfer (Arg 0: patches, patterns, sequences) at the
    send rate setting (Arg 1), read from the due times the output recorded: from the start the transceiver
    planned (20 ms before the first message is due) to the due time of the last message. */
void bankTransferPlan (benchmark::State& state)
{
    constexpr const char* kindButtons[] = { "patchesButton", "patternButton", "sequencesButton" };
    constexpr double leadMs = MIDITransceiver::pacingLeadMs;
    Librarian librarian;
    librarian.content->getSettings().setIntSetting (SettingId::midiSendRate, (int) state.range (1));
    librarian.press (kindButtons[state.range (0)]);
    librarian.press ("bankButton");

    double plannedMs = 0.0;
    size_t bytes = 0;
    for (auto _ : state)
    {
        librarian.openSynthesizerOutput();
        librarian.press ("sendButton");
        const auto sent = librarian.ports.getSent (duvraPort);
        if (sent.empty())
        {
            state.SkipWithError ("nothing was sent");
            break;
        }
        plannedMs = sent.back().dueMs - (sent.front().dueMs - leadMs);
        bytes = 0;
        for (const auto& message : sent)
            bytes += (size_t) message.message.getRawDataSize();
        librarian.endTransfer();
    }
    state.counters["planned_s"] = plannedMs / 1000.0;
    state.counters["bytes"] = (double) bytes;
    state.counters["rate_Bps"] = MIDIProcessor::sendRateForSettingValue ((int) state.range (1));
}
} // namespace

BENCHMARK (sequenceBankSave)->Unit (benchmark::kMillisecond);
BENCHMARK (sequenceBankLoad)->Unit (benchmark::kMillisecond);
BENCHMARK (sequenceBankSend)->Unit (benchmark::kMillisecond);
BENCHMARK (bankTransferPlan)->ArgsProduct ({ { 0, 1, 2 }, { 1, 2, 3, 4, 5, 6, 7 } })->Iterations (1);
