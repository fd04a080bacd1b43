#include "SettingsStore.h"

#include "FactoryBanks.h"
#include "FileReplacer.h"

#include <cstring>
#include <limits>
#include <string_view>

namespace
{
constexpr int recordSize = PatchLayout::recordSize;
constexpr int bankSize = BankLayout::patchBankSize;

const char* const sizeErrorText = "Patch bank file size error";

bool isPresetIndex (int index) noexcept
{
    return index >= 0 && index < SettingsStore::numPresets;
}

// The settings file is text that anyone may edit: only a plain decimal number counts as a number.
bool parseInteger (const juce::String& text, int& result)
{
    const auto trimmed = text.trim();
    const auto digits = trimmed.startsWithChar ('-') || trimmed.startsWithChar ('+') ? trimmed.substring (1) : trimmed;
    if (digits.isEmpty() || digits.length() > 10 || ! digits.containsOnly ("0123456789"))
        return false;
    const auto value = trimmed.getLargeIntValue();
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return false;
    result = (int) value;
    return true;
}

// Text the framework's XML reader can take without harm. It reads past the end of text that is not UTF-8
// or that a zero byte ends early; it never returns from a processing instruction ("<?") inside an element
// followed by text; and it expands the entities a DOCTYPE defines, without limit. The settings files this
// program writes hold none of these: their one processing instruction is the declaration they start with.
bool isSafeSettingsText (const juce::File& file)
{
    juce::MemoryBlock contents;
    if (! file.loadFileAsData (contents))
        return false;
    const auto size = contents.getSize();
    if (size == 0)
        return true;

    const auto* bytes = static_cast<const char*> (contents.getData());
    if (size > (size_t) std::numeric_limits<int>::max() || std::memchr (bytes, 0, size) != nullptr ||
        ! juce::CharPointer_UTF8::isValidString (bytes, (int) size))
        return false;

    const std::string_view text (bytes, size);
    const auto start = text.find_first_not_of (" \t\r\n\xEF\xBB\xBF");
    const auto declarationEnd = text.compare (start == std::string_view::npos ? size : start, 5, "<?xml") == 0
                                    ? text.find ("?>", start)
                                    : start;
    const auto rest = declarationEnd == std::string_view::npos ? std::string_view() : text.substr (declarationEnd);
    return rest.find ("<?") == std::string_view::npos && rest.find ("<!DOCTYPE") == std::string_view::npos &&
           rest.find ("<!ENTITY") == std::string_view::npos;
}

// The framework writes bools as "1" and "0" and reads any non-zero number as true.
bool parseBool (const juce::String& text, bool& result)
{
    const auto trimmed = text.trim();
    if (trimmed.equalsIgnoreCase ("true") || trimmed.equalsIgnoreCase ("false"))
    {
        result = trimmed.equalsIgnoreCase ("true");
        return true;
    }
    int number = 0;
    if (! parseInteger (trimmed, number))
        return false;
    result = number != 0;
    return true;
}
} // namespace

juce::String patchRecordName (const uint8_t* record)
{
    return isValidPatchRecord (record) ? getRecordName (record) : juce::String (" ");
}

//==============================================================================
SettingsStore::SettingsStore (UserDialogs& dialogsToUse, const juce::File& settingsFolder) :
    dialogs (dialogsToUse), storedPresets ((size_t) bankSize), workingPresets ((size_t) bankSize)
{
    // Presets: the first factory bank until the bank file is read.
    if (! FactoryBanks::copyUpgradedBank (0, storedPresets.data()))
        jassertfalse;
    workingPresets = storedPresets;

    presetIndex = 0;
    std::memcpy (activeSnapshot.data(), workingRecord (0), (size_t) recordSize);
    presetModified = std::memcmp (storedRecord (0), activeSnapshot.data(), (size_t) recordSize) != 0;
    bankChanged = true;

    // An absolute folder name puts the file exactly where we say on every system.
    jassert (settingsFolder.getFullPathName().isNotEmpty());
    options.applicationName = applicationName;
    options.filenameSuffix = settingsFileSuffix;
    options.folderName = settingsFolder.getFullPathName();
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = true;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 1000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;
    settingsFile = options.getDefaultFile();
    loadSettings();

    bankFile = settingsFile.getParentDirectory().getChildFile (bankFileName);
    loadPresetBank();
}

SettingsStore::~SettingsStore()
{
    processor = nullptr;
}

juce::File SettingsStore::getDefaultSettingsFolder()
{
#if JUCE_LINUX || JUCE_BSD
    // The framework's application-data folder does not look at XDG_CONFIG_HOME; the XDG rules take it
    // when it is an absolute path.
    const auto configHome = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
    if (juce::File::isAbsolutePath (configHome))
        return juce::File (configHome).getChildFile (applicationName);
#endif
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile (applicationName);
}

juce::File SettingsStore::getSettingsFile() const
{
    return settingsFile;
}

juce::File SettingsStore::getSettingsBackupFile() const
{
    const auto file = getSettingsFile();
    return file.getSiblingFile (file.getFileName() + backupSuffix);
}

juce::File SettingsStore::getBankBackupFile() const
{
    return bankFile.getSiblingFile (bankFile.getFileName() + backupSuffix);
}

void SettingsStore::openSettingsFile()
{
    properties.closeFiles();
    properties.setStorageParameters (options);
    userSettings = properties.getUserSettings();
    // A key missing from the user's file reads as its default, never from the all-users file.
    userSettings->setFallbackPropertySet (nullptr);
}

void SettingsStore::loadSettings()
{
    options.doNotSave = false;
    options.folderName = settingsFile.getParentDirectory().getFullPathName();

    // A file the framework's XML reader would read past the end of, or never return from, is not handed to
    // it: this program never writes such a file.
    const bool isSafe = ! settingsFile.exists() || isSafeSettingsText (settingsFile);
    if (isSafe)
    {
        openSettingsFile();
        if (userSettings->isValidFile())
            return;
    }

    // Left in place, the file the framework could not read would be overwritten with the defaults at the
    // next save, and whatever the user had in it would be gone.
    if (settingsFile.moveFileTo (getSettingsBackupFile()))
    {
        openSettingsFile();
        userSettings->save();
        return;
    }

    // It cannot be moved: it stays as it is and nothing is written over it. One the reader cannot take safely
    // is not even read: the settings come from a file that does not exist instead.
    options.doNotSave = true;
    if (! isSafe)
        options.folderName = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                 .getNonexistentChildFile ("DuvraEdit-unread-settings", {}, false)
                                 .getFullPathName();
    openSettingsFile();
}

//==============================================================================
const SettingDefinition* SettingsStore::findValueOfType (SettingId id, SettingType type, juce::String& value) const
{
    const auto* definition = findSettingDefinition (id);
    if (definition == nullptr || definition->type != type)
        return nullptr;
    value = userSettings->containsKey (definition->key) ? userSettings->getValue (definition->key) : juce::String();
    return definition;
}

bool SettingsStore::getBoolSetting (SettingId id) const
{
    juce::String text;
    const auto* definition = findValueOfType (id, SettingType::boolean, text);
    if (definition == nullptr)
        return false;
    bool value = false;
    return parseBool (text, value) ? value : definition->defaultNumber != 0;
}

int SettingsStore::getIntSetting (SettingId id) const
{
    juce::String text;
    const auto* definition = findValueOfType (id, SettingType::integer, text);
    if (definition == nullptr)
        return 0;
    int value = 0;
    return parseInteger (text, value) ? value : definition->defaultNumber;
}

juce::String SettingsStore::getStringSetting (SettingId id) const
{
    const auto* definition = findSettingDefinition (id);
    if (definition == nullptr || definition->type != SettingType::text)
        return {};
    if (! userSettings->containsKey (definition->key))
        return definition->defaultText;
    return userSettings->getValue (definition->key);
}

void SettingsStore::setValue (SettingId id, SettingType type, const juce::var& value)
{
    const auto* definition = findSettingDefinition (id);
    if (definition == nullptr || definition->type != type)
        return;

    userSettings->setValue (definition->key, value);

    if (definition->reachesProcessor)
        if (auto* listener = processor.load())
            listener->applySettings();
}

void SettingsStore::setBoolSetting (SettingId id, bool value)
{
    setValue (id, SettingType::boolean, value);
}

void SettingsStore::setIntSetting (SettingId id, int value)
{
    setValue (id, SettingType::integer, value);
}

void SettingsStore::setStringSetting (SettingId id, const juce::String& value)
{
    setValue (id, SettingType::text, value);
}

void SettingsStore::saveIfNeeded()
{
    userSettings->saveIfNeeded();
}

//==============================================================================
uint8_t* SettingsStore::workingRecord (int index) noexcept
{
    return workingPresets.data() + (size_t) (recordSize * index);
}

uint8_t* SettingsStore::storedRecord (int index) noexcept
{
    return storedPresets.data() + (size_t) (recordSize * index);
}

const uint8_t* SettingsStore::workingRecord (int index) const noexcept
{
    return workingPresets.data() + (size_t) (recordSize * index);
}

const uint8_t* SettingsStore::storedRecord (int index) const noexcept
{
    return storedPresets.data() + (size_t) (recordSize * index);
}

uint8_t* SettingsStore::getActiveWorking() noexcept
{
    return workingRecord (presetIndex.load());
}

uint8_t* SettingsStore::getActiveStoredPreset() noexcept
{
    return storedRecord (presetIndex.load());
}

// The panel is drawn from the snapshot: whenever the store itself replaces the current patch, the
// snapshot follows at once rather than showing the old patch until the next comparison.
void SettingsStore::takeSnapshotIfActive (int index) noexcept
{
    if (index == presetIndex.load())
        std::memcpy (activeSnapshot.data(), workingRecord (index), (size_t) recordSize);
}

bool SettingsStore::copyPreset (const std::vector<uint8_t>& copies, int index, uint8_t* destination) const
{
    if (! isPresetIndex (index))
        return false;
    const juce::ScopedLock sl (presetLock);
    std::memcpy (destination, copies.data() + (size_t) (recordSize * index), (size_t) recordSize);
    return true;
}

bool SettingsStore::copyWorkingPreset (int index, uint8_t* destination) const
{
    return copyPreset (workingPresets, index, destination);
}

bool SettingsStore::copyStoredPreset (int index, uint8_t* destination) const
{
    return copyPreset (storedPresets, index, destination);
}

bool SettingsStore::isPresetEdited (int index) const
{
    if (! isPresetIndex (index))
        return false;
    const juce::ScopedLock sl (presetLock);
    return std::memcmp (workingRecord (index), storedRecord (index), (size_t) recordSize) != 0;
}

void SettingsStore::selectPreset (int index)
{
    if (! isPresetIndex (index))
        return;
    {
        const juce::ScopedLock sl (presetLock);
        presetIndex = index;
        updatePresetModified();
    }
    setIntSetting (SettingId::presetPatchNumber, index);
}

void SettingsStore::updatePresetModified()
{
    const juce::ScopedLock sl (presetLock);
    const int index = presetIndex.load();
    std::memcpy (activeSnapshot.data(), workingRecord (index), (size_t) recordSize);
    presetModified = std::memcmp (storedRecord (index), activeSnapshot.data(), (size_t) recordSize) != 0;
}

void SettingsStore::storePreset (int index)
{
    if (! isPresetIndex (index))
        return;
    const juce::ScopedLock sl (presetLock);
    std::memcpy (storedRecord (index), workingRecord (index), (size_t) recordSize);
    bankChanged = true;
    presetModified = true;
}

void SettingsStore::restorePreset (int index)
{
    if (! isPresetIndex (index))
        return;
    const juce::ScopedLock sl (presetLock);
    std::memcpy (workingRecord (index), storedRecord (index), (size_t) recordSize);
    takeSnapshotIfActive (index);
    bankChanged = true;
    presetModified = true;
}

bool SettingsStore::setPresetFromData (int index, const uint8_t* data)
{
    if (! isPresetIndex (index) || data == nullptr || ! isValidPatchRecord (data))
        return false;
    const juce::ScopedLock sl (presetLock);
    std::memcpy (workingRecord (index), data, (size_t) recordSize);
    std::memcpy (storedRecord (index), data, (size_t) recordSize);
    takeSnapshotIfActive (index);
    bankChanged = true;
    presetModified = true;
    return true;
}

bool SettingsStore::setActivePresetFromData (const uint8_t* data)
{
    const juce::ScopedLock sl (presetLock);
    return setPresetFromData (presetIndex.load(), data);
}

void SettingsStore::renamePreset (int index, const uint8_t* name16)
{
    if (! isPresetIndex (index) || name16 == nullptr)
        return;
    const juce::ScopedLock sl (presetLock);
    for (auto* record : { workingRecord (index), storedRecord (index) })
    {
        copyPrintableName (name16, record);
        stampPatchRecord (crcScratch.data(), record);
    }
    takeSnapshotIfActive (index);
    bankChanged = true;
}

void SettingsStore::renameActivePreset (const uint8_t* name16)
{
    const juce::ScopedLock sl (presetLock);
    renamePreset (presetIndex.load(), name16);
}

juce::String SettingsStore::getPresetName (int index) const
{
    if (! isPresetIndex (index))
        return "?";
    const juce::ScopedLock sl (presetLock);
    return patchRecordName (storedRecord (index));
}

juce::String SettingsStore::getActivePresetName() const
{
    const juce::ScopedLock sl (presetLock);
    return getPresetName (presetIndex.load());
}

bool SettingsStore::pollChanged()
{
    const juce::ScopedLock sl (presetLock);
    if (! bankChanged.load() && presetModified.load() == lastPolledModified)
        return false;
    lastPolledModified = presetModified.load();
    bankChanged = false;
    return true;
}

//==============================================================================
bool SettingsStore::loadPresetBank()
{
    if (bankFile == juce::File() || ! bankFile.existsAsFile())
        return false;

    if (bankFile.getSize() != bankSize)
    {
        keepUnreadableBankFile();
        dialogs.showWarning (FileReplacer::errorTitle, sizeErrorText);
        return false;
    }

    // The whole file is read and checked before any preset changes: a file that shrank or grew since
    // its size was read is refused like any other of the wrong size.
    juce::MemoryBlock contents;
    {
        juce::FileInputStream in (bankFile);
        if (! in.openedOk())
        {
            keepUnreadableBankFile();
            return false;
        }
        in.readIntoMemoryBlock (contents, bankSize + 1);
    }
    if (contents.getSize() != (size_t) bankSize)
    {
        keepUnreadableBankFile();
        dialogs.showWarning (FileReplacer::errorTitle, sizeErrorText);
        return false;
    }

    const juce::ScopedLock sl (presetLock);
    std::memcpy (storedPresets.data(), contents.getData(), (size_t) bankSize);
    for (int i = 0; i < numPresets; ++i)
        upgradePatchRecord (storedRecord (i));
    workingPresets = storedPresets;
    takeSnapshotIfActive (presetIndex.load());
    bankChanged = true;
    presetModified = true;
    return true;
}

// Left in place, the file would be replaced at the first "store", and the presets the user had in it, which
// may be whole but for a byte, would be gone.
void SettingsStore::keepUnreadableBankFile()
{
    unreadableBankInPlace = bankFile.exists() && ! bankFile.moveFileTo (getBankBackupFile());
}

bool SettingsStore::savePresetBank()
{
    if (unreadableBankInPlace)
        keepUnreadableBankFile();
    if (unreadableBankInPlace)
    {
        dialogs.showWarning (FileReplacer::errorTitle, FileReplacer::openErrorText);
        return false;
    }

    std::vector<uint8_t> bank ((size_t) bankSize);
    {
        const juce::ScopedLock sl (presetLock);
        std::memcpy (bank.data(), storedPresets.data(), (size_t) bankSize);
    }

    const auto result = FileReplacer::replaceWith (bankFile, bank.data(), bank.size());
    if (result == FileReplacer::Result::written)
        return true;

    dialogs.showWarning (FileReplacer::errorTitle, FileReplacer::describe (result));
    return false;
}
