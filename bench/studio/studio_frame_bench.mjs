// Time from a frame request to the frame drawn, in the studio's page in
// headless Chromium (WebGL by SwiftShader): the built-in scene, and one
// object of 10^5 and one of 10^6 points with nearly every spark in flight.
// Each figure is the median of several frames asked one at a time (the page
// requests, decodes, draws and reads one pixel back, so the GPU has
// finished), with each step's share beside it (see the table's legend below).
//
//   node bench/studio/studio_frame_bench.mjs      (environment as for tests/browser)
//   cmake --build BUILD --target bench_studio
import fs from 'node:fs';
import path from 'node:path';

import { StudioProcess, launchBrowser, openStudio, tempFolder } from '../../tests/browser/studio_harness.mjs';

// Every spark born within the first second (birth rate = points), living
// 60 to 90 frames: at frames 40 to 59 all are in flight.
function cloudScene(points) {
  return `fps 30\nframes 0 89\nobject Cloud\n  points ${points}\n  effect\n  | PLIX_START\n` +
    '  | V0Min 2.000000\n  | V0Max 5.000000\n  | AgeMin 60.000000\n  | AgeMax 90.000000\n  | Gravity 3.000000\n' +
    `  | Regist 0.000000\n  | START_F 0.000000\n  | Birth ${points}.000000\n  | ReCycle 1.000000\n` +
    '  | SpreadMin 0.000000\n  | SpreadMax 60.000000\n  | AvoidX -100.000000\n  | AvoidY -100.000000\n' +
    '  | AvoidZ 0.000000\n  | PLIX_END\n';
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};

async function measure(browser, name, args, frames, drawing) {
  const studio = await StudioProcess.start(args);
  try {
    if (drawing) studio.url += `&draw=${drawing}`;
    const { page } = await openStudio(browser.context, studio);
    await page.evaluate((f) => window.studio.showFrame(f), frames[0]); // warm up: first upload, shader compile
    const runs = [];
    for (const frame of frames)
      runs.push(await page.evaluate(async (f) => {
        const started = performance.now();
        const timings = await window.studio.showFrame(f);
        // On screen: the browser has composited a frame since the drawing.
        await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
        return { ...timings, onScreenMs: performance.now() - started };
      }, frame));
    const { sparksInFlight: sparks, drawing: drawn } = await page.evaluate(() => window.studio.state);
    await page.close();
    const step = (key) => median(runs.map((r) => r[key]));
    const out = { name: `${name} (${drawn})`, sparks, frames: frames.length, slowestMs: Math.max(...runs.map((r) => r.requestToDrawnMs)) };
    for (const key of ['requestToDrawnMs', 'onScreenMs', 'serverMs', 'fetchMs', 'decodeMs', 'drawMs']) out[key] = step(key);
    out.transferMs = median(runs.map((r) => r.fetchMs - r.serverMs));
    return out;
  } finally {
    await studio.stop();
  }
}

// PLIX_STUDIO_DRAWING=points|splat picks who draws the sparks (default: as the page picks).
const drawing = process.env.PLIX_STUDIO_DRAWING;
const folder = tempFolder('studio-bench');
const browser = await launchBrowser();
try {
  const results = [];
  const steps = (from, count) => Array.from({ length: count }, (_, i) => from + i);
  results.push(await measure(browser, 'built-in scene, 3,000 points', [], steps(40, 20), drawing));
  for (const [points, count] of [[100000, 15], [1000000, 8]]) {
    const scene = path.join(folder, `cloud-${points}.scene`);
    fs.writeFileSync(scene, cloudScene(points));
    results.push(await measure(browser, `${points.toLocaleString('en')} points`, [scene], steps(42, count), drawing));
  }
  // server: the module's frame with its sparks encoded as they came;
  // transfer: the rest of the time from the request to the whole answer
  // received in the page; decode: the answer read into arrays; draw: the
  // sparks drawn and the view rendered, up to the GPU done. On screen: up to
  // the second animation frame after the drawing (so at least one frame
  // composited since), a bound from above.
  console.log('scene                          sparks drawn  request to drawn (median, slowest)  on screen   server  transfer    decode      draw');
  const ms = (v) => `${v.toFixed(1).padStart(6)} ms`;
  for (const r of results)
    console.log(`${r.name.padEnd(30)} ${String(r.sparks).padStart(12)}  ${r.requestToDrawnMs.toFixed(1).padStart(10)} ms ` +
                `${r.slowestMs.toFixed(1).padStart(9)} ms   ${[r.onScreenMs, r.serverMs, r.transferMs, r.decodeMs, r.drawMs].map(ms).join(' ')}`);
} finally {
  await browser.close();
  fs.rmSync(folder, { recursive: true, force: true });
}
