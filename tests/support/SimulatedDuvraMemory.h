#pragma once

#include "PatchRecord.h"
#include "SynthSysExReader.h"

#include <map>
#include <optional>
#include <vector>

/** What the simulated Duvra-6 holds, what it answers from it and how what it receives changes it: the
    current patch, pattern and sequence, banks of each, the global setup, the whole flash memory, the
    display, the firmware version, and the info and status blocks. Banks are numbered from 0, as requests
    number them; a bank not yet written holds its initial content: factory patch bank (n mod 5), and
    generated patterns and sequences with their tags, names and checksums.

    Plain state without a lock: SimulatedDuvra guards it. */
class SimulatedDuvraMemory
{
public:
    using Bytes = std::vector<uint8_t>;

    static constexpr int setupSize = 256;
    static constexpr int infoSize = 256;
    static constexpr int statusSize = 16;
    static constexpr int bulkBlockSize = 4096;
    static constexpr int bulkMemorySize = 0x300000;
    static constexpr uint32_t defaultFirmwareVersion = 0x0120;
    static constexpr uint8_t currentItemPlace = 126; // first argument of a single item: the one in use

    SimulatedDuvraMemory();

    /** A reply before framing. */
    struct Answer
    {
        uint8_t command = 0;
        SysExArguments arguments{};
        Bytes data;
    };

    /** The answer to a request; nothing for a command that asks for nothing. A status request also keeps
        its flags. */
    std::optional<Answer> answer (const ReceivedMessage& request);

    /** Takes a received transfer, firmware image or program change into memory, setting its applied flag,
        or its problem when it does not fit. */
    void take (ReceivedMessage& message);

    /** Applies an NRPN to the current patch, as the program applies it to its copy. */
    void applyParameterChange (const ParameterChange& change);

    Bytes& patchBank (int bank);
    Bytes& patternBank (int bank);
    Bytes& sequenceBank (int bank);
    Bytes& bulkMemory();

    Bytes buildInfoBlock() const;
    Bytes buildStatusBlock() const;

    /** Run-length codes a 4096-byte display image for command 43. */
    static Bytes compressScreenImage (const uint8_t* image);

    Bytes currentPatch, currentPattern, currentSequence, setup, screen;
    Bytes infoBlock; // answered as it is when set; empty: built from the state
    int currentProgram = 0;
    uint32_t firmwareVersion = defaultFirmwareVersion;
    uint8_t statusFlags = 0;
    bool compressedScreenshots = true;

private:
    void takeTransfer (ReceivedMessage& transfer);
    void takeFirmware (ReceivedMessage& image);
    void takeProgramChange (ReceivedMessage& change);

    std::map<int, Bytes> patchBanks, patternBanks, sequenceBanks;
    Bytes bulk; // made when first used: 3 MiB
    uint8_t crcScratch[PatchLayout::checksummedBytes];
};
