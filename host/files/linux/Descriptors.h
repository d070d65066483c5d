#pragma once

#include "host/files/Names.h"

#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace host {

// What the Linux file code is built on: descriptors, what a descriptor or an entry beneath a
// folder's descriptor is, and a system error as the failure a user reads.

// A descriptor, closed when destroyed.
class Fd
{
public:
    Fd() = default;
    explicit Fd(int fd)
        : fd(fd)
    { }
    Fd(Fd &&other) noexcept
        : fd(std::exchange(other.fd, -1))
    { }
    Fd &operator=(Fd &&other) noexcept
    {
        reset(std::exchange(other.fd, -1));
        return *this;
    }
    ~Fd() { reset(); }

    int get() const { return fd; }
    bool isOpen() const { return fd >= 0; }
    void reset(int replacement = -1)
    {
        if (fd >= 0)
            ::close(fd);
        fd = replacement;
    }

private:
    int fd = -1;
};

FileIdentity idOf(const struct stat &status);

struct stat statusOf(int fd);

// What is at `name` in `folder`, a link not followed; none when nothing is there.
std::optional<struct stat> statusAt(int folder, const Name &name);

// Throws the failure for the system error `error`: a missing entry is NoSuchFile, a folder where
// a file is needed NotRegularFile, any other the system's own text.
[[noreturn]] void fail(int error);

// Throws the failure with one of Failure.h's descriptions.
[[noreturn]] void failWith(const char *description);

} // namespace host
