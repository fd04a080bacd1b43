#include "FactoryBanks.h"
#include "FuzzDefaults.h"
#include "SettingsStore.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

// Whatever lies in the settings file and the bank file, the store reads them: settings read as values or
// defaults, an unreadable settings file is kept aside byte for byte, and the presets are either the whole
// bank file upgraded or left as they were, with one box for a bank file of the wrong size. The first input
// byte says how the rest makes the bank file: odd, repeated to exactly one bank; even, as it is. The rest
// as it is is the settings file.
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

using Bytes = std::vector<uint8_t>;

// Plain stdio: the framework's file writes sync to disk.
void writeFile (const std::filesystem::path& path, const uint8_t* bytes, size_t length)
{
    if (auto* f = std::fopen (path.c_str(), "wb"))
    {
        std::fwrite (bytes, 1, length, f);
        std::fclose (f);
    }
}

Bytes readFile (const std::filesystem::path& path)
{
    Bytes bytes;
    if (auto* f = std::fopen (path.c_str(), "rb"))
    {
        uint8_t buffer[4096];
        for (size_t n; (n = std::fread (buffer, 1, sizeof (buffer), f)) > 0;)
            bytes.insert (bytes.end(), buffer, buffer + n);
        std::fclose (f);
    }
    return bytes;
}

// In memory where the system has it: the store writes its settings through the framework, which syncs.
std::filesystem::path makeFolder()
{
    std::error_code error;
    const std::filesystem::path shm ("/dev/shm");
    const auto base = std::filesystem::is_directory (shm, error) ? shm : std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 1000; ++attempt)
    {
        auto folder = base / ("duvra-fuzz-store-" + std::to_string (std::rand()));
        if (std::filesystem::create_directory (folder, error))
            return folder;
    }
    std::fprintf (stderr, "no folder for the store's files in %s\n", base.c_str());
    std::abort();
}

/** One store for the whole run; each input replaces its files and has them read again. */
struct Target
{
    std::filesystem::path folder = makeFolder();
    SilentDialogs dialogs;
    SettingsStore store{ dialogs, juce::File (folder.string()) };
    Bytes presets = storedPresets(); // what the store holds, as far as the inputs so far say
    Bytes bank, stored;              // the bank file and the store's presets, reused by every input

    Target()
    {
        // Removed before the framework's statics go; a run that crashes leaves it for the system.
        static const auto folderToRemove = folder;
        std::atexit (
            []
            {
                std::error_code ignored;
                std::filesystem::remove_all (folderToRemove, ignored);
            });
    }

    Bytes storedPresets() const
    {
        Bytes copies ((size_t) BankLayout::patchBankSize);
        copyStoredPresets (copies);
        return copies;
    }

    void copyStoredPresets (Bytes& copies) const
    {
        copies.resize ((size_t) BankLayout::patchBankSize);
        for (int i = 0; i < BankLayout::patchesPerBank; ++i)
            store.copyStoredPreset (i, copies.data() + (size_t) PatchLayout::recordSize * (size_t) i);
    }
};
} // namespace

extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv)
{
    FuzzDefaults::putDefaultMaxLength (argc, argv, FuzzDefaults::settingsMaxLength);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // Never destroyed: at exit the framework's own statics may already be gone.
    static Target& target = *new Target();
    if (size == 0)
        return 0;

    constexpr size_t bankSize = BankLayout::patchBankSize;
    const bool wholeBank = (data[0] & 1) != 0;
    const uint8_t* body = data + 1;
    const size_t bodySize = size - 1;

    auto& bank = target.bank;
    if (wholeBank && bodySize > 0)
    {
        bank.resize (bankSize);
        std::memcpy (bank.data(), body, std::min (bodySize, bankSize));
        for (size_t filled = std::min (bodySize, bankSize); filled < bankSize; filled *= 2)
            std::memcpy (bank.data() + filled, bank.data(), std::min (filled, bankSize - filled));
    }
    else
    {
        bank.assign (body, body + bodySize);
    }

    const auto settingsFile = target.folder / "DuvraEdit.settings";
    const auto backupFile = target.folder / "DuvraEdit.settings.bak";
    writeFile (settingsFile, body, bodySize);
    writeFile (target.folder / "presetPatches.bpatch", bank.data(), bank.size());
    std::error_code ignored;
    std::filesystem::remove (backupFile, ignored);

    auto& store = target.store;
    store.loadSettings();
    for (int i = 0; i < numSettings; ++i)
    {
        (void) store.getBoolSetting (static_cast<SettingId> (i));
        (void) store.getIntSetting (static_cast<SettingId> (i));
        (void) store.getStringSetting (static_cast<SettingId> (i));
    }

    // A settings file set aside is the input's byte for byte; one read as it is stays where it was.
    if (std::filesystem::exists (backupFile, ignored))
    {
        if (readFile (backupFile) != Bytes (body, body + bodySize))
            __builtin_trap();
    }
    else if (readFile (settingsFile) != Bytes (body, body + bodySize))
    {
        __builtin_trap();
    }

    target.dialogs.warnings = 0;
    const bool loaded = store.loadPresetBank();
    if (bank.size() == bankSize)
    {
        if (! loaded)
            __builtin_trap();
        // A record like the one before it is upgraded like it: a bank of one record repeated costs one
        // upgrade here, not fifty.
        constexpr auto recordSize = (size_t) PatchLayout::recordSize;
        target.presets = bank;
        for (size_t i = 0; i < (size_t) BankLayout::patchesPerBank; ++i)
        {
            auto* record = target.presets.data() + recordSize * i;
            if (i > 0 &&
                std::memcmp (bank.data() + recordSize * i, bank.data() + recordSize * (i - 1), recordSize) == 0)
                std::memcpy (record, record - recordSize, recordSize);
            else
                upgradePatchRecord (record);
        }
    }
    else if (loaded || target.dialogs.warnings != 1)
    {
        __builtin_trap(); // a bank of the wrong size is refused and reported once
    }

    target.copyStoredPresets (target.stored);
    if (target.stored != target.presets)
        __builtin_trap();
    (void) store.getPresetName (data[0] % BankLayout::patchesPerBank);
    return 0;
}
