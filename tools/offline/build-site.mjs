// Writes the offline site: zorweb's page (web/index.html) with the parts of
// web/offline.html, the shared and the offline scripts, xterm.js, the
// program's .js and .wasm, the settings (config.js), the manifest and the
// service worker with a cache named by the release and the files' contents;
// then the same page as one self-contained HTML file, everything inlined,
// for file://; and beside each file NAME its gzip copy NAME.gz (level 9)
// where that is smaller, which zorweb serves instead of gzipping it at start.
//
//   node build-site.mjs --web DIR --xterm DIR --canvas DIR --program DIR --out DIR
//                       --version V [--password-hash HASH]
import { createHash } from 'node:crypto';
import { mkdirSync, readFileSync, renameSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { Script } from 'node:vm';
import { gzipSync } from 'node:zlib';

function options(argv) {
  const named = {};
  for (let i = 0; i < argv.length; i += 2) {
    if (!argv[i].startsWith('--') || i + 1 >= argv.length) throw new Error(`bad argument ${argv[i]}`);
    named[argv[i].slice(2)] = argv[i + 1];
  }
  for (const required of ['web', 'xterm', 'canvas', 'program', 'out', 'version'])
    if (!named[required]) throw new Error(`--${required} is missing`);
  return named;
}

const args = options(process.argv.slice(2));
const read = (path) => readFileSync(path);
const text = (path) => readFileSync(path, 'utf8');

// The page's own scripts go without their comment lines and indentation:
// the page loads a fifth less of them. Each must still be JavaScript.
function compact(name, body) {
  const text = body.toString('utf8').split('\n').map((line) => line.trimStart())
    .filter((line) => line !== '' && !line.startsWith('//')).join('\n');
  new Script(text, { filename: name });
  return Buffer.from(`${text}\n`);
}
const own = (name) => compact(name, read(join(args.web, name)));
// A module from npm without its source-map line: the site ships no maps.
const bundled = (path) => Buffer.from(text(path).replace(/\n(\/\/|\/\*)# sourceMappingURL=[^\n]*/g, ''));

// The site's files, by the name they have there; the page last.
const files = new Map([
  ['xterm.css', read(join(args.xterm, 'css', 'xterm.css'))],
  ['xterm.js', bundled(join(args.xterm, 'lib', 'xterm.js'))],
  ['addon-canvas.js', bundled(join(args.canvas, 'lib', 'addon-canvas.js'))],
  ['page.js', own('page.js')],
  ['offline-boot.js', own('offline-boot.js')],
  ['offline.js', own('offline.js')],
  ['offline-storage.js', own('offline-storage.js')],
  ['offline-worker.js', own('offline-worker.js')],
  ['favicon.svg', read(join(args.web, 'favicon.svg'))],
  ['manifest.webmanifest', read(join(args.web, 'manifest.webmanifest'))],
  ['zorhelp.js', read(join(args.program, 'zorhelp.js'))],
  ['zorhelp.wasm', read(join(args.program, 'zorhelp.wasm'))],
  // The page's settings, which a publisher may edit beside the page.
  ['config.js', Buffer.from(
    '// The offline page\'s settings. passwordHash: ZORHELP_PASSWORD_HASH for the program, a SHA-512\n' +
    '// crypt hash (zortool hash-password --sha512); empty for the factory password. Anyone who can\n' +
    '// read this page can read it, and can run the program with another.\n' +
    `self.ZOR_CONFIG = ${JSON.stringify({ passwordHash: args['password-hash'] ?? '' })};\n`)],
]);

// index.html with the offline parts at their markers, its addresses
// relative, so the site works in any folder of any server.
function offlinePage() {
  const parts = new Map();
  const source = text(join(args.web, 'offline.html'));
  for (const m of source.matchAll(/<!-- part: (\w+) -->\n([\s\S]*?)(?=<!-- part: |$)/g)) parts.set(m[1], m[2]);
  let page = text(join(args.web, 'index.html'));
  for (const name of ['head', 'bar', 'panel']) {
    const marker = `<!-- offline: ${name} -->\n`;
    if (!page.includes(marker) || !parts.has(name)) throw new Error(`index.html or offline.html lacks ${name}`);
    page = page.replace(marker, parts.get(name));
  }
  const zorweb = '<script src="/app.js"></script>\n';
  if (!page.includes(zorweb) || !parts.has('scripts')) throw new Error('index.html has no app.js to replace');
  page = page.replace(zorweb, parts.get('scripts'));
  return page.replace(/(href|src)="\//g, '$1="');
}
const index = offlinePage();

// The cache is named by the release and by what the site holds, so that any
// rebuild that changes a file replaces the cache whole.
const digest = createHash('sha256');
for (const [name, body] of [...files, ['index.html', Buffer.from(index)]]) digest.update(name).update(body);
const cacheName = `zorhelp-offline-${args.version}-${digest.digest('hex').slice(0, 12)}`;
const cached = ['./', 'index.html', ...files.keys()];
const worker = compact('sw.js', Buffer.from(text(join(args.web, 'sw.js'))
  .replace("'@CACHE@'", JSON.stringify(cacheName)).replace('@FILES@', JSON.stringify(cached))));

// Scripts inside a script element must not close it. `attributes` mark the
// scripts the program's thread is made of, and make those the page does not
// run itself text.
const inlineScript = (body, attributes = '') => `<script${attributes}>${body.toString('utf8')
  .replace(/<\/(script)/gi, '<\\/$1').replace(/<!--/g, '<\\!--')}</script>`;

function singleFile() {
  let page = index.replace(/<link rel="manifest"[^>]*>\n/, '');
  page = page.replace('<link rel="icon" type="image/svg+xml" href="favicon.svg">',
    `<link rel="icon" type="image/svg+xml" href="data:image/svg+xml;base64,${files.get('favicon.svg').toString('base64')}">`);
  page = page.replace('<link rel="stylesheet" href="xterm.css">',
    () => `<style>${files.get('xterm.css').toString('utf8')}</style>`);
  // Before the start: the settings, and the program, its module and its
  // thread's scripts, which the page hands the thread.
  page = page.replace('<script src="offline-storage.js"></script>\n', '');
  page = page.replace('<script src="offline-boot.js"></script>', (tag) => [
    inlineScript(files.get('config.js')),
    inlineScript(files.get('offline-storage.js'), ' id="zor-storage"'),
    `<script>window.ZOR_WASM_BASE64 = "${files.get('zorhelp.wasm').toString('base64')}";</script>`,
    inlineScript(files.get('zorhelp.js'), ' type="text/plain" id="zor-program"'),
    inlineScript(files.get('offline-worker.js'), ' type="text/plain" id="zor-worker"'),
    tag].join('\n'));
  page = page.replace(/<script src="([^"]+)"><\/script>/g, (tag, name) => {
    if (!files.has(name)) throw new Error(`the page names ${name}, which the site lacks`);
    return inlineScript(files.get(name));
  });
  if (/(src|href)="(?!data:)[^"#]/.test(page)) throw new Error('the single file still names a file');
  return page;
}

mkdirSync(args.out, { recursive: true });
// Each file is written whole under a temporary name, then renamed, its gzip
// copy first; a copy from an earlier build that is no longer smaller goes.
function writeWhole(path, body) {
  writeFileSync(`${path}.tmp`, body);
  renameSync(`${path}.tmp`, path);
}
function write(name, body) {
  const path = join(args.out, name);
  const gzip = gzipSync(body, { level: 9 });
  if (gzip.length < Buffer.byteLength(body)) writeWhole(`${path}.gz`, gzip);
  else rmSync(`${path}.gz`, { force: true });
  writeWhole(path, body);
}
for (const [name, body] of files) write(name, body);
write('sw.js', worker);
write('zorhelp-offline.html', singleFile());
write('index.html', index);
