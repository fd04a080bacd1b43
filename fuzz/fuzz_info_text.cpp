#include "InfoText.h"

#include <algorithm>
#include <array>

// Whatever the synthesizer puts into its info block, the text shown reads only the block, holds no control
// character but line breaks, and grows by at most the two text fields beyond its fixed lines; a text
// field of any length gives at most one character per byte, none of them a control character.
namespace
{
bool hasControlCharacter (const juce::String& text, bool lineBreaksAllowed)
{
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if ((c < 0x20 && ! (lineBreaksAllowed && c == '\n')) || (c >= 0x7F && c < 0xA0))
            return true;
    }
    return false;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    std::array<uint8_t, InfoText::blockSize> block{};
    std::copy_n (data, std::min (size, block.size()), block.begin());

    // The longest fixed text is some 400 characters; the build date adds at most 11, the patch name 16.
    const auto text = InfoText::describe (block.data());
    if (hasControlCharacter (text, true) || text.length() > 600)
        __builtin_trap();

    std::vector<uint8_t> field (data, data + size); // exactly its bytes, so reading past them is caught
    const auto fieldText = InfoText::readFieldText (field.data(), field.size());
    if (hasControlCharacter (fieldText, false) || (size_t) fieldText.length() > size)
        __builtin_trap();
    return 0;
}
