// The viewer page in headless Chromium: the corpus pictures dropped on it
// are drawn like our Cairo PNGs, a damaged file shows its problem, texts
// that look like markup stay text, the stop button stops a long conversion,
// and the page asks nothing of any server but its own.
//   node tests/web/viewer_test.mjs   (after scripts/build-web.sh and the Linux build)
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { basename, join } from 'node:path';
import puppeteer from 'puppeteer-core';
import { browserArgs, ebcdic, gdfconv, pageFiles, root, serve, webDir } from './support.mjs';

const corpus = join(root, 'tests', 'corpus');
const failures = [];
function check(ok, what) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
  if (!ok) failures.push(what);
}

// Our Cairo PNG of each corpus picture, from the Linux build's converter.
const scratch = mkdtempSync(join(tmpdir(), 'zared-web-'));
const pictures = readdirSync(corpus).filter((f) => f.endsWith('.gdf')).sort().map((file) => {
  const png = join(scratch, basename(file, '.gdf') + '.png');
  execFileSync(gdfconv, ['-q', join(corpus, file), png]);
  return { name: file, bytes: readFileSync(join(corpus, file)), png: readFileSync(png) };
});

// Damaged and hostile inputs made from corpus pictures.
const showcase = readFileSync(join(corpus, 'showcase.gdf'));
const cut = showcase.subarray(0, Math.floor(showcase.length * 0.6));
const text = Buffer.from(readFileSync(join(corpus, 'text.gdf')));
const hostile = [['Swiss: Helvetica Bold', '<img/src/onerror=x()>'], ['Modern: fixed pitch', '</text><script>x()']];
for (const [was, now] of hostile) {
  const at = text.indexOf(ebcdic(was));
  if (at < 0 || was.length < now.length) throw new Error('text.gdf does not hold ' + was);
  ebcdic(now.padEnd(was.length, ' ')).copy(text, at);
}
const lines = readFileSync(join(corpus, 'lines-integer.gdf'));
// Many small orders: the filter's part of the run is long, the picture small.
const long = Buffer.concat([lines, Buffer.alloc(8000000).map((_, i) => [0x0a, 1, 0x0a, 2][i % 4])]);

const server = await serve(webDir);
const browser = await puppeteer.launch({ executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
  headless: true, args: browserArgs() });
const started = Date.now();
try {
  const page = await browser.newPage();
  const foreign = [], pageErrors = [];
  await page.setRequestInterception(true);
  page.on('request', (request) => {
    const url = request.url();
    if (url.startsWith(server.origin + '/') || url.startsWith('data:') || url.startsWith('blob:')) request.continue();
    else { foreign.push(url); request.abort(); }
  });
  page.on('pageerror', (error) => pageErrors.push(String(error)));
  await page.evaluateOnNewDocument(() => {
    window.violations = [];
    document.addEventListener('securitypolicyviolation', (e) => window.violations.push(e.violatedDirective + ' ' + e.blockedURI));
    window.x = () => { window.ranFromPicture = true; };
  });
  await page.goto(server.origin + '/index.html');

  // Drops files on the drop area as a user's drag would.
  const dropFiles = (files) => page.evaluate((files) => {
    const transfer = new DataTransfer();
    for (const f of files) transfer.items.add(new File([Uint8Array.from(atob(f.data), (c) => c.charCodeAt(0))], f.name));
    document.querySelector('#drop').dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }, files.map((f) => ({ name: f.name, data: Buffer.from(f.bytes).toString('base64') })));
  const cardFor = (name) => page.evaluateHandle((name) =>
    [...document.querySelectorAll('.card')].find((c) => c.querySelector('.file').textContent === name), name);
  const settled = (name, timeout = 60000) => page.waitForFunction((name) => {
    const card = [...document.querySelectorAll('.card')].find((c) => c.querySelector('.file').textContent === name);
    return card && card.dataset.state !== 'converting';
  }, { timeout }, name);

  // 1. Every corpus picture, dropped at once, drawn like the Cairo PNG.
  const t0 = Date.now();
  await dropFiles(pictures);
  for (const p of pictures) await settled(p.name);
  console.log(`     ${pictures.length} corpus pictures drawn in ${Date.now() - t0} ms`);
  for (const p of pictures) {
    const result = await page.evaluate(async (name, png) => {
      const card = [...document.querySelectorAll('.card')].find((c) => c.querySelector('.file').textContent === name);
      const svg = card.querySelector('.stage svg');
      if (!svg) return { state: card.dataset.state, status: card.querySelector('.status').textContent };
      const pixels = (canvas) => canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height);
      const drawn = pixels(await window.zaredViewer.rasterise(new XMLSerializer().serializeToString(svg)));
      const image = new Image();
      image.src = 'data:image/png;base64,' + png;
      await image.decode();
      const canvas = document.createElement('canvas');
      canvas.width = image.naturalWidth;
      canvas.height = image.naturalHeight;
      canvas.getContext('2d').drawImage(image, 0, 0);
      const cairo = pixels(canvas);
      if (drawn.width !== cairo.width || drawn.height !== cairo.height)
        return { state: card.dataset.state, size: `${drawn.width}x${drawn.height} against ${cairo.width}x${cairo.height}` };
      // A pixel is off when no pixel of the other picture within one pixel of
      // it has its colour (each channel within 96): edges and glyphs drawn by
      // two rasterisers land a pixel apart, misdrawn ink does not.
      const { width, height } = drawn;
      const unmatched = (a, b) => {
        let count = 0;
        for (let y = 0; y < height; ++y)
          for (let x = 0; x < width; ++x) {
            const i = (y * width + x) * 4;
            let found = false;
            for (let dy = -1; dy <= 1 && !found; ++dy)
              for (let dx = -1; dx <= 1 && !found; ++dx) {
                const u = x + dx, v = y + dy;
                if (u < 0 || v < 0 || u >= width || v >= height) continue;
                const j = (v * width + u) * 4;
                found = Math.abs(a.data[i] - b.data[j]) <= 96 && Math.abs(a.data[i + 1] - b.data[j + 1]) <= 96 &&
                        Math.abs(a.data[i + 2] - b.data[j + 2]) <= 96;
              }
            if (!found) ++count;
          }
        return count;
      };
      return { state: card.dataset.state, width, height,
        off: Math.max(unmatched(drawn, cairo), unmatched(cairo, drawn)) };
    }, p.name, p.png.toString('base64'));
    // Hatch lines half a pixel wide come out grey in one and black in the
    // other; 1 % of the pixels is room for that and not for a wrong drawing.
    const allowed = result.width ? Math.ceil(result.width * result.height * 0.01) : 0;
    check(result.state === 'done' && result.off <= allowed,
      `${p.name}: drawn like the Cairo PNG (${result.off ?? result.size ?? result.status} pixels off, at most ${allowed}, state ${result.state})`);
  }
  const info = await page.evaluate((name) => {
    const card = [...document.querySelectorAll('.card')].find((c) => c.querySelector('.file').textContent === name);
    return card.querySelector('.info').textContent;
  }, 'showcase.gdf');
  check(/Orders\d+/.test(info) && /Frame/.test(info), 'the picture\'s frame and order count are shown');

  // 2. A damaged file shows the picture drawn so far and its problem in words;
  // a file that is not GDF says so.
  await dropFiles([{ name: 'cut.gdf', bytes: cut }, { name: 'notes.gdf', bytes: Buffer.from('plain text, not a picture\n') }]);
  await settled('cut.gdf');
  await settled('notes.gdf');
  const damaged = await page.evaluate(() => {
    const get = (name) => [...document.querySelectorAll('.card')].find((c) => c.querySelector('.file').textContent === name);
    const cutCard = get('cut.gdf'), notCard = get('notes.gdf');
    return { state: cutCard.dataset.state, status: cutCard.querySelector('.status').textContent,
      drawn: cutCard.querySelectorAll('.stage svg path, .stage svg text').length,
      notState: notCard.dataset.state, notStatus: notCard.querySelector('.status').textContent,
      notResult: [...notCard.querySelectorAll('.info dt')].find((dt) => dt.textContent === 'Result').nextSibling.textContent };
  });
  check(damaged.state === 'damaged' && /data ends early/.test(damaged.status) && damaged.drawn > 0,
    `a cut file shows what was drawn and why it stops ("${damaged.status}", ${damaged.drawn} items)`);
  check(damaged.notState === 'failed' && /not a GDF picture/.test(damaged.notStatus),
    `a file that is not GDF says so ("${damaged.notStatus}")`);
  check(damaged.notResult === 'failed: not a GDF picture', `its card's result says what failed ("${damaged.notResult}")`);

  // 2b. A library dropped (tests/web/library.xmi, from the tests' container
  // writer: LINES and SECOND, the first two corpus pictures, and TEXTONLY,
  // not GDF) shows each GDF member as its own picture, drawn as its file is,
  // and lists the other as not GDF.
  await dropFiles([{ name: 'LIB.XMI', bytes: readFileSync(join(root, 'tests', 'web', 'library.xmi')) }]);
  for (const member of ['LINES', 'SECOND', 'TEXTONLY']) await settled(`LIB.XMI(${member})`);
  const library = await page.evaluate(async () => {
    const cards = [...document.querySelectorAll('.card')];
    const get = (name) => cards.find((c) => c.querySelector('.file').textContent === name);
    const drawing = (card) => {
      const svg = card.querySelector('.stage svg');
      return svg ? `${svg.getAttribute('viewBox')} ${svg.querySelectorAll('path').length} paths` : 'no picture';
    };
    const member = (name, file) => ({ state: get(name).dataset.state, drawing: drawing(get(name)), file: drawing(get(file)) });
    const skipped = get('LIB.XMI(TEXTONLY)');
    // A member's EMF download is that member's, by the module.
    const lines = [...window.zaredViewer.pictures].find((p) => p.fileName === 'LIB.XMI(LINES)');
    const made = [];
    const original = URL.createObjectURL;
    URL.createObjectURL = (blob) => { made.push(blob); return original(blob); };
    lines.card.querySelector('.downloads [data-format=emf]').click();
    const deadline = Date.now() + 10000;
    while (!made.length && Date.now() < deadline) await new Promise((r) => setTimeout(r, 50));
    URL.createObjectURL = original;
    return { lines: member('LIB.XMI(LINES)', 'lines-integer.gdf'), second: member('LIB.XMI(SECOND)', 'lines-float.gdf'),
      skipped: [skipped.dataset.state, skipped.querySelector('.status').textContent],
      whole: cards.some((c) => c.querySelector('.file').textContent === 'LIB.XMI'),
      emf: made.length ? [made[0].type, made[0].size] : null };
  });
  for (const [name, m] of [['LINES', library.lines], ['SECOND', library.second]])
    check(m.state === 'done' && /[1-9]\d* paths$/.test(m.drawing) && m.drawing === m.file,
      `LIB.XMI(${name}) is drawn as its own picture, as its file is (${m.state}: ${m.drawing}; the file: ${m.file})`);
  check(library.skipped[0] === 'skipped' && /Not a GDF picture/.test(library.skipped[1]) && !library.whole,
    `a member that is not GDF is listed as such, and the library has no card of its own ("${library.skipped[1]}")`);
  check(library.emf && library.emf[0] === 'image/emf' && library.emf[1] > 0,
    `a member downloads like any picture (${library.emf ? library.emf.join(' ') : 'nothing'})`);

  // 3. Texts that look like markup are shown as text and run nothing.
  await dropFiles([{ name: '<img src=x onerror=x()>.gdf', bytes: text }]);
  await settled('<img src=x onerror=x()>.gdf');
  const safety = await page.evaluate(() => {
    const pictures = document.querySelector('#pictures');
    const texts = [...pictures.querySelectorAll('.stage svg text')].map((t) => t.textContent);
    const handlers = [...pictures.querySelectorAll('*')].some((e) => [...e.attributes].some((a) => /^on/i.test(a.name)));
    return { ran: !!window.ranFromPicture, scripts: pictures.querySelectorAll('script, img, foreignObject').length,
      handlers, texts, violations: window.violations };
  });
  check(!safety.ran && safety.scripts === 0 && !safety.handlers, 'markup in texts and file names runs nothing');
  check(safety.texts.some((t) => t.startsWith('<img/src/onerror=x()>')) &&
        safety.texts.some((t) => t.startsWith('</text><script>x()')), 'markup in texts is shown as the text it is');

  // 4. The stop button stops a long conversion and the picture so far is shown.
  await dropFiles([{ name: 'long.gdf', bytes: long }]);
  await page.waitForFunction(() => {
    const card = [...document.querySelectorAll('.card')].find((c) => c.querySelector('.file').textContent === 'long.gdf');
    return card && card.querySelector('progress').value > 0;
  }, { timeout: 30000 });
  const stopAt = Date.now();
  const card = await cardFor('long.gdf');
  await (await card.$('.stop')).click();
  await settled('long.gdf', 30000);
  const stopped = await page.evaluate((card) => ({ state: card.dataset.state, status: card.querySelector('.status').textContent,
    percent: card.querySelector('progress').value }), card);
  check(stopped.state === 'stopped' && Date.now() - stopAt < 2500,
    `stop ends a long conversion (${stopped.state} at ${stopped.percent} % after ${Date.now() - stopAt} ms: "${stopped.status}")`);
  await (await card.$('.remove')).click();

  // 5. Downloads are made in the page (EMF and trace by the module, PNG through a canvas).
  const downloads = await page.evaluate(async () => {
    const picture = [...window.zaredViewer.pictures].find((p) => p.fileName === 'showcase.gdf');
    const made = [];
    const original = URL.createObjectURL;
    URL.createObjectURL = (blob) => { made.push(blob); return original(blob); };
    for (const format of ['svg', 'emf', 'png', 'trace'])
      picture.card.querySelector(`.downloads [data-format=${format}]`).click();
    const deadline = Date.now() + 10000;
    while (made.length < 4 && Date.now() < deadline) await new Promise((r) => setTimeout(r, 50));
    URL.createObjectURL = original;
    const heads = await Promise.all(made.map(async (b) => [b.type, [...new Uint8Array(await b.slice(0, 8).arrayBuffer())]]));
    return heads;
  });
  const types = [...new Set(downloads.map(([type]) => type))].sort().join(' ');
  const emf = downloads.find(([type]) => type === 'image/emf');
  check(types === 'image/emf image/png image/svg+xml text/plain' && emf && emf[1][0] === 1,
    `downloads as SVG, EMF, PNG and trace (${types})`);

  // 6. Zoom and pan from the keyboard.
  const showcaseCard = await cardFor('showcase.gdf');
  await (await showcaseCard.$('.viewer')).focus();
  const level = () => showcaseCard.evaluate((c) => [c.querySelector('.zoom-level').textContent, c.querySelector('.stage').style.transform]);
  const fitted = await level();
  await page.keyboard.press('+');
  const zoomed = await level();
  await page.keyboard.press('ArrowLeft');
  const panned = await level();
  await page.keyboard.press('0');
  check(parseInt(zoomed[0]) > parseInt(fitted[0]) && panned[1] !== zoomed[1] && (await level())[1] === fitted[1],
    `+ zooms, arrows pan and 0 fits again (${fitted[0]} -> ${zoomed[0]})`);

  // 7. The options redraw every picture: a dark page gives the screen look, and a transparent page has no page.
  const pageOf = () => page.waitForFunction(() => {
    const cards = [...document.querySelectorAll('.card')];
    if (cards.some((c) => c.dataset.state === 'converting')) return false;
    const card = cards.find((c) => c.querySelector('.file').textContent === 'showcase.gdf');
    const first = card.querySelector('.stage svg > rect');
    return [first ? first.getAttribute('fill') : 'none', card.querySelector('.stage svg').getAttribute('viewBox').split(' ')[2]].join(' ');
  }, { timeout: 30000 }).then((h) => h.jsonValue());
  const setOption = (selector, value) => page.evaluate((selector, value) => {
    const input = document.querySelector(selector);
    if (input.type === 'checkbox') input.checked = value; else input.value = value;
    input.dispatchEvent(new Event('change'));
  }, selector, value);
  await setOption('#page', '#000000');
  await setOption('#width', '300');
  await new Promise((r) => setTimeout(r, 400));
  const dark = await pageOf();
  await setOption('#transparent', true);
  await new Promise((r) => setTimeout(r, 400));
  const clear = await pageOf();
  check(dark === '#000000 300' && clear === 'none 300', `page colour, width and transparency redraw the pictures (${dark}; ${clear})`);

  // 8. Nothing but the page's own folder was asked for, and the page broke none of its own rules.
  const violations = await page.evaluate(() => window.violations);
  check(foreign.length === 0, `no request leaves the page's server (${foreign.join(', ') || 'none'})`);
  check(violations.length === 0 && pageErrors.length === 0,
    `no policy violation or page error (${[...violations, ...pageErrors].join('; ') || 'none'})`);
  const served = [...new Set(server.requests)].sort().join(' ');
  check(server.requests.every((p) => pageFiles.includes(p.slice(1))) && server.requests.includes('/favicon.svg'),
    `the server was asked only for the page's files, its icon among them (${served})`);
  check(server.missing.length === 0, `nothing the page asked for was missing (${server.missing.join(' ') || 'none'})`);
  const held = readdirSync(webDir).sort().join(' ');
  check(held === [...pageFiles].sort().join(' '), `the folder served holds the page's files and nothing else (${held})`);

  // 9. Opened from the folder itself (file://), the page still converts.
  const local = await browser.newPage();
  await local.goto('file://' + webDir + '/index.html');
  await local.evaluate((data) => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([Uint8Array.from(atob(data), (c) => c.charCodeAt(0))], 'showcase.gdf'));
    document.querySelector('#drop').dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }, pictures.find((p) => p.name === 'showcase.gdf').bytes.toString('base64'));
  const localState = await local.waitForFunction(() => {
    const card = document.querySelector('.card');
    return card && card.dataset.state !== 'converting' && card.dataset.state + ' ' + card.querySelectorAll('svg path').length;
  }, { timeout: 30000 }).then((h) => h.jsonValue(), () => 'still converting');
  check(/^done [1-9]/.test(localState), `from file:// the page draws the picture (${localState})`);
} finally {
  await browser.close();
  server.close();
  rmSync(scratch, { recursive: true, force: true });
}
console.log(`${failures.length ? 'FAILED' : 'passed'} in ${((Date.now() - started) / 1000).toFixed(1)} s`);
process.exit(failures.length ? 1 : 0);
