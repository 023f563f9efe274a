// The offline page in a real Chromium, served by zorweb at /offline/ under
// its own policy: every picture of docs/screens reached by its keys and
// compared cell by cell, text and colours; the page reloaded with the
// network cut; a save of the catalogue that survives a reload, with import
// and export; a damaged stored catalogue and the restore of the shipped
// data; the password setting beside the page; the single-file page from
// file://; and the phone's size with its key bar.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { cpSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import {
  DEVICES, LIMITS, actions, expectFit, expectPicture, launchOrWhy, paths, picture, readScreen, refusedByPolicy,
  rotate, screenList, sessionTour, startServer, waitFor, waitForPicture, waitForWholePicture, watchPolicy,
} from './harness.mjs';

const RECORD = 264;
const [PHONE, DESKTOP] = DEVICES;

let browser = null;
let unavailable = null;
let scratch = null;
const servers = [];
let sites = 0;

// A copy of the site, its settings as given, served by a zorweb of its own.
async function serveSite(config = null) {
  const site = join(scratch, `site-${sites++}`);
  cpSync(paths.site, site, { recursive: true });
  if (config !== null) writeFileSync(join(site, 'config.js'), `self.ZOR_CONFIG = ${JSON.stringify(config)};\n`);
  const server = await startServer(['--offline', site]);
  servers.push(server);
  return `${server.url}offline/`;
}

let base = null;

before(async () => {
  ({ browser, unavailable } = await launchOrWhy());
  if (unavailable) return;
  scratch = mkdtempSync(join(tmpdir(), 'zor-offline-'));
  mkdirSync(paths.output, { recursive: true });
  base = await serveSite();
});

after(async () => {
  await browser?.close();
  for (const server of servers) {
    const status = await server.stop();
    assert.deepEqual(status, { code: 0, signal: null }, `zorweb's end after SIGTERM; its log:\n${server.log()}`);
  }
  if (scratch) rmSync(scratch, { recursive: true, force: true });
});

// A page of its own (and storage of its own) on a device, its script errors
// and what its Content-Security-Policy refused collected; closed after `body`.
async function withPage(device, url, body) {
  const context = await browser.newContext({ ...device.context, acceptDownloads: true });
  context.setDefaultTimeout(LIMITS.screen);
  await watchPolicy(context);
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  try {
    await page.goto(url);
    await waitFor(() => page.evaluate(() => window.zorTerminal !== undefined), 'window.zorTerminal');
    await body(page, context);
    assert.deepEqual(errors, [], 'no script error on the page');
    assert.deepEqual(await refusedByPolicy(page), [], 'nothing refused by the page\'s Content-Security-Policy');
  } finally {
    await context.close();
  }
}

// The keys of a screens.list script, as a technician's keyboard sends them
// to the page's terminal.
const KEYS = {
  Enter: 'Enter', Esc: 'Escape', Backspace: 'Backspace', Tab: 'Tab', Space: ' ', Up: 'ArrowUp', Down: 'ArrowDown',
  Left: 'ArrowLeft', Right: 'ArrowRight', Home: 'Home', End: 'End', PgUp: 'PageUp', PgDn: 'PageDown',
  Insert: 'Insert', Delete: 'Delete',
};
for (let n = 1; n <= 12; ++n) KEYS[`F${n}`] = `F${n}`;

async function playScript(page, script) {
  await page.evaluate(() => window.zorTerminal.focus());
  for (const m of script.matchAll(/\{([^}]*)\}|([^{]+)/g)) {
    if (m[2] !== undefined) {
      await page.keyboard.type(m[2]);
      continue;
    }
    const click = m[1].match(/^Click (\d+) (\d+)$/);
    if (click) {
      await actions(page, DESKTOP).cell(Number(click[1]) - 1, Number(click[2]) - 1);
      continue;
    }
    assert.ok(KEYS[m[1]], `a key the test knows: {${m[1]}}`);
    await page.keyboard.press(KEYS[m[1]]);
  }
}

const status = (page) => page.locator('#status').innerText();

// Paced screens (the about screen types for 13 seconds) get longer.
const PICTURE_LIMIT = 40_000;

test('every picture of docs/screens, reached by its keys in the page', { timeout: 600_000 }, async (t) => {
  if (unavailable) return t.skip(unavailable);
  const entries = screenList();
  assert.ok(entries.length >= 20, 'the screen list is read');
  // Four pages at a time, each a new run of the program; each of the four
  // from a zorweb of its own, as zorweb keeps one address to 16 connections
  // (and a page takes up to six).
  const failures = [];
  const queue = [...entries];
  const bases = await Promise.all([0, 1, 2, 3].map(() => serveSite()));
  await Promise.all(bases.map(async (url) => {
    for (let entry = queue.shift(); entry; entry = queue.shift()) {
      const { name, script } = entry;
      try {
        await withPage(DESKTOP, url, async (page) => {
          await playScript(page, script);
          await waitForWholePicture(page, picture(name), PICTURE_LIMIT);
        });
      } catch (e) {
        failures.push(`${name} (${script}): ${e.message}`);
      }
    }
  }));
  assert.deepEqual(failures, []);
});

test('with the network cut, the page reloads and reaches the main menu', { timeout: 120_000 }, async (t) => {
  if (unavailable) return t.skip(unavailable);
  await withPage(DESKTOP, base, async (page, context) => {
    assert.match(await status(page), /Sem servidor/);
    // The service worker has the site in a cache named by the release.
    await waitFor(() => page.evaluate(() => navigator.serviceWorker.controller !== null), 'the service worker');
    const caches = await page.evaluate(() => caches.keys());
    assert.equal(caches.length, 1, `one cache: ${caches}`);
    assert.match(caches[0], /^zorhelp-offline-3\.0-[0-9a-f]{12}$/);
    const manifest = await page.evaluate(() => fetch('manifest.webmanifest').then((r) => r.json()));
    assert.equal(manifest.start_url, './');
    assert.equal(manifest.display, 'standalone');

    await context.setOffline(true);
    assert.equal(await page.evaluate(() => fetch('/').then(() => 'reached', () => 'cut')), 'cut',
      'the network is cut');
    await page.reload();
    await waitForPicture(page, picture('title'));
    await playScript(page, '5908{Enter}');
    await expectPicture(page, DESKTOP, 'main-menu');
  });
});

// The storage's catalogue as the page exports it.
async function exported(page) {
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#export')]);
  assert.equal(download.suggestedFilename(), 'ZOR.dat');
  return readFileSync(await download.path());
}

async function openDataPanel(page) {
  if (await page.locator('#data').isHidden()) await page.click('#data-toggle');
}

test('a save of the catalogue survives a reload; import and export', { timeout: 120_000 }, async (t) => {
  if (unavailable) return t.skip(unavailable);
  const shipped = readFileSync(join(paths.data, 'ZOR.dat'));
  assert.equal(shipped.length % RECORD, 0);
  // The shipped records backwards: a clean catalogue, out of code order.
  const records = [];
  for (let at = 0; at < shipped.length; at += RECORD) records.push(shipped.subarray(at, at + RECORD));
  const backwards = Buffer.concat(records.reverse());
  const backwardsFile = join(scratch, 'ZOR.dat');
  writeFileSync(backwardsFile, backwards);
  // A damaged one: a record cut short.
  const truncatedFile = join(scratch, 'cortado.dat');
  writeFileSync(truncatedFile, shipped.subarray(0, shipped.length - 100));

  await withPage(DESKTOP, base, async (page) => {
    await openDataPanel(page);
    assert.deepEqual(await exported(page), shipped, 'the shipped catalogue at first');

    await page.setInputFiles('#import-file', truncatedFile);
    await waitFor(async () => /recusado/.test(await page.locator('#data-report').innerText()), 'the refusal');
    const refusal = await page.locator('#data-report').innerText();
    assert.match(refusal, /cortado\.dat: ends in an incomplete record of 164 bytes/, refusal);
    assert.deepEqual(await exported(page), shipped, 'nothing replaced by a damaged catalogue');

    await page.setInputFiles('#import-file', backwardsFile);
    await waitFor(async () => /importado/.test(await page.locator('#data-report').innerText()), 'the import');
    assert.match(await page.locator('#data-report').innerText(), /81 procedures in 10 groups, 0 problems/);
    assert.deepEqual(await exported(page), backwards, 'the import replaced the catalogue');

    // The program began again on it; leaving the O&M menu saves it in
    // code order.
    await waitForPicture(page, picture('title'));
    await playScript(page, '5908{Enter}o');
    await waitForPicture(page, picture('om-menu'));
    await playScript(page, '{Esc}');
    await waitForPicture(page, picture('main-menu'));
    await page.evaluate(() => window.zorOffline.saved());

    await page.reload();
    await waitForPicture(page, picture('title'));
    await openDataPanel(page);
    assert.deepEqual(await exported(page), shipped, 'the save, in code order, after the reload');
  });
});

// Writes a file into the storage's working folder as a broken browser or
// disk might leave it, through a module of the page's own program.
async function damageStorage(page, name, bytes) {
  await page.addScriptTag({ url: 'zorhelp.js' });
  await page.evaluate(async ({ file, data }) => {
    const module = await window.ZorHelpModule({ noInitialRun: true, print() {}, printErr() {} });
    const FS = module.FS;
    FS.mkdir('/work');
    FS.mount(FS.filesystems.IDBFS, {}, '/work');
    await new Promise((resolve, reject) => FS.syncfs(true, (e) => (e ? reject(e) : resolve())));
    FS.writeFile(`/work/${file}`, Uint8Array.from(data));
    await new Promise((resolve, reject) => FS.syncfs(false, (e) => (e ? reject(e) : resolve())));
  }, { file: name, data: [...bytes] });
}

// The native program's report on a data folder holding only these files,
// run on a pseudo-terminal of `script`.
function nativeReport(files) {
  const dir = mkdtempSync(join(scratch, 'native-'));
  for (const [name, bytes] of Object.entries(files)) writeFileSync(join(dir, name), bytes);
  const run = spawnSync('script', ['-qec', paths.zorhelp, '/dev/null'],
    { cwd: dir, env: { ...process.env, TERM: 'xterm-256color' }, encoding: 'utf8', timeout: 10_000 });
  const m = run.stdout.match(/Runtime error \d+ at [^.\r\n]+\./);
  assert.ok(m, `the native program's report: ${JSON.stringify(run.stdout.slice(-200))}`);
  return { report: m[0], code: run.status };
}

test('a damaged stored catalogue ends the program as a damaged file does; the shipped data restored',
  { timeout: 120_000 }, async (t) => {
    if (unavailable) return t.skip(unavailable);
    const shipped = readFileSync(join(paths.data, 'ZOR.dat'));
    const truncated = shipped.subarray(0, shipped.length - 100);
    const native = nativeReport({ 'ZOR.dat': truncated });
    assert.equal(native.code, 100);

    await withPage(DESKTOP, base, async (page) => {
      await waitForPicture(page, picture('title'));
      await damageStorage(page, 'ZOR.dat', truncated);
      await page.reload();
      await waitFor(async () => /Encerrado \(codigo 100\)/.test(await status(page)), 'the end with error 100');
      const shown = (await readScreen(page)).text.join('\n');
      assert.ok(shown.includes(native.report), `the page shows "${native.report}":\n${shown}`);

      // The restore asks first; declined, nothing changes.
      await openDataPanel(page);
      page.once('dialog', (dialog) => dialog.dismiss());
      await page.click('#restore');
      await page.reload();
      await waitFor(async () => /Encerrado \(codigo 100\)/.test(await status(page)), 'still error 100');

      await openDataPanel(page);
      let asked = '';
      page.once('dialog', (dialog) => {
        asked = dialog.message();
        dialog.accept();
      });
      await page.click('#restore');
      await waitFor(async () => /restaurados/.test(await page.locator('#data-report').innerText()), 'the restore');
      assert.match(asked, /Restaurar os dados de fabrica/);
      await waitForPicture(page, picture('title'));
      await playScript(page, '5908{Enter}');
      await expectPicture(page, DESKTOP, 'main-menu');
      assert.deepEqual(await exported(page), shipped);
    });
  });

function hash(options) {
  const made = spawnSync(paths.zortool, ['hash-password', ...options], { input: 'Troca-1\n', encoding: 'utf8' });
  assert.equal(made.status, 0, made.stderr);
  return made.stdout.trim();
}

test('the password setting beside the page: SHA-512 crypt taken, yescrypt refused by name',
  { timeout: 120_000 }, async (t) => {
    if (unavailable) return t.skip(unavailable);
    const sha512 = await serveSite({ passwordHash: hash(['--sha512']) });
    await withPage(DESKTOP, sha512, async (page) => {
      await waitForPicture(page, picture('title'));
      await playScript(page, 'Troca-1{Enter}');
      await expectPicture(page, DESKTOP, 'main-menu');
    });
    const yescrypt = await serveSite({ passwordHash: hash([]) });
    await withPage(DESKTOP, yescrypt, async (page) => {
      await waitFor(async () => /Encerrado \(codigo 1\)/.test(await status(page)), 'the refusal');
      const shown = (await readScreen(page)).text.join(' ');
      assert.match(shown, /ZORHELP_PASSWORD_HASH is a yescrypt hash, which this build cannot check/, shown);
    });
  });

test('the single-file page works from file://', { timeout: 120_000 }, async (t) => {
  if (unavailable) return t.skip(unavailable);
  const file = join(scratch, 'zorhelp-offline.html');
  cpSync(join(paths.site, 'zorhelp-offline.html'), file);
  const context = await browser.newContext({ ...DESKTOP.context, acceptDownloads: true });
  const page = await context.newPage();
  const requests = [];
  page.on('request', (request) => requests.push(request.url()));
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  try {
    await page.goto(`file://${file}`);
    await waitForPicture(page, picture('title'));
    assert.match(await status(page), /Sem servidor/);
    await playScript(page, '5908{Enter}');
    await expectPicture(page, DESKTOP, 'main-menu');
    assert.equal(await page.evaluate(() => window.zorOffline.storage), 'browser', 'the browser keeps its storage');
    await openDataPanel(page);
    assert.deepEqual(await exported(page), readFileSync(join(paths.data, 'ZOR.dat')));
    const elsewhere = requests.filter((url) => !/^(file|data|blob):/.test(url));
    assert.deepEqual(elsewhere, [], 'nothing is fetched from anywhere');
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test(`the phone (${PHONE.context.viewport.width}x${PHONE.context.viewport.height}, touch) with its key bar`,
  { timeout: 120_000 }, async (t) => {
    if (unavailable) return t.skip(unavailable);
    await withPage(PHONE, base, (page) => sessionTour(page, PHONE, {
      running: /Sem servidor/,
      // Turned and back, and with the data panel open, the screen stays whole.
      atPanels: async () => {
        await rotate(page, PHONE, 'procedure-panels');
        await page.tap('#data-toggle');
        await expectFit(page, 'phone with the data panel');
      },
    }));
  });
