/*
 * Tests the SysEx routines that pack editor data into 7-bit framed messages, build short command
 * and firmware block frames, unpack synthesizer replies and decode run-length screen images.
 * Encoder output is read back by readSentTransfer, a separate decoder that splits the stream into
 * messages, records markers, argument triples and sizes, and rebuilds each byte's high bit from
 * its group byte. Replies fed to unpackSysExData are built by SynthSysExFramer, so each direction
 * is checked against an independent framing. Several tests use exactly sized buffers so the
 * address sanitizer catches any write past the end.
 */
#include "SysExCodec.h"
#include "PatchRecord.h"
#include "support/PatternedBytes.h"
#include "support/SynthSysExFramer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
using Bytes = std::vector<uint8_t>;

// Sizes the buffer with getEncodedSysExSize, then cuts it to the count encodeSysExData returns, so
// a refused encode (return 0) gives an empty vector.
Bytes encode (const Bytes& data, SysExCommand command = SysExCommand::patchData, SysExArguments arguments = {},
              int channel = 1)
{
    Bytes out (getEncodedSysExSize (data.size()));
    const auto n = encodeSysExData (out.data(), out.size(), data.data(), (uint32_t) data.size(), command, arguments,
                                    SysExFrame::duvraModelId, channel);
    out.resize (n);
    return out;
}

// What the synthesizer sees of the editor's messages, read back by a decoder of its own: packets with
// and without arguments, 7-bit groups restarting in every packet.
struct SentTransfer
{
    std::vector<char> markers;
    std::vector<size_t> messageSizes;
    std::vector<Bytes> arguments;
    Bytes stream;
};

// Each message has a 9-byte header, checked at offsets 0-3 and 6, with its marker at offset 8. 'G'
// and 'J' messages then carry three argument bytes. The body is groups of one high-bit byte
// followed by up to seven data bytes, and a group may end early at F7.
SentTransfer readSentTransfer (const Bytes& bytes)
{
    SentTransfer t;
    size_t pos = 0;
    while (pos < bytes.size())
    {
        const size_t start = pos;
        EXPECT_EQ (bytes[pos], 0xF0);
        EXPECT_EQ (bytes[pos + 1], 0x00);
        EXPECT_EQ (bytes[pos + 2], 0x35);
        EXPECT_EQ (bytes[pos + 3], 0x4A);
        EXPECT_EQ (bytes[pos + 6], 0x00);
        const char marker = (char) bytes[pos + 8];
        t.markers.push_back (marker);
        pos += 9;
        if (marker == 'G' || marker == 'J')
        {
            t.arguments.emplace_back (bytes.begin() + (long) pos, bytes.begin() + (long) pos + 3);
            pos += 3;
        }
        // at() throws on a message with no closing F7 instead of reading past the buffer.
        while (bytes.at (pos) != 0xF7)
        {
            const uint8_t top = bytes[pos++];
            EXPECT_EQ (top & 0x80, 0);
            int k = 0;
            for (; k < 7 && bytes.at (pos) != 0xF7; ++k, ++pos)
            {
                EXPECT_EQ (bytes[pos] & 0x80, 0) << "at " << pos;
                // Bit 6-k of the group byte becomes bit 7 of the k-th byte, so a group byte of
                // 0x40 sets only the first byte's high bit.
                t.stream.push_back ((uint8_t) (bytes[pos] | (((top >> (6 - k)) & 1) << 7)));
            }
            // Bits for bytes the group lacks must be zero: with k = 3, the mask (1 << 4) - 1 =
            // 0x0F checks the four low bits.
            EXPECT_EQ (top & ((1 << (7 - k)) - 1), 0) << "high bits for absent bytes, at " << pos;
        }
        // Steps past the F7; the recorded size counts header, arguments, groups and F7.
        ++pos;
        t.messageSizes.push_back (pos - start);
    }
    return t;
}

// unpackSysExData writes decoded bytes over the received buffer and returns their count; the
// vector is cut to that count.
Bytes unpack (Bytes received)
{
    const auto n = unpackSysExData (received.data(), (uint32_t) received.size());
    received.resize (n);
    return received;
}
} // namespace

TEST (SysExEncode, KnownPatchMessageComesOutByteForByte)
{
    const Bytes data{ 0x01, 0x82, 0x03, 0x84, 0x05, 0x86, 0x07, 0x88 };
    EXPECT_EQ (checksumSwappedWords (data.data(), data.size()), 0x5BB591BFu);

    // After the 'J' marker and arguments 7E 03 00, group byte 0x2A (binary 0101010) sets bit 7 of
    // the second, fourth and sixth bytes, giving 82, 84, 86. Group byte 0x78 restores 88 and the
    // first three checksum bytes, so the checksum goes out least significant byte first as BF 91
    // B5 5B.
    const Bytes expected{ 0xF0, 0x00, 0x35, 0x4A, 0x06, 0x00, 0x00, 0x32, 0x4A, 0x7E, 0x03, 0x00, 0x2A, 0x01,
                          0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x78, 0x08, 0x3F, 0x11, 0x35, 0x5B, 0xF7 };
    EXPECT_EQ (encode (data, SysExCommand::patchData, { 126, 3, 0 }), expected);
}

TEST (SysExEncode, PacketsMarkersAndSizes)
{
    struct Case
    {
        size_t dataLength;
        std::vector<char> markerRun; // first, then the rest compressed: { 'J' } or { 'G', 'H', 'I' }
        size_t messages, firstSize, lastSize, total;
    };
    // Each message holds 64 stream bytes (data plus a 4-byte checksum): 9 full groups and a 1-byte
    // group make 74 bytes, plus 13 for header, arguments and F7 gives 87. Later messages lack
    // arguments, so 84. For 4096 the stream is 4100 bytes: 64 full messages and one of 4 bytes (9
    // + 5 + 1 = 15), totalling 87 + 63 * 84 + 15 = 5394.
    const Case cases[] = {
        { 0, { 'J' }, 1, 18, 18, 18 },
        { 6, { 'J' }, 1, 25, 25, 25 },
        { 60, { 'J' }, 1, 87, 87, 87 },
        { 61, { 'G', 'I' }, 2, 87, 12, 99 },
        { 124, { 'G', 'I' }, 2, 87, 84, 171 },
        { 4096, { 'G', 'H', 'I' }, 65, 87, 15, 5394 },
        { 204800, { 'G', 'H', 'I' }, 3201, 87, 15, 268818 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "data length " << c.dataLength);
        const auto data = patternedData (c.dataLength);
        const auto sent = encode (data, SysExCommand::patchBankData, { 7, 0, 0 });
        EXPECT_EQ (sent.size(), c.total);
        EXPECT_EQ (getEncodedSysExSize (c.dataLength), c.total);

        const auto t = readSentTransfer (sent);
        ASSERT_EQ (t.markers.size(), c.messages);
        EXPECT_EQ (t.messageSizes.front(), c.firstSize);
        EXPECT_EQ (t.messageSizes.back(), c.lastSize);
        EXPECT_EQ (t.markers.front(), c.markerRun.front());
        EXPECT_EQ (t.markers.back(), c.markerRun.back());
        // Only messages between the first and the last are checked here, and each must be 'H'.
        for (size_t m = 1; m + 1 < t.markers.size(); ++m)
            EXPECT_EQ (t.markers[m], 'H');
        ASSERT_EQ (t.arguments.size(), 1u) << "arguments only in the first or only packet";
        EXPECT_EQ (t.arguments[0], (Bytes{ 7, 0, 0 }));
        // Every message but the last must be full, so sizes differ only in the final one.
        for (size_t m = 0; m + 1 < t.messageSizes.size(); ++m)
            EXPECT_EQ (t.messageSizes[m], m == 0 ? 87u : 84u);

        // The rebuilt stream must equal the data followed by its checksum, as SynthSysExFramer
        // forms it.
        EXPECT_EQ (t.stream, SynthSysExFramer::withChecksum (data));
    }
}

TEST (SysExEncode, LengthNotAMultipleOfFourCarriesAZeroChecksum)
{
    const auto data = patternedData (6);
    // Six data bytes give a 10-byte stream, and the last four, the checksum slot, must all be
    // zero.
    const auto t = readSentTransfer (encode (data));
    ASSERT_EQ (t.stream.size(), 10u);
    EXPECT_EQ (Bytes (t.stream.begin() + 6, t.stream.end()), (Bytes{ 0, 0, 0, 0 }));
}

TEST (SysExEncode, RefusesAnOutputThatDoesNotFitAndWritesNothing)
{
    // Length 0 still needs 18 bytes, so the too-small buffer is 17.
    for (size_t length : std::initializer_list<size_t>{ 0, 60, 61, 4096 })
    {
        SCOPED_TRACE (testing::Message() << "data length " << length);
        const auto data = patternedData (length);
        const size_t needed = getEncodedSysExSize (length);

        // Exactly sized heap blocks, so a write past the end shows under the address sanitizer as well.
        Bytes tooSmall (needed - 1, 0xAA);
        EXPECT_EQ (encodeSysExData (tooSmall.data(), tooSmall.size(), data.data(), (uint32_t) length,
                                    SysExCommand::patchData, {}, 6, 1),
                   0u);
        // The 0xAA fill must be untouched, so a refused encode leaves no partial output.
        EXPECT_EQ (tooSmall, Bytes (needed - 1, 0xAA));

        Bytes exact (needed);
        EXPECT_EQ (encodeSysExData (exact.data(), exact.size(), data.data(), (uint32_t) length, SysExCommand::patchData,
                                    {}, 6, 1),
                   needed);
    }
}

TEST (SysExEncode, HeaderBytesAreMaskedSoNoValueForgesAnEndOrStatusByte)
{
    const auto data = patternedData (100);
    Bytes out (getEncodedSysExSize (data.size()));
    ASSERT_GT (encodeSysExData (out.data(), out.size(), data.data(), 100, SysExCommand::patchData, { 0xFF, 0x80, 0xF7 },
                                0x86, 0x81),
               0u);

    // Arguments are masked to seven bits: FF, 80, F7 become 7F, 00, 77. Model 0x86 likewise
    // appears as 0x06 at offset 4.
    EXPECT_EQ (Bytes (out.begin() + 9, out.begin() + 12), (Bytes{ 0x7F, 0x00, 0x77 }));
    EXPECT_EQ (out[4], 0x06);
    EXPECT_EQ (out[5], 0x00); // channel 0x81 is 0x80 on the wire, masked to 0
    const auto t = readSentTransfer (out);
    // 100 bytes plus checksum exceed 64 stream bytes, so two messages.
    EXPECT_EQ (t.markers.size(), 2u);
}

TEST (SysExShortCommand, TenByteFrames)
{
    struct Case
    {
        SysExCommand command;
        uint8_t parameter;
        int channel;
        Bytes expected;
    };
    // Parameters are masked to seven bits (F7 to 77, 90 to 10). Channel minus one goes to offset
    // 5, so 16 gives 0F and 200 gives 199 = C7, masked to 47. Channels 0 and -5 both give 00.
    const Case cases[] = {
        { SysExCommand::patchRequest, 0, 1, { 0xF0, 0x00, 0x35, 0x4A, 0x06, 0x00, 0x00, 0x14, 0x00, 0xF7 } },
        { SysExCommand::statusRequest, 3, 16, { 0xF0, 0x00, 0x35, 0x4A, 0x06, 0x0F, 0x00, 0x11, 0x03, 0xF7 } },
        { SysExCommand::patchBankRequest, 4, 0, { 0xF0, 0x00, 0x35, 0x4A, 0x06, 0x00, 0x00, 0x15, 0x04, 0xF7 } },
        { SysExCommand::infoRequest, 0xF7, -5, { 0xF0, 0x00, 0x35, 0x4A, 0x06, 0x00, 0x00, 0x0E, 0x77, 0xF7 } },
        { SysExCommand::screenshotRequest, 0x90, 200, { 0xF0, 0x00, 0x35, 0x4A, 0x06, 0x47, 0x00, 0x10, 0x10, 0xF7 } },
    };
    for (const auto& c : cases)
    {
        const auto message = buildShortSysExCommand (c.command, c.parameter, SysExFrame::duvraModelId, c.channel);
        EXPECT_EQ (Bytes (message.begin(), message.end()), c.expected) << "command " << (int) c.command;
    }
    // Request commands have status text; patchData has none and returns null.
    EXPECT_STREQ (getShortCommandStatusText (SysExCommand::statusRequest), "Status request");
    EXPECT_EQ (getShortCommandStatusText (SysExCommand::patchData), nullptr);
}

TEST (SysExFirmware, BlocksOfAnImage)
{
    Bytes image (200);
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = (uint8_t) (i & 0x7F);

    const auto block = [&] (int number, size_t length)
    { return buildFirmwareSysExPacket (number, image.data(), length, (int) (length / 64 + 1), 6, 3); };
    const auto header = [] (char marker)
    { return Bytes{ 0xF0, 0x00, 0x35, 0x4A, 0x06, 0x02, 0x00, 0x46, (uint8_t) marker }; };
    // Image bytes follow the header unpacked, one wire byte each, then F7.
    const auto withImage = [&] (Bytes b, size_t from, size_t count)
    {
        b.insert (b.end(), image.begin() + (long) from, image.begin() + (long) (from + count));
        b.push_back (0xF7);
        return b;
    };

    // 128 bytes: three blocks, the last one empty because the length is a multiple of 64.
    auto first = header ('G');
    first.insert (first.end(), { 0, 0, 0 });
    EXPECT_EQ (block (0, 128), withImage (first, 0, 64));
    EXPECT_EQ (block (1, 128), withImage (header ('H'), 64, 64));
    EXPECT_EQ (block (2, 128), withImage (header ('I'), 128, 0));

    // The last of the four blocks for 200 bytes starts at 192 and carries the remaining 8.
    EXPECT_EQ (block (3, 200), withImage (header ('I'), 192, 8));
    // Block numbers outside 0 to count - 1 give an empty packet.
    EXPECT_TRUE (block (4, 200).empty());
    EXPECT_TRUE (block (-1, 200).empty());

    image[70] = 0xF7;
    // Block 1 starts at image byte 64, so image[70] sits 6 bytes after the 9-byte header.
    EXPECT_EQ (block (1, 128)[9 + 6], 0x77) << "a byte that would end the message early is masked";
}

TEST (SysExUnpack, SynthRepliesGiveDataAndChecksum)
{
    for (size_t size : std::initializer_list<size_t>{ 16, 4096 })
    {
        SCOPED_TRACE (testing::Message() << "reply of " << size);
        const auto data = patternedData (size, 7);
        const auto decoded = unpack (SynthSysExFramer (size == 16 ? 62 : 50).frameReply (data));
        // The decoded reply is the data followed by 4 checksum bytes, read at offset size.
        ASSERT_EQ (decoded.size(), size + 4);
        EXPECT_TRUE (std::equal (data.begin(), data.end(), decoded.begin()));
        EXPECT_EQ (readUint32 ((int) size, decoded.data()), checksumSwappedWords (data.data(), size));
    }
}

TEST (SysExUnpack, GroupsRestartInEveryMessageWhateverItsSize)
{
    const auto stream = SynthSysExFramer::withChecksum (patternedData (4096, 3));
    for (int perMessage : { 1, 6, 7, 8, 63, 64, 100, 5000 })
    {
        // However many source bytes each message holds, even 1 or more than the whole stream,
        // unpacking must rebuild the same stream.
        const auto received = SynthSysExFramer (50).withSourceBytesPerMessage (perMessage).frame (stream);
        EXPECT_EQ (unpack (received), stream) << perMessage << " bytes per message";
    }
}

TEST (SysExUnpack, InputBelowSixteenBytesIsEmpty)
{
    const auto received = SynthSysExFramer (62).frame ({ 0x81, 0x02 }); // 12 + 3 + F7 = 16 bytes
    ASSERT_EQ (received.size(), 16u);
    EXPECT_EQ (unpack (received), (Bytes{ 0x81, 0x02 }));
    // Dropping the F7 leaves 15 bytes, below the 16-byte minimum, so nothing decodes.
    EXPECT_TRUE (unpack (Bytes (received.begin(), received.end() - 1)).empty());
}

TEST (SysExUnpack, EveryTruncationDecodesAPrefixWithinTheBuffer)
{
    // Three short messages, so that cuts fall inside headers, groups and just after each F7.
    const auto stream = SynthSysExFramer::withChecksum (patternedData (40, 5));
    const auto received = SynthSysExFramer (45).withSourceBytesPerMessage (15).frame (stream);

    // Cuts run through every length, including the empty and full buffer, and each must decode to
    // a prefix of the stream.
    for (size_t cut = 0; cut <= received.size(); ++cut)
    {
        const auto decoded = unpack (Bytes (received.begin(), received.begin() + (long) cut));
        ASSERT_LE (decoded.size(), stream.size());
        EXPECT_TRUE (std::equal (decoded.begin(), decoded.end(), stream.begin())) << "cut at " << cut;
    }
}

TEST (SysExUnpack, ReceivedDataBytesAreMaskedToSevenBits)
{
    const Bytes stream{ 0x11, 0x92, 0x33, 0x44 };
    auto received = SynthSysExFramer (62).frame (stream); // header, high bits 0x20, 11 12 33 44, F7
    ASSERT_EQ (received[12], 0x20);
    received[13] = 0x91; // bit 7 on the wire is not the data's bit 7
    received[14] = 0xF0;
    // Group byte 0x20 sets only the second byte's high bit: 0x91 loses its wire bit 7 to give
    // 0x11, and 0xF0 is masked to 0x70 then given bit 7 back.
    EXPECT_EQ (unpack (received), (Bytes{ 0x11, 0xF0, 0x33, 0x44 }));
}

TEST (ScreenDecode, RunsOfF8)
{
    struct Case
    {
        size_t sourceBytes;
        uint16_t written;
    };
    // Each F8 source byte writes 16 zero bytes: 256 fill 4096, 255 stop at 4080, and 257 are cut
    // to the image size.
    for (auto c : { Case{ 256, 4096 }, Case{ 255, 4080 }, Case{ 257, 4096 }, Case{ 0, 0 } })
    {
        const Bytes source (c.sourceBytes, 0xF8);
        Bytes image (4096, 0x5A);
        EXPECT_EQ (decodeScreenImage (source.data(), source.size(), image.data()), c.written);
        // The image is prefilled with 0x5A, so the zero count equals the bytes written.
        EXPECT_EQ (std::count (image.begin(), image.end(), 0), (long) c.written) << c.sourceBytes << " bytes";
    }
}

TEST (ScreenDecode, CodesRunsAndLiterals)
{
    struct Case
    {
        Bytes source, expected;
    };
    const Case cases[] = {
        { { 0x10, 0x32, 0x54, 0x06 }, { 0x00, 0xFF, 0x0F, 0xF0, 0x10, 0x01, 0x11, 0x00 } }, // codes 0..6, 0
        { { 0x09, 0x0F, 0xBA }, { 0xFF, 0xAB } },
        { { 0x09, 0x0F, 0xBA, 0x05 }, { 0xFF, 0xAB, 0x01, 0x00 } }, // goes on after the literal's low half
        { { 0x2E }, { 0x11, 0x11, 0x11 } },                         // code 6 repeated, count 2
        { { 0x3F, 0xDC }, { 0xCD, 0xCD, 0xCD, 0xCD } },             // literal repeated, count 3
        { { 0x07, 0xDC, 0x01 }, { 0xCD, 0xFF, 0x00 } },             // literal without repeat spans 4 nibbles too
        { { 0x3F }, { 0x00, 0x00, 0x00, 0x00 } },                   // literal cut off reads zero halves
    };
    for (const auto& c : cases)
    {
        Bytes image (4096, 0x5A);
        const auto n = decodeScreenImage (c.source.data(), c.source.size(), image.data());
        EXPECT_EQ (Bytes (image.begin(), image.begin() + n), c.expected);
    }
}

TEST (ScreenDecode, StopsAtTheImageSizeInsideARun)
{
    // 255 F8 bytes fill 4080 bytes with zeros.
    Bytes source (255, 0xF8); // 4080 zero bytes
    source.push_back (0x89);  // FF nine times: 4089
    source.push_back (0xF9);  // FF sixteen times, of which 7 fit
    Bytes image (4096);
    ASSERT_EQ (decodeScreenImage (source.data(), source.size(), image.data()), 4096);
    // The 9 bytes from 0x89 and the 7 that fit from 0xF9 make the 16 FF bytes at the end.
    EXPECT_EQ (std::count (image.begin() + 4080, image.end(), 0xFF), 16);
}

TEST (ScreenDecode, ArbitraryInputNeverWritesPastTheImage)
{
    for (uint32_t seed = 1; seed <= 20; ++seed)
    {
        // patternedData with 20 seeds gives inputs of 500 to 10000 bytes, none of which may take
        // the count past 4096.
        const auto source = patternedData (seed * 500, seed);
        Bytes image (4096); // exactly sized: the address sanitizer sees any write past it
        EXPECT_LE (decodeScreenImage (source.data(), source.size(), image.data()), 4096);
    }
}

TEST (ScreenDecode, NibblesLowHalfFirstAndZeroBeyondTheEnd)
{
    const Bytes source{ 0x21, 0x43 };
    const uint8_t expected[] = { 1, 2, 3, 4, 0, 0 };
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ (getScreenNibble (source.data(), source.size(), i), expected[i]) << "nibble " << i;
    // An index of (size_t) -1 lies beyond the source like any other and reads as 0.
    EXPECT_EQ (getScreenNibble (source.data(), source.size(), (size_t) -1), 0);
}
