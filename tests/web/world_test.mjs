// The page served by quilzold-rankd, in headless Chromium through puppeteer-core:
//  - a page with no ranking server behind it shows nothing of the world ranking;
//  - keys typed into the page's name box never reach the game;
//  - the reference game played by script keeps its recording, the page offers
//    to send it, and it comes back verified with the replayed score and stage,
//    first on the board (which links to it); the name's token is kept;
//  - a claim the replay does not reach is shown with the server's reason, a
//    name another browser owns is refused;
//  - /play/?watch=ID plays the run to its final score: its game-over picture
//    equals the one the player saw but for the REPLAY sign; an unknown run
//    says so.
// Usage: node world_test.mjs NPM_DIR BASE SITE_DIR PICTURES_DIR
import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';
import { servePage } from './page_server.mjs';
import { check, failed, launch, openPage, removeFolders, shot, waitFor } from './page_lib.mjs';

const [npmDir, base, site, picturesDir] = process.argv.slice(2);
const require = createRequire(path.join(npmDir, 'package.json'));
const puppeteer = require('puppeteer-core');

// The reference game (tests/replay/game_script.txt): its score and stage, and
// the frame of its game over; the picture is compared a little later, when
// the game-over screen shows the score.
const SCORE = 1900, STAGE = 3, GAME_OVER = 12852, SHOT = GAME_OVER + 40;
fs.mkdirSync(picturesDir, { recursive: true });

const open = (browser, url, languages = 'ja') =>
  openPage(browser, url, { languages, viewport: { width: 1000, height: 900 } });
// Where two pictures differ, the frame-rate digits (each run's own clock)
// left out: how many pixels, and their bounding box.
function differing(a, b) {
  const d = { n: 0, x0: 640, y0: 480, x1: -1, y1: -1 };
  for (let y = 0; y < 480; ++y)
    for (let x = 0; x < 640; ++x) {
      if (x >= 610 && y >= 464) continue;
      const i = (y * 640 + x) * 4;
      if (a[i] !== b[i] || a[i + 1] !== b[i + 1] || a[i + 2] !== b[i + 2]) {
        d.n++;
        d.x0 = Math.min(d.x0, x); d.y0 = Math.min(d.y0, y); d.x1 = Math.max(d.x1, x); d.y1 = Math.max(d.y1, y);
      }
    }
  return d;
}
const api = async (page, what) => page.evaluate(async w => {
  const r = await fetch('/api/v1/' + w, { cache: 'no-store' });
  return { status: r.status, json: await r.json() };
}, what);
const worldStatus = page => page.evaluate(() => {
  const s = document.getElementById('world-status');
  return s ? { kind: s.className, text: s.textContent } : null;
});
const visible = (page, selector) => page.evaluate(s => {
  const e = document.querySelector(s);
  if (!e) return false;
  const r = e.getBoundingClientRect();
  return r.width > 0 && r.height > 0 && getComputedStyle(e).visibility !== 'hidden';
}, selector);

try {
  // A page from a plain static server: no API behind it, nothing shown.
  {
    const { server, base: plain } = await servePage(site, path.join(site, 'script.txt'));
    const browser = await launch(puppeteer);
    const page = await open(browser, plain + '?report&fast');
    await waitFor(page, () => Module.qzFrame >= 120 && Module.qzWorld.served !== null, 60);
    const seen = await page.evaluate(() => ({ served: Module.qzWorld.served, bar: !!document.getElementById('world') }));
    check('a page not served by a ranking server shows no world ranking', seen.served === false && !seen.bar,
      JSON.stringify(seen));
    await browser.close();
    server.close();
  }

  const browser = await launch(puppeteer);

  // Keys typed into the name box are text, not the game's keys: on the title
  // a Z starts a game, whose music would then begin.
  {
    const page = await open(browser, base + '/play/?report');
    await waitFor(page, () => Module.qzFrame >= 60 && document.getElementById('world'), 60);
    await page.evaluate(() => {
      FS.writeFile('/kept.txt', '# score 10\n# stage 1\n1 2 z\n');
      Module.quilzoldReplayKept('/kept.txt');
    });
    // Past the logo to the title (a click is button 1 there).
    await page.click('#canvas');
    await waitFor(page, () => Module.qzFrame >= 420, 60);
    const tracks = () => page.evaluate(() => Module.qzAudio.started.tracks);
    const before = await tracks();
    await page.click('#world-name', { clickCount: 3 });
    await page.type('#world-name', 'zzzz', { delay: 30 });
    await waitFor(page, f => Module.qzFrame >= f, 30, (await page.evaluate(() => Module.qzFrame)) + 120);
    const typed = await page.evaluate(() => document.getElementById('world-name').value);
    const afterTyping = await tracks();
    await page.focus('#canvas');
    await page.keyboard.press('z');
    const started = await waitFor(page, n => Module.qzAudio.started.tracks > n, 30, afterTyping);
    check('keys typed into the name box reach the box and not the game (a Z on the canvas does)',
      typed === 'zzzz' && afterTyping === before && started, `typed ${typed}, tracks ${before} → ${afterTyping}, canvas Z ${started}`);
    await page.close();
  }

  // The reference game, played by script with the page served by the server.
  let runId = null, gameOverPicture = null;
  {
    const page = await open(browser, base + `/play/?report&fast&script=script.txt&shots=${SHOT}`, 'ja');
    check('the page finds the ranking server and links its board',
      await waitFor(page, () => Module.qzWorld.served === true && !!document.getElementById('world-board'), 60) &&
      await page.evaluate(() => document.getElementById('world-board').getAttribute('href') === '/'));
    check('the send box waits for a game over', !(await visible(page, '#world-send')));
    const kept = await waitFor(page, () => !!Module.qzWorld.lastReplay, 900);
    const replay = kept && await page.evaluate(() => ({ path: Module.qzWorld.lastReplay.path,
      score: Module.qzWorld.lastReplay.score, stage: Module.qzWorld.lastReplay.stage }));
    check('the game keeps the recording of its game over', kept && replay.score === SCORE && replay.stage === STAGE &&
      /^\/?replays\//.test(replay.path), JSON.stringify(replay));
    check('after the game over the page offers to send it', await waitFor(page, () => {
      const f = document.getElementById('world-send');
      return f && !f.hidden;
    }, 10));
    await waitFor(page, f => !!Module.qzShotPictures[f], 300, SHOT);
    gameOverPicture = await shot(page, SHOT);
    await page.screenshot({ path: path.join(picturesDir, 'world_send_ja.png') });

    // A claim the replay does not reach: the server's reason is shown. (Under
    // a name of its own: the same recording again under one name is answered
    // with its first run.)
    const rejected = await page.evaluate(async () => {
      const r = Object.assign({}, Module.qzWorld.lastReplay, { score: Module.qzWorld.lastReplay.score + 1 });
      let last = null;
      await Module.qzWorld.send('ずる', r, (kind, text) => { last = { kind, text }; });
      return last;
    });
    check('a claim the replay does not reach comes back rejected with the reason',
      rejected && rejected.kind === 'rejected' && rejected.text.includes('1901') && rejected.text.includes('1900'),
      JSON.stringify(rejected));

    await page.click('#world-name', { clickCount: 3 });
    await page.type('#world-name', 'くいる');
    await page.click('#world-button');
    const done = await waitFor(page, () => /verified|rejected|error/.test(document.getElementById('world-status').className), 180);
    const status = await worldStatus(page);
    check('sent from the page, the game is verified and its place shown',
      done && status.kind === 'verified' && /1/.test(status.text), JSON.stringify(status));
    await page.screenshot({ path: path.join(picturesDir, 'world_verified_ja.png') });
    const token = await page.evaluate(() => JSON.parse(localStorage.getItem('quilzold-world-tokens') || '{}')['くいる']);
    check('the name\'s token is kept in the browser', /^[0-9a-f]{16,}$/.test(token || ''), token);
    check('the same game is not offered twice', await page.evaluate(() => document.getElementById('world-button').disabled));
    const board = await api(page, 'ranking?limit=5');
    const entry = board.json.entries && board.json.entries.find(e => e.name === 'くいる');
    runId = entry ? entry.id : null;
    check('the world ranking lists it with the replayed score and stage, first',
      entry && entry.place === 1 && entry.score === SCORE && entry.stage === STAGE, JSON.stringify(board.json));
    const run = runId && await api(page, 'runs/' + runId);
    check('the server replayed it to the same game over', run && run.json.frames === GAME_OVER, JSON.stringify(run && run.json));
    await page.close();
  }

  // Another browser (no token) under the same name is refused.
  {
    const other = await launch(puppeteer);
    const page = await open(other, base + '/play/?report', 'en');
    await waitFor(page, () => Module.qzWorld.served !== null, 60);
    const taken = await page.evaluate(async () => {
      let last = null;
      await Module.qzWorld.send('くいる', { score: 0, stage: 1, script: '1 2 z\n' }, (kind, text) => { last = { kind, text }; });
      return last;
    });
    check('a name owned by another browser is refused', taken && taken.kind === 'error' && /Someone else/.test(taken.text),
      JSON.stringify(taken));
    await other.close();
  }

  // The board, in both languages, links the run to the page's watch.
  for (const language of ['ja', 'en']) {
    const page = await open(browser, base + '/', language);
    const seen = await page.evaluate(id => ({ text: document.body.textContent,
      watch: !!document.querySelector(`a[href$="/play/?watch=${id}"]`) }), runId);
    check(`the board (${language}) shows the run and links it to the page`, seen.text.includes('くいる') && seen.watch,
      seen.text.slice(0, 200));
    await page.screenshot({ path: path.join(picturesDir, `world_board_${language}.png`) });
    await page.close();
  }

  // Watching: the same game over on the screen, with the REPLAY sign in its
  // corner (the game draws it into the picture).
  // (The game-over screen's pictures follow the language: the game was
  // played in Japanese.)
  for (const language of ['ja', 'en']) {
    const page = await open(browser, base + `/play/?watch=${runId}&report&fast&shots=${SHOT}`, language);
    const reached = await waitFor(page, f => !!Module.qzShotPictures[f], 900, SHOT);
    if (language === 'ja') {
      const picture = reached && await shot(page, SHOT);
      const d = picture && gameOverPicture ? differing(picture, gameOverPicture) : null;
      check('the watched run reaches the same game over as the game that was played, the REPLAY sign aside',
        d && d.n > 0 && d.x1 < 160 && d.y1 < 80, JSON.stringify(d));
    }
    await page.screenshot({ path: path.join(picturesDir, `world_watch_${language}.png`) });
    const ended = await waitFor(page, () => Module.qzEnded && !!document.getElementById('play-link'), 300);
    check(`the end of the replay (${language}) is told, with a way to play`, ended);
    check('watching keeps no recording and offers nothing to send',
      await page.evaluate(() => !Module.qzWorld.lastReplay && (!document.getElementById('world-send') || document.getElementById('world-send').hidden)));
    await page.close();
  }

  // An unknown run is told, not played.
  {
    const page = await open(browser, base + '/play/?watch=999999', 'en');
    const told = await waitFor(page, () => /Cannot load replay 999999/.test(document.getElementById('message').textContent), 30);
    check('an unknown run to watch is told', told);
    await page.close();
  }
  await browser.close();
} catch (e) {
  check('the test ran', false, e.stack);
} finally {
  removeFolders();
}
console.log(failed() ? `${failed()} failed` : 'all passed');
process.exit(failed() ? 1 : 0);
