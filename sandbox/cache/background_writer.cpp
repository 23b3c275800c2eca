/*
 * Writes files on one worker thread through a single slot: write waits until the slot is empty and
 * the worker idle, fills it, and returns the last written buffer. run empties the slot, writes
 * without the lock, and keeps that buffer and the first failure.
 */
#include "cache/background_writer.h"

#include "files/atomic_file.h"

namespace plix::cache {

BackgroundWriter::BackgroundWriter() : thread_([this] { run(); }) {}

BackgroundWriter::~BackgroundWriter() {
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // The predicate ignores failures, since writing_ returns to false even when a write
        // throws.
        changed_.wait(lock, [this] { return !waiting_ && !writing_; });
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void BackgroundWriter::throwIfFailed() {
    if (failure_) {
        std::exception_ptr failure = failure_;
        // Cleared before rethrowing, so each failure reaches exactly one caller.
        failure_ = nullptr;
        std::rethrow_exception(failure);
    }
}

void BackgroundWriter::write(std::filesystem::path target, std::string &content, const files::OutputRules &rules) {
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // One file at a time: the caller builds the next while this one is written.
        changed_.wait(lock, [this] { return (!waiting_ && !writing_) || failure_; });
        throwIfFailed();
        waiting_ = Job{std::move(target), std::move(content), rules};
        // Before the first file is written, spare_ is empty, so the caller gets back an empty
        // string.
        content = std::move(spare_);
    }
    changed_.notify_all();
}

void BackgroundWriter::flush() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return (!waiting_ && !writing_) || failure_; });
    throwIfFailed();
}

void BackgroundWriter::run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return waiting_ || stopping_; });
        if (!waiting_) return; // stopping, nothing left
        Job job = std::move(*waiting_);
        waiting_.reset();
        writing_ = true;
        lock.unlock();
        changed_.notify_all(); // room for the next file
        std::exception_ptr failure;
        try {
            files::writeFileAtomically(job.target, job.content, job.rules);
            written_.written(job.target);
        } catch (...) {
            failure = std::current_exception();
        }
        lock.lock();
        writing_ = false;
        // Later failures are dropped; the first one is kept until a caller rethrows it.
        if (failure && !failure_) failure_ = failure;
        spare_ = std::move(job.content);
        lock.unlock();
        changed_.notify_all();
        lock.lock();
    }
}

} // namespace plix::cache
