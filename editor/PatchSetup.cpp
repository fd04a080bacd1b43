/*
 * Shows the current patch's controller mappings as rows of three lists (controller, page and
 * destination) beside a connector diagram, with a button that asks the MIDI processor to select
 * the chosen preset and send the patch. When the user changes a page or destination list,
 * comboBoxChanged passes the change through the owner to the Edit Patch page, while setMappingRow
 * shows a mapping from the patch without notifying anyone. A row's destination list is refilled
 * only when its page moves to another list class, and the row's last page is kept in rowPages for
 * that test. resized computes rowHeight, columnUnit and rowsRight, and paint reads them to place
 * the diagram.
 */
#include "PatchSetup.h"

#include "MIDIProcessor.h"
#include "MainComponent.h"

namespace
{
constexpr int margin = 10;
constexpr int rowsPerPage = 26; // the button, the title and the 24 mappings
constexpr float tallestRow = 40.0f;
constexpr float rowOnTallPages = 30.0f;
// Worked example: with w = 1000 the button is min(1000, 138 / 2) = 69 pixels wide.
constexpr float sendWidthShare = 0.138f;
constexpr int sendHeightDivisor = 24;

/** One stroke of the connector diagram beside the rows: x in widths of the diagram from its left end, y as
    a share of the page's height. */
struct DiagramStroke
{
    // Chooses how paint draws the stroke: an arrow or a line segment from (x1, y1) to (x2, y2), or
    // a dot centred on (x1, y1).
    enum Kind
    {
        arrow,
        line,
        dot
    };

    Kind kind;
    float x1, y1;
    float x2 = 0.0f, y2 = 0.0f; // none for a dot
};

constexpr float lineThickness = 3.0f;
constexpr float arrowheadSize = 12.0f;
constexpr float dotSize = 8.0f;

// Each x is a share of the diagram's width, so the first stroke is an arrow from 15/24 of the
// width to its right end, at 3/8 of the page's height.
constexpr DiagramStroke diagram[] = {
    { DiagramStroke::arrow, 15.0f / 24, 3.0f / 8, 1.0f, 3.0f / 8 },
    { DiagramStroke::line, 15.0f / 24, 1.0f / 8, 7.0f / 9, 1.0f / 8 },
    { DiagramStroke::line, 15.0f / 24, 7.0f / 32, 7.0f / 9, 7.0f / 32 },
    { DiagramStroke::dot, 7.0f / 9, 7.0f / 32 },
    { DiagramStroke::line, 7.0f / 9, 1.0f / 8, 7.0f / 9, 3.0f / 8 },
    { DiagramStroke::dot, 7.0f / 9, 3.0f / 8 },
    { DiagramStroke::arrow, 0.0f, 1.0f / 8, 1.0f / 3, 1.0f / 8 },
    { DiagramStroke::arrow, 0.0f, 3.0f / 8, 1.0f / 3, 3.0f / 8 },
    { DiagramStroke::arrow, 1.0f / 8, 7.0f / 32, 1.0f / 3, 7.0f / 32 },
    { DiagramStroke::arrow, 1.0f / 8, 9.0f / 32, 1.0f / 3, 9.0f / 32 },
    { DiagramStroke::line, 1.0f / 8, 21.0f / 64, 8.0f / 12, 21.0f / 64 },
    { DiagramStroke::dot, 1.0f / 8, 21.0f / 64 },
    { DiagramStroke::line, 8.0f / 12, 21.0f / 64, 8.0f / 12, 9.0f / 32 },
    { DiagramStroke::dot, 8.0f / 12, 9.0f / 32 },
    { DiagramStroke::line, 1.0f / 8, 3.0f / 8, 1.0f / 8, 9.0f / 32 },
    { DiagramStroke::line, 1.0f / 8, 1.0f / 8, 1.0f / 8, 7.0f / 32 },
    { DiagramStroke::dot, 1.0f / 8, 3.0f / 8 },
    { DiagramStroke::dot, 1.0f / 8, 1.0f / 8 },
    { DiagramStroke::line, 15.0f / 24, 9.0f / 32, 8.0f / 9, 9.0f / 32 },
    { DiagramStroke::line, 8.0f / 9, 9.0f / 32, 8.0f / 9, 1.0f / 8 },
    { DiagramStroke::arrow, 8.0f / 9, 1.0f / 8, 1.0f, 1.0f / 8 },
};

// Keeps setMapping and setMappingRow from indexing the combo arrays outside their rows.
bool isRow (int row) noexcept
{
    return row >= 0 && row < PatchSetup::numRows;
}
} // namespace

//==============================================================================
PatchSetup::PatchSetup (PatchEditorHost& ownerToUse, juce::LookAndFeel& look) : owner (ownerToUse), sharedLook (look)
{
    sendButton.setButtonText (sendText);
    addAndMakeVisible (sendButton);
    sendButton.addListener (this);
    sendButton.setTooltip (sendTooltip);
    sendButton.setLookAndFeel (&sharedLook);

    // Each controller list holds one fixed item "CC #n" and gets no listener. Only the page and
    // destination lists report changes.
    for (int row = 0; row < numRows; ++row)
    {
        const juce::String number (row + 1);
        // Only the row nrpnDataRow gets the extra note appended to its three tooltips.
        const juce::String note = row == nrpnDataRow ? nrpnDataNote : "";

        auto* controller = ccCombos.add (new juce::ComboBox());
        controller->addItem ("CC #" + number, 1);
        controller->setSelectedId (1, juce::dontSendNotification);
        controller->setTooltip (controllerTooltip + note);

        auto* page = pageCombos.add (new juce::ComboBox());
        appendNamesToCombo (*page, ParameterVocabulary::mappingPageNames, LetterCase::upper);
        page->setTooltip (pageTooltip + number + note);

        auto* destination = destinationCombos.add (new juce::ComboBox());
        // Every row starts with the global destinations, which matches page index 0, the page that
        // listClassOf maps to globalList.
        appendNamesToCombo (*destination, destinationNamesOf (globalList), LetterCase::upper);
        destination->setTooltip (destinationTooltip + number + note);

        for (auto* combo : { page, destination })
        {
            // Selecting without notification means that building the page sends nothing to the
            // editor.
            combo->setSelectedItemIndex (0, juce::dontSendNotification);
            combo->addListener (this);
        }
        for (auto* combo : { controller, page, destination })
            addAndMakeVisible (combo);
    }

    addAndMakeVisible (titleLabel);
}

PatchSetup::~PatchSetup()
{
    // Detaches the shared look before the button is destroyed, so the button keeps no reference to
    // it.
    sendButton.setLookAndFeel (nullptr);
}

//==============================================================================
PatchSetup::ListClass PatchSetup::listClassOf (int page) noexcept
{
    // Page 0 ("off") and page 1 ("global params") use the global list, the last page (35, "patch
    // settings") uses the settings list, and every other page uses a page list.
    if (page < 2)
        return globalList;
    if (page == (int) ParameterVocabulary::mappingPageNames.size() - 1)
        return settingsList;
    return pageList;
}

NameTable PatchSetup::destinationNamesOf (ListClass listClass) noexcept
{
    switch (listClass)
    {
        case globalList:
            return ParameterVocabulary::globalParamNames;
        case settingsList:
            return ParameterVocabulary::patchSettingNames;
        case pageList:
            break;
    }
    // pageList breaks out of the switch and reaches this return, so every ListClass gets a table.
    return ParameterVocabulary::pageParamNames;
}

// Both callers update the list and record the page. Only a user change (fromUser true) also resets
// the selection and writes the page and destination into the patch.
void PatchSetup::setMapping (int row, bool fromUser, int page)
{
    if (! isRow (row))
        return;

    // Refilled only when the list changes: every panel refresh shows all 24 rows, and refilling them all
    // (up to 1440 items) on each tick while the synthesizer streams changes costs far more than it shows.
    auto& destinations = *destinationCombos[row];
    const auto newClass = listClassOf (page);
    // Compares against the class of the row's previous page. For example, moving from page 3 to
    // page 10 stays within pageList, so the list is not refilled and its selection is kept.
    const bool refilled = newClass != listClassOf (rowPages[(size_t) row]);
    if (refilled)
    {
        destinations.clear (juce::dontSendNotification);
        appendNamesToCombo (destinations, destinationNamesOf (newClass), LetterCase::upper);
    }
    rowPages[(size_t) row] = page;

    if (! fromUser)
        return;

    // After a refill the old index would name a different destination, so a user change starts
    // from the first one. A non-user call leaves the index for setMappingRow to set.
    if (refilled)
        destinations.setSelectedItemIndex (0, juce::dontSendNotification);

    auto* editor = owner.getMainComponent();
    if (editor == nullptr)
        return;

    editor->setMappingPage (row, page);

    // A destination the list does not have shows no item (index -1): its bits stay as they are rather than
    // becoming 63.
    const int destination = destinations.getSelectedItemIndex();
    if (destination >= 0)
        editor->setMappingDestination (row, destination);
}

void PatchSetup::setMappingRow (int row, int page, int destination)
{
    if (! isRow (row))
        return;

    // This runs before the selection is set because a refill clears the list, and clearing after
    // the selection would erase it.
    setMapping (row, false, page);
    pageCombos[row]->setSelectedItemIndex (page, juce::dontSendNotification);
    destinationCombos[row]->setSelectedItemIndex (destination, juce::dontSendNotification);
}

void PatchSetup::comboBoxChanged (juce::ComboBox* comboBox)
{
    // An index of -1 means no item is chosen, and there is nothing to map.
    const int index = comboBox->getSelectedItemIndex();
    if (index < 0)
        return;

    // A list's position in its array gives its row. A changed list belongs to only one array, so
    // at most one branch runs.
    if (const int row = pageCombos.indexOf (comboBox); row >= 0)
    {
        setMapping (row, true, index);
    }
    else if (const int destinationRow = destinationCombos.indexOf (comboBox); destinationRow >= 0)
    {
        // A destination change leaves the row's page as it is.
        if (auto* editor = owner.getMainComponent())
            editor->setMappingDestination (destinationRow, index);
    }
}

void PatchSetup::buttonClicked (juce::Button*)
{
    // The processor selects the preset (none for 255), then sends the current patch with its mapping.
    const int preset = owner.getSelectedPresetIndex();
    // Any index outside 0..patchesPerBank - 1, including -1 for no selection, is sent as
    // noPresetSelected.
    const auto byte = preset >= 0 && preset < BankLayout::patchesPerBank ? (uint8_t) preset : noPresetSelected;

    // A press while another request is pending is refused by the processor and so ignored.
    if (auto* processor = owner.getMidiProcessor())
        processor->postRequest (RequestType::selectPreset, byte);
}

//==============================================================================
void PatchSetup::resized()
{
    // jmax keeps the area's size non-negative when the page is smaller than its two margins.
    const int w = juce::jmax (getWidth() - 2 * margin, 0);
    const int h = juce::jmax (getHeight() - 2 * margin, 0);
    layoutArea = { margin, margin, w, h };
    halfWidth = w / 2;
    areaHeight = (float) h;

    // Past 40 pixels a row is drawn 30 high: on a very tall page the lists stay at their usual size.
    rowHeight = (float) h / (float) rowsPerPage;
    if (rowHeight > tallestRow)
        rowHeight = rowOnTallPages;

    // Each call removes one row's height from the top of layoutArea, so the button, the title and
    // then each mapping row are stacked in that order.
    auto nextSlice = [this] { return layoutArea.removeFromTop ((int) rowHeight); };

    auto slice = nextSlice();
    sendButton.setBounds (slice.getX(), slice.getY(), juce::jmin (w, ((int) ((float) w * sendWidthShare)) / 2),
                          juce::jmin (slice.getHeight(), h / sendHeightDivisor));

    // columnUnit is two thirds of the width: with w = 1000, halfWidth is 500 and columnUnit is
    // 333.
    columnUnit = (2 * halfWidth) / 3;

    slice = nextSlice();
    titleLabel.setBounds (slice.withWidth (juce::jmin (w, columnUnit / 2)));

    // With columnUnit = 333 the widths are 111, 166 and 166, so rowsRight = 10 + 443 = 453. Each
    // jmin keeps the three widths together within w.
    const int controllerWidth = juce::jmin (w, columnUnit / 3);
    const int pageWidth = juce::jmin (w - controllerWidth, columnUnit / 2);
    const int destinationWidth = juce::jmin (w - controllerWidth - pageWidth, columnUnit / 2);
    rowsRight = margin + controllerWidth + pageWidth + destinationWidth;

    for (int row = 0; row < numRows; ++row)
    {
        slice = nextSlice();
        ccCombos[row]->setBounds (slice.removeFromLeft (controllerWidth));
        pageCombos[row]->setBounds (slice.removeFromLeft (pageWidth));
        destinationCombos[row]->setBounds (slice.removeFromLeft (destinationWidth));
    }
}

void PatchSetup::paint (juce::Graphics& g)
{
    // The connector diagram, to the right of the rows, in the colour of the pages' texts.
    const float u = (float) columnUnit;
    // The diagram starts 3% of a column unit to the right of the rows and is 97% of a unit wide.
    // With a unit of 333 it starts at about 463 and is about 323 wide.
    const float x0 = (float) rowsRight + u * 0.03f;
    const float width = u * 0.97f;
    const float h = areaHeight;
    // The top is two rows down, raised by 5% of the height. For example, h = 780 with 30-pixel
    // rows gives 60 - 39 = 21.
    const float top = 2.0f * rowHeight - 0.05f * h;

    g.setColour (sharedLook.findColour (juce::Label::textColourId));
    for (const auto& stroke : diagram)
    {
        juce::Path path;
        const juce::Point<float> from (x0 + width * stroke.x1, top + h * stroke.y1);
        const juce::Line<float> line (from, { x0 + width * stroke.x2, top + h * stroke.y2 });
        // A dot uses only the start point. The end point matters only for lines and arrows.
        switch (stroke.kind)
        {
            case DiagramStroke::arrow:
                // Draws a shaft 3 pixels thick, with an arrowhead 12 pixels wide and 12 pixels
                // long.
                path.addArrow (line, lineThickness, arrowheadSize, arrowheadSize);
                break;
            case DiagramStroke::line:
                path.addLineSegment (line, lineThickness);
                break;
            case DiagramStroke::dot:
                path.addEllipse (from.x - dotSize / 2, from.y - dotSize / 2, dotSize, dotSize);
                break;
        }
        g.fillPath (path); // one by one: where two shapes cross, a fill of both could leave a hole
    }
}
