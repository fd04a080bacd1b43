#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

/** A named pipe that nothing writes to, as a user may pick one in a file chooser. Opening it for reading
    waits for a writer, so a watchdog stands by: once the time limit has passed it opens the other end
    whenever a reader waits, and closes it at once. A reader stuck in the open then goes free and finds the
    pipe empty, and the test fails on what the program said instead of hanging. */
class UnwrittenPipe
{
public:
    explicit UnwrittenPipe (const juce::File& path, std::chrono::milliseconds limit = std::chrono::seconds (2)) :
        file (path), made (::mkfifo (path.getFullPathName().toRawUTF8(), 0600) == 0),
        watchdog ([this, limit] { watch (limit); })
    {
    }

    ~UnwrittenPipe()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            stopping = true;
        }
        wake.notify_all();
        watchdog.join();
        file.deleteFile();
    }

    const juce::File& getFile() const noexcept { return file; }
    bool isMade() const noexcept { return made; }

    /** True once the watchdog had to free a reader: someone opened the pipe. */
    bool wasOpened() const noexcept { return freedAReader; }

private:
    void watch (std::chrono::milliseconds limit)
    {
        std::unique_lock<std::mutex> lock (mutex);
        if (wake.wait_for (lock, limit, [this] { return stopping; }))
            return;

        while (! wake.wait_for (lock, std::chrono::milliseconds (10), [this] { return stopping; }))
        {
            // Without a reader this open fails at once (ENXIO); with one, it lets the reader's open return.
            const int fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
            {
                freedAReader = true;
                ::close (fd);
            }
        }
    }

    const juce::File file;
    const bool made;
    std::atomic<bool> freedAReader{ false };
    std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    std::thread watchdog; // last: started once everything it uses exists
};
