#pragma once

#include "PatchRecord.h"

#include <algorithm>
#include <cstdint>
#include <vector>

/** Frames a transfer the way the Duvra-6 sends its replies: every message carries the full 12-byte header
    (F0 00 35 4A, model, channel, 00, command, marker, three argument bytes), the payload is 7-bit packed in
    groups that restart in each message, and the last message of a transfer is marked 'I' (the first 'G',
    the others 'H'; a reply is never marked 'J').

    Written on its own from the wire description, sharing nothing with the program's encoder, so that a
    fault in the encoder cannot hide the same fault in the decoder. Header-only, so the benchmarks can use
    it without the test library. */
class SynthSysExFramer
{
public:
    using Bytes = std::vector<uint8_t>;

    explicit SynthSysExFramer (uint8_t commandToUse) : command (commandToUse) {}

    SynthSysExFramer& withSourceBytesPerMessage (int count)
    {
        sourceBytesPerMessage = count > 0 ? count : 1;
        return *this;
    }

    SynthSysExFramer& withArguments (uint8_t a, uint8_t b, uint8_t c)
    {
        arguments[0] = a;
        arguments[1] = b;
        arguments[2] = c;
        return *this;
    }

    SynthSysExFramer& withChannelByte (uint8_t channelByte)
    {
        channel = channelByte;
        return *this;
    }

    /** data followed by its checksum as the synthesizer appends it (little-endian; 0 when the length is not
        a multiple of 4). */
    static Bytes withChecksum (const Bytes& data)
    {
        Bytes stream (data);
        const uint32_t sum = data.size() % 4 == 0 ? checksumSwappedWords (data.data(), data.size()) : 0u;
        for (int shift = 0; shift < 32; shift += 8)
            stream.push_back ((uint8_t) (sum >> shift));
        return stream;
    }

    /** One SysEx message per packet of the stream (data plus checksum, or anything a fault test wants). */
    std::vector<Bytes> frameMessages (const Bytes& stream) const
    {
        std::vector<Bytes> messages;
        const size_t per = (size_t) sourceBytesPerMessage;
        const size_t count = stream.empty() ? 1 : (stream.size() + per - 1) / per;

        for (size_t m = 0; m < count; ++m)
        {
            const uint8_t marker = m + 1 == count ? 'I' : (m == 0 ? 'G' : 'H');
            Bytes message{ 0xF0, 0x00,    0x35,   0x4A,         model,        channel,
                           0x00, command, marker, arguments[0], arguments[1], arguments[2] };

            const size_t begin = m * per;
            const size_t end = std::min (stream.size(), begin + per);
            for (size_t group = begin; group < end; group += 7)
            {
                const size_t groupEnd = std::min (end, group + 7);
                uint8_t top = 0;
                for (size_t k = group; k < groupEnd; ++k)
                    if ((stream[k] & 0x80) != 0)
                        top |= (uint8_t) (1u << (6 - (k - group)));
                message.push_back (top);
                for (size_t k = group; k < groupEnd; ++k)
                    message.push_back ((uint8_t) (stream[k] & 0x7F));
            }

            message.push_back (0xF7);
            messages.push_back (std::move (message));
        }
        return messages;
    }

    /** The messages of frameMessages, concatenated as the receiver collects them. */
    Bytes frame (const Bytes& stream) const
    {
        Bytes all;
        for (const auto& message : frameMessages (stream))
            all.insert (all.end(), message.begin(), message.end());
        return all;
    }

    /** A whole good reply: data plus checksum, framed. */
    Bytes frameReply (const Bytes& data) const { return frame (withChecksum (data)); }

private:
    uint8_t command;
    uint8_t model = 6;
    uint8_t channel = 0;
    uint8_t arguments[3] = { 0, 0, 0 };
    int sourceBytesPerMessage = 64;
};
