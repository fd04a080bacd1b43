#pragma once

#include "PatchRecord.h"
#include "SettingId.h"
#include "SettingsListener.h"
#include "UserDialogs.h"

#include <array>
#include <atomic>
#include <juce_data_structures/juce_data_structures.h>
#include <vector>

/** Everything the program remembers between runs: the user settings (an XML settings file) and the bank
    of 50 preset patches ("presetPatches.bpatch" beside it), plus the working copies of the presets, of
    which the active one is the current patch of the whole program.

    Every read or write of a preset record, by the store or through a pointer it hands out, is made under
    getPresetLock(). The lock is never held while a box is shown or a file is written. */
class SettingsStore
{
public:
    static constexpr int numPresets = BankLayout::patchesPerBank;
    static constexpr const char* applicationName = "DuvraEdit";
    static constexpr const char* settingsFileSuffix = ".settings";
    static constexpr const char* backupSuffix = ".bak"; // added to the name of a file moved aside
    static constexpr const char* bankFileName = "presetPatches.bpatch";

    /** Loads the settings file and the preset bank from the given folder. Errors go to dialogs. A settings
        file that cannot be read is moved aside (see loadSettings). */
    explicit SettingsStore (UserDialogs& dialogs = UserDialogs::getDefault(),
                            const juce::File& settingsFolder = getDefaultSettingsFolder());

    /** Writes pending setting changes; the bank file is not written. */
    ~SettingsStore();

    /** The per-user application-data folder "DuvraEdit"; on Linux $XDG_CONFIG_HOME/DuvraEdit when that
        variable holds an absolute path, else ~/.config/DuvraEdit. */
    static juce::File getDefaultSettingsFolder();

    juce::File getSettingsFile() const;
    juce::File getSettingsBackupFile() const;
    juce::File getBankFile() const { return bankFile; }
    juce::File getBankBackupFile() const;

    /** The MIDI side to tell about changed settings; nullptr to stop. Not owned. */
    void setProcessor (SettingsListener* newProcessor) noexcept { processor.store (newProcessor); }

    //==============================================================================
    /** The stored value, or the default when the file holds none or a value of the wrong type.
        An id of another type reads as false, 0 or empty text. */
    bool getBoolSetting (SettingId id) const;
    int getIntSetting (SettingId id) const;
    juce::String getStringSetting (SettingId id) const;

    /** Writes the value (the file is saved a second later). Bool settings other than "toolTips" and
        "MIDIsendRate" are then passed on to the processor. An id of another type changes nothing. */
    void setBoolSetting (SettingId id, bool value);
    void setIntSetting (SettingId id, int value);
    void setStringSetting (SettingId id, const juce::String& value);

    /** Writes the settings file now if it has unsaved changes. */
    void saveIfNeeded();

    /** Reads the settings file, as the constructor does. A file that cannot be read (no settings file the
        framework can parse, or one its XML reader cannot take safely) is moved aside to
        "DuvraEdit.settings.bak" (replacing an older one) and the defaults are written in its place; one
        that cannot be moved is not written over until the file is read again. Changes not yet saved are
        written first. Message thread, while no other thread reads or writes settings. */
    void loadSettings();

    //==============================================================================
    const juce::CriticalSection& getPresetLock() const noexcept { return presetLock; }

    /** Pointers into the store; hold getPresetLock() while reading or writing through them. The buffers
        never move, but the active preset may change while the lock is not held. */
    uint8_t* getActiveWorking() noexcept;
    uint8_t* getActiveStoredPreset() noexcept;
    uint8_t* getActiveSnapshot() noexcept { return activeSnapshot.data(); }
    int getPresetIndex() const noexcept { return presetIndex.load(); }

    /** Copies one preset record (4096 bytes) out under the lock; false for an index outside 0..49. */
    bool copyWorkingPreset (int index, uint8_t* destination) const;
    bool copyStoredPreset (int index, uint8_t* destination) const;

    /** Whether the working copy differs from the stored copy; false for an index outside 0..49. */
    bool isPresetEdited (int index) const;

    /** Makes index 0..49 the active preset and remembers it in the settings; others are ignored. */
    void selectPreset (int index);

    /** Takes a snapshot of the current patch and compares it with the active stored copy. */
    void updatePresetModified();

    /** Stored copy := working copy, and the other way round. Indexes outside 0..49 are ignored. */
    void storePreset (int index);
    void restorePreset (int index);

    /** Writes a valid patch record over both copies of a preset, unchanged. Returns false, changing
        nothing, for an invalid record or an index outside 0..49. */
    bool setPresetFromData (int index, const uint8_t* data);
    bool setActivePresetFromData (const uint8_t* data);

    /** Writes 16 name bytes (non-printable ones become spaces) into both copies and restamps them. */
    void renamePreset (int index, const uint8_t* name16);
    void renameActivePreset (const uint8_t* name16);

    /** The stored copy's 16-character name; " " when it is not a valid record, "?" for an index
        outside 0..49. */
    juce::String getPresetName (int index) const;
    juce::String getActivePresetName() const;

    /** True, once, when the preset list must be shown again: after any change of the presets' content
        and whenever the active preset's modified state changes. */
    bool pollChanged();

    /** Replaces every preset from the bank file. Returns false, leaving the presets as they were, when
        the file is missing, unreadable or not exactly one bank long (the last with an error box). A file
        that is there but cannot be read is moved aside to "presetPatches.bpatch.bak" (replacing an older
        one), so that no save writes over it. */
    bool loadPresetBank();

    /** Writes the 50 stored copies to the bank file. The old file is replaced only once the new one is
        completely written; on failure an error box is shown and the old file stays as it was. A bank file
        found unreadable that could not be moved aside is not written over: the save tries to move it again
        and fails with the open error while it cannot. */
    bool savePresetBank();

private:
    uint8_t* workingRecord (int index) noexcept;
    uint8_t* storedRecord (int index) noexcept;
    const uint8_t* workingRecord (int index) const noexcept;
    const uint8_t* storedRecord (int index) const noexcept;
    void takeSnapshotIfActive (int index) noexcept;
    bool copyPreset (const std::vector<uint8_t>& copies, int index, uint8_t* destination) const;
    const SettingDefinition* findValueOfType (SettingId id, SettingType type, juce::String& value) const;
    void setValue (SettingId id, SettingType type, const juce::var& value);
    void openSettingsFile();
    void keepUnreadableBankFile();

    UserDialogs& dialogs;

    std::vector<uint8_t> storedPresets, workingPresets; // numPresets records each, never resized
    juce::File bankFile;
    bool unreadableBankInPlace = false; // found unreadable and not yet moved aside
    std::array<uint8_t, PatchLayout::checksummedBytes> crcScratch{};
    std::atomic<bool> bankChanged{ true }, presetModified{ false };
    bool lastPolledModified = false;
    std::array<uint8_t, PatchLayout::recordSize> activeSnapshot{};
    std::atomic<int> presetIndex{ 0 };
    std::atomic<SettingsListener*> processor{ nullptr };
    juce::CriticalSection presetLock;

    juce::File settingsFile;
    juce::PropertiesFile::Options options;
    juce::ApplicationProperties properties;
    juce::PropertiesFile* userSettings = nullptr; // owned by properties

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsStore)
};

/** The name of any patch record, or " " when the record is not a valid patch. */
juce::String patchRecordName (const uint8_t* record);
