#include "HoldingWindowComponent.h"

#include "BinaryData.h"
#include "Firmware.h"
#include "MIDIComms.h"
#include "MainComponent.h"
#include "PatchSetup.h"
#include "librarian/PatchPatternSequence.h"

namespace
{
using Light = HoldingWindowComponent::Light;

struct LightDefinition
{
    Light light;
    const char* id;
    const char* tooltip;
};

// In the order the lights are made.
constexpr std::array<LightDefinition, HoldingWindowComponent::numLights> lightDefinitions{ {
    { Light::pending, "pendingLed", "Message pending status to Duvra" },
    { Light::midiIn, "midiInLed", "MIDI in activity from Duvra" },
    { Light::midiOut, "midiOutLed", "MIDI out activity to Duvra" },
    { Light::sysExOut, "sysExOutLed", "MIDI SysEx out activity to Duvra" },
    { Light::sysExIn, "sysExInLed", "MIDI SysEx in activity from Duvra" },
} };

// From the right end of the status bar leftwards.
constexpr std::array<Light, HoldingWindowComponent::numLights> lightsFromTheRight{ Light::pending, Light::sysExOut,
                                                                                   Light::midiOut, Light::sysExIn,
                                                                                   Light::midiIn };

struct StatusLabelDefinition
{
    PortKind kind;
    const char* id;
    const char* prefix;
};

// By PortKind.
constexpr std::array<StatusLabelDefinition, numPortKinds> statusLabelDefinitions{ {
    { PortKind::duvraIn, "duvraInStatus", "DUVRA INPUT: " },
    { PortKind::duvraOut, "duvraOutStatus", "DUVRA OUTPUT: " },
    { PortKind::dawIn, "dawInStatus", "EXT/DAW INPUT: " },
    { PortKind::dawOut, "dawOutStatus", "DAW OUTPUT: " },
} };

// From the left end of the status bar; the last one takes what the lights leave.
constexpr std::array<PortKind, numPortKinds> statusLabelsFromTheLeft{ PortKind::duvraIn, PortKind::dawIn,
                                                                      PortKind::duvraOut, PortKind::dawOut };

constexpr std::array<const char*, 5> tabCaptions{ "Edit Patch", "Edit Patch-Setup", "Settings",
                                                  "Patch/Pattern/Sequence", "Firmware/Backup/Info" };

struct TransferName
{
    SysExCommand command;
    const char* name;
};

// What the closing question calls a paced transfer, by the command of its messages.
constexpr TransferName transferNames[] = {
    { SysExCommand::bulkWrite, "whole-memory restore" },
    { SysExCommand::setupData, "global setup" },
    { SysExCommand::patchData, "patch" },
    { SysExCommand::patchBankData, "patch bank" },
    { SysExCommand::patternData, "pattern" },
    { SysExCommand::patternBankData, "pattern bank" },
    { SysExCommand::sequenceData, "sequence" },
    { SysExCommand::sequenceBankData, "sequence bank" },
};

juce::String closingQuestion (SysExCommand goingOut)
{
    if (goingOut == SysExCommand::firmwareBlock)
        return "A firmware update is still being sent to the Duvra.\n"
               "Closing DuvraEdit now cuts it off and can leave the Duvra unusable.\n"
               "Close anyway?";

    juce::String name ("SysEx transfer");
    for (const auto& entry : transferNames)
        if (entry.command == goingOut)
            name = entry.name;

    return "A " + name +
           " is still being sent to the Duvra.\n"
           "Closing DuvraEdit now cuts it off and can leave the Duvra's memory half-written.\n"
           "Close anyway?";
}

constexpr int activityIndex (Light light) noexcept
{
    return static_cast<int> (light) - static_cast<int> (Light::midiIn);
}

std::unique_ptr<juce::Drawable> makeLightImage (const char* svg, int size)
{
    return juce::Drawable::createFromImageData (svg, (size_t) size);
}
} // namespace

//==============================================================================
/** The Settings page's view of the content. A class of its own because its store accessor has the
    same name as the processor's, with another result. */
class HoldingWindowComponent::SettingsPageLink : public SettingsPageHost
{
public:
    explicit SettingsPageLink (HoldingWindowComponent& c) : content (c) {}

    SettingsStore& getSettingsStore() override { return content.getSettings(); }
    MIDIConnection* getMidiConnection() override { return content.getMidiConnection(); }
    void setMidiChannel (int channel) override { content.setMidiChannel (channel); }
    void applyColours (juce::Colour background, int screenStyle) override
    {
        content.applyColours (background, screenStyle);
    }

private:
    HoldingWindowComponent& content;
};

//==============================================================================
HoldingWindowComponent::HoldingWindowComponent (UserDialogs& dialogsToUse, const juce::File& settingsFolder,
                                                MidiPortSystem& ports, MillisecondClock& clock) :
    dialogs (dialogsToUse)
{
    settings = std::make_unique<SettingsStore> (dialogs, settingsFolder);
    settingsPageLink = std::make_unique<SettingsPageLink> (*this);

    // The MIDI processor is made here, with this component as its owner: its constructor starts its
    // 40 ms timer and then the worker thread, and makes it the store's processor; then its applySettings
    // runs. From here on the worker runs; it reads the tab shown only through currentTab.
    midiProcessor = std::make_unique<MIDIProcessor> (this, ports, clock);
    midiProcessor->applySettings();

    makeLights();

    for (const auto& definition : statusLabelDefinitions)
    {
        auto& label = statusLabels[(size_t) indexOf (definition.kind)];
        label.setComponentID (definition.id);
        label.setColour (juce::Label::textColourId, juce::Colour (statusTextColour));
        addAndMakeVisible (label);
    }

    tabs = std::make_unique<CustomTabbedComponent> (juce::TabbedButtonBar::TabsAtTop);
    tabs->onCurrentTabChanged = [this] (int index)
    { currentTab.store (static_cast<TabIndex> (index), std::memory_order_release); };

    midiComms = std::make_unique<MIDIComms> (*settingsPageLink, &feel);
    patchSetup = std::make_unique<PatchSetup> (*this, feel);
    mainComponent = std::make_unique<MainComponent> (*this, feel);
    librarian = std::make_unique<PatchPatternSequence> (*this, feel);
    firmware = std::make_unique<Firmware> (*this, feel);

    // Whether tips are shown is decided once, at start-up.
    if (settings->getBoolSetting (SettingId::toolTips))
    {
        tooltipWindow = std::make_unique<juce::TooltipWindow> (nullptr, tooltipDelayMs);
        midiComms->setTooltipsToggle (true);
    }

    applySettings();
    presetListChanged();

    tabs->setLookAndFeel (&feel);
    const std::array<juce::Component*, tabCaptions.size()> pages{ mainComponent.get(), patchSetup.get(),
                                                                  midiComms.get(), librarian.get(), firmware.get() };
    for (size_t i = 0; i < pages.size(); ++i)
        tabs->addTab (tabCaptions[i], backgroundColour, pages[i], false);

    // Again, now that the tabs exist and can take the theme colour.
    applySettings();

    const int width = settings->getIntSetting (SettingId::windowWidth);
    const int height = settings->getIntSetting (SettingId::windowHeight);
    if (isStorableWindowSize (width, height))
        setSize (width, height);
    else
        setSize (fallbackWidth, fallbackHeight);

    for (auto& label : statusLabels)
        label.setFont (juce::Font (statusFontHeight, juce::Font::plain));

    addAndMakeVisible (*tabs);
}

HoldingWindowComponent::~HoldingWindowComponent()
{
    settings->saveIfNeeded();

    // The MIDI processor goes first: stopping it ends the worker thread (at most 2000 ms), closes the
    // inputs and stops the timer; deleting it makes the store forget it and closes the devices. Nothing
    // below may go while either could still reach it.
    midiProcessor->stop();
    midiProcessor.reset();

    tooltipWindow.reset();

    // The tab shown is published to the worker; it ends with the tab component.
    currentTab.store (TabIndex::none, std::memory_order_release);
    firmware.reset();
    librarian.reset();
    patchSetup.reset();
    mainComponent.reset();
    tabs.reset();
    midiComms.reset();

    // The look, the lights and last the store go with the members, in reverse order of declaration.
}

//==============================================================================
void HoldingWindowComponent::makeLights()
{
    const auto pendingLit = makeLightImage (BinaryData::pendingLit_svg, BinaryData::pendingLit_svgSize);
    const auto activityLit = makeLightImage (BinaryData::activityLit_svg, BinaryData::activityLit_svgSize);
    const auto lightOff = makeLightImage (BinaryData::lightOff_svg, BinaryData::lightOff_svgSize);

    for (const auto& definition : lightDefinitions)
    {
        auto button = std::make_unique<juce::DrawableButton> ("button", juce::DrawableButton::ImageFitted);
        const auto* lit = definition.light == Light::pending ? pendingLit.get() : activityLit.get();

        // Being disabled, a light shows its disabled images: lit while its toggle is off, unlit while on.
        button->setImages (lit, nullptr, nullptr, lit, nullptr, nullptr, nullptr, lightOff.get());
        // Unlit is the toggled-on state, which the framework's look would back with its highlight colour.
        button->setColour (juce::DrawableButton::backgroundOnColourId, juce::Colours::transparentBlack);
        button->setComponentID (definition.id);
        addAndMakeVisible (*button);
        button->setTooltip (definition.tooltip);
        button->setEnabled (false);
        lights[(size_t) definition.light] = std::move (button);
    }
}

void HoldingWindowComponent::applySettings()
{
    defaultPath = settings->getStringSetting (SettingId::defaultPath);

    if (midiComms != nullptr)
        midiComms->loadFromSettings();
    if (mainComponent != nullptr)
        mainComponent->loadFromSettings();

    backgroundColour = MIDIComms::colourFromSettingText (settings->getStringSetting (SettingId::bgColour));
    applyColours (backgroundColour, settings->getIntSetting (SettingId::screenShotColour));
}

void HoldingWindowComponent::applyColours (juce::Colour colour, int screenStyle)
{
    const auto textColour = colour.contrasting (1.0f);
    for (const int id : { (int) juce::Label::textColourId, (int) juce::ToggleButton::textColourId,
                          (int) juce::ToggleButton::tickColourId, (int) juce::ToggleButton::tickDisabledColourId })
        feel.setColour (id, textColour);

    // A bar slider's value stands over both its filled part and the page behind its empty part: a mid
    // tone between the page and the text keeps it legible on both.
    feel.setColour (juce::Slider::textBoxTextColourId, textColour);
    feel.setColour (juce::Slider::trackColourId, colour.interpolatedWith (textColour, 0.35f));

    if (tabs != nullptr)
        for (int i = 0; i < tabs->getNumTabs(); ++i)
            tabs->setTabBackgroundColour (i, colour);

    screenColours = screenColoursFor (screenStyle);

    // The page draws its last picture again in the display colours, so these are set first.
    if (mainComponent != nullptr)
        mainComponent->applyColours (colour, screenStyle);

    if (midiComms != nullptr)
        midiComms->setLineColour (textColour);

    // The look's colours are read when drawing; what already shows them must be drawn again.
    repaint();
}

void HoldingWindowComponent::setDefaultPath (const juce::String& path)
{
    defaultPath = path;
    settings->setStringSetting (SettingId::defaultPath, path);
}

juce::File HoldingWindowComponent::getDialogFolder() const
{
    if (juce::File::isAbsolutePath (defaultPath))
    {
        const juce::File folder (defaultPath);
        if (folder.isDirectory())
            return folder;
    }
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

bool HoldingWindowComponent::confirmClose()
{
    if (askingToClose)
        return false; // the question is still open

    const auto goingOut = midiProcessor != nullptr ? midiProcessor->getCommandGoingOut() : std::nullopt;
    if (! goingOut.has_value())
        return true;

    const juce::ScopedValueSetter<bool> asking (askingToClose, true);
    return dialogs.askOkCancel ("Warning", closingQuestion (*goingOut), "Continue", "Cancel");
}

MIDIConnection* HoldingWindowComponent::getMidiConnection() noexcept
{
    return midiProcessor.get();
}

void HoldingWindowComponent::setMidiChannel (int channel)
{
    if (midiProcessor != nullptr)
        midiProcessor->setMidiChannel (channel);
}

//==============================================================================
bool HoldingWindowComponent::arePagesReady() const
{
    return mainComponent != nullptr && librarian != nullptr && firmware != nullptr;
}

void HoldingWindowComponent::showPortActivity (const juce::String& text, PortKind kind)
{
    const int index = indexOf (kind);
    if (index < 0 || index >= numPortKinds)
        return;

    showStatusText ((size_t) index, statusLabelDefinitions[(size_t) index].prefix + text);
    statusCountdowns[(size_t) index] = statusTextTicks;
}

// Most ticks change nothing: a label or light is touched only when what it shows changes, so that an idle
// tick costs no repaint.
void HoldingWindowComponent::tickActivity()
{
    for (size_t i = 0; i < statusLabels.size(); ++i)
    {
        if (statusCountdowns[i] > 0)
            --statusCountdowns[i];
        else
            showStatusText (i, {});
    }

    for (const auto light : { Light::midiIn, Light::midiOut, Light::sysExOut, Light::sysExIn })
    {
        auto& countdown = lightCountdowns[(size_t) activityIndex (light)];
        if (countdown > 0)
            --countdown;
        else
            showLight (light, false);
    }
}

void HoldingWindowComponent::setPendingLight (bool lit)
{
    showLight (Light::pending, lit);
}

void HoldingWindowComponent::pulse (Light light)
{
    showLight (light, true);
    lightCountdowns[(size_t) activityIndex (light)] = lightTicks;
}

void HoldingWindowComponent::showStatusText (size_t index, const juce::String& text)
{
    auto& label = statusLabels[index];
    if (label.getText() != text)
        label.setText (text, juce::dontSendNotification);
}

void HoldingWindowComponent::showLight (Light light, bool lit)
{
    // A light is lit while its toggle is off.
    auto& button = lightFor (light);
    if (button.getToggleState() == lit)
        button.setToggleState (! lit, juce::dontSendNotification);
}

void HoldingWindowComponent::deviceListsChanged()
{
    if (midiComms != nullptr)
        midiComms->repaint();
}

void HoldingWindowComponent::showInfo (const uint8_t* infoBlock)
{
    if (firmware != nullptr)
        firmware->showInfo (infoBlock);
}

void HoldingWindowComponent::setSynthFirmwareVersion (uint32_t version)
{
    if (firmware != nullptr)
        firmware->setSynthFirmwareVersion (version);
}

void HoldingWindowComponent::refreshCurrentPreset()
{
    if (mainComponent != nullptr)
        mainComponent->refreshCurrentPreset();
}

void HoldingWindowComponent::pollPresetChanges()
{
    if (mainComponent != nullptr)
        mainComponent->pollPresetChanges();
}

void HoldingWindowComponent::updateValueLabels()
{
    if (mainComponent != nullptr)
        mainComponent->updateValueLabels();
}

void HoldingWindowComponent::drawScreenshot (const uint8_t* screen, size_t size)
{
    if (mainComponent != nullptr)
        mainComponent->drawScreenshot (screen, size);
}

int HoldingWindowComponent::getSelectedPresetIndex()
{
    return settings->getPresetIndex();
}

void HoldingWindowComponent::presetListChanged()
{
    withLibrarian ([] (PatchPatternSequence& page) { page.fillPresetList(); });
}

void HoldingWindowComponent::refreshEditorPresetList()
{
    // The Edit Patch tab's refresh tells the librarian in turn.
    if (mainComponent != nullptr)
        mainComponent->refreshPresetList (false);
    else
        presetListChanged();
}

//==============================================================================
// Received data, handed over by the processor's timer: the librarian takes it.
void HoldingWindowComponent::receivePatch (const uint8_t* record)
{
    withLibrarian ([record] (PatchPatternSequence& page) { page.receivePatch (record); });
}

void HoldingWindowComponent::receivePatchBank (const uint8_t* records)
{
    withLibrarian ([records] (PatchPatternSequence& page) { page.receivePatchBank (records); });
}

void HoldingWindowComponent::receivePattern (const uint8_t* record)
{
    withLibrarian ([record] (PatchPatternSequence& page) { page.receivePattern (record); });
}

void HoldingWindowComponent::receivePatternBank (const uint8_t* records)
{
    withLibrarian ([records] (PatchPatternSequence& page) { page.receivePatternBank (records); });
}

void HoldingWindowComponent::receiveSequence (const uint8_t* record)
{
    withLibrarian ([record] (PatchPatternSequence& page) { page.receiveSequence (record); });
}

void HoldingWindowComponent::receiveSequenceBank (const uint8_t* records)
{
    withLibrarian ([records] (PatchPatternSequence& page) { page.receiveSequenceBank (records); });
}

void HoldingWindowComponent::saveBulkData (int command, const uint8_t* data, size_t size)
{
    withLibrarian ([=] (PatchPatternSequence& page) { page.saveBulkData (command, data, size); });
}

//==============================================================================
void HoldingWindowComponent::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

bool HoldingWindowComponent::isStorableWindowSize (int width, int height) noexcept
{
    return width >= minWindowSize && width <= maxWindowWidth && height >= minWindowSize && height <= maxWindowHeight;
}

void HoldingWindowComponent::resized()
{
    const int width = juce::jmax (0, getWidth());
    const int height = juce::jmax (0, getHeight());

    // Rectangle's removeFrom* never take more than there is, which is how a narrow window loses its
    // leftmost lights and labels first.
    auto bar = juce::Rectangle<int> (0, 0, width, height).removeFromBottom (juce::jmin (height, statusBarHeight));
    for (const auto light : lightsFromTheRight)
        lightFor (light).setBounds (bar.removeFromRight (lightWidth));

    const int quarter = width / 4;
    for (const auto kind : statusLabelsFromTheLeft)
    {
        auto& label = statusLabels[(size_t) indexOf (kind)];
        label.setBounds (kind == statusLabelsFromTheLeft.back() ? bar : bar.removeFromLeft (quarter));
    }

    if (tabs != nullptr)
        tabs->setBounds (0, 0, width, height - juce::jmin (height, statusBarHeight));

    if (isStorableWindowSize (width, height))
    {
        settings->setIntSetting (SettingId::windowWidth, width);
        settings->setIntSetting (SettingId::windowHeight, height);
    }
}
