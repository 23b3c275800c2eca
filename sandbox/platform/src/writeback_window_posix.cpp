/*
 * On Linux, each written file's writeback starts at once and its descriptor stays open; once more
 * than `most` are pending, the oldest is waited for until on disk, its cached pages are dropped
 * and it is closed. Elsewhere written does nothing.
 */
#include "plix/platform/writeback_window.h"

#include <deque>

#include <fcntl.h>
#include <unistd.h>

namespace plix::platform {

struct WritebackWindow::Files {
    std::size_t most = 0;
    std::deque<int> onTheirWay; // descriptors, oldest first
};

WritebackWindow::WritebackWindow(std::size_t filesOnTheirWay) : files_(std::make_unique<Files>()) {
    files_->most = filesOnTheirWay;
}

WritebackWindow::~WritebackWindow() {
    for (int fd : files_->onTheirWay) ::close(fd);
}

void WritebackWindow::written(const std::filesystem::path &file) noexcept {
#if defined(__linux__)
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE); // start writing it out, without waiting
    files_->onTheirWay.push_back(fd);
    // With most 4 the fifth pending file makes the first one wait; with most 0 every file waits at
    // once.
    if (files_->onTheirWay.size() <= files_->most) return;
    const int oldest = files_->onTheirWay.front();
    files_->onTheirWay.pop_front();
    ::sync_file_range(oldest, 0, 0, SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
    ::posix_fadvise(oldest, 0, 0, POSIX_FADV_DONTNEED); // written: its pages are free for other work
    ::close(oldest);
#else
    (void)file;
#endif
}

} // namespace plix::platform
