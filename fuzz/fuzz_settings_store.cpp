#include "FactoryBanks.h"
#include "SettingsStore.h"

#include <cstdio>
#include <cstring>
#include <vector>

// Whatever lies in the settings file and the bank file, the store starts: settings read as values or
// defaults, and the presets are either the whole bank file upgraded or the default bank untouched.
namespace
{
struct SilentDialogs : public UserDialogs
{
    int warnings = 0;
    void showWarning (const juce::String&, const juce::String&, const juce::String&) override { ++warnings; }
    bool askOkCancel (const juce::String&, const juce::String&, const juce::String&, const juce::String&) override
    {
        return false;
    }
    juce::File chooseFileToOpen (const FileRequest&) override { return {}; }
    juce::File chooseFileToSave (const FileRequest&) override { return {}; }
};

// Plain stdio: the framework's file writes sync to disk, which would make every run take milliseconds.
void writeFile (const juce::File& file, const uint8_t* bytes, size_t length)
{
    if (auto* f = std::fopen (file.getFullPathName().toRawUTF8(), "wb"))
    {
        std::fwrite (bytes, 1, length, f);
        std::fclose (f);
    }
}

const juce::File& folder()
{
    static const juce::File f = []
    {
        auto dir = juce::File::createTempFile ("duvra-fuzz-store");
        dir.createDirectory();
        return dir;
    }();
    return f;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    constexpr size_t bankSize = BankLayout::patchBankSize;
    const bool wholeBank = (data[0] & 1) != 0;
    const uint8_t* body = data + 1;
    const size_t bodySize = size - 1;

    // Odd first byte: the rest, repeated to exactly one bank; even: the rest as it is.
    std::vector<uint8_t> bank;
    if (wholeBank && bodySize > 0)
        for (size_t i = 0; i < bankSize; ++i)
            bank.push_back (body[i % bodySize]);
    else
        bank.assign (body, body + bodySize);

    const auto settingsFile = folder().getChildFile ("DuvraEdit.settings");
    const auto bankFile = folder().getChildFile ("presetPatches.bpatch");
    writeFile (settingsFile, body, bodySize);
    writeFile (bankFile, bank.data(), bank.size());

    SilentDialogs dialogs;
    SettingsStore store (dialogs, folder());
    for (int i = 0; i < numSettings; ++i)
    {
        (void) store.getBoolSetting (static_cast<SettingId> (i));
        (void) store.getIntSetting (static_cast<SettingId> (i));
        (void) store.getStringSetting (static_cast<SettingId> (i));
    }

    std::vector<uint8_t> expected (bankSize);
    if (bank.size() == bankSize)
    {
        std::memcpy (expected.data(), bank.data(), bankSize);
        for (int i = 0; i < BankLayout::patchesPerBank; ++i)
            upgradePatchRecord (expected.data() + PatchLayout::recordSize * i);
    }
    else
    {
        FactoryBanks::copyUpgradedBank (0, expected.data());
        if (dialogs.warnings != 1)
            __builtin_trap(); // a bank of the wrong size is reported once
    }

    std::vector<uint8_t> record (PatchLayout::recordSize);
    for (int i = 0; i < BankLayout::patchesPerBank; ++i)
    {
        store.copyStoredPreset (i, record.data());
        if (std::memcmp (record.data(), expected.data() + PatchLayout::recordSize * i, record.size()) != 0)
            __builtin_trap();
        (void) store.getPresetName (i);
    }
    return 0;
}
