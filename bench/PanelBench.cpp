#include "BinaryData.h"
#include "MainComponent.h"
#include "PanelImage.h"

#include <benchmark/benchmark.h>

// The Edit Patch panel's own work: setting every control from a patch and naming every value (what a panel
// refresh does to the widgets, once per 40 ms tick at most), laying out the 56 groups on a resize, and
// painting the controls and the section headings.

namespace
{
/** A page with neither store nor processor: only the panel's own work is measured. */
struct NoHost : PatchEditorHost
{
    SettingsStore* getSettingsStore() override { return nullptr; }
    MIDIProcessor* getMidiProcessor() override { return nullptr; }
};

struct Panel
{
    juce::ScopedJuceInitialiser_GUI gui;
    NoHost host;
    juce::LookAndFeel_V4 look;
    MainComponent page{ host, look };
    std::vector<std::unique_ptr<PanelImage>> headings;

    Panel (int width, int height)
    {
        page.setSize (width, height);
        constexpr float places[][2] = { { 3320.0f, 1428.5714f }, { 3320.0f, 3158.5713f }, { 3320.0f, 4888.5713f },
                                        { 830.0f, 6618.5713f },  { 2905.0f, 6618.5713f }, { 4980.0f, 6618.5713f },
                                        { 2905.0f, 8348.5713f }, { 4980.0f, 8348.5713f }, { 7936.875f, 3043.375f },
                                        { 6909.75f, 4730.125f }, { 8964.0f, 4730.125f },  { 7936.875f, 6416.8745f } };
        for (int i = 0; i < 12; ++i)
        {
            int size = 0;
            const auto name = "heading" + juce::String (i + 1).paddedLeft ('0', 2) + "_svg";
            const char* data = BinaryData::getNamedResource (name.toRawUTF8(), size);
            headings.push_back (std::make_unique<PanelImage> (data, (size_t) size, places[i][0], places[i][1]));
        }
    }
};
} // namespace

static void BM_PanelSetAndNameEveryValue (benchmark::State& state)
{
    Panel panel (1280, 720);
    int step = 0;
    for (auto _ : state)
    {
        ++step;
        for (auto* control : panel.page.getPanelControls())
            for (int slot = 0; slot < ParameterDescriptor::numSlots; ++slot)
            {
                auto& d = control->getDescriptor (slot);
                d.setValue ((step * 37 + slot * 11) % 64);
                benchmark::DoNotOptimize (d.getValueText());
            }
    }
    state.SetItemsProcessed ((int64_t) state.iterations() * 56 * ParameterDescriptor::numSlots);
}
BENCHMARK (BM_PanelSetAndNameEveryValue)->Unit (benchmark::kMicrosecond);

static void BM_PanelLayout (benchmark::State& state)
{
    Panel panel ((int) state.range (0), (int) state.range (1));
    // Two sizes a pixel apart in turn, so that every call really moves the widgets, as a resize does.
    const juce::Rectangle<int> areas[] = { { 10, 10, panel.page.getWidth() - 20, panel.page.getHeight() - 20 },
                                           { 10, 10, panel.page.getWidth() - 21, panel.page.getHeight() - 21 } };
    size_t turn = 0;
    for (auto _ : state)
    {
        turn ^= 1;
        for (auto* control : panel.page.getPanelControls())
            control->layoutControls (areas[turn]);
    }
}
BENCHMARK (BM_PanelLayout)->Args ({ 1280, 720 })->Args ({ 1918, 1058 })->Unit (benchmark::kMicrosecond);

static void BM_PanelPaint (benchmark::State& state)
{
    Panel panel ((int) state.range (0), (int) state.range (1));
    juce::Image canvas (juce::Image::ARGB, panel.page.getWidth(), panel.page.getHeight(), true);
    const float sx = (float) (panel.page.getWidth() - 20) / 10000.0f;
    const float sy = (float) (panel.page.getHeight() - 20) / 10000.0f;
    for (auto _ : state)
    {
        juce::Graphics g (canvas);
        g.fillAll (juce::Colours::lightgrey);
        for (const auto& heading : panel.headings)
            heading->draw (g, sx, sy, juce::Colour (0xFFA0A0A0));
        panel.page.paintEntireComponent (g, false);
    }
}
BENCHMARK (BM_PanelPaint)->Args ({ 1280, 720 })->Args ({ 1918, 1058 })->Unit (benchmark::kMillisecond);
