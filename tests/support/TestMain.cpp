#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>

// Every test binary runs with its own empty home, so no test reads or writes the user's settings,
// and with JUCE's message manager set up on the main thread.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    const auto home = juce::File::createTempFile ("duvra-test-home");
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }
    home.deleteRecursively();
    return result;
}
