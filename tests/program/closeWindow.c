/* Asks an X11 window to close the way a window manager's close button does: a WM_DELETE_WINDOW
   client message. The test displays run no window manager, so nothing else would send it.
   With --hold it only creates the protocol atoms and keeps its connection open until it is killed:
   JUCE looks them up with only-if-exists, so on a fresh server where no window manager has created
   them (and which forgets atoms when its last client leaves) it would announce no close protocol.
   It prints "holding" once the server has them, so that the program is started only after that.
   DELAY-MS holds off its connection that long, as a holder slow to start on a busy machine would. */
#define _POSIX_C_SOURCE 200809L
#include <X11/Xlib.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

int main (int argc, char** argv)
{
    const int hold = argc >= 2 && strcmp (argv[1], "--hold") == 0;
    if (hold ? argc > 3 : argc != 2)
    {
        fprintf (stderr, "usage: %s WINDOW-ID | --hold [DELAY-MS]\n", argv[0]);
        return 2;
    }
    if (hold && argc == 3)
    {
        const long delayMs = strtol (argv[2], NULL, 10);
        const struct timespec delay = { delayMs / 1000, (delayMs % 1000) * 1000000L };
        nanosleep (&delay, NULL);
    }
    Display* display = XOpenDisplay (NULL);
    if (display == NULL)
    {
        fprintf (stderr, "cannot open display\n");
        return 1;
    }
    Atom protocols = XInternAtom (display, "WM_PROTOCOLS", False);
    Atom deleteWindow = XInternAtom (display, "WM_DELETE_WINDOW", False);
    XInternAtom (display, "WM_TAKE_FOCUS", False);
    if (hold)
    {
        XSync (display, False);
        printf ("holding\n");
        fflush (stdout);
        for (;;)
            pause();
    }

    XEvent event = { 0 };
    event.xclient.type = ClientMessage;
    event.xclient.window = (Window) strtoul (argv[1], NULL, 0);
    event.xclient.message_type = protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long) deleteWindow;
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent (display, event.xclient.window, False, NoEventMask, &event);
    XFlush (display);
    XCloseDisplay (display);
    return 0;
}
