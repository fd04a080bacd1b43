/*
 * Replaces a file in four steps: it checks the target and makes its folder, writes the bytes to a
 * hidden temporary file beside it, reads them back and compares them, and only then moves the
 * temporary file over the target. Any failing step returns a result that describe turns into error
 * text.
 */
#include "FileReplacer.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr int outputBufferSize = 16384;

bool holdsExactly (const juce::File& file, const void* data, size_t size)
{
    juce::FileInputStream in (file);
    if (! in.openedOk() || in.getTotalLength() != (juce::int64) size)
        return false;

    const auto* expected = static_cast<const char*> (data);
    char chunk[outputBufferSize];
    size_t done = 0;
    while (done < size)
    {
        // The file is compared in chunks of the output buffer size, so 40000 bytes are compared as
        // 16384, 16384 and 7232.
        const auto wanted = (int) std::min (sizeof (chunk), size - done);
        if (in.read (chunk, wanted) != wanted || std::memcmp (chunk, expected + done, (size_t) wanted) != 0)
            return false;
        done += (size_t) wanted;
    }
    return true;
}
} // namespace

namespace FileReplacer
{
Result replaceWith (const juce::File& target, const void* data, size_t size)
{
    if (target == juce::File() || target.isDirectory() || ! target.getParentDirectory().createDirectory())
        return Result::cannotOpen;

    // Written beside the target and moved over it only when complete and read back intact, so that a
    // full disk or a crash never leaves a half-written file, or none.
    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);
    {
        juce::FileOutputStream out (temporary.getFile(), outputBufferSize);
        if (! out.openedOk())
            return Result::cannotOpen;

        // An empty file needs no write; the stream's status after the flush catches a write the
        // disk refused.
        bool written = size == 0 || out.write (data, size);
        out.flush();
        if (! written || ! out.getStatus().wasOk())
            return Result::cannotWrite;
    }

    // The stream's scope has closed the file before it is read back.
    if (! holdsExactly (temporary.getFile(), data, size) || ! temporary.overwriteTargetFileWithTemporary())
        return Result::cannotWrite;

    return Result::written;
}

juce::String describe (Result result)
{
    switch (result)
    {
        case Result::cannotOpen:
            return openErrorText;
        case Result::cannotWrite:
            return writeErrorText;
        case Result::written:
            break;
    }
    return {};
}
} // namespace FileReplacer
