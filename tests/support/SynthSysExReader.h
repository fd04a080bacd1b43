#pragma once

#include "ParameterChange.h"
#include "SysExCodec.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

/** One thing the simulated synthesizer received and what it made of it. */
struct ReceivedMessage
{
    enum class Kind
    {
        command,         // a 10-byte request
        transfer,        // a packed data transfer, read up to its 'I' or 'J' packet
        firmware,        // a firmware image, read up to its 'I' block
        parameterChange, // an NRPN, completed by its controller 38
        programChange,
        channelMessage, // any other message that is no SysEx
        rejected        // what the synthesizer could not take: foreign or malformed, or a transfer cut short
    };

    Kind kind = Kind::rejected;
    uint8_t command = 0;        // the SysEx command byte
    uint8_t channelByte = 0;    // the SysEx channel byte
    uint8_t parameter = 0;      // a request's parameter byte
    SysExArguments arguments{}; // the arguments of the first or only packet
    std::vector<uint8_t> data;  // a transfer's data without its checksum, a firmware image, or the raw bytes
    bool checksumOk = false;    // a transfer's checksum matched its data
    int messageCount = 0;       // the messages of a transfer or the blocks of a firmware image
    bool applied = false;       // the synthesizer took it into its memory
    ParameterChange change;     // parameterChange
    int program = -1;           // programChange
    int midiChannel = 0;        // 1..16 for channel messages
    juce::String problem;       // rejected, or not applied: why
};

/** Reads the SysEx the program sends, as the Duvra-6 does: 10-byte requests, packed transfers whose
    arguments stand only in the first or only packet (later packets have a 9-byte header), and firmware
    blocks whose bytes go unpacked. Strict about the framing the synthesizer depends on (64 source bytes
    in every packet but the last, clear high bits), so that a framing fault in the program shows.

    Written apart from the program's codec: the program's unpacker expects the synthesizer's 12-byte
    header on every message and cannot read this direction. */
class SynthSysExReader
{
public:
    /** Reads one whole SysEx message (F0 .. F7). Returns what it completed or rejected: nothing while a
        transfer goes on; two entries when a new transfer cuts one short. */
    std::vector<ReceivedMessage> read (const uint8_t* bytes, size_t size);

    /** Forgets any half-read transfer, as when the port went away. */
    void reset();

    static bool isRequestCommand (uint8_t command) noexcept;
    static bool isDataCommand (uint8_t command) noexcept;

private:
    struct Pending
    {
        bool active = false;
        uint8_t command = 0;
        uint8_t channelByte = 0;
        SysExArguments arguments{};
        std::vector<uint8_t> stream;
        int messages = 0;
    };

    /** A first or only packet starts the pending transfer (cutting short one still going on), any other
        continues it. Returns the size of the packet's header, or 0 when it cannot be read on. */
    static size_t beginPacket (Pending& pending, const uint8_t* bytes, size_t size, uint8_t marker,
                               std::vector<ReceivedMessage>& results);
    static ReceivedMessage finish (Pending& pending, ReceivedMessage::Kind kind, bool checksumOk);
    std::vector<ReceivedMessage> readTransfer (const uint8_t* bytes, size_t size, uint8_t marker);
    std::vector<ReceivedMessage> readFirmware (const uint8_t* bytes, size_t size, uint8_t marker);
    static ReceivedMessage rejected (const uint8_t* bytes, size_t size, const juce::String& problem);
    static ReceivedMessage cutShort (Pending& pending, const juce::String& problem);

    Pending transfer, firmware;
};
