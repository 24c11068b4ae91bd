/*
 * Reads a regular file whole, up to a limit, and can later remove it. On POSIX, ReadRegularFile
 * notes the device and inode it found, and RemoveReadFile deletes only while the path still names
 * that same file; the Windows branch leaves the identity cleared and removes by path alone. In
 * both, the output holds bytes only when the status is Read.
 */
#include "platform/regular_file.h"

#include <algorithm>

#ifdef _WIN32
#include <filesystem>
#include <fstream>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace deskhunt {

#ifdef _WIN32

FileStatus ReadRegularFile(const std::string& path, std::size_t maxBytes, std::vector<std::uint8_t>& out,
                           Links links, FileIdentity* identity) {
    out.clear();
    if (identity) *identity = {};
    std::error_code ec;
    const auto status = links == Links::Follow ? std::filesystem::status(path, ec)
                                               : std::filesystem::symlink_status(path, ec);
    // An error from the query itself also ends as Missing here, whereas the POSIX branch tells
    // denied access apart.
    if (ec || !std::filesystem::exists(status)) return FileStatus::Missing;
    if (!std::filesystem::is_regular_file(status)) return FileStatus::NotAFile;
    std::ifstream in(path, std::ios::binary);
    if (!in) return FileStatus::Unreadable;
    // The extra byte reveals a file over the limit: with maxBytes 100, a count of 101 means
    // TooLarge and 100 is still Read.
    out.resize(maxBytes + 1);
    in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size()));
    out.resize(static_cast<std::size_t>(in.gcount()));
    if (out.size() > maxBytes) {
        out.clear();
        return FileStatus::TooLarge;
    }
    return FileStatus::Read;
}

bool RemoveReadFile(const std::string& path, const FileIdentity&) {
    std::error_code ec;
    return std::filesystem::remove(path, ec);
}

#else

FileStatus ReadRegularFile(const std::string& path, std::size_t maxBytes, std::vector<std::uint8_t>& out,
                           Links links, FileIdentity* identity) {
    out.clear();
    if (identity) *identity = {};
    struct stat info {};
    const int found = links == Links::Follow ? stat(path.c_str(), &info) : lstat(path.c_str(), &info);
    if (found != 0) return errno == EACCES ? FileStatus::Unreadable : FileStatus::Missing;
    if (!S_ISREG(info.st_mode)) return FileStatus::NotAFile;
    const auto noteFound = [identity](const struct stat& file) {
        if (identity) *identity = {static_cast<std::uint64_t>(file.st_dev), static_cast<std::uint64_t>(file.st_ino)};
    };
    // Noted before the size check, so a file that is TooLarge still leaves its identity with the
    // caller.
    noteFound(info);
    if (static_cast<std::uintmax_t>(info.st_size) > maxBytes) return FileStatus::TooLarge;
    // O_NONBLOCK: should the path turn into a pipe after the check, the open
    // still does not wait for a writer, nor the reads for data. O_NOFOLLOW:
    // nor does a link put in its place lead anywhere else.
    const int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (links == Links::Refuse ? O_NOFOLLOW : 0);
    const int fd = open(path.c_str(), flags);
    if (fd < 0) {
        // O_NOFOLLOW makes open fail with ELOOP on a link. The identity noted above is then no
        // longer what the path names, so it is cleared.
        if (errno == ELOOP) {
            if (identity) *identity = {};
            return FileStatus::NotAFile;
        }
        return errno == EACCES ? FileStatus::Unreadable : FileStatus::Missing;
    }
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        if (identity) *identity = {};
        return FileStatus::NotAFile;
    }
    // The path may have changed hands between the check and the open; what counts is the file
    // behind the descriptor.
    noteFound(info);
    // One byte more than allowed, to see a file that has grown meanwhile.
    out.resize(std::min<std::uintmax_t>(static_cast<std::uintmax_t>(info.st_size), maxBytes) + 1);
    std::size_t got = 0;
    for (;;) {
        // A full buffer means more came than fstat promised. With a limit of 100 and a size of 10,
        // the buffer starts at 11; once full it grows to 101, and 101 bytes read end the loop as
        // TooLarge.
        if (got == out.size()) {
            if (got > maxBytes) break;
            out.resize(maxBytes + 1);
        }
        const ssize_t n = read(fd, out.data() + got, out.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // the end, or unreadable meanwhile: keep what came
        got += static_cast<std::size_t>(n);
    }
    close(fd);
    if (got > maxBytes) {
        out.clear();
        return FileStatus::TooLarge;
    }
    out.resize(got);
    return FileStatus::Read;
}

bool RemoveReadFile(const std::string& path, const FileIdentity& identity) {
    struct stat info {};
    // lstat looks at the path itself, so a link put there is refused even if it leads to the same
    // file. An identity that was never filled in removes nothing.
    if (!identity.known() || lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<std::uint64_t>(info.st_dev) != identity.device ||
        static_cast<std::uint64_t>(info.st_ino) != identity.inode)
        return false;
    return unlink(path.c_str()) == 0;
}

#endif

}  // namespace deskhunt
