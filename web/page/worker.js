// Converts in the background so that a large file never freezes the page.
// Messages in: {type:'convert', id, bytes, options}, {type:'list', id, bytes}, {type:'stop', id}.
// Messages out: {type:'ready'}, {type:'progress', id, percent},
// {type:'done', id, report} (report.output: the output's bytes; for a list,
// report is the library's members), {type:'error', id, message, fatal}.
'use strict';
importScripts('convert.js', 'zared.js');

const stopAsked = new Set();
const ready = createZared().then((Module) => {
  postMessage({ type: 'ready' });
  return self.ZaredConvert.makeConverter(Module);
});
// Lets the stop message of the page come in while a conversion runs.
const waitForEvents = () => new Promise((resolve) => setTimeout(resolve, 0));

self.onmessage = async (event) => {
  const message = event.data;
  if (message.type === 'stop') {
    stopAsked.add(message.id);
    return;
  }
  if (message.type !== 'convert' && message.type !== 'list') return;
  const { id } = message;
  try {
    const convert = await ready;
    if (message.type === 'list') {
      postMessage({ type: 'done', id, report: await convert.listMembers(message.bytes) });
      return;
    }
    let lastPercent = -1;
    const report = await convert(message.bytes, Object.assign({}, message.options, {
      onProgress(percent) {
        if (percent !== lastPercent) {
          lastPercent = percent;
          postMessage({ type: 'progress', id, percent });
        }
        return stopAsked.has(id);
      },
      waitForEvents,
    }));
    postMessage({ type: 'done', id, report }, [report.output.buffer]);
  } catch (error) {
    // A module that ran out of memory is spent: the page starts another worker.
    const fatal = error instanceof WebAssembly.RuntimeError;
    postMessage({ type: 'error', id, fatal, message: fatal ? 'out of memory, or the converter failed' : String(error && error.message || error) });
  } finally {
    stopAsked.delete(id);
  }
};
