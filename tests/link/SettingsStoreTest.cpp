/*
 * Tests SettingsStore against a temporary folder in two parts: typed settings kept in an XML
 * properties file, and a bank of presets, each held as a stored copy and a working copy, loaded
 * from and saved to a bank file. Every test builds stores through makeStore over the same folder,
 * so a later store reads what an earlier one wrote. ScriptedDialogs records each message box
 * instead of showing it. An unreadable file must be moved to a ".bak" file before anything is
 * written over it, and a file that cannot be moved aside is never overwritten.
 */
#include "SettingsStore.h"
#include "FactoryBanks.h"
#include "support/ScopedFileSizeLimit.h"
#include "support/ScriptedDialogs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace
{
// The helpers below lay numPresets records end to end in a buffer of bankSize bytes, slicing at
// recordSize * i, which is the layout the bank file is compared against.
constexpr int recordSize = PatchLayout::recordSize;
constexpr int bankSize = BankLayout::patchBankSize;
using Bytes = std::vector<uint8_t>;

// Factory bank after copyUpgradedBank; the first-run test shows each of its records is valid and
// at version 3.
Bytes upgradedFactoryBank (int bank)
{
    Bytes bytes ((size_t) bankSize);
    FactoryBanks::copyUpgradedBank (bank, bytes.data());
    return bytes;
}

// Factory bank as stored, not upgraded; tests use it as bank-file input and as a record that
// setPresetFromData must keep unchanged.
Bytes rawFactoryBank (int bank)
{
    const auto* data = FactoryBanks::getBankData (bank);
    return Bytes (data, data + bankSize);
}

// Reads the stored copy of every preset in index order, so the result can be compared directly
// with the bytes of a saved bank file.
Bytes storedBank (const SettingsStore& store)
{
    Bytes bytes ((size_t) bankSize);
    for (int i = 0; i < SettingsStore::numPresets; ++i)
        store.copyStoredPreset (i, bytes.data() + recordSize * i);
    return bytes;
}

// Same as storedBank but for the working copies, which hold edits that have not been stored.
Bytes workingBank (const SettingsStore& store)
{
    Bytes bytes ((size_t) bankSize);
    for (int i = 0; i < SettingsStore::numPresets; ++i)
        store.copyWorkingPreset (i, bytes.data() + recordSize * i);
    return bytes;
}

// Reads the whole file so saved banks and backups can be compared byte for byte.
Bytes fileBytes (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    const auto* data = static_cast<const uint8_t*> (block.getData());
    return Bytes (data, data + block.getSize());
}

// Callers pass indexes 0 to numPresets - 1; there is no bounds check here.
Bytes recordOf (const Bytes& bank, int index)
{
    return Bytes (bank.begin() + recordSize * index, bank.begin() + recordSize * (index + 1));
}

// A record edited the way the worker edits the current patch: a byte changed, then restamped.
void editRecord (uint8_t* record, uint8_t value)
{
    // Zero-initialised scratch area of checksummedBytes bytes that stampPatchRecord needs.
    std::array<uint8_t, PatchLayout::checksummedBytes> scratch{};
    // Changing a byte at the start of block 5 makes the working copy differ from the stored copy.
    // Restamping keeps the record valid, which the threading test relies on for every record it
    // reads.
    record[PatchLayout::blockStart (5)] = value;
    stampPatchRecord (scratch.data(), record);
}

// Counts applySettings calls by the size of rateSeen. Reading midiSendRate during the call shows
// whether the store already holds the new value when it notifies.
struct RecordingListener : public SettingsListener
{
    // Must point at the store before setProcessor hands this listener over, since applySettings
    // dereferences it.
    SettingsStore* store = nullptr;
    std::vector<int> rateSeen; // "MIDIsendRate" as the listener reads it when called

    void applySettings() override { rateSeen.push_back (store->getIntSetting (SettingId::midiSendRate)); }
};

class SettingsStoreTest : public ::testing::Test
{
protected:
    juce::File root = juce::File::createTempFile ("duvra-store");
    juce::File folder = root.getChildFile ("DuvraEdit");
    juce::File settingsFile = folder.getChildFile ("DuvraEdit.settings");
    juce::File bankFile = folder.getChildFile ("presetPatches.bpatch");
    // Shared by every store a test makes, so shown collects the messages of all of them in order.
    ScriptedDialogs dialogs;

    // createDirectory also makes root as a folder; TearDown removes everything below it.
    void SetUp() override { ASSERT_TRUE (folder.createDirectory()); }
    void TearDown() override { root.deleteRecursively(); }

    // A new store reads both files when it is built. As a later test shows, it writes pending
    // settings when it is destroyed.
    std::unique_ptr<SettingsStore> makeStore() { return std::make_unique<SettingsStore> (dialogs, folder); }

    // Wraps the given VALUE elements in the PROPERTIES root with an XML header, the same shape the
    // store writes.
    void writeSettings (const juce::String& values)
    {
        ASSERT_TRUE (settingsFile.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n" +
                                                   values + "\n</PROPERTIES>\n"));
    }

    void writeBankFile (const Bytes& bytes)
    {
        // replaceWithData deletes the file when given nothing; an empty bank file must exist.
        ASSERT_TRUE (bytes.empty() ? bankFile.deleteFile() && bankFile.create().wasOk()
                                   : bankFile.replaceWithData (bytes.data(), bytes.size()));
        // Confirms the file exists with exactly the intended length, including zero.
        ASSERT_EQ (bankFile.getSize(), (juce::int64) bytes.size());
    }

    // Counts files and folders, hidden ones included, so a value of 0 proves a first run wrote
    // nothing.
    int filesInFolder() const { return folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"); }
};
} // namespace

//==============================================================================
TEST_F (SettingsStoreTest, FilesLieInTheGivenFolder)
{
    auto store = makeStore();
    EXPECT_EQ (store->getSettingsFile(), settingsFile);
    EXPECT_EQ (store->getBankFile(), bankFile);
}

// Only an absolute XDG_CONFIG_HOME is used; a relative or unset value falls back to the user
// application data folder.
TEST_F (SettingsStoreTest, DefaultFolderFollowsAnAbsoluteXdgConfigHome)
{
    // The variable belongs to the whole process, so its value is saved here and written back at
    // the end.
    const char* savedValue = std::getenv ("XDG_CONFIG_HOME");
    const juce::String saved (savedValue != nullptr ? savedValue : "");
    const auto appData = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);

    const auto absolute = root.getChildFile ("config");
    setenv ("XDG_CONFIG_HOME", absolute.getFullPathName().toRawUTF8(), 1);
    EXPECT_EQ (SettingsStore::getDefaultSettingsFolder(), absolute.getChildFile ("DuvraEdit"));

    setenv ("XDG_CONFIG_HOME", "relative/config", 1);
    EXPECT_EQ (SettingsStore::getDefaultSettingsFolder(), appData.getChildFile ("DuvraEdit"));

    unsetenv ("XDG_CONFIG_HOME");
    EXPECT_EQ (SettingsStore::getDefaultSettingsFolder(), appData.getChildFile ("DuvraEdit"));

    setenv ("XDG_CONFIG_HOME", saved.toRawUTF8(), 1);
}

// With no files on disk, both copies come from factory bank 0, upgraded, and preset 0 is active.
TEST_F (SettingsStoreTest, FirstRunGivesFactoryBankOneUpgradedWithoutTouchingTheDisk)
{
    auto store = makeStore();

    const auto expected = upgradedFactoryBank (0);
    EXPECT_EQ (storedBank (*store), expected);
    EXPECT_EQ (workingBank (*store), expected);
    for (int i = 0; i < SettingsStore::numPresets; ++i)
    {
        EXPECT_TRUE (isValidPatchRecord (expected.data() + recordSize * i));
        EXPECT_EQ (readUint32 (PatchLayout::versionOffset, expected.data() + recordSize * i), 3u);
    }
    EXPECT_EQ (store->getPresetIndex(), 0);
    // Preset names are 16 characters, padded with spaces.
    EXPECT_EQ (store->getPresetName (0), "F1 Init 01      ");
    EXPECT_EQ (Bytes (store->getActiveSnapshot(), store->getActiveSnapshot() + recordSize), recordOf (expected, 0));

    // pollChanged reports a pending change once and then clears it; loading the presets at
    // construction counts as a change.
    EXPECT_TRUE (store->pollChanged());
    EXPECT_FALSE (store->pollChanged());
    EXPECT_TRUE (dialogs.shown.empty());
    EXPECT_EQ (filesInFolder(), 0);
}

//==============================================================================
TEST_F (SettingsStoreTest, AbsentSettingsReadAsTheirDefaultsAndOtherTypesReadEmpty)
{
    auto store = makeStore();

    // Each setting has one type. A getter of another type reads 0, false or the empty string,
    // never that setting's default.
    const std::map<SettingId, bool> bools{
        { SettingId::hideNonDuvra, true },     { SettingId::forwardSysExToDaw, false },
        { SettingId::toolTips, true },         { SettingId::thruEnabled, false },
        { SettingId::autoConnectDuvra, true }, { SettingId::liveScreenshot, false },
        { SettingId::autoPageChange, false },  { SettingId::showOnlyMonitor, false }
    };
    const std::map<SettingId, int> ints{ { SettingId::pluginGuiSize, 3 },   { SettingId::windowWidth, 800 },
                                         { SettingId::windowHeight, 600 },  { SettingId::screenShotColour, 0 },
                                         { SettingId::midiSendRate, 3 },    { SettingId::presetPatchNumber, 0 },
                                         { SettingId::midiBasicChannel, 1 } };
    const std::map<SettingId, juce::String> texts{ { SettingId::bgColour, "dddddd" }, { SettingId::defaultPath, "" } };

    for (const auto& [id, value] : bools)
    {
        EXPECT_EQ (store->getBoolSetting (id), value) << (int) id;
        EXPECT_EQ (store->getIntSetting (id), 0);
        EXPECT_EQ (store->getStringSetting (id), "");
    }
    for (const auto& [id, value] : ints)
    {
        EXPECT_EQ (store->getIntSetting (id), value) << (int) id;
        EXPECT_FALSE (store->getBoolSetting (id));
        EXPECT_EQ (store->getStringSetting (id), "");
    }
    for (const auto& [id, value] : texts)
    {
        EXPECT_EQ (store->getStringSetting (id), value) << (int) id;
        EXPECT_FALSE (store->getBoolSetting (id));
        EXPECT_EQ (store->getIntSetting (id), 0);
    }
    // The three maps must cover all numSettings settings, so a new setting without a default
    // listed here fails this test.
    EXPECT_EQ (bools.size() + ints.size() + texts.size(), (size_t) numSettings);
}

TEST_F (SettingsStoreTest, WrittenFileHoldsTheKeysAndValuesAndReadsBack)
{
    {
        auto store = makeStore();
        store->setBoolSetting (SettingId::hideNonDuvra, false);
        store->setBoolSetting (SettingId::forwardSysExToDaw, true);
        store->setIntSetting (SettingId::windowWidth, 1234);
        store->setIntSetting (SettingId::midiSendRate, 7);
        store->setIntSetting (SettingId::midiBasicChannel, 16);
        store->setStringSetting (SettingId::bgColour, "ff102030");
        store->setStringSetting (SettingId::defaultPath, "/home/user/patches & <sounds>");
        // Writes now instead of at destruction, so the file can be parsed while the store is still
        // alive.
        store->saveIfNeeded();

        auto xml = juce::parseXML (settingsFile);
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getTagName(), "PROPERTIES");
        std::map<juce::String, juce::String> values;
        for (auto* e : xml->getChildWithTagNameIterator ("VALUE"))
            values[e->getStringAttribute ("name")] = e->getStringAttribute ("val");

        // File keys differ from the SettingId names, such as "forwardSysExtoDAW" and
        // "MIDIsendRate". Only the seven settings that were set appear, because the map must match
        // exactly. The '&' and '<' in the path survive because they are escaped in the attribute.
        const std::map<juce::String, juce::String> expected{ { "hideNonDuvra", "0" },
                                                             { "forwardSysExtoDAW", "1" },
                                                             { "windowWidth", "1234" },
                                                             { "MIDIsendRate", "7" },
                                                             { "midiBasicChannel", "16" },
                                                             { "bgColour", "ff102030" },
                                                             { "defaultPath", "/home/user/patches & <sounds>" } };
        EXPECT_EQ (values, expected);
    }

    auto again = makeStore();
    EXPECT_FALSE (again->getBoolSetting (SettingId::hideNonDuvra));
    EXPECT_TRUE (again->getBoolSetting (SettingId::forwardSysExToDaw));
    EXPECT_EQ (again->getIntSetting (SettingId::windowWidth), 1234);
    EXPECT_EQ (again->getIntSetting (SettingId::midiSendRate), 7);
    EXPECT_EQ (again->getStringSetting (SettingId::defaultPath), "/home/user/patches & <sounds>");
}

TEST_F (SettingsStoreTest, PendingChangesAreWrittenWhenTheStoreIsDestroyed)
{
    // The temporary store is destroyed at the end of this statement, which writes windowHeight;
    // the second temporary store then reads it.
    makeStore()->setIntSetting (SettingId::windowHeight, 777);
    EXPECT_EQ (makeStore()->getIntSetting (SettingId::windowHeight), 777);
}

TEST_F (SettingsStoreTest, KeysAreReadAndReplacedWithoutRegardToCase)
{
    // Keys match in any case when they are read.
    writeSettings ("<VALUE name=\"WINDOWWIDTH\" val=\"1024\"/>\n<VALUE name=\"midisendrate\" val=\"5\"/>\n"
                   "<VALUE name=\"ToolTips\" val=\"0\"/>\n<VALUE name=\"BGCOLOUR\" val=\"ff00ff\"/>");
    auto store = makeStore();
    EXPECT_EQ (store->getIntSetting (SettingId::windowWidth), 1024);
    EXPECT_EQ (store->getIntSetting (SettingId::midiSendRate), 5);
    EXPECT_FALSE (store->getBoolSetting (SettingId::toolTips));
    EXPECT_EQ (store->getStringSetting (SettingId::bgColour), "ff00ff");

    store->setIntSetting (SettingId::windowWidth, 900);
    store->saveIfNeeded();
    auto xml = juce::parseXML (settingsFile);
    ASSERT_NE (xml, nullptr);
    // Still four elements after the change, so the existing "WINDOWWIDTH" entry is replaced rather
    // than a second key being added.
    EXPECT_EQ (xml->getNumChildElements(), 4);
    EXPECT_EQ (makeStore()->getIntSetting (SettingId::windowWidth), 900);
}

TEST_F (SettingsStoreTest, AnUnreadableSettingsFileIsKeptAsBackupAndTheDefaultsAreWritten)
{
    const auto text = [] (const char* t) { return Bytes (t, t + std::strlen (t)); };
    const auto joined = [] (std::initializer_list<Bytes> parts)
    {
        Bytes all;
        for (const auto& part : parts)
            all.insert (all.end(), part.begin(), part.end());
        return all;
    };
    // The unreadable files are: text that is not XML, XML that is cut off, the wrong root element,
    // binary bytes, an empty file, invalid UTF-8, a processing instruction inside an element, and
    // DOCTYPE entities. Each must fall back to the defaults.
    const std::vector<Bytes> files{
        text ("this is not XML at all <<<"),
        text ("<?xml version=\"1.0\"?><PROPERTIES><VALUE name=\"windowWidth\" val=\"1024\""), // cut off
        text ("<?xml version=\"1.0\"?><SOMETHINGELSE><VALUE name=\"windowWidth\" val=\"1024\"/></SOMETHINGELSE>"),
        Bytes{ 0x00, 0xFF, 0x3C, 0x80, 0x0A, 0x00, 0xC3 },
        {},
        // Not UTF-8: lead bytes that claim more bytes than follow, which the framework's XML reader would
        // follow past the end of the file.
        joined ({ text ("<?x\xCAml versi"), Bytes (60, 0xFF), text ("on=\"1.0\"?><PROPERTIES>\xF8") }),
        // A processing instruction inside an element, followed by text: the reader would never return.
        text ("<?xml version=\"1.0\"?>\n<PROPERTIES>\n  <?x?> x\n  <VALUE name=\"windowWidth\" val=\"1024\"/>\n"
              "</PROPERTIES>\n"),
        // Entities defined in a DOCTYPE, which the reader would expand without limit.
        text ("<?xml version=\"1.0\"?>\n<!DOCTYPE PROPERTIES [<!ENTITY a \"aaaaaaaa\">]>\n<PROPERTIES>\n"
              "  <VALUE name=\"windowWidth\" val=\"&a;\"/>\n</PROPERTIES>\n"),
    };
    const auto backupFile = folder.getChildFile ("DuvraEdit.settings.bak");

    for (size_t i = 0; i < files.size(); ++i)
    {
        SCOPED_TRACE ("file " + std::to_string (i));
        // A stale backup is put in place first to prove the new backup replaces it.
        ASSERT_TRUE (backupFile.replaceWithText ("an older backup"));
        // The settings file is recreated empty and then filled, unless the case is the empty file,
        // because replaceWithData deletes a file when given nothing.
        ASSERT_TRUE (settingsFile.deleteFile() && settingsFile.create().wasOk());
        ASSERT_TRUE (files[i].empty() || settingsFile.replaceWithData (files[i].data(), files[i].size()));

        {
            auto store = makeStore();
            EXPECT_EQ (store->getSettingsBackupFile(), backupFile);
            EXPECT_EQ (store->getIntSetting (SettingId::windowWidth), 800);
            EXPECT_TRUE (store->getBoolSetting (SettingId::hideNonDuvra));
            EXPECT_EQ (store->getStringSetting (SettingId::bgColour), "dddddd");
        }

        // The backup holds exactly the rejected bytes, and a PROPERTIES file with the defaults has
        // been written in their place.
        EXPECT_EQ (fileBytes (backupFile), files[i]);
        const auto written = juce::parseXML (settingsFile);
        ASSERT_NE (written, nullptr);
        EXPECT_TRUE (written->hasTagName ("PROPERTIES"));

        // The next start reads the defaults written and keeps the backup as it is.
        EXPECT_EQ (makeStore()->getIntSetting (SettingId::windowWidth), 800);
        // The second start finds a readable file, so it makes no new backup and the bad bytes stay
        // in the ".bak" file.
        EXPECT_EQ (fileBytes (backupFile), files[i]);
    }
}

// loadSettings reads the file again, and a file that has become unreadable is reset and backed up
// just as it is at construction.
TEST_F (SettingsStoreTest, LoadingAgainReadsTheFileAsItIsNow)
{
    writeSettings ("<VALUE name=\"windowWidth\" val=\"1024\"/>");
    auto store = makeStore();

    writeSettings ("<VALUE name=\"windowWidth\" val=\"640\"/>");
    store->loadSettings();
    EXPECT_EQ (store->getIntSetting (SettingId::windowWidth), 640);

    ASSERT_TRUE (settingsFile.replaceWithText ("garbage"));
    store->loadSettings();
    EXPECT_EQ (store->getIntSetting (SettingId::windowWidth), 800);
    EXPECT_EQ (folder.getChildFile ("DuvraEdit.settings.bak").loadFileAsString(), "garbage");
}

TEST_F (SettingsStoreTest, AReadableSettingsFileIsNotBackedUp)
{
    writeSettings ("<VALUE name=\"windowWidth\" val=\"1024\"/>");
    EXPECT_EQ (makeStore()->getIntSetting (SettingId::windowWidth), 1024);
    EXPECT_FALSE (folder.getChildFile ("DuvraEdit.settings.bak").exists());
}

// When a non-empty folder blocks the move to ".bak", the store runs on the defaults in memory and
// takes changes. Saving then leaves the original bytes and the blocking folder as they were.
TEST_F (SettingsStoreTest, AnUnreadableSettingsFileThatCannotBeMovedAsideIsNeverOverwritten)
{
    // A folder with something in it stands where the backup would go.
    const auto backupInTheWay = folder.getChildFile ("DuvraEdit.settings.bak");
    ASSERT_TRUE (backupInTheWay.getChildFile ("keep").create().wasOk());
    const Bytes garbage{ 'n', 'o', 't', 0x00, 0xFE, '<' };
    ASSERT_TRUE (settingsFile.replaceWithData (garbage.data(), garbage.size()));

    {
        auto store = makeStore();
        EXPECT_EQ (store->getSettingsFile(), settingsFile);
        EXPECT_EQ (store->getBankFile(), bankFile);
        EXPECT_EQ (store->getIntSetting (SettingId::windowWidth), 800);
        store->setIntSetting (SettingId::windowWidth, 1000);
        EXPECT_EQ (store->getIntSetting (SettingId::windowWidth), 1000);
        store->saveIfNeeded();
    }

    EXPECT_EQ (fileBytes (settingsFile), garbage);
    EXPECT_TRUE (backupInTheWay.getChildFile ("keep").existsAsFile());
}

TEST_F (SettingsStoreTest, ValuesOfTheWrongTypeReadAsDefaults)
{
    struct Case
    {
        const char* key;
        const char* value;
        SettingId id;
        int expected; // bools as 0 and 1
    };
    // Integers must be whole decimal text that fits in an int; surrounding spaces and a minus sign
    // are accepted, while "12abc", "3.5" and the overflowing value give the default. For booleans,
    // "0" and "false" read false, "TRUE" and "2" read true, and "maybe" and empty read 1, which is
    // also hideNonDuvra's default.
    const Case cases[] = {
        { "windowWidth", "abc", SettingId::windowWidth, 800 },
        { "windowWidth", "12abc", SettingId::windowWidth, 800 },
        { "windowWidth", "3.5", SettingId::windowWidth, 800 },
        { "windowWidth", "", SettingId::windowWidth, 800 },
        { "windowWidth", "99999999999", SettingId::windowWidth, 800 },
        { "windowWidth", " 1024 ", SettingId::windowWidth, 1024 },
        { "windowWidth", "-5", SettingId::windowWidth, -5 },
        { "midiBasicChannel", "true", SettingId::midiBasicChannel, 1 },
        { "hideNonDuvra", "maybe", SettingId::hideNonDuvra, 1 },
        { "hideNonDuvra", "", SettingId::hideNonDuvra, 1 },
        { "hideNonDuvra", "0", SettingId::hideNonDuvra, 0 },
        { "hideNonDuvra", "false", SettingId::hideNonDuvra, 0 },
        { "thruEnabled", "TRUE", SettingId::thruEnabled, 1 },
        { "thruEnabled", "2", SettingId::thruEnabled, 1 },
    };
    for (const auto& c : cases)
    {
        writeSettings (juce::String ("<VALUE name=\"") + c.key + "\" val=\"" + c.value + "\"/>");
        auto store = makeStore();
        // The type decides which getter applies, so booleans are compared as 0 or 1.
        const auto type = findSettingDefinition (c.id)->type;
        const int value =
            type == SettingType::boolean ? (int) store->getBoolSetting (c.id) : store->getIntSetting (c.id);
        EXPECT_EQ (value, c.expected) << c.key << " = '" << c.value << "'";
    }
}

TEST_F (SettingsStoreTest, OnlyTheSettingsOfTheMidiSideReachTheProcessor)
{
    auto store = makeStore();
    RecordingListener listener;
    listener.store = store.get();

    // Before a processor is set, nothing is called and nothing breaks.
    store->setBoolSetting (SettingId::thruEnabled, true);
    store->setProcessor (&listener);

    // These eight settings are the only ones whose setters call the listener, and each call
    // happens exactly once.
    const std::vector<SettingId> reaching{ SettingId::hideNonDuvra,    SettingId::forwardSysExToDaw,
                                           SettingId::thruEnabled,     SettingId::autoConnectDuvra,
                                           SettingId::liveScreenshot,  SettingId::autoPageChange,
                                           SettingId::showOnlyMonitor, SettingId::midiSendRate };
    // The loop assumes SettingId values run from 0 to numSettings - 1 without gaps.
    for (int i = 0; i < numSettings; ++i)
    {
        const auto id = static_cast<SettingId> (i);
        const auto before = listener.rateSeen.size();
        switch (findSettingDefinition (id)->type)
        {
            case SettingType::boolean:
                // Flipped, so each boolean really changes whatever its current value.
                store->setBoolSetting (id, ! store->getBoolSetting (id));
                break;
            case SettingType::integer:
                store->setIntSetting (id, 5);
                break;
            case SettingType::text:
                store->setStringSetting (id, "x");
                break;
        }
        const bool expected = std::find (reaching.begin(), reaching.end(), id) != reaching.end();
        EXPECT_EQ (listener.rateSeen.size() - before, expected ? 1u : 0u) << findSettingDefinition (id)->key;
    }
    // The processor reads the new value when it is called.
    store->setIntSetting (SettingId::midiSendRate, 6);
    EXPECT_EQ (listener.rateSeen.back(), 6);

    // A setter of the wrong type changes nothing and calls nobody.
    const auto calls = listener.rateSeen.size();
    // Setters of the wrong type are ignored: midiSendRate keeps the 6 set above and windowWidth
    // keeps the 5 from the loop.
    store->setIntSetting (SettingId::thruEnabled, 0);
    store->setBoolSetting (SettingId::midiSendRate, false);
    store->setStringSetting (SettingId::windowWidth, "10");
    EXPECT_EQ (listener.rateSeen.size(), calls);
    EXPECT_EQ (store->getIntSetting (SettingId::midiSendRate), 6);
    EXPECT_EQ (store->getIntSetting (SettingId::windowWidth), 5);

    // Passing nullptr detaches the listener, so later changes reach nobody.
    store->setProcessor (nullptr);
    store->setBoolSetting (SettingId::thruEnabled, false);
    EXPECT_EQ (listener.rateSeen.size(), calls);
}

//==============================================================================
TEST_F (SettingsStoreTest, SelectingAPresetMakesItCurrentAndRemembersIt)
{
    auto store = makeStore();
    store->pollChanged();

    // selectPreset sets the active index and the presetPatchNumber setting. The active working
    // copy and the snapshot then both show preset 3's working record.
    store->selectPreset (3);
    EXPECT_EQ (store->getPresetIndex(), 3);
    EXPECT_EQ (store->getIntSetting (SettingId::presetPatchNumber), 3);
    Bytes working3 ((size_t) recordSize);
    store->copyWorkingPreset (3, working3.data());
    {
        // The active pointers are read under getPresetLock because the worker writes through them
        // under the same lock.
        const juce::ScopedLock sl (store->getPresetLock());
        EXPECT_EQ (Bytes (store->getActiveWorking(), store->getActiveWorking() + recordSize), working3);
        EXPECT_EQ (Bytes (store->getActiveSnapshot(), store->getActiveSnapshot() + recordSize), working3);
        // Byte 8 holds the 'F' that begins the name "F1 Init 04".
        EXPECT_EQ (store->getActiveStoredPreset()[8], 'F');
    }
    EXPECT_EQ (store->getActivePresetName(), "F1 Init 04      ");
}

TEST_F (SettingsStoreTest, ModifiedStateIsReportedOnceEachTimeItChanges)
{
    auto store = makeStore();
    EXPECT_TRUE (store->pollChanged());

    {
        const juce::ScopedLock sl (store->getPresetLock());
        editRecord (store->getActiveWorking(), 77);
    }
    // An edit alone raises nothing; the modified state changes only when updatePresetModified
    // compares the working copy with the stored copy.
    EXPECT_FALSE (store->pollChanged()); // nothing compared yet
    store->updatePresetModified();
    EXPECT_TRUE (store->isPresetEdited (0));
    EXPECT_TRUE (store->pollChanged());
    EXPECT_FALSE (store->pollChanged());
    store->updatePresetModified();
    EXPECT_FALSE (store->pollChanged());

    // storePreset clears isPresetEdited at once and raises a change of its own, separate from the
    // flag that updatePresetModified keeps.
    store->storePreset (0);
    EXPECT_FALSE (store->isPresetEdited (0));
    EXPECT_TRUE (store->pollChanged());
    store->updatePresetModified(); // now equal: modified went from true to false
    EXPECT_TRUE (store->pollChanged());
    EXPECT_FALSE (store->pollChanged());
}

TEST_F (SettingsStoreTest, StoreAndRestoreCopyBetweenTheTwoCopiesOfOnePreset)
{
    auto store = makeStore();
    store->selectPreset (4);
    Bytes original ((size_t) recordSize);
    store->copyStoredPreset (4, original.data());

    {
        const juce::ScopedLock sl (store->getPresetLock());
        editRecord (store->getActiveWorking(), 11);
    }
    Bytes edited ((size_t) recordSize);
    store->copyWorkingPreset (4, edited.data());

    // restorePreset copies stored to working for one index, and storePreset copies working to
    // stored.
    store->restorePreset (4);
    Bytes restored ((size_t) recordSize);
    store->copyWorkingPreset (4, restored.data());
    EXPECT_EQ (restored, original);
    // The panel reads the snapshot right after a restore: it must show the restored patch.
    EXPECT_EQ (Bytes (store->getActiveSnapshot(), store->getActiveSnapshot() + recordSize), original);

    {
        const juce::ScopedLock sl (store->getPresetLock());
        editRecord (store->getActiveWorking(), 11);
    }
    store->storePreset (4);
    Bytes stored ((size_t) recordSize);
    store->copyStoredPreset (4, stored.data());
    EXPECT_EQ (stored, edited);

    // Other presets are untouched.
    const auto factory = upgradedFactoryBank (0);
    // These presets were never touched, so they still equal the upgraded factory records.
    for (int i : { 0, 3, 5, 49 })
    {
        Bytes other ((size_t) recordSize);
        store->copyStoredPreset (i, other.data());
        EXPECT_EQ (other, recordOf (factory, i));
    }
}

TEST_F (SettingsStoreTest, IndexesOutsideTheBankAreRefusedByEveryOperation)
{
    auto store = makeStore();
    store->selectPreset (2);
    store->pollChanged();
    const auto storedBefore = storedBank (*store);
    const auto workingBefore = workingBank (*store);
    // A valid record, so a refusal of setPresetFromData below can come only from the index.
    const auto valid = recordOf (upgradedFactoryBank (1), 0);
    const uint8_t name[16] = { 'X', 'X', 'X', 'X', 'X', 'X', 'X', 'X', 'X', 'X', 'X', 'X', 'X', 'X', 'X', 'X' };
    Bytes out ((size_t) recordSize, 0xEE);

    // Minus one, 50 and 51 lie just outside the indexes 0 to 49 used elsewhere; INT_MIN and
    // INT_MAX check the extremes. Each operation must do nothing: names read "?", copies return
    // false and leave the 0xEE fill untouched, and no change is reported.
    for (int index : { -1, 50, 51, INT_MIN, INT_MAX })
    {
        store->selectPreset (index);
        store->storePreset (index);
        store->restorePreset (index);
        EXPECT_FALSE (store->setPresetFromData (index, valid.data()));
        store->renamePreset (index, name);
        EXPECT_EQ (store->getPresetName (index), "?");
        EXPECT_FALSE (store->copyStoredPreset (index, out.data()));
        EXPECT_FALSE (store->copyWorkingPreset (index, out.data()));
        EXPECT_FALSE (store->isPresetEdited (index));
    }
    EXPECT_EQ (store->getPresetIndex(), 2);
    EXPECT_EQ (store->getIntSetting (SettingId::presetPatchNumber), 2);
    EXPECT_EQ (storedBank (*store), storedBefore);
    EXPECT_EQ (workingBank (*store), workingBefore);
    EXPECT_EQ (out, Bytes ((size_t) recordSize, 0xEE));
    EXPECT_FALSE (store->pollChanged());
}

TEST_F (SettingsStoreTest, OnlyValidRecordsAreTakenIntoBothCopiesUnchanged)
{
    auto store = makeStore();
    store->pollChanged();
    const auto before = storedBank (*store);

    // A factory record is valid but still version 1: it goes in as it is, not upgraded.
    const auto record = recordOf (rawFactoryBank (2), 9);
    // Three invalid variants of the record: a checksum bit flipped, the first tag byte replaced,
    // and a byte deep in the content changed without restamping.
    auto badChecksum = record;
    badChecksum[PatchLayout::checksumOffset] ^= 1;
    auto badTag = record;
    badTag[0] = 'x';
    auto badContent = record;
    badContent[500] ^= 0x40;

    for (const auto* bad : { &badChecksum, &badTag, &badContent })
        EXPECT_FALSE (store->setPresetFromData (6, bad->data()));
    // A null pointer is refused as well, and none of the refusals raise a change.
    EXPECT_FALSE (store->setPresetFromData (6, nullptr));
    EXPECT_EQ (storedBank (*store), before);
    EXPECT_FALSE (store->pollChanged());

    // An accepted record goes into both copies byte for byte, without the upgrade a bank-file load
    // applies.
    EXPECT_TRUE (store->setPresetFromData (6, record.data()));
    Bytes stored ((size_t) recordSize), working ((size_t) recordSize);
    store->copyStoredPreset (6, stored.data());
    store->copyWorkingPreset (6, working.data());
    EXPECT_EQ (stored, record);
    EXPECT_EQ (working, record);
    EXPECT_TRUE (store->pollChanged());

    // The active preset's copy also reaches the snapshot the panel is drawn from.
    EXPECT_TRUE (store->setActivePresetFromData (record.data()));
    EXPECT_EQ (Bytes (store->getActiveSnapshot(), store->getActiveSnapshot() + recordSize), record);
    EXPECT_EQ (store->getPresetName (0), "F3 Init 10      ");
}

TEST_F (SettingsStoreTest, RenameChangesOnlyTagChecksumAndNameOfBothCopies)
{
    auto store = makeStore();
    store->pollChanged();
    {
        const juce::ScopedLock sl (store->getPresetLock());
        editRecord (store->getActiveWorking(), 99); // the working copy differs and must keep its edit
    }
    Bytes storedBefore ((size_t) recordSize), workingBefore ((size_t) recordSize);
    store->copyStoredPreset (0, storedBefore.data());
    store->copyWorkingPreset (0, workingBefore.data());

    // Bytes outside 0x20 to 0x7E, namely 0, 0x7F, 0x1F and 0xE9, each show as a space. The '~' at
    // the end is 0x7E and is kept.
    const uint8_t name[16] = { 'B', 'r', 'a', 's', 's', 0, 0x7F, 0x1F, 0xE9, 'Z', ' ', ' ', ' ', ' ', ' ', '~' };
    store->renameActivePreset (name);
    EXPECT_EQ (store->getPresetName (0), "Brass    Z     ~");

    Bytes stored ((size_t) recordSize), working ((size_t) recordSize);
    store->copyStoredPreset (0, stored.data());
    store->copyWorkingPreset (0, working.data());
    for (const auto* pair : { &stored, &working })
        EXPECT_TRUE (isValidPatchRecord (pair->data()));
    // Only the first 24 bytes may differ, so the working copy keeps its edit while both copies get
    // the new name and a new stamp.
    EXPECT_TRUE (std::equal (stored.begin() + 24, stored.end(), storedBefore.begin() + 24));
    EXPECT_TRUE (std::equal (working.begin() + 24, working.end(), workingBefore.begin() + 24));
    EXPECT_EQ (getRecordName (working.data()), "Brass    Z     ~");
    EXPECT_TRUE (store->pollChanged());

    // Renaming writes no file; the name reaches the disk with the next save.
    EXPECT_FALSE (bankFile.exists());
    // Renaming by index behaves the same way and also writes no file.
    store->renamePreset (7, name);
    EXPECT_FALSE (bankFile.exists());
    EXPECT_EQ (store->getPresetName (7), "Brass    Z     ~");
}

//==============================================================================
TEST_F (SettingsStoreTest, ABankFileReplacesThePresetsUpgraded)
{
    auto bank = rawFactoryBank (1);
    // A version 3 record with a broken checksum is taken as it is and shows as " ".
    auto* broken = bank.data() + recordSize * 5;
    // Rewriting the version without restamping is what breaks this record's checksum.
    writeUint32 (PatchLayout::versionOffset, broken, 3);
    writeBankFile (bank);

    auto store = makeStore();
    // A readable bank file of the right size gives no dialog and no backup, and the file on disk
    // is not rewritten with the upgrade.
    EXPECT_TRUE (dialogs.shown.empty());
    EXPECT_FALSE (folder.getChildFile ("presetPatches.bpatch.bak").exists());
    EXPECT_EQ (fileBytes (bankFile), bank);

    auto expected = upgradedFactoryBank (1);
    std::memcpy (expected.data() + recordSize * 5, broken, recordSize);
    // Every valid record is upgraded as factory bank 1 would be, and the broken record is kept
    // byte for byte.
    EXPECT_EQ (storedBank (*store), expected);
    EXPECT_EQ (workingBank (*store), expected);
    EXPECT_EQ (store->getPresetName (0), "F2 Init 01      ");
    EXPECT_EQ (store->getPresetName (5), " ");
    EXPECT_EQ (Bytes (store->getActiveSnapshot(), store->getActiveSnapshot() + recordSize), recordOf (expected, 0));
    EXPECT_TRUE (store->pollChanged());
}

TEST_F (SettingsStoreTest, ABankFileOfTheWrongSizeShowsOneBoxAndIsKeptAsBackup)
{
    const auto backupFile = folder.getChildFile ("presetPatches.bpatch.bak");
    // One byte short, one byte long, empty, and a single record: every wrong size gets the same
    // single warning and falls back to factory bank 0.
    for (size_t size : { (size_t) bankSize - 1, (size_t) bankSize + 1, (size_t) 0, (size_t) recordSize })
    {
        SCOPED_TRACE (size);
        dialogs.shown.clear();
        ASSERT_TRUE (backupFile.replaceWithText ("an older backup"));
        auto bytes = rawFactoryBank (3);
        // Growing pads with zeros.
        bytes.resize (size, 0);
        writeBankFile (bytes);

        auto store = makeStore();
        ASSERT_EQ (dialogs.shown.size(), 1u);
        EXPECT_EQ (dialogs.shown[0].kind, "warning");
        EXPECT_EQ (dialogs.shown[0].title, "Error");
        EXPECT_EQ (dialogs.shown[0].message, "Patch bank file size error");
        EXPECT_EQ (storedBank (*store), upgradedFactoryBank (0));
        EXPECT_EQ (workingBank (*store), upgradedFactoryBank (0));
        EXPECT_EQ (store->getBankBackupFile(), backupFile);
        // The rejected bytes replace the older backup, and the bank file itself has been moved
        // away.
        EXPECT_EQ (fileBytes (backupFile), bytes);
        EXPECT_FALSE (bankFile.exists());

        // The first "store" writes a bank of its own; the backup stays as it is.
        store->storePreset (0);
        ASSERT_TRUE (store->savePresetBank());
        EXPECT_EQ (fileBytes (bankFile), storedBank (*store));
        EXPECT_EQ (fileBytes (backupFile), bytes);
        EXPECT_EQ (dialogs.shown.size(), 1u);
    }
}

TEST_F (SettingsStoreTest, AnUnreadableBankFileThatCannotBeMovedAsideIsNeverOverwritten)
{
    // A folder with something in it stands where the backup would go.
    const auto backupInTheWay = folder.getChildFile ("presetPatches.bpatch.bak");
    ASSERT_TRUE (backupInTheWay.getChildFile ("keep").create().wasOk());
    auto bytes = rawFactoryBank (2);
    bytes.pop_back();
    writeBankFile (bytes);

    auto store = makeStore();
    ASSERT_EQ (dialogs.shown.size(), 1u);
    EXPECT_EQ (dialogs.shown[0].message, "Patch bank file size error");
    EXPECT_EQ (fileBytes (bankFile), bytes);

    store->storePreset (0);
    // Saving fails with an open error instead of writing over the bytes that could not be moved
    // aside.
    EXPECT_FALSE (store->savePresetBank());
    ASSERT_EQ (dialogs.shown.size(), 2u);
    EXPECT_EQ (dialogs.shown[1].title, "Error");
    EXPECT_EQ (dialogs.shown[1].message, "Problem opening file");
    EXPECT_EQ (fileBytes (bankFile), bytes);

    // Once the way is clear, the next save moves it aside before it writes.
    ASSERT_TRUE (backupInTheWay.deleteRecursively());
    ASSERT_TRUE (store->savePresetBank());
    EXPECT_EQ (fileBytes (backupInTheWay), bytes);
    EXPECT_EQ (fileBytes (bankFile), storedBank (*store));
    EXPECT_EQ (dialogs.shown.size(), 2u);
}

// A folder at the bank path gives no dialog and no backup; the store keeps factory bank 0, and
// loadPresetBank returns false.
TEST_F (SettingsStoreTest, AFolderInPlaceOfTheBankFileIsIgnored)
{
    ASSERT_TRUE (bankFile.createDirectory());
    auto store = makeStore();
    EXPECT_TRUE (dialogs.shown.empty());
    EXPECT_EQ (storedBank (*store), upgradedFactoryBank (0));
    EXPECT_FALSE (store->loadPresetBank());
}

TEST_F (SettingsStoreTest, SaveWritesExactlyTheStoredCopiesInOrder)
{
    // Removing the folder shows that savePresetBank creates it.
    folder.deleteRecursively(); // the save makes the folder when there is none
    auto store = makeStore();
    for (int i : { 0, 17, 49 })
    {
        store->selectPreset (i);
        const juce::ScopedLock sl (store->getPresetLock());
        // Each edit is made while preset i is active, giving three presets with distinct working
        // copies.
        editRecord (store->getActiveWorking(), (uint8_t) (i + 1));
    }
    store->storePreset (17);
    store->storePreset (49);
    // Preset 0 is edited but not stored: the file holds its stored copy.
    ASSERT_TRUE (store->savePresetBank());

    const auto written = fileBytes (bankFile);
    EXPECT_EQ (written.size(), (size_t) bankSize);
    EXPECT_EQ (written, storedBank (*store));
    EXPECT_EQ (recordOf (written, 0), recordOf (upgradedFactoryBank (0), 0));
    EXPECT_NE (recordOf (written, 17), recordOf (upgradedFactoryBank (0), 17));
    EXPECT_TRUE (dialogs.shown.empty());
    // Exactly one file, and with hidden files counted too, so no file is left over from the write.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, "*"), 1);
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles, "*"), 1); // no temporary file left

    store->storePreset (0);
    ASSERT_TRUE (store->savePresetBank());
    const auto again = storedBank (*store);
    EXPECT_EQ (fileBytes (bankFile), again);

    // The first store is destroyed before a new one reads the saved file.
    store.reset();
    auto reloaded = makeStore();
    EXPECT_EQ (storedBank (*reloaded), again);
}

TEST_F (SettingsStoreTest, AFailedWriteKeepsThePreviousFileByteForByte)
{
    auto store = makeStore();
    // A first save gives a file on disk to compare against after the failed one.
    ASSERT_TRUE (store->savePresetBank());
    const auto previous = fileBytes (bankFile);
    {
        const juce::ScopedLock sl (store->getPresetLock());
        editRecord (store->getActiveWorking(), 42);
    }
    store->storePreset (0);

    // Files may not grow past 100000 bytes: the new bank cannot be written whole, even by root.
    bool saved = true;
    {
        // The limit ends with this scope, so the save at the end runs without it.
        const ScopedFileSizeLimit limit (100000);
        ASSERT_TRUE (limit.isApplied());
        saved = store->savePresetBank();
    }

    EXPECT_FALSE (saved);
    ASSERT_EQ (dialogs.shown.size(), 1u);
    EXPECT_EQ (dialogs.shown[0].title, "Error");
    EXPECT_EQ (dialogs.shown[0].message, "Problem writing file");
    EXPECT_EQ (fileBytes (bankFile), previous);
    // Still one file: the failed save leaves no partial file behind.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles, "*"), 1);

    ASSERT_TRUE (store->savePresetBank());
    EXPECT_EQ (fileBytes (bankFile), storedBank (*store));
}

TEST_F (SettingsStoreTest, AFolderThatCannotBeMadeGivesTheOpenError)
{
    // A plain file where the folder should be: nothing can be created below it, not even by root.
    const auto blocker = root.getChildFile ("blocker");
    ASSERT_TRUE (blocker.replaceWithText ("x"));
    // Built directly so the folder passed in lies below a plain file.
    SettingsStore store (dialogs, blocker.getChildFile ("DuvraEdit"));

    EXPECT_FALSE (store.savePresetBank());
    ASSERT_EQ (dialogs.shown.size(), 1u);
    EXPECT_EQ (dialogs.shown[0].title, "Error");
    EXPECT_EQ (dialogs.shown[0].message, "Problem opening file");
    // The plain file that stands in the way must survive the failed save.
    EXPECT_TRUE (blocker.existsAsFile());
}

//==============================================================================
TEST_F (SettingsStoreTest, TheWorkerAndTheMessageThreadNeverSeeAHalfWrittenRecord)
{
    auto store = makeStore();
    std::atomic<bool> torn{ false };
    constexpr int rounds = 2000;

    // Under the lock, the worker edits the active working copy, updates the modified state,
    // renames every 7 rounds, and switches among presets 0 to 2 every 50 rounds. Meanwhile the
    // main thread polls, copies, reads names, stores and restores the same three presets.
    std::thread worker (
        [&]
        {
            const uint8_t name[16] = { 'W', 'o', 'r', 'k', 'e', 'r', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ' };
            for (int i = 0; i < rounds; ++i)
            {
                {
                    const juce::ScopedLock sl (store->getPresetLock());
                    editRecord (store->getActiveWorking(), (uint8_t) i);
                }
                store->updatePresetModified();
                if (i % 7 == 0)
                    store->renameActivePreset (name);
                if (i % 50 == 0)
                    store->selectPreset ((i / 50) % 3);
            }
        });

    Bytes record ((size_t) recordSize);
    for (int i = 0; i < rounds; ++i)
    {
        const int index = i % 3;
        store->pollChanged();
        store->copyWorkingPreset (index, record.data());
        // Every record the worker writes is restamped and valid, so an invalid copy can only be
        // one read while half written.
        if (! isValidPatchRecord (record.data()))
            torn = true;
        // The result is ignored; the call is here only to run alongside the worker's writes.
        store->isPresetEdited (index);
        // A name of " " is what an invalid record shows, as the bank-file test sets out, so seeing
        // it here also counts as a torn record.
        if (store->getPresetName (index) == " ")
            torn = true;
        if (i % 10 == 0)
            store->storePreset (index);
        if (i % 13 == 0)
            store->restorePreset (index);
    }
    worker.join();
    EXPECT_FALSE (torn.load());
}
