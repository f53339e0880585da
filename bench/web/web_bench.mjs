// Frames per second and CPU of the web page in headless Chromium, on the
// title (nobody at the keys) and in a busy stage (the reference game's
// script, measured in its first stage), both at the designed pace.
// CPU is every Chromium process's user+system time (/proc), per second.
// Usage: node web_bench.mjs NPM_DIR DIST SCRIPT [SECONDS]
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';
import { servePage } from '../../tests/web/page_server.mjs';

const [npmDir, dist, scriptFile, secondsArg] = process.argv.slice(2);
const seconds = Number(secondsArg || 10);
const puppeteer = createRequire(path.join(npmDir, 'package.json'))('puppeteer-core');

const { server, base } = await servePage(dist, scriptFile);

// CPU seconds of a process and its descendants.
function cpuOf(root) {
  const tick = 100; // USER_HZ
  let total = 0;
  const children = new Map();
  for (const pid of fs.readdirSync('/proc').filter(p => /^\d+$/.test(p))) {
    try {
      const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      const ppid = Number(fields[1]);
      if (!children.has(ppid)) children.set(ppid, []);
      children.get(ppid).push({ pid: Number(pid), cpu: (Number(fields[11]) + Number(fields[12])) / tick });
    } catch (e) {}
  }
  const walk = pid => (children.get(pid) || []).forEach(c => { total += c.cpu; walk(c.pid); });
  walk(root);
  return total;
}

async function measure(name, query, settle) {
  const userDataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'qz-bench-'));
  const browser = await puppeteer.launch({ executablePath: process.env.CHROMIUM || '/usr/bin/chromium', headless: true,
    userDataDir, args: ['--no-sandbox', '--disable-gpu', '--autoplay-policy=no-user-gesture-required'] });
  const page = await browser.newPage();
  await page.goto(base + query, { waitUntil: 'load' });
  await new Promise(r => setTimeout(r, settle * 1000));
  const root = browser.process().pid;
  const f0 = await page.evaluate(() => Module.qzFrame), c0 = cpuOf(root) , t0 = Date.now();
  await new Promise(r => setTimeout(r, seconds * 1000));
  const f1 = await page.evaluate(() => Module.qzFrame), c1 = cpuOf(root), t1 = Date.now();
  const caption = await page.evaluate(() => document.title.replace(/.*FPS/, 'FPS'));
  const s = (t1 - t0) / 1000;
  console.log(`${name}: frames ${f0}-${f1}, ${((f1 - f0) / s).toFixed(1)} frames per second (caption ${caption}), ` +
    `browser CPU ${((c1 - c0) / s).toFixed(3)} s/s`);
  await browser.close();
  fs.rmSync(userDataDir, { recursive: true, force: true });
}

await measure('title', '', 8);
await measure('busy stage', '?script=script.txt', 28);
server.close();
