#include "CustomLook.h"

#include <benchmark/benchmark.h>

// A full software paint of a 1280 × 720 page of 56 knobs in a grid of 8 × 7, each drawn as paths by the
// look (disc, 14-sided face, pointer), as the Edit Patch panel's 56 control groups will be. The aim is a
// paint in under 16 ms, one frame at 60 Hz.
namespace
{
constexpr int pageWidth = 1280, pageHeight = 720;
constexpr int columns = 8, rows = 7;

class KnobPage : public juce::Component
{
public:
    explicit KnobPage (int theme) : look (theme)
    {
        setLookAndFeel (&look);
        for (int i = 0; i < columns * rows; ++i)
        {
            auto& knob = *knobs.add (
                std::make_unique<juce::Slider> (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox));
            knob.setRange (0.0, 127.0, 1.0);
            knob.setValue ((i * 37) % 128, juce::dontSendNotification);
            addAndMakeVisible (knob);
        }
        setSize (pageWidth, pageHeight);
    }

    ~KnobPage() override
    {
        knobs.clear();
        setLookAndFeel (nullptr);
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xFFA0A0A0)); }

    void resized() override
    {
        const int cellWidth = getWidth() / columns, cellHeight = getHeight() / rows;
        for (int i = 0; i < knobs.size(); ++i)
            knobs[i]->setBounds ((i % columns) * cellWidth, (i / columns) * cellHeight, cellWidth, cellHeight);
    }

private:
    CustomLook look;
    juce::OwnedArray<juce::Slider> knobs;
};

void paintKnobPage (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    KnobPage page ((int) state.range (0));
    juce::Image image (juce::Image::ARGB, pageWidth, pageHeight, true);

    for (auto _ : state)
    {
        juce::Graphics g (image);
        page.paintEntireComponent (g, false);
        benchmark::DoNotOptimize (image.getPixelAt (0, 0));
    }
    state.counters["knobs"] = columns * rows;
}
} // namespace

BENCHMARK (paintKnobPage)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);
