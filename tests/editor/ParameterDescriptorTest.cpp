/*
 * Checks ParameterDescriptor. It covers how setup turns a control id, section and sub-parameter
 * code into a range, default, coarse step and raw flag, and how a value is clamped into that range
 * and split into two seven-bit bytes. It also covers how an attached slider, combo box or toggle
 * follows the value without notifying its listeners. Attaching a widget can change the range, as
 * the combo box and toggle cases show. The static valueTextFor, reached through valueText, formats
 * a value by section and code, and the later tests pin those formats at the integer limits and
 * against a single-precision reference for filter cutoffs.
 */
#include "ParameterDescriptor.h"
#include "ParameterVocabulary.h"
#include "ResponseCurves.h"

#include <gtest/gtest.h>

#include <cmath>

// One editable value: the range, default and step its address gives it, the two NRPN data bytes, how its
// widget shows it, and the texts a reader sees for it.

namespace
{
// The inputs to one descriptor. slot goes to the constructor, and the other three go to setup in
// this order.
struct Address
{
    // section may be -1, which marks a value whose page has not yet been put in; setup still
    // derives the range from the control id and code in that case.
    int slot, controlId, section, code;
};

// What setup is expected to produce from an Address. coarseStep is the step returned by
// getCoarseStep(true); getCoarseStep(false) is 1 in every case.
struct Range
{
    int minValue, maxValue, defaultValue, coarseStep;
    // raw means the value goes on the wire as it is. Otherwise 8192 is added before it is split
    // into bytes.
    bool raw;
};

// Returns the data bytes as (msb, lsb), so that both can be compared against an expected pair in
// one line.
std::pair<int, int> bytesOf (const ParameterDescriptor& d)
{
    return { d.getValueMsb(), d.getValueLsb() };
}

// Formats through the static entry point, so no descriptor has to be built. A list is passed only
// when a format has to read item text from a bound combo box.
juce::String valueText (int section, int code, int value, const juce::ComboBox* list = nullptr)
{
    return ParameterDescriptor::valueTextFor (section, code, value, list);
}
} // namespace

// A descriptor that has only been constructed has no widgets, no name and every number at 0 apart
// from the maximum of 4095. It is neither raw nor fixed-address.
TEST (ParameterDescriptor, ANewDescriptorHoldsTheDefaults)
{
    const ParameterDescriptor d (4);
    EXPECT_EQ (d.getSlotIndex(), 4);
    EXPECT_TRUE (d.getName().isEmpty());
    EXPECT_EQ (d.getButton(), nullptr);
    EXPECT_EQ (d.getComboBox(), nullptr);
    EXPECT_EQ (d.getSlider(), nullptr);
    for (const int field :
         { d.getControlId(), d.getValue(), d.getDefaultValue(), d.getCoarseStepField(), (int) d.getValueMsb(),
           (int) d.getValueLsb(), d.getSection(), d.getSubParameter(), d.getMinValue() })
        EXPECT_EQ (field, 0);
    // This 4095 is the same ceiling most ranges below keep after setup.
    EXPECT_EQ (d.getMaxValue(), 4095);
    EXPECT_FALSE (d.isRaw());
    EXPECT_FALSE (d.hasFixedAddress());
}

TEST (ParameterDescriptor, SetupDerivesRangeDefaultRawAndStepFromTheAddress)
{
    // Each row pairs an address with the range that setup must derive from it. The comments on the
    // rows state what kind of value each one is.
    const struct
    {
        Address a;
        Range r;
    } cases[] = {
        { { 0, 3, 3, 1 }, { 0, 12000, 6000, 100, true } }, // an oscillator pitch: 6000 cents either side
        { { 0, 17, 17, 1 }, { 0, 12000, 6000, 100, true } },
        { { 0, 1, 1, 1 }, { -4095, 4095, 0, 75, false } }, // master pitch
        { { 0, 2, 2, 1 }, { 0, 4095, 0, 75, false } },     // a level
        { { 3, 24, 24, 64 }, { 0, 4095, 0, 1, false } },   // an option: step 1 on a page
        { { 5, 10, 10, 65 }, { 0, 4095, 0, 1, false } },
        { { 1, 52, -1, 76 }, { -64, 64, 0, 75, false } },     // EG shape
        { { 1, 49, -1, 92 }, { -4095, 4095, 0, 75, false } }, // LFO frequency modulation
        { { 2, 49, -1, 93 }, { -4095, 4095, 0, 75, false } },
        { { 0, 52, -1, 11 }, { 0, 4095, 4095, 75, false } }, // envelope times default to the longest
        { { 0, 55, -1, 14 }, { 0, 4095, 4095, 75, false } },
        { { 0, 51, -1, 10 }, { 0, 4095, 0, 75, false } },
        { { 0, 39, -1, 55 }, { -4095, 4095, 0, 75, false } }, // modulation amounts
        { { 1, 39, -1, 56 }, { -4095, 4095, 0, 75, false } },
        { { 0, 56, -1, 5 }, { -4095, 4095, 0, 75, false } },
        { { 3, 46, 0, 25 }, { -33, 4095, 0, 75, false } }, // clock divisions stored negated
        { { 3, 39, -1, 115 }, { 0, 4095, 0, 75, false } }, // a list slot starts at 0
        { { 0, 46, -1, 1 }, { 0, 4095, 0, 75, false } },   // page-following main value: no pitch range
    };
    // Each case uses a fresh descriptor, so nothing left over from one setup can leak into the
    // next. The text at labels failures as controlId/slot.
    for (const auto& c : cases)
    {
        ParameterDescriptor d (c.a.slot);
        d.setup (c.a.controlId, c.a.section, c.a.code, "name");
        const auto at = std::to_string (c.a.controlId) + "/" + std::to_string (c.a.slot);
        EXPECT_EQ (d.getMinValue(), c.r.minValue) << at;
        EXPECT_EQ (d.getMaxValue(), c.r.maxValue) << at;
        EXPECT_EQ (d.getDefaultValue(), c.r.defaultValue) << at;
        EXPECT_EQ (d.getCoarseStep (true), c.r.coarseStep) << at;
        // Fine steps are 1 whatever the address, including the raw pitches whose coarse step is
        // 100.
        EXPECT_EQ (d.getCoarseStep (false), 1) << at;
        EXPECT_EQ (d.isRaw(), c.r.raw) << at;
        EXPECT_EQ (d.getControlId(), c.a.controlId);
        EXPECT_EQ (d.getSection(), c.a.section);
        EXPECT_EQ (d.getSubParameter(), c.a.code);
        EXPECT_EQ (d.getName(), "name");
    }
}

// For each case, clamps the value into the derived range and checks both bytes. Every row must
// also give a sendable message, since all of them use a section and code below 128.
TEST (ParameterDescriptor, ValuesAreLimitedAndEncodedAsTwoSevenBitBytes)
{
    const struct
    {
        Address a;
        int value, stored, msb, lsb;
    } cases[] = {
        { { 0, 2, 2, 1 }, 5000, 4095, 95, 127 },
        { { 0, 2, 2, 1 }, 0, 0, 64, 0 },
        { { 0, 2, 2, 1 }, -1, 0, 64, 0 },
        { { 0, 1, 1, 1 }, -4095, -4095, 32, 1 },
        { { 0, 1, 1, 1 }, 4095, 4095, 95, 127 },
        { { 0, 3, 3, 1 }, 12000, 12000, 93, 96 }, // raw: no offset
        { { 0, 3, 3, 1 }, 12001, 12000, 93, 96 },
        { { 0, 3, 3, 1 }, 6000, 6000, 46, 112 },
        { { 0, 3, 3, 1 }, INT32_MIN, 0, 0, 0 },
        { { 1, 52, 2, 76 }, -65, -64, 63, 64 },
        { { 0, 2, 2, 1 }, INT32_MAX, 4095, 95, 127 },
    };
    for (const auto& c : cases)
    {
        // setValue and setValueQuietly must store and encode the same way; the quiet form differs
        // only in what it tells others.
        for (const bool quietly : { false, true })
        {
            ParameterDescriptor d (c.a.slot);
            d.setup (c.a.controlId, c.a.section, c.a.code, {});
            if (quietly)
                d.setValueQuietly (c.value);
            else
                d.setValue (c.value);
            // For example, a level of 4095 goes out as 4095 + 8192 = 12287, which is 95 × 128 +
            // 127. A master pitch of -4095 goes out as 4097, which is 32 × 128 + 1. A raw pitch of
            // 12000 stays 12000, which is 93 × 128 + 96.
            const int wire = c.stored + (d.isRaw() ? 0 : 8192);
            EXPECT_EQ (d.getValue(), c.stored) << c.value;
            EXPECT_EQ (bytesOf (d), std::make_pair (c.msb, c.lsb)) << c.value;
            // The two bytes must rebuild the wire value exactly, which proves each byte carries
            // seven bits.
            EXPECT_EQ (c.msb * 128 + c.lsb, wire) << c.value;
            EXPECT_TRUE (d.hasSendableMessage()) << c.value;
        }
    }
}

// getMessageBytes writes section, sub-parameter, msb, lsb. A message is sendable only while both
// address bytes fit in seven bits.
TEST (ParameterDescriptor, MessageBytesAreTheChangeInWireOrderAndOnlySevenBitOnesAreSendable)
{
    ParameterDescriptor d (0);
    d.setup (2, 2, 1, {});
    d.setValue (1000);
    uint8_t bytes[4] = {};
    d.getMessageBytes (bytes);
    // The level 1000 becomes 9192 on the wire: 71 × 128 + 104, following section 2 and code 1.
    EXPECT_EQ (std::vector<uint8_t> (bytes, bytes + 4), (std::vector<uint8_t>{ 2, 1, 9192 / 128, 9192 % 128 }));
    EXPECT_TRUE (d.hasSendableMessage());

    // The page shown is not yet put in: no synthesizer may get section 0xFF.
    d.setSection (-1);
    d.getMessageBytes (bytes);
    // A section of -1 ends up as 0xFF in the byte buffer, which is outside the seven-bit range.
    EXPECT_EQ (bytes[0], 0xFF);
    EXPECT_FALSE (d.hasSendableMessage());

    // 128 is the first section too large for seven bits, and 127 the last that fits. A
    // sub-parameter of 200 blocks sending in the same way.
    d.setSection (128);
    EXPECT_FALSE (d.hasSendableMessage());
    d.setSection (127);
    d.setSubParameter (200);
    EXPECT_FALSE (d.hasSendableMessage());
    d.setSubParameter (0);
    EXPECT_TRUE (d.hasSendableMessage());
}

// One listener is attached to all three widgets. Its count must still be 0 at the end, so each
// widget update here is made without notification.
TEST (ParameterDescriptor, EachWidgetShowsTheValueWithoutTellingItsListeners)
{
    struct Counter : juce::Slider::Listener, juce::ComboBox::Listener, juce::Button::Listener
    {
        int calls = 0;
        void sliderValueChanged (juce::Slider*) override { ++calls; }
        void comboBoxChanged (juce::ComboBox*) override { ++calls; }
        void buttonClicked (juce::Button*) override { ++calls; }
    } counter;

    juce::Slider slider;
    slider.setRange (-4095, 4095, 1);
    slider.addListener (&counter);
    ParameterDescriptor knob (0);
    knob.setup (1, 1, 1, {});
    knob.attachSlider (slider);
    // -5000 lies below the knob's range and is clamped to -4095. Both the slider and the stored
    // value show the clamped figure.
    knob.setValue (-5000);
    EXPECT_EQ (slider.getValue(), -4095.0);
    EXPECT_EQ (knob.getValue(), -4095);

    juce::ComboBox list;
    list.addListener (&counter);
    fillComboFromTable (list, ParameterVocabulary::ListId::lpf1Input);
    ParameterDescriptor option (3);
    option.setup (24, 24, 64, {});
    option.attachComboBox (list);
    // Before the list was attached, this address gave a maximum of 4095 and a coarse step of 75
    // for a page option. The bound list narrows it to its last item, 7, with a step of 1.
    EXPECT_EQ (option.getMaxValue(), 7);
    EXPECT_EQ (option.getCoarseStep (true), 1);
    option.setValue (3);
    // List item ids are the value plus one, so value 3 selects item 4.
    EXPECT_EQ (list.getSelectedId(), 4);
    EXPECT_EQ (option.getOptionText(), "NOISE");

    juce::ToggleButton toggle;
    toggle.addListener (&counter);
    ParameterDescriptor flag (4);
    flag.setup (53, -1, 72, {});
    flag.attachButton (toggle);
    // For the toggle, any value above 0 shows as on. -3 clamps to 0 and shows off, and 9 clamps to
    // the maximum 4, which is why 4 is the value left at the end.
    EXPECT_EQ (flag.getMaxValue(), 4);
    const std::pair<int, bool> flags[] = { { 1, true }, { 0, false }, { 2, true }, { -3, false }, { 9, true } };
    for (const auto& [value, on] : flags)
    {
        flag.setValue (value);
        EXPECT_EQ (toggle.getToggleState(), on) << value;
    }
    EXPECT_EQ (flag.getValue(), 4);

    EXPECT_EQ (counter.calls, 0);
}

// For a list slot, a value the list has no item for is still stored and sent. The combo box then
// selects nothing and shows the number as its text.
TEST (ParameterDescriptor, AListItCannotNameShowsTheNumberAndChoosesNoItem)
{
    juce::ComboBox destinations;
    fillComboFromTable (destinations, ParameterVocabulary::ListId::altModDestination);
    ParameterDescriptor d (3);
    d.setup (39, -1, 115, {});
    d.attachComboBox (destinations);

    d.setValue (8);
    // Value 8 is item id 9, and the option text is that item's own text.
    EXPECT_EQ (destinations.getSelectedId(), 9);
    EXPECT_EQ (d.getOptionText(), "9 EG LEVEL");

    // A received patch can hold a destination past the nine the list names.
    d.setValue (12);
    // 12 is past the list's items but within the slot's range of 0..4095, so it is kept: id 0
    // means no item is selected.
    EXPECT_EQ (destinations.getSelectedId(), 0);
    EXPECT_EQ (destinations.getText(), "12");
    EXPECT_EQ (d.getValue(), 12);
    EXPECT_EQ (d.getOptionText(), "12");
    d.setSection (5); // as once addressed to a page: the global section numbers its codes apart
    EXPECT_EQ (d.getValueText(), "12");
    // The kept value goes out with the usual offset: 8204 splits into 64 and 12.
    EXPECT_EQ (bytesOf (d), std::make_pair ((8192 + 12) / 128, (8192 + 12) % 128));

    d.setValue (-1);
    EXPECT_EQ (destinations.getSelectedId(), 0);
    EXPECT_EQ (destinations.getText(), "-1");

    d.setValue (0);
    // Value 0 selects the first item again, which shows that the text mode left by the unnamed
    // values does not stick.
    EXPECT_EQ (destinations.getSelectedId(), 1);
    EXPECT_EQ (d.getOptionText(), "1 LFOX LEVEL");
}

// One control id carries a clock division as a negative value and a free rate as a positive one.
// The division list widens the sync slot's range to -33..33.
TEST (ParameterDescriptor, ClockDivisionsAndTheRateKnobOfTheLfoxShareOneValue)
{
    juce::ComboBox divisions;
    fillComboFromTable (divisions, ParameterVocabulary::ListId::tempoDivision);
    ParameterDescriptor sync (3);
    sync.setup (46, 0, 25, {});
    sync.attachComboBox (divisions);
    EXPECT_EQ (sync.getMinValue(), -33);
    EXPECT_EQ (sync.getMaxValue(), 33);

    const struct
    {
        int value, item, stored;
    } cases[] = { { -12, 13, -12 }, { -1, 2, -1 }, { -33, 34, -33 }, { -40, 34, -33 }, { 0, 1, 0 }, { 2000, 1, 33 } };
    for (const auto& c : cases)
    {
        sync.setValue (c.value);
        EXPECT_EQ (divisions.getSelectedId(), c.item) << c.value;
        EXPECT_EQ (sync.getValue(), c.stored) << c.value;
    }
    sync.setValue (-12);
    EXPECT_EQ (divisions.getText(), "1/4t");

    juce::Slider rate;
    rate.setRange (0, 4095, 1);
    ParameterDescriptor knob (0);
    knob.setup (46, -1, 1, {});
    knob.attachSlider (rate);
    // A negative value means a division is in charge, so the rate slider is disabled. The knob
    // itself cannot go below its minimum of 0.
    knob.setValue (-12);
    EXPECT_FALSE (rate.isEnabled());
    EXPECT_EQ (knob.getValue(), 0);
    // Values of 0 and above enable the slider again, and the slider then shows the value itself.
    knob.setValue (0);
    EXPECT_TRUE (rate.isEnabled());
    knob.setValue (700);
    EXPECT_TRUE (rate.isEnabled());
    EXPECT_EQ (rate.getValue(), 700.0);
}

// The EG choice list shows the patch's own numbers: 0..3 pick the global EGs, and every other
// value collapses to the page's own EG, 4.
TEST (ParameterDescriptor, TheEgChoiceListShowsThePatchsOwnEncoding)
{
    juce::ComboBox choices;
    fillComboFromTable (choices, ParameterVocabulary::ListId::egChoice);
    ParameterDescriptor d (3);
    d.setup (56, -1, 70, {});
    d.attachComboBox (choices);
    EXPECT_EQ (d.getMaxValue(), 4);

    // 0..3 are the global EGs 1..4; anything else (4, and 255 after a section reset) is the page's own.
    const struct
    {
        int value;
        const char* shown;
        int stored;
    } cases[] = {
        { 0, "EG1", 0 }, { 1, "EG2", 1 }, { 3, "EG4", 3 }, { 4, "EG", 4 }, { 255, "EG", 4 }, { -1, "EG", 4 }
    };
    // 255 and -1 both clamp to the nearest end of 0..4, which is 4, so both read "EG" and are
    // stored as 4.
    for (const auto& c : cases)
    {
        d.setValue (c.value);
        EXPECT_EQ (choices.getText(), c.shown) << c.value;
        EXPECT_EQ (d.getValue(), c.stored) << c.value;
        EXPECT_EQ (d.getOptionText(), c.shown) << c.value;
    }
}

// Items 51..55 are disabled, so the last item a user can pick has id 50. Ids run one above the
// value, which gives a maximum value of 49.
TEST (ParameterDescriptor, AListEndsAtTheLastItemTheUserMayChoose)
{
    juce::ComboBox waveforms;
    fillComboFromTable (waveforms, ParameterVocabulary::ListId::lfoWaveform);
    for (int id = 51; id <= 55; ++id)
        waveforms.setItemEnabled (id, false);
    ParameterDescriptor d (3);
    d.setup (48, -1, 85, {});
    d.attachComboBox (waveforms);
    EXPECT_EQ (d.getMaxValue(), 49);
}

// Covers every text format reachable from a section and code. The comments on the rows explain the
// formulas, which the rows then pin with exact strings.
TEST (ParameterDescriptor, ValueTextsInEveryFormat)
{
    const struct
    {
        int section, code, value;
        const char* text;
    } cases[] = {
        // Curved times: a code of 312076 × e^(-v / 394.76), shown as 31207600 div code hundredths of a ms.
        { 2, 11, 0, "1.00 ms" },
        { 2, 11, 1, "1.00 ms" },
        { 2, 12, 4095, "34.6 seconds" },
        { 2, 14, 2000, "158 ms" },
        { 0, 20, 2000, "158 ms" },
        { 0, 47, 4095, "34.6 seconds" },
        { 2, 11, -5, "1.00 ms" },
        // Linear times: about 0.595 ms a step.
        { 2, 10, 4095, "2.43 seconds" },
        { 2, 10, 1, "0.59 ms" },
        { 2, 10, 0, "0.00 ms" },
        { 0, 13, 1680, "1.00 seconds" },
        // LFO frequencies.
        { 2, 25, 100, "0.166 Hz" },
        { 2, 25, 1000, "8.09 Hz" },
        { 2, 25, 2000, "55.1 Hz" },
        { 2, 25, 4095, "452 Hz" },
        { 0, 5, 1000, "8.09 Hz" },
        { 0, 5, -12, "1/4t" },
        { 0, 6, -33, "32t" },
        { 2, 25, -12, "-12" },
        // Filter cutoffs: 110 Hz at 700 (LPF1) or 500 (HPF, LPF2), an octave every 333 steps. In double
        // precision 367, 1366 and 833 would read 54, 439 and 219 Hz.
        { 24, 1, 0, "25 Hz" },
        { 24, 1, 367, "55 Hz" },
        { 24, 1, 1366, "440 Hz" },
        { 24, 1, 2000, "1.64 kHz" },
        { 24, 1, 4095, "24.0 kHz" },
        { 24, 1, 4096, "?" },
        { 27, 1, 833, "220 Hz" },
        { 31, 1, -4095, "0 Hz" },
        // Pitches in cents and semitones.
        { 1, 1, 74, "+98 cents" },
        { 1, 1, 75, "+1.00 semi-tones" },
        { 1, 1, -74, "-98 cents" },
        { 1, 1, -4095, "-54.60 semi-tones" },
        { 1, 1, 0, "0 cents" },
        { 3, 1, 6000, "0 cents" },
        { 3, 1, 7200, "+12.00 semi-tones" },
        { 3, 1, 0, "-60.00 semi-tones" },
        { 10, 1, 6099, "+99 cents" },
        { 17, 5, 75, "+1.00 semi-tones" },
        { 3, 31, 2047, "+49 %" },
        { 3, 13, 2047, "49 %" },
        { 1, 13, -4095, "-100 %" },
        // Octaves and percentages on the filter pages.
        { 24, 5, 333, "+1.00 octave" },
        { 24, 5, -4095, "-12.2 octave" },
        { 24, 20, 3329, "+9.99 octave" },
        { 24, 20, 3330, "+10.0 octave" },
        { 27, 13, 2047, "+49 %" },
        { 31, 36, -2047, "-49 %" },
        // Any other page: percentages, with a plus only where allowed.
        { 2, 1, 2047, "49 %" },
        { 2, 5, 2047, "+49 %" },
        { 2, 31, 4095, "+100 %" },
        { 2, 13, 4095, "100 %" },
        { 2, 5, -2047, "-49 %" },
        { 0, 36, 2047, "49 %" },
        { 0, 92, 4095, "100 %" },
        { -1, 1, 2047, "2047" }, // the page shown is not yet put in: the global code space
        // Curve shapes.
        { 2, 76, 40, "40 LOG-F" },
        { 2, 76, 39, "39 LOG" },
        { 2, 76, 15, "15 LOG" },
        { 2, 76, 14, "14 LINEAR" },
        { 2, 76, -14, "-14 LINEAR" },
        { 2, 76, -15, "-15 EXP" },
        { 2, 76, -38, "-38 EXP" },
        { 2, 76, -39, "-39 EXP-F" },
        { 0, 115, -64, "-64 EXP-F" },
        // Options and plain numbers.
        { 35, 64, 6, "DRY+SOFT+HARD" },
        { 0, 82, 6, "PULSE2" },
        { 5, 70, 255, "EG" },
        { 2, 3, 17, "17" },
        { 0, 50, -17, "-17" },
        { 2, 128, 5, "5" },
        { 2, -1, 5, "5" },
    };
    // Each mismatch names the section, the code and the value, so a failing row can be found in
    // the table.
    for (const auto& c : cases)
        EXPECT_EQ (valueText (c.section, c.code, c.value), juce::String (c.text))
            << c.section << "/" << c.code << " = " << c.value;
}

// Rebuilds the cutoff formula in float and compares it with the descriptor's text at every 13th
// value from 0 to 4095. Since 4095 is 13 × 315, the top value is included.
TEST (ParameterDescriptor, FilterCutoffsAreComputedInSinglePrecision)
{
    for (const int section : { 24, 27, 31 })
    {
        // 0.6931472 is ln 2, so every 333 steps double the frequency.
        const float k = 0.6931472f / 333.0f;
        // LPF1 (section 24) reaches 110 Hz at 700; the other two sections reach it at 500.
        const float reference = section == 24 ? 700.0f : 500.0f;
        for (int v = 0; v <= 4095; v += 13)
        {
            const float up = std::exp ((float) v * k);
            const float at = std::exp (k * reference);
            // For example, at v = 2000 on section 24 the ratio is 2^(1300/333), about 15, so 110 ×
            // 15 comes to about 1646 Hz. That is below the 24000 cap.
            const auto hz = std::min ((int64_t) (up * 110.0f / at), (int64_t) 24000);
            juce::String expected;
            // The formats cut rather than round. 1646 Hz becomes 164 tens and so reads "1.64 kHz";
            // above 10 kHz only whole hundreds are kept, with one decimal shown.
            if (hz > 10000)
                expected = juce::String ((float) (hz / 100) / 10.0f, 1) + " kHz";
            else if (hz > 1000)
                expected = juce::String ((float) (hz / 10) / 100.0f, 2) + " kHz";
            else
                expected = juce::String (hz) + " Hz";
            ASSERT_EQ (valueText (section, 1, v), expected) << section << " " << v;
        }
    }
}

// Feeds INT32_MIN and INT32_MAX through each format. The expected texts come from 64-bit
// arithmetic, so any overflow inside valueTextFor would show up as a mismatch.
TEST (ParameterDescriptor, EveryFormatIsDefinedAtTheEndsOfTheIntegers)
{
    const auto bigPercent = [] (int64_t v, bool plus)
    {
        // Percent is value × 100 / 4095, cut toward zero. The product needs 64 bits, since
        // 2147483647 × 100 does not fit in an int.
        const int64_t p = v * 100 / 4095;
        return (plus && p > 0 ? "+" : "") + juce::String (p) + " %";
    };
    // Pitch cents become semitones with two decimals. For the non-raw pitch the callers first
    // convert at 75 steps a semitone; for the raw one they first subtract the centre of 6000.
    const auto semitones = [] (int64_t cents)
    { return (cents > 0 ? "+" : "") + juce::String ((float) cents / 100.0f, 2) + " semi-tones"; };
    const auto octaves = [] (int64_t v)
    {
        // Octaves are value × 100 / 333, cut to tenths before a single decimal is shown.
        const int64_t o = v * 100 / 333;
        return (o > 0 ? "+" : "") + juce::String ((float) (o / 10) / 10.0f, 1) + " octave";
    };
    // Unsigned 32-bit, as the synthesizer computes linear times.
    const auto linear = [] (int32_t v) { return (uint32_t) ((uint32_t) v * 100000u) / 1680u; };

    // Both limits are covered for every format, including bad sections and codes, which fall back
    // to the plain number.
    const struct
    {
        int section, code, value;
        juce::String text;
    } cases[] = {
        { 2, 1, INT32_MAX, bigPercent (INT32_MAX, false) },
        { 2, 5, INT32_MIN, bigPercent (INT32_MIN, true) },
        { 2, 5, INT32_MAX, bigPercent (INT32_MAX, true) },
        { 1, 1, INT32_MAX, semitones ((int64_t) INT32_MAX * 100 / 75) },
        { 1, 1, INT32_MIN, semitones ((int64_t) INT32_MIN * 100 / 75) },
        { 3, 1, INT32_MIN, semitones ((int64_t) INT32_MIN - 6000) },
        { 3, 1, INT32_MAX, semitones ((int64_t) INT32_MAX - 6000) },
        { 24, 1, INT32_MAX, "?" },
        { 24, 1, INT32_MIN, "0 Hz" },
        { 24, 5, INT32_MAX, octaves (INT32_MAX) },
        { 24, 5, INT32_MIN, octaves (INT32_MIN) },
        { 2, 11, INT32_MIN, "1.00 ms" },
        { 2, 11, INT32_MAX, "312.0 seconds" }, // no code below 1: 31207600 hundredths of a ms
        { 2, 10, INT32_MAX, formatDuration (linear (INT32_MAX)) },
        { 2, 10, INT32_MIN, formatDuration (linear (INT32_MIN)) },
        { 2, 25, INT32_MAX, "3835 Hz" }, // the curve's limit 8379
        { 0, 4, INT32_MAX, "3835 Hz" },
        { 0, 4, INT32_MIN, "2147483648" },
        { 2, 76, INT32_MIN, "-2147483648 EXP-F" },
        { 2, 76, INT32_MAX, "2147483647 LOG-F" },
        { -1, 70, INT32_MIN, "-2147483648" },
        { INT32_MIN, INT32_MIN, INT32_MIN, "-2147483648" },
        { INT32_MAX, 64, INT32_MAX, "2147483647" },
    };
    // The same loop as the table above, but the expected strings come from the lambdas.
    for (const auto& c : cases)
        EXPECT_EQ (valueText (c.section, c.code, c.value), c.text) << c.section << "/" << c.code << " = " << c.value;
}

// Option formats read the bound combo box's item text, so the same value can give different text
// depending on which list is attached.
TEST (ParameterDescriptor, OptionFormatsAskTheBoundList)
{
    juce::ComboBox clip;
    fillComboFromTable (clip, ParameterVocabulary::ListId::outputClip);
    ParameterDescriptor d (3);
    d.setup (33, 35, 64, {});
    d.attachComboBox (clip);
    d.setValue (2);
    // With the clip list attached, value 2 shows that list's item text and not a text from the
    // built-in table.
    EXPECT_EQ (d.getValueText(), "DRY+SOFT CLIP");
    EXPECT_EQ (d.getOptionText(), "DRY+SOFT CLIP");

    ParameterDescriptor level (0);
    level.setup (2, 2, 1, {});
    level.setValue (2047);
    // 2047 × 100 / 4095 = 49.98, which is cut to 49. No plus sign is added for a level.
    EXPECT_EQ (level.getValueText(), "49 %");
}

// nameToFixedChars fills a 16-byte field, ends it with a zero byte, and may shorten the string it
// was given.
TEST (ParameterDescriptor, NameToFixedCharsWritesAPaddedFieldAndShortensTheName)
{
    // Seventeen bytes: sixteen for the name and one more that the long cases check for the
    // terminator.
    uint8_t field[17];

    // 0xAA in every byte before each call shows which bytes the call actually wrote.
    std::fill (std::begin (field), std::end (field), (uint8_t) 0xAA);
    juce::String shortName ("Bass");
    nameToFixedChars (shortName, field);
    // A short name is followed by one zero byte, and spaces fill the rest of the sixteen bytes.
    const std::vector<uint8_t> four{ 'B', 'a', 's', 's', 0, ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ' };
    EXPECT_EQ (std::vector<uint8_t> (field, field + 16), four);
    EXPECT_EQ (shortName, "Bass");

    std::fill (std::begin (field), std::end (field), (uint8_t) 0xAA);
    juce::String longName ("ABCDEFGHIJKLMNOPQRST");
    nameToFixedChars (longName, field);
    // A name longer than sixteen bytes is cut to the first sixteen, and the zero goes into the
    // seventeenth byte.
    EXPECT_EQ (std::string ((const char*) field, 16), "ABCDEFGHIJKLMNOP");
    EXPECT_EQ (field[16], 0);
    // The string passed in is shortened to match the bytes that were written.
    EXPECT_EQ (longName, "ABCDEFGHIJKLMNOP");

    // Ten two-byte characters: only whole ones, eight, fit into the sixteen bytes.
    std::fill (std::begin (field), std::end (field), (uint8_t) 0xAA);
    juce::String wide (
        juce::CharPointer_UTF8 ("\xc3\x84\xc3\x84\xc3\x84\xc3\x84\xc3\x84\xc3\x84\xc3\x84\xc3\x84\xc3\x84\xc3\x84"));
    nameToFixedChars (wide, field);
    // Eight whole two-byte characters use exactly sixteen bytes. None is split across the end of
    // the field.
    for (int i = 0; i < 16; i += 2)
        EXPECT_EQ (std::make_pair (field[i], field[i + 1]), std::make_pair ((uint8_t) 0xC3, (uint8_t) 0x84)) << i;
    EXPECT_EQ (field[16], 0);
    // Unlike the ASCII case, the string still holds all ten characters after the call.
    EXPECT_EQ (wide.length(), 10);
}
