#pragma once

/** The four groups of MIDI ports, used as the index of the device lists and of the status lines. */
enum class PortKind : int
{
    duvraIn = 0,
    duvraOut = 1,
    dawIn = 2,
    dawOut = 3
};

constexpr int numPortKinds = 4;

constexpr PortKind portKindFor (bool isInput, bool isDuvra) noexcept
{
    return isDuvra ? (isInput ? PortKind::duvraIn : PortKind::duvraOut)
                   : (isInput ? PortKind::dawIn : PortKind::dawOut);
}

constexpr int indexOf (PortKind kind) noexcept
{
    return static_cast<int> (kind);
}

constexpr bool isInputKind (PortKind kind) noexcept
{
    return kind == PortKind::duvraIn || kind == PortKind::dawIn;
}

constexpr bool isDuvraKind (PortKind kind) noexcept
{
    return kind == PortKind::duvraIn || kind == PortKind::duvraOut;
}
