/*
 * Checks the Edit Patch page's layout and looks against bounds recomputed in the test with
 * single-precision formulas. Tests resize or paint the page directly and compare bounds, pixels,
 * captions, tooltips, fonts and looks. Units turns a page size into the inner area and three
 * layout units, and each bounds check is written in terms of them, so the two sizes tested go
 * through the same arithmetic. Key tests read the page's selection and section rather than
 * keyPressed's result.
 */
#include "BinaryData.h"
#include "support/EditPatchWindowRig.h"

#include <gtest/gtest.h>

#include <set>

// The Edit Patch page as the window content builds it: its widgets, captions and looks, the panel's
// groups, separators and headings, the layout at any size, and the keys that change the page shown.

namespace
{
struct PageRig : EditPatchWindowRig
{
    PageRig() : EditPatchWindowRig (false) {}
};

/** The inner area's size and the layout's three units, computed here in single precision. */
struct Units
{
    // Wi and Hi: the page size less a 10-pixel margin on each side, never negative; u: a 24th of
    // the inner height; h2: half that, computed from Hi rather than from u; m: 13.8 % of the inner
    // width. At 1280 × 720: Wi 1260, Hi 700, u 29, h2 14, m 173.
    int Wi, Hi, u, h2, m;

    Units (int width, int height) :
        Wi (std::max (width - 20, 0)), Hi (std::max (height - 20, 0)), u ((int) ((float) Hi / 24.0f)),
        h2 ((int) (0.5f * (float) Hi / 24.0f)), m ((int) (0.138f * (float) Wi))
    {
    }
};
} // namespace

TEST (EditPatchLayout, ValueButtonsSitAtTheirPlacesAtTheDefaultSize)
{
    PageRig rig;
    rig.page().setSize (1280, 720);

    // At 1280 × 720 Send is m / 2 = 86 wide, ending at the right edge 10 + 1260 = 1270 and the
    // bottom 710, with Request one u = 29 above it; "+", "-", "++" and "--" are m / 4 = 43 wide
    // columns to its left.
    const struct
    {
        const char* caption;
        juce::Rectangle<int> bounds;
    } expected[] = {
        { "Send", { 1184, 681, 86, 29 } }, { "Request", { 1184, 652, 86, 29 } }, { "-", { 1141, 681, 43, 29 } },
        { "+", { 1141, 652, 43, 29 } },    { "--", { 1098, 681, 43, 29 } },      { "++", { 1098, 652, 43, 29 } },
    };
    for (const auto& e : expected)
        EXPECT_EQ (rig.button (e.caption).getBounds(), e.bounds) << e.caption;
}

TEST (EditPatchLayout, EveryBoundFollowsTheTableAtTwoSizes)
{
    PageRig rig;
    auto& page = rig.page();
    for (const auto& size : { juce::Point<int> (1280, 720), juce::Point<int> (1900, 1060) })
    {
        page.setSize (size.x, size.y);
        const Units n (size.x, size.y);
        const float W = (float) n.Wi, H = (float) n.Hi;
        // right and bottom are the inner area's far edges, 10 + Wi and 10 + Hi.
        const int right = 10 + n.Wi, bottom = 10 + n.Hi, m = n.m, u = n.u, h2 = n.h2;

        // reset and reset page fill the two bottom rows of height u, m / 2 wide, two and a half m
        // plus m / 2 left of the right edge; the name, value and raw value labels share a column
        // 3m / 2 wide left of the last m, the value label u high and the others h2; SC, APC and
        // MON hang m / 8 in from the right, with a u / 2 gap between SC and APC.
        const struct
        {
            juce::Component* c;
            juce::Rectangle<int> bounds;
        } placed[] = {
            { &rig.button ("reset"), { right - (int) (2.5f * (float) m) - m / 2, bottom - u, m / 2, u } },
            { &rig.button ("reset page"), { right - (int) (2.5f * (float) m) - m / 2, bottom - 2 * u, m / 2, u } },
            { &page.getRawValueLabel(), { right - m - 3 * m / 2, bottom - h2, 3 * m / 2, h2 } },
            { &page.getValueLabel(), { right - m - 3 * m / 2, bottom - h2 - u, 3 * m / 2, u } },
            { &page.getNameLabel(), { right - m - 3 * m / 2, bottom - 2 * h2 - u, 3 * m / 2, h2 } },
            { &page.getScreenView(),
              { (int) (W * 6225.0f * 0.975f / 10000.0f), 10, (int) (0.3f * W), (int) (0.25f * H) } },
            { &rig.button ("SC"), { right - m / 8 - m / 2, 10 + 2 * u, m / 2, u } },
            { &rig.button ("APC"), { right - m / 8 - m / 2, 10 + 3 * u + u / 2, m / 2, u } },
            { &rig.button ("MON"), { right - m / 8 - m / 2, 10 + 4 * u + u / 2, m / 2, u } },
            { &page.getKeyboard(),
              { (int) (W * 0.69500005f), (int) (0.825f * H), (int) (W * 0.38f * 0.78f), (int) (0.1f * H) } },
        };
        for (const auto& p : placed)
            EXPECT_EQ (p.c->getBounds(), p.bounds) << p.c->getName() << " at " << size.x;

        // Each controller slider starts 3.5 % further right than the one before, kept in float and
        // truncated only in the bounds: at W 1260 x runs 762.3, 789.0, 816.6.
        float x = W * 0.605f;
        for (int k = 0; k < 4; ++k, x *= 1.035f)
            EXPECT_EQ (page.getControllerSlider (k).getBounds(),
                       juce::Rectangle<int> ((int) x, (int) (0.825f * H), (int) (W * 0.38f * 0.05f), (int) (0.1f * H)))
                << k;

        // The rectangle is placed around (cx, cy), so these checks compare centres, not corners.
        const auto centred = [] (int w, int h, int cx, int cy) {
            return juce::Rectangle<int> (w, h).withCentre ({ cx, cy });
        };
        // At W 1260, H 700: cy = 26, bw = 78, bh = 20 and listX ≈ 444.5, so store is centred on x
        // (int) (156 + 444.5) = 600 and y (int) (10.2 + 26) = 36.
        const int cy = (int) (0.038f * H), bw = (int) (W * 622.5f / 10000.0f), bh = (int) (0.7f * H / 24.0f);
        const float listX = W * 3527.5f / 10000.0f;
        // The preset list is centred at listX on row cy; store and restore sit two and three
        // button widths right of it, half a small row lower, and rename, twice as wide, two and a
        // half widths right and half a small row higher.
        EXPECT_EQ (page.getPresetCombo().getBounds(),
                   centred ((int) (0.18f * W), (int) (0.7f * H / 24.0f + 0.7f * H / 24.0f), (int) listX, cy));
        EXPECT_EQ (rig.button ("store").getBounds(),
                   centred (bw, bh, (int) ((float) (2 * bw) + listX), (int) (0.35f * H / 24.0f + (float) cy)));
        EXPECT_EQ (rig.button ("restore").getBounds(),
                   centred (bw, bh, (int) ((float) (3 * bw) + listX), (int) (0.35f * H / 24.0f + (float) cy)));
        EXPECT_EQ (rig.button ("rename").getBounds(),
                   centred (2 * bw, bh, (int) (2.5f * (float) bw + listX), (int) ((float) cy - 0.35f * H / 24.0f)));
        EXPECT_EQ (page.getLogoButton().getBounds(),
                   centred ((int) (0.2f * W), (int) (0.25f * H), (int) (0.12f * W), (int) (0.075f * H)));
    }
}

TEST (EditPatchLayout, SwitchCaptionsAreLongFromAnInnerWidthOf1000)
{
    PageRig rig;
    // The long captions need an inner width of at least 1000: 1020 − 20 = 1000 turns them on, 1019
    // leaves 999 and the short ones.
    const struct
    {
        int width;
        const char* captions[3];
    } cases[] = {
        { 1020, { "Screen capture", "Auto page change", "Monitor display only" } },
        { 1019, { "SC", "APC", "MON" } },
        { 1500, { "Screen capture", "Auto page change", "Monitor display only" } },
    };
    for (const auto& c : cases)
    {
        rig.page().setSize (c.width, 600);
        const char* shortCaptions[] = { "SC", "APC", "MON" };
        // The buttons are fetched by their short captions whatever text they show.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ (rig.button (shortCaptions[i]).getButtonText(), c.captions[i]) << c.width;
    }
}

TEST (EditPatchLayout, ATinyPageHasNoNegativeSize)
{
    PageRig rig;
    // Sizes below the 20 pixels of margin make Wi and Hi zero; (25, 3) mixes a positive inner
    // width with a zero height.
    for (const auto& size : { juce::Point<int> (15, 15), juce::Point<int> (0, 0), juce::Point<int> (25, 3) })
    {
        rig.page().setSize (size.x, size.y);
        for (auto* child : rig.page().getChildren())
        {
            EXPECT_GE (child->getWidth(), 0) << child->getName();
            EXPECT_GE (child->getHeight(), 0) << child->getName();
        }
        // At least 1 × 1 so an image can be made for a 0 × 0 page; painting the whole page and its
        // children must still go through.
        juce::Image image (juce::Image::ARGB, std::max (size.x, 1), std::max (size.y, 1), true);
        juce::Graphics g (image);
        rig.page().paintEntireComponent (g, false);
    }
}

TEST (EditPatchLayout, PanelHoldsTheGroupsInBuildOrderOnTheirGrid)
{
    PageRig rig;
    const auto& controls = rig.page().getPanelControls();
    ASSERT_EQ (controls.size(), 56);

    // Build order: main parameters 1 to 33, then 39 to 56, then 34 to 38 last.
    std::vector<int> order;
    for (int id = 1; id <= 33; ++id)
        order.push_back (id);
    for (int id = 39; id <= 56; ++id)
        order.push_back (id);
    for (int id = 34; id <= 38; ++id)
        order.push_back (id);
    for (int i = 0; i < 56; ++i)
        EXPECT_EQ (controls[i]->getControlId(), order[(size_t) i]) << i;

    // The last row of main parameters: columns 0, 2, 3, 4 and 6, at x = 830 c − 415.
    const int lastRowY = (int) (1730.0f * 4.0f + 2000.0f) - 865;
    // The last row's top is (int) (1730 × 4 + 2000) − 865 = 6920 + 2000 − 865 = 8055; (x + 415) /
    // 830 turns an x back into a column, so control 30 at x 1245 gives 1660 / 830 = 2.
    std::set<int> columns;
    for (auto* c : controls)
        if (c->getControlId() <= 33 && c->getRelativeBounds().getY() == lastRowY)
            columns.insert ((c->getRelativeBounds().getX() + 415) / 830);
    EXPECT_EQ (columns, (std::set<int>{ 0, 2, 3, 4, 6 }));
    EXPECT_EQ (rig.control (30).getRelativeBounds(), juce::Rectangle<int> (830 * 2 - 415, lastRowY, 830, 1730));
    EXPECT_EQ (rig.control (33).getRelativeBounds(), juce::Rectangle<int> (830 * 6 - 415, lastRowY, 830, 1730));

    // Control 1's slot 0 is active at the start, its page button on.
    EXPECT_EQ (rig.page().getActiveDescriptor(), &rig.control (1).getDescriptor (0));
    EXPECT_TRUE (rig.control (1).getPageButton()->getToggleState());
}

TEST (EditPatchLayout, PageKeysMoveTheMainParameterAndModifiedOnesDoNothing)
{
    PageRig rig;
    auto& page = rig.page();
    using K = juce::KeyPress;
    const auto key = [&] (int code, juce::ModifierKeys mods = {}) { return page.keyPressed (K (code, mods, 0)); };

    // keyPressed returns false for these keys even when they move the selection, as End shows, so
    // the effect is read from the page. Page Up at the first control stays at index 0, section 1.
    EXPECT_FALSE (key (K::pageUpKey));
    EXPECT_EQ (page.getSelectedMainControl(), 0);
    EXPECT_EQ (page.getCurrentSection(), 1);

    EXPECT_FALSE (key (K::endKey));
    // End jumps to the last main control, index 32, section 35; Page Down there stays put.
    EXPECT_EQ (page.getSelectedMainControl(), 32);
    EXPECT_EQ (page.getCurrentSection(), 35);
    key (K::pageDownKey);
    EXPECT_EQ (page.getSelectedMainControl(), 32);

    key (K::homeKey);
    key (K::pageDownKey);
    // Index 1 is control id 2 and section 2: indices count from 0, ids and sections from 1.
    EXPECT_EQ (page.getSelectedMainControl(), 1);
    EXPECT_EQ (page.getCurrentSection(), 2);
    EXPECT_EQ (page.getActiveDescriptor()->getName(), "OSC1 Level");
    EXPECT_TRUE (rig.control (2).getPageButton()->getToggleState());

    // With Ctrl, Shift or Alt the keys do nothing and the selection stays at index 1.
    EXPECT_FALSE (key (K::homeKey, juce::ModifierKeys::ctrlModifier));
    EXPECT_FALSE (key (K::homeKey, juce::ModifierKeys::shiftModifier));
    EXPECT_FALSE (key (K::pageUpKey, juce::ModifierKeys::altModifier));
    EXPECT_EQ (page.getSelectedMainControl(), 1);
    EXPECT_EQ (page.getCurrentSection(), 2);
}

TEST (EditPatchLayout, PaintDrawsSeparatorsAndHeadingBoxesOnly)
{
    PageRig rig;
    auto& page = rig.page();
    page.setSize (1280, 720);
    // sx and sy turn 10000-unit panel coordinates into pixels over the 1260 × 700 inner area: 1200
    // × 0.126 = 151.
    const float sx = 1260.0f / 10000.0f, sy = 700.0f / 10000.0f;

    // Cleared to transparent, so any pixel paint does not touch keeps alpha 0, as checked at the
    // end.
    juce::Image image (juce::Image::ARGB, 1280, 720, true);
    {
        juce::Graphics g (image);
        // paint alone, not paintEntireComponent, so no child is drawn and only what the page
        // paints itself shows.
        page.paint (g);
    }

    // The middle of the top separator, left of the first heading; the third vertical one.
    EXPECT_EQ (image.getPixelAt ((int) (1200.0f * sx), (int) (1428.5714f * sy)), juce::Colours::black);
    EXPECT_EQ (image.getPixelAt ((int) (4150.0f * sx), (int) (6800.0f * sy)), juce::Colours::black);

    // Inside each heading's box, at its left end where no lettering is: the panel colour.
    for (auto* heading : page.getPanelImages())
    {
        const auto box = heading->getBackingBox (sx, sy);
        // Two pixels in from the box's left edge, at its vertical middle.
        EXPECT_EQ (image.getPixelAt ((int) box.getX() + 2, (int) box.getCentreY()), juce::Colour (0xFFA0A0A0));
    }

    // Elsewhere the tab's background shows through.
    for (const auto& p : { juce::Point<int> (2, 2), juce::Point<int> (640, 700), juce::Point<int> (1000, 300) })
        EXPECT_EQ (image.getPixelAt (p.x, p.y).getAlpha(), 0) << p.x << "," << p.y;
}

TEST (EditPatchLayout, EveryBuiltInDrawingDecodesAndTheLogoIsOne)
{
    // Each named resource ending in _svg must parse; createFromImageData gives nullptr on failure.
    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
    {
        const juce::String name (BinaryData::namedResourceList[i]);
        if (! name.endsWith ("_svg"))
            continue;
        int size = 0;
        const char* data = BinaryData::getNamedResource (name.toRawUTF8(), size);
        EXPECT_NE (juce::Drawable::createFromImageData (data, (size_t) size), nullptr) << name;
    }

    PageRig rig;
    auto& logo = rig.page().getLogoButton();
    EXPECT_EQ (logo.getName(), "duvraLogo");
    ASSERT_NE (logo.getNormalImage(), nullptr);
    // The logo's image must be a drawing other than juce::DrawableText.
    EXPECT_EQ (dynamic_cast<juce::DrawableText*> (logo.getNormalImage()), nullptr);
    EXPECT_EQ (rig.page().getScreenView().getName(), "duvraScreenshot");
    EXPECT_EQ (rig.page().getKeyboard().getName(), "MIDI Keyboard");
}

TEST (EditPatchLayout, ButtonsHaveTheirCaptionsTooltipsBehaviourAndLooks)
{
    PageRig rig;
    auto& page = rig.page();
    // shared is the look the content hands to the page; inherited is whatever look the page itself
    // resolves to.
    juce::LookAndFeel* shared = &page.getSharedLook();
    juce::LookAndFeel* inherited = &page.getLookAndFeel();
    EXPECT_EQ (shared, &rig.content->getPageLook());

    const struct
    {
        const char* caption;
        const char* tooltip;
        bool toggles;
        bool sharedLook;
    } buttons[] = {
        { "Send", "Send patch settings to Duvra", false, true },
        { "Request", "Get current patch settings\nfrom Duvra and update controls", false, true },
        { "SC", "Continually request\nlive screenshots from Duvra.\nCheck Duvra setup for sysex in and out enabled.",
          true, true },
        { "APC",
          "Send command so Duvra display matches control changes.\nMake sure the Duvra setting 'EXT. PAGE CHANGE' is "
          "ON.",
          true, true },
        { "MON", "Send command so Duvra display always shows level monitor.", true, true },
        { "+", "", false, true },
        { "-", "", false, true },
        { "++", "", false, false },
        { "--", "", false, false },
        { "store", "click to commit changes to the active patch", false, false },
        { "restore", "click to undo changes from the active preset", false, false },
        { "rename", "Click to rename the current patch", true, true },
        { "reset page", "Set all values for this page to defaults", false, true },
        { "reset", "Set the active parameter to the default value", false, true },
    };
    for (const auto& b : buttons)
    {
        auto& button = rig.button (b.caption);
        EXPECT_EQ (button.getTooltip(), b.tooltip) << b.caption;
        EXPECT_EQ (button.getClickingTogglesState(), b.toggles) << b.caption;
        // Buttons marked false, "++", "--", store and restore, are checked against the page's own
        // look.
        EXPECT_EQ (&button.getLookAndFeel(), b.sharedLook ? shared : inherited) << b.caption;
        EXPECT_TRUE (button.isVisible()) << b.caption;
    }

    EXPECT_EQ (page.getPresetCombo().getTooltip(),
               "You can organise these plugin presets on the 'Patch/Pattern/Sequence' tab");
    EXPECT_EQ (page.getValueLabel().getTooltip(), "Enter new value then press RETURN");
    EXPECT_FLOAT_EQ (page.getValueLabel().getFont().getHeight(), 24.0f);
    EXPECT_FLOAT_EQ (page.getRawValueLabel().getFont().getHeight(), 12.0f);

    const char* ccTooltips[] = { "modulation wheel (controller #1)", "breath (controller #2)", "(controller #3)",
                                 "foot (controller #4)" };
    for (int k = 0; k < 4; ++k)
    {
        auto& s = page.getControllerSlider (k);
        EXPECT_EQ (s.getTooltip(), ccTooltips[k]);
        EXPECT_EQ (s.getMinimum(), 0.0);
        EXPECT_EQ (s.getMaximum(), 127.0);
        EXPECT_EQ (s.getValue(), 63.0);
        EXPECT_EQ (s.getSliderStyle(), juce::Slider::LinearBarVertical);
    }

    // Knobs and lists: the panel's look for the level, modulation-amount and choice groups.
    for (auto* c : page.getPanelControls())
    {
        const int kind = c->getLayoutKind();
        // Layout kinds 2, 3 and 6 take the panel look, every other kind the shared one; the next
        // check keeps the two looks distinct so the cases can be told apart.
        juce::LookAndFeel* expected = kind == 2 || kind == 3 || kind == 6 ? &page.getPanelLook() : shared;
        EXPECT_NE (&page.getPanelLook(), shared);
        EXPECT_EQ (&c->getPageButton()->getLookAndFeel(), expected) << c->getControlId();
        if (auto* s = c->getMainSlider())
        {
            EXPECT_EQ (&s->getLookAndFeel(), expected) << c->getControlId();
        }
    }

    // Image and view: 512 × 256 RGB, cleared.
    const auto& screen = page.getScreenImage();
    // 512 × 256 is the 128 × 64 display at four image pixels per display pixel; the black pixel
    // shows the image starts cleared.
    EXPECT_EQ (screen.getWidth(), 512);
    EXPECT_EQ (screen.getHeight(), 256);
    EXPECT_EQ (screen.getFormat(), juce::Image::RGB);
    EXPECT_EQ (screen.getPixelAt (300, 100), juce::Colours::black);
}
