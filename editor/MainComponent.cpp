#include "MainComponent.h"

#include "BinaryData.h"
#include "CustomLook.h"
#include "MIDIProcessor.h"
#include "ParameterChange.h"
#include "PatchSetup.h"
#include "ResponseCurves.h"
#include "SettingsStore.h"

#include <cstring>
#include <optional>

namespace
{
/** A row of groups on the panel, in 1/10000 of its width and height. */
struct PanelRow
{
    int firstId;
    int count;
    float originX; // the first group's centre; each next one stepX further right
    float stepX;
    int halfWidth;
    int y;
    int width;
    int height;
};

// In build order. The main parameters stand apart: a grid of seven columns.
constexpr int numMainParameters = PanelControl::numMainParameters;
constexpr int mainColumns = 7;
constexpr int mainColumnWidth = 830;
constexpr int mainRowHeight = 1730;
constexpr float mainFirstRowCentre = 2000.0f;

constexpr PanelRow rows[] = {
    { 39, 6, 6225.0f, 684.75f, 342, 3043, 684, 1686 }, // modulation amounts
    { 45, 6, 6225.0f, 684.75f, 342, 4730, 684, 1686 }, // LFOx and LFO
    { 51, 6, 6225.0f, 684.75f, 342, 6417, 684, 1686 }, // EG
    { 34, 5, 2905.0f, 622.5f, 342, 90, 684, 1686 },    // presets
};

/** The column of a main parameter: ids 30 and 33 each skip one, leaving gaps in the last row. */
constexpr int mainColumnOf (int controlId) noexcept
{
    return controlId - 1 + (controlId >= 30 ? 1 : 0) + (controlId >= 33 ? 1 : 0);
}

int16_t readInt16 (const uint8_t* bytes) noexcept
{
    return (int16_t) (uint16_t) (bytes[0] | (bytes[1] << 8));
}

int32_t readInt32 (const uint8_t* bytes) noexcept
{
    return (int32_t) readUint32 (0, bytes);
}

int32_t readUint16 (const uint8_t* bytes) noexcept
{
    return bytes[0] | (bytes[1] << 8);
}

/** The sub-parameters of the EG groups 51..55: slot 0 and the other slot, for a global EG (plus its
    number) and for the page's own. */
struct EgCodes
{
    int globalMain, globalOther, ownMain, ownOther;
};

constexpr EgCodes egCodes[] = {
    { 12, 88, 10, 71 },  // 51 delay, trigger
    { 20, 114, 11, 76 }, // 52 attack, shape
    { 28, 96, 12, 72 },  // 53 decay, repeat flag
    { 36, 96, 13, 72 },  // 54 sustain, restart flag
    { 44, 110, 14, 78 }, // 55 release, unipolar
};
constexpr int firstEgControl = 51, lastEgControl = 55, egDepthControl = 56;
constexpr int egRepeatControl = 53, egRestartControl = 54;
constexpr uint8_t egRepeatBit = 2, egRestartBit = 1;
constexpr int lfoxWaveformControl = 45, lfoxAmountControl = 47;
constexpr int firstRouteControl = 39, lfoWaveformControl = 48, lfoFrequencyControl = 49, lfoAmountControl = 50;
constexpr int lfoxChoiceCode = 80;
constexpr int ownEgCache = 4;
constexpr int keyVelocity = 64; // for note-off too, whatever the keyboard reports

/** Where the fields of the EG a page uses start in a record: global EG e, or the block's own. */
const uint8_t* egFieldsOf (const uint8_t* record, const uint8_t* block, int egChoice) noexcept
{
    return egChoice <= 3 ? record + PatchLayout::globalEgOffset + PatchLayout::globalEgStride * egChoice
                         : block + PatchLayout::blockEgOffset;
}

/** Where global LFO x starts in a record. */
const uint8_t* lfoFieldsOf (const uint8_t* record, int lfoChoice) noexcept
{
    return record + PatchLayout::globalLfoOffset + PatchLayout::globalLfoStride * lfoChoice;
}

/** A main parameter's value: the block's main value plus its offset, a third of it on the pitch pages,
    which keep a scale three times as fine as their knobs. */
int32_t mainValueOf (const uint8_t* block, int section) noexcept
{
    int64_t value = (int64_t) readInt32 (block + PatchLayout::blockMainValueOffset) +
                    readInt16 (block + PatchLayout::blockOffsetValueByte);
    if (ParameterSections::isPitchSection (section))
        value /= 3;
    return (int32_t) juce::jlimit ((int64_t) INT32_MIN, (int64_t) INT32_MAX, value);
}

/** The block of a section in a record; the pages' sections always have one. */
const uint8_t* blockOf (const uint8_t* record, int section) noexcept
{
    const int block = ParameterSections::blockForSection (section);
    return record + PatchLayout::blockStart (
                        block == ParameterSections::noBlock ? ParameterSections::lastBlockForSection : block);
}

/** A section heading: its drawing and its centre, in 1/10000 of the panel. */
struct HeadingPlan
{
    const char* data;
    int size;
    float centreX, centreY;
};

// Each row heading lies 1730 below the one above; the y values are the panel's single-precision constants.
const HeadingPlan headings[] = {
    { BinaryData::heading01_svg, BinaryData::heading01_svgSize, 3320.0f, 1428.5714f },
    { BinaryData::heading02_svg, BinaryData::heading02_svgSize, 3320.0f, 3158.5713f },
    { BinaryData::heading03_svg, BinaryData::heading03_svgSize, 3320.0f, 4888.5713f },
    { BinaryData::heading04_svg, BinaryData::heading04_svgSize, 830.0f, 6618.5713f },
    { BinaryData::heading05_svg, BinaryData::heading05_svgSize, 2905.0f, 6618.5713f },
    { BinaryData::heading06_svg, BinaryData::heading06_svgSize, 4980.0f, 6618.5713f },
    { BinaryData::heading07_svg, BinaryData::heading07_svgSize, 2905.0f, 8348.5713f },
    { BinaryData::heading08_svg, BinaryData::heading08_svgSize, 4980.0f, 8348.5713f },
    { BinaryData::heading09_svg, BinaryData::heading09_svgSize, 7936.875f, 3043.375f },
    { BinaryData::heading10_svg, BinaryData::heading10_svgSize, 6909.75f, 4730.125f },
    { BinaryData::heading11_svg, BinaryData::heading11_svgSize, 8964.0f, 4730.125f },
    { BinaryData::heading12_svg, BinaryData::heading12_svgSize, 7936.875f, 6416.8745f },
};
static_assert (std::size (headings) == MainComponent::numHeadings);

/** A separator line of the panel, in 1/10000 of its width and height. */
struct Separator
{
    float x1, y1, x2, y2;
};

constexpr Separator separators[] = {
    { 830.0f, 1428.5714f, 5810.0f, 1428.5714f },    { 207.5f, 3158.5713f, 5810.0f, 3158.5713f },
    { 207.5f, 4888.5713f, 5810.0f, 4888.5713f },    { 207.5f, 6618.5713f, 5810.0f, 6618.5713f },
    { 1660.0f, 8348.5713f, 5810.0f, 8348.5713f },   { 1660.0f, 1428.5714f, 1660.0f, 1728.5714f },
    { 1660.0f, 6618.5713f, 1660.0f, 6918.5713f },   { 4150.0f, 6618.5713f, 4150.0f, 6918.5713f },
    { 1660.0f, 8348.5713f, 1660.0f, 8648.5713f },   { 4150.0f, 8348.5713f, 4150.0f, 8648.5713f },
    { 7936.875f, 4730.125f, 7936.875f, 5030.125f }, { 6225.0f, 3043.375f, 9648.75f, 3043.375f },
    { 6225.0f, 4730.125f, 9648.75f, 4730.125f },    { 6225.0f, 6416.8745f, 9648.75f, 6416.8745f },
    { 6225.0f, 8103.6245f, 9648.75f, 8103.6245f },
};
static_assert (std::size (separators) == MainComponent::numSeparators);

constexpr float separatorThickness = 2.0f;

constexpr const char* valueEntryTooltip = "Enter new value then press RETURN";
constexpr const char* presetListTooltip = "You can organise these plugin presets on the 'Patch/Pattern/Sequence' tab";
constexpr const char* controllerTooltips[] = { "modulation wheel (controller #1)", "breath (controller #2)",
                                               "(controller #3)", "foot (controller #4)" };
constexpr float valueFontHeight = 24.0f, rawValueFontHeight = 12.0f;

/** The three display switches: short and long captions. */
constexpr const char* switchCaptions[3][2] = { { "SC", "Screen capture" },
                                               { "APC", "Auto page change" },
                                               { "MON", "Monitor display only" } };

/** 0.695 one step above its nearest float, as the keyboard's left edge is placed. */
float keyboardLeftFactor() noexcept
{
    const uint32_t bits = 0x3F31EB86;
    float f;
    std::memcpy (&f, &bits, sizeof (f));
    return f;
}
} // namespace

//==============================================================================
int MainComponent::controlIdAt (int buildIndex) noexcept
{
    if (buildIndex < numMainParameters)
        return buildIndex + 1;
    int index = buildIndex - numMainParameters;
    for (const auto& row : rows)
    {
        if (index < row.count)
            return row.firstId + index;
        index -= row.count;
    }
    return 0;
}

juce::Rectangle<int> MainComponent::relativeBoundsAt (int buildIndex) noexcept
{
    if (buildIndex < numMainParameters)
    {
        const int c = mainColumnOf (buildIndex + 1);
        const int x = mainColumnWidth * (c % mainColumns) - mainColumnWidth / 2;
        const int y =
            (int) ((float) mainRowHeight * (float) (c / mainColumns) + mainFirstRowCentre) - mainRowHeight / 2;
        return { x, y, mainColumnWidth, mainRowHeight };
    }

    int index = buildIndex - numMainParameters;
    for (const auto& row : rows)
    {
        if (index < row.count)
            return { (int) (row.originX + row.stepX * (float) index) - row.halfWidth, row.y, row.width, row.height };
        index -= row.count;
    }
    return {};
}

//==============================================================================
MainComponent::MainComponent (PatchEditorHost& editorHost, juce::LookAndFeel& look) :
    host (editorHost), sharedLook (look)
{
    panelLook = std::make_unique<CustomLook> (1);

    setWantsKeyboardFocus (true);
    valueLabel.setTooltip (valueEntryTooltip);

    // The tooltip promises typed entry: a double click opens the label for a number, Return takes it.
    valueLabel.setEditable (false, true, false);
    valueLabel.onEditorShow = [this] { valueEditorShown(); };
    valueLabel.onTextChange = [this] { typedValueEntered(); };

    auto logo = PanelImage::decodeOr (BinaryData::duvraLogo_svg, (size_t) BinaryData::duvraLogo_svgSize, "Image N/A!");
    logoButton = std::make_unique<juce::DrawableButton> ("duvraLogo", juce::DrawableButton::ImageFitted);
    logoButton->setImages (logo.get());
    addAndMakeVisible (*logoButton);

    for (auto* b : { &screenshotButton, &autoPageButton, &monitorButton })
        addAndMakeVisible (*b);

    // A software image: the drawing context kept on it for the page's life then reaches the very pixels
    // the view shows, which a native image need not.
    screenImage = juce::Image (juce::Image::RGB, screenWidth * screenPixelSize, screenHeight * screenPixelSize, true,
                               juce::SoftwareImageType());
    screenView.setImage (screenImage, juce::RectanglePlacement::centred);

    for (auto* b : { &screenshotButton, &autoPageButton, &monitorButton })
        b->addListener (this);
    sendButton.setButtonText ("Send");
    requestButton.setButtonText ("Request");
    addAndMakeVisible (sendButton);
    addAndMakeVisible (requestButton);

    buildPanel();

    for (auto* label : { &valueLabel, &nameLabel, &rawValueLabel })
    {
        label->setLookAndFeel (&sharedLook);
        label->setJustificationType (juce::Justification::right);
    }
    valueLabel.setFont (juce::Font (valueFontHeight));
    rawValueLabel.setFont (juce::Font (rawValueFontHeight));
    for (auto* label : { &valueLabel, &nameLabel, &rawValueLabel })
        addAndMakeVisible (*label);

    screenGraphics = std::make_unique<juce::Graphics> (screenImage);
    sendButton.addListener (this);
    requestButton.addListener (this);
    addAndMakeVisible (screenView);

    struct ButtonPlan
    {
        juce::TextButton& button;
        const char* caption;
        const char* tooltip;
        bool toggles;
        int firstRepeatMs, repeatMs; // 0: no repeat
        bool sharedLook;
    };

    // "Inherited" looks are the tab component's, the page's own.
    const ButtonPlan buttons[] = {
        { sendButton, "Send", "Send patch settings to Duvra", false, 0, 0, true },
        { requestButton, "Request", "Get current patch settings\nfrom Duvra and update controls", false, 0, 0, true },
        { screenshotButton, "SC",
          "Continually request\nlive screenshots from Duvra.\nCheck Duvra setup for sysex in and out enabled.", true, 0,
          0, true },
        { autoPageButton, "APC",
          "Send command so Duvra display matches control changes.\nMake sure the Duvra setting 'EXT. PAGE CHANGE' is "
          "ON.",
          true, 0, 0, true },
        { monitorButton, "MON", "Send command so Duvra display always shows level monitor.", true, 0, 0, true },
        { stepUpButton, "+", nullptr, false, 150, 30, true },
        { stepDownButton, "-", nullptr, false, 150, 30, true },
        { coarseUpButton, "++", nullptr, false, 400, 30, false },
        { coarseDownButton, "--", nullptr, false, 400, 30, false },
        { storeButton, "store", "click to commit changes to the active patch", false, 0, 0, false },
        { restoreButton, "restore", "click to undo changes from the active preset", false, 0, 0, false },
        { renameButton, "rename", "Click to rename the current patch", true, 0, 0, true },
        { resetPageButton, "reset page", "Set all values for this page to defaults", false, 0, 0, true },
        { resetButton, "reset", "Set the active parameter to the default value", false, 0, 0, true },
    };

    for (const auto& plan : buttons)
    {
        auto& b = plan.button;
        b.setButtonText (plan.caption);
        if (plan.tooltip != nullptr)
            b.setTooltip (plan.tooltip);
        b.setClickingTogglesState (plan.toggles);
        if (plan.firstRepeatMs > 0)
            b.setRepeatSpeed (plan.firstRepeatMs, plan.repeatMs);
        if (plan.sharedLook)
            b.setLookAndFeel (&sharedLook);
        if (&b != &sendButton && &b != &requestButton && &b != &screenshotButton && &b != &autoPageButton &&
            &b != &monitorButton)
        {
            addAndMakeVisible (b);
            b.addListener (this);
        }
    }

    presetCombo.setTooltip (presetListTooltip);
    presetCombo.setLookAndFeel (&sharedLook);
    addAndMakeVisible (presetCombo);
    presetCombo.addListener (this);

    for (size_t k = 0; k < ccSliders.size(); ++k)
    {
        auto& slider = ccSliders[k];
        slider.setSliderStyle (juce::Slider::LinearBarVertical);
        slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, slider.getTextBoxWidth(), slider.getTextBoxHeight());
        slider.addListener (this);
        slider.setPopupMenuEnabled (true);
        slider.setRange (0.0, 127.0, 1.0);
        slider.setTooltip (controllerTooltips[k]);
        addAndMakeVisible (slider);
        slider.setValue (63.0, juce::dontSendNotification);
    }
    keyboard.setName ("MIDI Keyboard");
    addAndMakeVisible (keyboard);
    keyboardState.addListener (this);

    applyLookAndFeels();

    refreshPresetList (true);
    if (auto* store = host.getSettingsStore())
        presetCombo.setSelectedId (store->getPresetIndex() + 1, juce::dontSendNotification);

    refreshCurrentPreset();
    loadFromSettings();
}

MainComponent::~MainComponent()
{
    // The keyboard's state goes last of all but may still be told of a note meanwhile.
    keyboardState.removeListener (this);

    // The rest goes with the members, in the reverse order of their declaration: the drawing context
    // before its image, the headings before the controls, the controls before the panel's look.
}

void MainComponent::buildPanel()
{
    for (const auto& heading : headings)
        panelImages.add (new PanelImage (heading.data, (size_t) heading.size, heading.centreX, heading.centreY));

    for (int i = 0; i < PanelControl::numControls; ++i)
        panelControls.add (new PanelControl (*this, controlIdAt (i), relativeBoundsAt (i)));

    activeDescriptor = &panelControls[0]->getDescriptor (ParameterDescriptor::slotMain);
    selectedMainControl = 0;
    if (auto* processor = host.getMidiProcessor())
        processor->requestPanelRefresh();
}

void MainComponent::applyLookAndFeels()
{
    sendButton.setLookAndFeel (&sharedLook);
    requestButton.setLookAndFeel (&sharedLook);

    // Knobs and lists of the modulation amounts and of the groups with a choice list take the panel's look.
    for (auto* control : panelControls)
    {
        const int kind = control->getLayoutKind();
        control->applyToChildren (kind == 2 || kind == 3 || kind == 6 ? panelLook.get() : &sharedLook);
    }
}

PanelControl* MainComponent::findControl (int controlId) const noexcept
{
    for (auto* control : panelControls)
        if (control->getControlId() == controlId)
            return control;
    return nullptr;
}

juce::TextButton* MainComponent::findButton (const juce::String& caption) noexcept
{
    juce::TextButton* all[] = { &sendButton,   &requestButton,  &screenshotButton, &autoPageButton,   &monitorButton,
                                &stepUpButton, &stepDownButton, &coarseUpButton,   &coarseDownButton, &renameButton,
                                &storeButton,  &restoreButton,  &resetPageButton,  &resetButton };
    const juce::String shortCaptions[] = { "SC", "APC", "MON" };
    for (int i = 0; i < 3; ++i)
        if (caption == shortCaptions[i])
            return all[2 + i];
    for (auto* b : all)
        if (b->getButtonText() == caption)
            return b;
    return nullptr;
}

//==============================================================================
void MainComponent::selectSection (ParameterDescriptor& descriptor, int controlIndex)
{
    if (descriptor.hasFixedAddress())
    {
        currentSection = descriptor.getSection();
        activeDescriptor = &descriptor;
        if (auto* processor = host.getMidiProcessor())
            processor->requestPanelRefresh();
        for (auto* control : panelControls)
            control->clearModulationSelection();
    }
    selectedMainControl = controlIndex;
}

bool MainComponent::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    if (mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown() || mods.isCommandDown())
        return false;

    const int code = key.getKeyCode();
    const int last = PanelControl::numMainParameters - 1;
    if (code == juce::KeyPress::homeKey)
        selectedMainControl = 0;
    else if (code == juce::KeyPress::endKey)
        selectedMainControl = last;
    else if (code == juce::KeyPress::pageUpKey && selectedMainControl > 0)
        --selectedMainControl;
    else if (code == juce::KeyPress::pageDownKey && selectedMainControl < last)
        ++selectedMainControl;
    else
        return false;

    panelControls[selectedMainControl]->select();

    // The key also goes on to the window's other handlers.
    return false;
}

//==============================================================================
void MainComponent::paint (juce::Graphics& g)
{
    drawPanel (g, panelColour);
}

void MainComponent::drawPanel (juce::Graphics& g, juce::Colour headingColour) const
{
    const float sx = (float) juce::jmax (getWidth() - 2 * panelMargin, 0) / 10000.0f;
    const float sy = (float) juce::jmax (getHeight() - 2 * panelMargin, 0) / 10000.0f;

    g.setColour (juce::Colours::black);
    const juce::PathStrokeType stroke (separatorThickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    for (const auto& s : separators)
    {
        juce::Path line;
        line.startNewSubPath (s.x1 * sx, s.y1 * sy);
        line.lineTo (s.x2 * sx, s.y2 * sy);
        g.strokePath (line, stroke);
    }

    for (auto* heading : panelImages)
        heading->draw (g, sx, sy, headingColour);
}

void MainComponent::resized()
{
    const int Wi = juce::jmax (getWidth() - 2 * panelMargin, 0);
    const int Hi = juce::jmax (getHeight() - 2 * panelMargin, 0);
    const float W = (float) Wi, H = (float) Hi;
    const int m0 = panelMargin;

    // Single precision in the order written, then truncated: the pixel positions depend on it.
    const int u = (int) (H / 24.0f);
    const int h2 = (int) (0.5f * H / 24.0f);
    const int m = (int) (0.138f * W);

    const auto placeCentred = [] (juce::Component& c, int width, int height, int centreX, int centreY)
    {
        c.setSize (juce::jmax (width, 0), juce::jmax (height, 0));
        c.setCentrePosition (centreX, centreY);
    };
    const auto place = [] (juce::Component& c, int x, int y, int width, int height)
    { c.setBounds (x, y, juce::jmax (width, 0), juce::jmax (height, 0)); };

    const float listCentreX = W * 3527.5f / 10000.0f;
    const int cy = (int) (0.038f * H);
    placeCentred (presetCombo, (int) (0.18f * W), (int) (0.7f * H / 24.0f + 0.7f * H / 24.0f), (int) listCentreX, cy);
    const int bw = (int) (W * 622.5f / 10000.0f);
    const int bh = (int) (0.7f * H / 24.0f);
    const int lowerRowY = (int) (0.35f * H / 24.0f + (float) cy);
    placeCentred (storeButton, bw, bh, (int) ((float) (2 * bw) + listCentreX), lowerRowY);
    placeCentred (restoreButton, bw, bh, (int) ((float) (3 * bw) + listCentreX), lowerRowY);
    placeCentred (renameButton, 2 * bw, bh, (int) (2.5f * (float) bw + listCentreX),
                  (int) ((float) cy - 0.35f * H / 24.0f));

    const juce::Rectangle<int> panel (m0, m0, Wi, Hi);
    for (auto* control : panelControls)
        control->layoutControls (panel);

    const int right = m0 + Wi, bottom = m0 + Hi;
    place (sendButton, right - m / 2, bottom - u, m / 2, u);
    place (requestButton, right - m / 2, bottom - 2 * u, m / 2, u);
    place (stepDownButton, right - m / 2 - m / 4, bottom - u, m / 4, u);
    place (stepUpButton, right - m / 2 - m / 4, bottom - 2 * u, m / 4, u);
    place (coarseDownButton, right - (m / 2 + m / 4) - m / 4, bottom - u, m / 4, u);
    place (coarseUpButton, right - (m / 2 + m / 4) - m / 4, bottom - 2 * u, m / 4, u);

    const int labelX = right - m - (3 * m) / 2;
    place (rawValueLabel, labelX, bottom - h2, (3 * m) / 2, h2);
    place (valueLabel, labelX, bottom - h2 - u, (3 * m) / 2, u);
    place (nameLabel, labelX, bottom - 2 * h2 - u, (3 * m) / 2, h2);

    const int resetX = right - (int) (2.5f * (float) m) - m / 2;
    place (resetButton, resetX, bottom - u, m / 2, u);
    place (resetPageButton, resetX, bottom - 2 * u, m / 2, u);

    place (screenView, (int) (W * 6225.0f * 0.975f / 10000.0f), m0, (int) (0.3f * W), (int) (0.25f * H));
    const int switchX = right - m / 8 - m / 2;
    place (screenshotButton, switchX, m0 + 2 * u, m / 2, u);
    place (autoPageButton, switchX, m0 + 3 * u + u / 2, m / 2, u);
    place (monitorButton, switchX, m0 + 4 * u + u / 2, m / 2, u);

    placeCentred (*logoButton, (int) (0.2f * W), (int) (0.25f * H), (int) (0.12f * W), (int) (0.075f * H));

    const int stripY = (int) (0.825f * H), stripHeight = (int) (0.1f * H);
    float sliderX = W * 0.605f;
    for (auto& slider : ccSliders)
    {
        place (slider, (int) sliderX, stripY, (int) (W * 0.38f * 0.05f), stripHeight);
        sliderX *= 1.035f;
    }
    place (keyboard, (int) (keyboardLeftFactor() * W), stripY, (int) (W * 0.38f * 0.78f), stripHeight);

    setSwitchCaptions (Wi >= longCaptionWidth);
}

void MainComponent::setSwitchCaptions (bool longCaptions)
{
    juce::TextButton* switches[] = { &screenshotButton, &autoPageButton, &monitorButton };
    for (int i = 0; i < 3; ++i)
    {
        const juce::String caption (switchCaptions[i][longCaptions ? 1 : 0]);
        if (switches[i]->getButtonText() != caption)
            switches[i]->setButtonText (caption);
    }
}

//==============================================================================
void MainComponent::updateValueLabels()
{
    if (activeDescriptor == nullptr)
        return;

    // Setting the text would close the editor of a value being typed.
    if (! valueLabel.isBeingEdited())
        valueLabel.setText (activeDescriptor->getValueText(), juce::dontSendNotification);
    rawValueLabel.setText (juce::String (activeDescriptor->getValue()), juce::dontSendNotification);
    nameLabel.setText (activeDescriptor->getName(), juce::dontSendNotification);
}

void MainComponent::resetControlToPreset (ParameterDescriptor& d, bool secondSlider, bool thirdSlider)
{
    auto* store = host.getSettingsStore();
    if (store == nullptr)
        return;

    std::array<uint8_t, PatchLayout::recordSize> stored;
    {
        const juce::ScopedLock sl (store->getPresetLock());
        std::memcpy (stored.data(), store->getActiveStoredPreset(), stored.size());
    }

    const uint8_t* R = stored.data();
    const int section = d.hasFixedAddress() ? d.getSection() : currentSection;
    const uint8_t* B = blockOf (R, section);

    if (d.hasFixedAddress())
    {
        if (d.getSubParameter() == ParameterDescriptor::mainValueCode)
            d.setValue (mainValueOf (B, section));
        return;
    }

    // The value at the address the control sends to: the LFO and EG the page uses now, which stay so.
    const int e = pageEgChoice, x = pageLfoChoice;
    const uint8_t* E = egFieldsOf (R, B, e);
    std::optional<int32_t> main, second, third;
    const int id = d.getControlId();

    if (id >= firstRouteControl && id < firstRouteControl + PatchLayout::numRoutes)
    {
        const uint8_t* route = B + PatchLayout::blockRoutesOffset + PatchLayout::routeStride * (id - firstRouteControl);
        main = readInt16 (route + PatchLayout::routeDepthOffset);
        second = readInt16 (route + PatchLayout::routeAlternateDepthOffset);
    }
    else if (id == ParameterDescriptor::lfoxFrequencyControl)
    {
        if (x <= 3)
            main = readInt16 (lfoFieldsOf (R, x) + PatchLayout::lfoRateOffset);
    }
    else if (id == lfoxAmountControl)
        main = readInt16 (B + PatchLayout::blockLfoxAmountOffset);
    else if (id == lfoFrequencyControl)
    {
        main = readInt16 (B + PatchLayout::blockLfoFrequencyOffset);
        second = readInt16 (B + PatchLayout::blockFmFromLfoxOffset);
        third = readInt16 (B + PatchLayout::blockFmFromEgOffset);
    }
    else if (id == lfoAmountControl)
        main = readInt16 (B + PatchLayout::blockLfoAmountOffset);
    else if (id == firstEgControl)
        main = readUint16 (E + PatchLayout::egDelayOffset);
    else if (id == firstEgControl + 1)
    {
        main = logCurve (readInt32 (E + PatchLayout::egAttackOffset));
        second = (int8_t) E[PatchLayout::egShapeByte];
    }
    else if (id == egRepeatControl)
        main = logCurve (readInt32 (E + PatchLayout::egDecayOffset));
    else if (id == egRestartControl)
        main = readUint16 (E + PatchLayout::egSustainOffset);
    else if (id == lastEgControl)
        main = logCurve (readInt32 (E + PatchLayout::egReleaseOffset));
    else if (id == egDepthControl)
        main = readInt16 (B + PatchLayout::blockEgDepthOffset);

    if (! main.has_value())
        return;

    const auto& chosen = thirdSlider ? third : secondSlider ? second : main;
    if (chosen.has_value())
        d.setValue (*chosen);
}

bool MainComponent::readdress (ParameterDescriptor& d)
{
    if (d.hasFixedAddress())
        return true;

    d.setSection (currentSection);

    const int id = d.getControlId(), slot = d.getSlotIndex();
    const int x = pageLfoChoice, e = pageEgChoice;
    const bool isGlobalEg = e <= 3;
    const auto toGlobal = [&d] (int code)
    {
        d.setSection (ParameterSections::global);
        d.setSubParameter (code);
    };

    // A received patch can name an LFOx past the four there are: what would address it goes nowhere,
    // rather than to whatever parameter 76 + x or 4 + x happens to name.
    const bool usesLfox = id == lfoxWaveformControl || id == ParameterDescriptor::lfoxFrequencyControl ||
                          (id == lfoxAmountControl && slot == ParameterDescriptor::slotSecondCombo);
    if (usesLfox && x > 3)
        return false;

    if (id == lfoxWaveformControl)
        toGlobal ((slot == ParameterDescriptor::slotFirstCombo ? 80 : 76) + x);
    else if (id == ParameterDescriptor::lfoxFrequencyControl)
    {
        if (slot == ParameterDescriptor::slotMain || slot == ParameterDescriptor::slotFirstCombo)
            toGlobal (4 + x);
        else if (slot == ParameterDescriptor::slotSecondCombo)
            toGlobal (72 + x);
    }
    else if (id == lfoxAmountControl)
    {
        if (slot == ParameterDescriptor::slotFirstCombo)
        {
            d.setSubParameter (lfoxChoiceCode);
            pageLfoChoice = (uint8_t) d.getValue();
        }
        else if (slot == ParameterDescriptor::slotSecondCombo)
            toGlobal (84 + x);
    }
    else if (id >= firstEgControl && id <= lastEgControl)
    {
        const auto& codes = egCodes[id - firstEgControl];
        const bool isMain = slot == ParameterDescriptor::slotMain;
        if (isGlobalEg)
            toGlobal ((isMain ? codes.globalMain : codes.globalOther) + e);
        else
            d.setSubParameter (isMain ? codes.ownMain : codes.ownOther);

        // Repeat and restart share one byte: the change carries both, the other as last known.
        if (! isMain && (id == egRepeatControl || id == egRestartControl))
        {
            auto& cached = egFlagsCache[(size_t) (isGlobalEg ? e : ownEgCache)];
            const uint8_t bit = id == egRepeatControl ? egRepeatBit : egRestartBit;
            const uint8_t other = id == egRepeatControl ? egRestartBit : egRepeatBit;
            cached = (uint8_t) (d.getValue() != 0 ? (cached | bit) : (cached & other));
            d.setValueQuietly (cached);
        }
    }
    else if (id == egDepthControl && slot == ParameterDescriptor::slotFirstCombo)
    {
        d.setSubParameter (ParameterDescriptor::egChoiceCode);
        pageEgChoice = (uint8_t) d.getValue();
    }

    return true;
}

void MainComponent::sendParameterChange (ParameterDescriptor& d)
{
    // Only a rename in progress ends: refreshing the list on every knob event would be work for nothing.
    if (renaming)
        endRename();

    const bool addressed = readdress (d);
    activeDescriptor = &d;

    // A byte above 127 would break the NRPN it travels in and everything the synthesizer reads after it.
    if (! addressed || ! d.hasSendableMessage())
        return;

    uint8_t bytes[4];
    d.getMessageBytes (bytes);
    if (auto* processor = host.getMidiProcessor())
        processor->postRequest (RequestType::queueParameterChange, bytes, (int32_t) sizeof (bytes));
}

void MainComponent::refreshCurrentPreset()
{
    auto* store = host.getSettingsStore();
    if (store == nullptr)
        return;

    // One hold of the lock for both copies, so that they come from one patch; no widget is touched under it.
    std::array<uint8_t, PatchLayout::recordSize> snapshot;
    std::array<uint8_t, PatchLayout::mappingBytes> mapping;
    {
        const juce::ScopedLock sl (store->getPresetLock());
        std::memcpy (snapshot.data(), store->getActiveSnapshot(), snapshot.size());
        std::memcpy (mapping.data(), store->getActiveWorking() + PatchLayout::mappingOffset, mapping.size());
    }

    showMappingRows (mapping.data());
    pollPresetChanges();

    const uint8_t* S = snapshot.data();
    const uint8_t* page = blockOf (S, currentSection);
    pageEgChoice = page[PatchLayout::blockEgChoiceByte];
    pageLfoChoice = page[PatchLayout::blockLfoxChoiceByte];
    for (int k = 0; k < PatchLayout::numGlobalUnits; ++k)
        egFlagsCache[(size_t) k] =
            S[PatchLayout::globalEgOffset + PatchLayout::globalEgStride * k + PatchLayout::egRepeatRestartByte];
    egFlagsCache[ownEgCache] = page[PatchLayout::blockEgOffset + PatchLayout::egRepeatRestartByte];

    const int e = pageEgChoice, x = pageLfoChoice;
    const bool isGlobalEg = e <= 3;
    const uint8_t* E = egFieldsOf (S, page, e);
    const uint8_t* L = x <= 3 ? lfoFieldsOf (S, x) : nullptr;

    for (auto* control : panelControls)
    {
        // Slots in the order 0, 1, 2, 3, 5, 4: a value not given leaves its slot as it is.
        std::array<std::optional<int32_t>, ParameterDescriptor::numSlots> v;
        const auto& d0 = control->getDescriptor (ParameterDescriptor::slotMain);
        const int id = control->getControlId();
        const uint8_t* B = d0.hasFixedAddress() ? blockOf (S, d0.getSection()) : page;

        if (d0.hasFixedAddress())
        {
            if (d0.getSubParameter() != ParameterDescriptor::mainValueCode)
                continue;
            v[0] = mainValueOf (B, d0.getSection());
            v[3] = B[PatchLayout::blockOptionByte];
            v[5] = B[PatchLayout::blockNoteTrackingByte];
        }
        else if (id >= firstRouteControl && id < firstRouteControl + PatchLayout::numRoutes)
        {
            const uint8_t* route =
                B + PatchLayout::blockRoutesOffset + PatchLayout::routeStride * (id - firstRouteControl);
            v[0] = readInt16 (route + PatchLayout::routeDepthOffset);
            v[1] = readInt16 (route + PatchLayout::routeAlternateDepthOffset);
            v[3] = route[PatchLayout::routeDestinationByte];
            v[4] = route[PatchLayout::routeUnipolarByte];
        }
        else if (id == lfoxWaveformControl)
        {
            if (L != nullptr)
            {
                v[3] = L[PatchLayout::lfoWaveformByte];
                v[4] = L[PatchLayout::lfoFlagsByte] & PatchLayout::lfoSingleShotMask;
            }
        }
        else if (id == ParameterDescriptor::lfoxFrequencyControl)
        {
            if (L != nullptr)
            {
                // The rate word itself: a negative one is a clock division, which greys the knob out.
                v[0] = v[3] = readInt16 (L + PatchLayout::lfoRateOffset);
                v[5] = L[PatchLayout::lfoTriggerByte];
            }
        }
        else if (id == lfoxAmountControl)
        {
            v[0] = readInt16 (B + PatchLayout::blockLfoxAmountOffset);
            v[3] = B[PatchLayout::blockLfoxChoiceByte];
            if (L != nullptr)
                v[5] = (L[PatchLayout::lfoFlagsByte] >> 1) & 3;
        }
        else if (id == lfoWaveformControl)
        {
            v[3] = B[PatchLayout::blockLfoWaveformByte];
            v[4] = B[PatchLayout::blockLfoFlagsByte] & PatchLayout::lfoSingleShotMask;
        }
        else if (id == lfoFrequencyControl)
        {
            v[0] = readInt16 (B + PatchLayout::blockLfoFrequencyOffset);
            v[1] = readInt16 (B + PatchLayout::blockFmFromLfoxOffset);
            v[2] = readInt16 (B + PatchLayout::blockFmFromEgOffset);
            v[3] = B[PatchLayout::blockLfoTriggerByte];
        }
        else if (id == lfoAmountControl)
        {
            v[0] = readInt16 (B + PatchLayout::blockLfoAmountOffset);
            v[3] = B[PatchLayout::blockLfoCrossModByte];
            v[5] = (B[PatchLayout::blockLfoFlagsByte] >> 1) & 3;
        }
        else if (id == firstEgControl)
        {
            v[0] = readUint16 (E + PatchLayout::egDelayOffset);
            v[3] = E[PatchLayout::egTriggerModeByte];
        }
        else if (id == firstEgControl + 1)
        {
            v[0] = logCurve (readInt32 (E + PatchLayout::egAttackOffset));
            v[1] = (int8_t) E[PatchLayout::egShapeByte];
        }
        else if (id == egRepeatControl)
        {
            v[0] = logCurve (readInt32 (E + PatchLayout::egDecayOffset));
            v[4] = E[PatchLayout::egRepeatRestartByte] & egRepeatBit;
        }
        else if (id == egRestartControl)
        {
            v[0] = readUint16 (E + PatchLayout::egSustainOffset);
            v[4] = E[PatchLayout::egRepeatRestartByte] & egRestartBit;
        }
        else if (id == lastEgControl)
        {
            v[0] = logCurve (readInt32 (E + PatchLayout::egReleaseOffset));
            v[4] = E[PatchLayout::egUnipolarByte];
        }
        else if (id == egDepthControl)
        {
            v[0] = readInt16 (B + PatchLayout::blockEgDepthOffset);
            // The list shows the patch's own encoding: EG1..EG4 for 0..3, "EG" for the page's own.
            v[3] = isGlobalEg ? e : ParameterDescriptor::pageOwnEgChoice;
        }

        for (const int slot : { 0, 1, 2, 3, 5, 4 })
            if (v[(size_t) slot].has_value())
                control->getDescriptor (slot).setValue (*v[(size_t) slot]);
    }
}

void MainComponent::showMappingRows (const uint8_t* mapping)
{
    auto* setup = host.getPatchSetup();
    if (setup == nullptr)
        return;

    for (int entry = 0; entry < PatchLayout::numMappingEntries; ++entry)
        setup->setMappingRow (entry, getMappingEntryPage (entry, mapping), getMappingEntryDestination (entry, mapping));
}

//==============================================================================
void MainComponent::refreshPresetList (bool addItems)
{
    auto* store = host.getSettingsStore();
    if (store == nullptr)
        return;

    for (int n = 1; n <= SettingsStore::numPresets; ++n)
    {
        const int index = n - 1;
        const auto number = n < 10 ? "[0" + juce::String (n) + "] " : "[" + juce::String (n) + "] ";
        const auto text = (store->isPresetEdited (index) ? "*" : "") + number + store->getPresetName (index);
        if (addItems)
            presetCombo.addItem (text, n);
        else
            presetCombo.changeItemText (n, text);
    }

    if (! addItems)
        showActivePresetRow();

    host.presetListChanged();
}

void MainComponent::showActivePresetRow()
{
    // While a rename is typed the list's text is the new name; the row follows when the rename ends.
    if (renaming)
        return;
    if (auto* store = host.getSettingsStore())
        presetCombo.setSelectedId (store->getPresetIndex() + 1, juce::dontSendNotification);
}

void MainComponent::pollPresetChanges()
{
    if (auto* store = host.getSettingsStore())
        if (store->pollChanged())
            refreshPresetList (false);
}
bool MainComponent::postChoiceOfPreset()
{
    auto* processor = host.getMidiProcessor();
    const int index = presetCombo.getSelectedItemIndex();

    // The worker can fill the mailbox between a look and a post: only the post's answer counts. A refused
    // choice puts the list back on the active preset.
    if (processor == nullptr || processor->isRequestPending() ||
        ! processor->postRequest (RequestType::selectPreset, (uint8_t) (index < 0 ? 255 : index)))
    {
        showActivePresetRow();
        return false;
    }
    return true;
}

void MainComponent::endRename()
{
    renaming = false;
    presetCombo.setEditableText (false);
    refreshPresetList (false);
    renameButton.setToggleState (false, juce::dontSendNotification);
}

void MainComponent::renamePreset (const juce::String& text)
{
    auto* store = host.getSettingsStore();
    auto* processor = host.getMidiProcessor();
    if (store == nullptr || processor == nullptr)
        return;

    auto name = text;
    nameToFixedChars (name, renameBytes.data());

    // The name as the worker will write it: what it cannot print becomes a space. Only a rename to the
    // name the preset already has is left out; a refused one can be tried again.
    juce::String written;
    for (int i = 0; i < PatchLayout::nameLength; ++i)
    {
        const auto c = renameBytes[(size_t) i];
        written += (juce::juce_wchar) (c >= 0x20 && c <= 0x7E ? c : ' ');
    }
    if (written == store->getActivePresetName())
        return;

    if (! processor->isRequestPending())
        processor->postRequest (RequestType::renamePatch, renameBytes.data(), (int32_t) renameBytes.size());
}

bool MainComponent::postProgramChange (uint8_t program)
{
    auto* processor = host.getMidiProcessor();
    if (processor != nullptr && ! processor->isRequestPending() &&
        processor->postRequest (RequestType::programChange, program))
    {
        chosenPresetControl = PanelControl::firstPresetControl + program;
        return true;
    }

    // Refused: the preset button of the program last asked for comes back on.
    if (auto* chosen = findControl (chosenPresetControl))
        if (auto* button = chosen->getPageButton())
            button->setToggleState (true, juce::dontSendNotification);
    return false;
}

//==============================================================================
int MainComponent::screenLevel (int nibble) noexcept
{
    return (int) (std::sqrt ((float) nibble) / std::sqrt (15.0f) * 255.0f);
}

juce::Colour MainComponent::screenPixelColour (int level, juce::Colour foreground, juce::Colour background) noexcept
{
    if (level <= 0)
        return background;
    const auto scaled = [level] (juce::uint8 c) { return (juce::uint8) (int) ((float) c / 255.0f * (float) level); };
    return juce::Colour (scaled (foreground.getRed()), scaled (foreground.getGreen()), scaled (foreground.getBlue()),
                         (juce::uint8) 255);
}

void MainComponent::drawScreenshot (const uint8_t* data, size_t size)
{
    if (data == nullptr || size != screenBytes)
        return;
    std::memcpy (lastScreen.data(), data, screenBytes);
    hasScreen = true;
    drawLastScreen();
}

void MainComponent::drawLastScreen()
{
    static const auto levels = []
    {
        std::array<int, 16> l{};
        for (int v = 0; v < 16; ++v)
            l[(size_t) v] = screenLevel (v);
        return l;
    }();

    // The colours are read for each picture, so that a new display style shows with the next one.
    const auto colours = host.getScreenColours();
    const juce::Colour foreground (colours.foreground), background (colours.background);

    auto& g = *screenGraphics;
    int lastLevel = -1;
    for (int p = 0; p < screenWidth * screenHeight; ++p)
    {
        const uint8_t byte = lastScreen[(size_t) (p / 2)];
        const int level = levels[(size_t) ((p % 2 == 0) ? (byte & 0x0F) : (byte >> 4))];
        if (level != lastLevel)
        {
            g.setColour (screenPixelColour (level, foreground, background));
            lastLevel = level;
        }
        g.fillRect ((p % screenWidth) * screenPixelSize, (p / screenWidth) * screenPixelSize, screenPixelSize,
                    screenPixelSize);
    }
    screenView.repaint();
}

void MainComponent::applyColours (juce::Colour, int)
{
    // The host holds the new display colours already; the theme colour is the tabs' and the look's.
    if (hasScreen)
        drawLastScreen();
}

void MainComponent::loadFromSettings()
{
    auto* store = host.getSettingsStore();
    if (store == nullptr)
        return;
    autoPageButton.setToggleState (store->getBoolSetting (SettingId::autoPageChange), juce::dontSendNotification);
    screenshotButton.setToggleState (store->getBoolSetting (SettingId::liveScreenshot), juce::dontSendNotification);
    monitorButton.setToggleState (store->getBoolSetting (SettingId::showOnlyMonitor), juce::dontSendNotification);
}

//==============================================================================
void MainComponent::stepActive (int32_t step)
{
    if (activeDescriptor == nullptr)
        return;
    auto& d = *activeDescriptor;
    d.setValue ((int32_t) juce::jlimit ((int64_t) INT32_MIN, (int64_t) INT32_MAX, (int64_t) d.getValue() + step));

    // Sent even when the limit left the value as it was: the synthesizer may not have it.
    sendParameterChange (d);
}

void MainComponent::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    // A sideways scroll has no vertical delta and is no step.
    if (event.originalComponent != &valueLabel || valueLabel.getText().isEmpty() || wheel.deltaY == 0.0f)
        return;
    stepActive (wheel.deltaY > 0.0f ? 1 : -1);
}

void MainComponent::valueEditorShown()
{
    auto* editor = valueLabel.getCurrentTextEditor();
    if (editor == nullptr || activeDescriptor == nullptr)
        return;

    // The typed text stands on the page as the label's own text does, so it takes the look's colour for
    // the page's texts; a selection is marked as what is on, whatever the page's colour.
    const auto text = valueLabel.findColour (juce::Label::textColourId);
    editor->setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    editor->setColour (juce::TextEditor::highlightColourId, juce::Colour (highlightColour));
    editor->setColour (juce::TextEditor::highlightedTextColourId, juce::Colour (CustomLook::onTextColour));
    editor->setColour (juce::TextEditor::outlineColourId, text);
    editor->setColour (juce::TextEditor::focusedOutlineColourId, text);
    editor->setColour (juce::CaretComponent::caretColourId, text);

    // Where the value's text stood.
    editor->setJustification (valueLabel.getJustificationType());

    // Return takes a number, not the value's text: the editor opens with the number it would take.
    valueEntryStart = juce::String (activeDescriptor->getValue());
    editor->setText (valueEntryStart, false);
    editor->applyColourToAllText (text);
    editor->selectAll();
}

void MainComponent::typedValueEntered()
{
    const auto text = valueLabel.getText().trim();
    const auto digits = text.startsWithChar ('-') ? text.substring (1) : text;
    // The number left as it opened is no entry: focus lost on it sends nothing.
    if (activeDescriptor != nullptr && text != valueEntryStart && digits.isNotEmpty() && digits.length() <= 10 &&
        digits.containsOnly ("0123456789"))
    {
        const auto typed = juce::jlimit ((int64_t) INT32_MIN, (int64_t) INT32_MAX, (int64_t) text.getLargeIntValue());
        activeDescriptor->setValue ((int32_t) typed);
        sendParameterChange (*activeDescriptor);
    }

    // Whatever was typed, the label shows the value again.
    updateValueLabels();
}

void MainComponent::buttonClicked (juce::Button* button)
{
    auto* store = host.getSettingsStore();
    auto* processor = host.getMidiProcessor();

    if (button == &sendButton)
        postChoiceOfPreset();
    else if (button == &requestButton)
    {
        if (processor != nullptr && ! processor->isRequestPending())
            processor->postRequest (RequestType::requestPatch);
    }
    else if ((button == &storeButton || button == &restoreButton) && store != nullptr)
    {
        // The active preset: the one whose edits the panel shows and the list stands on.
        const int index = store->getPresetIndex();
        if (button == &storeButton)
            store->storePreset (index);
        else
            store->restorePreset (index);
        refreshCurrentPreset();
        refreshPresetList (false);
        if (button == &storeButton)
            store->savePresetBank(); // the tab's only write of the bank file
        else
            postChoiceOfPreset();
    }
    else if (button == &renameButton && store != nullptr)
    {
        if (renameButton.getToggleState())
        {
            renaming = true;
            presetCombo.setEditableText (true);
            // Without notification: a list change would otherwise arrive after a quick second click.
            presetCombo.setText (store->getActivePresetName(), juce::dontSendNotification);
            presetCombo.showEditor();
        }
        else
        {
            renamePreset (presetCombo.getText());
            endRename();
        }
    }
    else if (button == &resetPageButton && activeDescriptor != nullptr)
    {
        // The page shown: after a send to a global EG or LFO the descriptor names section 0, which a reset
        // leaves alone.
        uint8_t change[4];
        activeDescriptor->getMessageBytes (change);
        change[0] = (uint8_t) currentSection;
        if (processor != nullptr && ! processor->isRequestPending())
            processor->postRequest (RequestType::resetSection, change, (int32_t) sizeof (change));
    }
    else if ((button == &screenshotButton || button == &autoPageButton || button == &monitorButton) && store != nullptr)
    {
        const auto id = button == &screenshotButton ? SettingId::liveScreenshot
                        : button == &autoPageButton ? SettingId::autoPageChange
                                                    : SettingId::showOnlyMonitor;
        store->setBoolSetting (id, button->getToggleState());
    }
    else if (button == &stepUpButton || button == &stepDownButton)
        stepActive (button == &stepUpButton ? 1 : -1);
    else if ((button == &coarseUpButton || button == &coarseDownButton) && activeDescriptor != nullptr)
    {
        const int32_t step = activeDescriptor->getCoarseStep (true);
        stepActive (button == &coarseUpButton ? step : -step);
    }
    else if (button == &resetButton && activeDescriptor != nullptr)
    {
        activeDescriptor->resetToDefault();
        sendParameterChange (*activeDescriptor);
    }
}

void MainComponent::comboBoxChanged (juce::ComboBox* comboBox)
{
    // While a rename is typed the list's text is the new name, not a choice.
    if (comboBox == &presetCombo && ! renaming)
        postChoiceOfPreset();
}

void MainComponent::queueChannelMessage (uint8_t status, int data1, int data2)
{
    // The processor puts in the program's MIDI channel.
    const uint8_t bytes[] = { status, (uint8_t) (data1 & 0x7F), (uint8_t) (data2 & 0x7F) };
    if (auto* processor = host.getMidiProcessor())
        processor->postRequest (RequestType::queueChannelMessage, bytes, (int32_t) sizeof (bytes));
}

void MainComponent::handleNoteOn (juce::MidiKeyboardState*, int, int note, float)
{
    queueChannelMessage (0x90, note, keyVelocity);
}

void MainComponent::handleNoteOff (juce::MidiKeyboardState*, int, int note, float)
{
    queueChannelMessage (0x80, note, keyVelocity);
}

void MainComponent::sliderValueChanged (juce::Slider* slider)
{
    for (size_t k = 0; k < ccSliders.size(); ++k)
        if (slider == &ccSliders[k])
            queueChannelMessage (0xB0, (int) k + 1, juce::jlimit (0, 127, (int) slider->getValue()));
}

//==============================================================================
// Controller mapping

MainComponent::MappingArea MainComponent::getMappingData() const
{
    MappingArea area{};
    if (auto* store = host.getSettingsStore())
    {
        const juce::ScopedLock sl (store->getPresetLock());
        std::memcpy (area.data(), store->getActiveWorking() + PatchLayout::mappingOffset, area.size());
    }
    return area;
}

int MainComponent::getMappingPage (int entry) const
{
    return getMappingEntryPage (entry, getMappingData().data());
}

int MainComponent::getMappingDestination (int entry) const
{
    return getMappingEntryDestination (entry, getMappingData().data());
}

void MainComponent::setMappingPage (int entry, int page)
{
    writeMapping (entry, page, setMappingEntryPage);
}

void MainComponent::setMappingDestination (int entry, int destination)
{
    writeMapping (entry, destination, setMappingEntryDestination);
}

void MainComponent::writeMapping (int entry, int value, void (*write) (uint8_t*, int, int))
{
    auto* store = host.getSettingsStore();
    if (store == nullptr || entry < 0 || entry >= PatchLayout::numMappingEntries)
        return;

    {
        // The one place where the editor restamps the current patch itself rather than leaving it to the
        // worker's next pass: a "store", a librarian copy or a patch send in between would otherwise take
        // a record that fails its checksum. The same bytes as the worker's restamp, in the same hold.
        uint8_t scratch[PatchLayout::checksummedBytes];
        const juce::ScopedLock sl (store->getPresetLock());
        auto* record = store->getActiveWorking();
        write (record + PatchLayout::mappingOffset, entry, value);
        stampPatchRecord (scratch, record);
    }

    // The worker's pass still updates the preset's modified mark.
    if (auto* processor = host.getMidiProcessor())
        processor->requestPatchCrcUpdate();
}

void MainComponent::refreshMappingRows()
{
    const auto area = getMappingData();
    showMappingRows (area.data());
}
