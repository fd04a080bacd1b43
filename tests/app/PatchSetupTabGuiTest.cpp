/*
 * Builds the whole window content on a temporary settings folder with scripted dialogs, once per
 * window size, fills all 24 mapping rows through the main component's setters and refreshes them,
 * then checks where each row's three lists sit and measures every name with the font of the list's
 * own text box. The rows stack downwards from the Send button, so each row's lists are compared
 * with the row above. Snapshots are kept before any check, so a failing size still leaves its
 * picture.
 */
#include "CustomTabbedComponent.h"
#include "HoldingWindowComponent.h"
#include "MainComponent.h"
#include "ParameterVocabulary.h"
#include "PatchSetup.h"
#include "support/ScriptedDialogs.h"
#include "support/Snapshot.h"

#include <gtest/gtest.h>

// The Edit Patch-Setup tab as the window shows it, at the default window size and a large one: every list
// inside the page and clear of its neighbours, every name readable in full in its list. Set
// DUVRA_SNAPSHOT_DIR to keep the pictures for looking at.

namespace
{
/** The width a list gives its text: its text box less the box's borders. */
int textWidthOf (juce::ComboBox& combo, juce::Font& font)
{
    // The text box is the list's Label child. Its font goes out through the parameter so names are
    // measured with the font the box draws with; with no Label child the width is 0 and every name
    // check fails.
    for (auto* child : combo.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
        {
            font = label->getFont();
            // The label's local bounds less its border insets, so a name may fill the box only up
            // to its inner edges.
            return label->getBorderSize().subtractedFrom (label->getLocalBounds()).getWidth();
        }
    return 0;
}

// Names are put in capitals first because the rows show them that way. Each failure message
// carries the window size and the name, so one run reports every name that is too wide.
void expectEveryNameFits (juce::ComboBox& combo, NameTable names, const juce::String& where)
{
    juce::Font font;
    const int width = textWidthOf (combo, font);
    for (int row = 0; row < names.size(); ++row)
    {
        const auto text = juce::String (names[row]).toUpperCase();
        EXPECT_LE (font.getStringWidthFloat (text), (float) width) << where << ": " << text;
    }
}
} // namespace

TEST (PatchSetupTab, ListsStayInsideThePageAndShowEveryNameInFull)
{
    namespace V = ParameterVocabulary;
    // Only a path: the settings folder beneath it is handed to the window content, and the whole
    // tree is deleted after both sizes.
    const auto root = juce::File::createTempFile ("duvra-mapping-tab");
    ScriptedDialogs dialogs;

    for (const auto size : { juce::Point<int> (1280, 720), juce::Point<int> (1900, 1060) })
    {
        HoldingWindowComponent content (dialogs, root.getChildFile ("DuvraEdit"));
        content.setSize (size.x, size.y);
        content.getTabs()->setCurrentTabIndex ((int) TabIndex::editPatchSetup);
        auto& setup = *content.getPatchSetup();
        auto& editor = *content.getMainComponent();

        // Rows of each list, the longest names among them.
        const int entries[][2] = { { 7, 2 },  { 1, 3 },  { 35, 1 },  { 21, 16 }, { 16, 45 },
                                   { 1, 33 }, { 35, 4 }, { 29, 36 }, { 0, 0 },   { 50, 5 } };
        // The ten pairs repeat down the 24 rows via row % 10: row 0 and row 10 get page 7,
        // destination 2, and row 23 gets page 21, destination 16.
        for (int row = 0; row < 24; ++row)
        {
            editor.setMappingPage (row, entries[row % 10][0]);
            editor.setMappingDestination (row, entries[row % 10][1]);
        }
        // The setters store values only; without this refresh the lists would still show what they
        // showed before.
        editor.refreshMappingRows();

        const auto where = juce::String (size.x) + " x " + juce::String (size.y);
        keepSnapshot (content.createComponentSnapshot (content.getLocalBounds()),
                      "patchSetup-" + juce::String (size.x));

        ASSERT_TRUE (setup.isVisible()) << where;
        const auto page = setup.getLocalBounds();
        // Starts at the Send button and then becomes each row's controller list, so every row must
        // begin at or below the bottom of the one above.
        auto below = setup.getSendButton().getBounds();
        for (int row = 0; row < 24; ++row)
        {
            auto& controller = setup.getControllerCombo (row);
            auto& pageList = setup.getPageCombo (row);
            auto& destination = setup.getDestinationCombo (row);
            for (auto* combo : { &controller, &pageList, &destination })
            {
                EXPECT_TRUE (page.contains (combo->getBounds())) << where << ", row " << row;
                EXPECT_GE (combo->getY(), below.getBottom()) << where << ", row " << row;
                EXPECT_GE (combo->getHeight(), 20) << where << ", row " << row;
            }
            // Equal edges: the three lists of a row touch with neither gap nor overlap.
            EXPECT_EQ (controller.getRight(), pageList.getX()) << where;
            EXPECT_EQ (pageList.getRight(), destination.getX()) << where;
            below = controller.getBounds();
        }

        // Each list holds the names of its row's page: row 0 has page 7 and so page destinations,
        // row 1 has page 1 and global destinations, row 2 has page 35 and patch settings.
        expectEveryNameFits (setup.getPageCombo (0), V::mappingPageNames, where);
        expectEveryNameFits (setup.getDestinationCombo (1), V::globalParamNames, where);
        expectEveryNameFits (setup.getDestinationCombo (0), V::pageParamNames, where);
        expectEveryNameFits (setup.getDestinationCombo (2), V::patchSettingNames, where);

        juce::Font font;
        // The last row's controller list must show its whole label.
        const int width = textWidthOf (setup.getControllerCombo (23), font);
        EXPECT_LE (font.getStringWidthFloat ("CC #24"), (float) width) << where;
    }
    root.deleteRecursively();
}
