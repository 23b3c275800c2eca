// Whole files written on a thread of their own while the caller prepares the
// next: the caller hands over a file's content, which is put in place (whole
// or not at all, by files::writeFileAtomically) while the caller goes on.
// One file is written at a time and the next handed over once it is done, so
// memory stays at two buffers however many frames there are, and the buffers
// handed back keep their capacity from file to file. Written files go on to
// the disk at once, a few at a time (platform::WritebackWindow).
#pragma once

#include <condition_variable>
#include <exception>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "files/output_place.h"
#include "plix/platform/writeback_window.h"

namespace plix::cache {

class BackgroundWriter {
public:
    BackgroundWriter();
    // Waits until the files handed over are in place (or failed), then stops.
    ~BackgroundWriter();
    BackgroundWriter(const BackgroundWriter &) = delete;
    BackgroundWriter &operator=(const BackgroundWriter &) = delete;

    // Hands over `content` for `target`: `content` comes back holding a file
    // written earlier, a buffer to be overwritten next (its memory serves
    // again). Waits while the file handed over before is being written.
    // Throws the error of an earlier write, if any.
    void write(std::filesystem::path target, std::string &content, const files::OutputRules &rules);
    // Waits until every file handed over is in place; throws the first error.
    void flush();

private:
    struct Job {
        std::filesystem::path target;
        std::string content;
        files::OutputRules rules;
    };
    void run();
    void throwIfFailed(); // under mutex_

    std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<Job> waiting_;
    bool writing_ = false;
    bool stopping_ = false;
    std::exception_ptr failure_;
    std::string spare_; // a written file's buffer, handed back by the next write
    platform::WritebackWindow written_; // used on the writer's thread only
    std::thread thread_;
};

} // namespace plix::cache
