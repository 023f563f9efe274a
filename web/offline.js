// The offline page: the shared page (page.js) with the program itself built
// for the browser (zorhelp.js and .wasm), so that no server is needed once
// the page is loaded. The program runs on a thread of its own
// (offline-worker.js); its working folder is in the browser's storage for
// this site (offline-storage.js). The "Dados" panel exports and imports the
// catalogue and restores the shipped data, each on the storage itself.
// All of it once the program's thread is up (offline-boot.js says why).
window.ZorBoot.whenUp(function () {
  'use strict';

  var storage = window.ZorStorage;
  var encoder = new TextEncoder();
  var RUNNING = 'Sem servidor: o programa roda neste aparelho';

  // What the tests and the benchmarks read of the page's state.
  var state = window.zorOffline = {
    exitCode: null, running: false, storage: null, firstFrameAt: null, saving: false,
    saved: function () { return whenSaved(); }
  };

  var boot = window.ZorBoot;

  // The program's module on this thread, for the panel's looks at the
  // storage only: loaded when first needed.
  var factory = null;
  function moduleFactory() {
    if (factory) return factory;
    factory = new Promise(function (resolve, reject) {
      var script = document.createElement('script');
      var text = boot.inlined('zor-program');
      script.src = text === null ? 'zorhelp.js' : URL.createObjectURL(new Blob([text], { type: 'text/javascript' }));
      script.onload = function () { resolve(window.ZorHelpModule); };
      script.onerror = function () { factory = null; reject(new Error('zorhelp.js')); };
      document.head.appendChild(script);
    });
    return factory;
  }

  var page = window.ZorPage.create({ onData: input, onRestart: start });
  var term = page.term;
  var reportEl = document.getElementById('data-report');
  var dataEl = document.getElementById('data');
  var dataToggleEl = document.getElementById('data-toggle');
  var importFileEl = document.getElementById('import-file');

  function line(text) { term.write(text.replace(/\n/g, '\r\n') + '\r\n'); }

  // The run of the program now on the page.
  var worker = null;
  var savedWaiters = [];

  function whenSaved() {
    if (!state.saving) return Promise.resolve();
    return new Promise(function (resolve) { savedWaiters.push(resolve); });
  }
  function setSaving(saving) {
    state.saving = saving;
    if (!saving) savedWaiters.splice(0).forEach(function (resolve) { resolve(); });
  }

  function input(text) {
    if (worker) worker.postMessage({ input: encoder.encode(text) });
  }

  function ended(status, offer) {
    stop();
    page.setStatus(status);
    page.offerRestart(offer);
  }

  // The run ends where it stands: its thread goes, with nothing more of it
  // reaching the page or the storage.
  function stop() {
    if (worker) worker.terminate();
    worker = null;
    state.running = false;
    setSaving(false);
  }

  // Starts a run: the first one, begun as the page loaded (offline-boot.js),
  // or a new one.
  function start() {
    stop();
    state.exitCode = null;
    state.running = true;
    page.hideRestart();
    term.reset();
    page.setStatus(RUNNING);
    var current = null;
    var failed = function (why) {
      if (current === worker) ended('Erro: o programa nao carregou (' + why + ')', 'Iniciar novamente');
    };
    var onMessage = function (event) {
      if (current !== worker) return;
      var m = event.data;
      if (m.write) {
        if (state.firstFrameAt === null) state.firstFrameAt = performance.now();
        term.write(m.write);
      } else if (m.print !== undefined) {
        line(m.print);
      } else if (m.storage !== undefined) {
        state.storage = m.storage ? 'browser' : 'unavailable';
        if (!m.storage) page.setStatus(RUNNING + ' (sem armazenamento: nada sera salvo)');
        term.focus();
      } else if (m.saving !== undefined) {
        setSaving(m.saving);
      } else if (m.exit !== undefined) {
        // The program's last save is stored before its thread goes.
        whenSaved().then(function () {
          if (current !== worker) return;
          state.exitCode = m.exit;
          ended('Encerrado (codigo ' + m.exit + ')', 'Iniciar novamente');
        });
      } else if (m.failed !== undefined) {
        ended('Erro: ' + m.failed, 'Iniciar novamente');
      }
    };
    var first = boot.takeFirst();
    if (first) {
      current = worker = first.worker;
      first.listen(onMessage, failed);
      return;
    }
    current = worker = boot.run();
    current.onmessage = onMessage;
    current.onerror = function (event) { failed(event.message); };
  }

  // The storage on its own, for the panel's actions: a module on this
  // thread that runs no program, its /work read in; `act` works on it, and
  // what it changed is saved when `save` says so.
  function withStorage(act, save) {
    return Promise.all([boot.compile(), moduleFactory(), whenSaved()]).then(function (got) {
      return new Promise(function (resolve, reject) {
        got[1](storage.options(got[0], { noInitialRun: true, print: function () {},
                                                       printErr: function () {} }, function (module) {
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
        })).catch(reject);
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
      var name = storage.found(module.FS, storage.WORK, storage.CATALOGUE);
      return name ? module.FS.readFile(storage.WORK + '/' + name) : null;
    }, false).then(function (bytes) {
      if (!bytes) {
        report('Nao ha ZOR.dat no armazenamento deste navegador.');
        return;
      }
      var link = document.createElement('a');
      link.href = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
      link.download = storage.CATALOGUE;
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
        var name = file.name.replace(/[^A-Za-z0-9._-]/g, '_') || storage.CATALOGUE;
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
        var FS = module.FS, work = storage.WORK;
        var target = storage.found(FS, work, storage.CATALOGUE) || storage.CATALOGUE;
        FS.writeFile(work + '/.' + target + '.import', bytes);
        FS.rename(work + '/.' + target + '.import', work + '/' + target);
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
    withStorage(function (module) { storage.restore(module.FS); }, true).then(function () {
      report('Dados de fabrica restaurados; o programa comeca de novo.');
      start();
    }).catch(function (e) {
      report('Restaurar falhou: ' + e);
      start();
    });
  });

  // After the first visit the service worker serves the page with no
  // network; a page opened from a file has none.
  if ('serviceWorker' in navigator && location.protocol !== 'file:') {
    navigator.serviceWorker.register('sw.js').catch(function () { /* the page works without it */ });
  }

  start();
});
