/*
 * Checks how the Edit Patch page builds its 56 control groups from fixed tables (names, sections,
 * codes, ranges, list contents, radio groups, bounds and child order) and what each user action
 * sends. Actions run on real widgets with synchronous notifications. EditorRig::sendQueued drains
 * the queued changes as {section, code, value} triples, and withChange replays each expected
 * triple through the processor's own record update, so the test can demand the resulting current
 * patch byte for byte. Main groups carry fixed sections, while the page-following groups send
 * under the page currently shown.
 */
#include "ParameterChange.h"
#include "ParameterVocabulary.h"
#include "support/EditorRig.h"

#include <gtest/gtest.h>

// The 56 control groups of the Edit Patch page as built, and what the user's actions on them send: each
// action goes through the real processor to the simulated synthesizer as one NRPN, and into the current
// patch.

namespace
{
using Slot = ParameterDescriptor;
using Changes = std::vector<EditorRig::Change>;

// Marks a slot with no list; this is ListExpect's default.
constexpr int noList = 0;

// Expected content of one list slot. Its text fields are read only when items is not noList.
struct ListExpect
{
    int items = noList; // 0: no list in that slot
    const char* firstItem = nullptr;
    const char* tooltip = nullptr;
    const char* name = nullptr;
};

// Child order on the page: a higher index is painted in front of a lower one.
int childIndex (MainComponent& page, juce::Component* c)
{
    return page.getIndexOfChildComponent (c);
}

/** The record's changes when the change lands in it, by the processor's own rules. */
std::vector<uint8_t> withChange (std::vector<uint8_t> record, int section, int code, int value)
{
    // Applies one change the way the processor would. The 14-bit value is split into two 7-bit
    // bytes, so 8192 + 1000 = 9192 becomes 71 and 104. The record is taken by value, updated with
    // scratch space of checksummedBytes, and returned.
    std::vector<uint8_t> scratch ((size_t) PatchLayout::checksummedBytes);
    const ParameterChange change{ (uint8_t) section, (uint8_t) code, (uint8_t) (value / 128), (uint8_t) (value % 128) };
    applyParameterChangeToRecord (record.data(), change, scratch.data());
    return record;
}
} // namespace

TEST (PanelControl, MainParametersAreBuiltFromTheirTable)
{
    // Main groups in panel order, with omitted lists defaulting to noList. Ids 30 to 33 map to
    // sections 31, 32, 33 and 35, so id and section differ from there on.
    const struct
    {
        int id;
        const char* name;
        int section, kind;
        ListExpect first{}, second{};
    } cases[] = {
        { 1, "MASTER Pitch", 1, 1 },
        { 2, "OSC1 Level", 2, 2 },
        { 3,
          "OSC1 Pitch",
          3,
          1,
          { 4, "S:OFF", "Set OSC1 hard-sync", "OSC1 pitch hard sync." },
          { 7, "LST", "Set OSC1 note tracking", "OSC1 pitch note track" } },
        { 7, "OSC1 PWM Level", 7, 1 },
        { 8, "OSC2 Phase Modulation Depth", 8, 1 },
        { 9, "OSC2 Level", 9, 2 },
        { 10,
          "OSC2 Pitch",
          10,
          1,
          { 4, "S:OFF", "Set OSC2 hard-sync", "OSC2 pitch hard sync." },
          { 9, "LST", "Set OSC2 note tracking", "OSC2 pitch note track" } },
        { 14, "OSC2 Sub Level", 14, 1 },
        { 15,
          "OSC3 Phase Modulation Depth",
          15,
          1,
          { 2, "OSC1", "Set OSC3 phase modulation source", "OSC3 phase mod source" } },
        { 16, "OSC3 Level", 16, 2 },
        { 17, "OSC3 Pitch", 17, 1, {}, { 9, "LST", "Set OSC3 note tracking", "OSC3 pitch note track." } },
        { 21, "OSC3 PWM Level", 21, 1 },
        { 22, "NOISE Level", 22, 1, { 2, "WHITE", "Set noise character", "NOISE option" } },
        { 23, "MIX Level", 23, 2, { 2, "NORMAL", "Set mixer gain", "MIXER gain" } },
        { 24, "LPF1 Frequency", 24, 1, { 8, "MIX", "Set input source for Low-pass filter 1", "LPF1 input source" } },
        { 25,
          "LPF1 Resonance Amount",
          25,
          1,
          { 3, "POLE-4", "Set resonance feedback source for Low-pass filter 1", "LPF1 resonance source" } },
        { 26, "LPF1 Output Level", 26, 2, { 7, "BYPASS", "Set output for Low-pass filter 1", "LPF1 output" } },
        { 27, "HPF Frequency", 27, 1, { 8, "MIX", "Set input source for High-pass filter", "HPF input" } },
        { 28, "HPF Output Level", 28, 2 },
        { 29, "FEEDBACK/EXTERN Input Level", 29, 1 },
        { 30, "LPF2 Frequency", 31, 1, { 8, "MIX", "Set input source for Low-pass filter 2", "LPF2 input source" } },
        { 31, "LPF2 Resonance", 32, 1 },
        { 32, "LPF2 Output Level", 33, 2 },
        { 33, "OUTPUT Level", 35, 2, { 7, "DRY", "Set output clipping options", "OUTPUT clipping options" } },
    };

    EditorRig editor;
    for (const auto& c : cases)
    {
        auto& control = editor.control (c.id);
        const auto& main = control.getDescriptor (Slot::slotMain);
        // Sections 3, 10 and 17 are the oscillator pitches, with range 0 to 12000 starting at
        // 6000. The other main knobs start at 0 and top out at 4095, and only id 1 reaches down to
        // -4095.
        const bool pitch = c.section == 3 || c.section == 10 || c.section == 17;
        EXPECT_EQ (control.getLayoutKind(), c.kind) << c.id;
        // The control index is the id counted from zero.
        EXPECT_EQ (control.getControlIndex(), c.id - 1);
        EXPECT_EQ (main.getName(), c.name);
        EXPECT_EQ (main.getSection(), c.section) << c.id;
        EXPECT_EQ (main.getSubParameter(), 1);
        EXPECT_TRUE (main.hasFixedAddress());

        auto* slider = control.getMainSlider();
        ASSERT_NE (slider, nullptr);
        EXPECT_EQ (slider->getTooltip(), c.name);
        EXPECT_EQ (slider->getMinimum(), c.id == 1 ? -4095.0 : 0.0) << c.id;
        EXPECT_EQ (slider->getMaximum(), pitch ? 12000.0 : 4095.0) << c.id;
        EXPECT_EQ (slider->getInterval(), 1.0);
        EXPECT_EQ (slider->getValue(), pitch ? 6000.0 : 0.0) << c.id;
        EXPECT_EQ (slider->getParentComponent(), editor.page.get());
        EXPECT_EQ (main.getSlider(), slider);
        EXPECT_EQ (control.getSecondSlider(), nullptr);
        EXPECT_EQ (control.getToggleButton(), nullptr);

        auto* button = control.getPageButton();
        ASSERT_NE (button, nullptr);
        EXPECT_EQ (button->getRadioGroupId(), PanelControl::mainParameterGroup);
        EXPECT_TRUE (button->getClickingTogglesState());
        EXPECT_EQ (button->getName(), "button");

        // Lists take their group's section and the fixed codes 64 and 65. A list of n items has a
        // maximum value of n - 1.
        const std::tuple<const ListExpect&, juce::ComboBox*, int, int> lists[] = {
            { c.first, control.getFirstCombo(), Slot::slotFirstCombo, 64 },
            { c.second, control.getSecondCombo(), Slot::slotSecondCombo, 65 }
        };
        for (const auto& [expected, combo, slot, code] : lists)
        {
            if (expected.items == noList)
            {
                EXPECT_EQ (combo, nullptr) << c.id << " slot " << slot;
                continue;
            }
            ASSERT_NE (combo, nullptr) << c.id << " slot " << slot;
            const auto& d = control.getDescriptor (slot);
            EXPECT_EQ (combo->getNumItems(), expected.items) << c.id;
            EXPECT_EQ (combo->getItemText (0), expected.firstItem) << c.id;
            EXPECT_EQ (combo->getItemId (0), 1);
            EXPECT_EQ (combo->getSelectedId(), 1);
            EXPECT_EQ (combo->getTooltip(), expected.tooltip) << c.id;
            EXPECT_EQ (d.getName(), expected.name) << c.id;
            EXPECT_EQ (d.getSection(), c.section);
            EXPECT_EQ (d.getSubParameter(), code);
            EXPECT_EQ (d.getMaxValue(), expected.items - 1);
            EXPECT_EQ (d.getComboBox(), combo);
            EXPECT_TRUE (d.hasFixedAddress());
        }
    }
}

TEST (PanelControl, PageFollowingGroupsAreBuiltFromTheirTable)
{
    // A null name marks an absent slot. An empty main name only marks the slider as present,
    // because the main slot's name is checked against the group's own name.
    struct SliderExpect
    {
        const char* name = nullptr;
        int code = 0, low = 0, high = 0;
        const char* tooltip = "";
    };
    struct ComboExpect
    {
        const char* name = nullptr;
        int section = 0, code = 0, items = 0;
        const char* firstItem = nullptr;
        const char* tooltip = "";
    };
    struct ToggleExpect
    {
        const char* name = nullptr;
        int code = 0;
        const char* tooltip = nullptr;
    };
    // These groups follow the page: their main descriptor has section -1 and no fixed address.
    // Lists carry section 0 or -1 as listed, and each toggle carries its own code.
    const struct
    {
        int id, kind;
        const char* name;
        int code;
        SliderExpect main{}, second{}, third{};
        ComboExpect first{}, secondList{};
        ToggleExpect toggle{};
    } cases[] = {
        { 39,
          3,
          "Note Modulation Amount",
          55,
          { "", 55, -4095, 4095 },
          { "Note Alternate Dest. Amount", 56, -4095, 4095 },
          {},
          { "Note Alternate Dest.", -1, 115, 9, "1 LFOX LEVEL", "Alternate Modulation Destination" },
          {},
          { "Unipolar", 57, "Unipolar on/off" } },
        { 40,
          3,
          "Velocity Modulation Amount",
          50,
          { "", 50, -4095, 4095 },
          { "Velocity Alternate Dest. Amount", 51, -4095, 4095 },
          {},
          { "Velocity Alternate Dest.", -1, 110, 9, "1 LFOX LEVEL", "Alternate Modulation Destination" },
          {},
          { "Unipolar", 52, "Unipolar on/off" } },
        { 41,
          3,
          "M1 Modulation Amount",
          30,
          { "", 30, -4095, 4095 },
          { "M1 Alternate Dest. Amount", 31, -4095, 4095 },
          {},
          { "M1 Alternate Dest.", -1, 90, 9, "1 LFOX LEVEL", "Alternate Modulation Destination" },
          {},
          { "Unipolar", 32, "Unipolar on/off" } },
        { 44,
          3,
          "M4 Modulation Amount",
          45,
          { "", 45, -4095, 4095 },
          { "M4 Alternate Dest. Amount", 46, -4095, 4095 },
          {},
          { "M4 Alternate Dest.", -1, 105, 9, "1 LFOX LEVEL", "Alternate Modulation Destination" },
          {},
          { "Unipolar", 47, "Unipolar on/off" } },
        { 45,
          4,
          "LFOx Waveform",
          1,
          {},
          {},
          {},
          { "LFOx waveform", -1, 1, 55, "SIN", "LFO waveform" },
          {},
          { "LFOx single shot", 87, "LFOx single-shot on/off" } },
        { 46,
          5,
          "LFOx Frequency",
          1,
          { "", 1, 0, 4095 },
          {},
          {},
          { "LFOx sync. to clock", 0, 25, 34, "off", "LFOx clock sync. option" },
          { "LFOx trigger", 0, 86, 3, "OFF", "LFOx reset on keypress option" },
          {} },
        { 47,
          6,
          "LFOx Modulation Amount",
          20,
          { "", 20, -4095, 4095 },
          {},
          {},
          { "LFOx choice", 0, 80, 4, "LFO1", "LFOx choice" },
          { "LFO frequency", 0, 84, 3, "off", "" },
          {} },
        { 48,
          4,
          "LFO Waveform",
          85,
          {},
          {},
          {},
          { "LFO waveform", -1, 85, 55, "SIN", "LFO waveform" },
          {},
          { "LFO single-shot", 87, "LFO single-shot on/off" } },
        { 49,
          21,
          "LFO Frequency",
          25,
          { "", 25, 0, 4095 },
          { " Freq mod LFOx", 92, -4095, 4095, "Frequency modulation from LFOX" },
          { " Freq mod EG", 93, -4095, 4095, "Frequency modulation from EG" },
          { "LFO trigger", -1, 86, 3, "OFF", "LFO reset on keypress option" },
          {},
          {} },
        { 50,
          6,
          "LFO Modulation Amount",
          26,
          { "", 26, -4095, 4095 },
          {},
          {},
          { "LFO cross modulation", -1, 88, 3, "OFF", "LFO output modulation" },
          { "LFO frequency", -1, 89, 3, "off", "" },
          {} },
        { 51,
          5,
          "EG Delay",
          10,
          { "", 10, 0, 4095 },
          {},
          {},
          { "EG trigger", -1, 71, 8, " ", "EG trigger mode" },
          {},
          {} },
        { 52, 5, "EG Attack", 11, { "", 11, 0, 4095 }, { " EG shape", 76, -64, 64, "EG shape" }, {}, {}, {}, {} },
        { 53, 5, "EG Decay", 12, { "", 12, 0, 4095 }, {}, {}, {}, {}, { "EG repeat", 72, "EG repeat on/off" } },
        { 54,
          5,
          "EG Sustain",
          13,
          { "", 13, 0, 4095 },
          {},
          {},
          {},
          {},
          { "EG restart", 72, "EG restart from zero with keypress on/off" } },
        { 55, 5, "EG Release", 14, { "", 14, 0, 4095 }, {}, {}, {}, {}, { "EG unipolar", 78, "EG unipolar on/off" } },
        { 56,
          6,
          "EG Modulation Depth",
          5,
          { "", 5, -4095, 4095 },
          {},
          {},
          { "EG choice", -1, 70, 5, "EG", "EG choice (independent EG or global EG1-EG4)" },
          {},
          {} },
    };

    EditorRig editor;
    for (const auto& c : cases)
    {
        auto& control = editor.control (c.id);
        EXPECT_EQ (control.getLayoutKind(), c.kind) << c.id;
        const auto& main = control.getDescriptor (Slot::slotMain);
        EXPECT_EQ (main.getName(), c.name) << c.id;
        EXPECT_EQ (main.getSection(), -1);
        EXPECT_EQ (main.getSubParameter(), c.code) << c.id;
        EXPECT_FALSE (main.hasFixedAddress());
        EXPECT_EQ (control.getPageButton()->getRadioGroupId(), PanelControl::pageGroup);

        const std::tuple<const SliderExpect&, CustomSlider*, int> sliders[] = {
            { c.main, control.getMainSlider(), Slot::slotMain },
            { c.second, control.getSecondSlider(), Slot::slotSecond },
            { c.third, control.getThirdSlider(), Slot::slotThird },
        };
        for (const auto& [expected, slider, slot] : sliders)
        {
            if (expected.name == nullptr)
            {
                EXPECT_EQ (slider, nullptr) << c.id << " slot " << slot;
                continue;
            }
            ASSERT_NE (slider, nullptr) << c.id << " slot " << slot;
            const auto& d = control.getDescriptor (slot);
            // The main slot's name was checked above against the group's name, so only the other
            // slots compare names here.
            if (slot != Slot::slotMain)
            {
                EXPECT_EQ (d.getName(), expected.name) << c.id;
            }
            EXPECT_EQ (d.getSubParameter(), expected.code) << c.id;
            EXPECT_EQ (slider->getMinimum(), expected.low) << c.id << " slot " << slot;
            EXPECT_EQ (slider->getMaximum(), expected.high) << c.id << " slot " << slot;
            EXPECT_EQ (slider->getTooltip(), expected.tooltip) << c.id;
            EXPECT_EQ (slider->getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
            EXPECT_EQ (slider->getTextBoxPosition(), juce::Slider::NoTextBox);
            // Each knob of these groups is linked to its group's page button, which is what a knob
            // press toggles.
            EXPECT_EQ (slider->getLinkedButton(), control.getPageButton());
            EXPECT_EQ (d.getSlider(), slider);
        }

        const std::tuple<const ComboExpect&, juce::ComboBox*, int> lists[] = {
            { c.first, control.getFirstCombo(), Slot::slotFirstCombo },
            { c.secondList, control.getSecondCombo(), Slot::slotSecondCombo },
        };
        for (const auto& [expected, combo, slot] : lists)
        {
            if (expected.name == nullptr)
            {
                EXPECT_EQ (combo, nullptr) << c.id << " slot " << slot;
                continue;
            }
            ASSERT_NE (combo, nullptr) << c.id << " slot " << slot;
            const auto& d = control.getDescriptor (slot);
            EXPECT_EQ (d.getName(), expected.name) << c.id;
            EXPECT_EQ (d.getSection(), expected.section) << c.id;
            EXPECT_EQ (d.getSubParameter(), expected.code) << c.id;
            EXPECT_EQ (combo->getNumItems(), expected.items) << c.id;
            EXPECT_EQ (combo->getItemText (0), expected.firstItem) << c.id;
            EXPECT_EQ (combo->getSelectedId(), 1) << c.id;
            EXPECT_EQ (combo->getTooltip(), expected.tooltip) << c.id;
            EXPECT_FALSE (d.hasFixedAddress());
        }

        auto* toggle = control.getToggleButton();
        if (c.toggle.name == nullptr)
        {
            EXPECT_EQ (toggle, nullptr) << c.id;
        }
        else
        {
            ASSERT_NE (toggle, nullptr) << c.id;
            const auto& d = control.getDescriptor (Slot::slotToggle);
            EXPECT_EQ (d.getName(), c.toggle.name) << c.id;
            EXPECT_EQ (toggle->getName(), c.toggle.name) << c.id;
            EXPECT_EQ (d.getSubParameter(), c.toggle.code) << c.id;
            EXPECT_EQ (d.getSection(), -1);
            EXPECT_EQ (toggle->getTooltip(), c.toggle.tooltip) << c.id;
            // With radio group 0 the toggles switch independently of one another.
            EXPECT_EQ (toggle->getRadioGroupId(), 0);
            EXPECT_TRUE (toggle->getClickingTogglesState());
            EXPECT_EQ (d.getButton(), toggle);
        }
    }
}

TEST (PanelControl, PresetButtonsCarryThePresetNumber)
{
    EditorRig editor;
    // Ids 34 to 38 are presets 1 to 5. Each addresses section 0 with sub-parameter 0 to 4 and has
    // no slider, list or toggle of its own.
    for (int id = 34; id <= 38; ++id)
    {
        auto& control = editor.control (id);
        EXPECT_EQ (control.getLayoutKind(), 10);
        const auto& preset = control.getDescriptor (Slot::slotToggle);
        EXPECT_EQ (preset.getName(), "Preset " + juce::String (id - 33));
        EXPECT_EQ (preset.getSection(), 0);
        EXPECT_EQ (preset.getSubParameter(), id - 34);
        EXPECT_EQ (control.getDescriptor (Slot::slotMain).getName(), "?");
        EXPECT_EQ (control.getPageButton()->getRadioGroupId(), PanelControl::presetGroup);
        EXPECT_EQ (control.getPageButton()->getTooltip(), "Change Preset");
        for (auto* widget : std::initializer_list<juce::Component*>{ control.getMainSlider(), control.getFirstCombo(),
                                                                     control.getToggleButton() })
            EXPECT_EQ (widget, nullptr);
    }
}

TEST (PanelControl, TheFirstMainParameterAndTheFirstPresetStartSelected)
{
    EditorRig editor;
    const auto& controls = editor.page->getPanelControls();
    ASSERT_EQ (controls.size(), 56);
    // Only the first main group and the first preset start toggled on, one in each radio group.
    for (auto* control : controls)
        EXPECT_EQ (control->getPageButton()->getToggleState(),
                   control->getControlId() == 1 || control->getControlId() == 34)
            << control->getControlId();

    EXPECT_EQ (editor.page->getCurrentSection(), 1);
    EXPECT_EQ (editor.page->getSelectedMainControl(), 0);
    EXPECT_EQ (editor.page->getActiveDescriptor(), &editor.control (1).getDescriptor (Slot::slotMain));
    EXPECT_TRUE (editor.rig.p().panelRefreshRequested.load()); // the first tick sets the panel from the patch
}

TEST (PanelControl, GroupsAreBuiltInPanelOrderOnTheirRectangles)
{
    // Main parameters: rows of seven columns 830 units apart; 30 and 33 each skip a column.
    std::vector<int> ids;
    std::vector<juce::Rectangle<int>> bounds;
    // column counts grid cells, and ids 30 and 33 bump it once more. So id 30 lands in cell 30
    // (row 4, column 2) and id 33 in cell 34 (row 4, column 6).
    int column = 0;
    for (int id = 1; id <= 33; ++id, ++column)
    {
        if (id == 30 || id == 33)
            ++column;
        ids.push_back (id);
        // Each main rectangle is 830 × 1730, centred on its grid point. For id 1 that gives x = 0
        // - 415 and y = 2000 - 865 = 1135.
        bounds.push_back (
            { 830 * (column % 7) - 415, (int) (1730.0f * (float) (column / 7) + 2000.0f) - 865, 830, 1730 });
    }
    // The page-following groups fill three rows of six at y 3043, 4730 and 6417. They are spaced
    // 684.75 apart from 6225 and truncated before centring, so group 44 is at 6225 + 5 × 684.75 =
    // 9648.75, giving 9648 - 342 = 9306.
    for (const auto& [first, y] : { std::pair<int, int>{ 39, 3043 }, { 45, 4730 }, { 51, 6417 } })
        for (int c = 0; c < 6; ++c)
        {
            ids.push_back (first + c);
            bounds.push_back ({ (int) (6225.0f + 684.75f * (float) c) - 342, y, 684, 1686 });
        }
    // The five preset buttons share one row at y 90. Preset 38 is at 2905 + 4 × 622.5 = 5395,
    // giving 5395 - 342 = 5053.
    for (int c = 0; c < 5; ++c)
    {
        ids.push_back (34 + c);
        bounds.push_back ({ (int) (2905.0f + 622.5f * (float) c) - 342, 90, 684, 1686 });
    }

    EditorRig editor;
    const auto& controls = editor.page->getPanelControls();
    // Panel order runs mains 1 to 33, then 39 to 56, then presets 34 to 38, so it is not id order.
    ASSERT_EQ (controls.size(), (int) ids.size());
    for (int i = 0; i < controls.size(); ++i)
    {
        EXPECT_EQ (controls[i]->getControlId(), ids[(size_t) i]) << i;
        EXPECT_EQ (controls[i]->getRelativeBounds(), bounds[(size_t) i]) << ids[(size_t) i];
    }

    // Spot checks against the numbers worked out by hand.
    EXPECT_EQ (editor.control (1).getRelativeBounds(), juce::Rectangle<int> (-415, 1135, 830, 1730));
    EXPECT_EQ (editor.control (30).getRelativeBounds().getX(), 830 * 2 - 415);
    EXPECT_EQ (editor.control (33).getRelativeBounds().getX(), 830 * 6 - 415);
    // Row 4 puts id 33 at 1730 × 4 = 6920 below id 1's top of 1135.
    EXPECT_EQ (editor.control (33).getRelativeBounds().getY(), 6920 + 1135);
    EXPECT_EQ (editor.control (44).getRelativeBounds(), juce::Rectangle<int> (9306, 3043, 684, 1686));
    EXPECT_EQ (editor.control (38).getRelativeBounds(), juce::Rectangle<int> (5053, 90, 684, 1686));
}

TEST (PanelControl, KnobsOfTheLowerGroupsStandBehindTheWidgetsAboveThem)
{
    EditorRig editor;
    auto& page = *editor.page;
    // For these groups the main knob is expected below every other widget of its group. Groups 45
    // and 48 have no main knob.
    for (const int id : { 46, 47, 49, 50, 51, 52, 53, 54, 55, 56 })
    {
        auto& control = editor.control (id);
        const int knob = childIndex (page, control.getMainSlider());
        for (auto* other : std::initializer_list<juce::Component*>{
                 control.getPageButton(), control.getSecondSlider(), control.getThirdSlider(), control.getFirstCombo(),
                 control.getSecondCombo(), control.getToggleButton() })
            if (other != nullptr)
            {
                EXPECT_LT (knob, childIndex (page, other)) << id;
            }
    }
    // The main slider of every other kind keeps its place.
    EXPECT_GT (childIndex (page, editor.control (39).getMainSlider()),
               childIndex (page, editor.control (1).getMainSlider()));
}

TEST (PanelControl, WaveformsAPatchCannotHoldAreShownButCannotBeChosen)
{
    EditorRig editor;
    for (const int id : { 45, 48 })
    {
        auto* list = editor.control (id).getFirstCombo();
        // Item ids 1 to 50 are selectable and 51 to 55 are only shown. The descriptor's maximum of
        // 49 matches item 50.
        for (int itemId = 1; itemId <= 55; ++itemId)
            EXPECT_EQ (list->isItemEnabled (itemId), itemId <= 50) << id << " item " << itemId;
        EXPECT_EQ (editor.control (id).getDescriptor (Slot::slotFirstCombo).getMaxValue(), 49);
    }
}

//==============================================================================
TEST (PanelControl, EachActionSendsOneChangeToTheSynthesizerAndWritesTheCurrentPatch)
{
    EditorRig editor;
    auto& page = *editor.page;

    // The actions run in order on one editor, so later rows depend on the page and the values
    // earlier rows left. Values go out with 8192 added except on the oscillator pitch scale:
    // master pitch -4095 becomes 4097 = 32 × 128 + 1, while pitch 12000 goes out raw as 93 × 128 +
    // 96.
    const struct
    {
        const char* what;
        std::function<void()> act;
        Changes expected;
        // Knobs move the page to their group's section, while lists, toggles and page-following
        // buttons leave it. Lists send item id - 1, except the EG choice list, where item 3 sends
        // 1 and item 1 sends 4.
        int section; // the page shown afterwards
    } actions[] = {
        { "a level knob",
          [&] { editor.control (2).getMainSlider()->setValue (1000, juce::sendNotificationSync); },
          { { 2, 1, 8192 + 1000 } },
          2 },
        { "master pitch at its bottom",
          [&] { editor.control (1).getMainSlider()->setValue (-4095, juce::sendNotificationSync); },
          { { 1, 1, 32 * 128 + 1 } },
          1 },
        { "an oscillator pitch at its top, raw",
          [&] { editor.control (3).getMainSlider()->setValue (12000, juce::sendNotificationSync); },
          { { 3, 1, 93 * 128 + 96 } },
          3 },
        { "an option list",
          [&] { editor.control (24).getFirstCombo()->setSelectedId (4, juce::sendNotificationSync); },
          { { 24, 64, 8192 + 3 } },
          3 },
        { "a note-tracking list",
          [&] { editor.control (10).getSecondCombo()->setSelectedId (9, juce::sendNotificationSync); },
          { { 10, 65, 8192 + 8 } },
          3 },
        { "a list filled item by item",
          [&] { editor.control (15).getFirstCombo()->setSelectedId (2, juce::sendNotificationSync); },
          { { 15, 64, 8192 + 1 } },
          3 },
        { "selecting a page sends nothing", [&] { EditorRig::click (*editor.control (24).getPageButton()); }, {}, 24 },
        { "a toggle on", [&] { EditorRig::click (*editor.control (39).getToggleButton()); }, { { 24, 57, 8193 } }, 24 },
        { "the toggle off",
          [&] { EditorRig::click (*editor.control (39).getToggleButton()); },
          { { 24, 57, 8192 } },
          24 },
        { "a second knob",
          [&] { editor.control (39).getSecondSlider()->setValue (-100, juce::sendNotificationSync); },
          { { 24, 56, 8192 - 100 } },
          24 },
        { "an alternate destination",
          [&] { editor.control (41).getFirstCombo()->setSelectedId (3, juce::sendNotificationSync); },
          { { 24, 90, 8192 + 2 } },
          24 },
        { "a global EG chosen",
          [&] { editor.control (56).getFirstCombo()->setSelectedId (3, juce::sendNotificationSync); },
          { { 24, 70, 8192 + 1 } },
          24 },
        { "the page's own EG chosen",
          [&] { editor.control (56).getFirstCombo()->setSelectedId (1, juce::sendNotificationSync); },
          { { 24, 70, 8192 + 4 } },
          24 },
        { "an EG toggle",
          [&] { EditorRig::click (*editor.control (55).getToggleButton()); },
          { { 24, 78, 8193 } },
          24 },
        { "the LFO waveform list",
          [&] { editor.control (48).getFirstCombo()->setSelectedId (3, juce::sendNotificationSync); },
          { { 24, 85, 8192 + 2 } },
          24 },
        { "another group chosen, then the waveform group's button: the waveform shown",
          [&]
          {
              // Picking group 50 sends its main value, 0 under code 26. Group 48's button then
              // sends the waveform chosen above, 2 under code 85.
              EditorRig::click (*editor.control (50).getPageButton());
              EditorRig::click (*editor.control (48).getPageButton());
          },
          { { 24, 26, 8192 }, { 24, 85, 8192 + 2 } },
          24 },
        { "a waveform the list cannot name is not sent by a click",
          [&]
          {
              // 60 lies past the list's 55 items, so the button click below queues nothing.
              editor.control (48).getDescriptor (Slot::slotFirstCombo).setValue (60);
              EditorRig::click (*editor.control (48).getPageButton());
          },
          {},
          24 },
        { "the LFO frequency group's button without a pressed knob: its main value",
          [&]
          {
              // With no knob pressed, the button sends the main value set here, 700, and not the
              // third knob's value.
              editor.control (49).getDescriptor (Slot::slotMain).setValue (700);
              EditorRig::click (*editor.control (49).getPageButton());
          },
          { { 24, 25, 8192 + 700 } },
          24 },
        { "a third knob",
          [&] { editor.control (49).getThirdSlider()->setValue (-5, juce::sendNotificationSync); },
          { { 24, 93, 8192 - 5 } },
          24 },
        { "the EG shape knob at its top",
          [&] { editor.control (52).getSecondSlider()->setValue (64, juce::sendNotificationSync); },
          { { 24, 76, 8192 + 64 } },
          24 },
        { "the main parameter selected again re-selects the page and sends nothing",
          [&] { EditorRig::click (*editor.control (24).getPageButton()); },
          {},
          24 },
    };

    for (const auto& a : actions)
    {
        auto expectedPatch = editor.rig.currentPatch();
        // The expected patch is the patch before the action with each expected change applied in
        // order, so an action that sends nothing must leave the patch unchanged.
        for (const auto& [section, code, value] : a.expected)
            expectedPatch = withChange (expectedPatch, section, code, value);

        a.act();
        EXPECT_EQ (editor.sendQueued(), a.expected) << a.what;
        EXPECT_EQ (page.getCurrentSection(), a.section) << a.what;
        EXPECT_EQ (editor.rig.currentPatch(), expectedPatch) << a.what;
    }
}

TEST (PanelControl, ChoosingAMainParameterSelectsItsPageAndClearsTheGroupSelection)
{
    EditorRig editor;
    auto& page = *editor.page;
    // Selects a page-following group first, so that choosing a main group below must clear it.
    EditorRig::click (*editor.control (52).getPageButton());
    EXPECT_TRUE (editor.control (52).getPageButton()->getToggleState());
    editor.sendQueued();
    // Reset so that the check below sees the flag set by the main button's click alone.
    editor.rig.p().panelRefreshRequested = false;

    EditorRig::click (*editor.control (27).getPageButton());
    EXPECT_EQ (page.getCurrentSection(), 27);
    EXPECT_EQ (page.getSelectedMainControl(), 26);
    EXPECT_EQ (page.getActiveDescriptor(), &editor.control (27).getDescriptor (Slot::slotMain));
    EXPECT_TRUE (editor.rig.p().panelRefreshRequested.load());
    EXPECT_FALSE (editor.control (52).getPageButton()->getToggleState());
    // Group 1's button shares the main radio group with group 27, so it goes off.
    EXPECT_FALSE (editor.control (1).getPageButton()->getToggleState());
    EXPECT_EQ (page.getValueLabel().getText(), editor.control (27).getDescriptor (Slot::slotMain).getValueText());
    EXPECT_EQ (page.getNameLabel().getText(), "HPF Frequency");
    // HPF Frequency starts at 0, so its raw value reads "0".
    EXPECT_EQ (page.getRawValueLabel().getText(), "0");
    EXPECT_TRUE (editor.sendQueued().empty());

    // The preset row is a group of its own: its selection stays.
    EXPECT_TRUE (editor.control (34).getPageButton()->getToggleState());
}

TEST (PanelControl, TheClockDivisionListTakesTheRateFromTheKnobAndGivesItBack)
{
    EditorRig editor;
    auto& lfox = editor.control (46);
    auto* knob = lfox.getMainSlider();
    auto* divisions = lfox.getFirstCombo();
    auto& rate = lfox.getDescriptor (Slot::slotMain);
    auto& sync = lfox.getDescriptor (Slot::slotFirstCombo);
    EditorRig::click (*lfox.getPageButton()); // chosen already: moving the knob then sends only its value
    editor.sendQueued();

    knob->setValue (2000, juce::sendNotificationSync);
    auto sent = editor.sendQueued();
    ASSERT_EQ (sent.size(), 1u);
    // Element 2 of a change is its value, 8192 + 2000.
    EXPECT_EQ (sent[0][2], 8192 + 2000);
    EXPECT_EQ (editor.page->getActiveDescriptor(), &rate);

    // Item 13 stores -12 as the sync value, and item 34 below gives -33: each nonzero item holds
    // minus (item id - 1). The knob is disabled and the list's descriptor becomes active.
    divisions->setSelectedId (13, juce::sendNotificationSync); // "1/4t"
    EXPECT_FALSE (knob->isEnabled());
    EXPECT_EQ (sync.getValue(), -12);
    sent = editor.sendQueued();
    ASSERT_EQ (sent.size(), 1u);
    EXPECT_EQ (sent[0][2], 8192 - 12);
    EXPECT_EQ (editor.page->getActiveDescriptor(), &sync);

    knob->setValue (2500, juce::sendNotificationSync);
    // Moves of the disabled knob send nothing. The value is then put back silently to 2000, so the
    // "off" case below shows which rate goes out.
    EXPECT_TRUE (editor.sendQueued().empty());
    knob->setValue (2000, juce::dontSendNotification);

    divisions->setSelectedId (34, juce::sendNotificationSync); // "32t"
    EXPECT_EQ (sync.getValue(), -33);
    editor.sendQueued();

    // "off" runs the LFO at the knob's rate again: that is what goes out, not a rate of 0.
    divisions->setSelectedId (1, juce::sendNotificationSync);
    EXPECT_TRUE (knob->isEnabled());
    // "off" clears the sync value, enables the knob again and sends the knob's 2000, making the
    // rate active again.
    EXPECT_EQ (sync.getValue(), 0);
    sent = editor.sendQueued();
    ASSERT_EQ (sent.size(), 1u);
    EXPECT_EQ (sent[0][2], 8192 + 2000);
    EXPECT_EQ (editor.page->getActiveDescriptor(), &rate);
}

TEST (PanelControl, PresetButtonsAskForTheirProgramUnlessARequestIsPending)
{
    EditorRig editor;
    // Button 36 is preset 3 and asks for program 2, once the processor's service step runs.
    EditorRig::click (*editor.control (36).getPageButton());
    editor.rig.p().serviceStep();
    ASSERT_TRUE (editor.synth.waitForReceived (ReceivedMessage::Kind::programChange));
    EXPECT_EQ (editor.synth.getReceived (ReceivedMessage::Kind::programChange).back().program, 2);
    EXPECT_TRUE (editor.control (36).getPageButton()->getToggleState());
    EXPECT_FALSE (editor.control (34).getPageButton()->getToggleState());
    editor.synth.clearRecords();

    // With an info request already pending, the click leaves it pending. The next service step
    // sends that command, and no program change follows.
    ASSERT_TRUE (editor.rig.p().postRequest (RequestType::requestInfo));
    EditorRig::click (*editor.control (38).getPageButton());
    EXPECT_TRUE (editor.rig.p().isRequestPending());
    editor.rig.p().serviceStep();
    ASSERT_TRUE (editor.synth.waitForReceived (ReceivedMessage::Kind::command));
    EXPECT_TRUE (editor.synth.getReceived (ReceivedMessage::Kind::programChange).empty());
    EXPECT_TRUE (editor.sendQueued().empty());
}

TEST (PanelControl, AChangeWithABytePast127IsNeverQueued)
{
    EditorRig editor;
    auto& destination = editor.control (41).getDescriptor (Slot::slotFirstCombo);
    // 20000 + 8192 = 28192, whose high byte 28192 / 128 = 220 is past 127, so the change is
    // dropped even though the descriptor still becomes active.
    destination.setValue (20000); // no list item names it: kept as it came
    editor.page->sendParameterChange (destination);
    EXPECT_EQ (editor.page->getActiveDescriptor(), &destination);
    EXPECT_TRUE (editor.sendQueued().empty());

    destination.setValue (12);
    editor.page->sendParameterChange (destination);
    // 12 fits, and is sent under section 1 (the page shown at start) with code 90.
    EXPECT_EQ (editor.sendQueued(), (Changes{ { 1, 90, 8192 + 12 } }));
}

TEST (PanelControl, ADoubleClickedMainKnobTakesTheStoredPresetsValueAndSendsIt)
{
    EditorRig editor;
    auto& store = *editor.rig.store;
    {
        // Section 10's block: main value 21000 with offset -300, on the pitch scale of three steps a cent.
        const juce::ScopedLock sl (store.getPresetLock());
        // Block 9 belongs to section 10. Bytes 58 and 59 hold the signed offset, low byte first.
        auto* block = store.getActiveStoredPreset() + PatchLayout::blockStart (9);
        writeUint32 (0, block, 21000);
        const auto offset = (uint16_t) (int16_t) -300;
        block[58] = (uint8_t) (offset & 0xFF);
        block[59] = (uint8_t) (offset >> 8);
    }

    auto& pitch = editor.control (10);
    // Disabled on purpose: the double click below must still reset and send.
    pitch.getMainSlider()->setEnabled (false);
    pitch.getMainSlider()->mouseDoubleClick (EditorRig::mouseEventOn (*pitch.getMainSlider(), 2));
    // (21000 - 300) / 3 = 6900, which is sent raw because pitch values carry no 8192 offset.
    const int expected = (21000 - 300) / 3;
    EXPECT_EQ (pitch.getDescriptor (Slot::slotMain).getValue(), expected);
    EXPECT_EQ (pitch.getMainSlider()->getValue(), (double) expected);
    EXPECT_EQ (editor.sendQueued(), (Changes{ { 10, 1, expected } }));
}
