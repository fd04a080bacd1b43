/*
 * A list box that is its own model and its own drop target. It paints rows from the page's
 * entries, which it holds by reference and does not copy, and it passes on only selections the
 * user makes. While patches are shown, a drag carries the first dragged row's number. A drop from
 * the page's other list becomes a copy into or out of the store at the row under the pointer.
 */
#include "CustomListBox.h"

#include "PatchPatternSequence.h"

namespace
{
constexpr const char* invalidDragDescription = "invalid";
}

CustomListBox::CustomListBox (const juce::String& name, PatchPatternSequence& ownerPage, ListKind kind,
                              const ListEntries& rowsToShow) :
    juce::ListBox (name, nullptr),
    owner (ownerPage), listKind (kind), rows (rowsToShow)
{
    // The model is this object itself: it must be fully built before the list asks it anything.
    setModel (this);
    setOutlineThickness (1);
    setMultipleSelectionEnabled (false);
}

CustomListBox::~CustomListBox()
{
    // Detaches the model first, so that the list no longer points at this object while the object
    // is torn down.
    setModel (nullptr);
}

void CustomListBox::updateRows()
{
    // The setter puts the flag back when it leaves scope, even if updateContent throws, and
    // selectedRowsChanged ignores the trims made meanwhile.
    const juce::ScopedValueSetter<bool> quiet (updatingRows, true);
    updateContent();
}

juce::String CustomListBox::getRowText (int row) const
{
    return juce::isPositiveAndBelow (row, rows.size()) ? rows.getUnchecked (row)->text : juce::String();
}

void CustomListBox::selectRowQuietly (int row)
{
    juce::SparseSet<int> selection;
    // Any negative row leaves the set empty, which clears the selection.
    if (row >= 0)
        selection.addRange ({ row, row + 1 });
    setSelectedRows (selection, juce::dontSendNotification);
}

int CustomListBox::getDropRow (juce::Point<int> position) const
{
    const int boundary = getInsertionIndexForPosition (position.x, position.y);
    // A boundary of 0, on the upper half of the first row, gives -1, and a boundary of 3 targets
    // row 2. The framework's -1 for a position beside the list stays -1.
    return boundary < 0 ? -1 : boundary - 1;
}

//==============================================================================
int CustomListBox::getNumRows()
{
    return rows.size();
}

void CustomListBox::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool isSelected)
{
    // The framework also asks for rows past the end, to fill the list's height.
    if (! juce::isPositiveAndBelow (row, rows.size()))
        return;

    if (isSelected)
    {
        g.fillAll (juce::Colour (selectedRowColour));
        g.setColour (juce::Colours::black);
    }
    else
    {
        g.setColour (findColour (juce::ListBox::textColourId));
    }

    // A row 20 px high draws its text 14 px high.
    g.setFont ((float) height * fontHeightPerRowHeight);
    g.drawText (getRowText (row), textIndent, 0, width - textIndent, height, juce::Justification::centredLeft, true);
}

void CustomListBox::selectedRowsChanged (int row)
{
    // A cleared selection reports a negative row, and the page hears nothing of it.
    if (updatingRows || row < 0)
        return;
    owner.rowChosen (row);
}

juce::var CustomListBox::getDragSourceDescription (const juce::SparseSet<int>& rowsToDescribe)
{
    // A text description is not an int, so isInterestedInDragSource turns every such drag down.
    if (itemKind != LibraryItemKind::patches || rowsToDescribe.isEmpty())
        return invalidDragDescription;
    // Even with several rows dragged, only the first one travels.
    return rowsToDescribe[0];
}

bool CustomListBox::isInterestedInDragSource (const SourceDetails& details)
{
    // A drop carries only a row number, which means a row of the other list: from its own list it
    // would copy an unrelated row of the other one.
    const auto* source = dynamic_cast<CustomListBox*> (details.sourceComponent.get());
    // The source must be the same page's list of the other kind, so a drag from another page's
    // lists is turned down too.
    return itemKind == LibraryItemKind::patches && details.description.isInt() && source != nullptr && source != this &&
           &source->owner == &owner && source->listKind != listKind;
}

void CustomListBox::itemDropped (const SourceDetails& details)
{
    if (! isInterestedInDragSource (details))
        return;

    const int target = getDropRow (details.localPosition);
    if (target < 0)
        return;

    // Dropping onto the load/save list means the row came from the presets list, so that preset is
    // copied into the bank row; otherwise the bank row is copied into the store at the preset row.
    const int source = details.description;
    if (listKind == ListKind::loadSave)
        owner.copyFromStore (source, target);
    else
        owner.copyToStore (source, target);

    repaint();
}
