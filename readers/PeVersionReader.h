#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

/** Reads the file version from a Windows PE file's version resource without Windows: the
    resource directory's RT_VERSION entry with ID 1, its VS_VERSIONINFO block and the
    VS_FIXEDFILEINFO value (signature 0xFEEF04BD) that GetFileVersionInfoW plus VerQueryValueW
    on the root block return.

    It reads only the headers, the few directory entries on the way and the start of the one
    resource: a handful of small reads, whatever the file's size. Every offset and size is
    checked against the file before it is used, and the walk has a fixed depth, so a malformed
    or hostile file gives the empty string, never a crash, a hang or a read out of bounds.
*/
namespace PeVersionReader
{
    /** Reads size bytes at offset into dest; false when it cannot. Never asked for bytes past
        the file size given alongside it.
    */
    using ReadAt = std::function<bool (std::uint64_t offset, void* dest, std::size_t size)>;

    /** "major.minor.build.revision", or "" when there is no readable version resource. */
    std::string read (std::uint64_t fileSize, const ReadAt& readAt);

    struct Span
    {
        std::uint64_t offset = 0, size = 0;
    };

    /** Where the file's certificate table lies, as a file offset and a size (0 when empty); an
        Authenticode signature lives there. Nothing when the file is not a PE image. Reads only
        the headers.
    */
    std::optional<Span> certificateTable (std::uint64_t fileSize, const ReadAt& readAt);

    /** Whether the certificate table holds anything; nothing when the file is not a PE image. */
    std::optional<bool> carriesSignature (std::uint64_t fileSize, const ReadAt& readAt);
}
