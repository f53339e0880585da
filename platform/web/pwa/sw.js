// The page's service worker: it keeps this build's files in a cache named
// after the build, so an installed page starts without a network after its
// first load. A new build is a new worker (its version differs): it fills a
// cache of its own, takes over, and removes the caches of older builds. Only
// the build's own files are answered from the cache; everything else (the
// ranking server's /api/, an input script) goes to the network as ever.
// scripts/web.sh writes the version and the list of files.
const VERSION = '@QZ_VERSION@';
const FILES = @QZ_FILES@;
const PREFIX = 'quilzold-';
const CACHE = PREFIX + VERSION;

// The worker's folder; the folder's own address is the page.
const base = new URL('./', self.location).href;
const page = new URL('index.html', base).href;
const kept = new Set(FILES.map(f => new URL(f, base).href));

self.addEventListener('install', event => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    // Asked of the server again (not a copy the browser kept): this build's files.
    await cache.addAll(FILES.map(f => new Request(new URL(f, base).href, { cache: 'no-cache' })));
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', event => {
  event.waitUntil((async () => {
    for (const name of await caches.keys())
      if (name.startsWith(PREFIX) && name !== CACHE) await caches.delete(name);
    await self.clients.claim();
  })());
});

self.addEventListener('fetch', event => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  if (url.pathname.includes('/api/')) return;
  // The page's settings (?script=, ?fast) do not make another file.
  url.search = '';
  url.hash = '';
  const key = url.href === base ? page : url.href;
  if (!kept.has(key)) return;
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    const hit = await cache.match(key);
    return hit || fetch(request);
  })());
});
