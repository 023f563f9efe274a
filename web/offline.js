// The offline page: the shared page (page.js) with the program itself built
// for the browser (zorhelp.js and .wasm), so that no server is needed once
// the page is loaded. The program's working folder is /work in the browser's
// storage for this site (IndexedDB); the shipped data is built into the
// program at /shipped and fills /work where a file is missing. The "Dados"
// panel exports and imports the catalogue and restores the shipped data.
(function () {
  'use strict';

  var WORK = '/work';
  var SHIPPED = '/shipped';
  var CATALOGUE = 'ZOR.dat';
  var config = window.ZOR_CONFIG || {};
  var encoder = new TextEncoder();

  var page = window.ZorPage.create({ onData: input, onRestart: start });
  var term = page.term;
  var reportEl = document.getElementById('data-report');
  var dataEl = document.getElementById('data');
  var dataToggleEl = document.getElementById('data-toggle');
  var importFileEl = document.getElementById('import-file');

  var RUNNING = 'Sem servidor: o programa roda neste aparelho';

  // What the tests and the benchmarks read of the page's state.
  var state = window.zorOffline = {
    exitCode: null, running: false, storage: null, firstFrameAt: null, saving: 0,
    saved: function () { return whenSaved(); }
  };

  // The program's module, compiled once for every run of the program and
  // every look at the storage: from the .wasm beside the page, or from the
  // copy inlined in the single-file page.
  var compiled = null;
  function wasmBytes() {
    var text = atob(window.ZOR_WASM_BASE64);
    var bytes = new Uint8Array(text.length);
    for (var i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
    return bytes;
  }
  function compiledModule() {
    if (compiled) return compiled;
    if (window.ZOR_WASM_BASE64) {
      compiled = WebAssembly.compile(wasmBytes());
    } else {
      var response = fetch('zorhelp.wasm', { credentials: 'same-origin' });
      compiled = (WebAssembly.compileStreaming ? WebAssembly.compileStreaming(response) : Promise.reject())
        .catch(function () {
          return fetch('zorhelp.wasm').then(function (r) { return r.arrayBuffer(); }).then(WebAssembly.compile);
        });
    }
    return compiled;
  }

  // A new instance of the program's module with `options`; the file system
  // has /work mounted from the browser's storage and read in when `ready`
  // runs, which gets the module.
  function instance(options, ready) {
    options.instantiateWasm = function (imports, receive) {
      compiledModule().then(function (module) { return WebAssembly.instantiate(module, imports); })
        .then(function (made) { receive(made); })
        .catch(function (e) { failed('o programa nao carregou: ' + e); });
      return {};
    };
    options.preRun = [function (module) {
      var FS = module.FS;
      FS.mkdir(WORK);
      FS.mount(FS.filesystems.IDBFS, {}, WORK);
      module.addRunDependency('zor-storage');
      FS.syncfs(true, function (error) {
        state.storage = error ? 'unavailable' : 'browser';
        fillWorkingFolder(FS);
        FS.chdir(WORK);
        ready(module);
        module.removeRunDependency('zor-storage');
      });
    }];
    return window.ZorHelpModule(options);
  }

  function lower(name) { return name.toLowerCase(); }

  // The name a file of the folder goes by, as the program finds it: the
  // spelling given if it is there, else the first in byte order.
  function found(FS, folder, name) {
    var names = FS.readdir(folder).filter(function (n) { return lower(n) === lower(name); }).sort();
    if (names.indexOf(name) >= 0) return name;
    return names.length ? names[0] : null;
  }

  // The shipped files the working folder lacks, under any letter case, as
  // zortool init copies them; the files there stay as they are.
  function fillWorkingFolder(FS) {
    FS.readdir(SHIPPED).forEach(function (name) {
      if (name === '.' || name === '..' || found(FS, WORK, name)) return;
      FS.writeFile(WORK + '/' + name, FS.readFile(SHIPPED + '/' + name));
    });
  }

  // Saves of the working folder go to the browser's storage one at a time;
  // `whenSaved` resolves once none is waiting.
  var pendingSave = null, savedWaiters = [];
  function persist(module) {
    if (state.saving) {
      pendingSave = module;
      return;
    }
    state.saving = 1;
    module.FS.syncfs(false, function () {
      state.saving = 0;
      var next = pendingSave;
      pendingSave = null;
      if (next) {
        persist(next);
        return;
      }
      savedWaiters.splice(0).forEach(function (resolve) { resolve(); });
    });
  }
  function whenSaved() {
    if (!state.saving) return Promise.resolve();
    return new Promise(function (resolve) { savedWaiters.push(resolve); });
  }
  // The program's saves of the catalogue (a new file renamed over the old
  // one) and its removals of stale temporary files go to the storage at
  // once, while the run is the page's.
  function persistOnChange(module, current) {
    var changed = function (path) {
      if (current.alive && path.indexOf(WORK + '/') === 0) persist(module);
    };
    var FS = module.FS, rename = FS.rename, unlink = FS.unlink;
    var absolute = function (path) { return path.charAt(0) === '/' ? path : FS.cwd().replace(/\/$/, '') + '/' + path; };
    FS.rename = function (from, to) {
      rename.call(FS, from, to);
      changed(absolute(to));
    };
    FS.unlink = function (path) {
      unlink.call(FS, path);
      changed(absolute(path));
    };
  }

  // The run of the program now on the page; a new one on each start.
  var run = null;

  function input(text) {
    if (!run || !run.alive) return;
    run.queue.push(encoder.encode(text));
    if (run.waiter) run.waiter();
  }

  // What the browser device asks of the page (device/browser_page.js).
  function pageFor(current) {
    return {
      write: function (bytes) {
        if (!current.alive) return;
        if (state.firstFrameAt === null) state.firstFrameAt = performance.now();
        term.write(bytes);
      },
      now: function () { return performance.now(); },
      take: function (capacity) {
        if (!current.queue.length) return null;
        var total = 0, parts = [];
        while (current.queue.length && total < capacity) {
          var part = current.queue[0];
          if (total + part.length > capacity) {
            parts.push(part.subarray(0, capacity - total));
            current.queue[0] = part.subarray(capacity - total);
            total = capacity;
            break;
          }
          parts.push(current.queue.shift());
          total += part.length;
        }
        var out = new Uint8Array(total), at = 0;
        parts.forEach(function (p) { out.set(p, at); at += p.length; });
        return out;
      },
      wait: function (timeoutMs, done) {
        var timer = null;
        current.waiter = function () {
          current.waiter = null;
          if (timer !== null) clearTimeout(timer);
          if (current.alive) done();
        };
        if (timeoutMs >= 0) timer = setTimeout(current.waiter, timeoutMs);
      }
    };
  }

  function failed(why) {
    state.running = false;
    page.setStatus('Erro: ' + why);
    page.offerRestart('Iniciar novamente');
  }

  // The run on the page ends where it stands: nothing of it reaches the
  // page or the storage any more.
  function stop() {
    if (run) run.alive = false;
    state.running = false;
  }

  function start() {
    stop();
    var current = run = { alive: true, queue: [], waiter: null, module: null };
    state.exitCode = null;
    state.running = true;
    page.hideRestart();
    term.reset();
    page.setStatus(RUNNING);
    var line = function (text) { if (current.alive) term.write(text.replace(/\n/g, '\r\n') + '\r\n'); };
    instance({ noInitialRun: true, zorPage: pageFor(current), print: line, printErr: line }, function (module) {
      if (config.passwordHash) module.ENV.ZORHELP_PASSWORD_HASH = config.passwordHash;
      if (state.storage !== 'browser') page.setStatus(RUNNING + ' (sem armazenamento: nada sera salvo)');
      current.module = module;
      persistOnChange(module, current);
      term.focus();
    }).then(function (module) {
      // main, run so that its waits suspend it: the promise ends with it.
      return module.ccall('main', 'number', ['number', 'number'], [0, 0], { async: true });
    }).then(function (code) {
      if (!current.alive) return;
      current.alive = false;
      state.running = false;
      state.exitCode = code;
      page.setStatus('Encerrado (codigo ' + code + ')');
      page.offerRestart('Iniciar novamente');
    }).catch(function (e) { if (current.alive) failed(String(e)); });
  }

  // The storage on its own, for the panel's actions: a module that runs no
  // program, its /work read in; `act` works on it, and what it changed is
  // saved when `save` says so.
  function withStorage(act, save) {
    return whenSaved().then(function () {
      return new Promise(function (resolve, reject) {
        instance({ noInitialRun: true, zorPage: null, print: function () {}, printErr: function () {} },
          function (module) {
            try {
              var result = act(module);
              if (!save) {
                resolve(result);
                return;
              }
              module.FS.syncfs(false, function (error) {
                if (error) reject(error); else resolve(result);
              });
            } catch (e) {
              reject(e);
            }
          }).catch(reject);
      });
    });
  }

  function report(text) { reportEl.textContent = text; }

  page.button(dataToggleEl, function () {
    dataEl.hidden = !dataEl.hidden;
    dataToggleEl.setAttribute('aria-expanded', dataEl.hidden ? 'false' : 'true');
    page.fitSoon();
  });

  page.button(document.getElementById('export'), function () {
    withStorage(function (module) {
      var name = found(module.FS, WORK, CATALOGUE);
      return name ? module.FS.readFile(WORK + '/' + name) : null;
    }, false).then(function (bytes) {
      if (!bytes) {
        report('Nao ha ZOR.dat no armazenamento deste navegador.');
        return;
      }
      var link = document.createElement('a');
      link.href = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
      link.download = CATALOGUE;
      document.body.appendChild(link);
      link.click();
      document.body.removeChild(link);
      setTimeout(function () { URL.revokeObjectURL(link.href); }, 60000);
      report('ZOR.dat exportado (' + bytes.length + ' bytes).');
    }).catch(function (e) { report('Exportar falhou: ' + e); });
  });

  page.button(document.getElementById('import'), function () { importFileEl.click(); });
  importFileEl.addEventListener('change', function () {
    var file = importFileEl.files && importFileEl.files[0];
    importFileEl.value = '';
    if (!file) return;
    var bytes = null;
    file.arrayBuffer().then(function (buffer) {
      bytes = new Uint8Array(buffer);
      // Checked as zortool check checks it, under its own name, before
      // anything is replaced.
      return withStorage(function (module) {
        var name = file.name.replace(/[^A-Za-z0-9._-]/g, '_') || CATALOGUE;
        module.FS.mkdir('/import');
        module.FS.writeFile('/import/' + name, bytes);
        var out = module._malloc(4);
        var status = module.ccall('zor_check_catalogue', 'number', ['string', 'number'], ['/import/' + name, out]);
        var text = module.UTF8ToString(module.getValue(out, 'i32'));
        module._free(out);
        return { clean: status === 0, text: text };
      }, false);
    }).then(function (check) {
      if (!check.clean) {
        report('Catalogo recusado; nada foi substituido.\n' + check.text);
        return;
      }
      // It replaces the catalogue whole, under the spelling in use, while
      // no program runs on the storage.
      stop();
      return withStorage(function (module) {
        var FS = module.FS;
        var target = found(FS, WORK, CATALOGUE) || CATALOGUE;
        FS.writeFile(WORK + '/.' + target + '.import', bytes);
        FS.rename(WORK + '/.' + target + '.import', WORK + '/' + target);
      }, true).then(function () {
        report('Catalogo importado; o programa comeca de novo.\n' + check.text);
        start();
      });
    }).catch(function (e) {
      report('Importar falhou: ' + e);
      if (!state.running) start();
    });
  });

  page.button(document.getElementById('restore'), function () {
    if (!window.confirm('Restaurar os dados de fabrica? O catalogo salvo neste navegador sera substituido ' +
                        'pelo que veio com o programa.')) return;
    stop();
    withStorage(function (module) {
      var FS = module.FS;
      FS.readdir(SHIPPED).forEach(function (name) {
        if (name === '.' || name === '..') return;
        FS.readdir(WORK).forEach(function (n) { if (lower(n) === lower(name)) FS.unlink(WORK + '/' + n); });
        FS.writeFile(WORK + '/' + name, FS.readFile(SHIPPED + '/' + name));
      });
    }, true).then(function () {
      report('Dados de fabrica restaurados; o programa comeca de novo.');
      start();
    }).catch(function (e) {
      report('Restaurar falhou: ' + e);
      start();
    });
  });

  // Saved once more as the page goes away.
  window.addEventListener('pagehide', function () { if (run && run.alive && run.module) persist(run.module); });

  // After the first visit the service worker serves the page with no
  // network; a page opened from a file has none.
  if ('serviceWorker' in navigator && location.protocol !== 'file:') {
    navigator.serviceWorker.register('sw.js').catch(function () { /* the page works without it */ });
  }

  start();
})();
