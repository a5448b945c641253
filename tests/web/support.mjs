// What the browser tests share: the repository's folders, a static server on
// 127.0.0.1 that logs every request, and the EBCDIC bytes of a text.
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { dirname, extname, join, normalize, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

export const root = resolve(dirname(fileURLToPath(import.meta.url)), '..', '..');
export const webDir = process.env.ZARED_WEB_DIR || join(root, 'build-web', 'web');
export const gdfconv = process.env.GDFCONV || join(root, 'build', 'gdfconv');

const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.svg': 'image/svg+xml',
  '.wasm': 'application/wasm' };

// What the built page's folder holds.
export const pageFiles = ['index.html', 'app.js', 'worker.js', 'convert.js', 'style.css', 'favicon.svg', 'zared.js'];

// Serves `folder` read-only; `requests` gets every path asked for, `missing` those not there.
export async function serve(folder) {
  const requests = [], missing = [];
  const server = createServer(async (request, response) => {
    const path = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    requests.push(path);
    const file = normalize(join(folder, path === '/' ? 'index.html' : path));
    if (!file.startsWith(folder + '/')) { response.writeHead(403).end(); return; }
    try {
      const body = await readFile(file);
      response.writeHead(200, { 'Content-Type': TYPES[extname(file)] || 'application/octet-stream' }).end(body);
    } catch {
      missing.push(path);
      response.writeHead(404).end();
    }
  });
  await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
  return { origin: `http://127.0.0.1:${server.address().port}`, requests, missing, close: () => server.close() };
}

// Code page 037 for the characters the tests write into pictures.
const EBCDIC = (() => {
  const map = { ' ': 0x40, '.': 0x4b, '<': 0x4c, '(': 0x4d, '+': 0x4e, '&': 0x50, ';': 0x5e, ')': 0x5d, '-': 0x60,
    '/': 0x61, ',': 0x6b, '_': 0x6d, '>': 0x6e, '?': 0x6f, ':': 0x7a, "'": 0x7d, '=': 0x7e, '"': 0x7f };
  const runs = [['a', 0x81, 9], ['j', 0x91, 9], ['s', 0xa2, 8], ['A', 0xc1, 9], ['J', 0xd1, 9], ['S', 0xe2, 8],
    ['0', 0xf0, 10]];
  for (const [first, code, count] of runs)
    for (let i = 0; i < count; ++i) map[String.fromCharCode(first.charCodeAt(0) + i)] = code + i;
  return map;
})();
export function ebcdic(text) {
  return Buffer.from([...text].map((c) => {
    if (!(c in EBCDIC)) throw new Error('no EBCDIC code for ' + c);
    return EBCDIC[c];
  }));
}

// The command-line switches for Debian's chromium here: no sandbox only as root.
export function browserArgs() {
  const args = ['--disable-background-networking', '--disable-component-update', '--disable-default-apps',
    '--disable-sync', '--no-first-run', '--disable-gpu', '--font-render-hinting=none'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return args;
}
