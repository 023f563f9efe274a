// The offline page's figures, for zorbench (bench/offline_page.cpp), which
// runs this in node and reads its lines "NAME VALUE...", samples as they
// came (zorbench sums them up): the bytes of the
// page gzipped, the time from navigation to the first frame and to the
// password prompt (a first visit, and a visit again with the page cached by
// its service worker), the time from a key to its frame in the page, and the
// CPU the page's process uses at the main menu, idle and with a light
// blinking; the last two beside zorweb's page, whose program is not in the
// page. The pages are served by zorweb, the offline one from the site make
// site built; Debian's Chromium runs them headless, through the browser
// tests' harness.
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';

import { launchChromium, paths, startServer, waitFor } from '../tests/browser/harness.mjs';

const RUNS = Number(process.env.ZOR_OFFLINE_RUNS ?? 7);
const KEYS = Number(process.env.ZOR_OFFLINE_KEYS ?? 200);
const IDLE_SECONDS = Number(process.env.ZOR_OFFLINE_IDLE_SECONDS ?? 20);

const say = (name, ...values) => console.log([name, ...values].join(' '));
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));


// Every file of the site the page loads, gzipped (level 9); the single-file
// page apart, as the other way of having it. The build's gzip copies
// (NAME.gz) are no files the page loads.
let total = 0;
for (const name of readdirSync(paths.site).sort()) {
  if (name.endsWith('.gz')) continue;
  const body = readFileSync(join(paths.site, name));
  const gz = gzipSync(body, { level: 9 }).length;
  if (name === 'zorhelp-offline.html') {
    say('single', body.length, gz);
    continue;
  }
  say('file', name, body.length, gz);
  total += gz;
}
say('total_gz', total);

// Before the page's scripts: the moment the password prompt is in the
// terminal, and each key's time to the frame it causes.
function instrument() {
  let terminal;
  window.zorKeyTimes = [];
  let keyAt = null;
  Object.defineProperty(window, 'zorTerminal', {
    configurable: true,
    get() { return terminal; },
    set(t) {
      terminal = t;
      t.onData(() => { if (keyAt === null) keyAt = performance.now(); });
      t.onWriteParsed(() => {
        if (keyAt !== null) {
          window.zorKeyTimes.push(performance.now() - keyAt);
          keyAt = null;
        }
        if (window.zorPromptAt) return;
        const line = t.buffer.active.getLine(9);
        if (line && line.translateToString(true).includes('Digite a Senha')) window.zorPromptAt = performance.now();
      });
    },
  });
}

// What `probe` gives in the page, once it is truthy.
const inPage = (page, probe, what) => waitFor(() => page.evaluate(probe), what, 20_000);

const server = await startServer(['--offline', paths.site]);
const browser = await launchChromium();
const url = `${server.url}offline/`;
const desktop = { viewport: { width: 1280, height: 800 } };
try {
  const visits = { first: { frame: [], prompt: [] }, again: { frame: [], prompt: [] } };
  for (let run = 0; run < RUNS; ++run) {
    const context = await browser.newContext(desktop);
    await context.addInitScript(instrument);
    const page = await context.newPage();
    for (const visit of ['first', 'again']) {
      await page.goto(url);
      const prompt = await inPage(page, () => window.zorPromptAt, 'the password prompt');
      visits[visit].prompt.push(prompt);
      visits[visit].frame.push(await page.evaluate(() => window.zorOffline.firstFrameAt));
      if (visit === 'first')
        await inPage(page, () => navigator.serviceWorker.controller !== null, 'the service worker');
    }
    await context.close();
  }
  for (const [visit, times] of Object.entries(visits)) {
    say(`${visit}_frame_ms`, ...times.frame.map((t) => t.toFixed(1)));
    say(`${visit}_prompt_ms`, ...times.prompt.map((t) => t.toFixed(1)));
  }

  // The page's renderer process, its threads (the program's among them)
  // together, CPU seconds as Chromium counts them.
  const cdp = await browser.newBrowserCDPSession();
  const rendererCpu = async () => {
    const { processInfo } = await cdp.send('SystemInfo.getProcessInfo');
    return processInfo.filter((p) => p.type === 'renderer').reduce((sum, p) => sum + p.cpuTime, 0);
  };
  const share = async (seconds) => {
    const c0 = await rendererCpu();
    const w0 = Date.now();
    await sleep(seconds * 1000);
    return ((await rendererCpu()) - c0) / ((Date.now() - w0) / 1000);
  };

  // At the main menu of a page: keys, then the page left alone, then (the
  // offline page) the SAS panel with v3 and v5 lit, which blink, turned by
  // the program itself. zorweb's page, whose program runs in the server,
  // is the comparison: the same page with nothing of the program in it.
  for (const [name, address] of [['offline', url], ['zorweb', server.url]]) {
    const context = await browser.newContext(desktop);
    await context.addInitScript(instrument);
    const page = await context.newPage();
    await page.goto(address);
    await inPage(page, () => window.zorPromptAt, 'the password prompt');
    await page.evaluate(() => window.zorTerminal.focus());
    await page.keyboard.type('5908');
    await page.keyboard.press('Enter');
    await inPage(page, () => window.zorTerminal.buffer.active.getLine(2).translateToString(true)
      .includes('Menu Principal'), 'the main menu');
    await sleep(500);
    await page.evaluate(() => { window.zorKeyTimes = []; });
    for (let k = 0; k < KEYS; ++k) {
      await page.keyboard.press(k % 2 ? 'ArrowUp' : 'ArrowDown');
      await page.waitForFunction((n) => window.zorKeyTimes.length > n, k, { timeout: 5_000 });
    }
    const times = await page.evaluate(() => window.zorKeyTimes);
    say(`${name}_key_ms`, ...times.map((t) => t.toFixed(3)));
    await sleep(1000);
    say(`${name}_idle_cpu`, IDLE_SECONDS, (await share(IDLE_SECONDS)).toFixed(5));
    if (name === 'offline') {
      await page.keyboard.type('ts');
      await page.keyboard.press('F2');
      await page.keyboard.press('F4');
      await sleep(1000);
      say(`${name}_blink_cpu`, IDLE_SECONDS, (await share(IDLE_SECONDS)).toFixed(5));
    }
    await context.close();
  }
} finally {
  await browser.close();
  await server.stop();
}
