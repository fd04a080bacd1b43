/*
 * Checks the panel's rotary knob: its fixed look and keyboard focus, the step each arrow key gives
 * under Shift and Ctrl and with other arrows held, how a key press moves the value within the
 * slider's range and queues a change for the synthesizer, how pressing a knob picks its group and
 * sends that knob's value, and how a double click reloads the value from the stored preset. Held
 * keys come from a query the test installs, so results do not depend on the real keyboard.
 */
#include "support/EditorRig.h"

#include <gtest/gtest.h>

// The panel's knob: arrow keys by synthetic key presses with the keyboard's state given by the test, the
// press that picks the knob's group and value, and the double click that restores the stored value.

namespace
{
using Slot = ParameterDescriptor;

// Kept as plain ints so the case table and the KeyPress constructors can take them side by side
// with character codes such as 'a'.
const int left = juce::KeyPress::leftKey, right = juce::KeyPress::rightKey, up = juce::KeyPress::upKey,
          down = juce::KeyPress::downKey;

// Builds the held-key query a knob asks while it handles a press. The keys are copied into a
// vector captured by value, because an initializer_list's backing array ends with the caller's
// full expression while the query may be kept inside the knob.
CustomSlider::HeldKeyQuery holding (std::initializer_list<int> keys)
{
    const std::vector<int> held (keys);
    return [held] (int keyCode) { return std::find (held.begin(), held.end(), keyCode) != held.end(); };
}
} // namespace

TEST (CustomSlider, IsARotaryKnobWithoutTextBoxThatTakesTheKeyboard)
{
    juce::TextButton button;
    CustomSlider knob (&button, nullptr);
    EXPECT_EQ (knob.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
    EXPECT_EQ (knob.getTextBoxPosition(), juce::Slider::NoTextBox);
    EXPECT_TRUE (knob.getWantsKeyboardFocus());
    EXPECT_FALSE (knob.isPressed());
    EXPECT_EQ (knob.getLinkedButton(), &button);
}

TEST (CustomSlider, ArrowKeysStepByTheirTable)
{
    // Base steps are 1 for left and right and 10 for up and down. Shift and Ctrl each multiply by
    // ten, so Shift+Ctrl+up gives 10 × 10 × 10 = 1000, and the sign follows the direction.
    const auto shift = juce::ModifierKeys::shiftModifier, ctrl = juce::ModifierKeys::ctrlModifier;
    const struct
    {
        int key;
        int modifiers;
        std::initializer_list<int> alsoHeld;
        int step;
    } cases[] = {
        { left, 0, {}, -1 },
        { right, 0, {}, 1 },
        { up, 0, {}, 10 },
        { down, 0, {}, -10 },
        { right, shift, {}, 10 },
        { left, shift, {}, -10 },
        { down, shift, {}, -100 },
        { up, shift, {}, 100 },
        { left, ctrl, {}, -10 },
        { down, ctrl, {}, -100 },
        { left, shift | ctrl, {}, -100 },
        { up, shift | ctrl, {}, 1000 },
        // Several arrows held: left before right before up before down.
        { right, 0, { left }, -1 },
        { up, 0, { right }, 1 },
        { down, 0, { up }, 10 },
        { down, shift, { left, up }, -10 },
        // A key that is no arrow steps only while an arrow is held.
        { 'a', 0, {}, 0 },
        { juce::KeyPress::homeKey, 0, {}, 0 },
        { juce::KeyPress::pageDownKey, 0, {}, 0 },
        { 'a', 0, { down }, -10 },
    };
    // The modifiers go into the KeyPress and the extra held keys only into the query. The case
    // struct has no name, so the failure message prints the key code and modifiers instead.
    for (const auto& c : cases)
        EXPECT_EQ (CustomSlider::arrowStep (juce::KeyPress (c.key, c.modifiers, 0), holding (c.alsoHeld)), c.step)
            << c.key << " " << c.modifiers;
}

TEST (CustomSlider, AnArrowMovesTheKnobWithinItsRangeAndItsControlSendsIt)
{
    EditorRig editor;
    auto& level = editor.control (4);
    auto& knob = *level.getMainSlider();
    // An empty query, so only the pressed KeyPress decides the step.
    knob.setHeldKeyQuery (holding ({}));
    knob.setValue (4090, juce::dontSendNotification);

    // A quick tap: the keyboard no longer reports the key as held when the press is handled.
    EXPECT_TRUE (knob.keyPressed (juce::KeyPress (up)));
    // 4090 + 10 would pass the maximum of 4095, so the value stops at 4095.
    EXPECT_EQ (knob.getValue(), 4095.0);
    // Each change is queued as {section, code, value} with 8192 added to the value, so 4095 goes
    // out as 12287.
    EXPECT_EQ (editor.sendQueued(), (std::vector<EditorRig::Change>{ { 4, 1, 8192 + 4095 } }));

    EXPECT_TRUE (knob.keyPressed (juce::KeyPress (down, juce::ModifierKeys::ctrlModifier, 0)));
    // Ctrl+down steps -100, giving 4095 - 100 = 3995. Shift+right then adds 10 and Ctrl+left takes
    // 10 away.
    EXPECT_EQ (knob.getValue(), 3995.0);
    EXPECT_TRUE (knob.keyPressed (juce::KeyPress (right, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_EQ (knob.getValue(), 4005.0);
    EXPECT_TRUE (knob.keyPressed (juce::KeyPress (left, juce::ModifierKeys::ctrlModifier, 0)));
    EXPECT_EQ (knob.getValue(), 3995.0);
    EXPECT_EQ (editor.sendQueued(),
               (std::vector<EditorRig::Change>{ { 4, 1, 8192 + 3995 }, { 4, 1, 8192 + 4005 }, { 4, 1, 8192 + 3995 } }));

    // Keys that are no arrows pass on, changing nothing.
    for (const int key : { (int) juce::KeyPress::homeKey, (int) juce::KeyPress::endKey, (int) juce::KeyPress::pageUpKey,
                           (int) juce::KeyPress::pageDownKey, (int) 'x' })
        EXPECT_FALSE (knob.keyPressed (juce::KeyPress (key))) << key;
    EXPECT_EQ (knob.getValue(), 3995.0);
    EXPECT_TRUE (editor.sendQueued().empty());

    knob.setValue (3, juce::dontSendNotification);
    knob.keyPressed (juce::KeyPress (down));
    // 3 - 10 is clamped at the minimum of 0.
    EXPECT_EQ (knob.getValue(), 0.0);
}

TEST (CustomSlider, PressingASecondKnobPicksItsGroupAndSendsThatKnobsValue)
{
    EditorRig editor;
    auto& note = editor.control (39);
    auto& second = *note.getSecondSlider();
    // Sets the second slot's value without a notification, so only the press below sends it.
    note.getDescriptor (Slot::slotSecond).setValue (-300);
    ASSERT_FALSE (note.getPageButton()->getToggleState());

    second.mouseDown (EditorRig::mouseEventOn (second));
    EXPECT_TRUE (second.isPressed());
    EXPECT_TRUE (note.getPageButton()->getToggleState());
    EXPECT_EQ (editor.page->getActiveDescriptor(), &note.getDescriptor (Slot::slotSecond));
    // Section 1 is the page shown at start. This group has no section of its own and sends under
    // the current one, with code 56 for its second slot.
    EXPECT_EQ (editor.sendQueued(), (std::vector<EditorRig::Change>{ { 1, 56, 8192 - 300 } }));

    second.mouseUp (EditorRig::mouseEventOn (second));
    EXPECT_FALSE (second.isPressed());

    // With no knob pressed the group's button stands for its main value.
    EditorRig::click (*editor.control (40).getPageButton());
    // Clicking another group's button first makes this click a real change of selection. Each
    // click sends that group's main value, 0 here, under codes 50 and 55.
    EditorRig::click (*note.getPageButton());
    EXPECT_EQ (editor.sendQueued(), (std::vector<EditorRig::Change>{ { 1, 50, 8192 }, { 1, 55, 8192 } }));
}

TEST (CustomSlider, PressingAMainKnobSelectsItsPage)
{
    EditorRig editor;
    auto& knob = *editor.control (12).getMainSlider();
    knob.mouseDown (EditorRig::mouseEventOn (knob));
    // Pressing a main knob shows its page as section 12 and control index 11, and sends nothing.
    EXPECT_EQ (editor.page->getCurrentSection(), 12);
    EXPECT_EQ (editor.page->getSelectedMainControl(), 11);
    knob.mouseUp (EditorRig::mouseEventOn (knob));
    EXPECT_TRUE (editor.sendQueued().empty());
}

TEST (CustomSlider, ADoubleClickResetsFromTheStoredPresetEvenWhenTheKnobIsDisabled)
{
    EditorRig editor;
    {
        const juce::ScopedLock sl (editor.rig.store->getPresetLock());
        // Block 4 belongs to control 5. The stored main value is 1234 and bytes 58 and 59, the
        // offset, are zero, so the reset value is 1234.
        auto* block = editor.rig.store->getActiveStoredPreset() + PatchLayout::blockStart (4);
        writeUint32 (0, block, 1234);
        block[58] = block[59] = 0;
    }

    // Runs once enabled and once disabled; the reset from the preset happens in both runs.
    for (const bool enabled : { true, false })
    {
        auto& knob = *editor.control (5).getMainSlider();
        knob.setValue (10, juce::dontSendNotification);
        knob.setEnabled (enabled);
        knob.setDoubleClickReturnValue (true, 77.0);
        knob.mouseDoubleClick (EditorRig::mouseEventOn (knob, 2));

        // Enabled, the framework's own double click runs after the reset: here it returns to 77.
        EXPECT_EQ (knob.getValue(), enabled ? 77.0 : 1234.0) << enabled;
        const auto sent = editor.sendQueued();
        ASSERT_FALSE (sent.empty()) << enabled;
        // In both runs the reset's change comes first, 8192 + 1234.
        EXPECT_EQ (sent.front(), (EditorRig::Change{ 5, 1, 8192 + 1234 })) << enabled;
    }
}
