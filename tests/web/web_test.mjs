// The web page in headless Chromium, driven through puppeteer-core:
//  - the page loads, plays the logo and reaches the title, whose picture at
//    frame TITLE equals the desktop CPU path's (no input in either);
//  - the reference game replayed through ?script= ends with the same ranking
//    bytes as quilzold-replay, and its busy stage frame equals the desktop's;
//  - the ranking is back after a reload (IndexedDB);
//  - the ranking saved at the game-over entry reaches IndexedDB while the
//    game runs, so a tab closed then keeps it;
//  - a tab closed in the middle of a game (a new profile) runs the game's
//    shutdown and keeps its ranking whole: the desktop's bytes;
//  - the page follows the browser's languages (its texts, and the title menu,
//    which equals the desktop's in that language); its help is never cut at
//    1280x960, 800x600 and 390x844; the tab keeps the game's name while the
//    frame counter shows in the page; the favicon is there;
//  - a game that has ended starts again at the next key, without a reload.
// Usage: node web_test.mjs NPM_DIR DIST SCRIPT NATIVE_SHOTS_DIR REPLAY_RANKING MID_GAME_RANKING [PICTURES_DIR]
import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';
import { servePage } from './page_server.mjs';
import { check, failed, launch, openPage, readRanking, removeFolders, shot, waitFor } from './page_lib.mjs';
import { pathToFileURL } from 'node:url';

const [npmDir, dist, scriptFile, nativeShots, replayRanking, midGameRanking, picturesDir] = process.argv.slice(2);
const require = createRequire(path.join(npmDir, 'package.json'));
const puppeteer = require('puppeteer-core');
const { decode } = await import(pathToFileURL(path.join(npmDir, 'node_modules/fast-png/lib/index.js')).href);

export const TITLE = 300, BUSY = 2068;
const { server, base } = await servePage(dist, scriptFile);

// A page of the test's server, in these languages and this viewport.
const open = (browser, query, languages = 'ja', viewport = null) =>
  openPage(browser, base + query, { languages, viewport });

// RGB of the canvas against the desktop's picture; the frame-rate digits
// (x 610-639, y 464-479) show each run's own clock and are left out.
function compare(name, rgba, pngFile) {
  if (!rgba) return check(`${name}: the page kept its picture`, false);
  const png = decode(fs.readFileSync(pngFile));
  let differ = 0, first = '';
  for (let y = 0; y < 480; ++y)
    for (let x = 0; x < 640; ++x) {
      if (x >= 610 && y >= 464) continue;
      const i = (y * 640 + x) * 4, j = (y * 640 + x) * png.channels;
      for (let c = 0; c < 3; ++c)
        if (rgba[i + c] !== png.data[j + c]) {
          if (!differ) first = `first at ${x},${y}: page ${rgba.slice(i, i + 3)} desktop ${Array.from(png.data.slice(j, j + 3))}`;
          differ++;
          break;
        }
    }
  check(`${name}: the canvas equals the desktop CPU path's frame pixel for pixel`, differ === 0,
    `${differ} pixels differ, ${first}`);
}

try {
  const browser = await launch(puppeteer);
  // The logo and the title, nobody at the keys.
  let page = await open(browser, `?report&fast&shots=${TITLE}`);
  check('the page loads and draws its first frame', await waitFor(page, () => Module.qzFrame >= 1, 60));
  check('the logo plays and the title is drawn', await waitFor(page, f => Module.qzFrame >= f, 60, TITLE), TITLE);
  compare('title', await shot(page, TITLE), path.join(nativeShots, 'title.png'));
  await page.close();

  // The reference game, replayed.
  const started = Date.now();
  page = await open(browser, `?report&fast&script=script.txt&shots=${BUSY}`);
  // The result entered at the game over is in IndexedDB while the game goes
  // on (within a second): a tab closed then keeps it.
  // (The file may be there from the start: the title run's shutdown wrote the
  // built-in table. The entry changes it.)
  // Watched from inside the page, frame by frame: the script quits 68 frames
  // after the entry, a fraction of a second at the replay's fast pace, and a
  // poll from here that came round late saw the game end first. Sixty frames
  // after the entry, the game still running, the page reads what storage
  // holds.
  await waitFor(page, () => Module.qzFrame >= 1, 60);
  const atStart = await readRanking(page);
  await page.evaluate(start => {
    const startText = JSON.stringify(start);
    const ranking = () => { try { return Array.from(FS.readFile('/ranking.qzr')); } catch (e) { return null; } };
    const frameHook = Module.onFrame;
    Module.onFrame = frame => {
      frameHook(frame);
      if (Module.qzAtEntry) return;
      if (!Module.qzEntryFrame) {
        const now = ranking();
        if (now && JSON.stringify(now) !== startText) Module.qzEntryFrame = frame;
        return;
      }
      if (frame < Module.qzEntryFrame + 60) return;
      const atEntry = Module.qzAtEntry = { file: ranking(), stored: undefined };
      const request = indexedDB.open('quilzold', 1);
      request.onsuccess = () => {
        const get = request.result.transaction('files', 'readonly').objectStore('files').get('all');
        get.onsuccess = () => atEntry.stored = get.result && get.result.files['ranking.qzr'] ?
          Array.from(get.result.files['ranking.qzr']) : null;
        get.onerror = () => atEntry.stored = null;
      };
      request.onerror = () => atEntry.stored = null;
    };
  }, atStart);
  const entered = await waitFor(page, () => !!Module.qzAtEntry && Module.qzAtEntry.stored !== undefined, 900);
  const atEntry = entered ? await page.evaluate(() => Module.qzAtEntry) : { file: null, stored: null };
  check('the ranking saved at the game-over entry is stored while the game runs',
    atEntry.stored && JSON.stringify(atEntry.stored) === JSON.stringify(atEntry.file),
    `entry ${atEntry.file && atEntry.file.length} at frame ${await page.evaluate(() => Module.qzEntryFrame)}, ` +
    `stored ${atEntry.stored && atEntry.stored.length}`);
  const ended = await waitFor(page, () => Module.qzEnded && Module.qzSaved >= 1, 900);
  check('the replayed game quits from the title', ended);
  console.log(`     ${await page.evaluate(() => Module.qzFrame)} frames in ${((Date.now() - started) / 1000).toFixed(0)} s`);
  compare('busy stage', await shot(page, BUSY), path.join(nativeShots, 'stage.png'));
  // Every sound and track the game loaded was decoded by the browser, and the
  // game's effects and music were started through Web Audio.
  const audio = await page.evaluate(() => ({
    loaded: Module.qzAudio.loaded.map(i => i.path + (i.buffer ? '' : ' (not decoded)')),
    started: Module.qzAudio.started }));
  const undecoded = audio.loaded.filter(p => p.endsWith('(not decoded)'));
  check('the sounds and tracks decode in the browser', audio.loaded.length >= 8 && undecoded.length === 0,
    JSON.stringify(audio.loaded));
  check('effects and music play through Web Audio', audio.started.effects > 100 && audio.started.tracks >= 3,
    JSON.stringify(audio.started));
  const expected = Array.from(fs.readFileSync(replayRanking));
  const saved = await readRanking(page);
  check('the ranking file equals quilzold-replay\'s byte for byte', JSON.stringify(saved) === JSON.stringify(expected),
    saved ? `${saved.length} bytes` : 'no file');
  await page.close();

  // A new page of the same browser finds it in IndexedDB before the game starts.
  page = await open(browser, '?report');
  await waitFor(page, () => Module.qzFrame >= 1, 60);
  const reloaded = await readRanking(page);
  check('the ranking survives a reload', JSON.stringify(reloaded) === JSON.stringify(expected),
    reloaded ? `${reloaded.length} bytes` : 'no file');
  await page.close();
  await browser.close();

  // A tab closed in the middle of the first game of a new profile: the page
  // hides (page.close with the unload handlers run, as a browser closing a
  // tab does), the game's shutdown runs and writes the ranking, and the files
  // go to storage at once. The next page finds the ranking whole: the bytes
  // the desktop's shutdown writes at the same point.
  const fresh = await launch(puppeteer);
  page = await open(fresh, '?fast&script=script.txt');
  const midGame = await waitFor(page, () => Module.qzFrame >= 600, 120);
  const before = await readRanking(page);
  await page.close({ runBeforeUnload: true });
  page = await open(fresh, '?report');
  await waitFor(page, () => Module.qzFrame >= 1, 60);
  const afterClose = await readRanking(page);
  const desktop = Array.from(fs.readFileSync(midGameRanking));
  check('a tab closed in the middle of a game keeps the ranking its shutdown wrote, whole',
    midGame && before === null && JSON.stringify(afterClose) === JSON.stringify(desktop),
    `mid-game ${midGame}, file before ${before && before.length}, after ${afterClose && afterClose.length} bytes, desktop ${desktop.length}`);
  await page.close();
  await fresh.close();

  // The browser's languages: the page's texts and the game's pictures follow
  // the first language the page has; the help fits every size; the tab keeps
  // the game's name.
  const langs = await launch(puppeteer);
  const sizes = [{ width: 1280, height: 960 }, { width: 800, height: 600 }, { width: 390, height: 844 }];
  // The first language the page has decides; none of them: Japanese.
  const languageCases = [['en-US,en', 'en', sizes], ['ja,en-US', 'ja', sizes], ['fr-FR,en-GB', 'en', [sizes[0]]],
    ['de', 'ja', [sizes[0]]]];
  for (const [languages, expected, caseSizes] of languageCases) {
    for (const size of caseSizes) {
      const name = `${languages} ${size.width}x${size.height}`;
      page = await open(langs, `?report&fast&shots=${TITLE}`, languages, size);
      const drawn = await waitFor(page, f => Module.qzFrame >= f && /FPS/.test(Module.qzCaption || ''), 90, TITLE);
      const seen = await page.evaluate(() => {
        const help = document.getElementById('help');
        const r = help.getBoundingClientRect();
        const items = Array.from(help.children).map(e => e.getBoundingClientRect());
        return { language: Module.qzLanguage, lang: document.documentElement.lang, title: document.title,
          fps: document.getElementById('fps').textContent, text: help.textContent,
          keys: Array.from(help.querySelectorAll('kbd')).map(k => k.textContent),
          inside: r.left >= 0 && r.top >= 0 && r.right <= innerWidth + 0.5 && r.bottom <= innerHeight + 0.5 &&
            help.scrollWidth <= help.clientWidth + 1 &&
            items.every(i => i.left >= 0 && i.right <= innerWidth + 0.5 && i.bottom <= innerHeight + 0.5),
          canvasBottom: document.getElementById('canvas').getBoundingClientRect().bottom, helpTop: r.top };
      });
      check(`${name}: the page draws the title`, drawn);
      check(`${name}: the page's language is ${expected}`, seen.language === expected && seen.lang === expected,
        JSON.stringify([seen.language, seen.lang]));
      check(`${name}: the help is whole inside the page, under the picture`, seen.inside && seen.helpTop >= seen.canvasBottom - 0.5,
        JSON.stringify(seen));
      check(`${name}: the help names P and F2/F8`, ['P', 'F2', 'F8', 'Esc'].every(k => seen.keys.includes(k)),
        seen.keys.join(' '));
      check(`${name}: the tab shows the game's name only; the frame counter is in the page`,
        seen.title === 'クイルフェンゾルダー' && /FPS \d+\/60/.test(seen.fps), JSON.stringify([seen.title, seen.fps]));
      check(`${name}: the help is in the page's language`,
        expected === 'en' ? /throw \/ choose/.test(seen.text) : /投げる/.test(seen.text), seen.text);
      if (size === sizes[0])
        compare(`${name}: title`, await shot(page, TITLE), path.join(nativeShots, expected === 'en' ? 'title_en.png' : 'title.png'));
      if (picturesDir)
        await page.screenshot({ path: path.join(picturesDir, `page_${expected}_${languages.split(',')[0]}_${size.width}x${size.height}.png`) });
      await page.close();
    }
  }
  // The favicon is the game's icon.
  page = await open(langs, '?report');
  const icon = await page.evaluate(async () => {
    const link = document.querySelector('link[rel=icon]');
    const r = await fetch(link.href);
    return { ok: r.ok, type: r.headers.get('content-type'), size: (await r.arrayBuffer()).byteLength };
  });
  check('the favicon is there', icon.ok && icon.size > 100, JSON.stringify(icon));

  // Escape on the logo ends the game at once; a key then starts it again in
  // the same page, which draws new frames and reaches the title.
  await waitFor(page, () => Module.qzFrame >= 30, 60);
  await page.keyboard.press('Escape');
  const quit = await waitFor(page, () => Module.qzEnded, 30);
  const message = await page.evaluate(() => document.getElementById('message').style.display);
  await new Promise(r => setTimeout(r, 700));
  const frameAtEnd = await page.evaluate(() => Module.qzFrame);
  await page.keyboard.press('KeyX');
  const again = await waitFor(page, f => !Module.qzEnded && Module.qzFrame >= f + 30, 60, frameAtEnd);
  const after = await page.evaluate(() => ({ message: document.getElementById('message').style.display,
    ended: Module.qzEnded }));
  check('a game that has ended says how to play again', quit && message === 'flex', JSON.stringify([quit, message]));
  check('a key starts it again in the same page', again && after.message === 'none', JSON.stringify(after));
  await page.keyboard.press('Escape');
  check('... and Escape ends the new one', await waitFor(page, () => Module.qzEnded, 30));
  await page.close();
  await langs.close();

} catch (e) {
  check('the browser run', false, e.stack);
} finally {
  server.close();
  removeFolders();
}
process.exit(failed() ? 1 : 0);
