#include "support/EditPatchWindowRig.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

// Knobs dragged on the Edit Patch page while the synthesizer streams its own knob changes and answers patch
// requests: the page's refreshes, the worker's changes to the current patch and the sends meet without a
// race (run under the thread sanitizer), and afterwards program and synthesizer agree.

TEST (EditPatchTraffic, KnobDragsWhileTheSynthesizerStreamsChangesAndPatches)
{
    EditPatchWindowRig rig;
    std::atomic<bool> streaming{ true };
    std::thread synthKnobs (
        [&]
        {
            for (uint8_t i = 0; streaming.load(); ++i)
            {
                rig.synth.sendParameterChange (
                    { (uint8_t) (1 + i % 20), (uint8_t) (i % 2 == 0 ? 1 : 11), 64, (uint8_t) (i & 0x7F) });
                std::this_thread::sleep_for (std::chrono::milliseconds (3));
            }
        });

    const auto until = juce::Time::getMillisecondCounter() + 2000;
    for (int step = 0; juce::Time::getMillisecondCounter() < until; ++step)
    {
        rig.control (1 + step % 33).getMainSlider()->setValue (step * 37 % 4000, juce::sendNotificationSync);
        rig.control (51 + step % 5).getMainSlider()->setValue (step * 53 % 4000, juce::sendNotificationSync);
        if (step % 25 == 0)
            rig.processor().postRequest (RequestType::requestPatch);
        if (step % 40 == 0)
            rig.control (1 + step % 33).select();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
    }
    streaming = false;
    synthKnobs.join();

    // Quiet again: the program's patch reaches the synthesizer, and the panel shows it.
    EXPECT_TRUE (rig.eventually ([&] { return rig.synth.getCurrentPatch() == rig.activeWorkingPatch(); }, 60000));
    rig.page().refreshCurrentPreset();
    const auto patch = rig.activeWorkingPatch();
    const auto level =
        (int32_t) readUint32 (PatchLayout::blockStart (1) + PatchLayout::blockMainValueOffset, patch.data());
    EXPECT_EQ (rig.control (2).getMainSlider()->getValue(), (double) juce::jlimit (0, 4095, level));
}
