#include "plix/platform/folder_lock.h"

#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plix::platform {
namespace {

std::string holderOf(int fd) {
    char text[32] = {};
    const ssize_t got = ::pread(fd, text, sizeof text - 1, 0);
    std::string holder(text, got > 0 ? static_cast<std::size_t>(got) : 0);
    while (!holder.empty() && (holder.back() == '\n' || holder.back() == ' ')) holder.pop_back();
    return holder.find_first_not_of("0123456789") == std::string::npos ? holder : std::string();
}

} // namespace

FolderLock::FolderLock(const std::filesystem::path &folder, Mode mode) : file_(folder / fileName) {
    const auto lockedBySomeoneElse = [&](int fd, int error) {
        const std::string holder = holderOf(fd);
        ::close(fd);
        if (error != EWOULDBLOCK)
            throw std::runtime_error("cannot lock the folder " + folder.string() + ": " + std::strerror(error));
        throw FolderLocked("another plix-sandbox run" + (holder.empty() ? "" : " (process " + holder + ")") +
                               " is writing into " + folder.string() +
                               "; wait until it has ended, or play into another --out folder",
                           holder);
    };
    // The last holder removes the file when it lets go: a lock taken on a
    // file that is no longer the one at the name is taken again.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int fd = ::open(file_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd < 0)
            throw std::runtime_error("cannot lock the folder " + folder.string() + ": " + std::strerror(errno));
        if (mode == Mode::exclusive) {
            if (::flock(fd, LOCK_EX | LOCK_NB) != 0) lockedBySomeoneElse(fd, errno);
        } else {
            // A run readying the folder holds it exclusively for a moment.
            bool taken = false;
            for (int wait = 0; wait < 100 && !taken; ++wait) {
                taken = ::flock(fd, LOCK_SH | LOCK_NB) == 0;
                if (!taken && errno != EWOULDBLOCK) lockedBySomeoneElse(fd, errno);
                if (!taken) ::usleep(50'000);
            }
            if (!taken) lockedBySomeoneElse(fd, EWOULDBLOCK);
        }
        struct stat locked {}, named {};
        if (::fstat(fd, &locked) == 0 && ::stat(file_.c_str(), &named) == 0 && locked.st_dev == named.st_dev &&
            locked.st_ino == named.st_ino) {
            const std::string pid = std::to_string(::getpid()) + "\n";
            if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, pid.data(), pid.size(), 0) < 0) {
                // The lock holds without the holder's number.
            }
            handle_ = fd;
            return;
        }
        ::close(fd);
    }
    throw std::runtime_error("cannot lock the folder " + folder.string() + ": its lock file keeps changing");
}

void FolderLock::share() {
    if (handle_ >= 0 && ::flock(static_cast<int>(handle_), LOCK_SH) != 0) {
        // Still exclusive: the folder is only not shared.
    }
}

FolderLock::~FolderLock() {
    if (handle_ < 0) return;
    // The last holder removes the file, while still holding it, so no one
    // takes the old file; a holder that is not the last leaves it.
    if (::flock(static_cast<int>(handle_), LOCK_EX | LOCK_NB) == 0) ::unlink(file_.c_str());
    ::close(static_cast<int>(handle_));
}

} // namespace plix::platform
