// The 3D view: the sparks of the frame shown, each emitter's path drawn
// faintly with the emitter marked at the frame, a ground grid and axes, and
// a camera to orbit, pan and zoom. Draws on demand, not in a loop.
import * as THREE from 'three';
import { OrbitControls } from 'three/addons/controls/OrbitControls.js';
import { SparkPoints } from './spark_points.js';
import { SparkSplat } from './spark_splat.js';

// Whether WebGL here is a software renderer.
function drawsOnTheCpu() {
  const gl = document.createElement('canvas').getContext('webgl2');
  if (!gl) return false;
  const info = gl.getExtension('WEBGL_debug_renderer_info');
  const renderer = String(gl.getParameter(info ? info.UNMASKED_RENDERER_WEBGL : gl.RENDERER));
  gl.getExtension('WEBGL_lose_context')?.loseContext();
  return /swiftshader|llvmpipe|softpipe|software/i.test(renderer);
}

// The path point of `frame`: a long scene's path holds a point every few
// frames (`frames` ascending), so the nearest point at or before it.
function pathIndexAt(frames, frame) {
  let low = 0, high = frames.length - 1;
  if (high < 0 || frame <= frames[0]) return 0;
  while (low < high) {
    const middle = (low + high + 1) >> 1;
    if (frames[middle] <= frame) low = middle; else high = middle - 1;
  }
  return low;
}

export class Viewport {
  // drawing: 'points' (the GPU draws the sparks), 'splat' (the page draws
  // them), or 'auto': the page when WebGL draws on the CPU.
  // overlay: a canvas over the view, for the sparks the page draws.
  constructor(canvas, overlay, scene, drawing = 'auto') {
    this.canvas = canvas;
    this.scene = scene;
    // Antialiasing costs a GPU next to nothing but a renderer that draws on
    // the CPU (SwiftShader, llvmpipe) pays for every sample: there it would
    // take most of a frame of many sparks.
    const software = drawsOnTheCpu();
    this.renderer = new THREE.WebGLRenderer({ canvas, antialias: !software });
    this.renderer.setPixelRatio(window.devicePixelRatio);
    this.drawing = drawing === 'points' || drawing === 'splat' ? drawing : software ? 'splat' : 'points';
    this.world = new THREE.Scene();
    this.world.background = new THREE.Color(0x15171c);
    this.camera = new THREE.PerspectiveCamera(45, 1, 0.01, 1e6);
    this.camera.position.set(8, 6, 10);
    this.controls = new OrbitControls(this.camera, canvas);
    this.controls.addEventListener('change', () => {
      this.render();
      this.onCameraChange?.();
    });

    const extent = this.#pathExtent();
    const gridSize = Math.max(10, 2 * Math.ceil(extent));
    this.world.add(new THREE.GridHelper(gridSize, gridSize, 0x3a4050, 0x262a33));
    // Axes in plain hues (x red, y green, z blue), apart from the sparks' warm colours.
    const axes = new THREE.AxesHelper(Math.max(1, gridSize / 8));
    axes.setColors(new THREE.Color(0xdc3246), new THREE.Color(0x46c846), new THREE.Color(0x4678dc));
    this.world.add(axes);

    for (const emitter of scene.emitters) {
      const path = new THREE.BufferGeometry().setFromPoints(emitter.path.map(([x, y, z]) => new THREE.Vector3(x, y, z)));
      this.world.add(new THREE.Line(path, new THREE.LineBasicMaterial({ color: 0x5f7fc0, transparent: true, opacity: 0.35 })));
    }

    // The sparks and the emitters' markers: what changes from frame to frame.
    this.sparks = this.drawing === 'splat'
      ? new SparkSplat(this.renderer, overlay, window.devicePixelRatio)
      : new SparkPoints(this.world, scene.effects.length, scene.emitters.length, window.devicePixelRatio);
    overlay.hidden = this.drawing !== 'splat';
    this.lastFrame = null;
    this.pixel = new Uint8Array(4);

    new ResizeObserver(() => this.#resize()).observe(canvas.parentElement);
    this.#resize();
  }

  // Shows a decoded frame (api.js): the sparks and the emitters where they
  // stand at that frame.
  showFrame(decoded) {
    const markers = this.scene.emitters.map((emitter) => emitter.path[pathIndexAt(emitter.frames, decoded.frame)] ?? [0, 0, 0]);
    this.sparks.show(decoded.effects, markers);
    this.lastFrame = decoded;
    this.render(this.sparks.inWorld);
  }

  // Draws the view; `worldToo` false: only the sparks (drawn by the page),
  // when the rest of the view has not changed since it was last drawn.
  render(worldToo = true) {
    if (worldToo) this.renderer.render(this.world, this.camera);
    this.sparks.draw(this.camera);
  }

  // Waits until the GPU has drawn what was rendered (reading one pixel back
  // cannot finish before the drawing does).
  finishDrawing() {
    const gl = this.renderer.getContext();
    gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, this.pixel);
  }

  // Fits the camera to the emitters' paths and the sparks in flight, leaving
  // out the farthest hundredth of the sparks on each axis (a few strays would
  // otherwise shrink the rest to a speck).
  frameAll(toward = [0.55, 0.45, 0.7]) {
    const box = new THREE.Box3();
    const p = new THREE.Vector3();
    for (const emitter of this.scene.emitters) for (const [x, y, z] of emitter.path) box.expandByPoint(p.set(x, y, z));
    const axes = [[], [], []];
    for (const { positions, shown } of this.lastFrame?.effects ?? []) {
      const stride = Math.max(1, Math.floor(shown / 20000)); // a sample is enough for the bounds
      for (let i = 0; i < shown; i += stride) {
        const c = [positions[3 * i], positions[3 * i + 1], positions[3 * i + 2]];
        if (c.every(Number.isFinite)) c.forEach((v, a) => axes[a].push(v));
      }
    }
    if (axes[0].length > 0) {
      const [low, high] = [0, 1].map((end) => axes.map((values) => {
        values.sort((a, b) => a - b);
        return values[Math.round((end ? 0.99 : 0.01) * (values.length - 1))];
      }));
      box.expandByPoint(p.set(...low)).expandByPoint(p.set(...high));
    }
    if (box.isEmpty()) box.set(new THREE.Vector3(-1, -1, -1), new THREE.Vector3(1, 1, 1));
    const centre = box.getCenter(new THREE.Vector3());
    const radius = Math.max(box.getSize(new THREE.Vector3()).length() / 2, 0.5);
    const fov = THREE.MathUtils.degToRad(this.camera.fov);
    const distance = radius / Math.sin(Math.min(fov, fov * this.camera.aspect) / 2);
    const direction = new THREE.Vector3(...toward).normalize();
    this.camera.position.copy(centre).addScaledVector(direction, distance);
    this.camera.near = distance / 1000;
    this.camera.far = distance * 100;
    this.camera.updateProjectionMatrix();
    this.controls.target.copy(centre);
    this.controls.update();
    this.render();
  }

  // Views as 3D tools name them, looking at what "Frame all" fits, from the
  // same distance: front (along -z), side (along -x), top (down -y), and
  // perspective (the opening view's direction).
  view(preset) {
    const directions = { front: [0, 0, 1], side: [1, 0, 0], top: [0, 1, 0.0001], perspective: [0.55, 0.45, 0.7] };
    this.frameAll(directions[preset] ?? directions.perspective);
    this.onCameraChange?.();
  }

  // The camera as a short text for the page's URL, and back.
  cameraText() {
    const round = (v) => Number(v.toPrecision(6));
    return [...this.camera.position.toArray(), ...this.controls.target.toArray()].map(round).join(',');
  }

  setCameraText(text) {
    const values = String(text ?? '').split(',').map(Number);
    if (values.length !== 6 || !values.every(Number.isFinite)) return false;
    this.camera.position.set(values[0], values[1], values[2]);
    this.controls.target.set(values[3], values[4], values[5]);
    const distance = this.camera.position.distanceTo(this.controls.target) || 1;
    this.camera.near = distance / 1000;
    this.camera.far = distance * 100;
    this.camera.updateProjectionMatrix();
    this.controls.update();
    return true;
  }

  #pathExtent() {
    let extent = 0;
    for (const emitter of this.scene.emitters)
      for (const point of emitter.path) for (const c of point) if (Number.isFinite(c)) extent = Math.max(extent, Math.abs(c));
    return extent;
  }

  #resize() {
    const { clientWidth: width, clientHeight: height } = this.canvas.parentElement;
    if (width === 0 || height === 0) return;
    this.renderer.setSize(width, height, false);
    this.camera.aspect = width / height;
    this.camera.updateProjectionMatrix();
    this.render();
  }
}
