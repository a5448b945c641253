// The viewer page: files in, pictures out. Conversion runs in worker.js (or,
// where a page may not start workers, in the page itself, waiting between
// orders so that it stays usable). Every text of a file reaches the page as
// text (textContent), and its SVG is taken apart and rebuilt from a short
// list of elements and attributes before it is shown.
'use strict';

const SVG_NS = 'http://www.w3.org/2000/svg';
const XLINK_NS = 'http://www.w3.org/1999/xlink';
const $ = (selector, root = document) => root.querySelector(selector);

// ---- conversion backends ----

function workerBackend() {
  let worker = null;
  const pending = new Map();
  function start() {
    worker = new Worker('worker.js');
    worker.onmessage = (event) => {
      const m = event.data;
      const job = pending.get(m.id);
      if (!job) return;
      if (m.type === 'progress') job.onProgress(m.percent);
      else if (m.type === 'done') { pending.delete(m.id); job.resolve(m.report); }
      else if (m.type === 'error') {
        pending.delete(m.id);
        job.reject(new Error(m.message));
        if (m.fatal) restart(new Error(m.message), m.id);
      }
    };
    worker.onerror = (event) => {
      event.preventDefault();
      restart(new Error('the converter stopped working: ' + (event.message || 'unknown error')));
    };
  }
  // Ends a worker that no longer answers: its jobs fail, the others are sent again.
  function restart(reason, onlyId) {
    worker.terminate();
    const jobs = [...pending.entries()];
    pending.clear();
    start();
    for (const [id, job] of jobs) {
      if (onlyId === undefined || id === onlyId) job.reject(reason);
      else send(id, job);
    }
  }
  function send(id, job) {
    pending.set(id, job);
    worker.postMessage({ type: job.type, id, bytes: job.bytes, options: job.options });
  }
  start();
  return {
    convert(id, bytes, options, onProgress) {
      return new Promise((resolve, reject) => send(id, { type: 'convert', bytes, options, onProgress, resolve, reject }));
    },
    list(id, bytes) {
      return new Promise((resolve, reject) => send(id, { type: 'list', bytes, onProgress() {}, resolve, reject }));
    },
    stop(id) {
      worker.postMessage({ type: 'stop', id });
      // The filter stops at the next order; a worker still busy after that is ended.
      setTimeout(() => { if (pending.has(id)) restart(new Error('the conversion was stopped'), id); }, 3000);
    },
  };
}

function pageBackend() {
  const load = (src) => new Promise((resolve, reject) => {
    const script = document.createElement('script');
    script.src = src;
    script.onload = resolve;
    script.onerror = () => reject(new Error('cannot load ' + src));
    document.head.appendChild(script);
  });
  const ready = load('convert.js').then(() => load('zared.js')).then(() => createZared())
    .then((Module) => window.ZaredConvert.makeConverter(Module));
  const stopAsked = new Set();
  return {
    async convert(id, bytes, options, onProgress) {
      const convert = await ready;
      try {
        return await convert(bytes, Object.assign({}, options, {
          onProgress(percent) { onProgress(percent); return stopAsked.has(id); },
          waitForEvents: () => new Promise((resolve) => setTimeout(resolve, 0)),
        }));
      } finally { stopAsked.delete(id); }
    },
    async list(id, bytes) { return (await ready).listMembers(bytes); },
    stop(id) { stopAsked.add(id); },
  };
}

let backend;
try { backend = workerBackend(); } catch { backend = pageBackend(); }
let nextId = 1;
const convert = (bytes, options, onProgress = () => {}) => backend.convert(nextId++, bytes, options, onProgress);
const listMembers = (bytes) => backend.list(nextId++, bytes);

// ---- the picture's SVG, rebuilt from what is allowed ----

const ALLOWED_ELEMENTS = new Set(['svg', 'title', 'defs', 'clipPath', 'rect', 'path', 'g', 'text', 'pattern', 'image']);
const ALLOWED_ATTRIBUTES = new Set(['width', 'height', 'viewBox', 'x', 'y', 'd', 'fill', 'fill-rule', 'stroke',
  'stroke-width', 'stroke-miterlimit', 'stroke-dasharray', 'transform', 'clip-path', 'font-family', 'font-size',
  'font-weight', 'font-style', 'text-anchor', 'textLength', 'lengthAdjust', 'patternUnits', 'patternTransform',
  'shape-rendering', 'preserveAspectRatio', 'image-rendering', 'id', 'style', 'space']);
const ALLOWED_STYLES = /^(isolation:isolate|mix-blend-mode:(lighten|difference))$/;
const IMAGE_DATA = /^data:image\/png;base64,[A-Za-z0-9+/=]*$/;

// A copy of the document made only of what our SVG player writes, its ids
// given `prefix` so that pictures on one page keep their own; null when the
// text is not an SVG document.
function rebuildSvg(text, prefix) {
  const doc = new DOMParser().parseFromString(text, 'image/svg+xml');
  const root = doc.documentElement;
  if (!root || root.namespaceURI !== SVG_NS || root.localName !== 'svg' ||
      doc.getElementsByTagName('parsererror').length) return null;
  const copy = (source) => {
    const element = document.createElementNS(SVG_NS, source.localName);
    for (const attribute of source.attributes) {
      const name = attribute.localName;
      let value = attribute.value;
      if (name === 'href' && attribute.namespaceURI === XLINK_NS) {
        if (source.localName === 'image' && IMAGE_DATA.test(value)) element.setAttributeNS(XLINK_NS, 'xlink:href', value);
        continue;
      }
      if (!ALLOWED_ATTRIBUTES.has(name) || (attribute.namespaceURI && name !== 'space')) continue;
      if (name === 'style' && !ALLOWED_STYLES.test(value)) continue;
      if (name === 'id') value = prefix + value;
      if (value.includes('url(')) {
        if (!/^url\(#[A-Za-z0-9_-]+\)$/.test(value)) continue;
        value = 'url(#' + prefix + value.slice(5);
      }
      if (name === 'space') element.setAttributeNS('http://www.w3.org/XML/1998/namespace', 'xml:space', value);
      else element.setAttribute(name, value);
    }
    for (const child of source.childNodes) {
      if (child.nodeType === Node.TEXT_NODE) element.appendChild(document.createTextNode(child.data));
      else if (child.nodeType === Node.ELEMENT_NODE && child.namespaceURI === SVG_NS &&
               ALLOWED_ELEMENTS.has(child.localName)) element.appendChild(copy(child));
    }
    return element;
  };
  return copy(root);
}

// ---- options ----

function currentOptions() {
  const look = $('#look').value;
  const pixels = (id) => Math.max(0, Math.min(8192, parseInt($(id).value, 10) || 0));
  return { format: 'svg', page: $('#page').value, transparent: $('#transparent').checked,
    look: look === 'auto' ? undefined : look, width: pixels('#width'), height: pixels('#height') };
}

// ---- pictures ----

const pictures = new Set();
let pictureCount = 0;

function say(text, isError = false) {
  const message = $('#message');
  message.textContent = text;
  message.classList.toggle('error', isError);
}

function addFiles(files) {
  const list = [...files];
  if (!list.length) return;
  for (const file of list) {
    const picture = createCard(file.name);
    file.arrayBuffer().then((buffer) => {
      picture.bytes = new Uint8Array(buffer);
      return showFile(picture);
    }, () => fail(picture, 'cannot read the file'));
  }
  say(list.length === 1 ? 'Converting ' + list[0].name : 'Converting ' + list.length + ' files');
}

// A library (a TSO TRANSMIT file of a partitioned data set) becomes one card
// for each member, titled FILE(MEMBER); a member that is not GDF is listed
// as such. Any other file is one picture.
async function showFile(picture) {
  let listing;
  try {
    listing = await listMembers(picture.bytes);
  } catch (error) {
    fail(picture, error.message);
    return;
  }
  if (!listing.partitioned || !pictures.has(picture)) return show(picture);
  if (!listing.members.length) {
    fail(picture, listing.failure || 'the library holds no members');
    return;
  }
  const at = picture.card;
  for (const member of listing.members) {
    const shown = createCard(`${picture.fileName}(${member.name})`, at);
    shown.member = member.name;
    if (member.gdf) {
      shown.bytes = picture.bytes;
      show(shown);
    } else {
      shown.card.dataset.state = 'skipped';
      $('.status', shown.card).textContent = 'Not a GDF picture: this member of the library is skipped.';
      for (const button of shown.card.querySelectorAll('.downloads [data-format]')) button.disabled = true;
    }
  }
  remove(picture);
  if (listing.failure) say(`${picture.fileName}: ${listing.failure}; the members read before are shown.`, true);
}

function createCard(fileName, before = null) {
  const card = $('#card').content.firstElementChild.cloneNode(true);
  const picture = { fileName, card, prefix: 'p' + (++pictureCount) + '-', svgText: '', run: 0,
    view: { scale: 1, x: 0, y: 0 }, size: { width: 0, height: 0 } };
  $('.file', card).textContent = fileName;
  $('.stop', card).addEventListener('click', () => { if (picture.jobId) backend.stop(picture.jobId); });
  $('.remove', card).addEventListener('click', () => remove(picture));
  for (const button of card.querySelectorAll('.downloads [data-format]'))
    button.addEventListener('click', () => download(picture, button.dataset.format));
  setUpViewer(picture);
  pictures.add(picture);
  $('#pictures').insertBefore(card, before);
  return picture;
}

// A picture taken off the page; its conversion, if one runs, is stopped.
function remove(picture) {
  ++picture.run;
  if (picture.jobId) backend.stop(picture.jobId);
  pictures.delete(picture);
  picture.card.remove();
}

function fail(picture, words) {
  picture.card.dataset.state = 'failed';
  $('.status', picture.card).textContent = words;
}

async function show(picture) {
  const run = ++picture.run;
  if (picture.jobId) backend.stop(picture.jobId);  // a run with older options is not waited for
  const { card } = picture;
  card.dataset.state = 'converting';
  const bar = $('progress', card);
  bar.value = 0;
  $('.status', card).textContent = 'Converting…';
  const started = performance.now();
  const id = nextId;
  picture.jobId = id;
  let report;
  try {
    report = await convert(picture.bytes, Object.assign(currentOptions(), { name: picture.fileName, member: picture.member }),
      (percent) => { bar.value = percent; });
  } catch (error) {
    if (run === picture.run) fail(picture, error.message);
    return;
  } finally {
    if (picture.jobId === id) picture.jobId = 0;
  }
  if (run !== picture.run) return;  // options changed meanwhile: a newer run shows it
  picture.report = report;
  picture.svgText = report.output.length ? new TextDecoder().decode(report.output) : '';
  const svg = picture.svgText ? rebuildSvg(picture.svgText, picture.prefix) : null;
  const stage = $('.stage', card);
  stage.replaceChildren();
  if (svg) {
    stage.appendChild(svg);
    // The picture's pixels are its viewBox; width and height give its physical size.
    const box = (svg.getAttribute('viewBox') || '').trim().split(/[\s,]+/).map(Number);
    picture.size = { width: box[2] || 1, height: box[3] || 1 };
    fit(picture);
  }
  describe(picture, report, performance.now() - started);
}

function describe(picture, report, milliseconds) {
  const { card } = picture;
  // The report is the conversion step's, as gdfconv's --info --json gives it.
  let state = 'done', status = 'Converted in ' + Math.max(1, Math.round(milliseconds)) + ' ms.';
  if (report.stopped) {
    state = 'stopped';
    status = 'Stopped' + (report.pictureBegun && picture.svgText ? '; the picture drawn so far is shown.' : '.');
  } else if (!report.converted || !picture.svgText) {
    state = 'failed';
    status = 'Failed: ' + (report.failure || 'the picture could not be drawn') + '.';
  } else if (report.problems.length) {
    state = 'damaged';
    status = 'Problem: ' + report.problems[0].words + '. The picture drawn so far is shown.';
  }
  card.dataset.state = state;
  $('.status', card).textContent = status;
  const info = $('.info', card);
  info.replaceChildren();
  const row = (term, value) => {
    const dt = document.createElement('dt');
    dt.textContent = term;
    const dd = document.createElement('dd');
    dd.textContent = value;
    info.append(dt, dd);
  };
  const rect = (r) => (r ? r.map((v) => +v.toPrecision(6)).join(' ') : 'none');
  const orders = Object.entries(report.orders);
  row('Picture', report.pictureName && report.pictureName.trim() ? report.pictureName : '(no name)');
  row('Frame', rect(report.frame));
  row('Window', rect(report.window));
  const total = orders.reduce((sum, [, count]) => sum + count, 0);
  row('Orders', total ? `${total}: ` + orders.map(([kind, count]) => `${kind} ${count}`).join(', ') : 'none');
  row('Images', report.images.length ? report.images.map((i) => `${i.width}x${i.height}x${i.bitsPerPixel}`).join(' ') : 'none');
  // What failed is said, never "success" beside a failure.
  row('Result', report.converted ? (report.problems.length ? 'converted with problems' : 'converted')
    : `failed: ${report.failure}` + (report.status !== null && report.status !== 0 ? ` (status ${report.status})` : ''));
  const problems = $('.problems', card);
  problems.replaceChildren();
  for (const p of report.problems) {
    const li = document.createElement('li');
    li.textContent = p.words;
    problems.appendChild(li);
  }
  for (const button of card.querySelectorAll('.downloads [data-format]'))
    button.disabled = button.dataset.format !== 'trace' && !picture.svgText;
  say('');
}

// ---- zoom and pan ----

function apply(picture) {
  const { view } = picture;
  $('.stage', picture.card).style.transform = `translate(${view.x}px, ${view.y}px) scale(${view.scale})`;
  $('.zoom-level', picture.card).textContent = Math.round(view.scale * 100) + ' %';
}

function fit(picture) {
  const viewer = $('.viewer', picture.card);
  const w = viewer.clientWidth || 480, h = viewer.clientHeight || 360;
  const scale = Math.min(w / picture.size.width, h / picture.size.height);
  picture.view = { scale, x: (w - picture.size.width * scale) / 2, y: (h - picture.size.height * scale) / 2 };
  picture.fitted = true;
  apply(picture);
}

function zoomAt(picture, factor, cx, cy) {
  const v = picture.view;
  const scale = Math.min(64, Math.max(1 / 64, v.scale * factor));
  v.x = cx - (cx - v.x) * (scale / v.scale);
  v.y = cy - (cy - v.y) * (scale / v.scale);
  v.scale = scale;
  picture.fitted = false;
  apply(picture);
}

function setUpViewer(picture) {
  const { card } = picture;
  const viewer = $('.viewer', card);
  const centre = () => [viewer.clientWidth / 2, viewer.clientHeight / 2];
  // A picture that fits its viewer keeps fitting it when the page is resized.
  new ResizeObserver(() => { if (picture.fitted) fit(picture); }).observe(viewer);
  viewer.addEventListener('wheel', (event) => {
    event.preventDefault();
    const box = viewer.getBoundingClientRect();
    zoomAt(picture, event.deltaY < 0 ? 1.25 : 0.8, event.clientX - box.left, event.clientY - box.top);
  }, { passive: false });
  let drag = null;
  viewer.addEventListener('pointerdown', (event) => {
    drag = { x: event.clientX, y: event.clientY };
    viewer.setPointerCapture(event.pointerId);
    viewer.classList.add('dragging');
  });
  viewer.addEventListener('pointermove', (event) => {
    if (!drag) return;
    picture.view.x += event.clientX - drag.x;
    picture.view.y += event.clientY - drag.y;
    drag = { x: event.clientX, y: event.clientY };
    picture.fitted = false;
    apply(picture);
  });
  const end = () => { drag = null; viewer.classList.remove('dragging'); };
  viewer.addEventListener('pointerup', end);
  viewer.addEventListener('pointercancel', end);
  viewer.addEventListener('dblclick', () => fit(picture));
  viewer.addEventListener('keydown', (event) => {
    const step = 40, v = picture.view;
    if (event.key.startsWith('Arrow')) picture.fitted = false;
    const keys = {
      ArrowLeft: () => { v.x += step; apply(picture); }, ArrowRight: () => { v.x -= step; apply(picture); },
      ArrowUp: () => { v.y += step; apply(picture); }, ArrowDown: () => { v.y -= step; apply(picture); },
      '+': () => zoomAt(picture, 1.25, ...centre()), '=': () => zoomAt(picture, 1.25, ...centre()),
      '-': () => zoomAt(picture, 0.8, ...centre()), 0: () => fit(picture),
    };
    if (keys[event.key]) { event.preventDefault(); keys[event.key](); }
  });
  $('.zoom-in', card).addEventListener('click', () => zoomAt(picture, 1.25, ...centre()));
  $('.zoom-out', card).addEventListener('click', () => zoomAt(picture, 0.8, ...centre()));
  $('.zoom-fit', card).addEventListener('click', () => fit(picture));
}

// ---- downloads ----

// A member is saved under its own name, as gdfconv's --output-dir does.
function baseName(picture) {
  return picture.member || picture.fileName.replace(/\.gdf$/i, '') || 'picture';
}

function save(blob, name) {
  const url = URL.createObjectURL(blob);
  const a = document.createElement('a');
  a.href = url;
  a.download = name;
  document.body.appendChild(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 10000);
}

// The picture's SVG drawn by the browser into a canvas of its own size.
function rasterise(svgText) {
  return new Promise((resolve, reject) => {
    const url = URL.createObjectURL(new Blob([svgText], { type: 'image/svg+xml' }));
    const image = new Image();
    image.onload = () => {
      const canvas = document.createElement('canvas');
      canvas.width = image.naturalWidth || 1;
      canvas.height = image.naturalHeight || 1;
      canvas.getContext('2d').drawImage(image, 0, 0);
      URL.revokeObjectURL(url);
      resolve(canvas);
    };
    image.onerror = () => { URL.revokeObjectURL(url); reject(new Error('the browser cannot draw the SVG')); };
    image.src = url;
  });
}

async function download(picture, format) {
  try {
    if (format === 'svg') {
      save(new Blob([picture.svgText], { type: 'image/svg+xml' }), baseName(picture) + '.svg');
    } else if (format === 'png') {
      const canvas = await rasterise(picture.svgText);
      const blob = await new Promise((resolve) => canvas.toBlob(resolve, 'image/png'));
      save(blob, baseName(picture) + '.png');
    } else {
      const report = await convert(picture.bytes, Object.assign(currentOptions(), { format, member: picture.member }));
      if (format !== 'trace' && !report.output.length) throw new Error(report.failure || 'the picture could not be drawn');
      save(new Blob([report.output], { type: format === 'trace' ? 'text/plain' : 'image/emf' }),
        baseName(picture) + '.' + format);
    }
  } catch (error) {
    say(`${picture.fileName}: ${error.message}`, true);
  }
}

// ---- the page ----

let redraw = 0;
function optionsChanged() {
  clearTimeout(redraw);
  redraw = setTimeout(() => { for (const picture of pictures) if (picture.bytes) show(picture); }, 150);
}

$('#files').addEventListener('change', (event) => { addFiles(event.target.files); event.target.value = ''; });
for (const id of ['#look', '#page', '#transparent', '#width', '#height']) $(id).addEventListener('change', optionsChanged);
$('#clear').addEventListener('click', () => { for (const picture of [...pictures]) remove(picture); });
const drop = $('#drop');
drop.addEventListener('keydown', (event) => {
  if (event.key === 'Enter' || event.key === ' ') { event.preventDefault(); $('#files').click(); }
});
drop.addEventListener('click', () => $('#files').click());
for (const target of [drop, document.body]) {
  target.addEventListener('dragover', (event) => { event.preventDefault(); drop.classList.add('over'); });
  target.addEventListener('dragleave', () => drop.classList.remove('over'));
  target.addEventListener('drop', (event) => {
    event.preventDefault();
    event.stopPropagation();
    drop.classList.remove('over');
    addFiles(event.dataTransfer.files);
  });
}

// For tests and for hosts that embed the page.
window.zaredViewer = { addFiles, rasterise, pictures };
