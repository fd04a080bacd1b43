#include "FileReading.h"

#if ! JUCE_WINDOWS
#include <sys/stat.h>
#endif

namespace FileReading
{
bool isRegularFile (const juce::File& file)
{
    if (file == juce::File())
        return false;

#if JUCE_WINDOWS
    return file.existsAsFile();
#else
    // stat, not lstat: a link to a regular file is read like the file.
    struct stat info;
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
#endif
}
} // namespace FileReading
