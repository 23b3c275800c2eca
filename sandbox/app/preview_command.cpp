/*
 * Runs the preview subcommand. drawPreviewFromCache draws the contact sheet and/or GIF from the
 * cache in the output folder, and reports its steps to a callback that checks for stop requests
 * and feeds a progress bar. When it is done, the names written are printed. Without the preview in
 * the build, the command prints why and returns 1.
 */
#include "app/preview_command.h"

#include <memory>

#include "app/command_messages.h"
#include "app/progress_bar.h"
#include "player/sandbox_error.h"
#include "plix/platform/stop_requests.h"
#include "plix/platform/terminal.h"
#include "scene/printable_text.h"
#ifdef PLIX_HAVE_PREVIEW
#include "player/cache_preview.h"
#endif

namespace plix::sandbox {

int runPreview(const PreviewOptions &options, std::ostream &out, std::ostream &err) {
#ifdef PLIX_HAVE_PREVIEW
    try {
        const platform::StopRequests stopRequests;
        std::unique_ptr<ProgressBar> progress;
        const CachePreviewResult result =
            drawPreviewFromCache({options.out, options.preview}, [&](long long done, long long total) {
                platform::throwIfStopRequested();
                if (!progress)
                    progress = std::make_unique<ProgressBar>(
                        err, total, "frames", options.progress.value_or(platform::standardErrorIsTerminal()));
                progress->update(done);
            });
        // The bar exists only if the callback ran at least once.
        if (progress) progress->finish();
        std::string list;
        for (const std::string &name : result.written) list += (list.empty() ? "" : ", ") + name;
        out << "wrote " << scene::printable(options.out.string()) << ": " << scene::printable(list) << " of "
            << result.frames << " frames of " << scene::printable(result.sceneName) << " from its cache\n";
        return 0;
    } catch (const platform::StopRequested &stop) {
        err << "plix-sandbox: " << stop.what() << ": no preview was written\n";
        err.flush();
        // err is flushed before control passes to endAsSignalled, so the message is written out
        // first.
        platform::endAsSignalled(stop.signal());
    } catch (const std::exception &error) {
        err << "plix-sandbox: " << failureMessage(error) << "\n";
        return 1;
    }
#else
    (void)options;
    (void)out;
    err << "plix-sandbox: this build has no preview (it needs libgd when built)\n";
    return 1;
#endif
}

} // namespace plix::sandbox
