#pragma once

#include <array>
#include <cstddef>
#include <juce_gui_basics/juce_gui_basics.h>

// The names the synthesizer gives its option values, as the panel's lists, the value texts and the
// controller-mapping page show them. Row i of a table names the value i unless its user says otherwise.

/** A read-only view of one name table; reading outside it gives an empty text. */
class NameTable
{
public:
    constexpr NameTable() noexcept = default;

    template <std::size_t numRows>
    constexpr NameTable (const std::array<const char*, numRows>& rows) noexcept :
        data (rows.data()), count ((int) numRows)
    {
    }

    constexpr int size() const noexcept { return count; }
    constexpr bool isEmpty() const noexcept { return count == 0; }
    constexpr bool contains (int row) const noexcept { return row >= 0 && row < count; }

    /** The row's text; "" for a row outside the table. */
    constexpr const char* operator[] (int row) const noexcept { return contains (row) ? data[row] : ""; }

private:
    const char* const* data = nullptr;
    int count = 0;
};

namespace ParameterVocabulary
{
template <std::size_t numRows> using Names = std::array<const char*, numRows>;

/** A table chosen by a number: a list id, a section or a sub-parameter code. */
struct KeyedTable
{
    int key;
    NameTable table;
};

/** The table of that key among the entries; an empty table when none has it. */
template <std::size_t numEntries>
constexpr NameTable findTable (const KeyedTable (&entries)[numEntries], int key) noexcept
{
    for (const auto& entry : entries)
        if (entry.key == key)
            return entry.table;
    return {};
}

inline constexpr Names<8> poleSourceNames{ "MIX", "POLE-1", "POLE-2", "POLE-4", "POLE-5", "POLE-6", "NOISE", "LPF2" };
inline constexpr Names<4> osc1HardSyncNames{ "S:OFF", "S:2", "S:3", "S:2+3" };
inline constexpr Names<4> osc2HardSyncNames{ "S:OFF", "S:1", "S:3", "S:1+3" };
inline constexpr Names<7> noteTrackNames{ "LST", "1", "2", "3", "HI", "MID", "LOW" };
inline constexpr Names<9> noteTrackNamesLong{ "LST", "1", "2", "3", "HI", "MID", "LOW", "INF", "ULT" };
inline constexpr Names<2> phaseModSourceNames{ "OSC1", "OSC2" };
inline constexpr Names<2> noiseColourNames{ "WHITE", "PINK" };
inline constexpr Names<2> mixerGainNames{ "NORMAL", "BOOST" };
inline constexpr Names<8> lpf1InputNames{ "MIX", "LPF2", "HPF", "NOISE", "PULS1", "SAW2", "TRI3", "SUB2" };
inline constexpr Names<3> lpf1ResonanceSourceNames{ "POLE-4", "POLE-6", "HPF" };
inline constexpr Names<7> lpf1OutputNames{ "BYPASS", "POLE-1", "POLE-2", "POLE-3", "POLE-4", "POLE-5", "POLE-6" };
inline constexpr Names<8> hpfInputNames{ "MIX", "POLE-1", "POLE-2", "POLE-4", "POLE-5", "POLE-6", "NOISE", "LPF2" };
inline constexpr Names<8> lpf2InputNames{ "MIX", "POLE-1", "POLE-2", "POLE-4", "POLE-5", "POLE-6", "NOISE", "HPF" };
inline constexpr Names<7> outputClipNames{ "DRY",           "SOFT CLIP",      "DRY+SOFT CLIP", "HARD CLIP",
                                           "DRY+HARD CLIP", "SOFT+HARD CLIP", "DRY+SOFT+HARD" };
inline constexpr Names<4> lfoNames{ "LFO1", "LFO2", "LFO3", "LFO4" };
inline constexpr Names<3> pitchTrackNames{ "off", "note track", "pitch track" };
inline constexpr Names<3> lfoTriggerNames{ "OFF", "FIRST", "ALL" };
inline constexpr Names<3> modSourceModeNames{ "OFF", "xEG", "xLFOx" };
// Row 0 is one space, not empty: the list shows it as an item of its own.
inline constexpr Names<8> egTriggerNames{ " ", "1", "2", "3", "EVERY", "HIGH", "MIDDLE", "LOW" };
inline constexpr Names<5> egChoiceNames{ "EG", "EG1", "EG2", "EG3", "EG4" };
inline constexpr Names<9> altModDestinationNames{ "1 LFOX LEVEL", "2 LFO FREQ",   "3 LFO LEVEL",
                                                  "4 EG TIME",    "5 EG ATTACK",  "6 EG DECAY",
                                                  "7 EG SUSTAIN", "8 EG RELEASE", "9 EG LEVEL" };
inline constexpr Names<6> patchSettingNames{ "port. mode",     "port. time/rate", "port. value",
                                             "track note-off", "pw sensitivity",  "lfo sync" };

/** Row 0 "off", then the divisions from the shortest, each dotted, plain and triplet. A tempo-synchronised
    LFO stores division n as the value -n. */
inline constexpr Names<34> tempoDivisionNames{ "off",  "1/32.", "1/32", "1/32t", "1/16.", "1/16", "1/16t",
                                               "1/8.", "1/8",   "1/8t", "1/4.",  "1/4",   "1/4t", "1/2.",
                                               "1/2",  "1/2t",  "1.",   "1",     "1t",    "2.",   "2",
                                               "2t",   "4.",    "4",    "4t",    "8.",    "8",    "8t",
                                               "16.",  "16",    "16t",  "32.",   "32",    "32t" };

/** The pages of a controller mapping, in the synthesizer's order for mappings (not the section order). */
inline constexpr Names<36> mappingPageNames{ "off",
                                             "global params",
                                             "master pitch",
                                             "osc-1:level",
                                             "osc-1:pitch",
                                             "osc-1:triangle",
                                             "osc-1:sawtooth",
                                             "osc-1:pulse mod.",
                                             "osc-1:pulse lev",
                                             "osc-2:phase mod",
                                             "osc-2:level",
                                             "osc-2:pitch",
                                             "osc-2:triangle",
                                             "osc-2:sawtooth",
                                             "osc-2:square",
                                             "osc-2:sub-osc",
                                             "osc-3:phase mod",
                                             "osc-3:level",
                                             "osc-3:pitch",
                                             "osc-3:triangle",
                                             "osc-3:sawtooth",
                                             "osc-3:pulse mod.",
                                             "osc-3:pulse lev",
                                             "mixer:noise",
                                             "mixer:level",
                                             "mixer:fb/ext",
                                             "lpf1:frequency",
                                             "lpf1:resonance",
                                             "lpf1:output",
                                             "lpf2:frequency",
                                             "lpf2:resonance",
                                             "lpf2:output",
                                             "hpf:frequency",
                                             "hpf:output",
                                             "output",
                                             "patch settings" };

/** The LFO waveforms in the synthesizer's order; "PULSE2" stands twice, so every later row keeps its
    index. A patch holds only the waveforms up to lastPatchWaveform. */
inline constexpr Names<55> lfoWaveformNames{
    "SIN",    "SIN-90", "TRI",    "TRI-90", "SQUARE", "PULSE1", "PULSE2", "PULSE2", "RAMP",   "RAMP90", "RMPHLD",
    "3-STEP", "4-STEP", "S+H",    "NOISE",  "RANTRI", "PLSE1R", "PLSE2R", "PLSE3R", "RMPH-R", "BOUNCE", "BOING",
    "RETARD", "SINDEC", "SININV", "BURST",  "BURST2", "SIN+2",  "SIN+3",  "SINTRI", "TRI/2",  "BEAT",   "BEAT2",
    "CHROM",  "MAJOR",  "MINOR",  "AUG",    "DIM",    "DIM7",   "2DIM7",  "MIN7",   "MINMAJ", "DOM7",   "MAJ7",
    "AUG7",   "AMAJ7",  "SEQ1",   "SEQ2",   "SEQ3",   "SEQ4",   "S+H SL", "CUST1",  "CUST2",  "CUST3",  "CUST4"
};
inline constexpr int lastPatchWaveform = 49;

/** The destinations of the mapping page "global params": six per LFO 1..4, then nine per EG 1..4. */
inline constexpr Names<60> globalParamNames{
    "lfo1 waveform",  "lfo1 frequency", "lfo1 tempo",   "lfo1 single-shot", "lfo1 sync/reset", "lfo1 pitch track",
    "lfo2 waveform",  "lfo2 frequency", "lfo2 tempo",   "lfo2 single-shot", "lfo2 sync/reset", "lfo2 pitch track",
    "lfo3 waveform",  "lfo3 frequency", "lfo3 tempo",   "lfo3 single-shot", "lfo3 sync/reset", "lfo3 pitch track",
    "lfo4 waveform",  "lfo4 frequency", "lfo4 tempo",   "lfo4 single-shot", "lfo4 sync/reset", "lfo4 pitch track",
    "eg1 delay",      "eg1 attack",     "eg1 decay",    "eg1 sustain",      "eg1 release",     "eg1 keytrack",
    "eg1 reset/loop", "eg1 shape",      "eg1 response", "eg2 delay",        "eg2 attack",      "eg2 decay",
    "eg2 sustain",    "eg2 release",    "eg2 keytrack", "eg2 reset/loop",   "eg2 shape",       "eg2 response",
    "eg3 delay",      "eg3 attack",     "eg3 decay",    "eg3 sustain",      "eg3 release",     "eg3 keytrack",
    "eg3 reset/loop", "eg3 shape",      "eg3 response", "eg4 delay",        "eg4 attack",      "eg4 decay",
    "eg4 sustain",    "eg4 release",    "eg4 keytrack", "eg4 reset/loop",   "eg4 shape",       "eg4 response"
};

/** The destinations of every parameter page. Row 7 spells out "velocity", rows 8 to 10 shorten it. */
inline constexpr Names<49> pageParamNames{
    "offset",        "page option 1",  "page option 2",   "note depth",      "note 2nd dest",  "note 2nd depth",
    "note response", "velocity depth", "vel. 2nd dest",   "vel. 2nd depth",  "vel. response",  "m1 depth",
    "m1 2nd dest",   "m1 2nd depth",   "m1 response",     "m2 depth",        "m2 2nd dest",    "m2 2nd depth",
    "m2 response",   "m3 depth",       "m3 2nd dest",     "m3 2nd depth",    "m3 response",    "m4 depth",
    "m4 2nd dest",   "m4 2nd depth",   "m4 response",     "lfox choice",     "lfox depth",     "lfo waveform",
    "lfo frequency", "lfo depth",      "lfo output mode", "lfo single-shot", "lfo sync/reset", "lfo pitch track",
    "lfo fmod lfox", "lfo fmod eg",    "eg delay",        "eg attack",       "eg decay",       "eg sustain",
    "eg release",    "eg depth",       "eg choice",       "eg keytrack",     "eg reset/loop",  "eg shape",
    "eg response"
};

/** The numbers by which the panel asks for a list. */
namespace ListId
{
inline constexpr int noteTrackLong = 0;
inline constexpr int osc1HardSync = 1;
inline constexpr int osc2HardSync = 2;
inline constexpr int noiseColour = 3;
inline constexpr int mixerGain = 4;
inline constexpr int lpf1Input = 5;
inline constexpr int lpf1ResonanceSource = 6;
inline constexpr int lpf1Output = 7;
inline constexpr int hpfInput = 8;
inline constexpr int lpf2Input = 9;
inline constexpr int outputClip = 10;
inline constexpr int tempoDivision = 20;
inline constexpr int lfo = 21;
inline constexpr int pitchTrack = 22;
inline constexpr int lfoTrigger = 23;
inline constexpr int modSourceMode = 24;
inline constexpr int egTrigger = 25;
inline constexpr int egChoice = 26;
inline constexpr int altModDestination = 30;
inline constexpr int lfoWaveform = 31;
inline constexpr int noteTrack = 100;
} // namespace ListId

/** The table a list id selects; an empty table for any id that names none. */
NameTable tableForListId (int listId) noexcept;
} // namespace ParameterVocabulary

/** Appends the rows of the list's table to the combo box as items with ids row + 1 (an empty row would
    be skipped; the box is not cleared first). An id that names no table adds nothing. */
void fillComboFromTable (juce::ComboBox& comboBox, int listId);

enum class LetterCase
{
    asWritten,
    upper
};

/** Appends the table's rows as fillComboFromTable does, in upper case if asked. */
void appendNamesToCombo (juce::ComboBox& comboBox, NameTable table, LetterCase letterCase = LetterCase::asWritten);
