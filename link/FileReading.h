#pragma once

#include <juce_core/juce_core.h>

/** What every reader of a file the user chose asks first. The files are read on the message thread, and
    opening a named pipe waits for a writer, and reading a device may never end: only a regular file is
    opened, so that a wrong choice costs a message and not the window. */
namespace FileReading
{
/** True for a regular file or a link to one; false for a pipe, a device, a socket, a folder or nothing.
    The file is not opened. */
bool isRegularFile (const juce::File& file);

/** The text of the error box for a file that is refused or cannot be read. */
constexpr const char* readErrorText = "Problem reading file";
} // namespace FileReading
