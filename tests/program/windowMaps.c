/* Watches the top-level windows of an X display, for the whole-program tests and the start-up benchmark.

   windowMaps --log
       Prints a line for every top-level window mapped on the display from now on, until SIGTERM or SIGINT:
       "map MS WINDOW PID NAME" (MS since the watch began, PID from _NET_WM_PID, 0 and an empty name when
       the window was gone before it could be asked). The first line, "watching", says it is ready; the
       maps the server made before the signal are all printed before it exits.

   windowMaps --time NAME SETTLE-MS PROGRAM [ARGUMENTS...]
       Runs PROGRAM and prints the milliseconds from its start to the map of its window titled NAME that
       then stays mapped for SETTLE-MS, and how many windows of that title it mapped until then: "MS MAPS".
       A window mapped and destroyed again while the program starts is not its lasting window. Ends the
       program with SIGTERM afterwards. Exit code 1 when no such window settles within 30 s. */
#define _POSIX_C_SOURCE 200809L
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/select.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double nowMs (void)
{
    struct timespec t;
    clock_gettime (CLOCK_MONOTONIC, &t);
    return (double) t.tv_sec * 1000.0 + (double) t.tv_nsec / 1.0e6;
}

/* A window may be destroyed between its map and the questions asked of it: such errors are expected. */
static int ignoreErrors (Display* display, XErrorEvent* error)
{
    (void) display;
    (void) error;
    return 0;
}

static unsigned long windowPid (Display* display, Window window)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0, pid = 0;
    unsigned char* data = NULL;
    if (XGetWindowProperty (display, window, XInternAtom (display, "_NET_WM_PID", False), 0, 1, False, XA_CARDINAL,
                            &type, &format, &count, &after, &data) == Success &&
        data != NULL)
    {
        if (format == 32 && count == 1)
            pid = *(unsigned long*) data;
        XFree (data);
    }
    return pid;
}

/* The window's WM_NAME, empty when it has none or is gone. */
static void windowName (Display* display, Window window, char* name, size_t size)
{
    XTextProperty text;
    name[0] = '\0';
    if (XGetWMName (display, window, &text) && text.value != NULL)
    {
        snprintf (name, size, "%.*s", (int) text.nitems, (const char*) text.value);
        XFree (text.value);
    }
}

/* Waits at most timeoutMs for the next event; 0 when none came. */
static int nextEvent (Display* display, XEvent* event, long timeoutMs)
{
    if (XPending (display) == 0)
    {
        const int fd = ConnectionNumber (display);
        fd_set readable;
        FD_ZERO (&readable);
        FD_SET (fd, &readable);
        struct timeval wait = { timeoutMs / 1000, (timeoutMs % 1000) * 1000 };
        if (select (fd + 1, &readable, NULL, NULL, &wait) <= 0 || XPending (display) == 0)
            return 0;
    }
    XNextEvent (display, event);
    return 1;
}

static volatile sig_atomic_t stopRequested = 0;

static void requestStop (int signalNumber)
{
    (void) signalNumber;
    stopRequested = 1;
}

static void logMaps (Display* display)
{
    struct sigaction action;
    memset (&action, 0, sizeof action);
    action.sa_handler = requestStop; /* no SA_RESTART: the signal ends the wait for the next event */
    sigaction (SIGTERM, &action, NULL);
    sigaction (SIGINT, &action, NULL);

    const double start = nowMs();
    printf ("watching\n");
    fflush (stdout);

    for (;;)
    {
        XEvent event;
        if (stopRequested)
        {
            /* The round trip brings every event the server made so far; print those, then end. */
            XSync (display, False);
            if (XPending (display) == 0)
                return;
        }
        if (! nextEvent (display, &event, 1000) || event.type != MapNotify)
            continue;
        char name[256];
        windowName (display, event.xmap.window, name, sizeof name);
        printf ("map %.1f 0x%lx %lu %s\n", nowMs() - start, (unsigned long) event.xmap.window,
                windowPid (display, event.xmap.window), name);
        fflush (stdout);
    }
}

static void endProgram (pid_t child)
{
    kill (child, SIGTERM);
    for (int i = 0; i < 200; ++i)
    {
        if (waitpid (child, NULL, WNOHANG) == child)
            return;
        const struct timespec pause = { 0, 10000000 };
        nanosleep (&pause, NULL);
    }
    kill (child, SIGKILL);
    waitpid (child, NULL, 0);
}

static int timeMap (Display* display, const char* title, double settleMs, char** command)
{
    const double start = nowMs();
    const pid_t child = fork();
    if (child < 0)
    {
        perror ("fork");
        return 2;
    }
    if (child == 0)
    {
        execvp (command[0], command);
        perror (command[0]);
        _exit (127);
    }

    Window window = None; /* the program's window that is mapped now, if any */
    double mappedAt = 0.0;
    int maps = 0;
    while (nowMs() - start < 30000.0)
    {
        if (window != None && nowMs() - start - mappedAt >= settleMs)
        {
            printf ("%.1f %d\n", mappedAt, maps);
            endProgram (child);
            return 0;
        }

        XEvent event;
        if (! nextEvent (display, &event, 20))
        {
            if (waitpid (child, NULL, WNOHANG) == child)
            {
                fprintf (stderr, "%s ended before its window settled\n", command[0]);
                return 1;
            }
            continue;
        }

        if (event.type == MapNotify)
        {
            const double at = nowMs() - start;
            char name[256];
            windowName (display, event.xmap.window, name, sizeof name);
            if (strcmp (name, title) == 0 && windowPid (display, event.xmap.window) == (unsigned long) child)
            {
                window = event.xmap.window;
                mappedAt = at;
                ++maps;
            }
        }
        else if ((event.type == UnmapNotify && event.xunmap.window == window) ||
                 (event.type == DestroyNotify && event.xdestroywindow.window == window))
        {
            window = None;
        }
    }

    fprintf (stderr, "no window titled %s settled within 30 s\n", title);
    endProgram (child);
    return 1;
}

int main (int argc, char** argv)
{
    const int logging = argc == 2 && strcmp (argv[1], "--log") == 0;
    const int timing = argc >= 5 && strcmp (argv[1], "--time") == 0;
    if (! logging && ! timing)
    {
        fprintf (stderr, "usage: %s --log | --time NAME SETTLE-MS PROGRAM [ARGUMENTS...]\n", argv[0]);
        return 2;
    }

    Display* display = XOpenDisplay (NULL);
    if (display == NULL)
    {
        fprintf (stderr, "cannot open display\n");
        return 2;
    }
    XSetErrorHandler (ignoreErrors);
    XSelectInput (display, DefaultRootWindow (display), SubstructureNotifyMask);
    XSync (display, False);

    const int result = logging ? (logMaps (display), 0) : timeMap (display, argv[2], atof (argv[3]), argv + 4);
    XCloseDisplay (display);
    return result;
}
