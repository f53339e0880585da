// Frames per second and CPU of the web page in headless Chromium, on the
// title (nobody at the keys) and in a busy stage (the reference game's
// script, measured in its first stage), both at the designed pace.
// CPU is every Chromium process's user+system time (/proc), per second.
// Given a second build (BEFORE_DIST, an older page), both are measured in the
// same browser, one page at a time and in turns, so that they share the
// machine's load: "title before", "title", "busy stage before", ... and last
// what share of the older page's CPU this one needs (medians).
// Usage: node web_bench.mjs NPM_DIR DIST SCRIPT [SECONDS] [BEFORE_DIST] [ROUNDS]
import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';
import { servePage } from '../../tests/web/page_server.mjs';
import { launch, removeFolders } from '../../tests/web/page_lib.mjs';

const [npmDir, dist, scriptFile, secondsArg, beforeDist, roundsArg] = process.argv.slice(2);
const seconds = Number(secondsArg || 10);
const rounds = Number(roundsArg || 1);
const puppeteer = createRequire(path.join(npmDir, 'package.json'))('puppeteer-core');

const builds = [];
if (beforeDist) builds.push({ name: 'before', ...(await servePage(beforeDist, scriptFile)) });
builds.push({ name: beforeDist ? 'this build' : '', ...(await servePage(dist, scriptFile)) });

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

const browser = await launch(puppeteer);
const root = browser.process().pid;
const results = {};

// One page alone in a context of its own (no storage or worker of another).
async function measure(build, name, query, settle) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.goto(build.base + query, { waitUntil: 'load' });
  await new Promise(r => setTimeout(r, settle * 1000));
  const f0 = await page.evaluate(() => Module.qzFrame), c0 = cpuOf(root), t0 = Date.now();
  await new Promise(r => setTimeout(r, seconds * 1000));
  const f1 = await page.evaluate(() => Module.qzFrame), c1 = cpuOf(root), t1 = Date.now();
  const caption = await page.evaluate(() => (Module.qzCaption || document.title).replace(/.*FPS/, 'FPS'));
  const s = (t1 - t0) / 1000;
  const label = build.name ? `${name} (${build.name})` : name;
  const fps = (f1 - f0) / s, cpu = (c1 - c0) / s;
  console.log(`${label}: frames ${f0}-${f1}, ${fps.toFixed(1)} frames per second (caption ${caption}), ` +
    `browser CPU ${cpu.toFixed(3)} s/s`);
  (results[label] = results[label] || []).push({ fps, cpu });
  await context.close();
}

try {
  for (let round = 0; round < rounds; ++round) {
    for (const build of builds) await measure(build, 'title', '', 8);
    for (const build of builds) await measure(build, 'busy stage', '?script=script.txt', 28);
  }
  const median = (label, key) => {
    const list = results[label].map(r => r[key]).sort((a, b) => a - b);
    return list[Math.floor(list.length / 2)];
  };
  if (rounds > 1)
    for (const [label, list] of Object.entries(results))
      console.log(`median of ${list.length}, ${label}: ${median(label, 'fps').toFixed(1)} frames per second, ` +
        `browser CPU ${median(label, 'cpu').toFixed(3)} s/s`);
  // The same page measures differently from hour to hour on a shared
  // machine; its share of the older page's CPU, measured in the same
  // browser and in turns, does not.
  if (beforeDist)
    for (const name of ['title', 'busy stage'])
      console.log(`${name}: this build uses ${(median(`${name} (this build)`, 'cpu') /
        median(`${name} (before)`, 'cpu')).toFixed(3)} of the CPU of the build before`);
} finally {
  await browser.close();
  for (const build of builds) build.server.close();
  removeFolders();
}
