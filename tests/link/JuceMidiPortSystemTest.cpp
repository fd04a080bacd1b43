/*
 * Tests RepeatedMessageFilter: letThrough passes a text only the first time it is given. Texts are
 * compared exactly, and the empty text counts too. Once maxRemembered texts are held, new ones
 * pass every time while remembered ones are still held back. Across threads, each text still
 * passes once.
 */
#include "JuceMidiPortSystem.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

TEST (RepeatedMessageFilter, EachDistinctTextPassesOnce)
{
    struct Step
    {
        const char* text;
        bool passes;
    };
    // "Other" differs from "other" only in case and still passes, so matching is case-sensitive.
    const Step steps[] = {
        { "open /dev/snd/seq failed", true },
        { "open /dev/snd/seq failed", false },
        { "other", true },
        { "open /dev/snd/seq failed", false },
        { "Other", true },
        { "", true },
        { "", false },
        { "other", false },
    };

    RepeatedMessageFilter filter;
    for (const auto& step : steps)
        EXPECT_EQ (filter.letThrough (step.text), step.passes) << "\"" << step.text << "\"";
}

TEST (RepeatedMessageFilter, PastItsMemoryNewTextsPassEveryTime)
{
    RepeatedMessageFilter filter;
    for (size_t i = 0; i < RepeatedMessageFilter::maxRemembered; ++i)
        ASSERT_TRUE (filter.letThrough ("message " + std::to_string (i)));

    // With the memory full, "one more" is not kept, so it passes twice, while the first and last
    // remembered texts are still stopped.
    EXPECT_TRUE (filter.letThrough ("one more"));
    EXPECT_TRUE (filter.letThrough ("one more"));
    EXPECT_FALSE (filter.letThrough ("message 0"));
    EXPECT_FALSE (filter.letThrough ("message " + std::to_string (RepeatedMessageFilter::maxRemembered - 1)));
}

TEST (RepeatedMessageFilter, AmongThreadsATextStillPassesOnce)
{
    RepeatedMessageFilter filter;
    std::atomic<int> passed{ 0 };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back (
            [&]
            {
                for (int i = 0; i < 1000; ++i)
                    if (filter.letThrough ("text " + std::to_string (i % 10)))
                        ++passed;
            });
    for (auto& thread : threads)
        thread.join();

    // Four threads make 1000 calls each over ten texts; a total of exactly 10 means concurrent
    // calls never let one text through twice.
    EXPECT_EQ (passed.load(), 10);
}
