// The progress bar of play (and preview): what it says after how long, on a
// clock of the test's own, so nothing depends on the machine's speed.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "app/progress_bar.h"

namespace {

using plix::sandbox::durationText;
using plix::sandbox::ProgressBar;
using namespace std::chrono_literals;

// Each case formats one line from the done count and elapsed seconds. For 8/20 after 4 s, 40
// columns times 8/20 gives 16 '#', the pace is 8/4 = 2.00, and 12 frames left at 2/s gives 6 s.
// With nothing done there is no pace, and at the total there is no time left.
TEST(ProgressBar, TellsDoneTotalPaceAndTimeLeft) {
    struct Case {
        long long total, done;
        double seconds;
        const char *expected;
    } cases[] = {
        {20, 0, 0.5, "[........................................] 0/20 frames"},
        {20, 8, 4.0, "[################........................] 8/20 frames, 2.00 frames/s, 6 s left"},
        {20, 20, 8.0, "[########################################] 20/20 frames, 2.50 frames/s"},
        {1000, 1, 3.0, "[........................................] 1/1000 frames, 0.33 frames/s, 49 min 57 s left"},
        {1000000, 500, 20.0, "[........................................] 500/1000000 frames, 25.0 frames/s, 11 h 06 min left"},
        {6, 9, 3.0, "[########################################] 6/6 frames, 2.00 frames/s"}, // more than the total
    };
    for (const Case &c : cases) {
        std::ostringstream sink;
        const ProgressBar bar(sink, c.total, "frames", true);
        EXPECT_EQ(bar.line(c.done, std::chrono::duration<double>(c.seconds)), c.expected);
    }
    std::ostringstream sink;
    // The unit text is printed as given. 12 of 24 after 1 s gives 12.0 frames/s and 12 left, which
    // is 1 s.
    const ProgressBar sampling(sink, 24, "frames sampled for the view", true);
    EXPECT_EQ(sampling.line(12, std::chrono::duration<double>(1.0)),
              "[####################....................] 12/24 frames sampled for the view, 12.0 frames/s, 1 s left");
    EXPECT_EQ(durationText(59.4), "59 s");
    // 3599.6 rounds up to 3600 s, so it is shown as hours with zero-padded minutes.
    EXPECT_EQ(durationText(3599.6), "1 h 00 min");
}

TEST(ProgressBar, ShownOnlyOnceASecondHasPassedAndClearedAtTheEnd) {
    // The lambda captures `now` by reference, so advancing `now` moves the bar's clock without any
    // real waiting.
    ProgressBar::Clock::time_point now{};
    const auto clock = [&now] { return now; };
    for (const bool enabled : {true, false}) {
        std::ostringstream out;
        {
            ProgressBar bar(out, 4, "frames", enabled, clock);
            // 0.4 s have passed, which is under a second, so nothing may be drawn yet.
            now += 400ms;
            bar.update(1);
            EXPECT_EQ(out.str(), "") << "a run shorter than a second shows nothing";
            // At 1.2 s the pace is 2/1.2 = 1.67, and 2 frames left take 1.2 s, shown as "1 s
            // left". The leading '\r' lets each redraw overwrite the last.
            now += 800ms;
            bar.update(2);
            EXPECT_EQ(out.str(), enabled ? "\r[####################....................] 2/4 frames, 1.67 frames/s, 1 s left" : "");
            // Only 50 ms pass after the last draw.
            now += 50ms;
            bar.update(3); // within a tenth of a second: not redrawn
            bar.update(4); // the end: always drawn
            // After finish and the end of the block, an enabled bar's output must end on '\r'.
            bar.finish();
        }
        const std::string text = out.str();
        if (enabled) {
            EXPECT_NE(text.find("4/4 frames"), std::string::npos) << text;
            EXPECT_EQ(text.find("3/4"), std::string::npos) << text;
            EXPECT_EQ(text.back(), '\r') << "the line is cleared at the end";
        } else {
            EXPECT_EQ(text, "") << "disabled: nothing at all";
        }
    }
}

} // namespace
