// The table of tests/front_ends/cases.txt through the Node tool over the web
// module and through gdfconv: for every row whose options the web module
// takes, the same exit status, the same words and the same output, and for
// every input the same --info --json, byte for byte.
//   node tests/web/front_ends_test.mjs   (after scripts/build-web.sh and the Linux build)
import { spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { gdfconv, root } from './support.mjs';

const tool = join(root, 'tools', 'gdfconv.mjs');
const scratch = mkdtempSync(join(tmpdir(), 'zared-front-ends-'));
const failures = [];
function check(ok, what) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
  if (!ok) failures.push(what);
}
// Embedded PNGs are encoded differently (stored blocks here), and the two
// maths libraries may round an arc's last point onto the point before it,
// which is then written once: both are left out of the comparison.
const comparable = (svg) => svg.toString().replace(/base64,[A-Za-z0-9+/=]*/g, 'base64,')
  .replace(/ L(-?[\d.]+) (-?[\d.]+)(?= L\1 \2[ "])/g, '');
// A metafile's records by kind: the maths libraries may flatten an arc into
// one point more or less, so sizes and points are not compared.
const recordKinds = (emf) => {
  const kinds = [];
  for (let at = 0; at + 8 <= emf.length && kinds.length < 1e6;) {
    const size = emf.readUInt32LE(at + 4);
    kinds.push(emf.readUInt32LE(at));
    if (size < 8) break;
    at += size;
  }
  return kinds.join(',');
};
const words = (stderr) => stderr.toString().split('\n').filter((l) => l && !l.startsWith('Try '));

// The inputs, made as tests/gdfconv/front_ends_test.cpp makes them.
const corpus = join(root, 'tests', 'corpus');
const inputs = {};
for (const name of ['showcase', 'image', 'text', 'structure']) inputs[name] = join(corpus, name + '.gdf');
const showcase = readFileSync(inputs.showcase);
const flipped = Buffer.from(showcase);
for (let i = 200; i < 210; ++i) flipped[i] = ~flipped[i] & 0xff;
const made = { cut: showcase.subarray(0, 250), flipped, notgdf: Buffer.from('plain text, not a picture\n'), empty: Buffer.alloc(0) };
for (const [name, bytes] of Object.entries(made)) writeFileSync((inputs[name] = join(scratch, name + '.gdf')), bytes);
inputs.missing = join(scratch, 'missing.gdf');

// A row the web module can take: its formats, sizes in pixels, opaque or no page, a look; no profile.
const webOption = { '-f': (v) => ['svg', 'emf', 'trace'].includes(v), '-w': () => true, '-h': () => true,
  '-b': (v) => v === 'none' || /^#[0-9a-f]{6}$/i.test(v) || /^[a-z]+$/.test(v), '--look': () => true };
const rows = readFileSync(join(root, 'tests', 'front_ends', 'cases.txt'), 'utf8').split('\n')
  .filter((l) => l.trim() && !l.startsWith('#')).map((l) => l.trim().split(/\s+/));

try {
  let compared = 0;
  for (const [input, ...options] of rows) {
    let web = true;
    for (let i = 0; i < options.length; i += 2) if (!(webOption[options[i]] || (() => false))(options[i + 1])) web = false;
    if (!web) continue;
    ++compared;
    const name = `${input} ${options.join(' ')}`;
    const ours = join(scratch, 'ours.out'), theirs = join(scratch, 'theirs.out');
    rmSync(ours, { force: true });
    rmSync(theirs, { force: true });
    const a = spawnSync('node', [tool, ...options, inputs[input], '-o', ours]);
    const b = spawnSync(gdfconv, [...options, inputs[input], '-o', theirs]);
    check(a.status === b.status, `${name}: exit ${a.status}, as gdfconv's ${b.status}`);
    check(JSON.stringify(words(a.stderr)) === JSON.stringify(words(b.stderr)),
      `${name}: the same words (${words(a.stderr).join(' | ') || 'none'})`);
    const outA = existsSync(ours) ? readFileSync(ours) : null, outB = existsSync(theirs) ? readFileSync(theirs) : null;
    // The web module reads bytes: a file that cannot be opened never reaches
    // it, so there is no trace of its opening to compare.
    if (input === 'missing' && options.includes('trace')) continue;
    const same = outA === null || outB === null ? outA === outB
      : options.includes('svg') ? comparable(outA) === comparable(outB)
      : options.includes('emf') ? recordKinds(outA) === recordKinds(outB) : outA.equals(outB);
    check(same, `${name}: the same output (${outA ? outA.length : 'none'} and ${outB ? outB.length : 'none'} bytes)`);
  }
  check(compared >= 20, `${compared} rows compared`);

  // One report: --info --json of every input, byte for byte.
  const all = Object.values(inputs);
  const a = spawnSync('node', [tool, '--info', '--json', ...all]);
  const b = spawnSync(gdfconv, ['--info', '--json', ...all]);
  check(a.status === b.status && a.stdout.equals(b.stdout), `--info --json of ${all.length} inputs is gdfconv's, byte for byte`);
  check(JSON.parse(a.stdout.toString()).length === all.length, 'one object per input, the missing and empty ones included');
  check(JSON.stringify(words(a.stderr)) === JSON.stringify(words(b.stderr)), '--info tells the same failures');
} finally {
  rmSync(scratch, { recursive: true, force: true });
}
if (failures.length) {
  console.log(`FAILED (${failures.length})`);
  process.exit(1);
}
console.log('passed');
