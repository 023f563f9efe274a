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
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import {
  LIMITS, colourDifferences, launchChromium, layout, paths, pixelDifferences, readScreen, startServer,
  textDifferences, waitFor, waitForPicture,
} from './harness.mjs';
import { COLS, ROWS, loadPicture } from './picture.mjs';

const picture = (name) => loadPicture(paths.screens, name);

describe("the program's pictures", () => {
  // The reader of the tests must find in every SVG the glyph of each cell
  // of the text picture, drawn as a letter or a shape, and its colours, or
  // no comparison below means anything.
  test('each SVG agrees with its .txt, cell by cell', () => {
    const names = readFileSync(join(paths.screens, 'screens.list'), 'utf8').split('\n')
      .filter((line) => line.trim() !== '' && !line.startsWith('#')).map((line) => line.split(/\s+/)[0]);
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

const DEVICES = [
  { name: 'phone', touch: true, context: { viewport: { width: 390, height: 844 }, isMobile: true, hasTouch: true } },
  { name: 'desktop', touch: false, context: { viewport: { width: 1280, height: 800 } } },
];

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

// A device's ways of acting on the page.
function actions(page, device) {
  const press = (selector) => (device.touch ? page.tap(selector) : page.click(selector));
  return {
    // A key of the key bar.
    key: (name) => press(`#keys button[data-key="${name}"]`),
    // Letters and digits: on the phone through its own keyboard (the
    // page's input, raised by #keyboard), on the desktop typed into the
    // terminal.
    async type(text) {
      if (device.touch) {
        const raised = await page.evaluate(() => {
          const a = document.activeElement;
          return a !== null && a !== document.body && !a.closest('#screen') &&
            ['INPUT', 'TEXTAREA'].includes(a.tagName);
        });
        if (!raised) await press('#keyboard');
      } else {
        await page.click('#screen');
      }
      await page.keyboard.type(text);
    },
    // A tap (a click on the desktop) on a cell, 0-based.
    async cell(x, y) {
      const l = await layout(page);
      const px = l.screen.left + (x + 0.5) * l.screen.width / l.cols;
      const py = l.screen.top + (y + 0.5) * l.screen.height / l.rows;
      if (device.touch) await page.touchscreen.tap(px, py);
      else await page.mouse.click(px, py);
    },
  };
}

// The screen shows the picture: text, the colours the terminal holds, the
// colours drawn; a screenshot is kept.
async function expectPicture(page, device, name) {
  const p = picture(name);
  const screen = await waitForPicture(page, p);
  const colours = colourDifferences(screen, p);
  assert.deepEqual(colours.slice(0, 8), [], `${device.name}, ${name}: ${colours.length} cells in other colours`);
  const drawn = await pixelDifferences(page, p);
  assert.ok(drawn.sampled > 100, `${name}: too few plain cells to sample`);
  assert.deepEqual(drawn.differences.slice(0, 8), [],
    `${device.name}, ${name}: ${drawn.differences.length} of ${drawn.sampled} sampled cells drawn in other colours`);
  await page.screenshot({ path: join(paths.output, `${device.name}-${name}.png`) });
  return p;
}

// Where the first cell of a text is in a picture, 0-based.
function cellOf(p, text) {
  const y = p.text.findIndex((row) => row.includes(text));
  assert.ok(y >= 0, `"${text}" is not on ${p.name}`);
  return [[...p.text[y].slice(0, p.text[y].indexOf(text))].length, y];
}

// 80x25, never reflowed, the whole screen inside the viewport, centred
// across it, using most of the room; the key bar, when shown, beside it.
async function expectFit(page, label) {
  // The layout once it has settled: the same on two readings in a row.
  let last = '';
  const l = await waitFor(async () => {
    const now = await layout(page);
    const same = JSON.stringify(now) === last;
    last = JSON.stringify(now);
    return same ? now : null;
  }, `${label}: the layout to settle`);
  const detail = `${label}: ${JSON.stringify(l)}`;
  assert.equal(l.cols, COLS, detail);
  assert.equal(l.rows, ROWS, detail);
  assert.ok(l.screen.left >= -0.5 && l.screen.top >= -0.5, detail);
  assert.ok(l.scroll.width <= l.viewport.width && l.scroll.height <= l.viewport.height, `nothing to scroll: ${detail}`);
  assert.ok(Math.abs(l.screen.left - (l.viewport.width - l.screen.right)) <= 2, `centred: ${detail}`);
  let roomHeight = l.viewport.height;
  if (l.keys !== null) {
    assert.ok(l.keys.left >= -0.5 && l.keys.right <= l.viewport.width + 0.5 && l.keys.bottom <= l.viewport.height + 0.5,
      `the key bar inside the viewport: ${detail}`);
    const overlap = Math.min(l.keys.bottom, l.screen.bottom) - Math.max(l.keys.top, l.screen.top) > 0.5 &&
      Math.min(l.keys.right, l.screen.right) - Math.max(l.keys.left, l.screen.left) > 0.5;
    assert.ok(!overlap, `the key bar covers no cell: ${detail}`);
    if (l.keys.top >= l.screen.bottom - 0.5) roomHeight -= l.keys.bottom - l.keys.top;
  }
  assert.ok(Math.max(l.screen.width / l.viewport.width, l.screen.height / roomHeight) >= 0.75,
    `the screen uses the room it has: ${detail}`);
}

async function rotate(page, device, name) {
  const { width, height } = device.context.viewport;
  for (const [w, h, orientation] of [[height, width, 'turned'], [width, height, 'upright']]) {
    await page.setViewportSize({ width: w, height: h });
    await expectFit(page, `${device.name} ${orientation} (${w}x${h})`);
    await page.screenshot({ path: join(paths.output, `${device.name}-${name}-${orientation}.png`) });
    const screen = await readScreen(page);
    assert.deepEqual(textDifferences(screen, picture(name)), [], `${device.name} ${orientation}: the screen kept`);
  }
}

const statusText = (page) => page.locator('#status').innerText();

// What the page's Content-Security-Policy refused, as the page saw it.
async function watchPolicy(context) {
  await context.addInitScript(() => {
    window.zorRefusedByPolicy = [];
    document.addEventListener('securitypolicyviolation',
      (e) => window.zorRefusedByPolicy.push(`${e.violatedDirective} ${e.blockedURI}`));
  });
}
const refusedByPolicy = (page) => page.evaluate(() => window.zorRefusedByPolicy);

// The browser's own zoom, as a pinch gives it; what it reaches (the page's
// viewport may forbid any).
async function zoom(page, scale) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Emulation.setPageScaleFactor', { pageScaleFactor: scale });
  await cdp.detach();
  return waitFor(async () => {
    const now = await page.evaluate(() => window.visualViewport.scale);
    return Math.abs(now - scale) < 0.01 ? now : null;
  }, `the page zoomed to ${scale}`, 3000).catch(() => page.evaluate(() => window.visualViewport.scale));
}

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
        const act = actions(page, device);
        const response = await page.goto(server.url);
        assert.equal(await page.title(), 'ZOR HELP');
        await waitFor(() => page.evaluate(() => window.zorTerminal !== undefined), 'window.zorTerminal');
        await expectPicture(page, device, 'title');
        assert.match(await statusText(page), /Conectado/);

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
        // On the phone, zoomed in as a reader does: the browser may zoom,
        // and the tap still lands on the cell under it.
        if (device.touch) assert.equal(await zoom(page, 2.5), 2.5, 'the page lets the browser zoom');
        const [x, y] = cellOf(mainMenu, 'Operacao e Manutencao');
        await act.cell(x + 2, y);
        await waitForPicture(page, picture('om-menu'));
        if (device.touch) await zoom(page, 1);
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
