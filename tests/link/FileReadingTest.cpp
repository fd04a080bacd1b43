/*
 * Checks FileReading::isRegularFile against each kind of path. It accepts a regular file, even an
 * empty one, and a symbolic link to one. It rejects a named pipe, a link to that pipe, a device, a
 * folder, a missing path and a default-constructed File. The pipe also reports whether anything
 * opened it.
 */
#include "FileReading.h"
#include "support/UnwrittenPipe.h"

#include <gtest/gtest.h>

// Only what the file system calls a regular file is ever opened for reading.

TEST (FileReading, OnlyARegularFileOrALinkToOneIsRead)
{
    // createTempFile only supplies an unused name; it is made into a folder holding every case and
    // deleted recursively at the end.
    const auto folder = juce::File::createTempFile ("duvra-reading");
    ASSERT_TRUE (folder.createDirectory().wasOk());
    const auto regular = folder.getChildFile ("bank.bpatch");
    ASSERT_TRUE (regular.replaceWithText ("x"));
    const auto empty = folder.getChildFile ("empty.patch");
    ASSERT_TRUE (empty.create().wasOk());
    const auto linkToRegular = folder.getChildFile ("link.bpatch");
    ASSERT_TRUE (regular.createSymbolicLink (linkToRegular, false));
    const UnwrittenPipe pipe (folder.getChildFile ("pipe.bpatch"));
    ASSERT_TRUE (pipe.isMade());
    const auto linkToPipe = folder.getChildFile ("pipelink.bpatch");
    ASSERT_TRUE (pipe.getFile().createSymbolicLink (linkToPipe, false));

    const struct
    {
        const char* what;
        juce::File file;
        bool regular;
    } cases[] = {
        { "a regular file", regular, true },
        { "an empty regular file", empty, true },
        { "a link to a regular file", linkToRegular, true },
        { "a named pipe", pipe.getFile(), false },
        { "a link to a named pipe", linkToPipe, false },
        { "a device", juce::File ("/dev/null"), false },
        { "a folder", folder, false },
        { "nothing", folder.getChildFile ("gone.bpatch"), false },
        { "no file at all", juce::File(), false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (FileReading::isRegularFile (c.file), c.regular) << c.what;

    // Checking the pipe and the link to it must not have opened the pipe.
    EXPECT_FALSE (pipe.wasOpened());
    folder.deleteRecursively();
}
