#pragma once

#include "HighlightColour.h"
#include "LibraryItemKind.h"
#include "ListEntry.h"

#include <juce_gui_basics/juce_gui_basics.h>

class PatchPatternSequence;

/** A list of the librarian page: it shows rows of ListEntry text, tells the page which row the user
    chose, and carries patches between the page's two lists by drag and drop (a row number as the drag's
    description, accepted only from the other list and only while patches are shown). */
class CustomListBox : public juce::ListBox, public juce::ListBoxModel, public juce::DragAndDropTarget
{
public:
    enum class ListKind
    {
        loadSave = 0, // the bank of the kind shown
        presets = 1   // the store's 50 presets
    };

    static constexpr juce::uint32 selectedRowColour = highlightColour;
    static constexpr float fontHeightPerRowHeight = 0.7f;
    static constexpr int textIndent = 5;

    CustomListBox (const juce::String& name, PatchPatternSequence& owner, ListKind kind, const ListEntries& rows);
    ~CustomListBox() override;

    ListKind getListKind() const noexcept { return listKind; }

    /** The kind the rows belong to; the presets list always holds patches. */
    void setItemKind (LibraryItemKind kind) noexcept { itemKind = kind; }
    LibraryItemKind getItemKind() const noexcept { return itemKind; }

    /** Takes in a changed number of rows. The selection the list trims meanwhile is not the user's
        choice, so it is not passed on to the page. */
    void updateRows();

    /** The text a row shows; empty past the last row. */
    juce::String getRowText (int row) const;

    /** Selects a row (none for -1) without telling the page. */
    void selectRowQuietly (int row);

    /** The row a drop at this position (relative to the list) targets: the index of the row boundary
        nearest to it, the list's scroll position counted, minus one. -1 for a position beside the list
        or on the upper half of the first row: no target. */
    int getDropRow (juce::Point<int> position) const;

    //==============================================================================
    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool isSelected) override;
    void selectedRowsChanged (int row) override;
    juce::var getDragSourceDescription (const juce::SparseSet<int>& rowsToDescribe) override;

    bool isInterestedInDragSource (const SourceDetails& details) override;
    void itemDropped (const SourceDetails& details) override;

private:
    PatchPatternSequence& owner;
    const ListKind listKind;
    LibraryItemKind itemKind = LibraryItemKind::patches;
    const ListEntries& rows;
    bool updatingRows = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CustomListBox)
};
