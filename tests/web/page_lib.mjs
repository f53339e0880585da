// What the page tests share: their checks and the count of those that failed,
// headless Chromium on a throwaway profile, a page opened in the languages and
// size a test asks for, and waiting on a condition evaluated in the page.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

let failures = 0;
export function check(what, ok, detail) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}${!ok && detail !== undefined ? ': ' + detail : ''}`);
  if (!ok) failures++;
}
export const failed = () => failures;

// Folders removed by removeFolders at the end: the browsers' profiles, and any
// a test adds.
const folders = [];
export function removeLater(folder) {
  folders.push(folder);
  return folder;
}
export function removeFolders() {
  for (const folder of folders.splice(0)) fs.rmSync(folder, { recursive: true, force: true });
}

// Headless Chromium (CHROMIUM, or Debian's) on a profile of its own.
export async function launch(puppeteer) {
  const userDataDir = removeLater(fs.mkdtempSync(path.join(os.tmpdir(), 'qz-chromium-')));
  return puppeteer.launch({ executablePath: process.env.CHROMIUM || '/usr/bin/chromium', headless: true, userDataDir,
    args: ['--no-sandbox', '--disable-gpu', '--autoplay-policy=no-user-gesture-required'] });
}

// A page whose browser asks for these languages (Accept-Language, which
// navigator.languages follows; --lang does not change it in headless mode),
// in the given viewport (puppeteer's 800x600 when none); its errors are
// printed.
export async function openPage(browser, url, { languages = 'ja', viewport = null } = {}) {
  const page = await browser.newPage();
  page.on('pageerror', e => console.log('page error:', e.message));
  const session = await page.createCDPSession();
  await session.send('Network.setUserAgentOverride', { userAgent: await browser.userAgent(), acceptLanguage: languages });
  if (viewport) await page.setViewport(viewport);
  await page.goto(url, { waitUntil: 'load' });
  return page;
}

// Whether test(arg), evaluated in the page every 100 ms, came true within
// `seconds` tries a second. An evaluation that throws (the page navigating)
// counts as not yet.
export async function waitFor(page, test, seconds, arg) {
  for (let i = 0; i < seconds * 10; ++i) {
    if (await page.evaluate(test, arg).catch(() => false)) return true;
    await new Promise(r => setTimeout(r, 100));
  }
  return false;
}

// The picture of frame `frame` that the page kept (?shots=), RGBA, or null.
export const shot = (page, frame) => page.evaluate(f => {
  const p = Module.qzShotPictures[f];
  return p ? Array.from(p) : null;
}, frame);
// The game's ranking file in the page's folder, or null when there is none.
export const readRanking = page => page.evaluate(() => {
  try { return Array.from(FS.readFile('/ranking.qzr')); } catch (e) { return null; }
});
