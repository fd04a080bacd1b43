#pragma once

#include "MainComponent.h"
#include "PatchSetup.h"
#include "support/Eventually.h"
#include "support/ProcessorRig.h"
#include "support/SimulatedDuvra.h"

#include <gtest/gtest.h>

/** The Edit Patch page and the Edit Patch-Setup page on an unstarted processor rig, with the simulated
    synthesizer on the rig's synthesizer ports: what the pages queue goes out when the test runs
    serviceStep(), and the synthesizer records it. The pages reach the rig's store and processor, and each
    other, as their host. */
struct EditorRig : public PatchEditorHost
{
    using Change = std::array<int, 3>; // section, sub-parameter, 14-bit value

    ProcessorRig rig;
    SimulatedDuvra synth{ rig.ports, ProcessorRig::duvraIn, ProcessorRig::duvraOut };
    juce::LookAndFeel_V4 look;
    std::unique_ptr<PatchSetup> setup;
    std::unique_ptr<MainComponent> page;
    int selectedPreset = 0; // the Edit Patch page's list: -1 for none

    explicit EditorRig (int width = 1280, int height = 720)
    {
        rig.open ({ ProcessorRig::duvraOut });
        setup = std::make_unique<PatchSetup> (*this, look);
        setup->setSize (width, height);
        page = std::make_unique<MainComponent> (*this, look);
        page->setSize (width, height);
    }

    ~EditorRig() override
    {
        page.reset();
        setup.reset();
    }

    SettingsStore* getSettingsStore() override { return rig.store.get(); }
    MIDIProcessor* getMidiProcessor() override { return rig.processor.get(); }
    MainComponent* getMainComponent() override { return page.get(); }
    PatchSetup* getPatchSetup() override { return setup.get(); }
    int getSelectedPresetIndex() override { return selectedPreset; }

    PanelControl& control (int id)
    {
        auto* c = page->findControl (id);
        if (c == nullptr)
            throw std::runtime_error ("no control " + std::to_string (id));
        return *c;
    }

    /** Runs the worker once and returns the parameter changes the synthesizer received since the last
        call, as section, sub-parameter and 14-bit value. */
    std::vector<Change> sendQueued()
    {
        rig.p().serviceStep();
        EXPECT_TRUE (synth.waitUntilIdle());
        std::vector<Change> changes;
        for (const auto& r : synth.getReceived (ReceivedMessage::Kind::parameterChange))
            changes.push_back (
                { r.change.section, r.change.subParameter, r.change.valueMsb * 128 + r.change.valueLsb });
        synth.clearRecords();
        return changes;
    }

    /** Clicks the button as the mouse does, and waits until the click has been handled. */
    static void click (juce::Button& button)
    {
        button.triggerClick();
        settle();
    }

    /** Runs the message loop until everything posted so far has been handled. */
    static void settle()
    {
        auto done = std::make_shared<std::atomic<bool>> (false);
        juce::MessageManager::callAsync ([done] { *done = true; });
        ASSERT_TRUE (eventually ([done] { return done->load(); }, true));
    }

    /** A mouse event of the main mouse source at the centre of the component, with these modifiers. */
    static juce::MouseEvent mouseEventOn (juce::Component& c, int clicks = 1,
                                          juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        const auto now = juce::Time::getCurrentTime();
        const auto at = c.getLocalBounds().getCentre().toFloat();
        return { juce::Desktop::getInstance().getMainMouseSource(),
                 at,
                 mods,
                 0.0f,
                 0.0f,
                 0.0f,
                 0.0f,
                 0.0f,
                 &c,
                 &c,
                 now,
                 at,
                 now,
                 clicks,
                 false };
    }
};
