// The studio page: loads the scene, then shows frames on demand as the
// timeline asks, the chosen effect's panel, the notes, and a status line.
//
// window.studio.state tells a test (or a curious user) what the page shows:
// ready, frameShown, editsMade and editsShown (a frame drawn after the last
// edit has editsShown === editsMade), busy, error, the timings of the last
// frame, drawing ('points' or 'splat': who draws the sparks), how often the
// "computing" note was shown, how many frames played were asked ahead, and
// how many of those were asked again after the first answer failed.
import { StudioApi, decodeFrame } from './api.js';
import { PanelView } from './panel.js';
import { Timeline } from './timeline.js';
import { Viewport } from './viewport.js';
import { CountChart } from './count_chart.js';

const $ = (id) => document.getElementById(id);
const state = {
  ready: false, busy: false, frameShown: null, editsMade: 0, editsShown: 0, saves: 0,
  sparksInFlight: 0, serverMs: null, drawMs: null, requestToDrawnMs: null, error: null,
  computingAfterMs: 100, computingNotes: 0, drawing: null, framesAskedAhead: 0, framesAskedAgain: 0,
};
window.studio = { state };

function showError(message) {
  state.error = message;
  $('status').textContent = message;
  $('status').classList.add('error');
}

function showStatus(decoded, timings) {
  const inFlight = decoded.effects.reduce((n, e) => n + e.shown, 0);
  state.sparksInFlight = inFlight;
  $('status').classList.remove('error');
  $('status').textContent =
    `${inFlight.toLocaleString('en')} sparks in flight · module ${decoded.serverMs.toFixed(1)} ms` +
    ` · draw ${timings.drawMs.toFixed(1)} ms · request to drawn ${timings.requestToDrawnMs.toFixed(1)} ms`;
}

// Says that a frame is being computed once it has taken longer than a
// moment (state.computingAfterMs), and nothing for a quick one.
class ComputingNote {
  constructor(element) {
    this.element = element;
    this.timer = null;
  }
  start(frame) {
    clearTimeout(this.timer);
    this.timer = setTimeout(() => {
      this.element.textContent = `computing frame ${frame}…`;
      this.element.hidden = false;
      state.computingNotes += 1;
    }, state.computingAfterMs);
  }
  stop() {
    clearTimeout(this.timer);
    this.element.hidden = true;
  }
}

// Keeps one frame request in flight, and one asked ahead: while one runs,
// only the newest wish is kept, so scrubbing never queues up stale frames,
// and the next frame is asked for as soon as a frame has come, so the
// server computes it while the page draws this one.
class FrameLoader {
  constructor(api, viewport, computing, nextFrame) {
    this.api = api;
    this.viewport = viewport;
    this.computing = computing;
    this.nextFrame = nextFrame; // (frame, milliseconds) => the frame playback wants next, or null
    this.wanted = null;
    this.ahead = null; // { frame, edits, response }: asked for before it was wanted
  }

  want(frame) {
    this.wanted = { frame, edits: state.editsMade };
    state.busy = true;
    if (!this.running) this.#run();
  }

  async #run() {
    this.running = true;
    while (this.wanted) {
      const { frame, edits } = this.wanted;
      this.wanted = null;
      this.computing.start(frame);
      try {
        const timings = await this.show(frame);
        state.frameShown = frame;
        state.editsShown = edits;
        state.error = null;
        Object.assign(state, timings);
      } catch (error) {
        showError(`frame ${frame}: ${error.message}`);
      }
    }
    this.computing.stop();
    this.running = false;
    state.busy = false;
  }

  #request(frame) {
    const edits = state.editsMade;
    const ahead = this.ahead;
    this.ahead = null;
    if (ahead && ahead.frame === frame && ahead.edits === edits) {
      state.framesAskedAhead += 1;
      return ahead.response.catch(() => { // failed ahead: asked again
        state.framesAskedAgain += 1;
        return this.api.frameBuffer(frame);
      });
    }
    return this.api.frameBuffer(frame);
  }

  // Asks for the next frame before this one is drawn, so that the server
  // computes it meanwhile: the frame already wanted (the slider moved on),
  // else while playing the one playback reaches by the time this one is drawn.
  #askAhead(frame) {
    const wanted = this.wanted;
    const next = wanted ? (wanted.edits === state.editsMade ? wanted.frame : null)
                        : this.nextFrame?.(frame, state.drawMs ?? 0);
    if (next === null || next === undefined || (!wanted && next === frame)) return;
    const response = this.api.frameBuffer(next);
    response.catch(() => {}); // a failure shows only if the frame is wanted and fails again
    this.ahead = { frame: next, edits: state.editsMade, response };
  }

  // Requests, decodes and draws one frame; the times in milliseconds.
  async show(frame) {
    const requested = performance.now();
    const buffer = await this.#request(frame);
    const received = performance.now();
    this.#askAhead(frame);
    const decoded = decodeFrame(buffer);
    const decodedAt = performance.now();
    this.viewport.showFrame(decoded);
    this.viewport.finishDrawing();
    const drawn = performance.now();
    const timings = {
      serverMs: decoded.serverMs, fetchMs: received - requested,
      decodeMs: decodedAt - received, drawMs: drawn - decodedAt, requestToDrawnMs: drawn - requested,
    };
    showStatus(decoded, timings);
    return timings;
  }
}

function showNotes(notes) {
  $('note-list').replaceChildren(...notes.map((note) => Object.assign(document.createElement('li'), { textContent: note })));
}

// The page's URL keeps the frame and the camera, so that a reload or a link
// shows the same view (the token stays as it came).
class UrlState {
  constructor() {
    this.params = new URLSearchParams(location.search);
    this.pending = null;
  }
  get frame() { return this.params.has('frame') ? Number(this.params.get('frame')) : null; }
  get camera() { return this.params.get('cam'); }
  set(key, value) {
    this.params.set(key, value);
    clearTimeout(this.pending);
    this.pending = setTimeout(() => history.replaceState(null, '', `${location.pathname}?${this.params}`), 150);
  }
}

function isTextField(element) {
  return element instanceof HTMLTextAreaElement ||
    (element instanceof HTMLInputElement && !['range', 'checkbox', 'button', 'radio'].includes(element.type)) ||
    element instanceof HTMLSelectElement;
}

// Keys as in the tools artists know, wherever the focus is but in a text
// field; undo and redo everywhere (in a field too, so that the field's own
// text undo never leaves the field and the effect disagreeing).
function keyboard({ timeline, panel, help }) {
  document.addEventListener('keydown', (event) => {
    const key = event.key;
    const command = event.ctrlKey || event.metaKey;
    if (command && (key === 'z' || key === 'Z' || key === 'y')) {
      event.preventDefault();
      const redo = key === 'y' || event.shiftKey;
      (redo ? panel.redo() : panel.undo()).catch((e) => showError(e.message));
      return;
    }
    if (command || event.altKey) return;
    if (key === '?') { event.preventDefault(); help.toggle(); return; }
    if (key === 'Escape') { help.close(); return; }
    if (isTextField(event.target)) return;
    const actions = {
      ' ': () => timeline.toggle(),
      ArrowLeft: () => timeline.step(-1),
      ArrowRight: () => timeline.step(1),
      Home: () => timeline.first(),
      End: () => timeline.last(),
    };
    if (actions[key]) {
      event.preventDefault();
      actions[key]();
    }
  }, true);
}

async function start() {
  const url = new UrlState();
  const api = new StudioApi(url.params.get('token'));
  const scene = await api.scene();
  document.title = `plix studio · ${scene.name}`;
  $('scene-name').textContent = scene.name;

  const viewport = new Viewport($('view'), $('view-sparks'), scene, url.params.get('draw') ?? 'auto');
  state.drawing = viewport.drawing;
  let timeline = null;
  const loader = new FrameLoader(api, viewport, new ComputingNote($('computing')),
    (frame, ms) => (timeline?.playing ? timeline.frameAfter(frame, ms) : null));
  let chart = null;
  timeline = new Timeline(
    { slider: $('frame'), back: $('step-back'), forward: $('step-forward'), play: $('play'), text: $('frame-text'),
      field: $('frame-field'), loop: $('loop'), speed: $('speed') },
    scene, (frame) => {
      loader.want(frame);
      chart?.show(frame);
      url.set('frame', String(frame));
    });
  window.studio.showFrame = (frame) => loader.show(frame); // for the benchmark: one frame, timed
  window.studio.timeline = timeline;
  window.studio.viewport = viewport;

  const unsaved = (on) => { $('unsaved').hidden = !on; state.unsaved = on; };
  const panel = new PanelView($('panel'), api, () => {
    state.editsMade += 1;
    unsaved(true);
    loader.want(timeline.frame);
    chart?.refresh(state.editsMade);
    // The notes say what the effect does with the settings it now holds.
    api.scene().then((edited) => showNotes(edited.notes)).catch((e) => showError(e.message));
  }, showError);
  panel.onHistory = () => {
    $('undo').disabled = !panel.canUndo();
    $('redo').disabled = !panel.canRedo();
  };
  $('undo').addEventListener('click', () => panel.undo().catch((e) => showError(e.message)));
  $('redo').addEventListener('click', () => panel.redo().catch((e) => showError(e.message)));
  const choice = $('effect');
  scene.effects.forEach((effect, i) => choice.add(new Option(`${effect.object} · effect ${effect.effect} (${effect.points.toLocaleString('en')} points)`, String(i))));
  choice.disabled = scene.effects.length < 2;
  choice.addEventListener('change', () => panel.load(Number(choice.value)).catch((e) => showError(e.message)));
  panel.onEffectShown = (effect) => { choice.value = String(effect); };
  if (scene.effects.length > 0) await panel.load(0);
  else $('panel').textContent = 'The scene applies no effect.';

  showNotes(scene.notes);

  const save = $('save');
  save.disabled = scene.saveTarget === '';
  save.title = scene.saveTarget === '' ? 'Started without a scene file: start the studio with --save FILE'
                                       : `Writes ${scene.saveTarget}`;
  save.addEventListener('click', async () => {
    try {
      const answer = await api.save();
      state.saves += 1;
      unsaved(false);
      $('save-status').classList.remove('error');
      $('save-status').textContent = `saved ${answer.saved}`;
    } catch (error) {
      $('save-status').classList.add('error');
      $('save-status').textContent = `not saved: ${error.message}`;
    }
  });
  $('frame-all').addEventListener('click', () => viewport.frameAll());
  for (const button of document.querySelectorAll('[data-view]'))
    button.addEventListener('click', () => viewport.view(button.dataset.view));
  viewport.onCameraChange = () => url.set('cam', viewport.cameraText());

  const help = {
    toggle() { $('help').hidden = !$('help').hidden; },
    close() { $('help').hidden = true; },
  };
  $('help-button').addEventListener('click', () => help.toggle());
  $('help-close').addEventListener('click', () => help.close());
  keyboard({ timeline, panel, help });

  chart = new CountChart($('chart'), api, scene, (frame) => timeline.go(frame));
  window.studio.chart = chart;
  chart.refresh(0);

  // A reload or a link shows its frame and camera; else a frame with sparks.
  const opening = url.frame !== null && Number.isFinite(url.frame) ? url.frame : scene.openingFrame;
  const cameraText = url.camera;
  timeline.go(opening ?? scene.firstFrame);
  await loader.show(timeline.frame);
  state.frameShown = timeline.frame;
  if (!viewport.setCameraText(cameraText)) viewport.frameAll();
  viewport.render();
  state.ready = true;
}

start().catch((error) => showError(`the studio could not start: ${error.message}`));
