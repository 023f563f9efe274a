// What the browser tests stand on: zorweb started on a scratch copy of the
// build's data folder on a free loopback port, Debian's Chromium driven
// through playwright-core, and readers of the page's terminal.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { accessSync, constants, cpSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { delimiter, dirname, join, resolve } from 'node:path';

import { COLS, ROWS, VGA, loadPicture } from './picture.mjs';

function required(name) {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set (the test is run by ctest, which sets it)`);
  return value;
}

export const paths = {
  get zorweb() { return required('ZOR_ZORWEB'); },
  // The offline site (make site) and the native tools beside zorweb.
  get site() { return required('ZOR_SITE_DIR'); },
  get zortool() { return join(dirname(required('ZOR_ZORWEB')), 'zortool'); },
  get zorhelp() { return join(dirname(required('ZOR_ZORWEB')), 'zorhelp'); },
  get data() { return required('ZOR_BUILD_DATA_DIR'); },
  get screens() { return required('ZOR_SCREENS_DIR'); },
  // playwright-core, installed by npm ci in the build folder.
  get modules() { return required('ZOR_BROWSER_MODULES'); },
  // Where the screenshots go.
  get output() { return required('ZOR_BROWSER_OUTPUT'); },
};

// Every wait of these tests is bounded by one of these, in milliseconds.
export const LIMITS = { serverStart: 10_000, serverStop: 15_000, screen: 10_000, launch: 30_000 };

function executable(path) {
  try {
    accessSync(path, constants.X_OK);
    return true;
  } catch {
    return false;
  }
}

// $CHROMIUM, else chromium on the PATH; null when there is neither.
export function findChromium() {
  if (process.env.CHROMIUM) {
    if (executable(process.env.CHROMIUM)) return process.env.CHROMIUM;
    throw new Error(`$CHROMIUM (${process.env.CHROMIUM}) is not an executable`);
  }
  for (const dir of (process.env.PATH ?? '').split(delimiter)) {
    const candidate = join(dir, 'chromium');
    if (dir && executable(candidate)) return candidate;
  }
  return null;
}

const LAUNCH_ARGS = [
  '--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync',
];

// Starts Chromium headless with a new, empty profile of its own (playwright
// makes one in a temporary folder for each launch and removes it on close).
// Throws with the reason when it cannot start.
export async function launchChromium() {
  const executablePath = findChromium();
  if (executablePath === null) throw new Error('no chromium on the PATH and $CHROMIUM not set');
  const require = createRequire(resolve(paths.modules, 'playwright-core', 'package.json'));
  const { chromium } = require('playwright-core');
  return chromium.launch({ executablePath, headless: true, args: LAUNCH_ARGS, timeout: LIMITS.launch });
}

// Chromium started, or why it cannot start: the words the suite's skip is
// recognised by (ctest's SKIP_REGULAR_EXPRESSION).
export async function launchOrWhy() {
  try {
    return { browser: await launchChromium(), unavailable: null };
  } catch (e) {
    return { browser: null, unavailable: `chromium cannot start: ${e.message.split('\n')[0]}` };
  }
}

function withTimeout(promise, ms, what) {
  let timer;
  return Promise.race([
    promise,
    new Promise((_, reject) => { timer = setTimeout(() => reject(new Error(`${what}: no answer in ${ms} ms`)), ms); }),
  ]).finally(() => clearTimeout(timer));
}

// zorweb on 127.0.0.1 and a port of the system's choosing, working on a
// scratch copy of build/data, with the factory password (no hash setting).
export async function startServer(extraArgs = []) {
  const scratch = mkdtempSync(join(tmpdir(), 'zorweb-browser-'));
  const data = join(scratch, 'data');
  cpSync(paths.data, data, { recursive: true });
  const env = { ...process.env };
  delete env.ZORHELP_PASSWORD_HASH;
  const child = spawn(paths.zorweb, ['--listen', '127.0.0.1:0', '--data', data, ...extraArgs],
    { env, stdio: ['ignore', 'ignore', 'pipe'] });
  let log = '';
  const exited = new Promise((resolve) => child.once('exit', (code, signal) => resolve({ code, signal })));
  const address = new Promise((resolve, reject) => {
    child.stderr.setEncoding('utf8');
    child.stderr.on('data', (chunk) => {
      log += chunk;
      const first = log.split('\n');
      if (first.length < 2) return;
      const m = first[0].match(/127\.0\.0\.1:(\d+)/);
      if (m) resolve(`127.0.0.1:${m[1]}`);
      else reject(new Error(`zorweb's first line names no address: ${first[0]}`));
    });
    child.once('error', reject);
    exited.then(({ code, signal }) => reject(new Error(`zorweb ended (${code ?? signal}) before listening: ${log}`)));
  });
  let hostPort;
  try {
    hostPort = await withTimeout(address, LIMITS.serverStart, 'zorweb start');
  } catch (e) {
    child.kill('SIGKILL');
    rmSync(scratch, { recursive: true, force: true });
    throw e;
  }
  return {
    url: `http://${hostPort}/`,
    data,
    log: () => log,
    // SIGTERM, then SIGKILL if it has not ended in time; the exit status.
    async stop() {
      if (child.exitCode === null && child.signalCode === null) child.kill('SIGTERM');
      let status;
      try {
        status = await withTimeout(exited, LIMITS.serverStop, 'zorweb stop');
      } catch (e) {
        child.kill('SIGKILL');
        await exited;
        throw e;
      } finally {
        rmSync(scratch, { recursive: true, force: true });
      }
      return status;
    },
  };
}

// The palette the page must use, in the terminal's (ANSI) order: black, red,
// green, brown, blue, magenta, cyan, light grey, then the bright ones.
const ANSI_TO_PC = [0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15];
export const ANSI_PALETTE = ANSI_TO_PC.map((pc) => VGA[pc]);

// The terminal's cells as the page's xterm.js holds them: the visible rows
// of the active buffer, each cell's characters and its palette indexes
// (-1 for the default colour), inverse and bold already applied.
function readTerminalInPage() {
  const t = window.zorTerminal;
  // The offline page makes its terminal once the program's thread is up.
  if (t === undefined) return null;
  const b = t.buffer.active;
  const boldBright = t.options.drawBoldTextInBrightColors !== false;
  const colour = (cell, fg) => {
    if (fg ? cell.isFgDefault() : cell.isBgDefault()) return -1;
    if (fg ? cell.isFgRGB() : cell.isBgRGB()) return `rgb:${(fg ? cell.getFgColor() : cell.getBgColor()).toString(16)}`;
    return fg ? cell.getFgColor() : cell.getBgColor();
  };
  const rows = [];
  for (let y = 0; y < t.rows; ++y) {
    const line = b.getLine(b.viewportY + y);
    const cells = [];
    for (let x = 0; x < t.cols; ++x) {
      const c = line?.getCell(x);
      if (!c) {
        cells.push({ ch: ' ', fg: -1, bg: -1 });
        continue;
      }
      let fg = colour(c, true);
      let bg = colour(c, false);
      if (c.isBold() && boldBright && typeof fg === 'number' && fg >= 0 && fg < 8) fg += 8;
      if (c.isInverse()) [fg, bg] = [bg === -1 ? 'default-bg' : bg, fg === -1 ? 'default-fg' : fg];
      if (c.isInvisible()) fg = bg;
      cells.push({ ch: c.getChars() || ' ', fg, bg });
    }
    rows.push(cells);
  }
  const theme = t.options.theme ?? {};
  return {
    cols: t.cols, rows: t.rows, cells: rows, cursor: [b.cursorX, b.cursorY],
    foreground: theme.foreground, background: theme.background,
  };
}

// The screen in the page, colours resolved to #rrggbb by the palette above
// and the theme's default colours.
export async function readScreen(page) {
  const raw = await page.evaluate(readTerminalInPage);
  if (raw === null) {
    // No terminal yet: nothing shows.
    const blank = Array.from({ length: ROWS }, () => Array.from({ length: COLS }, () => ({ ch: ' ', fg: null, bg: null })));
    return { cols: COLS, rows: ROWS, cells: blank, cursor: [0, 0], text: blank.map((row) => ' '.repeat(row.length)) };
  }
  const hex = (v, isFg) => {
    if (v === -1) return (isFg ? raw.foreground : raw.background)?.toLowerCase() ?? null;
    if (v === 'default-fg') return raw.foreground?.toLowerCase() ?? null;
    if (v === 'default-bg') return raw.background?.toLowerCase() ?? null;
    if (typeof v === 'number') return v < 16 ? ANSI_PALETTE[v] : `palette ${v}`;
    return v;
  };
  const cells = raw.cells.map((row) => row.map((c) => ({ ch: c.ch, fg: hex(c.fg, true), bg: hex(c.bg, false) })));
  return {
    cols: raw.cols, rows: raw.rows, cells, cursor: raw.cursor, text: cells.map((row) => row.map((c) => c.ch).join('')),
  };
}

// The rows where the screen's text differs from the picture's, blinking
// cells left out (the program blinks them itself, so either phase may show).
export function textDifferences(screen, picture) {
  const out = [];
  for (let y = 0; y < ROWS; ++y) {
    const got = [...(screen.text[y] ?? '')];
    const want = [...picture.text[y]];
    let differs = got.length !== COLS;
    for (let x = 0; x < COLS && !differs; ++x) differs = !picture.cells[y][x].blink && got[x] !== want[x];
    if (differs) out.push(`row ${y + 1}:\n  page    |${got.join('')}|\n  picture |${want.join('')}|`);
  }
  return out;
}

// Cells whose colours differ from the picture's, in what shows of them: the
// background of every cell but a full block, the foreground of every cell
// but a blank and a blinking one (the program blinks its glyphs itself, so
// either phase may show; backgrounds never blink).
export function colourDifferences(screen, picture) {
  const out = [];
  for (let y = 0; y < ROWS; ++y)
    for (let x = 0; x < COLS; ++x) {
      const want = picture.cells[y][x];
      const got = screen.cells[y][x];
      if (want.bg !== null && got.bg !== want.bg)
        out.push(`(${x + 1},${y + 1}) '${want.ch}' background ${got.bg}, picture ${want.bg}`);
      if (!want.blink && want.fg !== null && got.fg !== want.fg)
        out.push(`(${x + 1},${y + 1}) '${want.ch}' foreground ${got.fg}, picture ${want.fg}`);
    }
  return out;
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Polls the page until its screen shows the picture's text; throws with
// the rows still different when it has not within the limit.
export async function waitForPicture(page, picture, limit = LIMITS.screen) {
  const until = Date.now() + limit;
  for (;;) {
    const screen = await readScreen(page);
    const diff = textDifferences(screen, picture);
    if (diff.length === 0) return screen;
    if (Date.now() > until)
      throw new Error(`the page did not show "${picture.name}" in ${limit} ms:\n${diff.slice(0, 6).join('\n')}`);
    await sleep(100);
  }
}

// Polls the page until its screen shows the picture's text and colours
// (a screen still changing may show the text before its colours: the
// blinking cells' text is left out); throws with what still differs when it
// has not within the limit.
export async function waitForWholePicture(page, picture, limit = LIMITS.screen) {
  const until = Date.now() + limit;
  for (;;) {
    const screen = await readScreen(page);
    const diff = [...textDifferences(screen, picture), ...colourDifferences(screen, picture)];
    if (diff.length === 0) return screen;
    if (Date.now() > until)
      throw new Error(`the page did not show "${picture.name}" in ${limit} ms:\n${diff.slice(0, 8).join('\n')}`);
    await sleep(100);
  }
}

// Polls until `probe()` gives a truthy value, within the limit.
export async function waitFor(probe, what, limit = LIMITS.screen) {
  const until = Date.now() + limit;
  for (;;) {
    const value = await probe();
    if (value) return value;
    if (Date.now() > until) throw new Error(`${what}: not within ${limit} ms`);
    await sleep(100);
  }
}

// Where the 80x25 cells are on the page, in CSS pixels, and what else the
// layout says: the viewport, the document's scroll size, the key bar.
export async function layout(page) {
  return page.evaluate(() => {
    const t = window.zorTerminal;
    const screen = t.element.querySelector('.xterm-screen') ?? t.element;
    const r = screen.getBoundingClientRect();
    const keys = document.querySelector('#keys');
    const k = keys?.getBoundingClientRect();
    const shown = keys && getComputedStyle(keys).display !== 'none' && getComputedStyle(keys).visibility !== 'hidden';
    return {
      cols: t.cols, rows: t.rows,
      screen: { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height },
      viewport: { width: window.innerWidth, height: window.innerHeight },
      scroll: { width: document.documentElement.scrollWidth, height: document.documentElement.scrollHeight },
      keys: shown && k.width > 0 ? { left: k.left, top: k.top, right: k.right, bottom: k.bottom } : null,
      dpr: window.devicePixelRatio,
    };
  });
}

// The centre pixels of the given cells ([x, y], 0-based) in a screenshot of
// the page, as #rrggbb: the screenshot is decoded in the page itself, from
// a Blob (the page's policy allows no data: image).
export async function sampleCells(page, cells) {
  const where = await layout(page);
  const png = await page.screenshot({ type: 'png' });
  const points = cells.map(([x, y]) => [
    Math.floor((where.screen.left + (x + 0.5) * where.screen.width / where.cols) * where.dpr),
    Math.floor((where.screen.top + (y + 0.5) * where.screen.height / where.rows) * where.dpr),
  ]);
  return page.evaluate(async ({ data, points: pts }) => {
    const bytes = Uint8Array.from(atob(data), (c) => c.charCodeAt(0));
    const image = await createImageBitmap(new Blob([bytes], { type: 'image/png' }));
    const canvas = new OffscreenCanvas(image.width, image.height);
    const g = canvas.getContext('2d', { willReadFrequently: true });
    g.drawImage(image, 0, 0);
    const pixels = g.getImageData(0, 0, image.width, image.height).data;
    const hex = (v) => v.toString(16).padStart(2, '0');
    return pts.map(([px, py]) => {
      const i = (py * image.width + px) * 4;
      return `#${hex(pixels[i])}${hex(pixels[i + 1])}${hex(pixels[i + 2])}`;
    });
  }, { data: png.toString('base64'), points });
}

function channelDistance(a, b) {
  const n = (s, i) => parseInt(s.slice(1 + 2 * i, 3 + 2 * i), 16);
  return Math.max(...[0, 1, 2].map((i) => Math.abs(n(a, i) - n(b, i))));
}

// Cells whose drawn colour differs from the picture: the background of
// blank cells and the foreground of full blocks (not blinking ones), sampled
// at their centres;
// the cursor's cell (the program shows the cursor, the picture does not) left out.
export async function pixelDifferences(page, picture, tolerance = 8) {
  const [cursorX, cursorY] = (await readScreen(page)).cursor;
  const cells = [];
  const expected = [];
  for (let y = 0; y < ROWS; ++y)
    for (let x = 0; x < COLS; ++x) {
      const c = picture.cells[y][x];
      if (x === cursorX && y === cursorY) continue;
      if (c.ch === ' ') { cells.push([x, y]); expected.push(c.bg); }
      if (c.ch === '█' && !c.blink) { cells.push([x, y]); expected.push(c.fg); }
    }
  const got = await sampleCells(page, cells);
  const out = [];
  got.forEach((colour, i) => {
    if (channelDistance(colour, expected[i]) > tolerance)
      out.push(`(${cells[i][0] + 1},${cells[i][1] + 1}) drawn ${colour}, picture ${expected[i]}`);
  });
  return { sampled: cells.length, differences: out };
}

// The program's own picture of a screen (docs/screens/).
export const picture = (name) => loadPicture(paths.screens, name);

// The pictures of docs/screens/screens.list, each with the keys that lead
// to its screen from the start of the program.
export function screenList() {
  return readFileSync(join(paths.screens, 'screens.list'), 'utf8').split('\n')
    .filter((line) => line.trim() !== '' && !line.startsWith('#'))
    .map((line) => {
      const m = line.match(/^(\S+)\s*(.*?)\s*$/);
      return { name: m[1], script: m[2] };
    });
}

// The two kinds of browser the pages are tried in.
export const DEVICES = [
  { name: 'phone', touch: true, context: { viewport: { width: 390, height: 844 }, isMobile: true, hasTouch: true } },
  { name: 'desktop', touch: false, context: { viewport: { width: 1280, height: 800 } } },
];

// A device's ways of acting on the page.
export function actions(page, device) {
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
export async function expectPicture(page, device, name) {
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
export function cellOf(p, text) {
  const y = p.text.findIndex((row) => row.includes(text));
  assert.ok(y >= 0, `"${text}" is not on ${p.name}`);
  return [[...p.text[y].slice(0, p.text[y].indexOf(text))].length, y];
}

// 80x25, never reflowed, the whole screen inside the viewport, centred
// across it, using most of the room; the key bar, when shown, beside it.
export async function expectFit(page, label) {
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

export async function rotate(page, device, name) {
  const { width, height } = device.context.viewport;
  for (const [w, h, orientation] of [[height, width, 'turned'], [width, height, 'upright']]) {
    await page.setViewportSize({ width: w, height: h });
    await expectFit(page, `${device.name} ${orientation} (${w}x${h})`);
    await page.screenshot({ path: join(paths.output, `${device.name}-${name}-${orientation}.png`) });
    const screen = await readScreen(page);
    assert.deepEqual(textDifferences(screen, picture(name)), [], `${device.name} ${orientation}: the screen kept`);
  }
}


// A technician's session on a page, from the title screen to the end and a
// new start, on either kind of device: the key bar (shown on a touch device,
// behind its toggle elsewhere), the log-in through it and the keyboard, a
// tap on the main menu's O&M item (on the phone zoomed in), a procedure sheet and its reference
// panels by F1 on the key bar, back to the main menu and "Fim" confirmed,
// then "start again". Every screen on the way is the program's picture;
// `running` is the status line while the program runs; `atPanels()` runs on
// the reference panels.
export async function sessionTour(page, device, { running, atPanels }) {
  const act = actions(page, device);
  const status = () => page.locator('#status').innerText();
  assert.equal(await page.title(), 'ZOR HELP');
  await expectPicture(page, device, 'title');
  assert.match(await status(), running);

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
  // On the phone, zoomed in as a reader does: the browser may zoom, and the
  // tap still lands on the cell under it.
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
  await atPanels();

  // Back through the sheet and the O&M menu, then "Fim" confirmed.
  await act.key('Enter');
  await act.key('Enter');
  await act.key('Escape');
  await expectPicture(page, device, 'main-menu');
  await act.type('fs');
  await waitFor(() => page.locator('#restart').isVisible(), 'the "start again" button');
  assert.match(await status(), /Encerrado \(codigo 0\)/);
  // "Start again": a new run from the title screen.
  await (device.touch ? page.tap('#restart') : page.click('#restart'));
  await waitForPicture(page, picture('title'));
  await waitFor(async () => running.test(await status()), 'the status of the new run');
}

// What the page's Content-Security-Policy refused, as the page saw it.
export async function watchPolicy(context) {
  await context.addInitScript(() => {
    window.zorRefusedByPolicy = [];
    document.addEventListener('securitypolicyviolation',
      (e) => window.zorRefusedByPolicy.push(`${e.violatedDirective} ${e.blockedURI}`));
  });
}
export const refusedByPolicy = (page) => page.evaluate(() => window.zorRefusedByPolicy);

// The browser's own zoom, as a pinch gives it; what it reaches (the page's
// viewport may forbid any).
export async function zoom(page, scale) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Emulation.setPageScaleFactor', { pageScaleFactor: scale });
  await cdp.detach();
  return waitFor(async () => {
    const now = await page.evaluate(() => window.visualViewport.scale);
    return Math.abs(now - scale) < 0.01 ? now : null;
  }, `the page zoomed to ${scale}`, 3000).catch(() => page.evaluate(() => window.visualViewport.scale));
}
