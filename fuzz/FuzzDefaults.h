#pragma once

#include "MIDITransceiver.h"
#include "PatchRecord.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// libFuzzer's entry points, which these targets define.
extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

/** What the fuzz targets agree on with their seed corpus (fuzz/MakeSeedCorpus.cpp). */
namespace FuzzDefaults
{
/** A whole patch reply as the synthesizer frames it: the longest input of the reply targets (with the
    selector byte of fuzz_reply_decode in front), so that every reply up to a record of 4096 bytes (status,
    info, setup, screenshots, pattern, patch) fits whole. */
constexpr size_t patchReplyLength = getReplyTransferSize ((size_t) PatchLayout::recordSize);

/** The replies fuzz_reply_decode frames itself: an input's selector byte picks one by its place here. */
constexpr uint8_t replyCommands[] = { 12, 40, 42, 43, 45, 50, 51, 55, 56, 60, 61, 62 };
constexpr size_t numReplyCommands = sizeof (replyCommands);

constexpr uint8_t placeOfReplyCommand (uint8_t command) noexcept
{
    for (size_t i = 0; i < numReplyCommands; ++i)
        if (replyCommands[i] == command)
            return (uint8_t) i;
    return 0;
}

/** The longest input of fuzz_settings_store: its selector byte and one patch record, which an odd selector
    repeats into a whole bank file. */
constexpr size_t settingsMaxLength = 1 + (size_t) PatchLayout::recordSize;

/** For LLVMFuzzerInitialize: puts -max_len=maxLength in front of the flags given, so that a -max_len on
    the command line still wins. */
inline void putDefaultMaxLength (int* argc, char*** argv, size_t maxLength)
{
    static std::string flag;
    static std::vector<char*> arguments;
    if (argc == nullptr || argv == nullptr || *argc < 1)
        return;

    flag = "-max_len=" + std::to_string (maxLength);
    arguments.assign (*argv, *argv + *argc);
    arguments.insert (arguments.begin() + 1, flag.data());
    arguments.push_back (nullptr);
    *argc += 1;
    *argv = arguments.data();
}
} // namespace FuzzDefaults
