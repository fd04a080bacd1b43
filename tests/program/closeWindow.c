/* Asks an X11 window to close the way a window manager's close button does: a WM_DELETE_WINDOW
   client message. The test displays run no window manager, so nothing else would send it.
   With --hold it only creates the protocol atoms and keeps its connection open until it is killed:
   JUCE looks them up with only-if-exists, so on a fresh server where no window manager has created
   them (and which forgets atoms when its last client leaves) it would announce no close protocol. */
#include <X11/Xlib.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        fprintf (stderr, "usage: %s WINDOW-ID | --hold\n", argv[0]);
        return 2;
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
    if (argv[1][0] == '-')
    {
        XSync (display, False);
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
