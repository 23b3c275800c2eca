// The sparks in flight over the scene, as a strip under the timeline that
// the slider runs over: one line per effect (the colours of counts.png), the
// frame shown marked. The studio counts the frames in its idle moments; the
// strip asks for them until every frame is counted, and again after an edit.
const colours = ['#ffc83c', '#78c8ff', '#ff781e', '#ffffe6', '#c83c28', '#96e696'];

export class CountChart {
  constructor(canvas, api, scene, onFrame) {
    this.canvas = canvas;
    this.api = api;
    this.scene = scene;
    this.counts = null;
    this.frame = scene.firstFrame;
    this.polling = false;
    this.wantedEdits = 0;
    canvas.addEventListener('click', (event) => {
      const box = canvas.getBoundingClientRect();
      const span = scene.lastFrame - scene.firstFrame;
      onFrame(Math.round(scene.firstFrame + ((event.clientX - box.left) / box.width) * span));
    });
    new ResizeObserver(() => this.draw()).observe(canvas);
  }

  // Fetches the counts until they are complete for `edits` edits made.
  refresh(edits = this.wantedEdits) {
    this.wantedEdits = edits;
    if (this.polling) return;
    this.polling = true;
    const poll = async () => {
      try {
        this.counts = await this.api.counts();
        this.draw();
        if (!this.counts.complete || this.counts.edits < this.wantedEdits) {
          setTimeout(poll, 250);
          return;
        }
      } catch { /* the studio stopped: the strip keeps what it has */ }
      this.polling = false;
    };
    poll();
  }

  show(frame) {
    this.frame = frame;
    this.draw();
  }

  // How many frames are counted so far, for a test.
  counted() {
    return this.counts ? this.counts.inFlight.reduce((n, e) => n + e.filter((v) => v !== null).length, 0) : 0;
  }

  draw() {
    const canvas = this.canvas;
    const ratio = window.devicePixelRatio || 1;
    const width = Math.max(1, Math.round(canvas.clientWidth * ratio));
    const height = Math.max(1, Math.round(canvas.clientHeight * ratio));
    if (canvas.width !== width || canvas.height !== height) [canvas.width, canvas.height] = [width, height];
    const g = canvas.getContext('2d');
    g.clearRect(0, 0, width, height);
    const span = Math.max(1, this.scene.lastFrame - this.scene.firstFrame);
    const x = (frame) => ((frame - this.scene.firstFrame) / span) * (width - 1);
    if (this.counts) {
      const highest = Math.max(1, ...this.counts.inFlight.flat().filter((v) => v !== null));
      const y = (n) => height - 2 - (n / highest) * (height - 4);
      this.counts.inFlight.forEach((values, e) => {
        g.strokeStyle = colours[e % colours.length];
        g.lineWidth = ratio;
        g.beginPath();
        let drawing = false;
        values.forEach((n, i) => {
          if (n === null) { drawing = false; return; }
          const px = x(this.counts.frames[i]);
          if (drawing) g.lineTo(px, y(n)); else g.moveTo(px, y(n));
          drawing = true;
        });
        g.stroke();
      });
    }
    g.fillStyle = 'rgba(255, 255, 255, 0.6)';
    g.fillRect(Math.round(x(this.frame)), 0, Math.max(1, ratio), height);
  }
}
