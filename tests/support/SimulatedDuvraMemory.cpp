/*
 * Holds and changes the simulated synthesizer's state: banks, flash and display are built from
 * patterned or factory content, banks and flash only on first use. answer looks up a request's
 * command in requestAnswers, which gives the reply command and the memory it is read from. take
 * sends transfers, firmware images and program changes to their handlers. Each handler checks what
 * it received, then writes it or marks a problem. takeTransfer uses transferTargets to find where
 * a transfer lands and the length it must have. compressScreenImage is the encoder for command 43
 * replies, and answer calls it anew for each screenshot request.
 */
#include "SimulatedDuvraMemory.h"

#include "FactoryBanks.h"
#include "PatternedBytes.h"

#include <algorithm>
#include <cstring>

namespace
{
using Bytes = SimulatedDuvraMemory::Bytes;
using Kind = ReceivedMessage::Kind;

namespace InfoLayout
{
// Byte offsets into the 256-byte block built by buildInfoBlock; the 16-bit fields format and
// boardVersion are written low byte first.
constexpr int systemIdOffset = 0; // three words
constexpr int powerCyclesOffset = 12;
constexpr int markerOffset = 120;
constexpr uint32_t marker = 0x39FA790B;
constexpr int formatOffset = 124;
constexpr int firmwareVersionOffset = 128;
constexpr int buildDateOffset = 132;
constexpr int boardVersionOffset = 144;
constexpr int patchNameOffset = 146;

constexpr uint32_t systemId[3] = { 0x0044A0B1, 0x2A, 0x3 };
constexpr uint32_t powerCycles = 42;
constexpr uint16_t format = 2; // the active patch name is present
// Copied without its terminating zero, so it fills bytes 132..142; byte 143 stays 0 and the board
// version starts at 144.
constexpr char buildDate[] = "Mar 14 2024";
constexpr uint16_t boardVersion = 0x0102;
} // namespace InfoLayout

namespace StatusLayout
{
// Offsets into the 16-byte status block; bytes 1..3 and 12..15 stay zero.
constexpr int flagsOffset = 0;
constexpr int patchChecksumOffset = 4;
constexpr int firmwareVersionOffset = 8;
} // namespace StatusLayout

// takeFirmware therefore needs an image of at least 12 bytes.
constexpr size_t imageVersionOffset = 10; // of a firmware image: 16 bits, little-endian

// What each request is answered with.
enum class Source
{
    // Both tables use this. status, info and screen appear only as answers and never as transfer
    // targets.
    status,
    info,
    setup,
    screen,
    bulkMemory,
    currentPatch,
    patchBank,
    currentPattern,
    patternBank,
    currentSequence,
    sequenceBank
};

struct RequestAnswer
{
    SysExCommand request;
    SysExCommand reply;
    Source source;
};

// answer takes the first entry whose request matches the received command; a command not listed
// gets no answer. bulkData is both the request and its reply.
constexpr RequestAnswer requestAnswers[] = {
    { SysExCommand::statusRequest, SysExCommand::statusReply, Source::status },
    { SysExCommand::infoRequest, SysExCommand::infoReply, Source::info },
    { SysExCommand::setupRequest, SysExCommand::setupData, Source::setup },
    { SysExCommand::screenshotRequest, SysExCommand::screenshotCompressed, Source::screen }, // or raw, when set so
    { SysExCommand::bulkData, SysExCommand::bulkData, Source::bulkMemory },
    { SysExCommand::patchRequest, SysExCommand::patchData, Source::currentPatch },
    { SysExCommand::patchBankRequest, SysExCommand::patchBankData, Source::patchBank },
    { SysExCommand::patternRequest, SysExCommand::patternData, Source::currentPattern },
    { SysExCommand::patternBankRequest, SysExCommand::patternBankData, Source::patternBank },
    { SysExCommand::sequenceRequest, SysExCommand::sequenceData, Source::currentSequence },
    { SysExCommand::sequenceBankRequest, SysExCommand::sequenceBankData, Source::sequenceBank },
};

// Where each transfer of the program lands, and the length it must have.
struct TransferTarget
{
    SysExCommand command;
    Source target;
    size_t size; // 0: given by the arguments
};

// A size of 0 marks bulkWrite, whose length is its third argument times bulkBlockSize: an argument
// of 2 means 8192 bytes.
constexpr TransferTarget transferTargets[] = {
    { SysExCommand::setupData, Source::setup, SimulatedDuvraMemory::setupSize },
    { SysExCommand::patchData, Source::currentPatch, PatchLayout::recordSize },
    { SysExCommand::patchBankData, Source::patchBank, BankLayout::patchBankSize },
    { SysExCommand::patternData, Source::currentPattern, PatternLayout::recordSize },
    { SysExCommand::patternBankData, Source::patternBank, BankLayout::patternBankSize },
    { SysExCommand::sequenceData, Source::currentSequence, SequenceLayout::recordSize },
    { SysExCommand::sequenceBankData, Source::sequenceBank, BankLayout::sequenceBankSize },
    { SysExCommand::bulkWrite, Source::bulkMemory, 0 },
};

// Single items must be addressed to currentItemPlace; bank transfers use that same first argument
// as the bank number.
bool isSingleItem (Source source) noexcept
{
    return source == Source::currentPatch || source == Source::currentPattern || source == Source::currentSequence;
}

// The values a code nibble 0..6 stands for; any other byte goes as a literal (code 7).
constexpr uint8_t screenCodeValues[7] = { 0x00, 0xFF, 0x0F, 0xF0, 0x10, 0x01, 0x11 };
// Also the index std::find gives for a value missing from screenCodeValues, which is how
// compressScreenImage detects a literal.
constexpr uint8_t screenLiteralCode = 7;
// Set in a code nibble when a count nibble, run - 1, follows it.
constexpr uint8_t screenRepeatBit = 0x08;
// A count nibble holds run - 1 in 0..15, so no run can be longer than 16.
constexpr int longestScreenRun = 16;

// Each record is seeded with seedBase + bank * records + i, so no two records of any bank repeat a
// seed. Then come the tag at byte 0, the name (bank 0, record 0 is "Pattern 1.1") and last the
// checksum, so that the checksum covers the filled bytes and the name.
Bytes makeBank (int bank, int records, size_t recordSize, uint32_t tag, const char* kindName, uint32_t seedBase)
{
    Bytes data (recordSize * (size_t) records);
    for (int i = 0; i < records; ++i)
    {
        auto* record = data.data() + recordSize * (size_t) i;
        fillPatterned (record, recordSize, seedBase + (uint32_t) (bank * records + i));
        writeUint32 (0, record, tag);
        setRecordName (juce::String (kindName) + " " + juce::String (bank + 1) + "." + juce::String (i + 1), record);
        putChecksum (checksumSwappedWords (record + PatchLayout::nameOffset, recordSize - PatchLayout::nameOffset),
                     record);
    }
    return data;
}

/** A frame, a few rows of varied bytes and blank space: runs of every length and literals. */
Bytes makeInitialScreen()
{
    // 64 rows of 64 bytes. The top and bottom rows are 0xFF, the left column 0x0F and the right
    // column 0xF0. Rows 20..27 at columns 4..59 get mixed values, so the encoder has to emit
    // literals.
    constexpr int bytesPerRow = 64, rows = 64;
    Bytes image ((size_t) ScreenImage::imageSize, 0x00);
    for (int x = 0; x < bytesPerRow; ++x)
        image[(size_t) x] = image[(size_t) ((rows - 1) * bytesPerRow + x)] = 0xFF;
    for (int y = 1; y < rows - 1; ++y)
    {
        image[(size_t) (y * bytesPerRow)] = 0x0F;
        image[(size_t) (y * bytesPerRow + bytesPerRow - 1)] = 0xF0;
    }
    for (int y = 20; y < 28; ++y)
        for (int x = 4; x < 60; ++x)
            image[(size_t) (y * bytesPerRow + x)] = (uint8_t) ((x * 37 + y * 11) & 0xFF);
    return image;
}

// Returns a copy, so later writes to the bank leave a current item taken from it unchanged.
Bytes recordAt (const Bytes& bank, int index, size_t recordSize)
{
    return Bytes (bank.begin() + (long) (recordSize * (size_t) index),
                  bank.begin() + (long) (recordSize * (size_t) (index + 1)));
}
} // namespace

//==============================================================================
SimulatedDuvraMemory::SimulatedDuvraMemory()
{
    // The current items start as copies of record 0 of bank 0, and reading them creates bank 0 of
    // each kind. The setup seed 3000 differs from the seeds of banks (1000, 2000) and bulk (4000).
    currentPatch = recordAt (patchBank (0), 0, PatchLayout::recordSize);
    currentPattern = recordAt (patternBank (0), 0, PatternLayout::recordSize);
    currentSequence = recordAt (sequenceBank (0), 0, SequenceLayout::recordSize);
    setup.resize ((size_t) setupSize);
    fillPatterned (setup.data(), setup.size(), 3000);
    screen = makeInitialScreen();
}

Bytes& SimulatedDuvraMemory::patchBank (int bank)
{
    // operator[] adds an empty entry for any bank number asked for; this fills it once from
    // factory bank (bank mod numBanks), so bank 7 holds factory bank 7 mod numBanks until it is
    // written.
    auto& data = patchBanks[bank];
    if (data.empty())
    {
        data.resize ((size_t) BankLayout::patchBankSize);
        FactoryBanks::copyUpgradedBank (bank % FactoryBanks::numBanks, data.data());
    }
    return data;
}

Bytes& SimulatedDuvraMemory::patternBank (int bank)
{
    auto& data = patternBanks[bank];
    if (data.empty())
        data = makeBank (bank, BankLayout::patternsPerBank, PatternLayout::recordSize, PatternLayout::tag, "Pattern",
                         1000);
    return data;
}

Bytes& SimulatedDuvraMemory::sequenceBank (int bank)
{
    auto& data = sequenceBanks[bank];
    if (data.empty())
        data = makeBank (bank, BankLayout::sequencesPerBank, SequenceLayout::recordSize, SequenceLayout::tag,
                         "Sequence", 2000);
    return data;
}

Bytes& SimulatedDuvraMemory::bulkMemory()
{
    // Made and filled on first use only; until then the member takes no memory.
    if (bulk.empty())
    {
        bulk.resize ((size_t) bulkMemorySize);
        fillPatterned (bulk.data(), bulk.size(), 4000);
    }
    return bulk;
}

//==============================================================================
Bytes SimulatedDuvraMemory::buildInfoBlock() const
{
    // A block set by setInfoBlock is returned as it is, even if the firmware version or current
    // patch has changed since.
    if (! infoBlock.empty())
        return infoBlock;

    using namespace InfoLayout;
    Bytes info ((size_t) infoSize, 0);
    for (int word = 0; word < 3; ++word)
        writeUint32 (systemIdOffset + 4 * word, info.data(), systemId[word]);
    writeUint32 (powerCyclesOffset, info.data(), powerCycles);
    writeUint32 (markerOffset, info.data(), marker);
    info[formatOffset] = (uint8_t) format;
    info[formatOffset + 1] = (uint8_t) (format >> 8);
    writeUint32 (firmwareVersionOffset, info.data(), firmwareVersion);
    std::memcpy (info.data() + buildDateOffset, buildDate, sizeof (buildDate) - 1);
    info[boardVersionOffset] = (uint8_t) boardVersion;
    info[boardVersionOffset + 1] = (uint8_t) (boardVersion >> 8);
    // Taken from the current patch each time, so the name follows program changes and patch
    // transfers.
    std::memcpy (info.data() + patchNameOffset, currentPatch.data() + PatchLayout::nameOffset, PatchLayout::nameLength);
    return info;
}

Bytes SimulatedDuvraMemory::buildStatusBlock() const
{
    Bytes status ((size_t) statusSize, 0);
    // answer stores the request's flags before calling this, so the reply carries the flags of
    // that very request.
    status[StatusLayout::flagsOffset] = statusFlags;
    // A local scratch buffer lets this method stay const, unlike applyParameterChange, which uses
    // crcScratch.
    uint8_t scratch[PatchLayout::checksummedBytes];
    writeUint32 (StatusLayout::patchChecksumOffset, status.data(), patchRecordChecksum (scratch, currentPatch.data()));
    writeUint32 (StatusLayout::firmwareVersionOffset, status.data(), firmwareVersion);
    return status;
}

// Each step takes a run of equal bytes, at most 16. A listed value alone is one nibble; in a
// longer run it is the code with the repeat bit plus a count nibble. An unlisted value is 0xF, the
// count, then its high and low nibbles. For example, 20 zero bytes give 8,F then 8,3, and a lone
// 0x37 gives F,0,3,7.
Bytes SimulatedDuvraMemory::compressScreenImage (const uint8_t* image)
{
    std::vector<uint8_t> nibbles;
    for (int i = 0; i < ScreenImage::imageSize;)
    {
        const uint8_t value = image[i];
        int run = 1;
        while (run < longestScreenRun && i + run < ScreenImage::imageSize && image[i + run] == value)
            ++run;

        const auto* found = std::find (std::begin (screenCodeValues), std::end (screenCodeValues), value);
        const auto code = (uint8_t) (found - std::begin (screenCodeValues));

        // A literal always carries its count nibble: the form without it is not one the decoder reads
        // unambiguously.
        if (code == screenLiteralCode)
            nibbles.insert (nibbles.end(), { (uint8_t) (screenLiteralCode | screenRepeatBit), (uint8_t) (run - 1),
                                             (uint8_t) (value >> 4), (uint8_t) (value & 0x0F) });
        else if (run == 1)
            nibbles.push_back (code);
        else
            nibbles.insert (nibbles.end(), { (uint8_t) (code | screenRepeatBit), (uint8_t) (run - 1) });
        i += run;
    }

    // Even nibbles go in the low half of a byte, odd ones in the high half: 8,F,8,3 packs to 0xF8,
    // 0x38. An odd count leaves the high half of the last byte zero.
    Bytes packed ((nibbles.size() + 1) / 2, 0);
    for (size_t n = 0; n < nibbles.size(); ++n)
        packed[n / 2] |= (uint8_t) (n % 2 == 0 ? nibbles[n] : nibbles[n] << 4);
    return packed;
}

//==============================================================================
std::optional<SimulatedDuvraMemory::Answer> SimulatedDuvraMemory::answer (const ReceivedMessage& request)
{
    const auto* entry = std::find_if (std::begin (requestAnswers), std::end (requestAnswers),
                                      [&] (const auto& a) { return (uint8_t) a.request == request.command; });
    if (entry == std::end (requestAnswers))
        return std::nullopt;

    Answer a;
    a.command = (uint8_t) entry->reply;
    // The same parameter byte is the bank number for bank requests and the flags for a status
    // request.
    const uint8_t bank = request.parameter;

    switch (entry->source)
    {
        case Source::status:
            statusFlags = request.parameter;
            a.data = buildStatusBlock();
            break;
        case Source::info:
            a.data = buildInfoBlock();
            break;
        case Source::setup:
            a.data = setup;
            break;
        case Source::screen:
            // With compression off, the reply switches to the raw command and carries the 4096
            // bytes uncompressed.
            if (! compressedScreenshots)
                a.command = (uint8_t) SysExCommand::screenshotRaw;
            a.data = compressedScreenshots ? compressScreenImage (screen.data()) : screen;
            break;
        case Source::bulkMemory:
            a.data = bulkMemory();
            break;
        case Source::currentPatch:
            // A current patch reply carries place 126 and the current program; pattern and
            // sequence replies carry 0 there.
            a.arguments = { currentItemPlace, (uint8_t) currentProgram, 0 };
            a.data = currentPatch;
            break;
        case Source::currentPattern:
            a.arguments = { currentItemPlace, 0, 0 };
            a.data = currentPattern;
            break;
        case Source::currentSequence:
            a.arguments = { currentItemPlace, 0, 0 };
            a.data = currentSequence;
            break;
        case Source::patchBank:
            // Asking for a bank that was never used creates it with its initial content.
            a.arguments = { bank, 0, 0 };
            a.data = patchBank (bank);
            break;
        case Source::patternBank:
            a.arguments = { bank, 0, 0 };
            a.data = patternBank (bank);
            break;
        case Source::sequenceBank:
            a.arguments = { bank, 0, 0 };
            a.data = sequenceBank (bank);
            break;
    }
    return a;
}

void SimulatedDuvraMemory::take (ReceivedMessage& message)
{
    // Any other kind is left alone: neither applied nor problem is touched.
    if (message.kind == Kind::transfer)
        takeTransfer (message);
    else if (message.kind == Kind::firmware)
        takeFirmware (message);
    else if (message.kind == Kind::programChange)
        takeProgramChange (message);
}

void SimulatedDuvraMemory::applyParameterChange (const ParameterChange& change)
{
    applyParameterChangeToRecord (currentPatch.data(), change, crcScratch);
}

void SimulatedDuvraMemory::takeTransfer (ReceivedMessage& transfer)
{
    // Checks run in order: known command, checksum, length, place, then the bulk range. The first
    // that fails sets problem and returns before anything is written.
    const auto* target = std::find_if (std::begin (transferTargets), std::end (transferTargets),
                                       [&] (const auto& t) { return (uint8_t) t.command == transfer.command; });
    if (target == std::end (transferTargets))
    {
        transfer.problem = "a transfer of an unknown command";
        return;
    }
    if (! transfer.checksumOk)
    {
        transfer.problem = "checksum mismatch";
        return;
    }

    const bool isBulk = target->target == Source::bulkMemory;
    const size_t expected = isBulk ? (size_t) transfer.arguments[2] * bulkBlockSize : target->size;
    if (transfer.data.size() != expected)
    {
        transfer.problem = juce::String ((int) transfer.data.size()) + " bytes where " + juce::String ((int) expected) +
                           " were expected";
        return;
    }

    const uint8_t place = transfer.arguments[0];
    if (isSingleItem (target->target) && place != currentItemPlace)
    {
        transfer.problem = "a single item for place " + juce::String ((int) place);
        return;
    }

    Bytes* destination = nullptr;
    size_t offset = 0;
    switch (target->target)
    {
        case Source::setup:
            destination = &setup;
            break;
        case Source::currentPatch:
            destination = &currentPatch;
            break;
        case Source::currentPattern:
            destination = &currentPattern;
            break;
        case Source::currentSequence:
            destination = &currentSequence;
            break;
        case Source::patchBank:
            // The length check has already made the data exactly one bank long, so the whole bank
            // is replaced; a bank never used is first built and then overwritten.
            destination = &patchBank (place);
            break;
        case Source::patternBank:
            destination = &patternBank (place);
            break;
        case Source::sequenceBank:
            destination = &sequenceBank (place);
            break;
        case Source::bulkMemory:
            // The first two arguments carry the first 4096-byte block in two 7-bit bytes.
            offset = ((size_t) transfer.arguments[0] * 128 + transfer.arguments[1]) * bulkBlockSize;
            if (offset + expected > (size_t) bulkMemorySize)
            {
                transfer.problem = "a bulk chunk beyond the memory";
                return;
            }
            destination = &bulkMemory();
            break;
        // These sources never appear in transferTargets, so this case cannot be reached; it
        // returns with applied left unset.
        case Source::status:
        case Source::info:
        case Source::screen:
            return;
    }

    std::copy (transfer.data.begin(), transfer.data.end(), destination->begin() + (long) offset);
    transfer.applied = true;
}

void SimulatedDuvraMemory::takeFirmware (ReceivedMessage& image)
{
    // A firmware file keeps its version in bytes 10 and 11; the synthesizer reports it from then on.
    if (image.data.size() < imageVersionOffset + 2)
    {
        image.problem = "an image without a version";
        return;
    }
    const uint32_t version =
        (uint32_t) image.data[imageVersionOffset] | ((uint32_t) image.data[imageVersionOffset + 1] << 8);
    // Only the low 16 bits are replaced: image bytes 0x34, 0x12 turn the default 0x0120 into
    // 0x1234, and the high half is kept.
    firmwareVersion = (firmwareVersion & 0xFFFF0000u) | version;
    image.applied = true;
}

void SimulatedDuvraMemory::takeProgramChange (ReceivedMessage& change)
{
    // Stored for any program, even one that selects nothing. Only programs 0..patchesPerBank-1
    // copy a record of patch bank 0 into the current patch and count as applied.
    currentProgram = change.program;
    // A program of the first patch bank becomes the current patch; other programs select nothing here.
    if (change.program >= 0 && change.program < BankLayout::patchesPerBank)
    {
        currentPatch = recordAt (patchBank (0), change.program, PatchLayout::recordSize);
        change.applied = true;
    }
}
