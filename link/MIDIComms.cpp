/*
 * Builds and runs the MIDI settings page. The constructor names and fills the controls, borrows
 * the synthesizer device lists from the host's MIDI connection and registers its own DAW lists
 * with it. Last, loadFromSettings sets every control from the settings store. After that, user
 * changes arrive through buttonClicked, comboBoxChanged and changeListenerCallback; each writes
 * one setting to the store and, for the channel and colours, also passes it to the host. resized
 * lays the controls out in rows from the top and keeps the sizes that paint reuses to draw the
 * routing diagram between the two device columns, so paint draws nothing before the first layout.
 */
#include "MIDIComms.h"

#include "BinaryData.h"
#include "MIDIConnection.h"
#include "ScreenColourStyle.h"
#include "SettingsStore.h"

namespace
{
constexpr float deviceLabelFontHeight = 15.0f;
constexpr float colourThemeFontHeight = 14.0f;
// Combo item ids start at 1 because a ComboBox uses id 0 for "nothing selected"; list index i gets
// id i + 1.
constexpr int firstItemId = 1;

// The diagram's strokes, in pixels.
constexpr float lineThickness = 3.0f;
constexpr float arrowHeadSize = 12.0f;
// Junction dots are filled circles this wide, centred on the point given to dot() in paint.
constexpr float dotDiameter = 8.0f;

// Names get ids firstItemId, firstItemId + 1 and so on, so for the send rate the stored setting is
// the id: "fast", the third name, has id 3.
void addItems (juce::ComboBox& combo, const char* const* names, int count)
{
    for (int i = 0; i < count; ++i)
        combo.addItem (names[i], firstItemId + i);
}
} // namespace

// Order matters here. The device lists exist only when the host has a connection, the shown list
// is built after they are made, and loadFromSettings runs last so every combo already has its
// items when stored ids and indexes are selected.
MIDIComms::MIDIComms (SettingsPageHost& h, juce::LookAndFeel* lookToUse) : host (h)
{
    // Set before any child is added; children that have no look of their own draw with their
    // parent's.
    setLookAndFeel (lookToUse);

    // Ids let the owner and tests find a control by the name it has here.
    const std::pair<juce::Component*, const char*> ids[] = {
        { &showTooltipsButton, "showTooltipsButton" },
        { &onlyDuvraButton, "onlyDuvraButton" },
        { &includeSysExButton, "includeSysExButton" },
        { &colourSelector, "colourSelector" },
        { &colourThemeLabel, "colourThemeLabel" },
        { &screenStyleCombo, "screenStyleCombo" },
        { &sendRateCombo, "sendRateCombo" },
        { &sendRateLabel, "sendRateLabel" },
        { &screenStyleLabel, "screenStyleLabel" },
        { &duvraInLabel, "duvraInLabel" },
        { &duvraOutLabel, "duvraOutLabel" },
        { &autoConnectButton, "autoConnectButton" },
        { &channelLabel, "channelLabel" },
        { &channelCombo, "channelCombo" },
        { &dawInLabel, "dawInLabel" },
        { &dawOutLabel, "dawOutLabel" },
        { &thruButton, "thruButton" },
    };
    for (const auto& [component, id] : ids)
        component->setComponentID (id);

    onlyDuvraButton.setTooltip ("Remove non-Duvra devices from the 'Duvra' in and out device lists, remove Duvra "
                                "devices from the DAW in and out lists.");
    includeSysExButton.setTooltip ("Forward incoming SysEx data from Duvra directly to DAW output");
    colourThemeLabel.setFont (juce::Font (colourThemeFontHeight, juce::Font::plain));
    colourThemeLabel.setTooltip ("Set colour of background");

    // Each style's id is its enum value plus one, while loadFromSettings and comboBoxChanged use
    // the item index; the two agree while screenColourStyles lists the styles in value order from
    // zero.
    for (const auto& definition : screenColourStyles)
        screenStyleCombo.addItem (definition.name, firstItemId + static_cast<int> (definition.style));
    screenStyleCombo.setTooltip ("Set colour theme of live OLED display");

    addItems (sendRateCombo, sendRateNames.data(), (int) sendRateNames.size());
    sendRateCombo.setTooltip ("A faster setting speeds up data transfer to Duvra but uses more CPU overhead and data "
                              "may not be received by Duvra correctly.\n"
                              "If you are using the 'real' MIDI ports (instead of USB) the faster speeds will cause "
                              "data loss and so will not transfer correctly.");
    sendRateLabel.setTooltip ("A faster setting speeds up data transfer to Duvra but uses more CPU overhead and data "
                              "may not be received by Duvra correctly");

    // Channel ids equal the channel numbers 1 to 16, so comboBoxChanged can pass getSelectedId
    // straight to setMidiChannel, and the item index is channel - 1.
    for (int channel = 1; channel <= numMidiChannels; ++channel)
        channelCombo.addItem (juce::String (channel), channel);
    channelCombo.setTooltip ("Set MIDI channel for SysEx and NRPN (for both IN and OUT)");

    // The logo stands for the program in the routing diagram; it does nothing when clicked.
    logoButton = std::make_unique<juce::DrawableButton> ("duvraEditLogo", juce::DrawableButton::ImageFitted);
    logoButton->setComponentID ("logoButton");
    // If the embedded picture does not decode, createLogo returns a text drawable instead, so the
    // button always gets an image.
    const auto logo = createLogo (BinaryData::duvraLogo_png, (size_t) BinaryData::duvraLogo_pngSize);
    logoButton->setImages (logo.get());

    // Without a connection, both DAW boxes stay null and both synthesizer pointers stay empty; the
    // shown list and resized's setBounds helper skip null components.
    if (auto* connection = host.getMidiConnection())
    {
        dawInListBox = std::make_unique<MIDIDeviceListBox> ("Midi Input Selector", *connection, true, false);
        dawInListBox->setTooltip ("Choose MIDI input(s) to connect to (DAW and MIDI controllers)");
        dawOutListBox = std::make_unique<MIDIDeviceListBox> ("Midi Output Selector", *connection, false, false);
        dawOutListBox->setTooltip ("Choose MIDI output(s) to connect to (DAW)");
        // setDawListBoxes fills both boxes at once from the connection's current lists; the
        // destructor unregisters them.
        connection->setDawListBoxes (dawInListBox.get(), dawOutListBox.get());

        // These boxes are owned by the connection and held through SafePointers, so they read as
        // null if the connection deletes them first.
        duvraInListBox = connection->getListBox (true, true);
        duvraOutListBox = connection->getListBox (false, true);
    }

    // styleLabel also adds each label as a visible child, which is why the shown list below leaves
    // these four out.
    for (auto* label : { &duvraInLabel, &duvraOutLabel, &dawInLabel, &dawOutLabel })
        styleLabel (*label);

    // Only user actions reach these listeners, because loadFromSettings and setTooltipsToggle
    // change state with dontSendNotification.
    for (auto* button : { &showTooltipsButton, &onlyDuvraButton, &includeSysExButton, &autoConnectButton, &thruButton })
        button->addListener (this);
    for (auto* combo : { &screenStyleCombo, &sendRateCombo, &channelCombo })
        combo->addListener (this);
    colourSelector.addChangeListener (this);

    const std::initializer_list<juce::Component*> shown = {
        &showTooltipsButton, &onlyDuvraButton, &includeSysExButton, &colourSelector,   &colourThemeLabel,
        &screenStyleCombo,   &sendRateCombo,   &sendRateLabel,      &screenStyleLabel, &autoConnectButton,
        &channelLabel,       &channelCombo,    &thruButton,         logoButton.get(),  dawInListBox.get(),
        dawOutListBox.get(), duvraInListBox,   duvraOutListBox,
    };
    for (auto* component : shown)
        if (component != nullptr) // no device lists without a connection
            addAndMakeVisible (component);

    // Channel 1 is shown first. loadFromSettings replaces it only when the stored channel is 1 to
    // 16, since setMidiChannel ignores anything else.
    channelCombo.setSelectedId (1, juce::dontSendNotification);
    loadFromSettings();
}

// The DAW boxes are unregistered before they are deleted, so the connection never keeps a pointer
// to a deleted box. The logo and boxes go while this page's look is still set, and the look is
// cleared last.
MIDIComms::~MIDIComms()
{
    // With the connection gone first (the owner's stop order), there is nothing left to tell.
    if (auto* connection = host.getMidiConnection())
        connection->setDawListBoxes (nullptr, nullptr);

    logoButton.reset();
    dawOutListBox.reset();
    dawInListBox.reset();
    setLookAndFeel (nullptr);
}

//==============================================================================
void MIDIComms::loadFromSettings()
{
    auto& store = host.getSettingsStore();

    colourSelector.setCurrentColour (colourFromSettingText (store.getStringSetting (SettingId::bgColour)),
                                     juce::dontSendNotification);
    // The screen style is stored as an item index, as comboBoxChanged writes it; an index with no
    // item leaves the combo showing nothing.
    screenStyleCombo.setSelectedItemIndex (store.getIntSetting (SettingId::screenShotColour),
                                           juce::dontSendNotification);

    thruButton.setToggleState (store.getBoolSetting (SettingId::thruEnabled), juce::dontSendNotification);
    showTooltipsButton.setToggleState (store.getBoolSetting (SettingId::toolTips), juce::dontSendNotification);
    includeSysExButton.setToggleState (store.getBoolSetting (SettingId::forwardSysExToDaw), juce::dontSendNotification);
    onlyDuvraButton.setToggleState (store.getBoolSetting (SettingId::hideNonDuvra), juce::dontSendNotification);
    autoConnectButton.setToggleState (store.getBoolSetting (SettingId::autoConnectDuvra), juce::dontSendNotification);

    // An id with no item selects nothing, which is how a stored rate out of range shows.
    sendRateCombo.setSelectedId (store.getIntSetting (SettingId::midiSendRate), juce::dontSendNotification);

    // Unlike the other controls, the channel goes through setMidiChannel, so loading also writes
    // it back to the store.
    setMidiChannel (store.getIntSetting (SettingId::midiBasicChannel));
}

// For example, channel 5 selects index 4 (id 5), passes 5 to the host and stores 5. Setting the
// combo here sends no notification, so a call from comboBoxChanged does not loop back.
void MIDIComms::setMidiChannel (int channel)
{
    if (channel < 1 || channel > numMidiChannels)
        return;

    channelCombo.setSelectedItemIndex (channel - 1, juce::dontSendNotification);
    host.setMidiChannel (channel);
    host.getSettingsStore().setIntSetting (SettingId::midiBasicChannel, channel);
}

void MIDIComms::setLineColour (juce::Colour colour)
{
    // A transparent colour, the starting value, makes paint return at once; repainting happens
    // only on a real change.
    if (colour != lineColour)
    {
        lineColour = colour;
        repaint();
    }
}

void MIDIComms::setTooltipsToggle (bool isOn)
{
    showTooltipsButton.setToggleState (isOn, juce::dontSendNotification);
}

juce::String MIDIComms::colourToSettingText (juce::Colour colour)
{
    // toHexString gives lowercase digits without leading zeros, so an opaque colour always has
    // eight digits: opaque red becomes "ffff0000".
    return juce::String::toHexString (colour.getARGB());
}

juce::Colour MIDIComms::colourFromSettingText (const juce::String& text)
{
    // getHexValue32 skips characters that are not hex digits. "dddddd" reads as 0x00dddddd, whose
    // alpha is zero.
    const juce::Colour colour ((juce::uint32) text.getHexValue32());

    // A text without alpha digits, such as the first run's "dddddd", means the opaque colour the colour
    // selector shows for it, not a transparent one.
    constexpr int argbDigits = 8;
    // Digits are counted the same way the value was read, skipping other characters. "dddddd" has
    // six, so its alpha is set to ff, giving 0xffdddddd.
    int digits = 0;
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
        if (juce::CharacterFunctions::getHexDigitValue (p.getAndAdvance()) >= 0)
            ++digits;
    return digits < argbDigits ? colour.withAlpha ((juce::uint8) 0xff) : colour;
}

std::unique_ptr<juce::Drawable> MIDIComms::createLogo (const void* pictureData, size_t numBytes)
{
    // A null result means the data could not be decoded, and the text drawable takes the logo's
    // place.
    if (auto picture = juce::Drawable::createFromImageData (pictureData, numBytes))
        return picture;

    auto text = std::make_unique<juce::DrawableText>();
    text->setText ("Image N/A!");
    return text;
}

//==============================================================================
void MIDIComms::buttonClicked (juce::Button* button)
{
    // The store passes every bool setting but "toolTips" on to the MIDI processor itself.
    if (button == &thruButton || button == &showTooltipsButton || button == &includeSysExButton ||
        button == &onlyDuvraButton || button == &autoConnectButton)
        writeToggle (*static_cast<juce::ToggleButton*> (button));
}

// Anything not matched earlier is taken as autoConnectButton, which holds because buttonClicked
// passes only these five buttons.
void MIDIComms::writeToggle (juce::ToggleButton& button)
{
    const auto id = &button == &thruButton           ? SettingId::thruEnabled
                    : &button == &showTooltipsButton ? SettingId::toolTips
                    : &button == &includeSysExButton ? SettingId::forwardSysExToDaw
                    : &button == &onlyDuvraButton    ? SettingId::hideNonDuvra
                                                     : SettingId::autoConnectDuvra;
    // The value written is the state after the click, since a toggle button changes state before
    // its listeners are called.
    host.getSettingsStore().setBoolSetting (id, button.getToggleState());
}

void MIDIComms::comboBoxChanged (juce::ComboBox* combo)
{
    // A combo showing no item has nothing to store.
    if (combo == &sendRateCombo)
    {
        // The send rate is stored as its id, 1 to 7, matching loadFromSettings, which selects by
        // id.
        if (const int rate = sendRateCombo.getSelectedId(); rate != 0)
            host.getSettingsStore().setIntSetting (SettingId::midiSendRate, rate);
    }
    else if (combo == &screenStyleCombo)
    {
        // The style is stored as its item index, matching loadFromSettings. The host gets the
        // current background colour with it, so both colours are applied together.
        if (const int style = screenStyleCombo.getSelectedItemIndex(); style >= 0)
        {
            host.getSettingsStore().setIntSetting (SettingId::screenShotColour, style);
            host.applyColours (colourSelector.getCurrentColour(), style);
        }
    }
    else if (combo == &channelCombo)
    {
        // The id is the channel number; with nothing selected it is 0, which setMidiChannel
        // ignores.
        setMidiChannel (channelCombo.getSelectedId());
    }
}

// Only user edits reach this, since loading sets the colour without notification. The ARGB text is
// stored, then the colour is applied with the current style index.
void MIDIComms::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source != &colourSelector)
        return;

    const auto colour = colourSelector.getCurrentColour();
    host.getSettingsStore().setStringSetting (SettingId::bgColour, colourToSettingText (colour));
    host.applyColours (colour, screenStyleCombo.getSelectedItemIndex());
}

// Shared by the four device-list labels: a fixed font, text centred on the left, no editing on any
// click, and made visible here.
void MIDIComms::styleLabel (juce::Label& label)
{
    label.setFont (juce::Font (deviceLabelFontHeight, juce::Font::plain));
    label.setJustificationType (juce::Justification::centredLeft);
    label.setEditable (false, false, false);
    addAndMakeVisible (label);
}

//==============================================================================
void MIDIComms::resized()
{
    // A 10-pixel margin on every side, clamped at zero, so a component less than 20 pixels wide or
    // high gets an empty area rather than a negative one.
    layoutArea = { 10, 10, juce::jmax (0, getWidth() - 20), juce::jmax (0, getHeight() - 20) };
    halfWidth = layoutArea.getWidth() / 2;
    innerHeight = (float) layoutArea.getHeight();
    // Rows are 6% of the inner height; 500 pixels give 30-pixel rows. Above 40 pixels (an inner
    // height over about 667), the row height is set to 30.
    rowHeight = 0.06f * innerHeight;
    if (rowHeight > 40.0f)
        rowHeight = 30.0f;
    // Three columns over the even part of the width. An inner width of 601 gives halfWidth 300 and
    // columnWidth 200; the device lists take the outer columns and the diagram the middle one.
    columnWidth = (2 * halfWidth) / 3;
    const int r = (int) rowHeight;

    // Rectangle's removeFrom* never take more than there is, which is the rule for rows and pieces.
    auto area = layoutArea;
    // The list boxes may be null when there is no connection, so they are placed through this
    // check.
    auto setBounds = [] (juce::Component* component, juce::Rectangle<int> bounds)
    {
        if (component != nullptr)
            component->setBounds (bounds);
    };

    // The channel label and combo each take half a column.
    auto row = area.removeFromTop (r);
    channelLabel.setBounds (row.removeFromLeft (columnWidth / 2));
    channelCombo.setBounds (row.removeFromLeft (columnWidth / 2));

    row = area.removeFromTop (r);
    onlyDuvraButton.setBounds (row.removeFromLeft (columnWidth));
    autoConnectButton.setBounds (row);

    row = area.removeFromTop (r);
    duvraInLabel.setBounds (row.removeFromLeft (columnWidth));
    duvraOutLabel.setBounds (row.removeFromRight (columnWidth));

    // The synthesizer lists get an eighth of the inner height, and the DAW lists below get a
    // quarter.
    row = area.removeFromTop ((int) (innerHeight * 0.125f));
    setBounds (duvraInListBox, row.removeFromLeft (columnWidth));
    setBounds (duvraOutListBox, row.removeFromRight (columnWidth));

    row = area.removeFromTop (r);
    dawInLabel.setBounds (row.removeFromLeft (columnWidth));
    dawOutLabel.setBounds (row.removeFromRight (columnWidth));

    row = area.removeFromTop ((int) (innerHeight * 0.25f));
    setBounds (dawInListBox.get(), row.removeFromLeft (columnWidth));
    setBounds (dawOutListBox.get(), row.removeFromRight (columnWidth));

    // The two routing switches and the logo sit in the diagram between the columns, by their centres.
    const float centreTop = 2.0f * rowHeight - 0.05f * innerHeight;
    // The middle of the second column: a 200-pixel column gives x 300.
    const int centreX = columnWidth + columnWidth / 2;
    auto centredAt = [centreX, centreTop, this] (int width, int height, float fractionOfHeight)
    {
        const int centreY = (int) (centreTop + fractionOfHeight * innerHeight);
        return juce::Rectangle<int> (width, height).withCentre ({ centreX, centreY });
    };
    includeSysExButton.setBounds (centredAt (columnWidth / 4, r, 0.125f));
    thruButton.setBounds (centredAt (columnWidth / 4, r, 0.375f));
    // The logo's width comes from 12% of the inner height and its height from a fifth of the
    // column width.
    logoButton->setBounds (centredAt ((int) (0.12f * innerHeight), columnWidth / 5, 0.25f));

    row = area.removeFromTop (r);
    sendRateLabel.setBounds (row.removeFromLeft (halfWidth));
    screenStyleLabel.setBounds (row);

    row = area.removeFromTop (r);
    sendRateCombo.setBounds (row.removeFromLeft (halfWidth));
    screenStyleCombo.setBounds (row);

    // A block eight rows tall: the tooltip toggle on the left half, and the colour label over the
    // colour selector on the right.
    row = area.removeFromTop ((int) (8.0f * rowHeight));
    showTooltipsButton.setBounds (row.removeFromLeft (halfWidth));
    colourThemeLabel.setBounds (row.removeFromTop (r));
    colourSelector.setBounds (row);
}

void MIDIComms::paint (juce::Graphics& g)
{
    // Nothing is drawn until the host sets a visible colour and resized has run with a non-empty
    // area.
    if (lineColour.isTransparent() || columnWidth <= 0 || innerHeight <= 0.0f)
        return;

    // L and D are the diagram's left edge and width, just inside the middle column; a 200-pixel
    // column gives L 206 and D 194. Every point below is L plus a fraction of D, and Y0 plus a
    // fraction of V.
    const float L = 1.03f * (float) columnWidth;
    const float D = 0.97f * (float) columnWidth;
    const float Y0 = 2.0f * rowHeight - 0.05f * innerHeight;
    const float V = innerHeight;

    // Every stroke is lineThickness wide, and arrow heads are arrowHeadSize wide and long.
    auto line = [&] (float x1, float y1, float x2, float y2) { g.drawLine (x1, y1, x2, y2, lineThickness); };
    auto arrow = [&] (float x1, float y1, float x2, float y2) {
        g.drawArrow ({ x1, y1, x2, y2 }, lineThickness, arrowHeadSize, arrowHeadSize);
    };
    auto dot = [&] (float x, float y)
    { g.fillEllipse (x - dotDiameter / 2.0f, y - dotDiameter / 2.0f, dotDiameter, dotDiameter); };

    g.setColour (lineColour);

    // Synthesizer input through "Include SysEx" (V/8) and DAW input through "THRU" (3V/8) to the DAW
    // output; both inputs into the program (the logo, V/4); the program to both outputs; DAW input
    // straight on to the synthesizer output.
    arrow (L + 15 * D / 24, Y0 + 3 * V / 8, L + D, Y0 + 3 * V / 8);
    // Two short strokes at V/8 and 7V/32 from 15D/24 join a vertical at 7D/9 that runs down to the
    // THRU row at 3V/8; dots mark where they meet.
    line (L + 15 * D / 24, Y0 + V / 8, L + 7 * D / 9, Y0 + V / 8);
    line (L + 15 * D / 24, Y0 + 7 * V / 32, L + 7 * D / 9, Y0 + 7 * V / 32);
    dot (L + 7 * D / 9, Y0 + 7 * V / 32);
    line (L + 7 * D / 9, Y0 + V / 8, L + 7 * D / 9, Y0 + 3 * V / 8);
    dot (L + 7 * D / 9, Y0 + 3 * V / 8);
    // Arrows from the left edge at the two input rows, V/8 and 3V/8, end a third of the way
    // across.
    arrow (L, Y0 + V / 8, L + D / 3, Y0 + V / 8);
    arrow (L, Y0 + 3 * V / 8, L + D / 3, Y0 + 3 * V / 8);
    arrow (L + D / 8, Y0 + 7 * V / 32, L + D / 3, Y0 + 7 * V / 32);
    arrow (L + D / 8, Y0 + 9 * V / 32, L + D / 3, Y0 + 9 * V / 32);
    // A bus at 21V/64 from D/8 to 2D/3 turns up to the 9V/32 row; the verticals at D/8 then tie
    // both input rows into it.
    line (L + D / 8, Y0 + 21 * V / 64, L + 2 * D / 3, Y0 + 21 * V / 64);
    dot (L + D / 8, Y0 + 21 * V / 64);
    line (L + 2 * D / 3, Y0 + 21 * V / 64, L + 2 * D / 3, Y0 + 9 * V / 32);
    dot (L + 2 * D / 3, Y0 + 9 * V / 32);
    line (L + D / 8, Y0 + 3 * V / 8, L + D / 8, Y0 + 9 * V / 32);
    line (L + D / 8, Y0 + V / 8, L + D / 8, Y0 + 7 * V / 32);
    dot (L + D / 8, Y0 + 3 * V / 8);
    dot (L + D / 8, Y0 + V / 8);
    // The last path runs along 9V/32 to 8D/9, rises to the V/8 row and ends in an arrow at the
    // right edge, L + D (about 378 with L 206 and D 194).
    line (L + 15 * D / 24, Y0 + 9 * V / 32, L + 8 * D / 9, Y0 + 9 * V / 32);
    line (L + 8 * D / 9, Y0 + 9 * V / 32, L + 8 * D / 9, Y0 + V / 8);
    arrow (L + 8 * D / 9, Y0 + V / 8, L + D, Y0 + V / 8);
}
