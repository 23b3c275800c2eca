/*
 * Runs the studio for one scene until a stop is requested or the server ends. It checks the
 * options and the scene's frame count, finds the module and listen address, and picks where Save
 * scene writes. It then builds the session on a module thread and binds the server. It prints the
 * URL with its access token and serves on a second thread while this one polls for a stop. Builds
 * without studio support only report that and return 1.
 */
#include "app/studio_command.h"

#ifdef PLIX_HAVE_STUDIO

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "app/command_messages.h"
#include "player/frame_range.h"
#include "app/module_location.h"
#include "player/run_inputs.h"
#include "files/atomic_file.h"
#include "player/sandbox_error.h"
#include "player/scene_source.h"
#include "studio/studio_session.h"
#include "plix/platform/stop_requests.h"
#include "studio/access_guard.h"
#include "studio/listen_address.h"
#include "studio/module_thread.h"
#include "studio/studio_api.h"
#include "studio/studio_server.h"

namespace plix::sandbox {
namespace {

int studio(const StudioOptions &options, std::ostream &out, std::ostream &err) {
    // Checked before anything is read, so a bad port fails without touching the scene or the
    // module.
    if (options.port < 0 || options.port > 65535) throw SandboxError("--port takes 0 to 65535");
    // From here on a stop request ends the studio cleanly, also while it starts.
    const platform::StopRequests stopRequests;
    // Polls the signal that the StopRequests object above arms; any nonzero value counts as a
    // stop.
    const auto stopRequested = [] { return platform::stopRequestSignal() != 0; };
    SceneSource source = readSceneSource(options.scene);
    // The error starts with the scene's frames line, so the message points at the line to change.
    if (const FrameRange frames{source.scene.firstFrame, source.scene.lastFrame}; frames.count() > mostFramesPerRun)
        throw SandboxError(sceneLinePrefix(source, source.scene.framesLine) + "the scene's frames are " +
                           describeFrames(frames) + "; the studio's timeline holds at most " +
                           withThousands(mostFramesPerRun) +
                           ": shorten the scene's 'frames' line, or play the animation in slices with "
                           "play --frames A-B");
    const std::filesystem::path modulePath = resolveModulePath(options.module);
    const studio::ListenAddress listenAt = studio::resolveListenAddress(options.listen);
    std::optional<std::filesystem::path> saveTarget = options.save;
    // Without --save, Save scene writes back over the scene file; a scene with no file and no
    // --save has no target.
    if (!saveTarget && source.file) saveTarget = *source.file;
    if (options.save) {
        std::vector<files::NamedPath> inputs = inputsOf(source, modulePath);
        if (source.file) inputs.erase(inputs.begin()); // saving over the scene itself is what Save scene is for
        refuseOutputClashes(inputs, {{*options.save, "--save"}});
    }
    // An unwritable explicit --save path stops the studio, but an unwritable scene file only
    // prints a note, since the studio can still edit.
    if (saveTarget) {
        try {
            files::checkCanWrite(*saveTarget);
        } catch (const std::runtime_error &problem) {
            if (options.save) throw SandboxError(std::string("--save: ") + problem.what());
            err << "plix-sandbox: note: Save scene will fail: " << problem.what() << "\n";
        }
    }

    // Every call into the module happens on this one thread, from the
    // effects' creation to their destruction.
    studio::ModuleThread moduleThread;
    // The source is moved into the session here, so it is not used after this call.
    std::unique_ptr<StudioSession> session = moduleThread.call([&] {
        return std::make_unique<StudioSession>(std::move(source), modulePath, saveTarget);
    });
    // Its destructor runs on every exit below, thrown ones included. It clears the idle work first
    // so no countStep runs on a session being destroyed, then frees the session on the module
    // thread.
    struct EndSession {
        studio::ModuleThread &thread;
        std::unique_ptr<StudioSession> &session;
        ~EndSession() {
            thread.setIdleWork(nullptr);
            thread.call([this] { session.reset(); });
        }
    } endSession{moduleThread, session};
    // Between requests, the chart's counts (never delaying a frame asked for
    // by more than one frame of counting).
    moduleThread.setIdleWork([&session] { return session->countStep(); });

    studio::StudioServer server;
    // The URL and the guard use the port bind returns, not options.port.
    const int port = server.bind(listenAt.numeric, options.port);
    const studio::StudioApi api(
        *session, moduleThread,
        studio::AccessGuard(listenAt.numeric, port, studio::newAccessToken(), listenAt.isName ? listenAt.given : ""));
    const std::string url =
        "http://" + listenAt.urlHost() + ":" + std::to_string(port) + "/?token=" + api.guard().token();
    out << url << std::endl;

    if (!listenAt.loopback)
        err << "plix-sandbox: warning: the studio listens on " << listenAt.given
            << (listenAt.given != listenAt.numeric ? " (" + listenAt.numeric + ")" : std::string())
            << (listenAt.wildcard ? ", every address of this machine" : "")
            << ", so other machines can reach it; anyone with the URL's token can edit and save the scene\n";
    // Read on the module thread, because the session is only ever touched there.
    const studio::StudioScene scene = moduleThread.call([&session] { return session->scene(); });
    for (const std::string &note : scene.notes) err << "plix-sandbox: note: " << note << "\n";
    err << "plix-sandbox: studio of " << scene.name << " at " << url << " (Ctrl-C stops it)" << std::endl;

    std::atomic<bool> serverEnded = false;
    // Starts true, so a server that ended only because of a stop is not reported as failing.
    bool served = true;
    std::thread serving([&] {
        served = server.serve(api);
        // Set last, so once the loop sees it, served is final; join then makes it visible here.
        serverEnded = true;
    });
    while (!stopRequested() && !serverEnded) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The server's stop does nothing before its loop runs, so a stop asked
    // for while the studio started is asked again until the loop has ended.
    while (!serverEnded) {
        server.stop();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    serving.join();
    // A server that returned false without a stop request is an error; after a stop it is not.
    if (!stopRequested() && !served) throw SandboxError("the studio's server stopped: it could not accept connections");
    err << "plix-sandbox: studio stopped" << std::endl;
    return 0;
}

} // namespace

bool studioAvailable() { return true; }

int runStudio(const StudioOptions &options, std::ostream &out, std::ostream &err) {
    try {
        return studio(options, out, err);
    } catch (const std::exception &error) { // scene mistakes, module failures, a port in use
        // Returns 1 for any std::exception, so scene mistakes and bind failures reach the user as
        // one line.
        err << "plix-sandbox: " << failureMessage(error) << "\n";
        return 1;
    }
}

} // namespace plix::sandbox

#else // built without cpp-httplib or three.js

namespace plix::sandbox {

bool studioAvailable() { return false; }

int runStudio(const StudioOptions &, std::ostream &, std::ostream &err) {
    err << "plix-sandbox: this build has no studio (it needs cpp-httplib and three.js when built)\n";
    return 1;
}

} // namespace plix::sandbox

#endif
