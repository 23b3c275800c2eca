// A lock on a folder that processes write into, held for as long as the
// FolderLock lives: a lock file (.plix-lock) in the folder, locked by the
// system (flock on POSIX, a file no one else may open for writing on
// Windows) and holding the last holder's process id. The system lets go of
// the lock when the process ends in any way, even killed, so a lock is never
// left behind; the last holder removes the file when it lets go.
//
// Exclusive: one process alone (a run that readies the folder). Shared:
// several processes at once (slices of one scene, each writing its own
// frames) while no one holds it exclusively. On Windows a shared lock is
// exclusive too: slices there write into one folder one after another.
#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace plix::platform {

// Another process holds the folder's lock.
class FolderLocked : public std::runtime_error {
public:
    FolderLocked(const std::string &message, std::string holder)
        : std::runtime_error(message), holder_(std::move(holder)) {}
    // The holder's process id as its lock file says, or "" when unknown.
    const std::string &holder() const { return holder_; }

private:
    std::string holder_;
};

class FolderLock {
public:
    static constexpr const char *fileName = ".plix-lock";

    enum class Mode { exclusive, shared };

    // Takes the lock of `folder`, which must exist: exclusive without
    // waiting; shared waiting up to a few seconds for an exclusive holder
    // (a run readying the folder takes that long at most). Throws
    // FolderLocked when another process holds it, std::runtime_error when
    // the lock file cannot be made.
    explicit FolderLock(const std::filesystem::path &folder, Mode mode = Mode::exclusive);
    // An exclusive lock becomes shared: others may now share the folder.
    void share();
    ~FolderLock();
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;

private:
    std::filesystem::path file_;
    std::intptr_t handle_ = -1;
};

} // namespace plix::platform
