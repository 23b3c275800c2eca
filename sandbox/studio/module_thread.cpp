#include "studio/module_thread.h"

namespace plix::studio {

ModuleThread::ModuleThread() : thread_([this] { run(); }) {}

ModuleThread::~ModuleThread() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void ModuleThread::post(std::function<void()> work) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(std::move(work));
    }
    wake_.notify_one();
}

void ModuleThread::setIdleWork(std::function<bool()> step) {
    // Posted, so that it changes between two pieces of work, never during a step.
    call([this, step = std::move(step)]() mutable {
        const std::lock_guard<std::mutex> lock(mutex_);
        idle_ = std::move(step);
        idleBusy_ = static_cast<bool>(idle_);
    });
}

void ModuleThread::run() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
        if (queue_.empty() && !stopping_ && idle_ && idleBusy_) {
            std::function<bool()> step = idle_;
            lock.unlock();
            bool more = false;
            try {
                more = step();
            } catch (...) { // idle work is a nicety: a failure ends it until the next request
            }
            lock.lock();
            idleBusy_ = more;
            continue;
        }
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (queue_.empty()) return; // stopping, nothing left
        std::function<void()> work = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        work(); // a packaged task: keeps its own exceptions
        lock.lock();
        idleBusy_ = static_cast<bool>(idle_);
    }
}

} // namespace plix::studio
