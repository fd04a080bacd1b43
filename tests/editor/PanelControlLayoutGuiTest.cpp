/*
 * Checks where each panel control places its widgets for a panel of a given size, by recomputing
 * the expected boxes independently and comparing them with the live widget bounds. expectedLayout
 * turns a control's relative bounds and its layout kind into one optional box per widget slot.
 * expectLayout then requires each widget to exist exactly when its slot has a box, and to match
 * it. The tests run this on hand-worked numbers, on every control at several page sizes, and after
 * page resizes.
 */
#include "support/EditorRig.h"

#include <gtest/gtest.h>

// Where each kind of control group puts its widgets for a panel of a given size: the formulas worked in
// single precision from integer products, sizes truncated, each widget centred on its point.

namespace
{
using Box = juce::Rectangle<int>;

/** A widget of size w × h centred on (x, y), each truncated toward zero as the panel does. */
Box box (float w, float h, float x, float y)
{
    // withCentre subtracts half the truncated size using integer division, so a 44-wide box
    // centred on 200 starts at 178.
    return Box (0, 0, (int) w, (int) h).withCentre ({ (int) x, (int) y });
}

// One slot per widget, where an empty slot means that widget must not exist on the control.
struct Expected
{
    std::optional<Box> main, second, third, button, firstList, secondList, toggle;
};

/** The layout of one control by its kind, written out from the layout table for a W × H panel. */
Expected expectedLayout (const PanelControl& c, int W, int H)
{
    const auto r = c.getRelativeBounds();
    // Relative bounds are in ten-thousandths of the panel. The product is taken in int before the
    // float division, and half the height is an int division, so an odd height loses half a unit
    // before the centre is found.
    const float Hpx = (float) (H * r.getHeight()) / 10000.0f;
    const float cy = (float) (H * (r.getHeight() / 2 + r.getY())) / 10000.0f;
    const float Wpx = (float) (W * r.getWidth()) / 10000.0f;
    const float cx = (float) (W * (r.getWidth() / 2 + r.getX())) / 10000.0f;
    // L caps the square widgets by the height and by twice the width, so a narrow control shrinks
    // its knobs.
    const float L = std::min (Hpx, 2 * Wpx);
    const bool twoLists = c.getFirstCombo() != nullptr && c.getSecondCombo() != nullptr;

    Expected e;
    switch (c.getLayoutKind())
    {
        case 1:
        case 2:
        {
            e.main = box (0.56f * L, 0.56f * L, cx + 0.5f * Wpx, cy + 0.2f * Hpx);
            // Kind 1's button is a square scaled by L. Kind 2 scales the button separately by
            // width and height, three tenths of each.
            e.button = c.getLayoutKind() == 1 ? box (0.28f * L, 0.28f * L, cx + 0.5f * Wpx, cy + 0.55f * Hpx)
                                              : box (Wpx * 6 / 20, Hpx * 6 / 20, cx + 0.5f * Wpx, cy + 0.55f * Hpx);
            // Lists sit three sixteenths of the height above the centre.
            const float y = cy - 1.5f * 0.125f * Hpx;
            if (twoLists)
            {
                // Two lists split the row either side of the main knob's column, with the second
                // list on the left.
                e.secondList = box (0.45f * Wpx, 0.18f * Hpx, cx + 0.5f * Wpx - 0.225f * Wpx, y);
                e.firstList = box (0.45f * Wpx, 0.18f * Hpx, cx + 0.5f * Wpx + 0.225f * Wpx, y);
            }
            else if (c.getFirstCombo() != nullptr || c.getSecondCombo() != nullptr)
            {
                // A lone list is two thirds wide and fills whichever slot its combo occupies.
                const auto only = box (2 * Wpx / 3, 0.18f * Hpx, cx + 0.5f * Wpx, y);
                (c.getFirstCombo() != nullptr ? e.firstList : e.secondList) = only;
            }
            break;
        }
        case 3:
            // The main knob rises a sixteenth of the height, then drops a twelfth. The second knob
            // and its half-size toggle sit to the right.
            e.main = box (0.45f * L, 0.45f * L, cx, cy - 0.0625f * Hpx + Hpx / 12);
            e.second = box (0.28f * L, 0.28f * L, cx + 0.45f * Wpx, cy - 0.0625f * Hpx);
            e.toggle = box (0.28f * L * 0.5f, 0.28f * L * 0.5f, cx + 0.45f * Wpx, cy - 0.0625f * Hpx + Hpx / 5);
            e.firstList = box (Wpx * 12 / 15, 0.24f * Hpx, cx + Wpx / 10, cy - 5 * 0.0625f * Hpx);
            e.button = box (Wpx, Hpx * 5 / 30, cx, cy + 5 * 0.0625f * Hpx);
            break;
        case 4:
            e.firstList = box (2 * Wpx / 3, 0.24f * Hpx, cx, cy);
            e.button = box (Wpx, Hpx * 6 / 30, cx, cy + 5 * 0.0625f * Hpx);
            break;
        case 5:
        case 6:
            e.main = box (0.45f * L, 0.45f * L, cx, cy - 0.0625f * Hpx + Hpx / 12);
            // Height truncates 6·Hpx to int before an integer division by 30: Hpx 80 gives 480 /
            // 30 = 16.
            e.button = box (Wpx, (float) ((int) (6 * Hpx) / 30), cx, cy + 5 * 0.0625f * Hpx);
            if (twoLists)
            {
                e.secondList = box (0.45f * Wpx, 0.24f * Hpx, cx - 0.225f * Wpx, cy - 2.5f * 0.125f * Hpx);
                e.firstList = box (0.45f * Wpx, 0.24f * Hpx, cx + 0.225f * Wpx, cy - 2.5f * 0.125f * Hpx);
            }
            else if (c.getFirstCombo() != nullptr)
                e.firstList = box (2 * Wpx / 3, 0.24f * Hpx, cx, cy - 2.5f * 0.125f * Hpx);
            if (c.getSecondSlider() != nullptr)
                e.second = box (0.28f * L, 0.28f * L, cx, cy - 2.5f * 0.125f * Hpx);
            break;
        // The button is half the control in each dimension, centred.
        case 10:
            e.button = box (0.5f * Wpx, 0.5f * Hpx, cx, cy);
            break;
        case 21:
        {
            const float knobY = cy - 0.0625f * Hpx + Hpx / 12;
            // The main knob and button move left by an eighth of the width. The two small knobs
            // sit a fifth of the width right, one tenth of the height above and below the knob
            // row.
            e.main = box (0.3f * L, 0.3f * L, cx - 0.125f * Wpx, knobY);
            e.button = box (Wpx, (float) ((int) (6 * Hpx) / 30), cx - 0.125f * Wpx, cy + 5 * 0.0625f * Hpx);
            e.second = box (0.24f * L, 0.24f * L, cx + Wpx / 5, knobY - Hpx / 10);
            e.third = box (0.24f * L, 0.24f * L, cx + Wpx / 5, knobY + Hpx / 10);
            e.firstList = box (2 * Wpx / 3, 0.24f * Hpx, cx, cy - 2.5f * 0.125f * Hpx);
            break;
        }
        // Other kinds expect no widgets, apart from a toggle if one exists.
        default:
            break;
    }
    // Kind 3 places its own toggle. Every other kind puts it full-width, a quarter high, in the
    // list row.
    if (c.getLayoutKind() != 3 && c.getToggleButton() != nullptr)
        e.toggle = box (Wpx, Hpx * 3 / 12, cx, cy - 2.5f * 0.125f * Hpx);
    return e;
}

void expectLayout (const PanelControl& c, int W, int H)
{
    const auto e = expectedLayout (c, W, H);
    const std::tuple<const char*, juce::Component*, std::optional<Box>> widgets[] = {
        { "main knob", c.getMainSlider(), e.main },       { "second knob", c.getSecondSlider(), e.second },
        { "third knob", c.getThirdSlider(), e.third },    { "page button", c.getPageButton(), e.button },
        { "first list", c.getFirstCombo(), e.firstList }, { "second list", c.getSecondCombo(), e.secondList },
        { "toggle", c.getToggleButton(), e.toggle },
    };
    for (const auto& [name, widget, expected] : widgets)
    {
        // ASSERT returns only from this helper, so a presence mismatch skips the remaining checks
        // for this control while the caller goes on.
        ASSERT_EQ (widget != nullptr, expected.has_value()) << c.getControlId() << " " << name;
        if (widget != nullptr)
        {
            EXPECT_EQ (widget->getBounds(), *expected) << c.getControlId() << " " << name << " at " << W << "x" << H;
        }
    }
    // Lists must also centre their text.
    for (auto* list : { c.getFirstCombo(), c.getSecondCombo() })
        if (list != nullptr)
        {
            EXPECT_EQ (list->getJustificationType(), juce::Justification::centred);
        }
}
} // namespace

TEST (PanelControlLayout, WorkedExamplesOfTheTwoCommonKinds)
{
    EditorRig editor;
    const juce::Rectangle<int> rect (1000, 2000, 1000, 1000);
    const juce::Rectangle<int> panel (37, 55, 1000, 800); // its position does not count

    // Hpx 80, cy 200, Wpx 100, cx 150, L 80.
    PanelControl pitch (*editor.page, 1, rect);
    pitch.layoutControls (panel);
    // 0.56 × 80 = 44.8 → 44. The centre is (150 + 50, 200 + 16) = (200, 216), and 200 − 22 = 178.
    EXPECT_EQ (pitch.getMainSlider()->getBounds(), Box (178, 194, 44, 44)); // 44 × 44 at (200, 216)
    // This is kind 1's square button. Kind 2 would give 30 × 24.
    EXPECT_EQ (pitch.getPageButton()->getBounds(), Box (189, 233, 22, 22)); // 22 × 22 at (200, 244)

    PanelControl decay (*editor.page, 53, rect);
    ASSERT_EQ (decay.getLayoutKind(), 5);
    decay.layoutControls (panel);
    // 0.45 × 80 = 36. The centre y is 200 − 5 + 6.67 = 201.67 → 201.
    EXPECT_EQ (decay.getMainSlider()->getBounds(), Box (132, 183, 36, 36));    // 36 × 36 at (150, 201)
    // 480 / 30 = 16, at 200 + 25 = 225.
    EXPECT_EQ (decay.getPageButton()->getBounds(), Box (100, 217, 100, 16));   // 100 × 16 at (150, 225)
    // 80 × 3 / 12 = 20, at 200 − 25 = 175.
    EXPECT_EQ (decay.getToggleButton()->getBounds(), Box (100, 165, 100, 20)); // 100 × 20 at (150, 175)

    // An odd height halves to 500 before the centre is found: the centre stays at 200.
    PanelControl odd (*editor.page, 1, { 1000, 2000, 1000, 1001 });
    // Hpx is 80.08, but 1001 / 2 = 500, so cy = 800 × 2500 / 10000 = 200. The width is 0.56 ×
    // 80.08 = 44.8 → 44.
    odd.layoutControls (panel);
    EXPECT_EQ (odd.getMainSlider()->getBounds().getCentreY(), 216);
    EXPECT_EQ (odd.getMainSlider()->getBounds().getWidth(), 44);

    // An empty panel gives empty widgets at the corner.
    for (auto* c : { &pitch, &decay })
    {
        // With W and H zero, every size and centre is zero, so each widget collapses to the
        // origin.
        c->layoutControls ({});
        for (auto* w :
             std::initializer_list<juce::Component*>{ c->getMainSlider(), c->getPageButton(), c->getToggleButton() })
            if (w != nullptr)
            {
                EXPECT_EQ (w->getBounds(), Box()) << c->getControlId();
            }
    }
}

TEST (PanelControlLayout, EveryControlFollowsItsKindsFormulasAtTwoPageSizes)
{
    // The odd sizes exercise truncation on fractional pixels.
    for (const auto& [width, height] : { std::pair<int, int>{ 1280, 720 }, { 801, 601 }, { 1918, 1058 } })
    {
        EditorRig editor (width, height);
        // The panel is taken as the page less 20 in each dimension, never negative.
        const int W = std::max (width - 20, 0), H = std::max (height - 20, 0);
        for (auto* control : editor.page->getPanelControls())
            expectLayout (*control, W, H);
    }
}

TEST (PanelControlLayout, ThePageLaysOutAgainOnEveryResize)
{
    EditorRig editor (1280, 720);
    // The pointer is kept across resizes, so the same widget is expected to be moved rather than
    // replaced.
    auto* knob = editor.control (24).getMainSlider();
    const auto before = knob->getBounds();
    editor.page->setSize (900, 500);
    // setSize alone must trigger a new layout.
    EXPECT_NE (knob->getBounds(), before);
    expectLayout (editor.control (24), 880, 480);

    editor.page->setSize (15, 12); // smaller than the margins: an empty panel
    // 15 − 20 and 12 − 20 clamp to zero, giving the empty-panel result of the first test.
    EXPECT_EQ (knob->getBounds(), Box());
}
