/*
 * Readies a play's output folder and keeps its plix-outputs.json manifest, a JSON record of the
 * run's identity digest and of every file the run may write. prepareOutputFolder first tries an
 * exclusive folder lock and falls back to a shared one when another run holds it. It then compares
 * the manifest's identity with this run's. When they differ, it gathers the earlier run's files,
 * refuses unless forced, and removes only those the manifest records. It then checks each planned
 * file's place, probes each folder once, writes the manifest before any frame, and turns an
 * exclusive lock into a shared one. readPlayedFolder and addToOutputFolder serve commands that
 * read or extend a finished play's folder.
 */
#include "player/output_folder.h"

#include <optional>
#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "player/sandbox_error.h"
#include "plix/platform/sha256.h"
#include "files/atomic_file.h"
#include "files/path_clash.h"

namespace plix::sandbox {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// What a run records of its files: the names it writes at the folder's top
// and the cache folders of its frame files. --force removes these and
// nothing else.
struct RecordedFiles {
    // Bare file names at the folder's top, such as "preview.png", never paths.
    std::vector<std::string> written;
    // Folders relative to the output folder in generic form, one entry per folder however many
    // frame files it holds.
    std::vector<std::string> frameFolders; // "cache/A.1"
};

// The "identity" key carries the digest that prepareOutputFolder compares. The other keys exist so
// that differences and describe can say what a mismatching run was. The output is indented by two
// spaces and ends with a newline.
std::string manifestText(const OutputIdentity &identity, const RecordedFiles &recorded) {
    Json manifest = {{"outputs_of", "plix-sandbox play"},
                           {"identity", identity.digest()},
                           {"program", identity.program},
                           {"module_sha256", identity.moduleSha256},
                           {"scene", identity.sceneName},
                           {"scene_sha256", platform::sha256Hex(identity.sceneText)},
                           {"keep_parked", identity.keepParked},
                           {"written", recorded.written},
                           {"frame_folders", recorded.frameFolders}};
    // Only the key's presence matters: differences compares whether it exists against floatCache
    // and never reads its value.
    if (identity.floatCache) manifest["cache_precision"] = "float"; // absent: double, as before the option
    return manifest.dump(2) + "\n";
}

// A missing key, a value that is not an array, and entries that are not strings are all skipped,
// so a damaged list yields fewer names rather than an exception.
std::vector<std::string> namesIn(const Json &manifest, const char *key) {
    std::vector<std::string> names;
    if (manifest.contains(key) && manifest[key].is_array())
        for (const Json &name : manifest[key])
            if (name.is_string()) names.push_back(name.get<std::string>());
    return names;
}

// Keeps first-seen order, so names recorded by earlier slices stay ahead of this run's additions.
void addOnce(std::vector<std::string> &names, const std::string &name) {
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
}

// What the folder's manifest says, or an empty object when there is none.
Json readManifest(const fs::path &file) {
    // A file that cannot be checked for existence is treated as absent, giving the empty object
    // that callers read as "no manifest".
    std::error_code ec;
    if (!fs::exists(file, ec)) return Json::object();
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // Parsing with exceptions turned off makes malformed JSON come back as a discarded value,
    // which fails the object test below. An unreadable or foreign file is therefore refused with
    // advice instead of being overwritten.
    Json manifest = Json::parse(text.str(), nullptr, false);
    if (!manifest.is_object() || !manifest.contains("identity") || !manifest["identity"].is_string())
        throw SandboxError(file.string() + " is not a plix-sandbox outputs manifest; remove it, or play into "
                                           "another --out folder");
    return manifest;
}

// What made the other run's outputs other than this one's.
std::string differences(const Json &manifest, const OutputIdentity &identity) {
    // Missing or non-string values read as "?", so a damaged manifest still compares as different
    // on every key.
    const auto text = [&](const char *key) {
        return manifest.contains(key) && manifest[key].is_string() ? manifest[key].get<std::string>() : "?";
    };
    std::vector<std::string> differs;
    // Scene content is compared only when the names match, so a renamed scene is reported just by
    // its name.
    if (text("scene") != identity.sceneName) differs.push_back("another scene name");
    else if (text("scene_sha256") != platform::sha256Hex(identity.sceneText)) differs.push_back("other scene content");
    if (text("module_sha256") != identity.moduleSha256) differs.push_back("another module build");
    if (text("program") != identity.program) differs.push_back("another program version");
    // A missing or non-boolean value counts as different. The message names the setting the other
    // run had: when this run keeps parked sparks, the other had no --keep-parked.
    if (!manifest.contains("keep_parked") || manifest["keep_parked"] != identity.keepParked)
        differs.push_back(identity.keepParked ? "no --keep-parked" : "--keep-parked");
    if (manifest.contains("cache_precision") != identity.floatCache)
        differs.push_back(identity.floatCache ? "--cache-precision double" : "--cache-precision float");
    std::string what;
    for (std::size_t i = 0; i < differs.size(); ++i) what += (i == 0 ? "" : ", ") + differs[i];
    // For example " (it had another module build, --keep-parked)". The result is empty when none
    // of these keys differ even though the digests did.
    return what.empty() ? "" : " (it had " + what + ")";
}

std::string describe(const Json &manifest) {
    const auto text = [&](const char *key) {
        return manifest.contains(key) && manifest[key].is_string() ? manifest[key].get<std::string>() : "?";
    };
    // The module hash is cut to its first 12 characters. A "?" survives the cut as "?".
    return "scene " + text("scene") + ", module " + text("module_sha256").substr(0, 12) + "…, " + text("program");
}

// A frame file is any name that the PLY cache maps to a frame number.
bool isFrameFileName(const std::string &name) { return cache::plyCacheFrameOf(name).has_value(); }

bool isTemporaryName(const std::string &name) { return files::isTemporaryFileName(name); }

// symlink_status judges a link itself, not its target, so a dangling link still counts and is
// removed as a link. A folder never counts.
bool isFileOrLink(const fs::path &path) {
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(path, ec);
    return fs::is_regular_file(status) || fs::is_symlink(status);
}

// Files of an earlier play found in the folder. With a manifest that records
// them: exactly the files it records (a link among them is removed, never
// what it names). Without one, or with one of an earlier version: the files
// of the names a play gives its outputs, which are then only reported.
std::vector<fs::path> earlierOutputs(const OutputNames &names, const Json &manifest, bool &recorded) {
    // recorded tells the caller whether the list came from a manifest. Only such a list is
    // removed; a guessed list is only reported.
    std::vector<fs::path> found;
    std::error_code ec;
    const auto frameFilesIn = [&](const fs::path &folder) {
        std::error_code walk;
        for (fs::directory_iterator it(folder, walk), end; !walk && it != end; it.increment(walk)) {
            const std::string name = it->path().filename().string();
            if (isFrameFileName(name) && isFileOrLink(it->path())) found.push_back(it->path());
        }
    };
    recorded = manifest.contains("written") && manifest["written"].is_array();
    if (recorded) {
        for (const std::string &name : namesIn(manifest, "written")) {
            // filename() drops any folder parts of a recorded name, so a manifest entry like
            // "../x" can only name "x" at the folder's top.
            const fs::path file = names.folder / fs::path(name).filename();
            if (isFileOrLink(file)) found.push_back(file);
        }
        for (const std::string &folder : namesIn(manifest, "frame_folders")) {
            // "cache" or "cache/NAME", nothing else.
            const fs::path relative = fs::path(folder).lexically_normal();
            const auto parts = std::distance(relative.begin(), relative.end());
            if (relative.begin()->string() != "cache" || parts > 2) continue;
            frameFilesIn(parts == 1 ? names.cacheFolder : names.cacheFolder / relative.filename());
        }
    } else {
        // Without a record, top-level files are picked by the names a play gives them, leaving out
        // temporaries, which removeTemporaryFiles handles. Frame files are picked from cache/ and
        // from each folder one level below it.
        for (fs::directory_iterator it(names.folder, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            if (isPlayOutputName(name) && !isTemporaryName(name) && isFileOrLink(it->path())) found.push_back(it->path());
        }
        if (fs::is_directory(names.cacheFolder, ec)) {
            frameFilesIn(names.cacheFolder);
            for (fs::directory_iterator it(names.cacheFolder, ec), end; !ec && it != end; it.increment(ec))
                if (it->is_directory(ec)) frameFilesIn(it->path());
        }
    }
    // Sorting and removing duplicates covers a file reached twice, for example by a folder
    // recorded twice, and gives the message a stable order.
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

// Removes the files, never a folder: an emptied cache folder stays.
void removeOutputs(const std::vector<fs::path> &paths) {
    // Stops at the first file that cannot be removed. Files before it are already gone.
    for (const fs::path &path : paths) {
        std::error_code ec;
        fs::remove(path, ec);
        if (ec) throw SandboxError("cannot remove the earlier output " + path.string() + ": " + ec.message());
    }
}

// Temporary files of runs that ended before putting them in place (killed,
// or out of disk): no run is writing them, since this one holds the lock.
void removeTemporaryFiles(const OutputNames &names) {
    // Stale names are collected before any removal so the directory walk is not disturbed. Removal
    // failures are ignored, since a leftover temporary stops nothing.
    const auto clear = [](const fs::path &folder) {
        std::error_code ec;
        std::vector<fs::path> stale;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
            if (isTemporaryName(it->path().filename().string()) && isFileOrLink(it->path())) stale.push_back(it->path());
        for (const fs::path &file : stale) fs::remove(file, ec);
    };
    std::error_code ec;
    clear(names.folder);
    if (!fs::is_directory(names.cacheFolder, ec)) return;
    clear(names.cacheFolder);
    for (fs::directory_iterator it(names.cacheFolder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_directory(ec) && !it->is_symlink(ec)) clear(it->path());
}

// "cache/ (150 files), preview.png, default.scene"
std::string listNames(const OutputNames &names, const std::vector<fs::path> &paths) {
    // Paths outside the folder's top are counted as cache files. Three frame files and preview.png
    // give "cache/ (3 files), preview.png".
    std::string text;
    long long cached = 0;
    for (const fs::path &path : paths) {
        if (path.parent_path() != names.folder) {
            ++cached;
            continue;
        }
        text += (text.empty() ? "" : ", ") + path.filename().string();
    }
    if (cached > 0)
        text = "cache/ (" + std::to_string(cached) + (cached == 1 ? " file)" : " files)") + (text.empty() ? "" : ", ") +
               text;
    return text;
}

void makeFolder(const fs::path &folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) throw SandboxError("cannot make the output folder " + folder.string() + ": " + ec.message());
    // Catches anything already standing at the path that is not a folder.
    if (!fs::is_directory(folder, ec))
        throw SandboxError("the output folder " + folder.string() + " is not a folder");
}

} // namespace

// Fields are joined by newlines in a fixed order with the scene text last. The keep-parked line is
// always present, empty when off, while the float-cache line appears only when set. A double cache
// therefore adds nothing to the digest.
std::string OutputIdentity::digest() const {
    std::string all = program + "\n" + moduleSha256 + "\n" + sceneName + "\n" + (keepParked ? "keep-parked\n" : "\n") +
                      (floatCache ? "float-cache\n" : "");
    return platform::sha256Hex(all + sceneText);
}

namespace {

// Nothing but a file (or nothing) may stand where an output file goes.
void checkPlace(const fs::path &file, const files::OutputRules &rules) {
    // Library errors become SandboxError with their message unchanged.
    try {
        files::outputPlace(file, rules);
    } catch (const std::exception &error) { // "cannot write FILE: reason"
        throw SandboxError(error.what());
    }
}

// A temporary file beside `file`, removed at once, shows that its folder
// takes new files.
void probeFolderOf(const fs::path &file) {
    try {
        files::AtomicOutputFile probe(file, {.replaceReadOnly = true});
    } catch (const std::exception &error) { // "cannot write FILE: reason"
        throw SandboxError(error.what());
    }
}

} // namespace

// Same conversion as checkPlace, for a lone file such as --json that is checked outside folder
// preparation.
void checkWritableFile(const fs::path &file, const files::OutputRules &rules) {
    try {
        files::checkCanWrite(file, rules);
    } catch (const std::exception &error) { // "cannot write FILE: reason"
        throw SandboxError(error.what());
    }
}

PreparedFolder prepareOutputFolder(const OutputNames &names, const OutputIdentity &identity,
                                   const std::vector<fs::path> &files, const std::vector<files::NamedPath> &inputs,
                                   const files::OutputRules &rules) {
    // Force is read from the rules, so the one flag both replaces read-only files and permits
    // removing another run's outputs.
    const bool force = rules.replaceReadOnly;
    makeFolder(names.folder);
    PreparedFolder prepared;
    // Alone, a run readies the folder as it must; slices of the same scene
    // may then share it, each writing its own frames, as a farm's do.
    std::optional<std::string> busy;
    try {
        prepared.lock = std::make_unique<platform::FolderLock>(names.folder);
    } catch (const platform::FolderLocked &locked) {
        // The holder's description is kept for the refusal below, in case this run turns out not
        // to be a slice of the same scene.
        busy = locked.what();
    } catch (const std::runtime_error &error) {
        throw SandboxError(error.what());
    }
    if (busy) {
        try {
            // Joining a busy folder takes a shared lock. A failure to get one becomes the error
            // shown.
            prepared.lock = std::make_unique<platform::FolderLock>(names.folder, platform::FolderLock::Mode::shared);
        } catch (const std::runtime_error &error) {
            throw SandboxError(error.what());
        }
    } else {
        // Only a run holding the exclusive lock clears temporaries. A run that shares the folder
        // could be removing a slice's files still being written.
        removeTemporaryFiles(names); // a run sharing the folder would still be writing its own
    }
    const Json manifest = readManifest(names.manifest);
    const bool same = manifest.contains("identity") && manifest["identity"] == identity.digest();
    // A busy folder of another identity is refused even with --force, since its run is still
    // writing.
    if (busy && !same) throw SandboxError(*busy + (manifest.empty() ? "" : " (" + describe(manifest) + ")"));
    RecordedFiles recorded;
    // Same identity: the recorded lists are carried over and extended below, so the files of every
    // slice stay recorded.
    if (same) {
        recorded.written = namesIn(manifest, "written");
        recorded.frameFolders = namesIn(manifest, "frame_folders");
    } else {
        bool listed = false;
        std::vector<fs::path> earlier = earlierOutputs(names, manifest, listed);
        // Never what this run reads, whatever a manifest says.
        std::erase_if(earlier, [&](const fs::path &file) {
            return std::any_of(inputs.begin(), inputs.end(),
                               [&](const files::NamedPath &input) { return files::sameFile(file, input.path); });
        });
        // Without --force the message lists the found files and, when a manifest exists, what
        // differed about its run.
        if (!earlier.empty() && !force) {
            const std::string whose = manifest.empty() ? "outputs that no plix-outputs.json describes ("
                                                       : "the outputs of another run (" + describe(manifest) + ": ";
            throw SandboxError(names.folder.string() + " holds " + whose + listNames(names, earlier) + ")" +
                               (manifest.empty() ? "" : differences(manifest, identity)) +
                               ", which this run's would mix with; play into another --out folder, or add --force "
                               "to remove them first");
        }
        // Only a manifest-derived list is removed. A guessed list is left in place and reported as
        // kept; this run's files replace those of the same name when written.
        if (!earlier.empty() && listed) {
            removeOutputs(earlier);
            prepared.removed = listNames(names, earlier);
        } else if (!earlier.empty()) {
            prepared.kept = listNames(names, earlier);
        }
    }
    // Folders first, then every file's place, then the manifest itself.
    std::error_code ec;
    // A file named like the cache folder is refused before any frame folder is made under it.
    if (fs::exists(names.cacheFolder, ec) && !fs::is_directory(names.cacheFolder, ec))
        throw SandboxError("cannot write the particle cache into " + names.cacheFolder.string() +
                           ": a file stands there; remove or rename it");
    std::vector<fs::path> probed;
    for (const fs::path &file : files) {
        checkPlace(file, rules);
        if (file.parent_path() == names.folder) addOnce(recorded.written, file.filename().string());
        else addOnce(recorded.frameFolders, file.parent_path().lexically_relative(names.folder).generic_string());
        // Each folder is made and probed once, however many planned files it holds.
        if (std::find(probed.begin(), probed.end(), file.parent_path()) != probed.end()) continue;
        if (file.parent_path() != names.folder) makeFolder(file.parent_path());
        probeFolderOf(file);
        probed.push_back(file.parent_path());
    }
    // Written before the first frame, with every file the run may write: a
    // run that is killed leaves its files recorded.
    files::writeFileAtomically(names.manifest, manifestText(identity, recorded), rules);
    // When the run was alone, its exclusive lock becomes shared once the folder is ready, so later
    // slices of the same scene can join.
    if (!busy) prepared.lock->share();
    return prepared;
}

PlayedFolder readPlayedFolder(const fs::path &folder) {
    const fs::path file = folder / "plix-outputs.json";
    const Json manifest = readManifest(file);
    // readManifest gives an empty object only when no file exists; a manifest that is present but
    // malformed throws instead.
    if (manifest.empty())
        throw SandboxError(folder.string() + " holds no play's outputs (no plix-outputs.json): give the --out folder "
                                             "of plix-sandbox play");
    // The saved scene is the first recorded ".scene" name with no folder part.
    for (const std::string &name : namesIn(manifest, "written"))
        if (fs::path(name).extension() == ".scene" && fs::path(name).filename() == name)
            return {folder / name};
    throw SandboxError(file.string() + " records no saved scene: play the scene into " + folder.string() + " again");
}

PreparedFolder addToOutputFolder(const OutputNames &names, const std::vector<fs::path> &files,
                                 const files::OutputRules &rules) {
    PreparedFolder prepared;
    try {
        // Any failure to take the lock, including a folder held by a running play, becomes
        // SandboxError.
        prepared.lock = std::make_unique<platform::FolderLock>(names.folder);
    } catch (const std::runtime_error &error) {
        throw SandboxError(error.what());
    }
    Json manifest = readManifest(names.manifest);
    // Only file names are added and the identity is left as read. A later run of the same identity
    // keeps them recorded, and a --force run of another identity removes them.
    std::vector<std::string> written = namesIn(manifest, "written");
    for (const fs::path &file : files) {
        checkPlace(file, rules);
        addOnce(written, file.filename().string());
    }
    manifest["written"] = written;
    // Every other key of the manifest is written back as it was read.
    files::writeFileAtomically(names.manifest, manifest.dump(2) + "\n", rules);
    return prepared;
}

} // namespace plix::sandbox
