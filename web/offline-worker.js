// The program's own thread on the offline page: the program runs here, so
// that the page drawing a frame never holds up the program's pace. Its
// device's page (device/browser_page.js) is this thread's end of the
// messages with the page: the frames go to the page's terminal, the keys and
// clicks come back.
//
//   from the page  {start, wasmBytes, passwordHash} (the single-file page),
//                  {input: bytes}
//   to the page    {up: true} (first thing), {write: bytes}, {print: text},
//                  {storage: bool}, {saving: bool}, {exit: code}, {failed: text}
'use strict';

postMessage({ up: true });

// The program compiled from the .wasm beside the page, or from its bytes.
function compile(source) {
  if (source.wasmBytes) return WebAssembly.compile(source.wasmBytes);
  var response = fetch(source.wasmUrl, { credentials: 'same-origin' });
  return (WebAssembly.compileStreaming ? WebAssembly.compileStreaming(response) : Promise.reject())
    .catch(function () {
      return fetch(source.wasmUrl).then(function (r) { return r.arrayBuffer(); }).then(WebAssembly.compile);
    });
}


var queue = [];
var waiter = null;

// What the browser device asks of the page.
var page = {
  write: function (bytes) { postMessage({ write: bytes }, [bytes.buffer]); },
  now: function () { return performance.now(); },
  take: function (capacity) {
    if (!queue.length) return null;
    var total = 0, parts = [];
    while (queue.length && total < capacity) {
      var part = queue[0];
      if (total + part.length > capacity) {
        parts.push(part.subarray(0, capacity - total));
        queue[0] = part.subarray(capacity - total);
        total = capacity;
        break;
      }
      parts.push(queue.shift());
      total += part.length;
    }
    var out = new Uint8Array(total), at = 0;
    parts.forEach(function (p) { out.set(p, at); at += p.length; });
    return out;
  },
  wait: function (timeoutMs, done) {
    var timer = null;
    waiter = function () {
      waiter = null;
      if (timer !== null) clearTimeout(timer);
      done();
    };
    if (timeoutMs >= 0) timer = setTimeout(waiter, timeoutMs);
  }
};

function line(text) { postMessage({ print: text }); }

function start(compiled, passwordHash) {
  compiled.then(function (wasm) { run(wasm, passwordHash); })
    .catch(function (e) { postMessage({ failed: String(e) }); });
}

function run(wasm, passwordHash) {
  var storage = self.ZorStorage;
  self.ZorHelpModule(storage.options(wasm, {
    noInitialRun: true, zorPage: page, print: line, printErr: line
  }, function (module, stored) {
    if (passwordHash) module.ENV.ZORHELP_PASSWORD_HASH = passwordHash;
    storage.watch(module, storage.saver(module, function (saving) { postMessage({ saving: saving }); }));
    postMessage({ storage: stored });
  })).then(function (module) {
    // main, run so that its waits suspend it: the promise ends with it.
    return module.ccall('main', 'number', ['number', 'number'], [0, 0], { async: true });
  }).then(function (code) {
    postMessage({ exit: code });
  }).catch(function (e) {
    postMessage({ failed: String(e) });
  });
}

self.onmessage = function (event) {
  var message = event.data;
  if (message.start) {
    start(compile(message), message.passwordHash);
  } else if (message.input) {
    queue.push(message.input);
    if (waiter) waiter();
  }
};

// Beside the page the program's files are known, so the run starts as this
// thread does, its compiling begun before its scripts and the page's
// settings (config.js) are read: a word from the page would come only once
// the page's own thread is free, which setting the page up keeps busy. The
// single-file page sends the program's bytes and its settings.
if (typeof self.ZorHelpModule === 'undefined') {
  var compiled = compile({ wasmUrl: 'zorhelp.wasm' });
  importScripts('zorhelp.js', 'offline-storage.js', 'config.js');
  start(compiled, (self.ZOR_CONFIG || {}).passwordHash || '');
}
