/*
 * Describes one parameter of a patch by its section, sub-parameter code and value, and turns it
 * into two things: wire bytes and display text. setup derives limits, default and coarse step from
 * section, code and slot, then stores the value so the bytes match it at once. The attach calls
 * bind a slider, list or button; their own ranges replace setup's. setValue clamps the value,
 * shows it in the bound widget and stores it. For display, the section picks one of two format
 * tables, the code picks a format, and text helpers apply the panel's scaling.
 */
#include "ParameterDescriptor.h"

#include "ParameterChange.h"
#include "ParameterVocabulary.h"
#include "ResponseCurves.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
namespace Vocabulary = ParameterVocabulary;

// Limit of the signed ranges: amounts run -4095..4095 and percentages are taken of 4095.
constexpr int32_t signedLimit = 4095;
// Pitch main values are stored raw, 0..12000 with 6000 at the middle, one step per cent.
constexpr int32_t pitchMaximum = 12000;
constexpr int32_t pitchCentre = 6000;
constexpr int32_t timeCodeDefault = 4095;
constexpr int32_t shapeLimit = 64;
// Coarse steps per control: 100 on the controls isPitchControl names, 75 elsewhere, and 1 for
// option codes on a page.
constexpr int32_t defaultStep = 75;
constexpr int32_t pitchStep = 100;
// The clock-division list of the LFO rate control goes down to -33; each negative value is one
// division.
constexpr int32_t clockDivisions = 33;

constexpr bool isPitchControl (int controlId) noexcept
{
    return controlId == 3 || controlId == 10 || controlId == 17;
}

// Codes whose values run from -4095 instead of 0: amounts, depths and alternate-destination amounts.
constexpr std::array<int, 15> bipolarCodes{ 5, 20, 26, 30, 31, 35, 36, 40, 41, 45, 46, 50, 51, 55, 56 };

//==============================================================================
// Option names

struct OptionChoice
{
    NameTable table;
    int64_t row = 0;
    const char* fallback = "";
};

// The option lists of the parameter pages, by section.
constexpr Vocabulary::KeyedTable pageOptionTables[] = {
    { 3, Vocabulary::osc1HardSyncNames },
    { 10, Vocabulary::osc2HardSyncNames },
    { 15, Vocabulary::phaseModSourceNames },
    { 22, Vocabulary::noiseColourNames },
    { 23, Vocabulary::mixerGainNames },
    { 24, Vocabulary::lpf1InputNames },
    { 25, Vocabulary::lpf1ResonanceSourceNames },
    { 26, Vocabulary::lpf1OutputNames },
    { 27, Vocabulary::hpfInputNames },
    { 28, Vocabulary::poleSourceNames },
    { 31, Vocabulary::lpf2InputNames },
    { 35, Vocabulary::outputClipNames },
};

// Codes that name the same kind of option on every page.
constexpr Vocabulary::KeyedTable pageCodeTables[] = {
    { 72, Vocabulary::egTriggerNames },          { 80, Vocabulary::lfoNames },
    { 85, Vocabulary::lfoWaveformNames },        { 86, Vocabulary::lfoTriggerNames },
    { 88, Vocabulary::modSourceModeNames },      { 89, Vocabulary::pitchTrackNames },
    { 90, Vocabulary::altModDestinationNames },  { 95, Vocabulary::altModDestinationNames },
    { 100, Vocabulary::altModDestinationNames }, { 105, Vocabulary::altModDestinationNames },
    { 110, Vocabulary::altModDestinationNames }, { 115, Vocabulary::altModDestinationNames },
};

// Picks the name list, row and fallback name for an option value. Codes and rows are chosen
// differently for the global section than for pages; optionTextFor then reads the row or falls
// back.
OptionChoice chooseOption (int32_t section, int32_t code, int32_t value) noexcept
{
    OptionChoice choice;
    choice.row = value;

    // On a page, the EG choice code is matched first, then codes with a list shared by all pages,
    // then the first option code by section, then note tracking on pitch sections.
    if (section != ParameterDescriptor::globalSection)
    {
        if (code == ParameterDescriptor::egChoiceCode)
        {
            // The page's own EG is any value past the four global ones, and -1.
            if (value >= 0 && value <= 3)
                choice.fallback = Vocabulary::egChoiceNames[(size_t) value + 1];
            else if (value >= -1)
                choice.fallback = Vocabulary::egChoiceNames[0];
            // Any value below -1 leaves no fallback, so optionTextFor shows the plain number.
            return choice;
        }

        choice.table = Vocabulary::findTable (pageCodeTables, code);
        if (! choice.table.isEmpty())
            return choice;

        if (code == ParameterDescriptor::firstOptionCode)
            choice.table = Vocabulary::findTable (pageOptionTables, section);
        else if (code == ParameterDescriptor::noteTrackingCode && ParameterSections::isPitchSection (section))
            choice.table = Vocabulary::noteTrackNames;
        return choice;
    }

    // Global codes come in runs of four, one per LFO or EG, so each run shares one list.
    if (code >= 4 && code <= 7)
    {
        // A clock-synchronised LFO stores its division negated.
        choice.table = Vocabulary::tempoDivisionNames;
        // For example, a stored -5 reads row 5 of the divisions, while a rate of 0 or above gives
        // a negative row, which reads as empty text.
        choice.row = -(int64_t) value;
    }
    else if (code >= 80 && code <= 83)
        choice.table = Vocabulary::lfoWaveformNames;
    else if (code >= 84 && code <= 87)
        choice.table = Vocabulary::pitchTrackNames;
    else if (code >= 96 && code <= 99)
        choice.table = Vocabulary::egTriggerNames;
    return choice;
}

//==============================================================================
// Value texts

enum class Format : uint8_t
{
    number,
    option,
    mainValue,
    amount,
    percentSigned,
    percent,
    linearTime,
    curvedTime,
    lfoFrequency,
    curveShape
};

// Codes are 7-bit, so a table covers 0..127; a code left unmarked value-initialises to
// Format::number.
constexpr int numCodes = 128;
using FormatTable = std::array<Format, numCodes>;

constexpr void mark (FormatTable& t, std::initializer_list<int> codes, Format f)
{
    for (const int c : codes)
        t[(size_t) c] = f;
}

constexpr void markRange (FormatTable& t, int first, int last, Format f)
{
    for (int c = first; c <= last; ++c)
        t[(size_t) c] = f;
}

// Parameter pages and the global section number their sub-parameters apart.
constexpr FormatTable makeBlockFormats()
{
    FormatTable t{};
    mark (t, { 1 }, Format::mainValue);
    mark (t, { 5, 20, 26, 30, 35, 40, 45, 50, 55 }, Format::amount);
    mark (t, { 31, 36, 41, 46, 51, 56 }, Format::percentSigned);
    mark (t, { 13 }, Format::percent);
    mark (t, { 10 }, Format::linearTime);
    mark (t, { 11, 12, 14 }, Format::curvedTime);
    mark (t, { 25 }, Format::lfoFrequency);
    mark (t, { 64, 65, 70, 71, 80, 85, 86, 88, 89, 90, 95, 100, 105, 110, 115 }, Format::option);
    mark (t, { 76 }, Format::curveShape);
    return t;
}

constexpr FormatTable makeGlobalFormats()
{
    FormatTable t{};
    markRange (t, 4, 7, Format::lfoFrequency);
    markRange (t, 12, 15, Format::linearTime);
    markRange (t, 20, 23, Format::curvedTime);
    markRange (t, 28, 31, Format::curvedTime);
    markRange (t, 44, 47, Format::curvedTime);
    markRange (t, 36, 39, Format::percent);
    mark (t, { 92, 93 }, Format::percent);
    markRange (t, 72, 75, Format::option);
    markRange (t, 80, 91, Format::option);
    markRange (t, 104, 107, Format::option);
    markRange (t, 114, 117, Format::curveShape);
    return t;
}

constexpr FormatTable blockFormats = makeBlockFormats();
constexpr FormatTable globalFormats = makeGlobalFormats();

// A section of 1 or more reads the page table, any other section the global table. A code outside
// 0..127 is shown as a plain number.
Format formatFor (int32_t section, int32_t code) noexcept
{
    if (code < 0 || code >= numCodes)
        return Format::number;
    return section >= 1 ? blockFormats[(size_t) code] : globalFormats[(size_t) code];
}

enum class PageKind
{
    none,
    masterPitch,
    oscillatorPitch,
    filter
};

// Section 1 is tested before isPitchSection so the master page keeps its own rules for the main
// value.
PageKind pageKindOf (int32_t section) noexcept
{
    if (section == 1)
        return PageKind::masterPitch;
    if (ParameterSections::isPitchSection (section))
        return PageKind::oscillatorPitch;
    if (section == 24 || section == 27 || section == 31)
        return PageKind::filter;
    return PageKind::none;
}

/** The value at which a filter stands at 110 Hz: LPF1's is higher than the other two's. */
constexpr int filterReferenceValue (int32_t section) noexcept
{
    return section == 24 ? 700 : 500;
}

constexpr int64_t filterDisplayLimit = 24000;
constexpr int32_t stepsPerOctave = 333;

juce::String withSign (bool plus, const juce::String& text)
{
    return plus ? "+" + text : text;
}

juce::String percentText (int32_t value, bool plusAllowed)
{
    // Truncates toward zero, e.g. 2048 gives 204800 / 4095 = 50, so "+50 %" when a plus is
    // allowed.
    const int64_t p = (int64_t) value * 100 / 4095;
    return withSign (plusAllowed && p > 0, juce::String (p) + " %");
}

juce::String centsText (int64_t cents)
{
    // Up to 99 cents is shown in cents, beyond that in semitones, e.g. 150 gives "+1.50
    // semi-tones".
    if (cents >= -99 && cents <= 99)
        return withSign (cents > 0, juce::String (cents) + " cents");
    return withSign (cents > 0, juce::String ((float) cents / 100.0f, 2) + " semi-tones");
}

juce::String filterFrequencyText (int32_t section, int32_t value)
{
    // Values above 4095 are out of the filter's range and show "?".
    if (value > signedLimit)
        return "?";

    // Single precision in this order of operations: the texts at the octave points depend on it.
    const float k = 0.6931472f / (float) stepsPerOctave;
    const float rising = std::exp ((float) value * k);
    const float reference = std::exp (k * (float) filterReferenceValue (section));
    // Each 333 steps doubles the frequency: 110 Hz at the reference value, 220 Hz at 333 steps
    // above it.
    const float hz = rising * 110.0f / reference;
    const auto f = std::min ((int64_t) hz, filterDisplayLimit);

    // Digits are cut rather than rounded, e.g. 12345 Hz shows "12.3 kHz" and 1234 Hz shows "1.23
    // kHz". Values cap at 24000 Hz.
    if (f > 10000)
        return juce::String ((float) (f / 100) / 10.0f, 1) + " kHz";
    if (f > 1000)
        return juce::String ((float) (f / 10) / 100.0f, 2) + " kHz";
    return juce::String (f) + " Hz";
}

juce::String octaveText (int32_t value)
{
    // Hundredths of an octave, e.g. 666 gives 200 and "+2.00 octave". From 1000 hundredths one
    // decimal is kept: 4095 gives 1229 and "+12.2 octave".
    const int64_t o = (int64_t) value * 100 / stepsPerOctave;
    const auto number =
        (o >= -999 && o <= 999) ? juce::String ((float) o / 100.0f, 2) : juce::String ((float) (o / 10) / 10.0f, 1);
    return withSign (o > 0, number + " octave");
}

juce::String levelText (Format format, int32_t section, int32_t value)
{
    // Amounts and signed percentages get a plus when positive; plain percentages never do.
    const bool plusAllowed = format == Format::amount || format == Format::percentSigned;
    const bool percentage = format == Format::percent || format == Format::percentSigned;

    switch (pageKindOf (section))
    {
        case PageKind::oscillatorPitch:
            // Only an oscillator page's main value is counted from the middle: 6150 reads "+1.50
            // semi-tones". Its other formats take the master pitch rules below.
            if (format == Format::mainValue)
                return centsText ((int64_t) value - pitchCentre); // 6000 cents either side of the middle
            [[fallthrough]];
        case PageKind::masterPitch:
            if (percentage)
                return percentText (value, plusAllowed);
            // 75 steps are one semitone here, e.g. 75 gives 100 cents and "+1.00 semi-tones".
            return centsText ((int64_t) value * 100 / 75);

        case PageKind::filter:
            if (format == Format::mainValue)
                return filterFrequencyText (section, value);
            if (format == Format::amount)
                return octaveText (value);
            // Any other filter format is a percentage that always shows a plus sign when positive.
            return percentText (value, true);

        case PageKind::none:
            break;
    }
    return percentText (value, plusAllowed);
}

juce::String curvedTimeText (int32_t value)
{
    // The longest values give codes below 1, which would divide by zero.
    const int64_t code = std::max (expCurve (value), (int64_t) 1);
    // The time text is 31207600 divided by the curve's code, so longer values give larger codes'
    // inverse.
    return formatDuration (31207600u / (uint32_t) code);
}

juce::String linearTimeText (int32_t value)
{
    // Unsigned 32-bit on purpose: the synthesizer's own arithmetic.
    return formatDuration ((uint32_t) value * 100000u / 1680u);
}

juce::String lfoFrequencyText (int32_t value)
{
    // Every branch computes g * 210000 / 2^17 in milliHertz. The larger branches drop low bits of
    // g before multiplying to keep the product in 32 bits. For example, g = 1000 gives 840000000
    // >> 19 = 1602, shown as "1.60 Hz".
    const auto g = (uint32_t) lfoFrequencyCurve (value);
    uint32_t milliHertz = 0;
    if (g < 4096)
        milliHertz = (g * 840000u) >> 19;
    else if (g < 65536)
        milliHertz = ((g >> 2) * 210000u) >> 15;
    else
        milliHertz = ((g >> 8) * 210000u) >> 9;

    // Fewer decimals as the rate grows: above 100 Hz whole hertz, above 10 Hz one decimal, above 1
    // Hz two, below that three.
    if (milliHertz > 100000)
        return juce::String (milliHertz / 1000) + " Hz";
    if (milliHertz > 10000)
        return juce::String ((float) (milliHertz / 100) / 10.0f, 1) + " Hz";
    if (milliHertz > 1000)
        return juce::String ((float) (milliHertz / 10) / 100.0f, 2) + " Hz";
    return juce::String ((float) milliHertz / 1000.0f, 3) + " Hz";
}

juce::String curveShapeText (int32_t value)
{
    // Thresholds split -64..64 into five bands, e.g. 20 reads "20 LOG" and -40 reads "-40 EXP-F".
    const char* name = value >= 40    ? " LOG-F"
                       : value >= 15  ? " LOG"
                       : value >= -14 ? " LINEAR"
                       : value >= -38 ? " EXP"
                                      : " EXP-F";
    return juce::String (value) + name;
}
} // namespace

//==============================================================================
ParameterDescriptor::ParameterDescriptor (int slot) noexcept : slotIndex (slot) {}

// Must run before the attach calls. Those overwrite the range setup chooses: a button takes 0..4,
// a list takes its last enabled row.
void ParameterDescriptor::setup (int newControlId, int newSection, int newSubParameter, const juce::String& newName)
{
    name = newName;
    controlId = newControlId;
    section = newSection;
    subParameter = newSubParameter;

    // Pitch sections' main values skip the wire offset (raw) so their 0..12000 range maps to the
    // bytes directly. The master page's main value instead becomes signed.
    if (subParameter == mainValueCode)
    {
        if (ParameterSections::isPitchSection (section))
        {
            maxValue = pitchMaximum;
            raw = true;
            defaultValue = pitchCentre;
        }
        else if (section == 1)
            minValue = -signedLimit;
    }

    // Only the first list slot gets a minimum here. The clock-division list of the LFO rate
    // control may go to -33, and every other first list starts at 0.
    if (slotIndex == slotFirstCombo)
        minValue = controlId == lfoxFrequencyControl ? -clockDivisions : 0;

    // Checked in this order: time codes only change the default, and shape and codes 92/93 set
    // both ends. Only codes not matched above are looked up as bipolar.
    if (subParameter >= 11 && subParameter <= 14)
        defaultValue = timeCodeDefault;
    else if (subParameter == 76)
    {
        maxValue = shapeLimit;
        minValue = -shapeLimit;
        defaultValue = 0;
    }
    else if (subParameter == 92 || subParameter == 93)
    {
        maxValue = signedLimit;
        defaultValue = 0;
        minValue = -signedLimit;
    }
    else if (std::find (bipolarCodes.begin(), bipolarCodes.end(), subParameter) != bipolarCodes.end())
        minValue = -signedLimit;

    // A page's option codes step by one item at a time whatever the control.
    coarseStep = isPitchControl (controlId) ? pitchStep : defaultStep;
    if (section > 0 && subParameter >= firstOptionCode)
        coarseStep = 1;

    // From here on the data bytes are those of the value, also before anything sets it.
    store (value);
}

void ParameterDescriptor::attachButton (juce::Button& b)
{
    button = &b;
    maxValue = 4;
    minValue = 0;
}

void ParameterDescriptor::attachComboBox (juce::ComboBox& c)
{
    comboBox = &c;
    coarseStep = 1;

    // Items the user may not choose (a list can name more than a patch holds) end the range early.
    int last = c.getNumItems() - 1;
    // For example, five items with the last two disabled give a maximum of 2. The loop stops at
    // row 0, and an empty list leaves -1.
    while (last > 0 && ! c.isItemEnabled (c.getItemId (last)))
        --last;
    maxValue = last;
}

void ParameterDescriptor::attachSlider (juce::Slider& s)
{
    slider = &s;
}

bool ParameterDescriptor::isClockDivisionList() const noexcept
{
    return controlId == lfoxFrequencyControl && slotIndex == slotFirstCombo;
}

bool ParameterDescriptor::isEgChoiceList() const noexcept
{
    return subParameter == egChoiceCode;
}

void ParameterDescriptor::setValue (int32_t newValue)
{
    // The clock-division and EG lists are skipped here because they map out-of-range values to
    // rows of their own in showInWidget.
    if (comboBox != nullptr && ! isClockDivisionList() && ! isEgChoiceList() &&
        (newValue < minValue || newValue > maxValue))
    {
        // A received patch can hold values its list has no item for: show the number, choose nothing.
        comboBox->setText (juce::String (newValue), juce::dontSendNotification);
        store (newValue);
        return;
    }

    // The widget is given the requested value too, so the rate knob can be enabled by its sign
    // before clamping.
    int32_t limited = std::clamp (newValue, minValue, maxValue);
    if (isEgChoiceList() && (newValue < 0 || newValue > 3))
        limited = std::clamp (pageOwnEgChoice, minValue, maxValue); // every other value means the page's own EG
    showInWidget (newValue, limited);
    store (limited);
}

// Clamps and encodes only. No widget is touched and no list gets the special handling setValue
// gives it.
void ParameterDescriptor::setValueQuietly (int32_t newValue) noexcept
{
    store (std::clamp (newValue, minValue, maxValue));
}

void ParameterDescriptor::showInWidget (int32_t requested, int32_t limited)
{
    // One widget is updated, in this order of preference: slider, then list, then button.
    if (slider != nullptr)
    {
        // A clock division given to the rate knob means the knob has no say.
        if (controlId == lfoxFrequencyControl)
            slider->setEnabled (requested >= 0);
        slider->setValue (limited, juce::dontSendNotification);
    }
    else if (comboBox != nullptr)
    {
        const int lastRow = comboBox->getNumItems() - 1;
        int row = 0;
        // A clock division picks its row from the negated value: -5 gives row 5. Any rate of 0 or
        // more shows row 0, and the row is capped at the list's last item.
        if (isClockDivisionList())
            row = limited >= 0 ? 0 : std::min (-limited, lastRow);
        else if (isEgChoiceList())
            row = (limited >= 0 && limited <= 3) ? limited + 1 : 0; // the patch's encoding: 0..3 EG1..EG4
        else
            row = std::min (std::max (limited, 0), lastRow);
        // List ids are the rows plus one, since JUCE reserves id 0 for no selection.
        comboBox->setSelectedId (row + 1, juce::dontSendNotification);
    }
    else if (button != nullptr)
        button->setToggleState (limited > 0, juce::dontSendNotification);
}

void ParameterDescriptor::store (int32_t newValue) noexcept
{
    value = newValue;
    // Splits the wire value into two 7-bit bytes, e.g. raw 6000 gives 46 and 112 (46 * 128 + 112).
    const int64_t wire = raw ? (int64_t) newValue : (int64_t) newValue + rawOffset;
    const int64_t msb = wire / 128;
    const int64_t lsb = wire % 128;
    // A negative wire value leaves lsb negative, since C++ truncates toward zero. A value of 16384
    // or more gives msb above 127. Either case marks the value unsendable, while the bytes keep
    // only their low 8 bits.
    sendableValue = msb >= 0 && msb <= 127 && lsb >= 0 && lsb <= 127;
    valueMsb = (uint8_t) (msb & 0xFF);
    valueLsb = (uint8_t) (lsb & 0xFF);
}

void ParameterDescriptor::getMessageBytes (uint8_t* fourBytes) const noexcept
{
    // Section and code keep their low 8 bits only. hasSendableMessage tells whether all four bytes
    // are valid 7-bit data.
    fourBytes[0] = (uint8_t) (section & 0xFF);
    fourBytes[1] = (uint8_t) (subParameter & 0xFF);
    fourBytes[2] = valueMsb;
    fourBytes[3] = valueLsb;
}

bool ParameterDescriptor::hasSendableMessage() const noexcept
{
    return sendableValue && section >= 0 && section <= 127 && subParameter >= 0 && subParameter <= 127;
}

//==============================================================================
juce::String ParameterDescriptor::getOptionText() const
{
    return optionTextFor (section, subParameter, value, comboBox);
}

juce::String ParameterDescriptor::getValueText() const
{
    return valueTextFor (section, subParameter, value, comboBox);
}

juce::String ParameterDescriptor::optionTextFor (int32_t s, int32_t code, int32_t v, const juce::ComboBox* list)
{
    if (list != nullptr)
        return list->getText();

    const auto choice = chooseOption (s, code, v);
    // A row past the table's end is not read. It falls through to the fallback name or the plain
    // number.
    if (! choice.table.isEmpty() && choice.row >= 0 && choice.row < choice.table.size())
        return choice.table[(int) choice.row];
    // A negative row in a named list gives empty text, e.g. a global LFO rate that is not a clock
    // division.
    if (! choice.table.isEmpty() && choice.row < 0)
        return {};
    if (*choice.fallback != 0)
        return choice.fallback;
    return juce::String (choice.row);
}

juce::String ParameterDescriptor::valueTextFor (int32_t s, int32_t code, int32_t v, const juce::ComboBox* list)
{
    const auto format = formatFor (s, code);
    switch (format)
    {
        case Format::number:
            return juce::String (v);
        case Format::option:
            return optionTextFor (s, code, v, list);
        case Format::curvedTime:
            return curvedTimeText (v);
        case Format::linearTime:
            return linearTimeText (v);
        case Format::lfoFrequency:
            // Negative LFO rates are clock divisions and read as the division's name, not a
            // frequency.
            return v < 0 ? optionTextFor (s, code, v, list) : lfoFrequencyText (v);
        case Format::curveShape:
            return curveShapeText (v);
        case Format::mainValue:
        case Format::amount:
        case Format::percentSigned:
        case Format::percent:
            return levelText (format, s, v);
    }
    // Reached only if a format value outside the enum ever arrives.
    return "?";
}

//==============================================================================
void nameToFixedChars (juce::String& name, uint8_t* destination)
{
    constexpr int fieldLength = 16;
    // The caller's string is truncated to the 16-character field. The field is filled with spaces
    // first so a shorter name ends in spaces.
    name = name.substring (0, fieldLength);
    std::fill (destination, destination + fieldLength, (uint8_t) ' ');
    name.copyToUTF8 (reinterpret_cast<char*> (destination), (size_t) fieldLength + 1);
}
