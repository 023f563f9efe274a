// zorweb's page in a real Chromium at a phone's and at a desktop's size: the
// log-in through the page's key bar and keyboard, a tap on a menu item, a
// procedure sheet and its reference panels behind F1 on the key bar, the
// end of the program and a new start; every screen compared cell by cell, text and colours,
// with the program's own picture of it (docs/screens/), and the layout
// checked to keep 80x25 inside the viewport in both orientations.
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync } from 'node:fs';
import { after, before, describe, test } from 'node:test';

import {
  DEVICES, LIMITS, actions, cellOf, expectFit, expectPicture, launchChromium, paths, picture, rotate, screenList,
  startServer, waitFor, waitForPicture,
} from './harness.mjs';

describe("the program's pictures", () => {
  // The reader of the tests must find in every SVG the glyph of each cell
  // of the text picture, drawn as a letter or a shape, and its colours, or
  // no comparison below means anything.
  test('each SVG agrees with its .txt, cell by cell', () => {
    const names = screenList().map((entry) => entry.name);
    assert.ok(names.includes('main-menu') && names.includes('procedure-panels'));
    for (const name of names) {
      const cells = picture(name).cells.flat();
      assert.ok(cells.every((c) => c.ch === ' ' || c.fg !== null), `${name}: a glyph without a colour`);
      assert.ok(cells.every((c) => c.ch === '█' || c.bg !== null), `${name}: a cell without a background`);
    }
  });
});

// Debian 12's Node.js is 18 (18.19 and later): every package the lockfile pins must allow
// it, as a driver release for Node.js 20 would not run there.
const DEBIAN_NODE = [18, 19, 0];

// Whether a version (three numbers) is in an engines range of the forms npm
// packages use: alternatives joined by ||, each of comparators (>=, >, <=,
// <, =, ^, ~ or a bare version, its missing parts 0).
function inRange(version, range) {
  const compare = (a, b) => a[0] - b[0] || a[1] - b[1] || a[2] - b[2];
  const parse = (text) => {
    const parts = text.replace(/^v/, '').split('.').map((p) => (/^\d+$/.test(p) ? Number(p) : null));
    const given = parts.findIndex((p) => p === null);
    const length = given < 0 ? parts.length : given;
    return { numbers: [0, 1, 2].map((i) => (i < length ? parts[i] : 0)), length };
  };
  const holds = (comparator) => {
    const [, op, text] = comparator.match(/^(>=|<=|>|<|=|\^|~)?\s*(.+)$/);
    const { numbers: v, length } = parse(text);
    const c = compare(version, v);
    const next = (index) => [...v.slice(0, index), v[index] + 1, 0, 0].slice(0, 3);
    switch (op) {
      case '>=': return c >= 0;
      case '>': return c > 0;
      case '<=': return c <= 0;
      case '<': return c < 0;
      case '^': return c >= 0 && compare(version, next(v[0] > 0 || length < 2 ? 0 : 1)) < 0;
      case '~': return c >= 0 && compare(version, next(length < 2 ? 0 : 1)) < 0;
      default: return length >= 3 ? c === 0 : c >= 0 && compare(version, next(length - 1)) < 0;
    }
  };
  return range.split('||').some((alternative) =>
    alternative.trim().split(/\s+/).filter((c) => c !== '').every(holds));
}

describe("the driver's Node.js", () => {
  test('the range reader reads the ranges packages give', () => {
    const cases = [
      ['>=18', true], ['>=20', false], ['>=18.20.0', false], ['>=14.17.0', true], ['>16 <19', true],
      ['^18.0.0', true], ['^20 || ^18', true], ['^20.11', false], ['~18.19.1', false], ['18', true],
      ['18.x', true], ['20', false], ['<18', false], ['>=12 <18', false],
    ];
    for (const [range, allows] of cases) assert.equal(inRange(DEBIAN_NODE, range), allows, range);
  });
  test("every package of the lockfile runs on Debian 12's Node.js", () => {
    const lock = JSON.parse(readFileSync(new URL('./package-lock.json', import.meta.url), 'utf8'));
    const pinned = Object.entries(lock.packages).filter(([name]) => name !== '');
    assert.ok(pinned.length > 0, 'the lockfile pins nothing');
    for (const [name, entry] of pinned) {
      const range = entry.engines?.node;
      if (range) assert.ok(inRange(DEBIAN_NODE, range), `${name} ${entry.version} wants Node.js ${range}`);
    }
  });
});

let browser = null;
let unavailable = null;
let server = null;

before(async () => {
  try {
    browser = await launchChromium();
  } catch (e) {
    unavailable = `chromium cannot start: ${e.message.split('\n')[0]}`;
    return;
  }
  server = await startServer();
  mkdirSync(paths.output, { recursive: true });
});

after(async () => {
  await browser?.close();
  if (server) {
    const status = await server.stop();
    assert.deepEqual(status, { code: 0, signal: null }, `zorweb's end after SIGTERM; its log:\n${server.log()}`);
  }
});

const statusText = (page) => page.locator('#status').innerText();

for (const device of DEVICES) {
  test(`a session on a ${device.name} (${device.context.viewport.width}x${device.context.viewport.height})`,
    { timeout: 120_000 }, async (t) => {
      if (unavailable) return t.skip(unavailable);
      const context = await browser.newContext(device.context);
      context.setDefaultTimeout(LIMITS.screen);
      const page = await context.newPage();
      const errors = [];
      page.on('pageerror', (e) => errors.push(e.message));
      try {
        const act = actions(page, device);
        await page.goto(server.url);
        assert.equal(await page.title(), 'ZOR HELP');
        await waitFor(() => page.evaluate(() => window.zorTerminal !== undefined), 'window.zorTerminal');
        await expectPicture(page, device, 'title');
        assert.match(await statusText(page), /Conectado/);

        // The key bar: shown on a touch device, behind the toggle elsewhere.
        const keysShown = () => page.locator('#keys').isVisible();
        if (!device.touch) {
          assert.equal(await keysShown(), false, 'the key bar starts hidden on a desktop');
          await page.click('#keybar-toggle');
        }
        assert.equal(await keysShown(), true, 'the key bar is shown');
        await expectFit(page, `${device.name} upright`);

        await act.type('5908');
        await act.key('Enter');
        const mainMenu = await expectPicture(page, device, 'main-menu');

        // A tap on a menu item chooses it: the program asks the terminal for
        // mouse reports, which xterm.js then sends in SGR form.
        assert.notEqual(await page.evaluate(() => window.zorTerminal.modes.mouseTrackingMode), 'none',
          'the program asks for mouse reports');
        const [x, y] = cellOf(mainMenu, 'Operacao e Manutencao');
        await act.cell(x + 2, y);
        await expectPicture(page, device, 'om-menu');

        await act.type('c4060');
        await act.key('Enter');
        await expectPicture(page, device, 'procedure-sheet');

        await act.key('F1');
        for (let i = 0; i < 5; ++i) await act.key('Enter');
        await expectPicture(page, device, 'procedure-panels');
        await rotate(page, device, 'procedure-panels');

        // Back through the sheet and the O&M menu, then "Fim" confirmed.
        await act.key('Enter');
        await act.key('Enter');
        await act.key('Escape');
        await expectPicture(page, device, 'main-menu');
        await act.type('fs');
        await waitFor(() => page.locator('#restart').isVisible(), 'the "start again" button');
        assert.match(await statusText(page), /Encerrado \(codigo 0\)/);
        // "Start again": a new session from the title screen.
        await (device.touch ? page.tap('#restart') : page.click('#restart'));
        await waitForPicture(page, picture('title'));
        await waitFor(async () => /Conectado/.test(await statusText(page)), 'the status of the new session');
        assert.deepEqual(errors, [], 'no script error on the page');
      } finally {
        await context.close();
      }
    });
}
