#include "support/EditorRig.h"

#include <gtest/gtest.h>

// Every widget of the Edit Patch panel, moved on every page, lands in the simulated synthesizer's patch
// exactly as in the program's own current patch: what the page sends addresses the bytes the program
// applies it to, for the page's own blocks and for the global LFOs and EGs the page uses.

namespace
{
/** A value inside the range that differs from page to page and from the default. */
int valueFor (const juce::Slider& s, int page)
{
    const auto span = s.getMaximum() - s.getMinimum();
    return (int) (s.getMinimum() + span * (0.2 + 0.017 * (page % 30)));
}
} // namespace

TEST (EditPatchRoundTrip, EveryWidgetOnEveryPageLeavesBothPatchesEqual)
{
    EditorRig rig;
    auto& page = *rig.page;
    const auto initial = rig.rig.currentPatch();
    rig.synth.setCurrentPatch (initial);
    size_t changes = 0;

    for (int main = 0; main < PanelControl::numMainParameters; ++main)
    {
        page.keyPressed (juce::KeyPress (juce::KeyPress::homeKey));
        for (int i = 0; i < main; ++i)
            page.keyPressed (juce::KeyPress (juce::KeyPress::pageDownKey));
        rig.sendQueued();
        page.refreshCurrentPreset();

        for (int id = 1; id <= 56; ++id)
        {
            if (id >= PanelControl::firstPresetControl && id <= PanelControl::lastPresetControl)
                continue;
            if (id <= PanelControl::numMainParameters && id != main + 1)
                continue;

            auto& c = rig.control (id);
            for (auto* s : { c.getMainSlider(), c.getSecondSlider(), c.getThirdSlider() })
                if (s != nullptr && s->isEnabled())
                    s->setValue (valueFor (*s, main), juce::sendNotificationSync);
            for (auto* combo : { c.getFirstCombo(), c.getSecondCombo() })
                if (combo != nullptr && combo->getNumItems() > 1)
                    combo->setSelectedItemIndex (
                        (main + id) % combo->getNumItems() == 0 ? 1 : (main + id) % combo->getNumItems(),
                        juce::sendNotificationSync);
            if (auto* t = c.getToggleButton())
                t->setToggleState (! t->getToggleState(), juce::sendNotification);
        }
        changes += rig.sendQueued().size();
        ASSERT_EQ (rig.synth.getCurrentPatch(), rig.rig.currentPatch()) << "page " << main + 1;
    }

    // Each page moved its main parameter and the 18 groups that follow it, some 40 widgets.
    EXPECT_GT (changes, (size_t) (33 * 30));
    EXPECT_NE (rig.rig.currentPatch(), initial);
}
