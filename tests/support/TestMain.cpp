#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>

// Last: its macros (None, Status, ...) would clash with names in the headers above.
#include <X11/Xlib.h>

namespace
{
/** JUCE looks up the window-manager atoms only if they exist, then uses some of them whatever it found.
    On a bare X server, where no window manager made them, that is a BadAtom error, which ends a program
    that is not a JUCE application (only an application gets JUCE's X error handler). Making them here
    lets tests put windows on the display; the connection stays open for the run, since a server with no
    clients forgets its atoms. */
struct WindowManagerAtoms
{
    Display* display = XOpenDisplay (nullptr);

    WindowManagerAtoms()
    {
        if (display == nullptr)
            return; // no display, no windows
        for (const char* name :
             { "WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_TAKE_FOCUS", "_NET_WM_PING", "WM_CHANGE_STATE", "WM_STATE",
               "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN" })
            XInternAtom (display, name, False);
        XSync (display, False);
    }

    ~WindowManagerAtoms()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }
};
} // namespace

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
        const WindowManagerAtoms atoms;
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }
    home.deleteRecursively();
    return result;
}
