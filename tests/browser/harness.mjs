// What the browser tests stand on: zorweb started on a scratch copy of the
// build's data folder on a free loopback port, Debian's Chromium driven
// through playwright-core, and readers of the page's terminal.
import { spawn } from 'node:child_process';
import { accessSync, constants, cpSync, mkdtempSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { delimiter, join, resolve } from 'node:path';

import { COLS, ROWS, VGA } from './picture.mjs';

function required(name) {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set (the test is run by ctest, which sets it)`);
  return value;
}

export const paths = {
  get zorweb() { return required('ZOR_ZORWEB'); },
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
