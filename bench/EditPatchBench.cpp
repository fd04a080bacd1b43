#include "LatencyProbe.h"
#include "MIDIProcessor.h"
#include "MainComponent.h"
#include "Percentile.h"
#include "SettingsStore.h"
#include "support/InMemoryMidiPorts.h"
#include "support/RecordingOwner.h"
#include "support/ScriptedDialogs.h"

// The benchmark build has no test library: the in-memory ports are compiled in here.
#include "support/InMemoryMidiPorts.cpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

// The Edit Patch page's own costs on a store and a running processor: a layout at a new window size (aim below
// 2 ms) and one whole paint (below 16 ms); drawing a display picture whose level changes at
// every pixel (p99 below 3 ms); setting the panel from the current patch after a received patch (p99 below
// 4 ms, a tenth of a tick); and from a knob's value change on the message thread to the fourth NRPN
// controller at the synthesizer's in-memory output, worker and the output's sender thread running (p99
// below 0.2 ms).

namespace
{
using Clock = BenchClock;
constexpr const char* duvraOut = "Duvra-6 Out";
constexpr int dataEntryLsb = 38;

void reportPercentiles (benchmark::State& state, const std::vector<double>& microseconds)
{
    state.counters["p50_us"] = percentile (microseconds, 0.50);
    state.counters["p99_us"] = percentile (microseconds, 0.99);
}

/** The page on a store in a folder of its own and a running processor with the synthesizer's output open. */
struct Page : PatchEditorHost
{
    juce::ScopedJuceInitialiser_GUI gui;
    juce::File root = juce::File::createTempFile ("duvra-bench-editpatch");
    ScriptedDialogs dialogs;
    LastControllerSeen seen;
    InMemoryMidiPorts ports{ &MillisecondClock::getDefault() };
    std::unique_ptr<SettingsStore> store;
    RecordingOwner owner;
    std::unique_ptr<MIDIProcessor> processor;
    juce::LookAndFeel_V4 look;
    std::unique_ptr<MainComponent> page;

    Page()
    {
        ports.onMessageSent = [this] (const juce::String& output, const InMemoryMidiPorts::SentMessage& sent)
        {
            if (output == duvraOut && sent.message.isControllerOfType (dataEntryLsb))
                seen.record();
        };
        ports.setOutputs ({ duvraOut });
        store = std::make_unique<SettingsStore> (dialogs, root.getChildFile ("DuvraEdit"));
        owner.store = store.get();
        owner.tab = TabIndex::settings;
        processor = std::make_unique<MIDIProcessor> (&owner, ports, MillisecondClock::getDefault(), true);
        processor->refreshAllDeviceLists();
        processor->openDevice (false, true, 0);
        page = std::make_unique<MainComponent> (*this, look);
        page->setSize (1280, 720);
    }

    ~Page() override
    {
        page.reset();
        processor->stop();
        processor.reset();
        store.reset();
        root.deleteRecursively();
    }

    SettingsStore* getSettingsStore() override { return store.get(); }
    MIDIProcessor* getMidiProcessor() override { return processor.get(); }
};

void editPatchLayout (benchmark::State& state)
{
    Page p;
    // The default size and a large one in turn, so that every widget really moves.
    int n = 0;
    for (auto _ : state)
        p.page->setSize (++n % 2 == 0 ? 1280 : 1900, n % 2 == 0 ? 720 : 1060);
}

void editPatchPaint (benchmark::State& state)
{
    Page p;
    juce::Image image (juce::Image::ARGB, 1280, 720, true);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        p.page->paintEntireComponent (g, false);
    }
}

void drawScreenshot (benchmark::State& state)
{
    Page p;
    std::vector<uint8_t> picture (MainComponent::screenBytes);
    // Pixel p has brightness p mod 15 + 1: no two neighbours alike, so the colour changes at every pixel.
    for (size_t i = 0; i < picture.size(); ++i)
        picture[i] = (uint8_t) (((i * 2) % 15 + 1) | (((i * 2 + 1) % 15 + 1) << 4));
    std::vector<double> microseconds;
    for (auto _ : state)
    {
        const auto start = Clock::now();
        p.page->drawScreenshot (picture.data(), picture.size());
        microseconds.push_back (std::chrono::duration<double, std::micro> (Clock::now() - start).count());
    }
    reportPercentiles (state, microseconds);
}

void refreshAfterReceivedPatch (benchmark::State& state)
{
    Page p;
    // Two patches that differ everywhere the panel reads, taken as the worker takes a received one.
    std::vector<uint8_t> patches[2] = { std::vector<uint8_t> (PatchLayout::recordSize),
                                        std::vector<uint8_t> (PatchLayout::recordSize) };
    p.store->copyStoredPreset (0, patches[0].data());
    p.store->copyStoredPreset (1, patches[1].data());
    for (size_t i = (size_t) PatchLayout::globalSectionOffset; i < (size_t) PatchLayout::mappingOffset; ++i)
        patches[1][i] = (uint8_t) (i * 13);
    uint8_t scratch[PatchLayout::checksummedBytes];
    stampPatchRecord (scratch, patches[1].data());

    std::vector<double> microseconds;
    int n = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        p.store->setActivePresetFromData (patches[++n % 2].data());
        p.store->updatePresetModified();
        state.ResumeTiming();

        const auto start = Clock::now();
        p.page->refreshCurrentPreset();
        microseconds.push_back (std::chrono::duration<double, std::micro> (Clock::now() - start).count());
    }
    reportPercentiles (state, microseconds);
}

void knobToWire (benchmark::State& state)
{
    Page p;
    auto& control = *p.page->findControl (2);
    control.getPageButton()->setToggleState (true, juce::dontSendNotification);
    auto& knob = *control.getMainSlider();

    std::vector<double> microseconds;
    uint64_t sent = 0;
    for (auto _ : state)
    {
        const auto start = Clock::now();
        knob.setValue (1000 + (double) (sent % 2), juce::sendNotificationSync);
        const auto end = p.seen.waitFor (++sent);
        const auto elapsed = std::chrono::duration<double> (end - start).count();
        state.SetIterationTime (elapsed);
        microseconds.push_back (elapsed * 1.0e6);
    }
    reportPercentiles (state, microseconds);
}
} // namespace

BENCHMARK (editPatchLayout)->Unit (benchmark::kMicrosecond);
BENCHMARK (editPatchPaint)->Unit (benchmark::kMillisecond);
BENCHMARK (drawScreenshot)->Iterations (2000)->Unit (benchmark::kMicrosecond);
BENCHMARK (refreshAfterReceivedPatch)->Iterations (2000)->Unit (benchmark::kMicrosecond);
BENCHMARK (knobToWire)->UseManualTime()->Iterations (5000)->Unit (benchmark::kMicrosecond);
