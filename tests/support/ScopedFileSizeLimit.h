#pragma once

#include <csignal>
#include <sys/resource.h>

/** While it lives, no file of this process may grow past a size: a write beyond it fails as on a full
    disk, even for root. The signal such a write raises is ignored meanwhile. */
class ScopedFileSizeLimit
{
public:
    explicit ScopedFileSizeLimit (rlim_t maxBytes) : oldHandler (std::signal (SIGXFSZ, SIG_IGN))
    {
        getrlimit (RLIMIT_FSIZE, &oldLimit);
        rlimit limit = oldLimit;
        limit.rlim_cur = maxBytes;
        applied = setrlimit (RLIMIT_FSIZE, &limit) == 0;
    }

    ~ScopedFileSizeLimit()
    {
        setrlimit (RLIMIT_FSIZE, &oldLimit);
        std::signal (SIGXFSZ, oldHandler);
    }

    /** False when the limit could not be set: the test cannot show a failed write then. */
    bool isApplied() const noexcept { return applied; }

private:
    void (*oldHandler) (int);
    rlimit oldLimit{};
    bool applied = false;

    ScopedFileSizeLimit (const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator= (const ScopedFileSizeLimit&) = delete;
};
