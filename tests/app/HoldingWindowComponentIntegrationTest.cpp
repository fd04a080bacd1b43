#include "HoldingWindowComponent.h"
#include "MillisecondClock.h"
#include "support/InMemoryMidiPorts.h"
#include "support/ScriptedDialogs.h"
#include "support/SimulatedDuvra.h"

#include <gtest/gtest.h>

// The whole window content, with its processor's worker thread and timer, started and stopped over and
// over while the simulated synthesizer on its ports answers and talks: no crash, no hang, no race.

TEST (HoldingWindowComponentIntegration, StartsAndStopsAHundredTimesWithTheSynthesizerAttached)
{
    const auto root = juce::File::createTempFile ("duvra-starts");
    const auto folder = root.getChildFile ("DuvraEdit");
    folder.createDirectory();
    ScriptedDialogs dialogs;
    InMemoryMidiPorts ports{ &MillisecondClock::getDefault() };
    SimulatedDuvra synth (ports);
    {
        SettingsStore store (dialogs, folder);
        store.setBoolSetting (SettingId::autoConnectDuvra, true);
        store.setBoolSetting (SettingId::liveScreenshot, true); // screenshots in flight as well
    }

    constexpr int runs = 100;
    const auto portName = SimulatedDuvra::defaultPortName;
    for (int run = 0; run < runs; ++run)
    {
        HoldingWindowComponent content (dialogs, folder, ports);

        // The first tick connects; some runs stop right then, others once the traffic is under way.
        const auto deadline = juce::Time::getMillisecondCounter() + 30000;
        while (ports.getNumOpen (false, portName) == 0 &&
               (juce::int32) (deadline - juce::Time::getMillisecondCounter()) > 0)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        ASSERT_EQ (ports.getNumOpen (false, portName), 1) << "run " << run;

        synth.sendParameterChange (ParameterChange{ 4, 1, (uint8_t) run, 0 });
        if (run % 2 == 1)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (run % 7 * 10);
    }

    EXPECT_EQ (ports.getNumOpen (true, portName), 0);
    EXPECT_EQ (ports.getNumOpen (false, portName), 0);
    EXPECT_EQ (ports.getNumOpened (false, portName), runs);
    EXPECT_TRUE (synth.waitUntilIdle());
    EXPECT_FALSE (synth.getReceived (ReceivedMessage::Kind::command).empty());
    root.deleteRecursively();
}
