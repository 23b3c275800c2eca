/*
 * Runs the panel command: reads a scene, picks one object's effect by name and 1-based number,
 * loads the module's panel for it, applies each --set edit and prints the resulting controls. The
 * edited effect block is written into a copy of the scene, and that copy is saved only with
 * --save. The save target is checked before the module is loaded, and a stop request is checked
 * once more just before writing. runPanel turns each kind of failure into a message and an exit
 * status.
 */
#include "app/panel_command.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "app/command_messages.h"
#include "app/module_location.h"
#include "app/panel_values.h"
#include "player/run_inputs.h"
#include "player/sandbox_error.h"
#include "player/scene_effects.h"
#include "player/scene_source.h"
#include "files/atomic_file.h"
#include "plix/platform/stop_requests.h"
#include "scene/printable_text.h"
#include "text/words.h"

namespace plix::sandbox {
namespace {


// Used only in the no-such-object error, e.g. objects "a" and "b" give "a, b".
std::string objectNames(const scene::Scene &scene) {
    std::string names;
    for (const scene::SceneObject &object : scene.objects) names += (names.empty() ? "" : ", ") + object.name;
    return names;
}

void listControls(std::ostream &out, const std::vector<standin::PanelControl> &controls) {
    char line[160];
    // The header uses the same padded widths as the rows so the columns line up; a longer label
    // pushes its row's later columns right, and snprintf cuts any line at 159 characters.
    std::snprintf(line, sizeof line, "  %-5s %-14s %-9s %s\n", "id", "label", "control", "shows");
    out << line;
    for (const standin::PanelControl &control : controls) {
        std::snprintf(line, sizeof line, "  %-5s %-14s %-9s %s\n", panelIdText(control.id).c_str(), control.label.c_str(),
                      control.controlType.c_str(), showValue(control.value, control.controlType, control.id).c_str());
        out << line;
    }
}

// What the edits set off that the scene as read did not.
void printNewNotes(std::ostream &err, const std::vector<scene::SceneNote> &before,
                   const std::vector<scene::SceneNote> &after) {
    // Notes are matched by text alone, so only notes whose text did not appear before the edits
    // are printed.
    for (const scene::SceneNote &note : after) {
        const bool known = std::any_of(before.begin(), before.end(),
                                       [&](const scene::SceneNote &old) { return old.text == note.text; });
        if (!known) err << note.formatted() << " (after the edits)\n";
    }
}

// Before any work: --save may name the scene itself (saving an edit over
// it), but no other input, and only a place the program writes files at.
void checkSaveTarget(const std::filesystem::path &target, const SceneSource &source,
                     const std::filesystem::path &modulePath) {
    std::vector<files::NamedPath> inputs = inputsOf(source, modulePath);
    // When the scene comes from a file, it is the first input, and it is dropped so that --save
    // may overwrite the scene itself.
    if (source.file) inputs.erase(inputs.begin());
    refuseOutputClashes(inputs, {{target, "--save"}});
    try {
        // Rethrown as SandboxError with a "--save: " prefix, which runPanel reports with status 1.
        files::checkCanWrite(target);
    } catch (const std::runtime_error &problem) {
        throw SandboxError(std::string("--save: ") + problem.what());
    }
}

int panel(const PanelOptions &options, std::ostream &out, std::ostream &err) {
    SceneSource source = readSceneSource(options.scene);
    scene::Scene &scene = source.scene;

    std::size_t objectIndex = 0;
    if (options.object) {
        const auto found = std::find_if(scene.objects.begin(), scene.objects.end(),
                                        [&](const scene::SceneObject &o) { return o.name == *options.object; });
        if (found == scene.objects.end())
            throw SandboxError("no object '" + *options.object + "' in " + options.scene.string() +
                               " (its objects: " + objectNames(scene) + ")");
        objectIndex = static_cast<std::size_t>(found - scene.objects.begin());
    }
    scene::SceneObject &object = scene.objects[objectIndex];
    // Only effect 1 of an object with no effects gets a default block, added to the scene in
    // memory so that a save writes it out.
    if (object.effects.empty() && options.effect == 1) {
        object.effects.emplace_back();
        err << "plix-sandbox: note: object '" << object.name << "' has no effect yet: showing a new one with its "
            << "default settings\n";
    }
    if (options.effect < 1 || static_cast<std::size_t>(options.effect) > object.effects.size())
        throw SandboxError("object '" + object.name + "' has " + std::to_string(object.effects.size()) +
                           " effect(s); there is no effect " + std::to_string(options.effect));
    // options.effect counts from 1; the block index counts from 0.
    const std::size_t block = static_cast<std::size_t>(options.effect - 1);

    const std::filesystem::path modulePath = resolveModulePath(options.module);
    // Checked before the module loads, so a bad target fails before any work is done.
    if (options.save) checkSaveTarget(*options.save, source, modulePath);
    const std::vector<scene::SceneNote> notesBefore = scene::sceneNotes(scene, sceneDisplayName(source));
    printNotes(err, notesBefore);
    SceneEffects effects(scene, modulePath.string());
    std::size_t effectIndex = 0;
    // Finds the entry SceneEffects made for this object's block.
    while (effects.effects()[effectIndex].object != objectIndex || effects.effects()[effectIndex].block != block)
        ++effectIndex;

    void *panelHandle = effects.buildPanel(effectIndex);
    standin::PanelToolkit &toolkit = effects.panels();
    for (const std::string &edit : options.sets)
        out << "set " << enterPanelEdit(toolkit, panelHandle, edit) << "\n";

    scene::Scene edited = scene;
    // The block is replaced with what the effect saves, so --save writes the panel's state even
    // when no edit was given.
    edited.objects[objectIndex].effects[block].lines = effects.savedBlock(effectIndex);
    if (!options.sets.empty()) printNewNotes(err, notesBefore, scene::sceneNotesAfterEdits(scene, edited, sceneDisplayName(source)));

    out << "panel of object '" << object.name << "', effect " << options.effect << ":\n";
    listControls(out, toolkit.listControls(panelHandle));

    if (options.save) {
        // A stop that arrives here leaves the output unwritten.
        platform::throwIfStopRequested();
        files::writeFileAtomically(*options.save, savedSceneText(source, edited, *options.save));
        out << "saved " << scene::printable(options.save->string()) << "\n";
    } else if (!options.sets.empty()) {
        err << "plix-sandbox: note: the edits are not saved; add --save OUT to keep them\n";
    }
    return 0;
}

} // namespace

// Exit status 2 for a rejected edit, 1 for any other failure, 0 on success.
int runPanel(const PanelOptions &options, std::ostream &out, std::ostream &err) {
    try {
        const platform::StopRequests stopRequests;
        // stopRequests is held until panel returns, so a stop request can arrive for the whole
        // command.
        return panel(options, out, err);
    } catch (const CommandLineError &error) { // an edit the panel cannot take
        err << "plix-sandbox: " << failureMessage(error) << "\n";
        return 2;
    } catch (const platform::StopRequested &stop) {
        err << "plix-sandbox: " << stop.what() << ": nothing was saved\n";
        err.flush();
        // The message is flushed first, because the process then ends as by the signal.
        platform::endAsSignalled(stop.signal());
    } catch (const std::exception &error) { // scene mistakes, module failures, bad edits, unwritable output
        err << "plix-sandbox: " << failureMessage(error) << "\n";
        return 1;
    }
}

} // namespace plix::sandbox
