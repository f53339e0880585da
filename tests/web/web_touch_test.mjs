// The page on a phone, in headless Chromium with touch emulation:
//  - at 390x844 (portrait) and 844x390 (landscape) the on-screen controls are
//    there, inside the page and never over the picture (under it in portrait,
//    at its sides in landscape); the help names them; pictures of both;
//  - a tap skips the logo; on the title a tap moves the bar to the item
//    tapped, and a second tap on that item chooses it (two taps on the first
//    item start a game); fingers on the controls move the hero while another
//    throws; the pause control pauses and goes on. The keys the game read
//    (the page's report) replayed by quilzold-replay show the title left for
//    a stage, the hero moving left while the throw is held, and a ball thrown;
//  - the full-screen button and F4 enter the browser's full screen; leaving it
//    by the browser's means, or by Escape, leaves the game running;
//  - after one load the page starts with the network gone (its service
//    worker), never keeps the ranking server's /api/ answers, and a new build
//    replaces the old one's cache.
// Usage: node web_touch_test.mjs NPM_DIR DIST QUILZOLD_REPLAY ASSETS_DIR PWA_SOURCE_DIR [PICTURES_DIR]
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';
import { servePage } from './page_server.mjs';
import { check, failed, launch, openPage, removeFolders, removeLater, waitFor } from './page_lib.mjs';

const [npmDir, dist, replayTool, assetsDir, pwaSource, picturesDir] = process.argv.slice(2);
const puppeteer = createRequire(path.join(npmDir, 'package.json'))('puppeteer-core');
const sleep = ms => new Promise(r => setTimeout(r, ms));
const frameOf = page => page.evaluate(() => Module.qzFrame);
const afterFrames = async (page, n) => { const f = await frameOf(page); return waitFor(page, g => Module.qzFrame >= g, 30, f + n); };
const cursorOf = page => page.evaluate(() => Module._qz_touch_title_cursor());

const portrait = { width: 390, height: 844, hasTouch: true, isMobile: true };
const landscape = { width: 844, height: 390, hasTouch: true, isMobile: true, isLandscape: true };
// A page, and a DevTools session of its own for the fingers.
async function open(browser, base, query, viewport, languages = 'ja') {
  const page = await openPage(browser, base + query, { languages, viewport });
  return { page, session: await page.createCDPSession() };
}

// Fingers, by the DevTools protocol: the points touching the screen now
// (a point left out of the next event is lifted).
async function touch(session, points) {
  const touchPoints = points.map((p, i) => ({ x: p.x, y: p.y, id: p.id ?? i }));
  await session.send('Input.dispatchTouchEvent', { type: touchPoints.length ? 'touchStart' : 'touchEnd', touchPoints });
}
const centre = r => ({ x: r.x + r.width / 2, y: r.y + r.height / 2 });
const controlAt = (page, name) => page.evaluate(n => {
  const r = document.querySelector(`[data-control="${n}"]`).getBoundingClientRect();
  return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
}, name);
// A point of the 640x480 picture, on the page.
const pictureAt = (page, x, y) => page.evaluate((x, y) => {
  const r = document.getElementById('canvas').getBoundingClientRect();
  return { x: r.left + x * r.width / 640, y: r.top + y * r.height / 480 };
}, x, y);
async function tap(page, session, x, y) {
  await touch(session, [await pictureAt(page, x, y)]);
  await touch(session, []);
}
// The middle of the title's menu item i (rows of 20 from y 296).
const menuItem = i => [320, 306 + 20 * i];

// Where the controls sit against the picture and the page.
async function layout(page) {
  return page.evaluate(() => {
    const box = e => { const r = e.getBoundingClientRect(); return { left: r.left, top: r.top, right: r.right, bottom: r.bottom }; };
    const canvas = box(document.getElementById('canvas'));
    const controls = Array.from(document.querySelectorAll('[data-control]')).map(e => ({ name: e.dataset.control, ...box(e) }));
    const overlaps = (a, b) => a.left < b.right - 0.5 && b.left < a.right - 0.5 && a.top < b.bottom - 0.5 && b.top < a.bottom - 0.5;
    const inside = r => r.left >= -0.5 && r.top >= -0.5 && r.right <= innerWidth + 0.5 && r.bottom <= innerHeight + 0.5;
    const help = document.getElementById('help');
    return { canvas, controls, width: innerWidth, height: innerHeight,
      over: controls.filter(c => overlaps(c, canvas)).map(c => c.name),
      outside: controls.filter(c => !inside(c)).map(c => c.name)
        .concat(inside(box(help)) ? [] : ['help']),
      help: help.textContent, touchPage: document.body.classList.contains('touch') };
  });
}

// The page's report (written every 60 frames): the keys the game read.
async function report(page) {
  const f = await frameOf(page);
  await waitFor(page, g => Module.qzFrame >= g, 30, (Math.floor(f / 60) + 1) * 60 + 1);
  return page.evaluate(() => JSON.parse(document.getElementById('report').textContent));
}

// quilzold-replay's trace of a script, one line a frame:
// frame scene level lives score hiScore nextExtend playerX playerVx aliveEnemies activeBullets activeShots ...
function replay(script, frames) {
  const folder = removeLater(fs.mkdtempSync(path.join(os.tmpdir(), 'qz-touch-replay-')));
  for (const d of ['image', 'sound', 'music']) fs.symlinkSync(path.join(assetsDir, d), path.join(folder, d));
  fs.writeFileSync(path.join(folder, 'touch.txt'), script + '\n');
  const out = execFileSync(replayTool, ['touch.txt', String(frames)], { cwd: folder, encoding: 'utf8', maxBuffer: 1 << 26 });
  return out.trim().split('\n').filter(l => /^\d/.test(l)).map(l => l.trim().split(/\s+/).map(Number));
}
const spansOf = script => script.split('\n').filter(Boolean).map(l => { const [a, b, ...keys] = l.split(' '); return { from: +a, to: +b, keys }; });

const { server, base } = await servePage(dist, '/dev/null');
let second = null;
try {
  // ---- Portrait: the layout, then a game started and played by touch ----
  const browser = await launch(puppeteer);
  let { page, session } = await open(browser, base, '?report', portrait);
  check('portrait: the page draws its first frame', await waitFor(page, () => Module.qzFrame >= 1, 90));
  let seen = await layout(page);
  check('portrait: six on-screen controls on a touch screen', seen.touchPage && seen.controls.length === 6, JSON.stringify(seen.controls.map(c => c.name)));
  check('portrait: no control covers the picture, all inside the page', seen.over.length === 0 && seen.outside.length === 0,
    JSON.stringify(seen));
  check('portrait: the controls are under the picture', seen.controls.every(c => c.top >= seen.canvas.bottom - 0.5),
    JSON.stringify(seen.controls));
  check('portrait: the picture is as wide as the page', Math.abs(seen.canvas.right - seen.canvas.left - seen.width) <= 1,
    JSON.stringify(seen.canvas));
  check('portrait: the help names the controls, not keys', /●/.test(seen.help) && !/F8/.test(seen.help), seen.help);

  // A tap on the logo skips it (it would last 240 frames).
  await waitFor(page, () => Module.qzFrame >= 20, 30);
  await tap(page, session, 320, 240);
  const skipped = await waitFor(page, () => Module._qz_touch_title_cursor() === 0, 10);
  const titleAt = await frameOf(page);
  check('portrait: a tap skips the logo', skipped && titleAt < 200, `title at frame ${titleAt}`);
  if (picturesDir) await page.screenshot({ path: path.join(picturesDir, 'touch_portrait_390x844.png') });

  // The still title copies nothing into the canvas.
  await afterFrames(page, 10);
  const still = await page.evaluate(() => [Module.qzFrame, Module.qzCanvasPuts]);
  await afterFrames(page, 60);
  const stillAfter = await page.evaluate(() => [Module.qzFrame, Module.qzCanvasPuts]);
  check('portrait: the still title copies no frame into the canvas', stillAfter[0] >= still[0] + 60 && stillAfter[1] === still[1],
    JSON.stringify([still, stillAfter]));

  // The bar follows taps; the first tap on an item never chooses it, even on
  // the item the bar is on.
  await tap(page, session, ...menuItem(0));
  await afterFrames(page, 20);
  check('portrait: a first tap on the item the bar is on does not choose it', await cursorOf(page) === 0);
  await tap(page, session, ...menuItem(2));
  const toItem2 = await waitFor(page, () => Module._qz_touch_title_cursor() === 2, 10);
  await tap(page, session, ...menuItem(0));
  const toItem0 = await waitFor(page, () => Module._qz_touch_title_cursor() === 0, 10);
  await afterFrames(page, 20);
  check('portrait: a tap moves the bar to the item tapped, down and up, and stays on the title',
    toItem2 && toItem0 && await cursorOf(page) === 0, `to 2: ${toItem2}, to 0: ${toItem0}`);
  await tap(page, session, ...menuItem(0));
  const started = await waitFor(page, () => Module._qz_touch_title_cursor() === -1, 10);
  check('portrait: a second tap on the chosen item chooses it (the game starts)', started);
  const stageAt = await frameOf(page);

  // Hold left; while it is held another finger throws; then let go. (Soon
  // after the start, before a bullet can have come down to the hero.)
  await afterFrames(page, 10);
  const left = await controlAt(page, 'left'), fire = await controlAt(page, 'fire');
  await touch(session, [{ ...left, id: 1 }]);
  await afterFrames(page, 12);
  await touch(session, [{ ...left, id: 1 }, { ...fire, id: 2 }]);
  await afterFrames(page, 6);
  const bothHeld = await page.evaluate(() => Module._qz_touch_frame_keys());
  await touch(session, [{ ...left, id: 1 }]);
  await afterFrames(page, 20);
  await touch(session, []);
  check('portrait: two fingers hold left and throw at once', (bothHeld & 0x11) === 0x11, bothHeld.toString(16));
  const puts = await page.evaluate(() => [Module.qzFrame, Module.qzCanvasPuts]);
  await afterFrames(page, 30);
  const putsAfter = await page.evaluate(() => [Module.qzFrame, Module.qzCanvasPuts]);
  check('portrait: a moving stage copies every frame into the canvas',
    putsAfter[1] - puts[1] >= putsAfter[0] - puts[0] - 1, JSON.stringify([puts, putsAfter]));
  // A finger slid from right onto left lets go of right.
  const right = await controlAt(page, 'right');
  await touch(session, [{ ...right, id: 3 }]);
  await afterFrames(page, 4);
  await session.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [{ ...left, id: 3 }] });
  await afterFrames(page, 4);
  const slid = await page.evaluate(() => Module._qz_touch_frame_keys());
  await touch(session, []);
  check('portrait: a finger slid from right to left holds left only', slid === 0x1, slid.toString(16));

  // The pause control pauses (no frame of the game is drawn) and goes on.
  const pause = await controlAt(page, 'pause');
  await afterFrames(page, 10);
  await touch(session, [pause]);
  await touch(session, []);
  await sleep(300);
  const pausedAt = await frameOf(page);
  await sleep(1000);
  const stillAt = await frameOf(page);
  await touch(session, [pause]);
  await touch(session, []);
  const goesOn = await waitFor(page, f => Module.qzFrame >= f + 30, 10, stillAt);
  check('portrait: the pause control pauses the game and goes on', pausedAt === stillAt && goesOn,
    `${pausedAt} -> ${stillAt}, goes on ${goesOn}`);

  // What the game read, replayed: the title left, the hero moved, a ball thrown.
  const r = await report(page);
  const spans = spansOf(r.keys);
  const frames = await frameOf(page);
  const trace = replay(r.keys, frames);
  const leftSpan = spans.find(s => s.keys.includes('left') && s.from > stageAt);
  const scenes = trace.map(t => t[1]);
  check('portrait: the keys the page read hold z and left in the same frames',
    spans.some(s => s.keys.includes('z') && s.keys.includes('left')), r.keys);
  check('replayed: the logo left early, the title left for a stage', scenes.indexOf(3) > 0 && scenes.indexOf(3) < 200 &&
    scenes.lastIndexOf(3) < stageAt && scenes[stageAt + 10] === 4, `title ${scenes.indexOf(3)}-${scenes.lastIndexOf(3)}, at ${stageAt + 10}: ${scenes[stageAt + 10]}`);
  const x = f => trace[f - 1][7];
  check('replayed: the hero moves left while left is held', leftSpan && x(leftSpan.to) < x(leftSpan.from) - 5,
    leftSpan && `x ${x(leftSpan.from)} -> ${x(leftSpan.to)}`);
  check('replayed: a ball is thrown', trace.some(t => t[0] > stageAt && t[11] > 0),
    `keys ${r.keys}; ` + trace.filter(t => t[0] > stageAt && t[0] % 10 === 0).map(t => t.join(' ')).join(' | '));
  await page.close();

  // ---- Landscape: the controls at the picture's sides ----
  ({ page, session } = await open(browser, base, '?report', landscape, 'en-US,en'));
  await waitFor(page, () => Module._qz_touch_title_cursor() === 0, 60);
  seen = await layout(page);
  const lefts = seen.controls.filter(c => ['left', 'right', 'up', 'down'].includes(c.name));
  const rights = seen.controls.filter(c => ['fire', 'pause'].includes(c.name));
  check('landscape: no control covers the picture, all inside the page', seen.over.length === 0 && seen.outside.length === 0,
    JSON.stringify(seen));
  check('landscape: directions left of the picture, buttons right of it',
    lefts.every(c => c.right <= seen.canvas.left + 0.5) && rights.every(c => c.left >= seen.canvas.right - 0.5),
    JSON.stringify(seen.controls));
  check('landscape: the picture keeps most of the height', seen.canvas.bottom - seen.canvas.top >= 0.75 * seen.height,
    JSON.stringify(seen.canvas));
  check('landscape: the help is in English', /throw \/ choose/.test(seen.help), seen.help);
  if (picturesDir) await page.screenshot({ path: path.join(picturesDir, 'touch_landscape_844x390.png') });

  // ---- Full screen: the button and F4; leaving it leaves the game running ----
  const fullscreen = () => page.evaluate(() => !!document.fullscreenElement);
  await page.click('#fullscreen');
  const byButton = await waitFor(page, () => !!document.fullscreenElement, 5);
  await page.evaluate(() => document.exitFullscreen());
  await waitFor(page, () => !document.fullscreenElement, 5);
  const afterLeave = await frameOf(page);
  const running = await waitFor(page, f => Module.qzFrame >= f + 30 && !Module.qzEnded, 10, afterLeave);
  check('full screen: the button enters it; leaving it by the browser leaves the game running', byButton && running,
    JSON.stringify({ byButton, running }));
  await page.keyboard.press('F4');
  const byF4 = await waitFor(page, () => !!document.fullscreenElement, 5);
  // On the title Escape would end the game: in full screen it only leaves it.
  await page.keyboard.press('Escape');
  const leftByEscape = await waitFor(page, () => !document.fullscreenElement, 5);
  const goesOnAfterEscape = await waitFor(page, f => Module.qzFrame >= f + 30 && !Module.qzEnded, 10, await frameOf(page));
  check('full screen: F4 enters it, Escape only leaves it (the title goes on)', byF4 && leftByEscape && goesOnAfterEscape,
    JSON.stringify({ byF4, leftByEscape, goesOnAfterEscape }));
  await page.keyboard.press('F4');
  const againF4 = await waitFor(page, () => !!document.fullscreenElement, 5);
  await page.keyboard.press('F4');
  check('full screen: F4 switches it on and off', againF4 && await waitFor(page, () => !document.fullscreenElement, 5) &&
    !await fullscreen() && await cursorOf(page) === 0);
  await page.close();
  await browser.close();

  // ---- Offline: a first load, then the network gone ----
  const port = new URL(base).port;
  const offline = await launch(puppeteer);
  ({ page, session } = await open(offline, base, '', null));
  const cached = await waitFor(page, async () => {
    const registration = await Promise.race([navigator.serviceWorker.ready, new Promise(r => setTimeout(r, 500))]);
    if (!registration) return false;
    const names = await caches.keys();
    return registration.active && registration.active.state === 'activated' && names.length === 1 &&
      (await (await caches.open(names[0])).keys()).length > 5;
  }, 120);
  const first = await page.evaluate(async () => {
    // The ranking server's answers are never kept (this server has none: 404).
    await fetch('api/v1/ranking').catch(() => null);
    await fetch('/api/v1/ranking').catch(() => null);
    const names = await caches.keys();
    const urls = (await (await caches.open(names[0])).keys()).map(r => r.url);
    return { names, urls };
  });
  check('offline: after the first load the worker keeps the build\'s files', cached &&
    ['index.html', 'quilzold.wasm', 'quilzold.data', 'quilzold.js', 'manifest.webmanifest', 'icon-512.png']
      .every(f => first.urls.some(u => u.endsWith('/' + f))), JSON.stringify(first));
  check('offline: nothing under /api/ is kept', !first.urls.some(u => u.includes('/api/')), JSON.stringify(first.urls));
  const manifest = await page.evaluate(async () => {
    const m = await (await fetch(document.querySelector('link[rel=manifest]').href)).json();
    const icons = await Promise.all(m.icons.map(async i => {
      const b = await createImageBitmap(await (await fetch(i.src)).blob());
      return `${b.width}x${b.height}` === i.sizes;
    }));
    return { display: m.display, orientation: m.orientation, name: m.name, icons, sizes: m.icons.map(i => i.sizes) };
  });
  check('the manifest: standalone, landscape, named, its icons of their sizes',
    manifest.display === 'standalone' && manifest.orientation === 'landscape' && manifest.name &&
    manifest.icons.every(Boolean) && manifest.sizes.includes('192x192') && manifest.sizes.includes('512x512'),
    JSON.stringify(manifest));
  // The server is gone and the browser offline: the reload comes from the cache.
  server.closeAllConnections();
  await new Promise(r => server.close(r));
  await page.setOfflineMode(true);
  await page.reload({ waitUntil: 'load' });
  const titleOffline = await waitFor(page, () => typeof Module !== 'undefined' && Module.qzFrame >= 1 &&
    Module._qz_touch_title_cursor() === 0, 60);
  const apiOffline = await page.evaluate(() => fetch('/api/v1/ranking').then(() => 'answered', () => 'failed'));
  check('offline: the page reloads with the network off and shows the title', titleOffline);
  if (picturesDir) await page.screenshot({ path: path.join(picturesDir, 'touch_offline_title.png') });
  check('offline: the ranking server\'s address is not answered from the cache', apiOffline === 'failed', apiOffline);

  // A new build at the same address: its worker takes over, and only its
  // cache is left.
  const next = removeLater(fs.mkdtempSync(path.join(os.tmpdir(), 'qz-next-build-')));
  fs.cpSync(dist, next, { recursive: true });
  fs.writeFileSync(path.join(next, 'index.html'),
    fs.readFileSync(path.join(next, 'index.html'), 'utf8').replace('</body>', '<div id="second-build" hidden></div>\n</body>'));
  execFileSync('node', [path.join(pwaSource, 'make_pwa.mjs'), pwaSource, next, npmDir]);
  second = await servePage(next, '/dev/null', Number(port));
  await page.setOfflineMode(false);
  const oldNames = first.names;
  await page.reload({ waitUntil: 'load' });
  const replaced = await waitFor(page, async old => {
    const names = await caches.keys();
    return names.length === 1 && !old.includes(names[0]);
  }, 120, oldNames);
  await page.setOfflineMode(true);
  second.server.closeAllConnections();
  await new Promise(r => second.server.close(r));
  await page.reload({ waitUntil: 'load' });
  const newOffline = await waitFor(page, () => !!document.getElementById('second-build') &&
    typeof Module !== 'undefined' && Module.qzFrame >= 60, 60);
  check('a new build replaces the cache (one cache left, the new one) and starts offline', replaced && newOffline,
    JSON.stringify({ replaced, newOffline, names: await page.evaluate(() => caches.keys()) }));
  await page.close();
  await offline.close();
} catch (e) {
  check('the browser run', false, e.stack);
} finally {
  server.close();
  if (second) second.server.close();
  removeFolders();
}
process.exit(failed() ? 1 : 0);
