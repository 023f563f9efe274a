// zorweb's page in a real Chromium at a phone's and at a desktop's size: the
// page fetched compressed, itself and one script beside its icon, and the
// stream compressed; the log-in through the page's key bar and keyboard, a
// tap on a menu item (on the phone zoomed in), a procedure sheet and its
// reference panels behind F1 on the key bar, the end of the program and a
// new start; every screen compared cell by cell, text and colours, with the
// program's own picture of it (docs/screens/), the layout checked to keep
// 80x25 inside the viewport in both orientations, and nothing the page does
// refused by its Content-Security-Policy. Then the page telling to wait
// after too many wrong passwords.
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync } from 'node:fs';
import { after, before, describe, test } from 'node:test';

import {
  DEVICES, LIMITS, launchOrWhy, paths, picture, readScreen, refusedByPolicy, rotate, screenList, sessionTour,
  startServer, waitFor, waitForPicture, watchPolicy,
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

const statusText = (page) => page.locator('#status').innerText();

let browser = null;
let unavailable = null;
let server = null;

before(async () => {
  ({ browser, unavailable } = await launchOrWhy());
  if (unavailable) return;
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

for (const device of DEVICES) {
  test(`a session on a ${device.name} (${device.context.viewport.width}x${device.context.viewport.height})`,
    { timeout: 120_000 }, async (t) => {
      if (unavailable) return t.skip(unavailable);
      const context = await browser.newContext(device.context);
      context.setDefaultTimeout(LIMITS.screen);
      await watchPolicy(context);
      const page = await context.newPage();
      const errors = [];
      page.on('pageerror', (e) => errors.push(e.message));
      // What the page fetched, and the WebSocket's handshake as Chromium saw it.
      const fetched = [];
      page.on('response', (r) => fetched.push(r));
      const handshakes = [];
      const cdp = await context.newCDPSession(page);
      await cdp.send('Network.enable');
      cdp.on('Network.webSocketHandshakeResponseReceived', (e) => handshakes.push(e.response.headers));
      try {
        const response = await page.goto(server.url);
        await waitFor(() => page.evaluate(() => window.zorTerminal !== undefined), 'window.zorTerminal');

        // The page came compressed in a coding Chromium asked for, with its
        // stylesheet written in and its scripts in one; the stream is
        // compressed, so every screen below is one Chromium decoded.
        const accepted = ((await response.request().allHeaders())['accept-encoding'] ?? '').split(',')
          .map((coding) => coding.trim().split(';')[0]);
        const coding = response.headers()['content-encoding'];
        assert.ok(coding !== undefined && accepted.includes(coding),
          `the page in ${coding}, Chromium accepting ${accepted.join(', ')}`);
        const loads = fetched.filter((r) => ['script', 'stylesheet'].includes(r.request().resourceType()))
          .map((r) => new URL(r.url()).pathname);
        assert.deepEqual(loads, ['/zorweb.js'], 'the scripts and stylesheets the page fetched');
        const extension = (headers) => Object.entries(headers ?? {})
          .find(([name]) => name.toLowerCase() === 'sec-websocket-extensions')?.[1] ?? '';
        await waitFor(() => handshakes.length > 0, 'the WebSocket handshake');
        assert.match(extension(handshakes[0]), /^permessage-deflate/, 'the extension agreed');

        await sessionTour(page, device, {
          running: /Conectado/,
          atPanels: () => rotate(page, device, 'procedure-panels'),
        });
        assert.deepEqual(errors, [], 'no script error on the page');
        assert.deepEqual(await refusedByPolicy(page), [], 'nothing refused by the Content-Security-Policy');
      } finally {
        await context.close();
      }
    });
}

// Past ten wrong passwords within a minute, the server starts no session for
// a while: the page says how long to wait and offers to reconnect.
test('the page tells to wait after too many wrong passwords', { timeout: 120_000 }, async (t) => {
  if (unavailable) return t.skip(unavailable);
  const guarded = await startServer(['--sessions-per-minute', '100', '--sessions-per-address', '100']);
  const context = await browser.newContext(DEVICES[1].context);
  context.setDefaultTimeout(LIMITS.screen);
  try {
    await Promise.all(Array.from({ length: 10 }, async () => {
      const page = await context.newPage();
      await page.goto(guarded.url);
      await waitForPicture(page, picture('title'));
      await page.click('#screen');
      await page.keyboard.type('0000\n');
      await waitFor(async () => (await readScreen(page)).text.some((row) => row.includes('Senha Incorreta')),
        'the refusal');
    }));
    const late = await context.newPage();
    await late.goto(guarded.url);
    await waitFor(async () => /Muitas senhas incorretas: aguarde [0-9]+ s/.test(await statusText(late)),
      'the page telling to wait');
    assert.equal(await late.locator('#restart').innerText(), 'Reconectar');
    assert.ok(await late.locator('#restart').isVisible());
  } finally {
    await context.close();
    await guarded.stop();
  }
});
