#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// The SysEx frame shared by every message between the editor and the synthesizer, the command codes,
// and the pure functions that build short commands, cut data into 7-bit packed packets, unpack received
// transfers and decode the compressed screenshot. Everything works on caller-owned buffers and keeps no
// state between calls.

namespace SysExFrame
{
constexpr uint8_t start = 0xF0;
constexpr uint8_t end = 0xF7;
constexpr uint8_t manufacturerId[3] = { 0x00, 0x35, 0x4A };
constexpr uint8_t duvraModelId = 6;

constexpr int manufacturerOffset = 1;
constexpr int modelOffset = 4;
constexpr int channelOffset = 5;
constexpr int reservedOffset = 6;
constexpr int commandOffset = 7;
constexpr int markerOffset = 8;    // data and firmware messages
constexpr int parameterOffset = 8; // short commands
constexpr int argumentsOffset = 9;
constexpr int numArguments = 3;

constexpr int headerSize = 9;                                      // F0 up to and including the marker
constexpr int headerWithArgumentsSize = headerSize + numArguments; // 12: every reply message has this header
constexpr int shortCommandSize = 10;

constexpr int sourceBytesPerPacket = 64;
constexpr int bytesPerGroup = 7;
constexpr int checksumSize = 4;
constexpr int maxPackedPayloadSize = sourceBytesPerPacket + (sourceBytesPerPacket + bytesPerGroup - 1) / bytesPerGroup;
constexpr int maxPacketSize = headerWithArgumentsSize + maxPackedPayloadSize + 1; // 87

constexpr int minTransferSize = 16; // shorter received input unpacks to nothing

// The first argument of a single patch, pattern or sequence sent: the item goes where the second names.
constexpr uint8_t singleItemArgument = 126;
constexpr int firmwareBytesPerBlock = 64;

constexpr uint8_t sevenBits = 0x7F;
} // namespace SysExFrame

/** Command byte of a frame (position 7). */
enum class SysExCommand : uint8_t
{
    bulkData = 12,
    bulkWrite = 13,
    infoRequest = 14,
    setupRequest = 15,
    screenshotRequest = 16,
    statusRequest = 17,
    patchRequest = 20,
    patchBankRequest = 21,
    patternRequest = 25,
    patternBankRequest = 26,
    sequenceRequest = 30,
    sequenceBankRequest = 31,
    screenshotRaw = 40,
    infoReply = 42,
    screenshotCompressed = 43,
    setupData = 45,
    patchData = 50,
    patchBankData = 51,
    patternData = 55,
    patternBankData = 56,
    sequenceData = 60,
    sequenceBankData = 61,
    statusReply = 62,
    firmwareBlock = 70
};

/** Position of a data or firmware message in its transfer (frame position 8). */
enum class PacketMarker : uint8_t
{
    first = 'G',
    middle = 'H',
    last = 'I',
    only = 'J'
};

/** The three argument bytes that follow the marker of a first or only packet. */
using SysExArguments = std::array<uint8_t, SysExFrame::numArguments>;

/** The status-line text for a short command the editor sends, or nullptr for a command that is no short
    request. */
const char* getShortCommandStatusText (SysExCommand command) noexcept;

/** The channel byte of a frame: MIDI channel 1..16 gives 0..15; 0 or less gives 0; always 7-bit. */
uint8_t getSysExChannelByte (int midiChannel) noexcept;

/** A 10-byte request: F0, manufacturer, model, channel, 00, command, parameter, F7. */
std::array<uint8_t, SysExFrame::shortCommandSize> buildShortSysExCommand (SysExCommand command, uint8_t parameter,
                                                                          uint8_t model, int midiChannel) noexcept;

/** The number of bytes encodeSysExData writes for a transfer of dataLength bytes. */
size_t getEncodedSysExSize (size_t dataLength) noexcept;

/** Encodes length data bytes and their checksum into consecutive packed messages in out. Returns the bytes
    written, or 0 (and writes nothing) when they would not fit into outCapacity. */
uint32_t encodeSysExData (uint8_t* out, size_t outCapacity, const uint8_t* data, uint32_t length, SysExCommand command,
                          SysExArguments arguments, uint8_t model, int midiChannel) noexcept;

/** Writes one message: header, the arguments for a first or only packet, the payload, F7. out must hold
    payloadLength + 13 bytes. Returns the message length. */
int32_t buildSysExPacket (const uint8_t* payload, int32_t payloadLength, SysExCommand command, PacketMarker marker,
                          SysExArguments arguments, uint8_t* out, uint8_t model, int midiChannel) noexcept;

/** One firmware block message of an image sent as blockCount blocks of 64 bytes. A block outside
    0..blockCount - 1 gives an empty array. */
std::vector<uint8_t> buildFirmwareSysExPacket (int blockNumber, const uint8_t* image, size_t imageLength,
                                               int blockCount, uint8_t model, int midiChannel);

/** Decodes in place a received transfer (its messages as received, each with the 12-byte reply header) into
    the data followed by the sender's 4 checksum bytes. Returns the number of decoded bytes; 0 for input
    shorter than 16 bytes. Never reads or writes outside buffer[0 .. length - 1]. */
uint32_t unpackSysExData (uint8_t* buffer, uint32_t length) noexcept;

/** One data byte of a packed group: the received byte's low 7 bits with bit 7 taken from the group's
    high-bit byte. position is 0 for the first data byte of the group, up to 6. */
inline uint8_t unpack7BitByte (uint8_t byte, uint8_t highBits, int position) noexcept
{
    return (uint8_t) ((byte & SysExFrame::sevenBits) | ((highBits << (position + 1)) & 0x80));
}

namespace ScreenImage
{
constexpr int imageSize = 4096; // 128 x 64 pixels of 4 bits
}

/** Nibble index of source (even: low half of byte index / 2, odd: its high half); 0 beyond the end. */
uint8_t getScreenNibble (const uint8_t* source, size_t length, size_t index) noexcept;

/** Run-length decodes a compressed screenshot into destination, which must hold 4096 bytes. Returns the
    number of bytes written; anything short of 4096 is a failed image. */
uint16_t decodeScreenImage (const uint8_t* source, size_t length, uint8_t* destination) noexcept;
