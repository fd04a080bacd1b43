/*
 * Checks the parameter name tables against their exact rows, the lists that fillComboFromTable
 * builds from a list id, and the text that ParameterDescriptor::optionTextFor gives for a section,
 * code and value. Tables are read through NameTable, whose indexing returns an empty text for any
 * row outside the table, so the helpers can copy a table row by row. A list id with a table fills
 * the box with that table's rows, using ids from 1, and any other id leaves the box empty. When no
 * table covers a value, optionTextFor falls back to the value's number or to an empty text.
 */
#include "ParameterVocabulary.h"
#include "ParameterDescriptor.h"

#include <gtest/gtest.h>

// The option names of the synthesizer's parameters: every table to the byte, the lists the panel fills from
// them, and the name of a value with no list.

namespace
{
namespace V = ParameterVocabulary;

// Copies every row into strings so that a whole table compares in one EXPECT_EQ, and a mismatch
// prints both lists.
std::vector<std::string> rowsOf (NameTable table)
{
    std::vector<std::string> rows;
    for (int i = 0; i < table.size(); ++i)
        rows.emplace_back (table[i]);
    return rows;
}

// Collects each item's id and text in box order, so rows repeated by a second fill still show up.
std::vector<std::pair<int, juce::String>> itemsOf (const juce::ComboBox& box)
{
    std::vector<std::pair<int, juce::String>> items;
    for (int i = 0; i < box.getNumItems(); ++i)
        items.emplace_back (box.getItemId (i), box.getItemText (i));
    return items;
}
} // namespace

TEST (ParameterVocabulary, ShortTablesHoldExactlyTheirRows)
{
    using Rows = std::vector<std::string>;
    // Each case pairs a table with its full expected contents. The first expected row labels a
    // failure.
    const struct
    {
        NameTable table;
        Rows rows;
    } cases[] = {
        { V::poleSourceNames, { "MIX", "POLE-1", "POLE-2", "POLE-4", "POLE-5", "POLE-6", "NOISE", "LPF2" } },
        { V::osc1HardSyncNames, { "S:OFF", "S:2", "S:3", "S:2+3" } },
        { V::osc2HardSyncNames, { "S:OFF", "S:1", "S:3", "S:1+3" } },
        { V::noteTrackNames, { "LST", "1", "2", "3", "HI", "MID", "LOW" } },
        { V::noteTrackNamesLong, { "LST", "1", "2", "3", "HI", "MID", "LOW", "INF", "ULT" } },
        { V::phaseModSourceNames, { "OSC1", "OSC2" } },
        { V::noiseColourNames, { "WHITE", "PINK" } },
        { V::mixerGainNames, { "NORMAL", "BOOST" } },
        { V::lpf1InputNames, { "MIX", "LPF2", "HPF", "NOISE", "PULS1", "SAW2", "TRI3", "SUB2" } },
        { V::lpf1ResonanceSourceNames, { "POLE-4", "POLE-6", "HPF" } },
        { V::lpf1OutputNames, { "BYPASS", "POLE-1", "POLE-2", "POLE-3", "POLE-4", "POLE-5", "POLE-6" } },
        { V::hpfInputNames, { "MIX", "POLE-1", "POLE-2", "POLE-4", "POLE-5", "POLE-6", "NOISE", "LPF2" } },
        { V::lpf2InputNames, { "MIX", "POLE-1", "POLE-2", "POLE-4", "POLE-5", "POLE-6", "NOISE", "HPF" } },
        { V::outputClipNames,
          { "DRY", "SOFT CLIP", "DRY+SOFT CLIP", "HARD CLIP", "DRY+HARD CLIP", "SOFT+HARD CLIP", "DRY+SOFT+HARD" } },
        { V::lfoNames, { "LFO1", "LFO2", "LFO3", "LFO4" } },
        { V::pitchTrackNames, { "off", "note track", "pitch track" } },
        { V::lfoTriggerNames, { "OFF", "FIRST", "ALL" } },
        { V::modSourceModeNames, { "OFF", "xEG", "xLFOx" } },
        { V::egTriggerNames, { " ", "1", "2", "3", "EVERY", "HIGH", "MIDDLE", "LOW" } },
        { V::egChoiceNames, { "EG", "EG1", "EG2", "EG3", "EG4" } },
        { V::altModDestinationNames,
          { "1 LFOX LEVEL", "2 LFO FREQ", "3 LFO LEVEL", "4 EG TIME", "5 EG ATTACK", "6 EG DECAY", "7 EG SUSTAIN",
            "8 EG RELEASE", "9 EG LEVEL" } },
        { V::patchSettingNames,
          { "port. mode", "port. time/rate", "port. value", "track note-off", "pw sensitivity", "lfo sync" } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (rowsOf (c.table), c.rows) << c.rows.front();
}

TEST (ParameterVocabulary, LongTablesFollowTheirPatternRowByRow)
{
    // Tempo divisions: "off", then for each length from 1/32 to 32 the dotted, plain and triplet form.
    std::vector<std::string> tempo{ "off" };
    for (const char* length : { "1/32", "1/16", "1/8", "1/4", "1/2", "1", "2", "4", "8", "16", "32" })
        for (const char* suffix : { ".", "", "t" })
            tempo.push_back (std::string (length) + suffix);
    EXPECT_EQ (rowsOf (V::tempoDivisionNames), tempo);

    // Global parameters are six LFO settings for each of four LFOs, then nine EG settings for each
    // of four EGs: 24 + 36 = 60 rows.
    std::vector<std::string> global;
    for (int lfo = 1; lfo <= 4; ++lfo)
        for (const char* what : { "waveform", "frequency", "tempo", "single-shot", "sync/reset", "pitch track" })
            global.push_back ("lfo" + std::to_string (lfo) + " " + what);
    for (int eg = 1; eg <= 4; ++eg)
        for (const char* what :
             { "delay", "attack", "decay", "sustain", "release", "keytrack", "reset/loop", "shape", "response" })
            global.push_back ("eg" + std::to_string (eg) + " " + what);
    EXPECT_EQ (rowsOf (V::globalParamNames), global);

    // Page parameters are three fixed rows, then four rows for each of six sources, then 22 LFO
    // and EG rows: 3 + 24 + 22 = 49. The depth row uses the source's full word, and the other
    // three use the short word.
    std::vector<std::string> page{ "offset", "page option 1", "page option 2" };
    const std::pair<const char*, const char*> sources[] = {
        { "note", "note" }, { "velocity", "vel." }, { "m1", "m1" }, { "m2", "m2" }, { "m3", "m3" }, { "m4", "m4" }
    };
    for (const auto& [word, shortWord] : sources)
        for (const auto& [useShort, what] : { std::pair<bool, const char*>{ false, " depth" },
                                              { true, " 2nd dest" },
                                              { true, " 2nd depth" },
                                              { true, " response" } })
            page.push_back (std::string (useShort ? shortWord : word) + what);
    for (const char* what :
         { "lfox choice",     "lfox depth",     "lfo waveform",    "lfo frequency", "lfo depth",   "lfo output mode",
           "lfo single-shot", "lfo sync/reset", "lfo pitch track", "lfo fmod lfox", "lfo fmod eg", "eg delay",
           "eg attack",       "eg decay",       "eg sustain",      "eg release",    "eg depth",    "eg choice",
           "eg keytrack",     "eg reset/loop",  "eg shape",        "eg response" })
        page.push_back (what);
    EXPECT_EQ (rowsOf (V::pageParamNames), page);
    // Row 7 is the first row of the second source, which is the first place where the two words
    // differ: "velocity" for the depth, "vel." after it.
    EXPECT_EQ (std::string (V::pageParamNames[7]), "velocity depth");
    EXPECT_EQ (std::string (V::pageParamNames[8]), "vel. 2nd dest");
}

TEST (ParameterVocabulary, WaveformAndMappingPageTablesAreWhole)
{
    // Only sampled rows are compared, so the exact size guards the rest. Rows 6 and 7 both read
    // PULSE2, so a repeated name is expected here.
    ASSERT_EQ (V::lfoWaveformNames.size(), 55u);
    const std::pair<int, const char*> waveforms[] = { { 0, "SIN" },     { 5, "PULSE1" }, { 6, "PULSE2" },
                                                      { 7, "PULSE2" },  { 8, "RAMP" },   { 13, "S+H" },
                                                      { 30, "TRI/2" },  { 39, "2DIM7" }, { 49, "SEQ4" },
                                                      { 50, "S+H SL" }, { 54, "CUST4" } };
    for (const auto& [row, text] : waveforms)
        EXPECT_STREQ (V::lfoWaveformNames[(size_t) row], text) << row;

    ASSERT_EQ (V::mappingPageNames.size(), 36u);
    const std::pair<int, const char*> pages[] = {
        { 0, "off" },          { 1, "global params" },  { 7, "osc-1:pulse mod." }, { 25, "mixer:fb/ext" },
        { 31, "lpf2:output" }, { 32, "hpf:frequency" }, { 35, "patch settings" }
    };
    for (const auto& [row, text] : pages)
        EXPECT_STREQ (V::mappingPageNames[(size_t) row], text) << row;
}

TEST (ParameterVocabulary, ReadingOutsideATableGivesAnEmptyText)
{
    // Rows -1, 4 and INT32_MAX all lie outside the four LFO names, and each reads as an empty
    // text. A default-constructed table gives an empty text even at row 0.
    const NameTable table (V::lfoNames);
    EXPECT_STREQ (table[-1], "");
    EXPECT_STREQ (table[4], "");
    EXPECT_STREQ (table[INT32_MAX], "");
    EXPECT_STREQ (table[3], "LFO4");
    EXPECT_TRUE (NameTable()[0][0] == 0);
}

TEST (ParameterVocabulary, ListIdsFillTheirTablesAndOthersNothing)
{
    const struct
    {
        int listId;
        NameTable table;
    } lists[] = {
        { 0, V::noteTrackNamesLong },
        { 1, V::osc1HardSyncNames },
        { 2, V::osc2HardSyncNames },
        { 3, V::noiseColourNames },
        { 4, V::mixerGainNames },
        { 5, V::lpf1InputNames },
        { 6, V::lpf1ResonanceSourceNames },
        { 7, V::lpf1OutputNames },
        { 8, V::hpfInputNames },
        { 9, V::lpf2InputNames },
        { 10, V::outputClipNames },
        { 20, V::tempoDivisionNames },
        { 21, V::lfoNames },
        { 22, V::pitchTrackNames },
        { 23, V::lfoTriggerNames },
        { 24, V::modSourceModeNames },
        { 25, V::egTriggerNames },
        { 26, V::egChoiceNames },
        { 30, V::altModDestinationNames },
        { 31, V::lfoWaveformNames },
        { 100, V::noteTrackNames },
    };
    for (const auto& l : lists)
    {
        juce::ComboBox box;
        fillComboFromTable (box, l.listId);
        // The box must hold exactly the table's rows in order, each with id row + 1. JUCE's
        // ComboBox reserves id 0 for "nothing selected", so ids cannot start at 0.
        ASSERT_EQ (box.getNumItems(), l.table.size()) << l.listId;
        for (int row = 0; row < l.table.size(); ++row)
        {
            EXPECT_EQ (box.getItemId (row), row + 1) << l.listId;
            EXPECT_EQ (box.getItemText (row), juce::String (l.table[row])) << l.listId;
        }
    }

    // These ids sit just beside the used ranges (11, 19, 27, 29, 32, 99, 101) or at the int
    // extremes. Each of them must fill nothing.
    for (const int none : { -1, 11, 19, 27, 29, 32, 99, 101, INT32_MIN, INT32_MAX })
    {
        juce::ComboBox box;
        fillComboFromTable (box, none);
        EXPECT_EQ (box.getNumItems(), 0) << none;
    }
}

TEST (ParameterVocabulary, FillingTwiceAppendsTheRowsAgainAndKeepsTheSpaceRow)
{
    // List 25 begins with a row that is a single space. That row still becomes item 1, with id 1.
    juce::ComboBox box;
    fillComboFromTable (box, 25);
    ASSERT_EQ (box.getNumItems(), 8);
    EXPECT_EQ (box.getItemId (0), 1);
    EXPECT_EQ (box.getItemText (0), " ");

    juce::ComboBox waveforms;
    fillComboFromTable (waveforms, 31);
    ASSERT_EQ (waveforms.getNumItems(), 55);
    EXPECT_EQ (waveforms.getItemText (6), "PULSE2");
    EXPECT_EQ (waveforms.getItemText (7), "PULSE2");
    EXPECT_EQ (waveforms.getItemId (7), 8);

    // A second fill does not clear the box: the four LFO rows are appended again, reusing ids 1 to
    // 4.
    juce::ComboBox twice;
    fillComboFromTable (twice, 21);
    fillComboFromTable (twice, 21);
    const std::vector<std::pair<int, juce::String>> expected{ { 1, "LFO1" }, { 2, "LFO2" }, { 3, "LFO3" },
                                                              { 4, "LFO4" }, { 1, "LFO1" }, { 2, "LFO2" },
                                                              { 3, "LFO3" }, { 4, "LFO4" } };
    EXPECT_EQ (itemsOf (twice), expected);
}

TEST (ParameterVocabulary, OptionTextsWithoutAListFollowSectionCodeAndValue)
{
    // Tempo values are negated before lookup. The tempo table is "off" followed by the dotted,
    // plain and triplet forms of 11 lengths, 34 rows in all. So -12 reads row 12, the triplet of
    // 1/4. Value -40 lies past the table and prints as 40. INT32_MIN prints its magnitude without
    // overflowing. A positive value gives an empty text. For EG choice (code 70), values 0 to 3
    // read rows 1 to 4 ("EG1" to "EG4"); -1 and values past 3 read "EG"; -5 prints as a number.
    const struct
    {
        int section, code, value;
        const char* text;
    } cases[] = {
        // Tempo divisions are stored negated.
        { 0, 5, -12, "1/4t" },
        { 0, 5, 0, "off" },
        { 0, 4, -33, "32t" },
        { 0, 5, -40, "40" },
        { 0, 5, 3, "" },
        { 0, 7, INT32_MIN, "2147483648" },
        { 0, 82, 7, "PULSE2" },
        { 0, 86, 2, "pitch track" },
        { 0, 97, 4, "EVERY" },
        { 0, 64, 1, "1" }, // no table for the global section's code 64
        // Options of a page by its section.
        { 35, 64, 6, "DRY+SOFT+HARD" },
        { 35, 64, 7, "7" },
        { 35, 64, -1, "" },
        { 3, 64, 3, "S:2+3" },
        { 10, 64, 1, "S:1" },
        { 15, 64, 1, "OSC2" },
        { 28, 64, 7, "LPF2" },
        { 24, 64, 7, "SUB2" },
        { 2, 64, 0, "0" },    // a level page has no option names
        { 17, 65, 6, "LOW" }, // note tracking is the short list for all three pitches
        { 17, 65, 7, "7" },
        { 2, 65, 1, "1" },
        // EG choice: 0..3 the global EGs, -1 and past 3 the page's own.
        { -1, 70, 2, "EG3" },
        { -1, 70, 0, "EG1" },
        { -1, 70, 4, "EG" },
        { -1, 70, 255, "EG" },
        { -1, 70, -1, "EG" },
        { -1, 70, -5, "-5" },
        { -1, 72, 0, " " },
        { -1, 72, 8, "8" },
        // Codes naming the same option on every page win over the section's own.
        { 3, 85, 54, "CUST4" },
        { -1, 80, 3, "LFO4" },
        { -1, 86, 1, "FIRST" },
        { -1, 88, 2, "xLFOx" },
        { -1, 89, 3, "3" },
        { -1, 115, 8, "9 EG LEVEL" },
        { -1, 90, 9, "9" },
        { 5, 110, -3, "" },
        { -1, 71, 3, "3" }, // EG trigger of a page has no table without its list
        { -7, 80, 1, "LFO2" },
        { 1, INT32_MAX, INT32_MIN, "-2147483648" },
    };
    // The message names section, code and value, because many cases share two of the three.
    for (const auto& c : cases)
        EXPECT_EQ (ParameterDescriptor::optionTextFor (c.section, c.code, c.value), juce::String (c.text))
            << c.section << "/" << c.code << " = " << c.value;
}

// When a filled list is passed in, the text comes from the box's selection and the value is
// ignored. In list 10, id 3 is row 2 of the output clip names. With nothing selected, the text is
// empty.
TEST (ParameterVocabulary, AListBoundToADescriptorNamesItsValueWhateverTheValue)
{
    juce::ComboBox box;
    fillComboFromTable (box, 10);
    EXPECT_EQ (ParameterDescriptor::optionTextFor (35, 64, 6, &box), ""); // nothing chosen
    box.setSelectedId (3, juce::dontSendNotification);
    for (const int value : { 6, 0, -1, INT32_MAX })
        EXPECT_EQ (ParameterDescriptor::optionTextFor (35, 64, value, &box), "DRY+SOFT CLIP") << value;
}
