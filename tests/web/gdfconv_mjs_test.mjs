// node tools/gdfconv.mjs, the converter on the WebAssembly build: its traces
// are the golden traces, its SVGs those of the Linux converter, and its
// options, messages and exit statuses are gdfconv's.
//   node tests/web/gdfconv_mjs_test.mjs   (after scripts/build-web.sh and the Linux build)
import { spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { basename, join } from 'node:path';
import { gdfconv, root } from './support.mjs';

const tool = join(root, 'tools', 'gdfconv.mjs');
const corpus = join(root, 'tests', 'corpus');
const scratch = mkdtempSync(join(tmpdir(), 'zared-mjs-'));
const failures = [];
function check(ok, what) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
  if (!ok) failures.push(what);
}
const run = (args, input) => spawnSync('node', [tool, ...args], { input, maxBuffer: 1 << 28 });
// Embedded PNGs are compressed by another deflate (zlib's in the Linux build), and the two
// maths libraries may round an arc's last point onto the point before it,
// which is then written once: both are left out of the comparison.
const comparable = (svg) => svg.toString().replace(/base64,[A-Za-z0-9+/=]*/g, 'base64,')
  .replace(/ L(-?[\d.]+) (-?[\d.]+)(?= L\1 \2[ "])/g, '');

try {
  for (const file of readdirSync(corpus).filter((f) => f.endsWith('.gdf')).sort()) {
    const input = join(corpus, file), name = basename(file, '.gdf');
    const trace = run(['-f', 'trace', input, '-o', '-']);
    check(trace.status === 0 && trace.stdout.equals(readFileSync(join(corpus, name + '.trace'))),
      `${file}: the trace is the golden trace`);
    for (const options of [[], ['-w', '300', '-b', 'navy'], ['-h', '200', '--look', 'screen']]) {
      const out = join(scratch, name + '.svg'), linux = join(scratch, name + '.linux.svg');
      const ours = run([...options.filter((o) => o !== '--look' && o !== 'screen'), input, '-o', out]);
      spawnSync(gdfconv, ['-q', ...options.filter((o) => o !== '--look' && o !== 'screen'), input, linux]);
      if (options.includes('--look')) continue;  // gdfconv has no --look: checked below
      check(ours.status === 0 && comparable(readFileSync(out)) === comparable(readFileSync(linux)),
        `${file} ${options.join(' ') || '(defaults)'}: the SVG is the Linux converter's`);
    }
  }

  const showcase = join(corpus, 'showcase.gdf');
  // The look given apart from the page colour: screen look on white keeps a white page.
  const screen = run(['--look', 'screen', showcase]).stdout.toString();
  const dark = run(['-b', 'black', showcase]).stdout.toString();
  const paper = run([showcase]).stdout.toString();
  check(screen !== paper && screen.includes('fill="#ffffff"') && dark.includes('fill="#000000"'),
    '--look screen draws the screen look on the page colour given');
  const clear = run(['-b', 'none', showcase]).stdout.toString();
  check(!/<rect width="480" height="336" fill=/.test(clear) && /<rect width="480" height="336" fill=/.test(paper),
    '-b none leaves the page transparent');
  const emf = run(['-f', 'emf', showcase]).stdout;
  check(emf.readUInt32LE(0) === 1 && emf.readUInt32LE(40) === 0x464d4520, 'EMF output is a metafile');
  const fromStdin = run(['-f', 'trace', '-'], readFileSync(showcase));
  check(fromStdin.stdout.equals(readFileSync(join(corpus, 'showcase.trace'))), 'standard input is read as the input');

  // Failures in words, with gdfconv's exit statuses; a trace is written whatever the run found.
  const notGdf = join(scratch, 'notes.gdf');
  writeFileSync(notGdf, 'plain text\n');
  const refused = run([notGdf, '-o', join(scratch, 'notes.svg')]);
  check(refused.status === 1 && /notes\.gdf: not a GDF picture/.test(refused.stderr) && !existsSync(join(scratch, 'notes.svg')),
    `a file that is not GDF fails in words and writes nothing (${refused.stderr.toString().trim()})`);
  const notTrace = run(['-f', 'trace', notGdf]);
  const linuxTrace = spawnSync(gdfconv, ['-q', '-f', 'trace', notGdf, '-o', '-']).stdout;
  check(notTrace.status === 0 && notTrace.stdout.equals(linuxTrace) && /Status 3 -23 0 0 0\nDlFinishOutput/.test(notTrace.stdout),
    'its trace is still written, as the Linux converter writes it');
  const cut = join(scratch, 'cut.gdf');
  writeFileSync(cut, readFileSync(showcase).subarray(0, 250));
  const damaged = run([cut, '-o', join(scratch, 'cut.svg')]);
  check(damaged.status === 0 && /warning: the picture data ends early/.test(damaged.stderr) && existsSync(join(scratch, 'cut.svg')),
    'a cut file gives the picture so far and a warning');
  const missing = run([join(scratch, 'missing.gdf')]);
  check(missing.status === 1 && /cannot open the input/.test(missing.stderr), 'a missing input fails in words');
  const self = run([showcase, '-o', showcase]);
  check(self.status === 1 && readFileSync(showcase).length > 0 && /left alone/.test(self.stderr), 'an output that is its input is refused');
  const starved = spawnSync('sh', ['-c', 'ulimit -v 2000000 && exec node "$@"', 'sh', tool, showcase, '-o', join(scratch, 'starved.svg')]);
  check(starved.status === 1 && starved.stderr.toString() === `gdfconv: ${showcase}: not enough memory for this file\n` &&
    !existsSync(join(scratch, 'starved.svg')),
    `running out of memory fails in words, exit 1 (${starved.status}, ${starved.stderr.length} bytes: ${starved.stderr.toString().slice(0, 120).trim()})`);

  // An image of 32767 x 32767 dots on the page, one row given: compressed as
  // the Linux converter compresses it (stored, it made 53.7 MB in place of 63 kB).
  const image = join(scratch, 'image.gdf');
  const int16 = (v) => [(v >> 8) & 0xff, v & 0xff];
  const entry = (code, data) => [code, data.length, ...data];
  writeFileSync(image, Uint8Array.from([
    ...entry(0x01, [0, 2, ...int16(0), ...int16(1000), ...int16(0), ...int16(800)]),
    ...entry(0xD1, [...int16(0), ...int16(800), 0, 0, ...int16(32767), ...int16(32767), ...int16(1000), ...int16(0)]),
    ...entry(0x92, Array.from({ length: 120 }, (_, i) => (i % 2 ? 0x11 : 0xA5))), ...entry(0x93, [])]));
  const webImage = run([image, '-o', join(scratch, 'image.svg')]);
  spawnSync(gdfconv, ['-q', image, join(scratch, 'image.linux.svg')]);
  const ours = readFileSync(join(scratch, 'image.svg')).length, linux = readFileSync(join(scratch, 'image.linux.svg')).length;
  check(webImage.status === 0 && Math.abs(ours - linux) <= linux * 0.05 &&
    comparable(readFileSync(join(scratch, 'image.svg'))) === comparable(readFileSync(join(scratch, 'image.linux.svg'))),
    `an embedded image comes out within 5% of the Linux converter's size (${ours} and ${linux} bytes)`);

  for (const args of [['--frobnicate', showcase], ['-w', '0', showcase], ['-f', 'png', showcase], ['-b', 'plaid', showcase], []])
    check(run(args).status === 2, `a command line that cannot be used exits 2 (${args.join(' ') || 'no input'})`);
} finally {
  rmSync(scratch, { recursive: true, force: true });
}
console.log(failures.length ? `FAILED (${failures.length})` : 'passed');
process.exit(failures.length ? 1 : 0);
