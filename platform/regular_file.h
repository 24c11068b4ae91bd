// Reading a file that comes from outside the program (the glass sound, the
// screenshot portal's picture) without trusting what its path names: only a
// regular file is read, never waited on, and never more than a bound.
#ifndef DESKHUNT_PLATFORM_REGULAR_FILE_H
#define DESKHUNT_PLATFORM_REGULAR_FILE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace deskhunt {

enum class FileStatus {
    Read,       // the whole file is in out
    Missing,    // no such file, or a path that cannot be followed
    NotAFile,   // a directory, a pipe, a device; with Links::Refuse also a link
    TooLarge,   // more than maxBytes: nothing is read
    Unreadable,
};

enum class Links { Follow, Refuse };

// Which file was found, to tell later whether the path still names it.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    // Whether it names a file at all (no file has inode 0).
    bool known() const { return inode != 0; }
};

// Reads the whole of a regular file of at most maxBytes. It never blocks on
// the file: a named pipe or device is refused before it is opened for
// reading, the open itself does not wait for a writer, and what was opened
// is checked again. A file that grows past maxBytes meanwhile is refused too.
// `identity` names the regular file the path led to, whether or not it was
// read (too large, unreadable); it stays unknown for anything else.
FileStatus ReadRegularFile(const std::string& path, std::size_t maxBytes, std::vector<std::uint8_t>& out,
                           Links links = Links::Follow, FileIdentity* identity = nullptr);

// Deletes path if it still names the file ReadRegularFile found (not a
// link, not a file put in its place since). False if it did not, or could
// not, or nothing was found.
bool RemoveReadFile(const std::string& path, const FileIdentity& identity);

}  // namespace deskhunt

#endif
