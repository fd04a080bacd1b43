/*
 * Draws the editor's panel into an image as a user would see it, then checks which control groups
 * show as selected. snapshot paints a grey ground and places the twelve section headings using the
 * same scale rule as the PanelImage tests. It then lays the page's own component snapshot over
 * them. faceOf finds the colour that fills the middle of a button, and isHighlight and isPlainGrey
 * sort that colour into selected or unselected. The tests click through an EditorRig, wait for
 * every pressed button to come back up, save the pictures with keepSnapshot and compare each face
 * against the expected selection.
 */
#include "BinaryData.h"
#include "PanelImage.h"
#include "support/EditorRig.h"
#include "support/Snapshot.h"

#include <gtest/gtest.h>

#include <map>

// The panel as drawn: every control group with its lettered artwork and the twelve section headings, at the
// default window size and a small one. Set DUVRA_SNAPSHOT_DIR to keep the pictures for looking at.

namespace
{
// A heading's centre in panel units (0..10000 each way), passed as-is to the PanelImage
// constructor.
struct HeadingPlace
{
    float x, y;
};

// Where the headings stand over the groups, in 1/10000 of the panel.
constexpr HeadingPlace headingPlaces[] = {
    { 3320.0f, 1428.5714f },  { 3320.0f, 3158.5713f }, { 3320.0f, 4888.5713f }, { 830.0f, 6618.5713f },
    { 2905.0f, 6618.5713f },  { 4980.0f, 6618.5713f }, { 2905.0f, 8348.5713f }, { 4980.0f, 8348.5713f },
    { 7936.875f, 3043.375f }, { 6909.75f, 4730.125f }, { 8964.0f, 4730.125f },  { 7936.875f, 6416.8745f },
};

// Builds one picture of the page: the ground first, then the headings, then the page's components
// on top.
juce::Image snapshot (EditorRig& editor)
{
    auto& page = *editor.page;
    juce::Image image (juce::Image::ARGB, page.getWidth(), page.getHeight(), true);
    juce::Graphics g (image);
    // The ground colour is grey with equal channels, so any area the page leaves unpainted reads
    // as plain grey to isPlainGrey.
    g.fillAll (juce::Colour (0xFFC8C8C8));

    // The panel keeps a 20-pixel margin, so at 1280 × 720 the scale is 1260/10000 = 0.126 across
    // and 700/10000 = 0.07 down. These are the same figures the PanelImage scale test uses.
    const float sx = (float) (page.getWidth() - 20) / 10000.0f, sy = (float) (page.getHeight() - 20) / 10000.0f;
    for (int i = 0; i < (int) std::size (headingPlaces); ++i)
    {
        int size = 0;
        // Resource names are zero-padded to two digits, so the headings load as heading01_svg
        // through heading12_svg, in the same order as headingPlaces.
        const auto name = "heading" + juce::String (i + 1).paddedLeft ('0', 2) + "_svg";
        const char* data = BinaryData::getNamedResource (name.toRawUTF8(), size);
        // The PanelImage is a temporary that is built, drawn with the shared backing grey and
        // discarded, all within this one statement.
        PanelImage (data, (size_t) size, headingPlaces[i].x, headingPlaces[i].y)
            .draw (g, sx, sy, juce::Colour (0xFFA0A0A0));
    }
    // The components are drawn last, so wherever the page paints opaque pixels it covers the
    // headings beneath.
    g.drawImageAt (page.createComponentSnapshot (page.getLocalBounds()), 0, 0);
    return image;
}

// A selected face has strong red and green and little blue. Only those thresholds are tested, not
// an exact colour.
bool isHighlight (juce::Colour c)
{
    // For example, a pixel with red 240, green 220 and blue 80 passes; one with blue 90 or more
    // does not.
    return c.getRed() > 230 && c.getGreen() > 215 && c.getBlue() < 90;
}

// An unselected face is a light grey: all three channels lie within 8 of one another and red is
// above 150.
bool isPlainGrey (juce::Colour c)
{
    // The default juce::Colour that faceOf returns for an empty area has red 0, so it fails this
    // check as well as isHighlight.
    return std::abs (c.getRed() - c.getGreen()) < 8 && std::abs (c.getGreen() - c.getBlue()) < 8 && c.getRed() > 150;
}

/** The colour most of the button's middle shows: its face, around the lettering. */
juce::Colour faceOf (const juce::Image& image, juce::Button& button)
{
    // Tallies every exact ARGB value in the area, so the lettering's anti-aliased edge colours
    // spread across many keys while the face collects most of the pixels.
    std::map<juce::uint32, int> counts;
    // Trimming a fifth of the width and height from each side keeps the button's border and
    // shading out of the count.
    const auto area = button.getBounds().reduced (button.getWidth() / 5, button.getHeight() / 5);
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            ++counts[image.getPixelAt (x, y).getARGB()];
    const auto most = std::max_element (counts.begin(), counts.end(),
                                        [] (const auto& a, const auto& b) { return a.second < b.second; });
    // An empty area leaves the map empty. The default colour returned then fails both colour
    // checks, so the test reports the problem instead of passing.
    return most != counts.end() ? juce::Colour (most->first) : juce::Colour();
}
} // namespace

// Runs at the default size, at a small size and at one just under 1920 × 1080, so the highlight
// has to survive the scaling of each layout.
TEST (PanelSnapshot, EveryGroupIsDrawnAndTheSelectedOnesShowTheHighlight)
{
    for (const auto& [width, height] : { std::pair<int, int>{ 1280, 720 }, { 800, 600 }, { 1918, 1058 } })
    {
        // Each size gets a new rig, so the clicks made at one size do not carry over into the
        // next.
        EditorRig editor (width, height);
        // The toggle picks its own group in place of the one chosen before.
        EditorRig::click (*editor.control (47).getPageButton());
        EditorRig::click (*editor.control (53).getToggleButton());

        // A click flashes the button down until it has been painted once and a moment has passed; the
        // picture is of the buttons at rest.
        snapshot (editor);
        // The buttons count as at rest only when no page button is down and no group that has a
        // toggle has it down. Groups without a toggle are checked on their page button alone.
        const auto atRest = [&]
        {
            for (auto* c : editor.page->getPanelControls())
                if (c->getPageButton()->isDown() || (c->getToggleButton() != nullptr && c->getToggleButton()->isDown()))
                    return false;
            return true;
        };
        // If the buttons never come to rest, this size stops here rather than comparing the
        // colours of a flashed button.
        ASSERT_TRUE (eventually (atRest, true));
        // This second snapshot is the one examined, taken after the first has triggered the paint
        // that lets the flash end.
        const auto image = snapshot (editor);
        // The file name carries the window size, so the three pictures do not overwrite one
        // another.
        keepSnapshot (image, "panel-" + juce::String (width) + "x" + juce::String (height));

        for (auto* control : editor.page->getPanelControls())
        {
            auto& button = *control->getPageButton();
            // The toggle state is read from the button itself, and the test then checks that the
            // picture agrees with it.
            const bool on = button.getToggleState();
            const auto face = faceOf (image, button);
            EXPECT_EQ (on,
                       control->getControlId() == 1 || control->getControlId() == 34 || control->getControlId() == 53)
                << control->getControlId();
            // On failure, the message names the control, the window size and the face colour that
            // was actually found.
            EXPECT_TRUE (on ? isHighlight (face) : isPlainGrey (face))
                << control->getControlId() << " at " << width << "x" << height << ": " << face.toDisplayString (true);
        }
        // The toggle that was clicked must be lit as well as its group's page button. Its
        // neighbour 54's toggle must stay grey.
        EXPECT_TRUE (isHighlight (faceOf (image, *editor.control (53).getToggleButton())));
        EXPECT_TRUE (isPlainGrey (faceOf (image, *editor.control (54).getToggleButton())));
    }
}

// Saves a magnified picture of one group of each layout kind, for inspection only. The one
// assertion just checks that each group's area falls inside the image.
TEST (PanelSnapshot, OneGroupOfEachKindCloseUp)
{
    EditorRig editor (1280, 720);
    const auto image = snapshot (editor);
    // The ids are chosen one per kind of group layout. No selection is made first, so every group
    // is shown in its default state.
    for (const int id : { 1, 2, 3, 39, 45, 46, 47, 49, 53, 56, 34 })
    {
        // The group's area starts from its page button and grows to take in each widget the group
        // actually has.
        auto area = editor.control (id).getPageButton()->getBounds();
        for (auto* w : std::initializer_list<juce::Component*>{
                 editor.control (id).getMainSlider(), editor.control (id).getSecondSlider(),
                 editor.control (id).getThirdSlider(), editor.control (id).getFirstCombo(),
                 editor.control (id).getSecondCombo(), editor.control (id).getToggleButton() })
            if (w != nullptr)
                area = area.getUnion (w->getBounds());
        // A four-pixel frame is added around the group, then the area is clipped to the image so
        // that a group at the edge cannot reach past the picture.
        area = area.expanded (4).getIntersection (image.getBounds());
        ASSERT_FALSE (area.isEmpty()) << id;
        // Each crop is enlarged three times for viewing and saved under the group's id.
        keepSnapshot (image.getClippedImage (area).rescaled (area.getWidth() * 3, area.getHeight() * 3),
                      "group-" + juce::String (id));
    }
}
