#!/usr/bin/env node
// The converter on the WebAssembly build, for Node: GDF to SVG, EMF or the
// trace with gdfconv's options for those formats.
//   node tools/gdfconv.mjs [-f svg|emf|trace] [-w PIXELS] [-h PIXELS] [-b COLOUR|none]
//                          [--look paper|screen] [-q] INPUT [-o OUTPUT]
// The module is build-web/web/zared.js (scripts/build-web.sh), or the
// zared.js in $ZARED_WEB_DIR. Exit status as gdfconv's: 0 converted, 1 failed,
// 2 a command line that cannot be used.
import { createRequire } from 'node:module';
import { existsSync, readFileSync, renameSync, unlinkSync, writeFileSync } from 'node:fs';
import { dirname, extname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const require = createRequire(import.meta.url);
const here = dirname(fileURLToPath(import.meta.url));
const webDir = process.env.ZARED_WEB_DIR || join(here, '..', 'build-web', 'web');

const USAGE = `Usage: node tools/gdfconv.mjs [OPTION...] INPUT [-o OUTPUT]
  -o, --output FILE        write to FILE; '-' or none: standard output
  -f, --format FORMAT      svg, emf or trace; default: the output's extension, else svg
  -w, --width PIXELS       picture width (one of width and height keeps the aspect ratio)
  -h, --height PIXELS      picture height
  -b, --background COLOUR  page colour (name, #rrggbb, #rgb) or 'none' for a transparent SVG page
      --look paper|screen  the look; default: the page colour's (dark: screen)
  -q, --quiet              no warnings
  -?, --help               this text
`;

function fail(message, status) {
  process.stderr.write(`gdfconv: ${message}\n`);
  if (status === 2) process.stderr.write("Try 'node tools/gdfconv.mjs --help' for more information.\n");
  process.exit(status);
}

function parse(argv) {
  const options = { output: '-', quiet: false, convert: {} };
  const inputs = [];
  const valueOf = (i, name) => {
    if (i + 1 >= argv.length) fail(`option ${name} needs a value`, 2);
    return argv[i + 1];
  };
  const pixels = (text, name) => {
    const n = Number(text);
    if (!Number.isInteger(n) || n <= 0 || n > 32767) fail(`option ${name}: expected pixels from 1 to 32767`, 2);
    return n;
  };
  for (let i = 0; i < argv.length; ++i) {
    const a = argv[i];
    if (a === '-?' || a === '--help') { process.stdout.write(USAGE); process.exit(0); }
    else if (a === '-o' || a === '--output') options.output = valueOf(i++, a);
    else if (a === '-f' || a === '--format') options.format = valueOf(i++, a).toLowerCase();
    else if (a === '-w' || a === '--width') options.convert.width = pixels(valueOf(i++, a), a);
    else if (a === '-h' || a === '--height') options.convert.height = pixels(valueOf(i++, a), a);
    else if (a === '-b' || a === '--background') options.background = valueOf(i++, a);
    else if (a === '--look') options.convert.look = valueOf(i++, a);
    else if (a === '-q' || a === '--quiet') options.quiet = true;
    else if (a.startsWith('-') && a !== '-') fail(`unknown option ${a}`, 2);
    else inputs.push(a);
  }
  if (inputs.length !== 1) fail(inputs.length ? 'one input at a time' : 'no input given', 2);
  options.input = inputs[0];
  if (!options.format) {
    const ext = options.output === '-' ? '' : extname(options.output).slice(1).toLowerCase();
    options.format = ['svg', 'emf', 'trace'].includes(ext) ? ext : 'svg';
  }
  if (!['svg', 'emf', 'trace'].includes(options.format)) fail(`unknown format ${options.format} (svg, emf, trace)`, 2);
  if (options.convert.look !== undefined && !['paper', 'screen'].includes(options.convert.look))
    fail('option --look: expected paper or screen', 2);
  options.convert.format = options.format;
  return options;
}

const options = parse(process.argv.slice(2));
const { makeConverter, parseColour } = require(join(webDir, 'convert.js'));
if (options.background !== undefined) {
  if (options.background.toLowerCase() === 'none') options.convert.transparent = true;
  else if (parseColour(options.background) === null) fail('option -b: expected a colour name or #rrggbb', 2);
  else options.convert.page = options.background;
}
if (!existsSync(join(webDir, 'zared.js'))) fail(`no WebAssembly build in ${webDir} (run scripts/build-web.sh)`, 1);
if (options.input !== '-' && options.output !== '-' && resolve(options.input) === resolve(options.output))
  fail(`${options.input}: the output is the input itself; it is left alone`, 1);

let bytes;
try {
  bytes = readFileSync(options.input === '-' ? 0 : options.input);
} catch {
  fail(`${options.input === '-' ? 'standard input' : options.input}: cannot open the input`, 1);
}
const name = options.input === '-' ? 'standard input' : options.input;
// Node or the module running out of memory (the module's memory cannot be
// made or grown, a string or buffer too large for Node) is a failure in words.
const outOfMemory = (error) => error instanceof RangeError ||
  /out of memory|cannot enlarge memory|allocation failed|\bOOM\b/i.test(String(error && error.message || error));
const failed = (error) => fail(`${name}: ${outOfMemory(error) ? 'not enough memory to draw the picture'
  : 'the conversion failed: ' + String(error && error.message || error).split('\n')[0].slice(0, 200)}`, 1);
let report;
try {
  // The module's own messages of such a failure are left out: the reason is said once, below.
  const Module = await require(join(webDir, 'zared.js'))({ printErr: () => {} });
  report = await makeConverter(Module)(new Uint8Array(bytes), options.convert);
} catch (error) {
  failed(error);
}
let warnings = report.problems.map((p) => p.words);
let failure = report.status !== 0 ? report.statusWords : '';
if (!failure && options.format !== 'trace' && report.error) {
  // No picture: the first problem found is the reason, as gdfconv tells it.
  failure = warnings.length ? warnings[0] : report.error;
  warnings = [];
}
if (!options.quiet) for (const w of warnings) process.stderr.write(`gdfconv: ${name}: warning: ${w}\n`);
// A trace is the record of the run: it goes out whatever the run found.
if (options.format !== 'trace' && failure) fail(`${name}: ${failure}`, 1);
if (options.output === '-') {
  process.stdout.write(report.output);
} else {
  // The output appears under its name only when complete.
  const partial = `${options.output}.part-${process.pid}`;
  try {
    writeFileSync(partial, report.output);
  } catch (error) {
    try { unlinkSync(partial); } catch { /* never made */ }
    if (outOfMemory(error)) failed(error);
    fail(`${options.output}: cannot write the output`, 1);
  }
  renameSync(partial, options.output);
}
if (failure) fail(`${name}: ${failure}`, 1);
