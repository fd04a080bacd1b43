#include "PatchSetup.h"
#include "ResponseCurves.h"
#include "support/EditPatchWindowRig.h"
#include "support/EditorRig.h"
#include "support/Snapshot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

// What the Edit Patch page sends and shows, through the whole window content with its worker and timer on
// the simulated synthesizer: every control readdressed to the page, its LFO and its EG; the panel set from
// the current patch; the value display's buttons, wheel and typed entry; keyboard and controller sliders.

namespace
{
using Change = std::array<int, 3>;
constexpr int offset = 8192; // added to every value that is not raw

/** Opens the value's editor as a double click does. */
juce::TextEditor* openValueEditor (MainComponent& page)
{
    page.getValueLabel().showEditor();
    return page.getValueLabel().getCurrentTextEditor();
}

/** Types into the open editor. Off the screen no label has the keyboard focus, and a label without it takes
    each change at once, as when the focus went elsewhere: the text goes in without telling the label. */
void type (juce::TextEditor& editor, const juce::String& text)
{
    editor.setText (text, false);
}

struct SendRig : EditPatchWindowRig
{
    /** The synthesizer's patch with the page's block (section 1) changed by the function, requested back
        as a received patch, and shown. */
    void receivePatch (const std::function<void (uint8_t* record)>& change)
    {
        auto record = synth.getCurrentPatch();
        change (record.data());
        uint8_t scratch[PatchLayout::checksummedBytes];
        stampPatchRecord (scratch, record.data());
        synth.setCurrentPatch (record);
        ASSERT_TRUE (eventually ([&] { return processor().postRequest (RequestType::requestPatch); }));
        ASSERT_TRUE (eventually ([&] { return activeWorkingPatch() == record; }));
        runTicks (4);
        synth.clearRecords();
    }

    static uint8_t* block (uint8_t* record, int section)
    {
        return record + PatchLayout::blockStart (section <= 29 ? section - 1 : section <= 34 ? section - 2 : 32);
    }

    void choose (int controlId, bool second, int itemId)
    {
        auto& c = control (controlId);
        (second ? c.getSecondCombo() : c.getFirstCombo())->setSelectedId (itemId, juce::sendNotificationSync);
    }

    /** Turns a knob whose group is already the chosen one, so that choosing it sends nothing more. */
    void turn (int controlId, int value)
    {
        control (controlId).getPageButton()->setToggleState (true, juce::dontSendNotification);
        control (controlId).getMainSlider()->setValue (value, juce::sendNotificationSync);
    }

    /** Selects a main parameter's page and lets the refresh that follows happen. */
    void selectPage (int controlId)
    {
        control (controlId).select();
        runTicks (4);
    }

    /** Selects a main parameter's page and turns its knob to the value, which the value display shows; the
        change the knob sent is taken. */
    void showValue (int controlId, int value)
    {
        selectPage (controlId);
        turn (controlId, value);
        takeChanges (1);
        page().updateValueLabels();
    }

    void toggle (int controlId, bool on)
    {
        control (controlId).getToggleButton()->setToggleState (on, juce::sendNotification);
    }

    /** A click on one of the page's buttons, handled at once: presses in a row reach the synthesizer
        together, before a status reply can start a patch send that would keep them out. */
    void press (const juce::String& caption) { page().buttonClicked (&button (caption)); }
};

/** WCAG relative luminance of an opaque colour. */
double luminance (juce::Colour c)
{
    const auto linear = [] (juce::uint8 v)
    {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow ((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear (c.getRed()) + 0.7152 * linear (c.getGreen()) + 0.0722 * linear (c.getBlue());
}

double contrastRatio (juce::Colour a, juce::Colour b)
{
    const auto la = luminance (a), lb = luminance (b);
    return (std::max (la, lb) + 0.05) / (std::min (la, lb) + 0.05);
}

struct TextOnGround
{
    juce::Colour text, ground;
    int textPixels; // how many show the text's colour: the solid middles of the strokes
};

/** A picture of a line of text: the ground is its most frequent colour, the text the colour that stands
    farthest from it. */
TextOnGround textOnGround (const juce::Image& picture)
{
    std::map<juce::uint32, int> counts;
    for (int y = 0; y < picture.getHeight(); ++y)
        for (int x = 0; x < picture.getWidth(); ++x)
            ++counts[picture.getPixelAt (x, y).getARGB()];
    if (counts.empty())
        return {};

    const auto ground = juce::Colour (
        std::max_element (counts.begin(), counts.end(), [] (auto& a, auto& b) { return a.second < b.second; })->first);
    TextOnGround seen{ ground, ground, 0 };
    for (const auto& [argb, n] : counts)
        if (contrastRatio (juce::Colour (argb), ground) > contrastRatio (seen.text, ground))
            seen = { juce::Colour (argb), ground, n };
    return seen;
}
} // namespace

TEST (EditPatchSends, LfoxGroupsFollowTheChosenGlobalLfo)
{
    SendRig rig;
    rig.choose (47, false, 3); // "LFO3"
    EXPECT_EQ (rig.takeChanges (1), (std::vector<Change>{ { 1, 80, offset + 2 } }));

    rig.choose (45, false, 2);
    rig.turn (46, 1000);
    rig.choose (46, true, 2); // trigger "FIRST"
    EXPECT_EQ (rig.takeChanges (3),
               (std::vector<Change>{ { 0, 82, offset + 1 }, { 0, 6, offset + 1000 }, { 0, 74, offset + 1 } }));

    rig.choose (47, false, 2); // "LFO2"
    rig.choose (45, false, 3);
    rig.toggle (45, true);
    EXPECT_EQ (rig.takeChanges (3),
               (std::vector<Change>{ { 1, 80, offset + 1 }, { 0, 81, offset + 2 }, { 0, 77, offset + 1 } }));
    EXPECT_EQ (rig.page().getPageLfoChoice(), 1);
}

TEST (EditPatchSends, EgGroupsFollowTheChosenEgAndCarryBothFlags)
{
    SendRig rig;
    rig.choose (56, false, 3); // "EG2"
    rig.turn (52, 2000);
    rig.choose (56, false, 1); // "EG": the page's own
    rig.turn (52, 3000);
    EXPECT_EQ (rig.takeChanges (4),
               (std::vector<Change>{
                   { 1, 70, offset + 1 }, { 0, 21, offset + 2000 }, { 1, 70, offset + 4 }, { 1, 11, offset + 3000 } }));

    // Own EG with repeat and restart on, as the synthesizer's knobs set them.
    rig.synth.sendParameterChange ({ 1, 72, 64, 3 });
    ASSERT_TRUE (rig.eventually (
        [&]
        {
            return rig.control (53).getToggleButton()->getToggleState() &&
                   rig.control (54).getToggleButton()->getToggleState();
        }));
    rig.synth.clearRecords();

    rig.toggle (54, false);
    rig.toggle (53, false);
    EXPECT_EQ (rig.takeChanges (2), (std::vector<Change>{ { 1, 72, offset + 2 }, { 1, 72, offset + 0 } }));
}

TEST (EditPatchSends, StepButtonsSendEvenAtTheLimit)
{
    SendRig rig;
    rig.selectPage (2);
    rig.turn (2, 4095);
    rig.press ("+");
    EXPECT_EQ (rig.takeChanges (2), (std::vector<Change>{ { 2, 1, 95 * 128 + 127 }, { 2, 1, 95 * 128 + 127 } }));

    rig.selectPage (3);
    ASSERT_EQ (rig.page().getActiveDescriptor()->getValue(), 6000);
    rig.press ("++");
    rig.press ("-");
    rig.press ("reset");
    EXPECT_EQ (rig.takeChanges (3), (std::vector<Change>{ { 3, 1, 47 * 128 + 84 }, { 3, 1, 6099 }, { 3, 1, 6000 } }));
}

TEST (EditPatchSends, KeyboardAndControllerSlidersSendOnTheProgramsChannel)
{
    SendRig rig;
    rig.content->setMidiChannel (3);
    rig.synth.setMidiChannel (3);
    rig.page().getKeyboardState().noteOn (1, 60, 0.2f);
    rig.page().getKeyboardState().noteOff (1, 60, 0.9f);
    rig.page().getControllerSlider (3).setValue (127.0, juce::sendNotificationSync);

    ASSERT_TRUE (rig.synth.waitForReceived (ReceivedMessage::Kind::channelMessage, 3));
    std::vector<std::vector<uint8_t>> messages;
    for (const auto& r : rig.synth.getReceived (ReceivedMessage::Kind::channelMessage))
        messages.push_back (r.data);
    EXPECT_EQ (messages, (std::vector<std::vector<uint8_t>>{ { 0x92, 60, 64 }, { 0x82, 60, 64 }, { 0xB2, 4, 127 } }));
}

TEST (EditPatchSends, AnLfoxPastTheFourSendsNothingForItsSlots)
{
    for (const int lfox : { 4, 200 })
    {
        SendRig rig;
        rig.receivePatch ([lfox] (uint8_t* r)
                          { SendRig::block (r, 1)[PatchLayout::blockLfoxChoiceByte] = (uint8_t) lfox; });
        ASSERT_EQ (rig.page().getPageLfoChoice(), lfox);

        rig.choose (45, false, 3);
        rig.toggle (45, true);
        rig.turn (46, 500);
        rig.choose (46, true, 3);
        rig.choose (47, true, 2);
        rig.turn (47, 100); // the amount is the page's own: it goes
        EXPECT_EQ (rig.takeChanges (1), (std::vector<Change>{ { 1, 20, offset + 100 } })) << lfox;
    }
}

TEST (EditPatchSends, DoubleClickResetReadsTheStoredPresetAtTheEgInUse)
{
    SendRig rig;
    constexpr int32_t storedCode = 1000;
    {
        const juce::ScopedLock sl (rig.store().getPresetLock());
        auto* stored = rig.store().getActiveStoredPreset();
        SendRig::block (stored, 1)[PatchLayout::blockEgChoiceByte] = 255;
        writeUint32 (PatchLayout::globalEgOffset + PatchLayout::globalEgStride + PatchLayout::egAttackOffset, stored,
                     (uint32_t) storedCode);
    }
    rig.choose (56, false, 3); // "EG2"
    rig.takeChanges (1);

    auto& attack = rig.control (52);
    attack.getPageButton()->setToggleState (true, juce::dontSendNotification);
    attack.resetSliderFromPreset (*attack.getMainSlider());
    EXPECT_EQ (rig.takeChanges (1), (std::vector<Change>{ { 0, 21, offset + logCurve (storedCode) } }));
    EXPECT_EQ (rig.page().getPageEgChoice(), 1);
}

TEST (EditPatchSends, OnlyAVerticalWheelOverTheValueStepsIt)
{
    SendRig rig;
    rig.showValue (2, 100);

    auto& label = rig.page().getValueLabel();
    const auto on = EditorRig::mouseEventOn (label);
    const auto wheel = [] (float dx, float dy) { return juce::MouseWheelDetails{ dx, dy, false, false, false }; };
    rig.page().mouseWheelMove (on, wheel (1.0f, 0.0f));
    rig.page().mouseWheelMove (EditorRig::mouseEventOn (rig.page()), wheel (0.0f, 1.0f));
    rig.page().mouseWheelMove (on, wheel (0.0f, 0.3f));
    rig.page().mouseWheelMove (on, wheel (0.0f, -0.3f));
    rig.page().mouseWheelMove (on, wheel (0.0f, -0.3f));
    EXPECT_EQ (rig.takeChanges (3),
               (std::vector<Change>{ { 2, 1, offset + 101 }, { 2, 1, offset + 100 }, { 2, 1, offset + 99 } }));
}

TEST (EditPatchSends, TypedValueIsSentOnReturnAndOtherTextRestoresTheLabel)
{
    SendRig rig;
    rig.selectPage (2);
    auto& label = rig.page().getValueLabel();
    const auto shown = label.getText();

    for (const char* text : { "12x", "", "- 5" })
    {
        label.showEditor();
        label.getCurrentTextEditor()->setText (text);
        label.getCurrentTextEditor()->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        SendRig::runTicks (1);
        EXPECT_EQ (label.getText(), shown) << text;
    }
    label.showEditor();
    label.getCurrentTextEditor()->setText ("2000");
    label.getCurrentTextEditor()->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    SendRig::runTicks (1);
    EXPECT_EQ (rig.takeChanges (1), (std::vector<Change>{ { 2, 1, offset + 2000 } }));
    EXPECT_EQ (rig.control (2).getMainSlider()->getValue(), 2000.0);
    EXPECT_NE (label.getText(), "2000");
}

TEST (EditPatchSends, ValueEditorOpensWithTheNumberThatReturnTakes)
{
    SendRig rig;
    rig.showValue (2, 100);
    auto& label = rig.page().getValueLabel();

    auto* editor = openValueEditor (rig.page());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getText(), "100");
    EXPECT_EQ (editor->getText(), rig.page().getRawValueLabel().getText());
    EXPECT_EQ (editor->getHighlightedRegion(), juce::Range<int> (0, 3));

    // What is shown, edited: a digit added at its end.
    type (*editor, editor->getText() + "7");
    editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    SendRig::runTicks (1);
    EXPECT_EQ (rig.takeChanges (1), (std::vector<Change>{ { 2, 1, offset + 1007 } }));
    EXPECT_EQ (rig.page().getActiveDescriptor()->getValue(), 1007);
    EXPECT_EQ (label.getText(), rig.page().getActiveDescriptor()->getValueText());
    EXPECT_NE (label.getText(), "1007");
}

TEST (EditPatchSends, ValueEditorClosedWithoutAChangeSendsNothingAndShowsTheValueText)
{
    SendRig rig;
    rig.showValue (2, 100);
    auto& label = rig.page().getValueLabel();
    const auto shown = label.getText();

    const struct
    {
        const char* typed; // nullptr: the number as it opened
        bool escape;       // else a click elsewhere
        int sent;          // -1: nothing
    } cases[] = { { nullptr, true, -1 }, { "55", true, -1 }, { nullptr, false, -1 }, { "55", false, 55 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.typed != nullptr ? c.typed : "as opened") +
                      (c.escape ? ", Escape" : ", elsewhere"));
        auto* editor = openValueEditor (rig.page());
        ASSERT_NE (editor, nullptr);
        if (c.typed != nullptr)
            type (*editor, c.typed);
        if (c.escape)
            editor->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
        else
            static_cast<juce::Component&> (label).inputAttemptWhenModal();
        SendRig::runTicks (1);

        EXPECT_FALSE (label.isBeingEdited());
        if (c.sent < 0)
        {
            EXPECT_TRUE (rig.takeChanges().empty());
            EXPECT_EQ (label.getText(), shown);
        }
        else
        {
            EXPECT_EQ (rig.takeChanges (1), (std::vector<Change>{ { 2, 1, offset + c.sent } }));
            EXPECT_EQ (label.getText(), rig.page().getActiveDescriptor()->getValueText());
        }
    }
}

TEST (EditPatchSends, TypedValueReadsAgainstWhatLiesBehindItInEitherTheme)
{
    for (const char* bgColour : { "dddddd", "ff102030" })
    {
        EditPatchWindowRig rig (false,
                                [&] (SettingsStore& store) { store.setStringSetting (SettingId::bgColour, bgColour); });
        auto& label = rig.page().getValueLabel();

        for (const auto size : { juce::Point<int> (1280, 736), juce::Point<int> (2560, 1400) })
        {
            rig.content->setSize (size.x, size.y);
            auto* editor = openValueEditor (rig.page());
            ASSERT_NE (editor, nullptr);

            // As it opens the number is selected; then the user's digits take its place.
            for (const char* typed : { (const char*) nullptr, "-440" })
            {
                const auto where = juce::String (bgColour) + "-" + juce::String (size.x) + "x" + juce::String (size.y) +
                                   (typed != nullptr ? "-typed" : "-opened");
                SCOPED_TRACE (where);
                if (typed != nullptr)
                    type (*editor, typed);

                const auto text = editor->getTextBounds ({ 0, editor->getTotalNumChars() }).getBounds();
                EXPECT_TRUE (editor->getLocalBounds().contains (text)) << text.toString();
                const auto shot = rig.content->createComponentSnapshot (rig.content->getLocalArea (editor, text));
                keepSnapshot (rig.content->createComponentSnapshot (rig.content->getLocalBounds()),
                              "valueEntry-" + where);

                const auto seen = textOnGround (shot);
                EXPECT_GE (contrastRatio (seen.text, seen.ground), 4.5)
                    << seen.text.toDisplayString (true) << " on " << seen.ground.toDisplayString (true);
                EXPECT_GE (seen.textPixels, 20);
            }
            label.hideEditor (true);
        }
    }
}

TEST (EditPatchSends, PanelShowsTheCurrentPatchAfterATick)
{
    SendRig rig;
    constexpr int32_t ownAttack = 5000;
    rig.receivePatch (
        [] (uint8_t* r)
        {
            auto* pitch = SendRig::block (r, 3);
            writeUint32 (PatchLayout::blockMainValueOffset, pitch, 18000);
            pitch[PatchLayout::blockOffsetValueByte] = pitch[PatchLayout::blockOffsetValueByte + 1] = 0;
            auto* page = SendRig::block (r, 1);
            page[PatchLayout::blockEgChoiceByte] = 255;
            writeUint32 (PatchLayout::blockEgOffset + PatchLayout::egAttackOffset, page, (uint32_t) ownAttack);
            page[PatchLayout::blockRoutesOffset + 2] = 0x34; // note depth -204 (0xFF34)
            page[PatchLayout::blockRoutesOffset + 3] = 0xFF;
            // Mapping entry 1: page 35, destination 63, in bytes 4045 (low nibble) and 4046.
            r[PatchLayout::mappingOffset + 1] = (uint8_t) ((r[PatchLayout::mappingOffset + 1] & 0xF0) | (35 >> 2));
            r[PatchLayout::mappingOffset + 2] = (uint8_t) (((35 & 3) << 6) | 63);
        });

    EXPECT_EQ (rig.control (3).getMainSlider()->getValue(), 6000.0);
    EXPECT_EQ (rig.control (56).getFirstCombo()->getText(), "EG");
    EXPECT_EQ (rig.control (52).getMainSlider()->getValue(), (double) logCurve (ownAttack));
    EXPECT_EQ (rig.control (39).getMainSlider()->getValue(), -204.0);
    auto& setup = *rig.content->getPatchSetup();
    EXPECT_EQ (setup.getPageCombo (1).getSelectedItemIndex(), 35);
    EXPECT_EQ (setup.getDestinationCombo (1).getNumItems(), 6);           // the patch settings
    EXPECT_EQ (setup.getDestinationCombo (1).getSelectedItemIndex(), -1); // 63 names none of them

    // A knob of the synthesizer: the page's EG attack, shown within a tick or two.
    rig.synth.sendParameterChange ({ 1, 11, (uint8_t) ((offset + 777) / 128), (uint8_t) ((offset + 777) % 128) });
    EXPECT_TRUE (rig.eventually ([&] { return rig.control (52).getMainSlider()->getValue() == 777.0; }));
}

TEST (EditPatchSends, AKnobMovedWithoutARenameLeavesThePresetListAlone)
{
    struct CountingRig : EditorRig
    {
        int listShown = 0;
        void presetListChanged() override { ++listShown; }
    } rig;

    const int before = rig.listShown;
    rig.control (2).getMainSlider()->setValue (1234, juce::sendNotificationSync);
    EXPECT_EQ (rig.sendQueued(), (std::vector<EditorRig::Change>{ { 2, 1, offset + 1234 } }));
    EXPECT_EQ (rig.listShown, before);
}
