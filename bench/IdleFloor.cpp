// The idle floor that bench/idle_cpu.sh compares DuvraEdit with: the least a JUCE program costs that keeps a
// window like DuvraEdit's, ticks every 40 ms and reads the MIDI device lists once a second. What DuvraEdit
// spends above this is its own work on ticks where nothing changed.
#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
class FloorContent : public juce::Component, private juce::Timer
{
public:
    FloorContent()
    {
        setSize (800, 600);
        startTimer (tickMs);
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
    }

private:
    static constexpr int tickMs = 40;
    static constexpr juce::uint32 devicePollMs = 1000;

    void timerCallback() override
    {
        const auto now = juce::Time::getMillisecondCounter();
        if (now - lastDevicePoll <= devicePollMs)
            return;

        lastDevicePoll = now;
        deviceCount = juce::MidiInput::getAvailableDevices().size() + juce::MidiOutput::getAvailableDevices().size();
    }

    juce::uint32 lastDevicePoll = 0;
    int deviceCount = 0;
};

class FloorWindow : public juce::DocumentWindow
{
public:
    FloorWindow() :
        DocumentWindow (
            "IdleFloor",
            juce::Desktop::getInstance().getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
            DocumentWindow::allButtons, false)
    {
        setUsingNativeTitleBar (true);
        setContentOwned (new FloorContent(), true);
        setResizable (true, true);
        centreWithSize (getWidth(), getHeight());
        addToDesktop();
        setVisible (true);
    }

    void closeButtonPressed() override { juce::JUCEApplication::getInstance()->systemRequestedQuit(); }
};

class IdleFloorApplication : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "IdleFloor"; }
    const juce::String getApplicationVersion() override { return "1"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String&) override { window = std::make_unique<FloorWindow>(); }
    void shutdown() override { window.reset(); }

private:
    std::unique_ptr<FloorWindow> window;
};
} // namespace

START_JUCE_APPLICATION (IdleFloorApplication)
