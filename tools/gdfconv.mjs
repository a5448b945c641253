#!/usr/bin/env node
// The converter on the WebAssembly build, for Node: GDF to SVG, EMF or the
// trace with gdfconv's options for those formats, through the same
// conversion step as gdfconv (the format taken from the output's name by the
// same rule, the same words, the same report).
//   node tools/gdfconv.mjs [-f svg|emf|trace] [-w PIXELS] [-h PIXELS] [-b COLOUR|none]
//                          [--look paper|screen] [-q] [--info [--json]] INPUT [OUTPUT | -o OUTPUT]
// The module is build-web/web/zared.js (scripts/build-web.sh), or the
// zared.js in $ZARED_WEB_DIR. Exit status as gdfconv's: 0 converted, 1 failed,
// 2 a command line that cannot be used.
import { createRequire } from 'node:module';
import { existsSync, readFileSync, statSync, writeFileSync, renameSync, rmSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const require = createRequire(import.meta.url);
const here = dirname(fileURLToPath(import.meta.url));
const webDir = process.env.ZARED_WEB_DIR || join(here, '..', 'build-web', 'web');

const USAGE = `Usage: node tools/gdfconv.mjs [OPTION...] INPUT [OUTPUT]
A second name is the output only when its extension names an output format.
  -o, --output FILE        write to FILE; '-' or none: standard output
  -f, --format FORMAT      svg, emf or trace; default: the output's extension, else svg
  -w, --width PIXELS       picture width (one of width and height keeps the aspect ratio)
  -h, --height PIXELS      picture height
  -b, --background COLOUR  page colour (name, #rrggbb, #rgb) or 'none' for a transparent SVG page
      --look paper|screen  the look; default: the page colour's (dark: screen)
      --info               describe the picture instead of converting it
      --json               with --info: as JSON, one object per input, as gdfconv gives it
  -q, --quiet              no warnings
  -?, --help               this text
`;

function fail(message, status) {
  process.stderr.write(`gdfconv: ${message}\n`);
  if (status === 2) process.stderr.write("Try 'node tools/gdfconv.mjs --help' for more information.\n");
  process.exit(status);
}

function parse(argv) {
  const options = { quiet: false, info: false, json: false, convert: {} };
  const names = [];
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
    else if (a === '--info') options.info = true;
    else if (a === '--json') options.json = true;
    else if (a === '-q' || a === '--quiet') options.quiet = true;
    else if (a.startsWith('-') && a !== '-') fail(`unknown option ${a}`, 2);
    else names.push(a);
  }
  if (options.convert.look !== undefined && !['paper', 'screen'].includes(options.convert.look))
    fail('option --look: expected paper or screen', 2);
  if (options.json && !options.info) fail('--json goes with --info', 2);
  options.names = names;
  return options;
}

const options = parse(process.argv.slice(2));
if (!existsSync(join(webDir, 'zared.js'))) fail(`no WebAssembly build in ${webDir} (run scripts/build-web.sh)`, 1);
const { makeConverter, namesAnOutput, outputFormat, parseColour, unreadReport } = require(join(webDir, 'convert.js'));
if (options.background !== undefined) {
  if (options.background.toLowerCase() === 'none') options.convert.transparent = true;
  else if (parseColour(options.background) === null) fail('option -b: expected a colour name or #rrggbb', 2);
  else options.convert.page = options.background;
}
// Node or the module running out of memory (the module's memory cannot be
// made or grown, a string or buffer too large for Node).
const outOfMemory = (error) => error instanceof RangeError ||
  /out of memory|cannot enlarge memory|allocation failed|\bOOM\b|memory/i.test(String(error && error.message || error));
let Module;
try {
  // The module's own messages of a failure are left out: the reason is said once, in words.
  Module = await require(join(webDir, 'zared.js'))({ printErr: () => {} });
} catch (error) {
  const inputName = options.names.length ? (options.names[0] === '-' ? 'standard input' : options.names[0]) : '';
  if (outOfMemory(error)) fail(`${inputName}: not enough memory for this file`, 1);
  fail(`the WebAssembly module cannot be started: ${String(error && error.message || error).split('\n')[0].slice(0, 200)}`, 1);
}

// The command line's shape, by gdfconv's rules.
const names = options.names;
if (names.length === 0) fail('no input given', 2);
if (options.info) {
  if (options.output !== undefined) fail('--output cannot be used with --output-dir or --info', 2);
} else {
  if (names.length === 2) {
    if (!namesAnOutput(Module, names[1]))
      fail(`"${names[1]}" is read as a second input, as its extension names no output format (trace, emf, svg); ` +
        'an output of another name needs -o', 2);
    if (options.output !== undefined) fail('an output file is given twice (OUTPUT and --output)', 2);
    options.output = names.pop();
  }
  if (names.length > 1) fail('one input at a time', 2);
  if (options.format !== undefined && !['trace', 'emf', 'svg', 'pdf', 'png', 'ps', 'eps'].includes(options.format))
    fail(`--format: expected one of trace, emf, svg, not "${options.format}"`, 2);
  const chosen = outputFormat(Module, options.output === undefined ? '-' : options.output, options.format);
  if (chosen.refusal) fail(chosen.refusal, 2);
  options.convert.format = chosen.format;
}
options.output ??= '-';

// The input's bytes, or why it cannot be read in the system's words (those
// gdfconv gives: the C library's sentence for the code).
const displayName = (input) => (input === '-' ? 'standard input' : input);
function readInput(input) {
  try {
    if (input !== '-' && statSync(input).isDirectory()) return { failure: 'cannot open the input: it is a folder' };
    return { bytes: readFileSync(input === '-' ? 0 : input) };
  } catch (error) {
    const reasons = { ENOENT: 'No such file or directory', EACCES: 'Permission denied', ENOTDIR: 'Not a directory',
      ENAMETOOLONG: 'File name too long', ELOOP: 'Too many levels of symbolic links', EISDIR: 'Is a directory' };
    const reason = reasons[error.code] || String(error.message || error).replace(/^[A-Z]+: /, '').replace(/,.*$/, '');
    return { failure: 'cannot open the input: ' + reason };
  }
}

// A module that runs out of memory fails with words, never with its source.
async function convert(bytes, convertOptions) {
  try {
    return await makeConverter(Module)(new Uint8Array(bytes), convertOptions);
  } catch (error) {
    const words = outOfMemory(error) ? 'not enough memory for this file' : `the converter failed: ${String(error && error.message || error).slice(0, 200)}`;
    return { failed: words };
  }
}

if (options.info) {
  // One description per input; JSON: one object per input, what failed included.
  let failed = false;
  const objects = [];
  for (const input of names) {
    const name = displayName(input);
    const read = readInput(input);
    let json, text = '', failure = read.failure;
    if (read.bytes) {
      const report = await convert(read.bytes, { ...options.convert, format: 'trace', info: true, name });
      if (report.failed) failure = report.failed;
      else ({ json, text } = report), failure = report.failure;
    }
    if (json === undefined) json = unreadReport(Module, name, failure);
    if (failure) {
      failed = true;
      process.stderr.write(`gdfconv: ${name}: ${failure}\n`);
    }
    if (options.json) objects.push(json);
    else if (text) objects.push(text);
  }
  if (options.json) process.stdout.write('[' + objects.map((o) => '\n' + o).join(',') + '\n]\n');
  else process.stdout.write(objects.join('\n'));
  process.exit(failed ? 1 : 0);
}

const input = names[0];
const name = displayName(input);
if (input !== '-' && options.output !== '-' && resolve(input) === resolve(options.output))
  fail(`${name}: the output ${options.output} is the input itself; it is left alone`, 1);
const read = readInput(input);
if (read.failure) fail(`${name}: ${read.failure}`, 1);
const report = await convert(read.bytes, { ...options.convert, name });
if (report.failed) fail(`${name}: ${report.failed}`, 1);
if (!options.quiet && !report.problemsInFailure)
  for (const p of report.problems) process.stderr.write(`gdfconv: ${name}: warning: ${p.words}\n`);
// A trace is the record of the run: it goes out whatever the run found.
if (options.convert.format !== 'trace' && !report.converted) fail(`${name}: ${report.failure}`, 1);
if (options.output === '-') {
  process.stdout.write(report.output);
} else {
  // The output appears under its name only when complete.
  const partial = `${options.output}.part-${process.pid}`;
  try {
    writeFileSync(partial, report.output);
    renameSync(partial, options.output);
  } catch (error) {
    rmSync(partial, { force: true });
    if (error instanceof RangeError) fail(`${name}: not enough memory for this file`, 1);
    fail(`${name}: cannot write ${options.output}: ${String(error.message || error)}`, 1);
  }
}
if (!report.converted) fail(`${name}: ${report.failure}`, 1);
