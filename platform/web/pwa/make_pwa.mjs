// Makes the built page installable: the home-screen icons (the game's icon,
// scaled up smoothly), the web app manifest, and the service worker with this
// build's version (a hash of every file it keeps) and its list of files.
// Run by scripts/web.sh after the page's files are in DIST; the web test runs
// it again on a changed copy to see a new build replace the old one.
// Usage: node make_pwa.mjs PWA_SOURCE_DIR DIST NPM_DIR
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

const [source, dist, npmDir] = process.argv.slice(2);
const { decode, encode } = await import(pathToFileURL(path.join(npmDir, 'node_modules/fast-png/lib/index.js')).href);

// The game's icon as premultiplied RGBA floats, whatever the PNG's layout.
function readIcon(file) {
  const png = decode(fs.readFileSync(file));
  if (png.depth !== 8 || png.palette || png.width > 512 || png.height > 512)
    throw new Error(`${file}: expected an 8-bit RGB(A) or grey icon of at most 512x512`);
  const { width, height, channels, data } = png;
  const out = new Float64Array(width * height * 4);
  for (let i = 0; i < width * height; ++i) {
    const s = data.subarray(i * channels, (i + 1) * channels);
    const [r, g, b] = channels >= 3 ? [s[0], s[1], s[2]] : [s[0], s[0], s[0]];
    const a = channels === 4 ? s[3] : channels === 2 ? s[1] : 255;
    out.set([r * a / 255, g * a / 255, b * a / 255, a], i * 4);
  }
  return { width, height, pixels: out };
}

// Catmull-Rom weights of the source samples around position t.
function weights(t) {
  const x = t - Math.floor(t);
  return [((-x + 2) * x - 1) * x / 2, ((3 * x - 5) * x * x + 2) / 2, ((-3 * x + 4) * x + 1) * x / 2, (x - 1) * x * x / 2];
}

// Scales one axis at a time (bicubic), then writes straight RGBA bytes.
function scale(icon, size) {
  const pass = (src, sw, sh, dw, dh, horizontal) => {
    const dst = new Float64Array(dw * dh * 4);
    const n = horizontal ? dw : dh, m = horizontal ? sw : sh;
    for (let o = 0; o < n; ++o) {
      const t = (o + 0.5) * m / n - 0.5, w = weights(t), first = Math.floor(t) - 1;
      for (let k = 0; k < (horizontal ? dh : dw); ++k)
        for (let c = 0; c < 4; ++c) {
          let v = 0;
          for (let j = 0; j < 4; ++j) {
            const at = Math.min(m - 1, Math.max(0, first + j));
            v += w[j] * src[(horizontal ? k * sw + at : at * sw + k) * 4 + c];
          }
          dst[(horizontal ? k * dw + o : o * dw + k) * 4 + c] = v;
        }
    }
    return dst;
  };
  const wide = pass(icon.pixels, icon.width, icon.height, size, icon.height, true);
  const both = pass(wide, size, icon.height, size, size, false);
  const bytes = new Uint8Array(size * size * 4);
  for (let i = 0; i < size * size; ++i) {
    const a = Math.min(255, Math.max(0, both[i * 4 + 3]));
    for (let c = 0; c < 3; ++c)
      bytes[i * 4 + c] = a > 0 ? Math.round(Math.min(255, Math.max(0, both[i * 4 + c] * 255 / a))) : 0;
    bytes[i * 4 + 3] = Math.round(a);
  }
  return encode({ width: size, height: size, data: bytes, channels: 4, depth: 8 });
}

function listFiles(dir, prefix = '') {
  return fs.readdirSync(dir, { withFileTypes: true }).flatMap(e =>
    e.isDirectory() ? listFiles(path.join(dir, e.name), prefix + e.name + '/') : [prefix + e.name]);
}

const icon = readIcon(path.join(dist, 'favicon.png'));
for (const size of [192, 512])
  fs.writeFileSync(path.join(dist, `icon-${size}.png`), scale(icon, size));
fs.copyFileSync(path.join(source, 'manifest.webmanifest'), path.join(dist, 'manifest.webmanifest'));

// Every file of the page but the worker itself, in a fixed order; the
// version changes with any of their names or bytes.
const files = listFiles(dist).filter(f => f !== 'sw.js').sort();
const hash = crypto.createHash('sha256');
for (const f of files) {
  hash.update(f + '\0');
  hash.update(fs.readFileSync(path.join(dist, f)));
}
const version = hash.digest('hex').slice(0, 16);
const worker = fs.readFileSync(path.join(source, 'sw.js'), 'utf8')
  .replace('@QZ_VERSION@', version).replace('@QZ_FILES@', JSON.stringify(files));
fs.writeFileSync(path.join(dist, 'sw.js'), worker);
console.log(`make_pwa: version ${version}, ${files.length} files`);
