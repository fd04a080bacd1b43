#pragma once

#include <cstddef>
#include <juce_core/juce_core.h>

/** Writes whole files so that a failure never costs the user the file that was there: the bytes go to a
    hidden temporary file beside the target, are read back and compared, and only then take its place.
    A failed write leaves the target as it was and no temporary file behind. */
namespace FileReplacer
{
enum class Result
{
    written,
    cannotOpen, // the target is a folder, or nothing can be created beside it
    cannotWrite // the bytes did not all reach the disk intact, or the target could not be replaced
};

Result replaceWith (const juce::File& target, const void* data, size_t size);

/** The texts of the error box for a failed result. */
constexpr const char* errorTitle = "Error";
constexpr const char* openErrorText = "Problem opening file";
constexpr const char* writeErrorText = "Problem writing file";

/** openErrorText or writeErrorText; empty for a written file. */
juce::String describe (Result result);
} // namespace FileReplacer
