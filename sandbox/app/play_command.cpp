/*
 * Runs the play subcommand. play fills a PlayRequest from the options and points a PlayReporter's
 * callbacks at stderr notes, stop checks and two progress bars. It then drives a PlayRun through
 * prepareOutputs, playFrames and finish, in that order, and prints what was written and the
 * summary line. runPlay turns the failures into exit codes and hands a stop request over to
 * endAsSignalled.
 */
#include "app/play_command.h"

#include <memory>
#include <string>
#include <vector>

#include "app/command_messages.h"
#include "app/module_location.h"
#include "app/panel_values.h"
#include "app/progress_bar.h"
#include "player/play_run.h"
#include "player/sandbox_error.h"
#include "plix/platform/stop_requests.h"
#include "plix/platform/terminal.h"
#include "scene/printable_text.h"

namespace plix::sandbox {
namespace {

int play(const PlayOptions &options, std::ostream &out, std::ostream &err) {
    PlayRequest request;
    // Without --preview the default is both when the build has a preview and none otherwise.
    // Asking for a preview in a build without one fails before the scene is read.
    request.preview = options.preview.value_or(previewAvailable() ? PreviewKind::both : PreviewKind::none);
    if (request.preview != PreviewKind::none && !previewAvailable())
        throw SandboxError("this plix-sandbox was built without the PNG/GIF preview (libgd); use --preview none");
    request.source = readSceneSource(options.scene);
    request.frames = options.frames;
    request.out = options.out;
    request.cache = options.cache;
    request.cachePrecision = options.cachePrecision;
    request.keepParked = options.keepParked;
    request.force = options.force;
    request.json = options.json;
    if (options.viewFrom) request.viewFrom = readSceneSource(*options.viewFrom);
    if (!options.sets.empty())
        request.editEffects = [&](SceneEffects &effects) {
            for (std::size_t e = 0; e < effects.effects().size(); ++e) {
                void *panel = effects.buildPanel(e);
                for (const std::string &edit : options.sets) {
                    const std::string set = enterPanelEdit(effects.panels(), panel, edit);
                    if (e == 0) out << "set " << scene::printable(set) << " on every effect\n";
                }
            }
        };
    // Called only for its checks. Running it before resolveModulePath makes an overlong range the
    // error reported, ahead of a missing module.
    playedRange(request.source, request.frames); // a range too long is named before a missing module
    request.modulePath = resolveModulePath(options.module);

    // Lives until play returns, so it spans every throwIfStopRequested call made below.
    const platform::StopRequests stopRequests;
    const bool showProgress = options.progress.value_or(platform::standardErrorIsTerminal());
    std::unique_ptr<ProgressBar> framing, progress;
    PlayReporter reporter;
    reporter.sceneNotes = [&](const std::vector<scene::SceneNote> &notes) { printNotes(err, notes); };
    reporter.note = [&](const std::string &text) { err << "plix-sandbox: note: " << text << "\n"; };
    reporter.betweenFrames = [] { platform::throwIfStopRequested(); };
    // progress is created only after prepareOutputs, so this callback needs playFrames to be the
    // first thing that reports frames.
    reporter.progress = [&](long long done) { progress->update(done); };
    reporter.framing = [&](long long done, long long total) { // before the first frame of a large scene
        platform::throwIfStopRequested();
        // Made on the first call, because only then is its total known. It finishes itself once
        // done reaches the total.
        if (!framing) framing = std::make_unique<ProgressBar>(err, total, "frames sampled for the view", showProgress);
        framing->update(done);
        if (done >= total) framing->finish();
    };

    PlayRun run(std::move(request), std::move(reporter));
    run.prepareOutputs();
    progress = std::make_unique<ProgressBar>(err, run.range().count(), "frames", showProgress);
    run.playFrames();
    progress->finish();
    const PlaySummary &summary = run.finish();

    std::string list;
    for (const std::string &name : summary.written) list += (list.empty() ? "" : ", ") + name;
    // Paths come from the user: shown as stderr shows them.
    out << "wrote " << scene::printable(options.out.string()) << ": " << scene::printable(list) << "\n";
    out << scene::printable(summary.oneLine()) << "\n";
    return 0;
}

} // namespace

int runPlay(const PlayOptions &options, std::ostream &out, std::ostream &err) {
    try {
        return play(options, out, err);
    } catch (const platform::StopRequested &stop) {
        err << "plix-sandbox: " << stop.what() << ": the frames finished before it are in place, no temporary "
                                                  "file is left\n";
        err.flush();
        platform::endAsSignalled(stop.signal());
    } catch (const CommandLineError &error) { // an edit the panel cannot take
        err << "plix-sandbox: " << failureMessage(error) << "\n";
        return 2;
    } catch (const std::exception &error) { // scene mistakes, module failures, unwritable outputs
        err << "plix-sandbox: " << failureMessage(error) << "\n";
        return 1;
    }
}

} // namespace plix::sandbox
