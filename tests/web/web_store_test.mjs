// The player's files in the browser (platform/web/web_store.js):
//  - merging two rankings and checking stored records, in node, table by table;
//  - in headless Chromium: a tab closed while the page still loads keeps the
//    stored ranking; malformed or damaged records neither lock the page nor
//    replace a good table, and are kept aside; two tabs of one profile keep
//    both their results.
// Usage: node web_store_test.mjs NPM_DIR DIST STORE_JS
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import vm from 'node:vm';
import { createRequire } from 'node:module';
import { servePage } from './page_server.mjs';
import { check, failed, launch, readRanking, removeFolders, removeLater, waitFor } from './page_lib.mjs';

const [npmDir, dist, storeJs] = process.argv.slice(2);

// A ranking file worked out by hand: results [score, level] best first, places
// shared by equal scores, reserved words 0, each check word the XOR of
// (field + line index).
function rankingFile(results, reservedWord = 0) {
  const bytes = new Uint8Array(336);
  const put = (at, v) => { for (let b = 0; b < 4; ++b) bytes[at + b] = (v >>> (8 * b)) & 0xFF; };
  const check = [0, 0, 0];
  let place = 1;
  results.forEach(([score, level], i) => {
    if (i > 0 && score < results[i - 1][0]) place = i + 1;
    [place, score, level].forEach((v, k) => { put(16 * i + 4 * k, v); check[k] = (check[k] ^ ((v + i) >>> 0)) >>> 0; });
  });
  check.forEach((v, k) => put(320 + 4 * k, v));
  put(332, reservedWord);
  return bytes;
}
const defaults = Array.from({ length: 20 }, (_, i) => [5000 - 200 * i, 5 - Math.floor(i / 4)]);
// The defaults with some results entered, the lowest lines dropping out.
const withResults = (...results) => {
  const all = defaults.slice();
  for (const r of results) {
    let i = all.findIndex(([s]) => s < r[0]);
    if (i < 0) i = all.length;
    all.splice(i, 0, r);
  }
  return all.slice(0, 20);
};
const T = rankingFile(defaults);
const TX = rankingFile(withResults([9000, 7]));
const TY = rankingFile(withResults([7000, 3]));
const TXY = rankingFile(withResults([9000, 7], [7000, 3]));
const same = (a, b) => !!a && !!b && a.length === b.length && a.every((v, i) => v === b[i]);
const show = b => b ? `${b.length} bytes, top ${b[4] | b[5] << 8}` : 'none';

// ---- The merge and the checks, in node ----
{
  const context = { Module: {}, atob: s => Buffer.from(s, 'base64').toString('latin1'),
    btoa: s => Buffer.from(s, 'latin1').toString('base64'), Uint8Array, Object, Array, isFinite };
  vm.runInNewContext(fs.readFileSync(storeJs, 'utf8'), context);
  const { qzRanking, qzStore } = context.Module;
  const damaged = b => { const c = new Uint8Array(b); c[4] ^= 1; return c; };
  const reserved = rankingFile(withResults([9000, 7]), 0x5A);
  const mergeCases = [
    ['equal tables', T, T, T],
    ['one result on each side', TX, TY, TXY],
    ['the other way round', TY, TX, TXY],
    ['a table and the table it came from', TX, T, TX],
    ['a result both hold is kept once', TXY, TX, TXY],
    ['twenty better results push all the base out',
      T, rankingFile(Array.from({ length: 20 }, (_, i) => [90000 - i, 9])),
      rankingFile(Array.from({ length: 20 }, (_, i) => [90000 - i, 9]))],
    ['an equal score of another level goes below the older one',
      rankingFile(withResults([4800, 3])), rankingFile(withResults([4800, 9])),
      rankingFile(withResults([4800, 3], [4800, 9]))],
    ['the same result twice on one side stays twice',
      rankingFile(withResults([6000, 2], [6000, 2])), rankingFile(withResults([6000, 2])),
      rankingFile(withResults([6000, 2], [6000, 2]))],
    ['the base keeps its reserved word', reserved, TY, rankingFile(withResults([9000, 7], [7000, 3]), 0x5A)],
  ];
  for (const [name, base, other, expected] of mergeCases) {
    const merged = qzRanking.merge(base, other);
    check(`merge: ${name}`, same(merged, expected) && qzRanking.valid(merged), show(merged));
  }
  const validCases = [
    ['the defaults', T, true], ['a table with results', TXY, true], ['a flipped score byte', damaged(TX), false],
    ['335 bytes', TX.slice(0, 335), false], ['a longer file', new Uint8Array([...TX, 0]), false],
    ['a plain array', Array.from(TX), false], ['nothing', null, false]];
  for (const [name, bytes, ok] of validCases)
    check(`a ranking read from the store: ${name} ${ok ? 'is' : 'is not'} trusted`, qzRanking.valid(bytes) === ok);

  const b64 = b => Buffer.from(b).toString('base64');
  const recordCases = [
    // [name, value, decode, trusted files, bad]
    ['no record', undefined, 'fromDb', null, false],
    ['a good record', { stamp: 5, files: { 'ranking.qzr': TX, 'key.ini': new Uint8Array([49]) } }, 'fromDb', ['key.ini', 'ranking.qzr'], false],
    ['files: null', { stamp: 5, files: null }, 'fromDb', null, true],
    ['files: a string', { stamp: 5, files: 'text' }, 'fromDb', null, true],
    ['files: an array', { stamp: 5, files: [TX] }, 'fromDb', null, true],
    ['a plain string', 'text', 'fromDb', null, true],
    ['no stamp', { files: {} }, 'fromDb', null, true],
    ['a ranking stored as a plain array', { stamp: 5, files: { 'ranking.qzr': Array.from(TX) } }, 'fromDb', [], true],
    ['a damaged ranking beside good settings', { stamp: 5, files: { 'ranking.qzr': damaged(TX), 'disp.ini': new Uint8Array([49]) } }, 'fromDb', ['disp.ini'], true],
    ['settings files too large to be settings', { stamp: 5, files: { 'disp.ini': new Uint8Array(1 << 20) } }, 'fromDb', [], true],
    ['names the game does not use are passed over', { stamp: 5, files: { 'x.bin': 7, 'ranking.qzr': TX } }, 'fromDb', ['ranking.qzr'], false],
    ['the exit copy, base64', { stamp: 5, files: { 'ranking.qzr': b64(TX) } }, 'fromBase64', ['ranking.qzr'], false],
    ['the exit copy, 335 bytes', { stamp: 5, files: { 'ranking.qzr': b64(TX.slice(0, 335)) } }, 'fromBase64', [], true],
    ['the exit copy, no base64', { stamp: 5, files: { 'ranking.qzr': '%%%' } }, 'fromBase64', [], true],
  ];
  for (const [name, value, decode, files, bad] of recordCases) {
    const got = qzStore.check(value, qzStore[decode]);
    const names = got.record ? Object.keys(got.record.files).sort() : null;
    check(`a stored record: ${name}`, JSON.stringify(names) === JSON.stringify(files) && got.bad === bad,
      `files ${JSON.stringify(names)}, bad ${got.bad}`);
  }
  // Two copies: rankings merged, each settings file from the newer copy.
  const a = { stamp: 10, files: { 'ranking.qzr': TX, 'disp.ini': new Uint8Array([1]), 'key.ini': new Uint8Array([2]) } };
  const b = { stamp: 20, files: { 'ranking.qzr': TY, 'disp.ini': new Uint8Array([3]) } };
  const combined = qzStore.combine([qzStore.check(a, qzStore.fromDb).record, qzStore.check(b, qzStore.fromDb).record]).files;
  // A file's own time counts over its record's.
  const late = qzStore.combine([qzStore.check({ ...b, times: { 'disp.ini': 5 } }, qzStore.fromDb).record,
    qzStore.check(a, qzStore.fromDb).record]).files;
  check('two copies: a settings file dated older than its record loses to a newer one', late['disp.ini'][0] === 1);
  check('two copies: the rankings merged, settings from the newer copy that has them',
    same(combined['ranking.qzr'], TXY) && combined['disp.ini'][0] === 3 && combined['key.ini'][0] === 2,
    JSON.stringify(Object.fromEntries(Object.entries(combined).map(([k, v]) => [k, v.length]))));
}

// ---- The page ----
const require = createRequire(path.join(npmDir, 'package.json'));
const puppeteer = require('puppeteer-core');
// /script.txt: a page of the game's origin without the game.
const blank = path.join(removeLater(fs.mkdtempSync(path.join(os.tmpdir(), 'qz-store-'))), 'blank.txt');
fs.writeFileSync(blank, 'no game here\n');
const { server, base } = await servePage(dist, blank);
const browser = await launch(puppeteer);
const sleep = ms => new Promise(r => setTimeout(r, ms));
const writeRanking = (page, bytes) => page.evaluate(b => FS.writeFile('/ranking.qzr', new Uint8Array(b)), Array.from(bytes));

// The store is reached from a page of the same origin that runs no game
// (/script.txt). Stored values go in as {stamp, files}, with byte arrays
// marked {bytes: [...]} so they arrive as Uint8Array.
let storePage;
async function store(action, arg) {
  if (!storePage) {
    storePage = await browser.newPage();
    await storePage.goto(base + 'script.txt');
  }
  return storePage.evaluate(async (action, arg) => {
    const revive = v => v && typeof v === 'object' ?
      (Array.isArray(v.bytes) ? new Uint8Array(v.bytes) : Array.isArray(v) ? v.map(revive) :
        Object.fromEntries(Object.entries(v).map(([k, x]) => [k, revive(x)]))) : v;
    const flat = v => v instanceof Uint8Array ? { bytes: Array.from(v) } : v && typeof v === 'object' ?
      (Array.isArray(v) ? v.map(flat) : Object.fromEntries(Object.entries(v).map(([k, x]) => [k, flat(x)]))) : v;
    const db = await new Promise((resolve, reject) => {
      const r = indexedDB.open('quilzold', 1);
      r.onupgradeneeded = () => r.result.createObjectStore('files');
      r.onsuccess = () => resolve(r.result);
      r.onerror = () => reject(r.error);
    });
    const done = request => new Promise(resolve => { request.onsuccess = () => resolve(request.result); });
    try {
      if (action === 'clear') {
        localStorage.clear();
        await done(db.transaction('files', 'readwrite').objectStore('files').clear());
      } else if (action === 'put') {
        await done(db.transaction('files', 'readwrite').objectStore('files').put(revive(arg.value), arg.key));
      } else if (action === 'get') {
        return flat(await done(db.transaction('files', 'readonly').objectStore('files').get(arg)));
      } else if (action === 'setItem') {
        localStorage.setItem(arg.key, arg.value);
      } else if (action === 'getItem') {
        return localStorage.getItem(arg);
      }
    } finally {
      db.close();
    }
  }, action, arg);
}
const bytesOf = v => v && Array.isArray(v.bytes) ? new Uint8Array(v.bytes) : null;
const stored = b => ({ bytes: Array.from(b) });
const exitCopy = (stamp, files) => JSON.stringify({ stamp, files: Object.fromEntries(
  Object.entries(files).map(([k, b]) => [k, Buffer.from(b).toString('base64')])) });
async function open(query = '') {
  const page = await browser.newPage();
  page.on('pageerror', e => console.log('page error:', e.message));
  await page.goto(base + query, { waitUntil: 'load' });
  return page;
}
// The ranking a new page finds, once its game runs (null: it never ran).
async function rankingOfNextPage() {
  const page = await open();
  const runs = await waitFor(page, () => Module.qzFrame >= 1, 60);
  const ranking = runs ? await readRanking(page) : null;
  await page.close();
  return { runs, ranking: ranking && new Uint8Array(ranking) };
}

try {
  // A tab closed while the page still loads, the table in IndexedDB only. The
  // store's page holds a write transaction open meanwhile, so the game's page
  // is still waiting for its read when it closes, whatever the machine's speed:
  // at once when the game's script has run, and 0, 50 and 200 ms after the
  // document loaded.
  for (const [when, delay] of [['the game\'s script ran', -1], ['the document loaded', 0],
    ['the document loaded', 50], ['the document loaded', 200]]) {
    await store('clear');
    await store('put', { key: 'all', value: { stamp: Date.now(), files: { 'ranking.qzr': stored(TX) } } });
    await storePage.evaluate(() => new Promise(resolve => {
      const r = indexedDB.open('quilzold', 1);
      r.onsuccess = () => {
        const files = r.result.transaction('files', 'readwrite').objectStore('files');
        window.qzRelease = false;
        const spin = () => { files.get('none').onsuccess = () => { if (!window.qzRelease) spin(); else r.result.close(); }; };
        spin();
        resolve();
      };
    }));
    const page = await browser.newPage();
    await page.goto(base, { waitUntil: 'domcontentloaded' });
    if (delay < 0)
      await page.waitForFunction(() => typeof Module !== 'undefined' && Module.qzStore, { polling: 1, timeout: 60000 });
    else
      await sleep(delay);
    const waiting = await page.evaluate(() => typeof Module === 'undefined' || !Module.qzFrame);
    await page.close({ runBeforeUnload: true });
    await storePage.evaluate(() => { window.qzRelease = true; });
    await sleep(300);
    const next = await rankingOfNextPage();
    check(`a tab closed ${delay < 0 ? 0 : delay} ms after ${when} keeps the stored ranking`,
      waiting && next.runs && same(next.ranking, TX), `before the first frame ${waiting}, ranking ${show(next.ranking)}`);
  }

  // Malformed and damaged records: the page starts, a good table wins, the
  // bad record is kept aside.
  const now = Date.now();
  const recordCases = [
    // [name, IndexedDB record, localStorage copy, expected ranking, where the bad one is kept]
    ['files: null', { stamp: now, files: null }, null, null, 'db'],
    ['files: a string', { stamp: now, files: 'text' }, null, null, 'db'],
    ['a plain string', 'text', null, null, 'db'],
    ['a ranking stored as a plain array, newer than a good exit copy',
      { stamp: now, files: { 'ranking.qzr': Array.from(TX) } }, exitCopy(now - 1000, { 'ranking.qzr': TY }), TY, 'db'],
    ['a newer exit copy of 335 bytes', { stamp: now - 1000, files: { 'ranking.qzr': stored(TX) } },
      exitCopy(now, { 'ranking.qzr': TY.slice(0, 335) }), TX, 'exit'],
    ['a newer exit copy with no files', { stamp: now - 1000, files: { 'ranking.qzr': stored(TX) } },
      JSON.stringify({ stamp: now }), TX, 'exit'],
    ['a newer exit copy that is no JSON', { stamp: now - 1000, files: { 'ranking.qzr': stored(TX) } }, '{"stamp', TX, 'exit'],
  ];
  for (const [name, record, exit, expected, kept] of recordCases) {
    await store('clear');
    await store('put', { key: 'all', value: record });
    if (exit !== null) await store('setItem', { key: 'quilzold-files', value: exit });
    const next = await rankingOfNextPage();
    const keptAside = kept === 'db' ? JSON.stringify(await store('get', 'damaged')) === JSON.stringify(record)
      : await store('getItem', 'quilzold-files-damaged') === exit;
    check(`stored ${name}: the game starts with ${expected ? 'the good table' : 'no table'} and the record is kept aside`,
      next.runs && (expected ? same(next.ranking, expected) : next.ranking === null) && keptAside,
      `runs ${next.runs}, ranking ${show(next.ranking)}, kept aside ${keptAside}`);
  }

  // Two tabs of one profile, each entering a result (as the game saves it at
  // the game-over entry); the older tab closed first, then the other. Both
  // results are kept, whatever the order of the saves and closes.
  await store('clear');
  await store('put', { key: 'all', value: { stamp: Date.now(), files: { 'ranking.qzr': stored(T) } } });
  const tabA = await open(), tabB = await open();
  const running = await waitFor(tabA, () => Module.qzFrame >= 1, 60) && await waitFor(tabB, () => Module.qzFrame >= 1, 60);
  const saved = page => page.evaluate(() => Module.qzSaved || 0);
  const savedB = await saved(tabB);
  await writeRanking(tabB, TX);
  const bStored = await waitFor(tabB, n => (Module.qzSaved || 0) > n, 30, savedB);
  const savedA = await saved(tabA);
  await writeRanking(tabA, TY);
  const aStored = await waitFor(tabA, n => (Module.qzSaved || 0) > n, 30, savedA);
  // Closing A runs its shutdown, which writes A's table in memory (the
  // defaults) over its file: a change that must not undo B's result or A's own.
  await tabA.close({ runBeforeUnload: true });
  await tabB.close({ runBeforeUnload: true });
  await sleep(300);
  const next = await rankingOfNextPage();
  check('two tabs of one profile: the results entered in both are kept',
    running && bStored && aStored && next.runs && same(next.ranking, TXY),
    `running ${running}, stored B ${bStored} A ${aStored}, ranking ${show(next.ranking)}`);
  // Settings: the newest copy wins.
  await store('clear');
  const tab1 = await open(), tab2 = await open();
  await waitFor(tab1, () => Module.qzFrame >= 1, 60);
  await waitFor(tab2, () => Module.qzFrame >= 1, 60);
  await tab1.evaluate(() => FS.writeFile('/key.ini', 'older'));
  await tab1.close({ runBeforeUnload: true });
  await tab2.evaluate(() => FS.writeFile('/key.ini', 'newer'));
  await tab2.close({ runBeforeUnload: true });
  await sleep(300);
  const page = await open();
  await waitFor(page, () => Module.qzFrame >= 1, 60);
  const keys = await page.evaluate(() => { try { return FS.readFile('/key.ini', { encoding: 'utf8' }); } catch (e) { return null; } });
  await page.close();
  check('two tabs of one profile: key.ini keeps the newest copy', keys === 'newer', keys);
} catch (e) {
  check('the browser run', false, e.stack);
} finally {
  await browser.close();
  server.close();
  removeFolders();
}
process.exit(failed() ? 1 : 0);
