#include "FactoryBanks.h"
#include "FuzzDefaults.h"
#include "SettingId.h"
#include "SynthDataLayout.h"

#include "../tests/support/PatternedBytes.h"
#include "../tests/support/SynthSysExFramer.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

// Writes the seed inputs of the fuzz targets that read replies and files into FOLDER/<target>/: replies
// framed by the test framer as the synthesizer frames them, and settings and bank files as the program
// writes them. Without them the fuzzers spend their time finding the frame's header byte by byte.
// Usage: duvra_make_fuzz_seeds FOLDER
namespace
{
using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

bool writeSeed (const fs::path& folder, const std::string& name, const Bytes& bytes)
{
    std::error_code error;
    fs::create_directories (folder, error);
    auto* f = std::fopen ((folder / name).c_str(), "wb");
    if (f == nullptr)
        return false;
    const bool written = std::fwrite (bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose (f) == 0 && written;
}

Bytes joined (std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const auto& part : parts)
        all.insert (all.end(), part.begin(), part.end());
    return all;
}

Bytes validPatch()
{
    Bytes bank ((size_t) BankLayout::patchBankSize);
    FactoryBanks::copyUpgradedBank (0, bank.data());
    return Bytes (bank.begin() + PatchLayout::recordSize, bank.begin() + 2 * PatchLayout::recordSize);
}

Bytes statusData()
{
    Bytes status (SynthDataLayout::statusSize);
    const auto patch = validPatch();
    writeUint32 (SynthDataLayout::statusPatchChecksumOffset, status.data(), readUint32 (4, patch.data()));
    writeUint32 (SynthDataLayout::statusFirmwareVersionOffset, status.data(), 0x00010209);
    return status;
}

// Runs of 16 pixels of each of the seven run codes, 4096 pixels in all.
Bytes compressedScreen()
{
    Bytes screen (256);
    for (size_t i = 0; i < screen.size(); ++i)
        screen[i] = (uint8_t) (0xF8 + i % 7);
    return screen;
}

Bytes text (const std::string& s)
{
    return Bytes (s.begin(), s.end());
}

// A settings file as the framework writes it, every key with a value other than its default.
Bytes settingsFile()
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n";
    const char* values[] = { "0", "1", "2", "1024", "700", "ff204060", "1", "/home/user/patches", "0", "1",
                             "5", "0", "1", "1",    "7",   "1",        "9" };
    for (size_t i = 0; i < (size_t) numSettings; ++i)
        xml += std::string ("  <VALUE name=\"") + settingDefinitions[i].key + "\" val=\"" + values[i] + "\"/>\n";
    xml += "</PROPERTIES>\n";
    return text (xml);
}

bool writeReplySeeds (const fs::path& root)
{
    const auto folder = root / "fuzz_reply_collection";
    const auto status = SynthSysExFramer (62).frameReply (statusData());
    const auto patch = SynthSysExFramer (50).frameReply (validPatch());
    const Bytes foreign{ 0xF0, 0x00, 0x20, 0x33, 0x06, 0x00, 0x00, 50, 'H', 0, 0, 0, 0x01, 0xF7 };

    bool ok = writeSeed (folder, "status", status);
    ok = writeSeed (folder, "info", SynthSysExFramer (42).frameReply (patternedData (256, 1))) && ok;
    ok = writeSeed (folder, "setup", SynthSysExFramer (45).frameReply (patternedData (256, 2))) && ok;
    ok = writeSeed (folder, "screenshot", SynthSysExFramer (43).frameReply (compressedScreen())) && ok;
    ok = writeSeed (folder, "patch", patch) && ok;
    ok = writeSeed (folder, "status-behind-status", joined ({ status, status })) && ok;
    ok = writeSeed (folder, "foreign-message-in-a-patch",
                    joined ({ Bytes (patch.begin(), patch.begin() + 87 * 3), foreign, status })) &&
         ok;
    return ok;
}

// fuzz_reply_decode: a selector byte, then a stream as it arrives (selector below 0x80, which also names the
// command checked directly and, in bits 4..6, the tab) or the data of a reply that the target frames itself
// (bit 7 set; bits 4..6 the tab, bits 0..3 the reply's place in FuzzDefaults::replyCommands).
bool writeDecodeSeeds (const fs::path& root)
{
    const auto folder = root / "fuzz_reply_decode";
    enum Tab : uint8_t
    {
        editPatch = 0,
        settings = 2,
        librarian = 3,
        firmware = 4
    };
    const auto framed = [] (Tab tab, uint8_t command, const Bytes& data)
    {
        const auto place = FuzzDefaults::placeOfReplyCommand (command);
        return joined ({ Bytes{ (uint8_t) (0x80 | (tab << 4) | place) }, data });
    };
    const auto asArriving = [] (uint8_t command, const Bytes& data) {
        return joined ({ Bytes{ command }, SynthSysExFramer (command).frameReply (data) });
    };

    bool ok = writeSeed (folder, "patch-on-edit-patch", framed (editPatch, 50, validPatch()));
    ok = writeSeed (folder, "patch-on-librarian", framed (librarian, 50, validPatch())) && ok;
    ok = writeSeed (folder, "status", framed (firmware, 62, statusData())) && ok;
    ok = writeSeed (folder, "info", framed (firmware, 42, patternedData (256, 3))) && ok;
    ok = writeSeed (folder, "setup", framed (librarian, 45, patternedData (256, 4))) && ok;
    ok = writeSeed (folder, "pattern", framed (librarian, 55, patternedData (2048, 5))) && ok;
    ok = writeSeed (folder, "raw-screenshot", framed (editPatch, 40, patternedData (4096, 6))) && ok;
    ok = writeSeed (folder, "compressed-screenshot", framed (editPatch, 43, compressedScreen())) && ok;
    ok = writeSeed (folder, "status-as-arriving", asArriving (62, statusData())) && ok;
    ok = writeSeed (folder, "patch-as-arriving", asArriving (50, validPatch())) && ok;
    ok = writeSeed (folder, "info-as-arriving", asArriving (42, patternedData (256, 7))) && ok;
    return ok;
}

// fuzz_settings_store: a selector byte (odd: the rest repeated to a whole bank file; even: the rest as it
// is), then the settings file, which is the bank file too.
bool writeSettingsSeeds (const fs::path& root)
{
    const auto folder = root / "fuzz_settings_store";
    auto oldPatch = Bytes (FactoryBanks::getBankData (0), FactoryBanks::getBankData (0) + PatchLayout::recordSize);

    bool ok = writeSeed (folder, "settings", joined ({ Bytes{ 0 }, settingsFile() }));
    ok = writeSeed (folder, "bank-of-one-current-patch", joined ({ Bytes{ 1 }, validPatch() })) && ok;
    ok = writeSeed (folder, "bank-of-one-old-patch", joined ({ Bytes{ 1 }, oldPatch })) && ok;
    ok =
        writeSeed (folder, "settings-cut-off", joined ({ Bytes{ 0 }, text ("<?xml version=\"1.0\"?><PROPERTIES>") })) &&
        ok;
    return ok;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }

    const fs::path root (argv[1]);
    if (! (writeReplySeeds (root) && writeDecodeSeeds (root) && writeSettingsSeeds (root)))
    {
        std::fprintf (stderr, "could not write the seeds into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
