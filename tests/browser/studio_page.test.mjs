// plix-sandbox studio in a real browser (Chromium, WebGL by SwiftShader):
// the page as a user sees and drives it, and the server's refusals as a
// hostile client meets them.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import {
  StudioProcess, compareWarmPixels, enterValue, launchBrowser, moveSlider, openStudio, outputFolder, playCacheFrame, tempFolder,
  waitForFrameShown, warmPixels,
} from './studio_harness.mjs';

const labels = ['v0 min', 'v0 max', 'Spread min', 'Spread max', 'Age min', 'Age max', 'Gravity', 'Recycle?',
                'BirthRate p/s', 'Spark_frame', 'Avoid_Pos', 'LinkAge'];

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser?.close(); });

describe('the built-in scene', () => {
  let studio;
  let page;
  let errors;
  before(async () => {
    studio = await StudioProcess.start();
    ({ page, errors } = await openStudio(browser.context, studio));
  });
  after(async () => {
    await page?.close();
    const exit = await studio?.stop();
    assert.deepEqual(exit, { code: 0, signal: null }, studio.stderr);
  });

  test('loads without console errors and shows the sparks in the viewport', async () => {
    await moveSlider(page, 0);
    const atStart = await warmPixels(page); // one spark in flight at frame 0
    await moveSlider(page, 60);
    const inFlight = await page.evaluate(() => window.studio.state.sparksInFlight);
    assert.ok(inFlight > 1000, `sparks in flight at frame 60: ${inFlight}`);
    const atSixty = await warmPixels(page);
    assert.ok(atSixty > 400 && atSixty > 10 * atStart, `warm pixels: ${atStart} at frame 0, ${atSixty} at frame 60`);
    assert.match(await page.locator('#status').textContent(), /sparks in flight · module [\d.]+ ms · draw [\d.]+ ms/);
    assert.deepEqual(errors, []);
    await page.getByRole('button', { name: 'Reset view' }).click();
    await page.screenshot({ path: path.join(outputFolder(), 'studio.png') });
  });

  test('the slider shows the frame asked for, and its JSON holds play\'s cache values', async () => {
    await moveSlider(page, 75);
    assert.equal(await page.locator('#frame-text').textContent(), 'frame 75 · 2.500 s');
    const shown = await studio.frameJson(75);
    const cached = await playCacheFrame(75);
    assert.equal(shown.frame, 75);
    assert.equal(shown.effects.length, cached.length);
    shown.effects.forEach((effect, e) => {
      assert.equal(effect.object, cached[e].object);
      assert.equal(effect.effect, cached[e].effect);
      assert.equal(effect.sparks.length, cached[e].sparks.length);
      effect.sparks.forEach((spark, i) => assert.deepEqual(spark, cached[e].sparks[i], `spark ${i}`));
    });
    const inFlight = shown.effects.reduce((n, e) => n + e.sparks.filter((s) => s[4] === 0).length, 0);
    assert.equal(await page.evaluate(() => window.studio.state.sparksInFlight), inFlight);
  });

  test('play runs on by itself and pause holds the frame', async () => {
    await moveSlider(page, 10);
    await page.getByRole('button', { name: 'Play' }).click();
    await page.waitForFunction(() => window.studio.state.frameShown > 15, null, { timeout: 120000 });
    await page.getByRole('button', { name: 'Pause' }).click();
    const held = await page.evaluate(() => Number(document.getElementById('frame').value));
    await waitForFrameShown(page, held);
    await page.getByRole('button', { name: 'Step forward' }).click();
    await waitForFrameShown(page, held + 1);
    await page.getByRole('button', { name: 'Step back' }).click();
    await page.getByRole('button', { name: 'Step back' }).click();
    await waitForFrameShown(page, held - 1);
  });

  test('the panel has the module\'s twelve controls in its order, in widgets of their types', async () => {
    const names = await page.locator('#panel > label, #panel > .label').allTextContents();
    assert.deepEqual(names, labels);
    assert.equal(await page.getByLabel('v0 min', { exact: true }).inputValue(), '3');
    assert.equal(await page.getByRole('slider', { name: 'Spread max' }).inputValue(), '40');
    assert.equal(await page.getByRole('checkbox', { name: 'Recycle?' }).isChecked(), true);
    assert.equal(await page.getByLabel('BirthRate p/s').inputValue(), '1500');
    assert.equal(await page.getByRole('group', { name: 'Avoid_Pos' }).getByLabel('Avoid_Pos x').inputValue(), '-100');
    const linkAge = page.getByRole('checkbox', { name: 'LinkAge' });
    assert.equal(await linkAge.isDisabled(), true);
    assert.match(await page.locator('#panel').textContent(), /no value/);
    assert.equal(await page.getByRole('button', { name: 'Save scene' }).isDisabled(), true); // no scene file
  });
});

describe('a scene file edited and saved through the page', () => {
  let folder;
  let sceneFile;
  let studio;
  let page;
  let errors;
  before(async () => {
    folder = tempFolder('studio');
    sceneFile = path.join(folder, 'edited.scene');
    fs.copyFileSync(path.join(import.meta.dirname, '..', '..', 'examples', 'default.scene'), sceneFile);
    studio = await StudioProcess.start([sceneFile]);
    ({ page, errors } = await openStudio(browser.context, studio));
    await moveSlider(page, 60);
  });
  after(async () => {
    await page?.close();
    const exit = await studio?.stop('SIGINT');
    assert.deepEqual(exit, { code: 0, signal: null }, studio.stderr);
    assert.match(studio.stderr, /studio stopped/);
    fs.rmSync(folder, { recursive: true, force: true });
  });

  test('editing Gravity changes the sparks, and saving writes it into the scene\'s block', async () => {
    const before = await studio.frameJson(60);
    await enterValue(page, 'Gravity', '-3');
    assert.equal(await page.getByLabel('Gravity', { exact: true }).inputValue(), '-3');
    const afterEdit = await studio.frameJson(60);
    const moved = afterEdit.effects[0].sparks.filter((s, i) => s[4] === 0 && s[1] !== before.effects[0].sparks[i][1]);
    assert.ok(moved.length > 1000, `sparks moved by the edit: ${moved.length}`);
    assert.equal(fs.readFileSync(sceneFile, 'utf8').includes('| Gravity -3.000000'), false);
    await page.getByRole('button', { name: 'Save scene' }).click();
    await page.waitForFunction(() => window.studio.state.saves === 1, null, { timeout: 120000 });
    assert.match(await page.locator('#save-status').textContent(), /^saved .*edited\.scene$/);
    const saved = fs.readFileSync(sceneFile, 'utf8');
    assert.ok(saved.includes('  | Gravity -3.000000\n'), saved);
    assert.ok(saved.includes('  | V0Min 3.000000\n'), saved);
    assert.deepEqual(fs.readdirSync(folder), ['edited.scene']); // no temporary file left
  });

  test('a reversed pair entered through the page shows sorted, and is saved as entered', async () => {
    await enterValue(page, 'v0 min', '9.5');
    assert.equal(await page.getByLabel('v0 min', { exact: true }).inputValue(), '6');
    assert.equal(await page.getByLabel('v0 max', { exact: true }).inputValue(), '9.5');
    await page.getByRole('button', { name: 'Save scene' }).click();
    await page.waitForFunction(() => window.studio.state.saves === 2, null, { timeout: 120000 });
    const saved = fs.readFileSync(sceneFile, 'utf8');
    assert.ok(saved.includes('  | V0Min 9.500000\n  | V0Max 6.000000\n'), saved);
  });

  test('a value the control cannot take is refused and shown as such', async () => {
    const edits = await page.evaluate(() => window.studio.state.editsMade);
    const ageMin = page.getByLabel('Age min', { exact: true });
    await ageMin.fill('1e12');
    await ageMin.press('Enter');
    await page.waitForFunction(() => window.studio.state.error !== null, null, { timeout: 120000 });
    assert.match(await page.locator('#status').textContent(), /Age min: .*whole number/);
    assert.equal(await ageMin.inputValue(), '20');
    assert.equal(await page.evaluate(() => window.studio.state.editsMade), edits);
    assert.deepEqual(errors.filter((e) => !/status of 400/.test(e)), []);
  });
});

describe('the studio as artists use it', () => {
  let folder;
  let sceneFile;
  let studio;
  let page;
  let errors;
  const panelValue = async (id) => {
    const panel = JSON.parse((await studio.request({ path: `/api/panel/0?token=${studio.token}` })).body.toString());
    return panel.controls.find((c) => c.id === id).value;
  };
  before(async () => {
    folder = tempFolder('artist');
    sceneFile = path.join(folder, 'shot.scene');
    fs.copyFileSync(path.join(import.meta.dirname, '..', '..', 'examples', 'default.scene'), sceneFile);
    studio = await StudioProcess.start([sceneFile]);
    ({ page, errors } = await openStudio(browser.context, studio));
  });
  after(async () => {
    await page?.close();
    await studio?.stop();
    fs.rmSync(folder, { recursive: true, force: true });
  });

  test('opens at a frame with sparks in flight, not at an empty first frame', async () => {
    const shown = await page.evaluate(() => window.studio.state.frameShown);
    assert.ok(shown > 0, `opened at frame ${shown}`);
    assert.ok(await page.evaluate(() => window.studio.state.sparksInFlight) > 0);
  });

  test('keys step, jump and play wherever the focus is but in a text field', async () => {
    await page.locator('#view').click({ position: { x: 5, y: 200 } });
    await page.keyboard.press('End');
    await waitForFrameShown(page, 149);
    await page.keyboard.press('Home');
    await waitForFrameShown(page, 0);
    await page.keyboard.press('ArrowRight');
    await page.keyboard.press('ArrowRight');
    await waitForFrameShown(page, 2);
    await page.keyboard.press('ArrowLeft');
    await waitForFrameShown(page, 1);
    await page.keyboard.press('Space');
    await page.waitForFunction(() => window.studio.state.frameShown > 5, null, { timeout: 120000 });
    await page.keyboard.press('Space');
    assert.equal(await page.evaluate(() => window.studio.timeline.playing), false);
    // In a number field the keys are the field's.
    await page.getByLabel('Frame number').fill('40');
    await page.getByLabel('Frame number').press('Enter');
    await waitForFrameShown(page, 40);
    await page.getByLabel('Frame number').press('Home');
    assert.equal(await page.evaluate(() => window.studio.state.frameShown), 40);
    await page.locator('#view').click({ position: { x: 5, y: 200 } });
    await page.keyboard.press('?');
    assert.equal(await page.locator('#help').isVisible(), true);
    await page.screenshot({ path: path.join(outputFolder(), 'studio-keys.png') });
    await page.keyboard.press('Escape');
    assert.equal(await page.locator('#help').isVisible(), false);
  });

  test('undo and redo enter the values again through the set callback: field, effect and frame agree', async () => {
    await moveSlider(page, 60);
    const original = await studio.frameJson(60);
    const gravity = page.getByLabel('Gravity', { exact: true });
    const start = await gravity.inputValue();
    assert.equal(await page.locator('#unsaved').isVisible(), false);
    await enterValue(page, 'Gravity', '-3');
    const edited = await studio.frameJson(60);
    assert.equal(await page.locator('#unsaved').isVisible(), true);
    // Ctrl+Z with the focus still in the field: the effect goes back too.
    await gravity.focus();
    await page.keyboard.press('Control+z');
    await page.waitForFunction((v) => document.getElementById('control-grav')?.value === v, start, { timeout: 120000 });
    await waitForFrameShown(page, 60);
    assert.equal(await gravity.inputValue(), start);
    assert.equal(await panelValue('grav'), Number(start));
    assert.deepEqual(await studio.frameJson(60), original, 'gravity draws nothing: the frame is the first one again');
    await page.keyboard.press('Control+Shift+Z');
    await page.waitForFunction(() => document.getElementById('control-grav')?.value === '-3', null, { timeout: 120000 });
    await waitForFrameShown(page, 60);
    assert.equal(await panelValue('grav'), -3);
    assert.deepEqual(await studio.frameJson(60), edited);
    await page.getByRole('button', { name: 'Undo' }).click();
    await page.waitForFunction((v) => document.getElementById('control-grav')?.value === v, start, { timeout: 120000 });
    assert.equal(await panelValue('grav'), Number(start));
  });

  test('the count strip is drawn, and drawn anew after an edit of the birth rate', async () => {
    await page.waitForFunction(() => window.studio.chart.counts?.complete, null, { timeout: 240000 });
    const before = await page.evaluate(() => JSON.stringify(window.studio.chart.counts.inFlight));
    const inked = await page.evaluate(() => {
      const canvas = document.getElementById('chart');
      const { data } = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height);
      let n = 0;
      for (let i = 3; i < data.length; i += 4) n += data[i] > 0 ? 1 : 0;
      return n;
    });
    assert.ok(inked > 100, `inked pixels of the strip: ${inked}`);
    await enterValue(page, 'BirthRate p/s', '70');
    await page.waitForFunction((b) => {
      const c = window.studio.chart.counts;
      return c?.complete && c.edits === window.studio.state.editsMade && JSON.stringify(c.inFlight) !== b;
    }, before, { timeout: 240000 });
  });

  test('a reload keeps the frame and the camera; the view presets and the panel fit the page', async () => {
    await page.getByRole('button', { name: 'Top' }).click();
    await moveSlider(page, 33);
    await page.waitForFunction(() => /frame=33/.test(location.search) && /cam=/.test(location.search), null, { timeout: 120000 });
    const camera = new URL(page.url()).searchParams.get('cam');
    await page.reload({ waitUntil: 'domcontentloaded' });
    await page.waitForFunction(() => window.studio?.state.ready, null, { timeout: 120000 });
    assert.equal(await page.evaluate(() => window.studio.state.frameShown), 33);
    assert.equal(new URL(page.url()).searchParams.get('cam'), camera);
    const side = await page.locator('#side').boundingBox();
    const chooser = await page.locator('#effect').boundingBox();
    assert.ok(chooser.x + chooser.width <= side.x + side.width, 'the effect chooser fits its column');
    assert.deepEqual(errors.filter((e) => !/status of 400/.test(e)), []);
  });
});

describe('many sparks, drawn fast', () => {
  let studio;
  before(async () => { studio = await StudioProcess.start(); });
  after(async () => { await studio?.stop(); });

  const openAt = async (query) => {
    const opened = await openStudio(browser.context, { url: `${studio.url}&${query}` });
    return opened;
  };

  test('the sparks the page draws itself match the GPU\'s points, but for an edge a pixel apart', async () => {
    const view = 'frame=60&cam=9,7,11,0,1,0';
    const shots = {};
    for (const drawing of ['points', 'splat']) {
      const { page, errors } = await openAt(`${view}&draw=${drawing}`);
      assert.equal(await page.evaluate(() => window.studio.state.drawing), drawing);
      shots[drawing] = await page.locator('#view').screenshot();
      if (drawing === 'splat') fs.writeFileSync(path.join(outputFolder(), 'studio-splat.png'), shots[drawing]);
      assert.deepEqual(errors, []);
      await page.close();
    }
    const { page } = await openAt(view);
    assert.equal(await page.evaluate(() => window.studio.state.drawing), 'splat', 'SwiftShader draws on the CPU: the page draws');
    const pixels = await compareWarmPixels(page, shots.points, shots.splat);
    await page.close();
    assert.ok(pixels.a > 1000, `warm pixels of the GPU's points: ${pixels.a}`);
    // The emitter's marker (81 pixels) lies over the sparks the page draws, among them on the GPU.
    assert.ok(pixels.apart <= 81 + 0.002 * pixels.a, `warm in one picture only: ${pixels.apart} of ${pixels.a} and ${pixels.b}`);
    assert.ok(Math.abs(pixels.a - pixels.b) <= 0.02 * pixels.a, `warm pixels: ${pixels.a} and ${pixels.b}`);
  });

  test('a frame\'s binary form holds the JSON\'s sparks in flight, positions as float32 and ages in 16 bits', async () => {
    const { page } = await openAt('frame=75');
    const binary = await page.evaluate(async (token) => {
      const { StudioApi } = await import('/src/api.js');
      const frame = await new StudioApi(token).frame(75);
      return frame.effects.map((e) => ({ count: e.count, positions: [...e.positions], ages: [...e.ages] }));
    }, studio.token);
    await page.close();
    const json = await studio.frameJson(75);
    assert.equal(binary.length, json.effects.length);
    json.effects.forEach((effect, e) => {
      const flying = effect.sparks.filter((s) => s[4] === 0);
      assert.equal(binary[e].count, effect.sparks.length);
      assert.ok(flying.length > 0 && flying.length < effect.sparks.length, `${flying.length} of ${effect.sparks.length} in flight`);
      assert.deepEqual(binary[e].positions, flying.flatMap((s) => s.slice(0, 3).map(Math.fround)));
      // The age in float arithmetic as the server rounds it: clamped, times 65535, plus a half, cut.
      const steps = (age) => Math.trunc(Math.fround(Math.fround(Math.min(Math.max(Math.fround(age), 0), 1) * 65535) + 0.5));
      assert.deepEqual(binary[e].ages, flying.map((s) => steps(s[3])));
    });
  });

  test('a frame that takes long is said to be computing, and the note goes once it is shown', async () => {
    const { page } = await openAt('frame=40');
    await page.route('**/api/frame/**', async (route) => {
      await new Promise((resolve) => setTimeout(resolve, 400)); // longer than the note waits
      await route.continue();
    });
    await moveSlider(page, 41);
    assert.ok(await page.evaluate(() => window.studio.state.computingNotes) >= 1);
    assert.equal(await page.locator('#computing').isHidden(), true);
    await page.close();
  });

  test('playing asks for the next frame while it draws this one', async () => {
    const { page } = await openAt('frame=10');
    await page.getByRole('combobox', { name: 'Playback speed' }).selectOption('0.25'); // frames far apart
    await page.getByRole('button', { name: 'Play' }).click();
    await page.waitForFunction(() => window.studio.state.framesAskedAhead >= 2, null, { timeout: 60000 });
    await page.getByRole('button', { name: 'Pause' }).click();
    await page.close();
  });

  test('a frame asked ahead that fails is asked again when it is wanted, and playback goes on', async () => {
    const { page } = await openAt('frame=10');
    const failed = new Set();
    await page.route('**/api/frame/**', async (route) => {
      const frame = Number(new URL(route.request().url()).pathname.split('/').pop());
      if (frame >= 13 && frame % 2 === 1 && !failed.has(frame)) { // once playing: the first request of each odd frame fails
        failed.add(frame);
        await route.fulfill({ status: 500, contentType: 'application/json', body: '{"error":"lost"}' });
      } else {
        await route.continue();
      }
    });
    await page.getByRole('combobox', { name: 'Playback speed' }).selectOption('0.25');
    await page.getByRole('button', { name: 'Play' }).click();
    await page.waitForFunction(() => window.studio.state.framesAskedAgain >= 2 && window.studio.state.frameShown >= 18,
                               null, { timeout: 60000 });
    await page.getByRole('button', { name: 'Pause' }).click();
    assert.ok(failed.size >= 2, `frames failed once: ${[...failed]}`);
    await page.close();
  });
});

describe('the server refuses what it must', () => {
  let studio;
  before(async () => { studio = await StudioProcess.start(); });
  after(async () => { await studio?.stop(); });

  const cases = [
    ['no token', () => ({ path: '/api/scene' }), 403],
    ['a wrong token', () => ({ path: '/api/scene', headers: { 'X-Plix-Token': 'f'.repeat(32) } }), 403],
    ['a token in the query with a wrong Host', () => ({ path: `/api/scene?token=${studio.token}`, headers: { Host: `evil.example:${studio.port}` } }), 403],
    ['the page with a rebound Host', () => ({ path: '/', headers: { Host: `evil.example:${studio.port}` } }), 403],
    ['a save as a form post', () => ({ method: 'POST', path: `/api/save?token=${studio.token}`, headers: { 'Content-Type': 'text/plain' }, body: '{}' }), 415],
    ['an edit too large', () => ({ method: 'POST', path: `/api/panel/0?token=${studio.token}`, headers: { 'Content-Type': 'application/json' }, body: 'x'.repeat(70000) }), 413],
    ['a file on disk', () => ({ path: '/../../etc/passwd' }), 404],
    ['a save without a scene file', () => ({ method: 'POST', path: `/api/save?token=${studio.token}`, headers: { 'Content-Type': 'application/json' }, body: '{}' }), 409],
  ];
  for (const [name, request, status] of cases)
    test(`refuses ${name} (${status})`, async () => {
      assert.equal((await studio.request(request())).status, status);
    });

  test('answers the page and the API to the right Host and token', async () => {
    assert.equal((await studio.request({ path: '/', headers: { Host: studio.host } })).status, 200);
    assert.equal((await studio.request({ path: `/api/scene?token=${studio.token}` })).status, 200);
    const frame = await studio.request({ path: '/api/frame/30', headers: { 'X-Plix-Token': studio.token } });
    assert.equal(frame.status, 200);
    assert.equal(frame.body.subarray(0, 4).toString(), 'PLXF');
  });

  test('listens on the loopback address only', async () => {
    assert.equal(new URL(studio.url).hostname, '127.0.0.1');
    assert.match(studio.url, /^http:\/\/127\.0\.0\.1:\d+\/\?token=[0-9a-f]{32}$/);
  });
});
