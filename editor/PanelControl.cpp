/*
 * Builds and drives one panel control of the editor page: a page button plus, depending on the
 * control id, a main knob, up to two more knobs, up to two lists and a toggle, each bound to one
 * of six parameter descriptors. Ids 1..numMainParameters are built from the mainParameters table,
 * ids in the preset range get a radio button that posts a program change, and any other id is
 * matched against the groups table and built by build. Every widget is added to the owning
 * MainComponent. User changes come back through the slider, combo and button listeners, are
 * written into the matching descriptor and go out through owner.sendParameterChange. In each build
 * path the page button is made before any knob, because each knob takes it at construction.
 * layoutControls later places the widgets from relativeBounds according to layoutKind.
 */
#include "PanelControl.h"

#include "BinaryData.h"
#include "MIDIProcessor.h"
#include "MainComponent.h"
#include "PanelImage.h"
#include "ParameterChange.h"
#include "ParameterVocabulary.h"

namespace
{
namespace Vocabulary = ParameterVocabulary;
using Slot = ParameterDescriptor;

// Marks a plan with no list id; addCombo then skips the table fill and shows only the items given
// one by one.
constexpr int noList = -1;
constexpr int pageShown = ParameterDescriptor::pageShown;

/** One widget of a group and the descriptor behind it. No name: the group has no such widget. */
struct WidgetPlan
{
    const char* name = nullptr;
    int section = 0;
    int code = 0;
    const char* tooltip = nullptr;
    // Both may be set: addCombo adds the items first and then appends the table named by listId.
    int listId = noList;
    NameTable items{}; // a list filled item by item rather than by its list id

    // build skips every slot whose plan is left at its default, because the default name is null.
    constexpr bool exists() const noexcept { return name != nullptr; }
};

/** A list of a main parameter: its id (or items), tooltip and descriptor name. */
struct MainListPlan
{
    int listId = noList;
    NameTable items{};
    const char* tooltip = nullptr;
    const char* name = nullptr;
};

// One row per main parameter. The row for id n sits at index n - 1, so rows must stay in id order.
// Sections skip 30 and 34, so from id 30 on the section is one or two past the id.
struct MainParameterPlan
{
    int id;
    const char* name;
    int section;
    int layoutKind;
    // first feeds the first list with firstOptionCode and second feeds the second list with
    // noteTrackingCode. A plan with no name leaves that list out; row 17, for example, has only a
    // second list.
    MainListPlan first{}, second{};
};

// Shorthand for a list filled from a table, with no item-by-item names.
constexpr MainListPlan list (int listId, const char* tooltip, const char* name)
{
    return { listId, {}, tooltip, name };
}

// Sections 30 and 34 have no page of their own.
// clang-format off
constexpr MainParameterPlan mainParameters[] = {
    { 1, "MASTER Pitch", 1, 1 },
    { 2, "OSC1 Level", 2, 2 },
    { 3, "OSC1 Pitch", 3, 1, list (Vocabulary::ListId::osc1HardSync, "Set OSC1 hard-sync", "OSC1 pitch hard sync."),
      list (Vocabulary::ListId::noteTrack, "Set OSC1 note tracking", "OSC1 pitch note track") },
    { 4, "OSC1 Triangle Level", 4, 1 },
    { 5, "OSC1 Sawtooth Level", 5, 1 },
    { 6, "OSC1 PWM", 6, 1 },
    { 7, "OSC1 PWM Level", 7, 1 },
    { 8, "OSC2 Phase Modulation Depth", 8, 1 },
    { 9, "OSC2 Level", 9, 2 },
    { 10, "OSC2 Pitch", 10, 1, list (Vocabulary::ListId::osc2HardSync, "Set OSC2 hard-sync", "OSC2 pitch hard sync."),
      list (Vocabulary::ListId::noteTrackLong, "Set OSC2 note tracking", "OSC2 pitch note track") },
    { 11, "OSC2 Triangle Level", 11, 1 },
    { 12, "OSC2 Sawtooth Level", 12, 1 },
    { 13, "OSC2 Square Level", 13, 1 },
    { 14, "OSC2 Sub Level", 14, 1 },
    { 15, "OSC3 Phase Modulation Depth", 15, 1,
      { noList, Vocabulary::phaseModSourceNames, "Set OSC3 phase modulation source", "OSC3 phase mod source" } },
    { 16, "OSC3 Level", 16, 2 },
    { 17, "OSC3 Pitch", 17, 1, {},
      list (Vocabulary::ListId::noteTrackLong, "Set OSC3 note tracking", "OSC3 pitch note track.") },
    { 18, "OSC3 Triangle Level", 18, 1 },
    { 19, "OSC3 Sawtooth Level", 19, 1 },
    { 20, "OSC3 PWM", 20, 1 },
    { 21, "OSC3 PWM Level", 21, 1 },
    { 22, "NOISE Level", 22, 1, list (Vocabulary::ListId::noiseColour, "Set noise character", "NOISE option") },
    { 23, "MIX Level", 23, 2, list (Vocabulary::ListId::mixerGain, "Set mixer gain", "MIXER gain") },
    { 24, "LPF1 Frequency", 24, 1,
      list (Vocabulary::ListId::lpf1Input, "Set input source for Low-pass filter 1", "LPF1 input source") },
    { 25, "LPF1 Resonance Amount", 25, 1,
      list (Vocabulary::ListId::lpf1ResonanceSource, "Set resonance feedback source for Low-pass filter 1",
            "LPF1 resonance source") },
    { 26, "LPF1 Output Level", 26, 2,
      list (Vocabulary::ListId::lpf1Output, "Set output for Low-pass filter 1", "LPF1 output") },
    { 27, "HPF Frequency", 27, 1,
      list (Vocabulary::ListId::hpfInput, "Set input source for High-pass filter", "HPF input") },
    { 28, "HPF Output Level", 28, 2 },
    { 29, "FEEDBACK/EXTERN Input Level", 29, 1 },
    { 30, "LPF2 Frequency", 31, 1,
      list (Vocabulary::ListId::lpf2Input, "Set input source for Low-pass filter 2", "LPF2 input source") },
    { 31, "LPF2 Resonance", 32, 1 },
    { 32, "LPF2 Output Level", 33, 2 },
    { 33, "OUTPUT Level", 35, 2,
      list (Vocabulary::ListId::outputClip, "Set output clipping options", "OUTPUT clipping options") },
};
// clang-format on
static_assert (std::size (mainParameters) == PanelControl::numMainParameters);

// Shorthand for a WidgetPlan. It has no tooltip, list id or items unless they are given.
constexpr WidgetPlan widget (const char* name, int section, int code, const char* tooltip = nullptr,
                             int listId = noList, NameTable items = {})
{
    return { name, section, code, tooltip, listId, items };
}
} // namespace

/** What control 34..56 is built of: its layout kind, its main descriptor (with or without a knob) and the
    widgets of its other slots. */
struct PanelControl::Plan
{
    // Matched against the control id in the constructor; only the first matching row's shape
    // matters, since each match rebuilds the widgets.
    int id = 0;
    // Picks the arrangement in layoutControls and, for kinds 5, 6 and 21, the stacking order of
    // the main knob.
    int layoutKind = 0;
    WidgetPlan main{};
    // False for the waveform groups (kind 4), whose main descriptor is set up but shown by no
    // knob.
    bool mainSlider = false;
    WidgetPlan second{}, third{}, firstList{}, toggle{}, secondList{};
};

namespace
{
using Plan = PanelControl::Plan;

// Every modulation-amount group shares layout kind 3. It has a main knob, a second knob for the
// alternate amount, the first list for the alternate destination and a toggle for unipolar. For id
// 39 the codes are 55 for the main knob, 56 for the second knob, 115 for the list and 57 for the
// toggle.
constexpr Plan modulationAmount (int id, const char* name, const char* alternateAmount, const char* alternate, int code,
                                 int alternateCode, int destinationCode, int unipolarCode)
{
    return { id,
             3,
             widget (name, pageShown, code),
             true,
             widget (alternateAmount, pageShown, alternateCode),
             {},
             widget (alternate, pageShown, destinationCode, "Alternate Modulation Destination",
                     Vocabulary::ListId::altModDestination),
             widget ("Unipolar", pageShown, unipolarCode, "Unipolar on/off"),
             {} };
}

// One group a row: id, layout kind, main value and whether a knob shows it, then second knob, third knob,
// first list, toggle and second list.
// clang-format off
constexpr Plan groups[] = {
    modulationAmount (39, "Note Modulation Amount", "Note Alternate Dest. Amount", "Note Alternate Dest.", 55, 56, 115, 57),
    modulationAmount (40, "Velocity Modulation Amount", "Velocity Alternate Dest. Amount", "Velocity Alternate Dest.", 50, 51, 110, 52),
    modulationAmount (41, "M1 Modulation Amount", "M1 Alternate Dest. Amount", "M1 Alternate Dest.", 30, 31, 90, 32),
    modulationAmount (42, "M2 Modulation Amount", "M2 Alternate Dest. Amount", "M2 Alternate Dest.", 35, 36, 95, 37),
    modulationAmount (43, "M3 Modulation Amount", "M3 Alternate Dest. Amount", "M3 Alternate Dest.", 40, 41, 100, 42),
    modulationAmount (44, "M4 Modulation Amount", "M4 Alternate Dest. Amount", "M4 Alternate Dest.", 45, 46, 105, 47),
    { 45, 4, widget ("LFOx Waveform", pageShown, 1), false, {}, {},
      widget ("LFOx waveform", pageShown, 1, "LFO waveform", Vocabulary::ListId::lfoWaveform),
      widget ("LFOx single shot", pageShown, 87, "LFOx single-shot on/off"), {} },
    { 46, 5, widget ("LFOx Frequency", pageShown, 1), true, {}, {},
      widget ("LFOx sync. to clock", 0, 25, "LFOx clock sync. option", Vocabulary::ListId::tempoDivision), {},
      widget ("LFOx trigger", 0, 86, "LFOx reset on keypress option", noList, Vocabulary::lfoTriggerNames) },
    { 47, 6, widget ("LFOx Modulation Amount", pageShown, 20), true, {}, {},
      widget ("LFOx choice", 0, 80, "LFOx choice", Vocabulary::ListId::lfo), {},
      widget ("LFO frequency", 0, 84, nullptr, Vocabulary::ListId::pitchTrack) },
    { 48, 4, widget ("LFO Waveform", pageShown, 85), false, {}, {},
      widget ("LFO waveform", pageShown, 85, "LFO waveform", Vocabulary::ListId::lfoWaveform),
      widget ("LFO single-shot", pageShown, 87, "LFO single-shot on/off"), {} },
    { 49, 21, widget ("LFO Frequency", pageShown, 25), true,
      widget (" Freq mod LFOx", pageShown, 92, "Frequency modulation from LFOX"),
      widget (" Freq mod EG", pageShown, 93, "Frequency modulation from EG"),
      widget ("LFO trigger", pageShown, 86, "LFO reset on keypress option", Vocabulary::ListId::lfoTrigger), {}, {} },
    { 50, 6, widget ("LFO Modulation Amount", pageShown, 26), true, {}, {},
      widget ("LFO cross modulation", pageShown, 88, "LFO output modulation", Vocabulary::ListId::modSourceMode), {},
      widget ("LFO frequency", pageShown, 89, nullptr, Vocabulary::ListId::pitchTrack) },
    { 51, 5, widget ("EG Delay", pageShown, 10), true, {}, {},
      widget ("EG trigger", pageShown, 71, "EG trigger mode", Vocabulary::ListId::egTrigger), {}, {} },
    { 52, 5, widget ("EG Attack", pageShown, 11), true, widget (" EG shape", pageShown, 76, "EG shape"), {}, {}, {}, {} },
    { 53, 5, widget ("EG Decay", pageShown, 12), true, {}, {}, {}, widget ("EG repeat", pageShown, 72, "EG repeat on/off"), {} },
    { 54, 5, widget ("EG Sustain", pageShown, 13), true, {}, {}, {},
      widget ("EG restart", pageShown, 72, "EG restart from zero with keypress on/off"), {} },
    { 55, 5, widget ("EG Release", pageShown, 14), true, {}, {}, {}, widget ("EG unipolar", pageShown, 78, "EG unipolar on/off"), {} },
    { 56, 6, widget ("EG Modulation Depth", pageShown, 5), true, {}, {},
      widget ("EG choice", pageShown, 70, "EG choice (independent EG or global EG1-EG4)", Vocabulary::ListId::egChoice), {}, {} },
};
// clang-format on

constexpr const char* presetNames[] = { "Preset 1", "Preset 2", "Preset 3", "Preset 4", "Preset 5" };

// Layout kind for preset buttons. layoutControls case 10 gives them only a half-size page button
// at the cell's centre.
constexpr int presetLayout = 10;

// Looks the drawing up among the embedded resources by name. A negative size is clamped to zero
// before the cast to size_t, and the fallback text is passed along to PanelImage::decodeOr.
std::unique_ptr<juce::Drawable> namedDrawing (const juce::String& resourceName)
{
    int size = 0;
    const char* data = BinaryData::getNamedResource (resourceName.toRawUTF8(), size);
    return PanelImage::decodeOr (data, (size_t) juce::jmax (0, size), "Image N/A!");
}

juce::String artworkName (const char* kind, int controlId, const char* state)
{
    // The id is padded to two digits. ("button", 7, "Over") gives "button07Over_svg". An id of
    // three digits is not cut short.
    return kind + juce::String (controlId).paddedLeft ('0', 2) + state + "_svg";
}

bool isWaveformList (int listId) noexcept
{
    return listId == Vocabulary::ListId::lfoWaveform;
}
} // namespace

//==============================================================================
PanelControl::PanelControl (MainComponent& ownerPage, int controlId, juce::Rectangle<int> bounds) :
    descriptors{ ParameterDescriptor (0), ParameterDescriptor (1), ParameterDescriptor (2),
                 ParameterDescriptor (3), ParameterDescriptor (4), ParameterDescriptor (5) },
    owner (ownerPage), relativeBounds (bounds)
{
    // Runs for every id, so controlIndex is always set; it builds widgets only for ids
    // 1..numMainParameters.
    buildMainParameter (controlId);
    if (controlId <= numMainParameters)
        return;

    if (controlId >= firstPresetControl && controlId <= lastPresetControl)
    {
        layoutKind = presetLayout;
        makePageButton();
        // Zero for firstPresetControl. It indexes presetNames, so the preset range may span no
        // more ids than there are names.
        const int preset = controlId - firstPresetControl;
        // The preset number is stored as the toggle descriptor's sub-parameter; buttonClicked
        // reads it back as the program number to post.
        descriptors[Slot::slotToggle].setup (controlId, 0, preset, presetNames[preset]);
        descriptors[Slot::slotMain].setup (controlId, pageShown, ParameterDescriptor::mainValueCode, "?");
        pageButton->setTooltip ("Change Preset");
        finishPageButton (presetGroup);
        // Set without notification, so no program change is posted while the page is being built.
        if (controlId == firstPresetControl)
            pageButton->setToggleState (true, juce::dontSendNotification);
        return;
    }

    // An id that matches no group row leaves every widget pointer null, which is why the later
    // methods test for null.
    for (const auto& plan : groups)
        if (plan.id == controlId)
            build (plan);
}

PanelControl::~PanelControl()
{
    // A look may go before the page: nothing may still point at it then.
    applyToChildren (nullptr);
}

void PanelControl::buildMainParameter (int controlId)
{
    // Zero-based index passed to owner.selectSection when a main parameter's button is chosen.
    controlIndex = controlId - 1;
    if (controlId < 1 || controlId > numMainParameters)
        return;

    const auto& row = mainParameters[controlId - 1];
    layoutKind = row.layoutKind;
    makePageButton();

    auto& main = descriptors[Slot::slotMain];
    main.setup (controlId, row.section, ParameterDescriptor::mainValueCode, row.name);
    // Main parameter descriptors keep a fixed address; the same is done for their lists below.
    main.setFixedAddress (true);
    auto& slider = addSlider (mainSlider, Slot::slotMain);
    slider.setTooltip (row.name);
    // Pitch sections start at 6000 and the rest at 0. No notification is sent, so nothing is sent
    // to the synth at build time.
    slider.setValue (ParameterSections::isPitchSection (row.section) ? 6000 : 0, juce::dontSendNotification);

    const std::pair<const MainListPlan*, int> lists[] = { { &row.first, Slot::slotFirstCombo },
                                                          { &row.second, Slot::slotSecondCombo } };
    for (const auto& [plan, slot] : lists)
    {
        if (plan->name == nullptr)
            continue;
        auto& d = descriptors[(size_t) slot];
        // The slot decides the sub-parameter. The first list carries the first option code and the
        // second list carries note tracking.
        const int code =
            slot == Slot::slotFirstCombo ? ParameterDescriptor::firstOptionCode : ParameterDescriptor::noteTrackingCode;
        d.setup (controlId, row.section, code, plan->name);
        d.setFixedAddress (true);
        addCombo (slot, plan->listId, plan->items, plan->tooltip);
    }

    // All main parameter buttons share one radio group, so choosing one turns the others off.
    // Control 1 starts as the chosen one.
    finishPageButton (mainParameterGroup);
    if (controlId == 1)
        pageButton->setToggleState (true, juce::dontSendNotification);
}

void PanelControl::build (const Plan& plan)
{
    layoutKind = plan.layoutKind;
    makePageButton();

    // The main descriptor is set up even when no knob shows it, because sendPageChoice may still
    // send it.
    descriptors[Slot::slotMain].setup (plan.id, plan.main.section, plan.main.code, plan.main.name);
    if (plan.mainSlider)
        addSlider (mainSlider, Slot::slotMain);

    const std::pair<const WidgetPlan*, int> sliders[] = { { &plan.second, Slot::slotSecond },
                                                          { &plan.third, Slot::slotThird } };
    for (const auto& [w, slot] : sliders)
    {
        if (! w->exists())
            continue;
        descriptors[(size_t) slot].setup (plan.id, w->section, w->code, w->name);
        // The slot decides which member owns the new knob; addSlider stores it there.
        auto& s = addSlider (slot == Slot::slotSecond ? secondSlider : thirdSlider, slot);
        if (w->tooltip != nullptr)
            s.setTooltip (w->tooltip);
    }

    const std::pair<const WidgetPlan*, int> lists[] = { { &plan.firstList, Slot::slotFirstCombo },
                                                        { &plan.secondList, Slot::slotSecondCombo } };
    for (const auto& [w, slot] : lists)
    {
        if (! w->exists())
            continue;
        // Unlike the main parameter lists, these take the section and code from the plan rather
        // than fixed codes.
        descriptors[(size_t) slot].setup (plan.id, w->section, w->code, w->name);
        addCombo (slot, w->listId, w->items, w->tooltip);
    }

    if (plan.toggle.exists())
    {
        descriptors[Slot::slotToggle].setup (plan.id, plan.toggle.section, plan.toggle.code, plan.toggle.name);
        addToggle (plan.toggle.name, plan.toggle.tooltip);
    }

    // pageGroup is the only group that clearModulationSelection turns off and that buttonClicked
    // answers with sendPageChoice.
    finishPageButton (pageGroup);

    // In front of these knobs stand the widgets above them, which must take the clicks they overlap.
    if (mainSlider != nullptr && (layoutKind == 5 || layoutKind == 6 || layoutKind == 21))
        mainSlider->toBack();
}

void PanelControl::makePageButton()
{
    // The listener and radio group are added in finishPageButton, so callers can set up
    // descriptors and the tooltip first.
    pageButton = std::make_unique<juce::DrawableButton> ("button", juce::DrawableButton::ImageFitted);
    const int id = getControlId();
    setButtonImages (*pageButton, artworkName ("button", id, "Normal"), artworkName ("button", id, "Over"),
                     artworkName ("button", id, "On"));
    // Clicking toggles the state, and buttonClicked acts only when the state turns on.
    pageButton->setClickingTogglesState (true);
}

void PanelControl::finishPageButton (int radioGroup)
{
    pageButton->addListener (this);
    owner.addAndMakeVisible (*pageButton);
    // Set without notification, so joining the group does not trigger buttonClicked.
    pageButton->setRadioGroupId (radioGroup, juce::dontSendNotification);
}

void PanelControl::setButtonImages (juce::DrawableButton& button, const juce::String& normalName,
                                    const juce::String& overName, const juce::String& pressedName)
{
    // Each drawing is a temporary released at return; the button keeps its own copies, as noted
    // below.
    const auto normal = namedDrawing (normalName);
    const auto over = namedDrawing (overName);
    const auto pressed = namedDrawing (pressedName);
    // The button copies every drawing it is given; toggled on, it shows its on-drawing also while the mouse
    // is over it or down, so that drawing is given once rather than once for each of those states.
    button.setImages (normal.get(), over.get(), pressed.get(), nullptr, pressed.get());

    // The drawings are the whole face, edge to edge; the look's fill would show around them.
    button.setEdgeIndent (0);
    button.setColour (juce::DrawableButton::backgroundColourId, juce::Colours::transparentBlack);
    button.setColour (juce::DrawableButton::backgroundOnColourId, juce::Colours::transparentBlack);
}

CustomSlider& PanelControl::addSlider (std::unique_ptr<CustomSlider>& slider, int slot)
{
    auto& d = descriptors[(size_t) slot];
    // The knob is given the page button and this control at construction, so the page button must
    // already exist.
    slider = std::make_unique<CustomSlider> (pageButton.get(), this);
    slider->addListener (this);
    slider->setPopupMenuEnabled (true);
    // Velocity drag with sensitivity 1, no threshold and no offset. The user may swap between
    // velocity and normal dragging with Shift.
    slider->setVelocityModeParameters (1.0, 0, 0.0, true, juce::ModifierKeys::shiftModifier);
    // The range comes from the descriptor in steps of 1, before the knob is attached, so the knob
    // holds whole values only.
    slider->setRange (d.getMinValue(), d.getMaxValue(), 1.0);
    d.attachSlider (*slider);
    owner.addAndMakeVisible (*slider);
    return *slider;
}

juce::ComboBox& PanelControl::addCombo (int slot, int listId, NameTable items, const char* tooltip)
{
    auto& combo = slot == Slot::slotFirstCombo ? firstCombo : secondCombo;
    combo = std::make_unique<juce::ComboBox>();
    // Items given one by one get ids from 1: item index 0 has id 1. The value sent later is
    // therefore the id minus 1.
    for (int item = 0; item < items.size(); ++item)
        combo->addItem (items[item], item + 1);
    if (listId != noList)
        fillComboFromTable (*combo, listId);

    // A patch holds fewer waveforms than the list names: the others stay in view but cannot be chosen.
    if (isWaveformList (listId))
        for (int row = Vocabulary::lastPatchWaveform + 1; row < combo->getNumItems(); ++row)
            combo->setItemEnabled (row + 1, false);

    descriptors[(size_t) slot].attachComboBox (*combo);
    // Quietly selecting id 1 shows the first entry without calling comboBoxChanged at build time.
    combo->setSelectedId (1, juce::dontSendNotification);
    combo->addListener (this);
    // This control also receives the list's mouse events, not only its value changes.
    combo->addMouseListener (this, false);
    if (tooltip != nullptr)
        combo->setTooltip (tooltip);
    owner.addAndMakeVisible (*combo);
    return *combo;
}

void PanelControl::addToggle (const char* name, const char* tooltip)
{
    toggleButton = std::make_unique<juce::DrawableButton> (name, juce::DrawableButton::ImageFitted);
    const int id = getControlId();
    setButtonImages (*toggleButton, artworkName ("toggle", id, "Normal"), artworkName ("toggle", id, "Over"),
                     artworkName ("toggle", id, "On"));
    toggleButton->setClickingTogglesState (true);
    // Radio group 0 means no group, so the toggle turns on and off by itself.
    toggleButton->setRadioGroupId (0);
    toggleButton->addListener (this);
    toggleButton->setTooltip (tooltip);
    descriptors[Slot::slotToggle].attachButton (*toggleButton);
    owner.addAndMakeVisible (*toggleButton);
}

//==============================================================================
void PanelControl::applyToChildren (juce::LookAndFeel* look)
{
    // Absent widgets are skipped. Passing nullptr takes the look off every widget, which the
    // destructor relies on.
    for (juce::Component* c : std::initializer_list<juce::Component*>{
             mainSlider.get(), secondSlider.get(), thirdSlider.get(), firstCombo.get(), secondCombo.get(),
             pageButton.get(), toggleButton.get() })
        if (c != nullptr)
            c->setLookAndFeel (look);
}

void PanelControl::select()
{
    // The notification reaches the listeners, so buttonClicked handles the selection as if the
    // button had been clicked.
    if (pageButton != nullptr)
        pageButton->setToggleState (true, juce::sendNotification);
}

void PanelControl::clearModulationSelection()
{
    // Only a page-group button that is on is turned off, quietly. Main parameter and preset
    // buttons keep their state.
    if (pageButton != nullptr && pageButton->getToggleState() && pageButton->getRadioGroupId() == pageGroup)
        pageButton->setToggleState (false, juce::dontSendNotification);
}

void PanelControl::resetSliderFromPreset (juce::Slider& slider)
{
    // A slider this control does not own is ignored. Otherwise the slider's identity decides the
    // slot and the two flags passed to the owner.
    const bool second = &slider == secondSlider.get();
    const bool third = &slider == thirdSlider.get();
    if (! second && ! third && &slider != mainSlider.get())
        return;

    const int slot = third ? Slot::slotThird : second ? Slot::slotSecond : Slot::slotMain;
    owner.resetControlToPreset (descriptors[(size_t) slot], second, third);
    // After the owner has reset the descriptor, this resends it through the normal path, which
    // reads the slider's value.
    sliderValueChanged (&slider);
}

//==============================================================================
void PanelControl::send (ParameterDescriptor& descriptor)
{
    owner.sendParameterChange (descriptor);
}

void PanelControl::sliderValueChanged (juce::Slider* slider)
{
    // While a clock division is chosen the rate knob has no say.
    if (getControlId() == ParameterDescriptor::lfoxFrequencyControl && firstCombo != nullptr &&
        firstCombo->getSelectedItemIndex() != 0)
        return;

    int slot = 0;
    if (slider == mainSlider.get())
        slot = Slot::slotMain;
    else if (slider == secondSlider.get())
        slot = Slot::slotSecond;
    else if (slider == thirdSlider.get())
        slot = Slot::slotThird;
    else
        return;

    auto& d = descriptors[(size_t) slot];
    // The double value is cast to int, which truncates it; the knob's step of 1 keeps it whole
    // anyway.
    d.setValueQuietly ((int32_t) slider->getValue());
    send (d);

    if (pageButton != nullptr)
        pageButton->setToggleState (true, slot == Slot::slotMain ? juce::sendNotification : juce::dontSendNotification);
}

void PanelControl::comboBoxChanged (juce::ComboBox* comboBox)
{
    // No list or no selection gives 0. The entries start at id 1.
    const int id = comboBox != nullptr ? comboBox->getSelectedId() : 0;

    if (comboBox == firstCombo.get() && comboBox != nullptr)
    {
        auto& d = descriptors[Slot::slotFirstCombo];
        if (getControlId() == ParameterDescriptor::lfoxFrequencyControl)
        {
            // "off" gives the rate back to the knob, and the knob's rate is what the LFO then runs at.
            const bool free = id <= 1;
            if (mainSlider != nullptr)
                mainSlider->setEnabled (free);
            // The value is 1 - id: id 1 gives 0 and id 3 gives -2. When free, the main descriptor
            // is sent instead, so the knob's rate takes effect.
            d.setValueQuietly (1 - id);
            send (free ? descriptors[Slot::slotMain] : d);
        }
        else
        {
            if (d.getSubParameter() == ParameterDescriptor::egChoiceCode)
                d.setValueQuietly (id <= 1 ? juce::jmax (ParameterDescriptor::pageOwnEgChoice, d.getMinValue())
                                           : id - 2); // "EG", the page's own, is any value past the four globals
            else
                d.setValueQuietly (id - 1);
            send (d);
        }
    }
    else if (comboBox == secondCombo.get() && comboBox != nullptr)
    {
        auto& d = descriptors[Slot::slotSecondCombo];
        // The value is the zero-based position of the entry: id 1 gives 0.
        d.setValueQuietly (id - 1);
        send (d);
    }
    else
        return;

    // Any list change lights this control's page button quietly, without running a selection.
    if (pageButton != nullptr)
        pageButton->setToggleState (true, juce::dontSendNotification);
}

void PanelControl::buttonClicked (juce::Button* button)
{
    if (button == nullptr)
        return;

    if (button == toggleButton.get())
    {
        auto& d = descriptors[Slot::slotToggle];
        // The toggle's state is sent as 1 or 0. The value labels are then refreshed and the page
        // button is lit quietly.
        d.setValueQuietly (button->getToggleState() ? 1 : 0);
        send (d);
        owner.updateValueLabels();
        if (pageButton != nullptr)
            pageButton->setToggleState (true, juce::dontSendNotification);
        return;
    }

    // Turning the page button off does nothing; only turning it on selects.
    if (button != pageButton.get() || ! button->getToggleState())
        return;

    switch (button->getRadioGroupId())
    {
        case mainParameterGroup:
            owner.selectSection (descriptors[Slot::slotMain], controlIndex);
            owner.updateValueLabels();
            if (mainSlider != nullptr)
                mainSlider->grabKeyboardFocus();
            break;

        case presetGroup:
            // The program number is the preset index stored in the constructor, 0 for the first
            // preset.
            owner.postProgramChange ((uint8_t) descriptors[Slot::slotToggle].getSubParameter());
            break;

        case pageGroup:
            sendPageChoice();
            break;

        default:
            break;
    }
}

void PanelControl::sendPageChoice()
{
    // A knob being held decides what is resent: first the third, then the second. Otherwise the
    // group's main value or waveform is resent.
    if (thirdSlider != nullptr && thirdSlider->isPressed())
    {
        send (descriptors[Slot::slotThird]);
        thirdSlider->grabKeyboardFocus();
    }
    else if (secondSlider != nullptr && secondSlider->isPressed())
    {
        send (descriptors[Slot::slotSecond]);
        secondSlider->grabKeyboardFocus();
    }
    else if (layoutKind == 4)
    {
        // A waveform group has no knob: its choice is the waveform its list shows, when it shows one.
        if (firstCombo != nullptr && firstCombo->getSelectedId() != 0)
            send (descriptors[Slot::slotFirstCombo]);
    }
    else
    {
        // Here the main descriptor is sent even when no knob shows it.
        send (descriptors[Slot::slotMain]);
        if (mainSlider != nullptr)
            mainSlider->grabKeyboardFocus();
    }
}

//==============================================================================
namespace
{
/** Sizes first, then the centre, in whole pixels truncated toward zero. */
void place (juce::Component* c, float width, float height, float centreX, float centreY)
{
    if (c == nullptr)
        return;
    // Both the size and the centre are truncated toward zero, so a width of 45.9 becomes 45.
    c->setSize ((int) width, (int) height);
    c->setCentrePosition ((int) centreX, (int) centreY);
}

void placeList (juce::ComboBox* c, float width, float height, float centreX, float centreY)
{
    if (c == nullptr)
        return;
    place (c, width, height, centreX, centreY);
    // The list's text is centred in its box.
    c->setJustificationType (juce::Justification::centred);
}
} // namespace

void PanelControl::layoutControls (juce::Rectangle<int> panelArea)
{
    const int W = panelArea.getWidth();
    const int H = panelArea.getHeight();
    // relativeBounds is in ten-thousandths of the panel area, and the products are taken in int
    // before dividing.
    const int x = relativeBounds.getX(), y = relativeBounds.getY();
    const int w = relativeBounds.getWidth(), h = relativeBounds.getHeight();

    // Single precision throughout, from integer products: the pixel positions depend on its rounding.
    const float Hpx = (float) (H * h) / 10000.0f;
    // h / 2 is integer division. With H 800, h 1250 and y 2000, Hpx is 100 and cy is 800 * 2625 /
    // 10000 = 210.
    const float cy = (float) (H * (h / 2 + y)) / 10000.0f;
    const float Wpx = (float) (W * w) / 10000.0f;
    const float cx = (float) (W * (w / 2 + x)) / 10000.0f;
    // L is the square size that fits the cell. With Wpx 50 and Hpx 100 it is min(100, 100) = 100.
    const float L = juce::jmin (Hpx, 2.0f * Wpx);

    // With cy 210 and Hpx 100, knobY is 210 - 6.25 + 8.33, about 212.08.
    const float knobY = cy - 0.0625f * Hpx + Hpx / 12.0f;
    // In the same example stripY is 241.25 and upperRowY is 178.75.
    const float stripY = cy + 5.0f * 0.0625f * Hpx;
    const float upperRowY = cy - 2.5f * 0.125f * Hpx;
    // The value is truncated twice, by the cast to int and by the integer division. Hpx 100 gives
    // 600 / 30 = 20.
    const auto stripHeight = (float) ((int) (6.0f * Hpx) / 30);

    switch (layoutKind)
    {
        case 1:
        case 2:
        {
            // Kinds 1 and 2 centre the knob, button and lists on the cell's right edge rather than
            // its centre.
            const float right = cx + 0.5f * Wpx;
            place (mainSlider.get(), 0.56f * L, 0.56f * L, right, cy + 0.2f * Hpx);
            if (layoutKind == 1)
                place (pageButton.get(), 0.28f * L, 0.28f * L, right, cy + 0.55f * Hpx);
            else
                place (pageButton.get(), Wpx * 6.0f / 20.0f, Hpx * 6.0f / 20.0f, right, cy + 0.55f * Hpx);

            const float listY = cy - 1.5f * 0.125f * Hpx;
            if (firstCombo != nullptr && secondCombo != nullptr)
            {
                // Two lists sit side by side and meet at the right edge, with the second list on
                // the left.
                const float half = 0.45f * Wpx / 2.0f;
                placeList (secondCombo.get(), 0.45f * Wpx, 0.18f * Hpx, right - half, listY);
                placeList (firstCombo.get(), 0.45f * Wpx, 0.18f * Hpx, right + half, listY);
            }
            else
            {
                // With at most one list, whichever exists is centred; when neither exists,
                // placeList gets null and returns.
                auto* only = firstCombo != nullptr ? firstCombo.get() : secondCombo.get();
                placeList (only, 2.0f * Wpx / 3.0f, 0.18f * Hpx, right, listY);
            }
            break;
        }

        case 3:
        {
            const float sideX = cx + 0.45f * Wpx;
            const float sideY = cy - 0.0625f * Hpx;
            place (mainSlider.get(), 0.45f * L, 0.45f * L, cx, knobY);
            place (secondSlider.get(), 0.28f * L, 0.28f * L, sideX, sideY);
            place (toggleButton.get(), 0.28f * L * 0.5f, 0.28f * L * 0.5f, sideX, sideY + Hpx / 5.0f);
            placeList (firstCombo.get(), Wpx * 12.0f / 15.0f, 0.24f * Hpx, cx + Wpx / 10.0f, cy - 5.0f * 0.0625f * Hpx);
            place (pageButton.get(), Wpx, Hpx * 5.0f / 30.0f, cx, stripY);
            break;
        }

        case 4:
            placeList (firstCombo.get(), 2.0f * Wpx / 3.0f, 0.24f * Hpx, cx, cy);
            // The waveform strip is a little taller than the strip of kinds 3, 5 and 6.
            place (pageButton.get(), Wpx, Hpx * 6.0f / 30.0f, cx, stripY);
            break;

        case 5:
        case 6:
            place (mainSlider.get(), 0.45f * L, 0.45f * L, cx, knobY);
            place (pageButton.get(), Wpx, stripHeight, cx, stripY);
            // As in kinds 1 and 2, two lists share the upper row, with the second list on the
            // left.
            if (firstCombo != nullptr && secondCombo != nullptr)
            {
                const float half = 0.45f * Wpx / 2.0f;
                placeList (secondCombo.get(), 0.45f * Wpx, 0.24f * Hpx, cx - half, upperRowY);
                placeList (firstCombo.get(), 0.45f * Wpx, 0.24f * Hpx, cx + half, upperRowY);
            }
            else
                placeList (firstCombo.get(), 2.0f * Wpx / 3.0f, 0.24f * Hpx, cx, upperRowY);
            // The second knob is centred on the same upper row as the lists.
            place (secondSlider.get(), 0.28f * L, 0.28f * L, cx, upperRowY);
            break;

        case 10:
        case 20:
            // A half-size button at the cell centre, used by the presets' kind 10.
            place (pageButton.get(), 0.5f * Wpx, 0.5f * Hpx, cx, cy);
            break;

        case 21:
        {
            // Kind 21 sets the main knob and its strip left of centre, and stacks the second and
            // third knobs on the right, a tenth of the cell's height above and below knobY.
            const float left = cx - 0.125f * Wpx;
            place (mainSlider.get(), 0.3f * L, 0.3f * L, left, knobY);
            place (pageButton.get(), Wpx, stripHeight, left, stripY);
            place (secondSlider.get(), 0.24f * L, 0.24f * L, cx + Wpx / 5.0f, knobY - Hpx / 10.0f);
            place (thirdSlider.get(), 0.24f * L, 0.24f * L, cx + Wpx / 5.0f, knobY + Hpx / 10.0f);
            placeList (firstCombo.get(), 2.0f * Wpx / 3.0f, 0.24f * Hpx, cx, upperRowY);
            break;
        }

        default:
            break;
    }

    // In every kind but 3 the toggle spans the cell's width, a quarter of its height, on the upper
    // row.
    if (layoutKind != 3)
        place (toggleButton.get(), Wpx, Hpx * 3.0f / 12.0f, cx, upperRowY);
}
