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
  // page, which starts the run itself (compiling the program there, so that
  // nothing on the page's thread holds its start up); or in the single-file
  // page the scripts it is made of, inlined there, told the program's bytes
  // and the page's settings, inlined too.
  function run() {
    var own = inlined('zor-worker');
    if (own === null) return new Worker('offline-worker.js');
    var parts = [inlined('zor-program'), inlined('zor-storage'), own];
    var worker = new Worker(URL.createObjectURL(new Blob(parts, { type: 'text/javascript' })));
    var bytes = wasmBytes();
    worker.postMessage({ start: true, wasmBytes: bytes, passwordHash: (window.ZOR_CONFIG || {}).passwordHash || '' },
      [bytes.buffer]);
    return worker;
  }

  // The first run, its messages kept until the page takes them.
  var kept = [];
  var failure = null;
  var first = run();

  // The page sets itself up (its terminal: tens of milliseconds of this
  // thread) once the first run's thread is up, which takes turns of this
  // thread to start: kept busy, it would hold the program's start, and its
  // paced opening, back by as much. The thread says so first thing; a
  // thread that fails, or says nothing within UP_LIMIT, holds nothing back.
  var UP_LIMIT = 100;
  var waiting = [];
  function up() {
    if (waiting === null) return;
    var ready = waiting;
    waiting = null;
    ready.forEach(function (f) { setTimeout(f, 0); });
  }
  setTimeout(up, UP_LIMIT);
  first.onmessage = function (event) {
    if (event.data.up) up();
    else kept.push(event);
  };
  first.onerror = function (event) {
    failure = event.message;
    up();
  };

  window.ZorBoot = {
    // Runs `f` once the first run's thread is up.
    whenUp: function (f) {
      if (waiting === null) setTimeout(f, 0);
      else waiting.push(f);
    },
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
