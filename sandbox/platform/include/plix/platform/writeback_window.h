// Large files written one after another (a cache of many frames): each
// file's pages go to the disk as soon as it is written, and once a few newer
// files are on their way there, its pages leave the system's file cache. A
// bake of many gigabytes then runs at the disk's pace from its first frame
// (the progress bar's time left holds), never leaves gigabytes of unwritten
// pages for the system to flush in one go later, and does not push the
// user's other files out of memory. Where the system offers no such control
// (Windows), the files are left to it as any others.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>

namespace plix::platform {

class WritebackWindow {
public:
    // filesOnTheirWay: how many written files may still be going to the
    // disk; a file beyond that is waited for, then dropped from the cache.
    explicit WritebackWindow(std::size_t filesOnTheirWay = 4);
    // Lets go of the files still on their way, without waiting for them.
    ~WritebackWindow();
    WritebackWindow(const WritebackWindow &) = delete;
    WritebackWindow &operator=(const WritebackWindow &) = delete;

    // `file` has just been written in full. Never throws: a file that cannot
    // be opened or controlled is left to the system.
    void written(const std::filesystem::path &file) noexcept;

private:
    struct Files;
    std::unique_ptr<Files> files_;
};

} // namespace plix::platform
