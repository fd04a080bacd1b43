/*
 * Maps each list id the panel asks for to its name table and fills combo boxes from those tables.
 * tableForListId searches the keyed array below linearly, fillComboFromTable hands the table it
 * finds to appendNamesToCombo, and that adds each non-empty row as an item whose id is the row
 * plus one.
 */
#include "ParameterVocabulary.h"

namespace ParameterVocabulary
{
namespace
{
// Only the keys listed here have tables, so an id such as 11 or 27 yields an empty table and fills
// nothing.
constexpr KeyedTable lists[] = {
    { ListId::noteTrackLong, noteTrackNamesLong },
    { ListId::osc1HardSync, osc1HardSyncNames },
    { ListId::osc2HardSync, osc2HardSyncNames },
    { ListId::noiseColour, noiseColourNames },
    { ListId::mixerGain, mixerGainNames },
    { ListId::lpf1Input, lpf1InputNames },
    { ListId::lpf1ResonanceSource, lpf1ResonanceSourceNames },
    { ListId::lpf1Output, lpf1OutputNames },
    { ListId::hpfInput, hpfInputNames },
    { ListId::lpf2Input, lpf2InputNames },
    { ListId::outputClip, outputClipNames },
    { ListId::tempoDivision, tempoDivisionNames },
    { ListId::lfo, lfoNames },
    { ListId::pitchTrack, pitchTrackNames },
    { ListId::lfoTrigger, lfoTriggerNames },
    { ListId::modSourceMode, modSourceModeNames },
    { ListId::egTrigger, egTriggerNames },
    { ListId::egChoice, egChoiceNames },
    { ListId::altModDestination, altModDestinationNames },
    { ListId::lfoWaveform, lfoWaveformNames },
    { ListId::noteTrack, noteTrackNames },
};
} // namespace

NameTable tableForListId (int listId) noexcept
{
    return findTable (lists, listId);
}
} // namespace ParameterVocabulary

void fillComboFromTable (juce::ComboBox& comboBox, int listId)
{
    appendNamesToCombo (comboBox, ParameterVocabulary::tableForListId (listId));
}

void appendNamesToCombo (juce::ComboBox& comboBox, NameTable table, LetterCase letterCase)
{
    for (int row = 0; row < table.size(); ++row)
    {
        // An empty row is skipped, but later rows keep the id row + 1, so an item's id minus one
        // is always its table row.
        if (*table[row] == 0)
            continue;
        const juce::String text (table[row]);
        // Ids start at 1 because a JUCE ComboBox reserves id 0 for having no item chosen.
        comboBox.addItem (letterCase == LetterCase::upper ? text.toUpperCase() : text, row + 1);
    }
}
