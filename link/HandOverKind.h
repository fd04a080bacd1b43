#pragma once

#include "PatchRecord.h"
#include "SynthDataLayout.h"

/** What the worker hands to the timer in the one-slot hand-over; 0 is nothing. */
enum class HandOverKind : int
{
    none = 0,
    patch = 1,
    patchBank = 2,
    setup = 3,
    info = 4,
    bulk = 5,
    screenshot = 6,
    sequence = 7,
    pattern = 8,
    patternBank = 9,
    sequenceBank = 10,
    status = 11
};

/** The bytes a hand-over of this kind carries in the hand-over data for the page that takes it: a record, a
    bank, the setup, the info block, the whole memory or the status reply. 0 for none and for a screenshot,
    which travels in the processor's screen buffer instead. */
constexpr uint32_t getHandOverSize (HandOverKind kind) noexcept
{
    switch (kind)
    {
        case HandOverKind::patch:
            return (uint32_t) PatchLayout::recordSize;
        case HandOverKind::patchBank:
            return (uint32_t) BankLayout::patchBankSize;
        case HandOverKind::setup:
            return SynthDataLayout::setupSize;
        case HandOverKind::info:
            return SynthDataLayout::infoBlockSize;
        case HandOverKind::bulk:
            return SynthDataLayout::wholeMemorySize;
        case HandOverKind::sequence:
            return (uint32_t) SequenceLayout::recordSize;
        case HandOverKind::pattern:
            return (uint32_t) PatternLayout::recordSize;
        case HandOverKind::patternBank:
            return (uint32_t) BankLayout::patternBankSize;
        case HandOverKind::sequenceBank:
            return (uint32_t) BankLayout::sequenceBankSize;
        case HandOverKind::status:
            return SynthDataLayout::statusSize;
        case HandOverKind::none:
        case HandOverKind::screenshot:
            break;
    }
    return 0;
}
