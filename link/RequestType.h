#pragma once

#include <cstdint>

/** The operations posted to the MIDI processor. Values are fixed: pages and the timer post them by
    number. The four queue and refresh types never enter the one-slot mailbox and are taken at any time;
    every other type waits there until the worker carries it out. */
enum class RequestType : int32_t
{
    none = 0,
    firmwareUpdate = 1, // the firmware image, every byte below 0x80
    requestBulkData = 2,
    sendBulkData = 3, // the whole memory, exactly 3145728 bytes
    requestInfo = 4,
    requestStatus = 5, // 1 byte: bit 0 "Auto page change", bit 1 "Monitor display only"
    sendSetupData = 6, // exactly 256 bytes, encoded when posted
    requestSetupData = 7,
    requestPatch = 8,
    requestPatchBank = 9, // 1 byte: the bank
    requestPattern = 10,
    requestPatternBank = 11, // 1 byte: the bank
    requestSequence = 12,
    requestSequenceBank = 13, // 1 byte: the bank
    sendCurrentPatch = 14,
    queueChannelMessage = 15,  // a channel message; the MIDI channel is put into its status byte
    programChange = 16,        // 1 byte: the program
    resetSection = 17,         // a 4-byte ParameterChange naming the section
    queueParameterChange = 18, // whole 4-byte ParameterChange records
    refreshPanel = 19,
    selectPreset = 20,   // 1 byte: preset index
    renamePatch = 21,    // 16 name bytes (a 17th is ignored)
    queueRawMessage = 22 // whole MIDI messages, unchanged
};
