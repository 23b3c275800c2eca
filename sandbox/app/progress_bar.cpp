/*
 * Draws an in-place progress line and clears it. update throttles and rewrites the line after a
 * carriage return, line builds the text, and finish blanks it. The destructor calls finish, so a
 * bar that is dropped does not leave its text on the terminal.
 */
#include "app/progress_bar.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace plix::sandbox {

ProgressBar::ProgressBar(std::ostream &out, long long total, std::string unit, bool enabled,
                         std::function<Clock::time_point()> now)
    : out_(out), total_(std::max(total, 1LL)), unit_(std::move(unit)), enabled_(enabled), now_(std::move(now)),
      start_(now_()) {}

ProgressBar::~ProgressBar() { finish(); }

void ProgressBar::update(long long done) {
    if (!enabled_) return;
    const auto now = now_();
    // Nothing is drawn within the first second.
    if (!drawn_ && now - start_ < std::chrono::seconds(1)) return; // short work shows no bar
    // After the first draw, redraws come at most every 100 ms, except that reaching the total
    // always redraws.
    if (drawn_ && done < total_ && now - lastDraw_ < std::chrono::milliseconds(100)) return;
    lastDraw_ = now;
    const std::string text = line(done, now - start_);
    // Spaces over what a longer line before left behind.
    const std::size_t pad = drawnLength_ > text.size() ? drawnLength_ - text.size() : 0;
    out_ << "\r" << text << std::string(pad, ' ') << std::flush;
    drawnLength_ = text.size();
    drawn_ = true;
}

std::string durationText(double seconds) {
    // Rounds to whole seconds and treats negatives as 0. 185 s gives "3 min 05 s" and 3725 s gives
    // "1 h 02 min".
    const long long s = std::llround(std::max(seconds, 0.0));
    char text[48];
    if (s < 60)
        std::snprintf(text, sizeof text, "%lld s", s);
    else if (s < 3600)
        std::snprintf(text, sizeof text, "%lld min %02lld s", s / 60, s % 60);
    else
        std::snprintf(text, sizeof text, "%lld h %02lld min", s / 3600, s / 60 % 60);
    return text;
}

std::string ProgressBar::line(long long done, std::chrono::duration<double> elapsed) const {
    constexpr int width = 40;
    const long long clamped = std::clamp(done, 0LL, total_);
    // With total 20 and done 8, 8 * 40 / 20 = 16 '#' and 24 '.'.
    const int filled = static_cast<int>(clamped * width / total_);
    std::string text = "[" + std::string(static_cast<std::size_t>(filled), '#') +
                       std::string(static_cast<std::size_t>(width - filled), '.') + "] " + std::to_string(clamped) +
                       "/" + std::to_string(total_) + " " + unit_;
    const double seconds = elapsed.count();
    if (clamped == 0 || seconds <= 0.0) return text;
    // 8 frames done in 3.33 s is 2.4 frames/s, shown with two decimals because it is under 10. The
    // 12 frames left at that pace give "4 s left", since 12 / 2.4 is about 4.2 s and rounds down
    // to 4 s. At 10 per second or more, one decimal is shown.
    const double pace = static_cast<double>(clamped) / seconds;
    const std::string counted = unit_.substr(0, unit_.find(' ')); // "frames" of "frames sampled for the view"
    char rate[64];
    std::snprintf(rate, sizeof rate, pace < 10.0 ? ", %.2f %s/s" : ", %.1f %s/s", pace, counted.c_str());
    text += rate;
    if (clamped < total_) text += ", " + durationText(static_cast<double>(total_ - clamped) / pace) + " left";
    return text;
}

void ProgressBar::finish() {
    if (!enabled_ || !drawn_) return;
    // Blanks the drawn width and returns to the start of the line. Resetting drawn_ means a later
    // update draws again straight away, since the first second has already passed.
    out_ << "\r" << std::string(drawnLength_, ' ') << "\r" << std::flush;
    drawn_ = false;
    drawnLength_ = 0;
}

} // namespace plix::sandbox
