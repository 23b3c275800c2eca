// A progress bar drawn in place on one line of a stream (stderr), for
// terminals only: when disabled it writes nothing at all. It shows the work
// done of the total, the pace and the time left:
//   [################........................] 8/20 frames, 2.4 frames/s, 5 s left
// and only once the work has taken a second, so short runs print nothing.
#pragma once

#include <chrono>
#include <functional>
#include <ostream>
#include <string>

namespace plix::sandbox {

class ProgressBar {
public:
    using Clock = std::chrono::steady_clock;

    // The clock is the steady clock; a test hands in its own.
    ProgressBar(std::ostream &out, long long total, std::string unit, bool enabled,
                std::function<Clock::time_point()> now = Clock::now);
    ~ProgressBar();
    ProgressBar(const ProgressBar &) = delete;
    ProgressBar &operator=(const ProgressBar &) = delete;

    // Redraws at most about ten times a second, and always at the end; the
    // first time once a second has passed since the bar was made.
    void update(long long done);
    // Clears the line so that what follows starts on a clean line.
    void finish();

    // The line for `done` of the total after `elapsed` since the bar was made.
    std::string line(long long done, std::chrono::duration<double> elapsed) const;

private:
    std::ostream &out_;
    long long total_;
    std::string unit_;
    bool enabled_;
    std::function<Clock::time_point()> now_;
    Clock::time_point start_;
    bool drawn_ = false;
    std::size_t drawnLength_ = 0;
    Clock::time_point lastDraw_{};
};

// "42 s", "3 min 05 s", "2 h 07 min": a duration as a person reads it.
std::string durationText(double seconds);

} // namespace plix::sandbox
