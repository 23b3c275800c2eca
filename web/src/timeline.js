// The timeline: a "Frame" slider over the scene's frames, a field to type a
// frame, play and pause at the scene's rate times a speed (1/4x to 2x), with
// or without looping, a frame back and on, and the frame and time shown.
export const speeds = [0.25, 0.5, 1, 2];

export class Timeline {
  constructor(elements, scene, onFrame) {
    this.el = elements;
    this.scene = scene;
    this.onFrame = onFrame;
    this.frame = scene.firstFrame;
    this.playing = false;
    this.loop = true;
    this.speed = 1;
    const slider = this.el.slider;
    slider.min = String(scene.firstFrame);
    slider.max = String(scene.lastFrame);
    slider.value = String(this.frame);
    slider.addEventListener('input', () => this.go(Number(slider.value)));
    this.el.back.addEventListener('click', () => this.step(-1));
    this.el.forward.addEventListener('click', () => this.step(1));
    this.el.play.addEventListener('click', () => this.toggle());
    const field = this.el.field;
    field.min = String(scene.firstFrame);
    field.max = String(scene.lastFrame);
    field.addEventListener('change', () => {
      if (field.value.trim() !== '' && Number.isFinite(Number(field.value))) this.go(Number(field.value));
      else field.value = String(this.frame);
    });
    this.el.loop.checked = this.loop;
    this.el.loop.addEventListener('change', () => { this.loop = this.el.loop.checked; });
    for (const speed of speeds)
      this.el.speed.add(new Option(speed < 1 ? `1/${1 / speed}x` : `${speed}x`, String(speed), speed === 1, speed === 1));
    this.el.speed.addEventListener('change', () => this.setSpeed(Number(this.el.speed.value)));
    this.#showText();
  }

  go(frame) {
    const clamped = Math.min(Math.max(Math.round(frame), this.scene.firstFrame), this.scene.lastFrame);
    this.frame = clamped;
    this.el.slider.value = String(clamped);
    this.#showText();
    this.onFrame(clamped);
  }

  step(by) {
    this.pause();
    this.go(this.frame + by);
  }

  first() { this.pause(); this.go(this.scene.firstFrame); }
  last() { this.pause(); this.go(this.scene.lastFrame); }
  toggle() { if (this.playing) this.pause(); else this.play(); }

  setSpeed(speed) {
    this.speed = speeds.includes(speed) ? speed : 1;
    this.el.speed.value = String(this.speed);
    if (this.playing) { this.pause(); this.play(); } // from the frame shown, at the new speed
  }

  // Plays in real time at the scene's rate times the speed, from the frame
  // shown; round and round with loop on, else to the last frame. Frames the
  // page cannot show in time are skipped, not queued.
  play() {
    this.playing = true;
    this.el.play.setAttribute('aria-label', 'Pause');
    this.el.play.textContent = '\u275a\u275a';
    this.startFrame = this.frame >= this.scene.lastFrame ? this.scene.firstFrame : this.frame;
    this.startTime = performance.now();
    const tick = (now) => {
      if (!this.playing) return;
      const frame = this.#frameAt(now);
      if (frame === null) {
        this.go(this.scene.lastFrame);
        this.pause();
        return;
      }
      if (frame !== this.frame) this.go(frame);
      requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
  }

  // While playing: the frame playback shows `ms` from now, or at least the
  // one after `frame` (round to the first with loop on); null past the end.
  frameAfter(frame, ms) {
    const clock = this.#frameAt(performance.now() + ms);
    const following = frame >= this.scene.lastFrame ? (this.loop ? this.scene.firstFrame : null) : frame + 1;
    if (clock === null || following === null) return following;
    return clock > frame ? clock : following;
  }

  // The frame playback shows at a time; null past the end without loop.
  #frameAt(now) {
    const elapsed = Math.floor(((now - this.startTime) / 1000) * this.scene.fps * this.speed);
    const frame = this.startFrame + elapsed;
    if (frame <= this.scene.lastFrame) return frame;
    if (!this.loop) return null;
    const span = this.scene.lastFrame - this.scene.firstFrame + 1;
    return this.scene.firstFrame + ((frame - this.scene.firstFrame) % span);
  }

  pause() {
    this.playing = false;
    this.el.play.setAttribute('aria-label', 'Play');
    this.el.play.textContent = '\u25b6';
  }

  #showText() {
    this.el.text.textContent = `frame ${this.frame} · ${(this.frame / this.scene.fps).toFixed(3)} s`;
    if (document.activeElement !== this.el.field) this.el.field.value = String(this.frame);
  }
}
