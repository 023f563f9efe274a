// The offline page's storage, on both of its threads: the program's
// working folder /work in the browser's storage for this site (IndexedDB,
// through the module's file system), the shipped data built into the
// program at /shipped, and the catalogue's name as the program finds it.
(function (scope) {
  'use strict';

  var WORK = '/work';
  var SHIPPED = '/shipped';

  function lower(name) { return name.toLowerCase(); }

  // The name a file of the folder goes by, as the program finds it: the
  // spelling given if it is there, else the first in byte order.
  function found(FS, folder, name) {
    var names = FS.readdir(folder).filter(function (n) { return lower(n) === lower(name); }).sort();
    if (names.indexOf(name) >= 0) return name;
    return names.length ? names[0] : null;
  }

  function shippedNames(FS) {
    return FS.readdir(SHIPPED).filter(function (name) { return name !== '.' && name !== '..'; });
  }

  // The shipped files the working folder lacks, under any letter case, as
  // zortool init copies them; the files there stay as they are.
  function fill(FS) {
    shippedNames(FS).forEach(function (name) {
      if (!found(FS, WORK, name)) FS.writeFile(WORK + '/' + name, FS.readFile(SHIPPED + '/' + name));
    });
  }

  // The shipped files in place of those of the working folder, under any
  // letter case.
  function restore(FS) {
    shippedNames(FS).forEach(function (name) {
      FS.readdir(WORK).forEach(function (n) { if (lower(n) === lower(name)) FS.unlink(WORK + '/' + n); });
      FS.writeFile(WORK + '/' + name, FS.readFile(SHIPPED + '/' + name));
    });
  }

  // Module options for an instance of the program's module made from the
  // compiled `wasm`: /work mounted from the storage and read in, filled
  // where a shipped file is missing, the current folder; then `ready(module,
  // stored)` runs before the module starts (`stored`: the storage could be
  // read).
  function options(wasm, extra, ready) {
    extra.instantiateWasm = function (imports, receive) {
      WebAssembly.instantiate(wasm, imports).then(function (made) { receive(made); });
      return {};
    };
    extra.preRun = [function (module) {
      var FS = module.FS;
      FS.mkdir(WORK);
      FS.mount(FS.filesystems.IDBFS, {}, WORK);
      module.addRunDependency('zor-storage');
      FS.syncfs(true, function (error) {
        fill(FS);
        FS.chdir(WORK);
        ready(module, !error);
        module.removeRunDependency('zor-storage');
      });
    }];
    return extra;
  }

  // Calls `changed()` after each rename into the working folder (a save of
  // the catalogue: a new file renamed over the old one) and each removal
  // from it (a stale temporary file).
  function watch(module, changed) {
    var FS = module.FS, rename = FS.rename, unlink = FS.unlink;
    var absolute = function (path) { return path.charAt(0) === '/' ? path : FS.cwd().replace(/\/$/, '') + '/' + path; };
    var inWork = function (path) { return absolute(path).indexOf(WORK + '/') === 0; };
    FS.rename = function (from, to) {
      rename.call(FS, from, to);
      if (inWork(to)) changed();
    };
    FS.unlink = function (path) {
      unlink.call(FS, path);
      if (inWork(path)) changed();
    };
  }

  // Saves the working folder to the storage one at a time; `idle(saving)`
  // hears when the first starts and the last has ended.
  function saver(module, idle) {
    var saving = false, again = false;
    function save() {
      if (saving) {
        again = true;
        return;
      }
      saving = true;
      idle(true);
      module.FS.syncfs(false, function () {
        saving = false;
        if (again) {
          again = false;
          save();
          return;
        }
        idle(false);
      });
    }
    return save;
  }

  scope.ZorStorage = {
    WORK: WORK, SHIPPED: SHIPPED, CATALOGUE: 'ZOR.dat',
    found: found, fill: fill, restore: restore, options: options, watch: watch, saver: saver
  };
})(self);
