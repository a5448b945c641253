// The JavaScript side of the WebAssembly module: one call that converts the
// bytes of a GDF file (or of one member of a library, options.member) into
// SVG, EMF or the trace, with the conversion's report (the JSON of gdfconv's
// --info --json), and convert.listMembers(bytes), what a library holds. Loaded by the page's worker
// (importScripts) and by tools/gdfconv.mjs (require); it touches no page.
(function (root) {
  'use strict';

  const FORMATS = { svg: 0, emf: 1, trace: 2 };
  const NAMED_COLOURS = {
    white: '#ffffff', black: '#000000', gray: '#808080', grey: '#808080', red: '#ff0000',
    green: '#008000', blue: '#0000ff', yellow: '#ffff00', cyan: '#00ffff', magenta: '#ff00ff',
    navy: '#000080', silver: '#c0c0c0',
  };

  // '#rrggbb', '#rgb' or one of gdfconv's colour names, as 0xRRGGBB; null otherwise.
  function parseColour(text) {
    let t = String(text).trim().toLowerCase();
    if (Object.prototype.hasOwnProperty.call(NAMED_COLOURS, t)) t = NAMED_COLOURS[t];
    if (/^#[0-9a-f]{3}$/.test(t)) t = '#' + t[1] + t[1] + t[2] + t[2] + t[3] + t[3];
    if (!/^#[0-9a-f]{6}$/.test(t)) return null;
    return parseInt(t.slice(1), 16);
  }

  // Conversions run one at a time: the module has one stack to wait on.
  function makeConverter(Module) {
    let queue = Promise.resolve();
    async function convertNow(bytes, options) {
      const format = FORMATS[options.format || 'svg'];
      if (format === undefined) throw new Error('unknown format ' + options.format);
      const page = options.page === undefined ? 0xffffff : parseColour(options.page);
      if (page === null) throw new Error('expected a colour name or #rrggbb, not ' + options.page);
      let flags = options.transparent ? 1 : 0;
      if (options.look === 'paper' || options.look === 'screen') flags |= 2 | (options.look === 'screen' ? 4 : 0);
      if (options.info) flags |= 8;  // a description alone, as gdfconv's --info
      const input = Module._malloc(Math.max(1, bytes.length));
      if (!input) throw new Error('out of memory');
      Module.HEAPU8.set(bytes, input);
      Module.zwProgress = (percent) => (options.onProgress ? !!options.onProgress(percent) : false);
      Module.zwYield = options.waitForEvents;
      Module.zwLastYield = undefined;
      let result = 0;
      try {
        result = await Module.ccall('zw_convert', 'number',
          ['number', 'number', 'number', 'number', 'number', 'number', 'number', 'string', 'string'],
          [input, bytes.length, format, options.width | 0, options.height | 0, page, flags, options.name || '',
            options.member || ''],
          { async: true });
        if (!result) throw new Error('out of memory');
        const json = Module.UTF8ToString(Module._zw_report(result));
        const report = JSON.parse(json);
        // The report as gdfconv's --info prints it, text and JSON.
        Object.defineProperty(report, 'json', { value: json });
        Object.defineProperty(report, 'text', { value: Module.UTF8ToString(Module._zw_report_text(result)) });
        const at = Module._zw_output(result), size = Module._zw_output_size(result);
        report.output = Module.HEAPU8.slice(at, at + size);
        return report;
      } finally {
        if (result) Module._zw_free(result);
        Module._free(input);
        Module.zwProgress = Module.zwYield = undefined;
      }
    }
    // { container, partitioned, description, members: [{ name, aliases, gdf }], failure }
    function listNow(bytes) {
      const input = Module._malloc(Math.max(1, bytes.length));
      if (!input) throw new Error('out of memory');
      try {
        Module.HEAPU8.set(bytes, input);
        const json = Module.UTF8ToString(Module._zw_list_members(input, bytes.length));
        if (!json) throw new Error('out of memory');
        return JSON.parse(json);
      } finally {
        Module._free(input);
      }
    }
    const queued = (work) => {
      const run = queue.then(work);
      queue = run.catch(() => {});
      return run;
    };
    const convert = (bytes, options = {}) => queued(() => convertNow(bytes, options));
    convert.listMembers = (bytes) => queued(() => listNow(bytes));
    return convert;
  }

  // The format of an output named `name` ('-': standard output) by the rule
  // of every front end, `given` the format asked for by name: { format } or
  // { refusal } in the words of gdfconv.
  function outputFormat(Module, name, given) {
    const answer = Module.ccall('zw_output_format', 'string', ['string', 'string'], [name, given || '']);
    return answer.startsWith('!') ? { refusal: answer.slice(1) } : { format: answer };
  }
  // Whether a name after the input is the output, by the rule of every front end.
  const namesAnOutput = (Module, name) => Module.ccall('zw_names_an_output', 'number', ['string'], [name]) !== 0;

  // The JSON report of an input that could not be read, `failure` saying why.
  const unreadReport = (Module, name, failure) =>
    Module.ccall('zw_unread_report', 'string', ['string', 'string'], [name, failure]);

  const api = { makeConverter, unreadReport, namesAnOutput, outputFormat, parseColour, FORMATS };
  if (typeof module === 'object' && module.exports) module.exports = api;
  else root.ZaredConvert = api;
})(typeof self !== 'undefined' ? self : this);
