// Sparks drawn by the page itself on the CPU, for a WebGL that draws on the
// CPU too (SwiftShader, llvmpipe): there every point costs the renderer
// close to a microsecond, while projecting a point here and writing its few
// pixels costs some nanoseconds. The sparks are drawn into an image as the
// GPU would draw them (square points of the same size, the nearer spark in
// front), and the image is put on a canvas that lies over the 3D view.
import * as THREE from 'three';
import { rampColour, sparkSize } from './spark_material.js';
import { markerColour, markerSize } from './spark_points.js';

// Colours of the ramp for ages sent in 16 bits, in 1024 steps: finer than
// 8-bit colour can show. RGBA bytes as one little-endian 32-bit word.
const colourSteps = 1024;
const colourShift = 6; // 65536 / 1024
const colours = new Uint32Array(colourSteps);
for (let i = 0; i < colourSteps; ++i) {
  const [r, g, b] = rampColour(i / (colourSteps - 1)).map((c) => Math.round(c * 255));
  colours[i] = (0xff << 24 | b << 16 | g << 8 | r) >>> 0;
}

// The pixels (first, and one past the last) whose centres lie within `half`
// of `at` on one axis, within the image: a point's square as the GPU fills it.
const span = (at, half, limit) => [Math.max(0, Math.ceil(at - half - 0.5)), Math.min(limit, Math.ceil(at + half - 0.5))];

// Draws points into an RGBA image with a depth buffer, rows from the top
// down as a 2D canvas takes them; no spark: transparent.
export class SplatImage {
  constructor() {
    this.width = 0;
    this.height = 0;
  }

  resize(width, height) {
    if (width === this.width && height === this.height) return;
    this.width = width;
    this.height = height;
    this.pixels = new Uint32Array(width * height);
    this.imageData = new ImageData(new Uint8ClampedArray(this.pixels.buffer), width, height);
    this.depth = new Float32Array(width * height);
  }

  // m: the view-projection matrix, column-major (three.js's elements);
  // size: a point's side in pixels; effects: { positions, ages, shown }.
  draw(effects, m, size) {
    const { width: w, height: h, pixels, depth } = this;
    pixels.fill(0);
    depth.fill(Infinity);
    const half = size / 2;
    const [m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15] = m;
    // The projection as in projection() below, written out: this runs for every spark.
    for (const { positions, ages, shown } of effects) {
      for (let i = 0; i < shown; ++i) {
        const x = positions[3 * i], y = positions[3 * i + 1], z = positions[3 * i + 2];
        const cw = m3 * x + m7 * y + m11 * z + m15;
        if (!(cw > 0)) continue; // behind the camera, or not a number
        const nz = (m2 * x + m6 * y + m10 * z + m14) / cw;
        const nx = (m0 * x + m4 * y + m8 * z + m12) / cw;
        const ny = (m1 * x + m5 * y + m9 * z + m13) / cw;
        // Clipped as the GPU clips a point: by its centre.
        if (!(nz >= -1 && nz <= 1 && nx >= -1 && nx <= 1 && ny >= -1 && ny <= 1)) continue;
        const sx = (nx * 0.5 + 0.5) * w, sy = (0.5 - ny * 0.5) * h; // rows from the top
        const [x0, x1] = span(sx, half, w), [y0, y1] = span(sy, half, h);
        const colour = colours[ages[i] >> colourShift];
        for (let py = y0; py < y1; ++py) {
          const row = py * w;
          for (let px = x0; px < x1; ++px) {
            const k = row + px;
            if (nz <= depth[k]) { // the nearer spark in front; the later of two as near
              depth[k] = nz;
              pixels[k] = colour;
            }
          }
        }
      }
    }
  }

  // A square of `size` pixels over whatever is there, centred on a point
  // (m as for draw).
  mark([x, y, z], m, size, colour) {
    const at = projection(m, this.width, this.height)(x, y, z);
    if (!at) return;
    const [x0, x1] = span(at[0], size / 2, this.width), [y0, y1] = span(at[1], size / 2, this.height);
    for (let py = y0; py < y1; ++py) this.pixels.fill(colour, py * this.width + x0, py * this.width + Math.max(x0, x1));
  }
}

// Where a point lands in pixels (rows from the top), or null when clipped.
function projection(m, w, h) {
  return (x, y, z) => {
    const cw = m[3] * x + m[7] * y + m[11] * z + m[15];
    if (!(cw > 0)) return null;
    const nx = (m[0] * x + m[4] * y + m[8] * z + m[12]) / cw;
    const ny = (m[1] * x + m[5] * y + m[9] * z + m[13]) / cw;
    const nz = (m[2] * x + m[6] * y + m[10] * z + m[14]) / cw;
    if (!(nz >= -1 && nz <= 1 && nx >= -1 && nx <= 1 && ny >= -1 && ny <= 1)) return null;
    return [(nx * 0.5 + 0.5) * w, (0.5 - ny * 0.5) * h];
  };
}

// RGBA bytes of a 0xRRGGBB colour as one little-endian word, opaque.
const rgbaWord = (rgb) => (0xff << 24 | (rgb & 0xff) << 16 | (rgb & 0xff00) | (rgb >> 16 & 0xff)) >>> 0;

// The sparks of a frame and the emitters' markers on a canvas over the
// view, drawn anew for every render (the camera may have moved); the view
// below is drawn again only when it changes.
export class SparkSplat {
  constructor(renderer, canvas, pixelRatio) {
    this.inWorld = false;
    this.renderer = renderer;
    this.canvas = canvas;
    // A canvas kept in memory (not on the GPU): putting the image is then a
    // copy, with no upload for WebGL's renderer to wait on.
    this.context = canvas.getContext('2d', { willReadFrequently: true });
    this.pixelRatio = pixelRatio;
    this.image = new SplatImage();
    this.effects = [];
    this.markers = [];
    this.viewProjection = new THREE.Matrix4();
    this.bufferSize = new THREE.Vector2();
  }

  show(effects, markers) {
    this.effects = effects;
    this.markers = markers;
  }

  draw(camera) {
    const { x: width, y: height } = this.renderer.getDrawingBufferSize(this.bufferSize);
    if (width !== this.image.width || height !== this.image.height) {
      this.image.resize(width, height);
      this.canvas.width = width;
      this.canvas.height = height;
    }
    if (width === 0 || height === 0) return;
    camera.updateMatrixWorld();
    this.viewProjection.multiplyMatrices(camera.projectionMatrix, camera.matrixWorldInverse);
    const m = this.viewProjection.elements;
    this.image.draw(this.effects, m, sparkSize * this.pixelRatio);
    for (const marker of this.markers) this.image.mark(marker, m, markerSize * this.pixelRatio, rgbaWord(markerColour));
    this.context.putImageData(this.image.imageData, 0, 0);
  }
}
