// A static server on localhost for the built page (DIST) and, at /script.txt,
// an input script; the web test and the web benchmark both load the page
// through it. Resolves to { server, base } once it listens.
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';

const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.data': 'application/octet-stream', '.txt': 'text/plain', '.css': 'text/css', '.png': 'image/png',
  '.webmanifest': 'application/manifest+json' };

// port: 0 for any free one; a test that restarts its server passes the old
// one, so the page keeps its address (its storage and service worker).
export async function servePage(dist, scriptFile, port = 0) {
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://x');
    const file = url.pathname === '/script.txt' ? scriptFile
      : path.join(dist, path.normalize(url.pathname === '/' ? '/index.html' : url.pathname));
    fs.readFile(file, (err, data) => {
      if (err) { res.writeHead(404); res.end(); return; }
      res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
      res.end(data);
    });
  });
  await new Promise(r => server.listen(port, '127.0.0.1', r));
  return { server, base: `http://127.0.0.1:${server.address().port}/` };
}
