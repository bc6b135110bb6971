/*
 * Maps the running program's file read-only and hands out an object only when the mapping
 * succeeded, so the destructor can unmap without a check.
 */
#include "OwnExecutable.h"

#include "SystemError.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

std::unique_ptr<OwnExecutable> OwnExecutable::map (juce::Result& result)
{
    // The link names the running program's file itself, whatever has been put at its path.
    const juce::File self ("/proc/self/exe");
    const int fd = open ("/proc/self/exe", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
    {
        result = SystemError::lastError ("open", self);
        return nullptr;
    }

    struct stat st {};
    void* mapped = MAP_FAILED;
    // mmap rejects a length of zero, so an empty file is not tried and counts as a failure.
    if (fstat (fd, &st) == 0 && st.st_size > 0)
        mapped = mmap (nullptr, (size_t) st.st_size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (mapped == MAP_FAILED)
        result = SystemError::lastError ("read", self);
    // The mapping outlives its descriptor. The error is read before this, since close may change
    // errno.
    close (fd);
    if (mapped == MAP_FAILED)
        return nullptr;

    std::unique_ptr<OwnExecutable> own (new OwnExecutable());
    own->bytes = static_cast<const juce::uint8*> (mapped);
    own->length = (juce::uint64) st.st_size;
    result = juce::Result::ok();
    return own;
}

OwnExecutable::~OwnExecutable()
{
    munmap (const_cast<juce::uint8*> (bytes), (size_t) length);
}
