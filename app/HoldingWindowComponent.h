#pragma once

#include "CustomLook.h"
#include "CustomTabbedComponent.h"
#include "MIDIProcessor.h"
#include "PatchEditorHost.h"
#include "ProcessorOwner.h"
#include "ScreenColourStyle.h"
#include "SettingsStore.h"

#include <array>
#include <atomic>
#include <juce_gui_basics/juce_gui_basics.h>

class Firmware;
class MainComponent;
class MIDIComms;
class MIDIConnection;
class PatchPatternSequence;
class PatchSetup;

/** The main window's one content component. It owns, for the whole run, the settings store, the MIDI
    processor, the look shared by the pages, the five tabbed pages and the status bar along the bottom:
    four short-lived status texts about the MIDI port groups and five lights (a pending request, and MIDI
    in, MIDI out, SysEx out and SysEx in traffic with the synthesizer). Its constructor is the program's
    start-up and its destructor the shut-down; the processor reaches it as its ProcessorOwner, the Edit
    Patch and Edit Patch-Setup pages as their PatchEditorHost. */
class HoldingWindowComponent : public juce::Component, public ProcessorOwner, public PatchEditorHost
{
public:
    /** The lights in the order they are made. */
    enum class Light
    {
        pending,
        midiIn,
        midiOut,
        sysExOut,
        sysExIn
    };
    static constexpr int numLights = 5;

    static constexpr int statusBarHeight = 16;
    static constexpr int lightWidth = 16;
    static constexpr float statusFontHeight = 10.0f;
    static constexpr juce::uint32 statusTextColour = 0xFFB8860B;
    static constexpr int statusTextTicks = 20; // about 0.8 s of 40 ms ticks
    static constexpr int lightTicks = 2;
    static constexpr int tooltipDelayMs = 1200;

    /** A stored window size is used only within these bounds, and only such sizes are stored. */
    static constexpr int minWindowSize = 201;
    static constexpr int maxWindowWidth = 1919;
    static constexpr int maxWindowHeight = 1079;
    static constexpr int fallbackWidth = 1280;
    static constexpr int fallbackHeight = 720;

    /** Loads the settings from the folder, builds everything and sizes itself from the stored window size.
        Dialogs are the ones the store shows its errors in; the clock is the one the MIDI processor paces and
        times its sends by. */
    explicit HoldingWindowComponent (UserDialogs& dialogs = UserDialogs::getDefault(),
                                     const juce::File& settingsFolder = SettingsStore::getDefaultSettingsFolder(),
                                     MidiPortSystem& ports = MidiPortSystem::getDefault(),
                                     MillisecondClock& clock = MillisecondClock::getDefault());

    /** Saves unsaved settings, stops the MIDI processor and only then deletes the pages. */
    ~HoldingWindowComponent() override;

    //==============================================================================
    /** Reads the stored settings into the pages, the theme colour and the display colours. */
    void applySettings();

    /** Recolours the shared look's texts, the tabs, the Settings page's diagram and the display view.
        screenStyle is a ScreenColourStyle value; any other draws as yellow. */
    void applyColours (juce::Colour colour, int screenStyle);

    /** Message thread: whether the window may close now. While a paced transfer (a firmware update, a
        restore, a bank or a single item) is still going out to the synthesizer it asks first, naming it, as
        closing would cut it off and can leave the synthesizer unusable or its memory half-written. */
    bool confirmClose();

    /** The folder where the file dialogs open; setting it also stores it. */
    juce::String getDefaultPath() const { return defaultPath; }
    void setDefaultPath (const juce::String& path);

    /** The folder where file dialogs open: the stored folder when it is an absolute path to a folder
        that exists, else the user's home folder (never the root, never a relative path). */
    juce::File getDialogFolder() const;

    /** The boxes and file choosers of every page. */
    UserDialogs& getDialogs() noexcept { return dialogs; }

    /** The store's presets changed: the librarian's presets list shows them again. The Edit Patch tab
        calls it whenever it refreshes its own preset list. */
    void presetListChanged() override;

    /** The librarian changed presets in the store: the Edit Patch tab's preset list, and with it the
        librarian's, shows them again. */
    void refreshEditorPresetList();

    ScreenColours getScreenColours() const noexcept override { return screenColours; }
    juce::Colour getBackgroundColour() const noexcept { return backgroundColour; }
    bool hasTooltipWindow() const noexcept { return tooltipWindow != nullptr; }

    SettingsStore& getSettings() noexcept { return *settings; }
    juce::LookAndFeel& getPageLook() noexcept { return feel; }
    CustomTabbedComponent* getTabs() noexcept { return tabs.get(); }
    MIDIComms* getMidiComms() noexcept { return midiComms.get(); }
    MainComponent* getMainComponent() noexcept override { return mainComponent.get(); }
    PatchSetup* getPatchSetup() noexcept override { return patchSetup.get(); }
    PatchPatternSequence* getLibrarian() noexcept { return librarian.get(); }
    Firmware* getFirmware() noexcept { return firmware.get(); }
    MIDIProcessor* getMidiProcessor() noexcept override { return midiProcessor.get(); }

    /** The MIDI processor's connection; nullptr while there is none. */
    MIDIConnection* getMidiConnection() noexcept;

    /** Gives the MIDI processor the channel of everything it sends. */
    void setMidiChannel (int channel);

    //==============================================================================
    // ProcessorOwner and PatchEditorHost
    SettingsStore* getSettingsStore() override { return settings.get(); }
    TabIndex getCurrentTab() const override { return currentTab.load (std::memory_order_acquire); }
    bool arePagesReady() const override;

    void showPortActivity (const juce::String& text, PortKind kind) override;
    void tickActivity() override;
    void setPendingLight (bool lit) override;
    void pulseMidiInLight() override { pulse (Light::midiIn); }
    void pulseMidiOutLight() override { pulse (Light::midiOut); }
    void pulseSysExOutLight() override { pulse (Light::sysExOut); }
    void pulseSysExInLight() override { pulse (Light::sysExIn); }
    void deviceListsChanged() override;
    void showInfo (const uint8_t* infoBlock) override;
    void setSynthFirmwareVersion (uint32_t version) override;

    // The Edit Patch page's hooks, passed on once the page exists.
    void refreshCurrentPreset() override;
    void pollPresetChanges() override;
    void updateValueLabels() override;
    void drawScreenshot (const uint8_t* screen, size_t size) override;

    /** The store's active preset, the one the Edit Patch page's list shows. */
    int getSelectedPresetIndex() override;

    void receivePatch (const uint8_t* record) override;
    void receivePatchBank (const uint8_t* records) override;
    void receivePattern (const uint8_t* record) override;
    void receivePatternBank (const uint8_t* records) override;
    void receiveSequence (const uint8_t* record) override;
    void receiveSequenceBank (const uint8_t* records) override;
    void saveBulkData (int command, const uint8_t* data, size_t size) override;

    //==============================================================================
    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    class SettingsPageLink;

    static bool isStorableWindowSize (int width, int height) noexcept;
    void makeLights();
    void pulse (Light light);
    void showStatusText (size_t index, const juce::String& text);
    void showLight (Light light, bool lit);
    juce::DrawableButton& lightFor (Light light) { return *lights[(size_t) light]; }

    /** Calls the function with the librarian page while there is one. */
    template <typename Function> void withLibrarian (Function&& function)
    {
        if (librarian != nullptr)
            function (*librarian);
    }

    UserDialogs& dialogs;
    std::unique_ptr<SettingsStore> settings;
    std::unique_ptr<MIDIProcessor> midiProcessor;
    std::unique_ptr<SettingsPageLink> settingsPageLink;
    // Declared before every widget that draws with it, so that it outlives them.
    CustomLook feel{ 0 };

    std::array<std::unique_ptr<juce::DrawableButton>, numLights> lights;
    std::array<juce::Label, numPortKinds> statusLabels; // by PortKind
    std::array<int, numPortKinds> statusCountdowns{};   // by PortKind
    std::array<int, numLights - 1> lightCountdowns{};   // MIDI in, MIDI out, SysEx out, SysEx in

    // Pages and tabs are deleted in the destructor's own order; these pointers stay null from then on.
    std::unique_ptr<MIDIComms> midiComms;
    std::unique_ptr<CustomTabbedComponent> tabs;
    std::unique_ptr<PatchSetup> patchSetup;
    std::unique_ptr<MainComponent> mainComponent;
    std::unique_ptr<PatchPatternSequence> librarian;
    std::unique_ptr<Firmware> firmware;
    std::unique_ptr<juce::TooltipWindow> tooltipWindow;

    // Read by the worker thread; follows the tab component, none while there is none.
    std::atomic<TabIndex> currentTab{ TabIndex::none };

    juce::Colour backgroundColour;
    ScreenColours screenColours = screenColoursFor (0);
    juce::String defaultPath;
    bool askingToClose = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HoldingWindowComponent)
};
