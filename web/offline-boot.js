// The offline page's start, from its head: the program's first run begins
// on its own thread (offline-worker.js), which compiles it, while the rest
// of the page loads and sets its terminal up; what the run sends meanwhile
// waits for the page (offline.js) to take it.
(function () {
  'use strict';

  // A script the single-file page inlines as text, or nothing.
  function inlined(id) {
    var script = document.getElementById(id);
    return script ? script.textContent : null;
  }

  // The program's module as the thread compiles it: the .wasm beside the
  // page, or the copy inlined in the single-file page.
  function wasmBytes() {
    var text = atob(window.ZOR_WASM_BASE64);
    var bytes = new Uint8Array(text.length);
    for (var i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
    return bytes;
  }
  function wasmSource() {
    return window.ZOR_WASM_BASE64 ? { wasmBytes: wasmBytes() } : { wasmUrl: 'zorhelp.wasm' };
  }

  // The module compiled on this thread, for the page's looks at the storage.
  var compiled = null;
  function compile() {
    if (!compiled) {
      var source = wasmSource();
      compiled = source.wasmBytes ? WebAssembly.compile(source.wasmBytes)
        : fetch(source.wasmUrl, { credentials: 'same-origin' }).then(function (r) { return r.arrayBuffer(); })
          .then(WebAssembly.compile);
    }
    return compiled;
  }

  // A run of the program on a thread of its own: the worker file beside the
  // page, or in the single-file page the scripts it is made of, inlined
  // there. The thread compiles the program itself, so that nothing on the
  // page's thread holds its start up.
  function run() {
    var own = inlined('zor-worker');
    var worker;
    if (own === null) {
      worker = new Worker('offline-worker.js');
    } else {
      var parts = [inlined('zor-program'), inlined('zor-storage'), own];
      worker = new Worker(URL.createObjectURL(new Blob(parts, { type: 'text/javascript' })));
    }
    var start = wasmSource();
    start.start = true;
    // The single-file page has its settings inlined; beside the page the
    // thread reads config.js itself.
    if (window.ZOR_CONFIG) start.passwordHash = window.ZOR_CONFIG.passwordHash || '';
    worker.postMessage(start, start.wasmBytes ? [start.wasmBytes.buffer] : []);
    return worker;
  }

  // The first run, its messages kept until the page takes them.
  var kept = [];
  var failure = null;
  var first = run();
  first.onmessage = function (event) { kept.push(event); };
  first.onerror = function (event) { failure = event.message; };

  window.ZorBoot = {
    compile: compile,
    inlined: inlined,
    run: run,
    // The first run, once: its worker, and `listen(onMessage, onFailure)`,
    // which hands it over with the messages kept (or the reason it failed).
    takeFirst: function () {
      var worker = first;
      first = null;
      if (!worker) return null;
      return {
        worker: worker,
        listen: function (onMessage, onFailure) {
          worker.onmessage = onMessage;
          worker.onerror = function (event) { onFailure(event.message); };
          kept.splice(0).forEach(onMessage);
          if (failure !== null) onFailure(failure);
        }
      };
    }
  };
})();
