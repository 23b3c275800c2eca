/*
 * Turns an ApiRequest into an ApiResponse with no socket involved. handle checks the Host header
 * first, then the token for /api/ paths, and otherwise serves embedded files. handleApi picks one
 * response builder by path and method. Every call into the model goes through moduleThread_.call,
 * which blocks until the module thread has run it, while JSON is built on the caller's thread. The
 * scene is read once at construction into scene_, and any std::exception raised while handling
 * becomes a 500 carrying its message.
 */
#include "studio/studio_api.h"

#include <cctype>
#include <charconv>
#include <chrono>
#include <exception>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "studio/embedded_files.h"
#include "studio/frame_encoding.h"
#include "studio/panel_json.h"

namespace plix::studio {
namespace {

using nlohmann::json;

// The body is compact JSON text, and the response has no headers of its own.
ApiResponse jsonResponse(int status, const json &body) {
    return {status, "application/json", body.dump(), {}};
}

ApiResponse errorResponse(int status, const std::string &message) {
    return jsonResponse(status, json{{"error", message}});
}

// A 405 answer carries the methods it accepts in Allow, such as "GET, POST".
ApiResponse methodNotAllowed(const std::string &allowed) {
    ApiResponse response = errorResponse(405, "use " + allowed + " here");
    response.headers["Allow"] = allowed;
    return response;
}

// A missing header reads as the empty string. Names must be given in lower case, as ApiRequest
// stores them.
std::string headerOf(const ApiRequest &request, const std::string &name) {
    const auto found = request.headers.find(name);
    return found == request.headers.end() ? std::string() : found->second;
}

// Accepts only text that is wholly a number within Integer's range. "42" passes, while "", "4x", "
// 4", "+4", "99999999999" for int, and "-1" for an unsigned type all give nullopt.
template <class Integer>
std::optional<Integer> wholeNumber(std::string_view text) {
    Integer value{};
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

// "application/json", with or without parameters such as a charset.
// Media types are compared without regard to case, and around spaces.
bool isJsonContent(const std::string &contentType) {
    // For example, " Application/JSON ; charset=utf-8" becomes "application/json". An all-blank
    // type ends up empty.
    std::string type = contentType.substr(0, contentType.find(';'));
    type.erase(0, type.find_first_not_of(" \t"));
    type.erase(type.find_last_not_of(" \t") + 1);
    for (char &c : type) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return type == "application/json";
}

// The body as a JSON object, or the reason it is not one.
std::optional<json> jsonObject(const std::string &body, std::string &problem) {
    json parsed;
    try {
        parsed = json::parse(body);
    } catch (const json::out_of_range &) { // a number too large for a double, such as 1e999
        problem = "a number in the body is not a finite number";
        return std::nullopt;
    } catch (const json::exception &) {
        problem = "the body is not JSON";
        return std::nullopt;
    }
    if (!parsed.is_object()) {
        problem = "the body must be a JSON object";
        return std::nullopt;
    }
    return parsed;
}

json pointJson(const geometry::Vec3 &p) { return json::array({p.x, p.y, p.z}); }

} // namespace

// scene_ is declared after moduleThread_, so the thread reference is already set when the scene is
// fetched on it.
StudioApi::StudioApi(StudioModel &model, ModuleThread &moduleThread, AccessGuard guard)
    : model_(model), moduleThread_(moduleThread), guard_(std::move(guard)),
      scene_(moduleThread_.call([&model] { return model.scene(); })) {}

ApiResponse StudioApi::handle(const ApiRequest &request) const {
    ApiResponse response;
    try {
        // Host is checked before anything else, so a wrong Host is refused even for the page's
        // files.
        if (!guard_.hostAllowed(headerOf(request, "host"))) {
            response = errorResponse(403, "refused: the Host header does not name this studio's address");
        } else if (request.path.starts_with("/api/")) {
            // A header that is present wins over the query parameter, even when the header is
            // empty.
            const std::string token =
                request.headers.contains("x-plix-token") ? headerOf(request, "x-plix-token")
                : request.query.contains("token")        ? request.query.at("token")
                                                         : std::string();
            response = guard_.tokenMatches(token) ? handleApi(request)
                                                  : errorResponse(403, "refused: the studio's token is missing or wrong");
        } else if (request.method != "GET" && request.method != "HEAD") {
            response = methodNotAllowed("GET");
        } else if (const EmbeddedFile *file = findEmbeddedFile(request.path == "/" ? "/index.html" : request.path)) {
            response = {200, std::string(file->contentType), std::string(file->content), {{"Cache-Control", "no-cache"}}};
        } else {
            response = {404, "text/plain; charset=utf-8", "no such page\n", {}};
        }
    } catch (const std::exception &error) { // a module or model failure, a full disk
        response = errorResponse(500, error.what());
    }
    // Set after the try block, so 403, 404 and 500 answers carry these headers too.
    response.headers["X-Content-Type-Options"] = "nosniff";
    response.headers["Referrer-Policy"] = "no-referrer";
    response.headers["Content-Security-Policy"] = "frame-ancestors 'none'; connect-src 'self'; object-src 'none'";
    // Overrides the no-cache of files, and any Cache-Control a builder set, on every API answer.
    if (request.path.starts_with("/api/")) response.headers["Cache-Control"] = "no-store";
    return response;
}

ApiResponse StudioApi::handleApi(const ApiRequest &request) const {
    const std::string_view path = request.path;
    // HEAD is routed as GET.
    const bool get = request.method == "GET" || request.method == "HEAD";
    const bool post = request.method == "POST";
    // Size and media type are checked before the path, so an oversized POST to an unknown API path
    // gets 413, not 404.
    if (post) {
        if (request.body.size() > maxBodyBytes)
            return errorResponse(413, "the body is larger than " + std::to_string(maxBodyBytes) + " bytes");
        if (!isJsonContent(headerOf(request, "content-type")))
            return errorResponse(415, "send the body as application/json");
    }

    if (path == "/api/scene") return get ? sceneResponse() : methodNotAllowed("GET");
    if (path == "/api/counts") return get ? countsResponse() : methodNotAllowed("GET");
    if (path == "/api/save") return post ? saveResponse(request.body) : methodNotAllowed("POST");
    if (path.starts_with("/api/frame/")) {
        if (!get) return methodNotAllowed("GET");
        // "/api/frame/-3" parses as -3 and is passed on, while "/api/frame/" and "/api/frame/1.5"
        // give 400.
        const auto frame = wholeNumber<int>(path.substr(std::string_view("/api/frame/").size()));
        if (!frame) return errorResponse(400, "a frame is a whole number within 32 bits, as in /api/frame/42");
        const auto format = request.query.find("format");
        return frameResponse(*frame, format == request.query.end() ? "binary" : format->second);
    }
    if (path.starts_with("/api/panel/")) {
        // Only the form is checked here. Whether the effect exists is checked against scene_ by
        // the builders.
        const auto effect = wholeNumber<std::size_t>(path.substr(std::string_view("/api/panel/").size()));
        if (!effect) return errorResponse(400, "an effect is named by its number from 0, as in /api/panel/0");
        if (get) return panelResponse(*effect);
        if (post) return editResponse(*effect, request.body);
        return methodNotAllowed("GET, POST");
    }
    return errorResponse(404, "no such API call");
}

// Everything except notes comes from the cached scene. Notes are fetched anew each time because
// they follow the settings the effects hold now.
ApiResponse StudioApi::sceneResponse() const {
    const StudioScene &scene = scene_;
    json effects = json::array();
    for (std::size_t e = 0; e < scene.effects.size(); ++e)
        effects.push_back({{"index", e},
                           {"object", scene.effects[e].object},
                           {"effect", scene.effects[e].number},
                           {"points", scene.effects[e].points}});
    json emitters = json::array();
    for (const EmitterPath &emitter : scene.emitters) {
        json path = json::array();
        for (const geometry::Vec3 &p : emitter.positions) path.push_back(pointJson(p));
        emitters.push_back({{"object", emitter.object}, {"frames", emitter.frames}, {"path", path}});
    }
    return jsonResponse(200, {{"name", scene.name},
                              {"fps", scene.fps},
                              {"firstFrame", scene.firstFrame},
                              {"lastFrame", scene.lastFrame},
                              {"effects", effects},
                              {"emitters", emitters},
                              {"notes", moduleThread_.call([this] { return model_.notes(); })},
                              {"openingFrame", scene.openingFrame},
                              {"saveTarget", scene.saveTarget}});
}

ApiResponse StudioApi::countsResponse() const {
    const StudioCounts counts = moduleThread_.call([this] { return model_.counts(); });
    json effects = json::array();
    for (const std::vector<long long> &inFlight : counts.inFlight) {
        json values = json::array();
        // -1, meaning not counted yet, becomes JSON null. At 600 frames, say, the first request
        // may show mostly nulls until idle steps fill them in.
        for (const long long n : inFlight) values.push_back(n < 0 ? json(nullptr) : json(n));
        effects.push_back(values);
    }
    return jsonResponse(200, {{"frames", counts.frames}, {"inFlight", effects}, {"edits", counts.edits},
                              {"complete", counts.complete}});
}

ApiResponse StudioApi::frameResponse(int frame, const std::string &format) const {
    if (format != "binary" && format != "json") return errorResponse(400, "format is binary (the default) or json");
    // Integer frame divided by double fps: frame 45 at 30 fps gives 1.5 s.
    const double time = frame / scene_.fps; // the time the module was given with the frame
    if (format == "binary") // encoded on the module thread as the module hands out the sparks
        return moduleThread_.call([this, frame, time] {
            const auto started = std::chrono::steady_clock::now();
            FrameBinaryWriter writer(frame, time);
            model_.frame(frame, writer);
            const double milliseconds =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
            return ApiResponse{200, "application/octet-stream", writer.finish(milliseconds), {}};
        });
    // The exact text takes long for many sparks: written off the module thread, from a copy.
    const geometry::FrameSparks sparks = moduleThread_.call([this, frame] {
        FrameSparksCopy copy;
        model_.frame(frame, copy);
        return std::move(copy.sparks);
    });
    return {200, "application/json", frameJson({frame, time, &sparks, &scene_.effects}), {}};
}

ApiResponse StudioApi::panelResponse(std::size_t effect) const {
    // Checked here so that an unknown effect answers 404 rather than the 500 the model's
    // std::out_of_range would produce.
    if (effect >= scene_.effects.size()) return errorResponse(404, "the scene has no effect " + std::to_string(effect));
    const auto controls = moduleThread_.call([this, effect] { return model_.panel(effect); });
    return jsonResponse(200, {{"effect", effect}, {"controls", panelJson(controls)}});
}

ApiResponse StudioApi::editResponse(std::size_t effect, const std::string &body) const {
    std::string problem;
    const auto edit = jsonObject(body, problem);
    if (!edit) return errorResponse(400, problem);
    // The body's shape is checked before the effect's range, so a malformed edit to a missing
    // effect answers 400.
    if (!edit->contains("id") || !(*edit)["id"].is_string() || !edit->contains("value"))
        return errorResponse(400, "an edit is {\"id\": \"grav\", \"value\": 3.5}");
    if (effect >= scene_.effects.size()) return errorResponse(404, "the scene has no effect " + std::to_string(effect));
    const std::string idName = (*edit)["id"].get<std::string>();
    const json value = (*edit)["value"];

    struct Outcome {
        int status = 200;
        std::string message;
        std::vector<standin::PanelControl> controls;
    };
    // [&] capture is sound because call blocks until the lambda has run. Lookup, conversion, entry
    // and re-reading run as one task, so no other queued work or idle step runs between them.
    const Outcome outcome = moduleThread_.call([&] {
        Outcome out;
        const std::vector<standin::PanelControl> controls = model_.panel(effect);
        const auto id = panelIdFromText(idName);
        const standin::PanelControl *control = nullptr;
        // An id that does not parse matches no control. If ids repeat, the last match is used.
        for (const standin::PanelControl &c : controls)
            if (id && c.id == *id) control = &c;
        if (control == nullptr) return Outcome{400, "the panel has no control '" + idName + "'", {}};
        std::string expected;
        // On failure, expected describes what the control takes, for the error text.
        const auto entered = panelValueFromJson(value, control->dataType, control->controlType, expected);
        if (!entered)
            return Outcome{400, "'" + idName + "' (" + control->label + ") takes " + expected + "; got " + value.dump(), {}};
        if (!model_.enter(effect, control->id, *entered))
            return Outcome{400, "the panel took no value for '" + idName + "'", {}};
        // The panel is read again after the entry, so the answer shows the values the module now
        // holds.
        out.controls = model_.panel(effect);
        return out;
    });
    if (outcome.status != 200) return errorResponse(outcome.status, outcome.message);
    return jsonResponse(200, {{"effect", effect}, {"controls", panelJson(outcome.controls)}});
}

ApiResponse StudioApi::saveResponse(const std::string &body) const {
    std::string problem;
    // The body's contents are unused, but it must still be a JSON object, such as "{}".
    if (!jsonObject(body, problem)) return errorResponse(400, problem);
    // Refused with 409 before the module thread is asked, when the scene names no save target.
    if (scene_.saveTarget.empty())
        return errorResponse(409, "the studio was started without a scene file: start it with --save FILE to save");
    // A std::runtime_error from save reaches handle's catch and answers 500 with its reason.
    const std::string saved = moduleThread_.call([this] { return model_.save(); });
    return jsonResponse(200, {{"saved", saved}});
}

} // namespace plix::studio
