#include "MainComponent.h"

#include "BinaryData.h"
#include "MIDIProcessor.h"
#include "ParameterChange.h"
#include "SettingsStore.h"

#include <cstring>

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
    // A second look object for the panel's knobs and lists, until the program's own look arrives.
    panelLook = std::make_unique<juce::LookAndFeel_V4>();

    setWantsKeyboardFocus (true);
    valueLabel.setTooltip (valueEntryTooltip);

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

    valueLabel.setText (activeDescriptor->getValueText(), juce::dontSendNotification);
    rawValueLabel.setText (juce::String (activeDescriptor->getValue()), juce::dontSendNotification);
    nameLabel.setText (activeDescriptor->getName(), juce::dontSendNotification);
}

void MainComponent::resetControlToPreset (ParameterDescriptor& d, bool, bool)
{
    // The groups that follow the page read the page's block and its global LFO and EG: not yet here.
    if (! d.hasFixedAddress() || d.getSubParameter() != ParameterDescriptor::mainValueCode)
        return;

    auto* store = host.getSettingsStore();
    const int block = ParameterSections::blockForSection (d.getSection());
    if (store == nullptr || block == ParameterSections::noBlock)
        return;

    int64_t mainValue = 0;
    {
        const juce::ScopedLock sl (store->getPresetLock());
        const uint8_t* b = store->getActiveStoredPreset() + PatchLayout::blockStart (block);
        mainValue = (int64_t) (int32_t) readUint32 (PatchLayout::blockMainValueOffset, b) +
                    readInt16 (b + PatchLayout::blockOffsetValueByte);
    }

    // The pitch pages keep a scale three times as fine as their knobs.
    if (ParameterSections::isPitchSection (d.getSection()))
        mainValue /= 3;
    d.setValue ((int32_t) juce::jlimit ((int64_t) INT32_MIN, (int64_t) INT32_MAX, mainValue));
}

void MainComponent::sendParameterChange (ParameterDescriptor& d)
{
    // The rest of the addressing of the groups that follow the page (their LFO and EG) is not yet here.
    if (! d.hasFixedAddress())
        d.setSection (currentSection);

    activeDescriptor = &d;

    // A byte above 127 would break the NRPN it travels in and everything the synthesizer reads after it.
    if (! d.hasSendableMessage())
        return;

    uint8_t bytes[4];
    d.getMessageBytes (bytes);
    if (auto* processor = host.getMidiProcessor())
        processor->postRequest (RequestType::queueParameterChange, bytes, (int32_t) sizeof (bytes));
}

void MainComponent::refreshCurrentPreset() {}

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

void MainComponent::pollPresetChanges() {}
void MainComponent::endRename() {}
void MainComponent::renamePreset (const juce::String&) {}
bool MainComponent::postProgramChange (uint8_t)
{
    return false;
}
void MainComponent::drawScreenshot (const uint8_t*, size_t) {}
void MainComponent::applyColours (juce::Colour, int) {}
void MainComponent::loadFromSettings() {}

int MainComponent::getMappingPage (int) const
{
    return 0;
}
int MainComponent::getMappingDestination (int) const
{
    return 0;
}
void MainComponent::setMappingPage (int, int) {}
void MainComponent::setMappingDestination (int, int) {}
int MainComponent::screenLevel (int) noexcept
{
    return 0;
}
juce::Colour MainComponent::screenPixelColour (int, juce::Colour, juce::Colour background) noexcept
{
    return background;
}

void MainComponent::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) {}
void MainComponent::buttonClicked (juce::Button*) {}
void MainComponent::comboBoxChanged (juce::ComboBox*) {}
void MainComponent::handleNoteOn (juce::MidiKeyboardState*, int, int, float) {}
void MainComponent::handleNoteOff (juce::MidiKeyboardState*, int, int, float) {}
void MainComponent::sliderValueChanged (juce::Slider*) {}
