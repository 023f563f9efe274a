// The program's own picture of a screen, docs/screens/<name>.txt and .svg,
// read back into 80x25 cells: the character of each cell from the text, its
// foreground, background and blinking from the SVG (cells of 9x18 pixels,
// one class "cN" per colour in the PC's numbering, "b" for blinking).
import { readFileSync } from 'node:fs';
import { join } from 'node:path';

export const COLS = 80;
export const ROWS = 25;
const CELL_W = 9;
const CELL_H = 18;
const BASELINE = 14;

// The sixteen colours in the PC's numbering, as the SVG's classes name them.
export const VGA = [
  '#000000', '#0000aa', '#00aa00', '#00aaaa', '#aa0000', '#aa00aa', '#aa5500', '#aaaaaa',
  '#555555', '#5555ff', '#55ff55', '#55ffff', '#ff5555', '#ff55ff', '#ffff55', '#ffffff',
];

const ENTITIES = { '&lt;': '<', '&gt;': '>', '&amp;': '&', '&quot;': '"', '&apos;': "'" };

function decode(text) {
  return text.replace(/&(lt|gt|amp|quot|apos|#\d+|#x[0-9a-f]+);/gi, (entity) => {
    if (ENTITIES[entity]) return ENTITIES[entity];
    const hex = entity[2] === 'x' || entity[2] === 'X';
    return String.fromCodePoint(parseInt(entity.slice(hex ? 3 : 2, -1), hex ? 16 : 10));
  });
}

function classes(attr) {
  const names = attr.split(/\s+/);
  const colour = names.find((n) => /^c\d+$/.test(n));
  if (colour === undefined) throw new Error(`no colour class in "${attr}"`);
  return { colour: VGA[Number(colour.slice(1))], blink: names.includes('b') };
}

function attribute(element, name) {
  const m = element.match(new RegExp(`\\s${name}="([^"]*)"`));
  if (!m) throw new Error(`no ${name} in ${element}`);
  return m[1];
}

// Parses the SVG's rectangles (backgrounds, painted in order) and texts
// (one x per character) into a grid of { ch, fg, bg, blink }.
export function parseSvg(svg) {
  const cells = Array.from({ length: ROWS }, () =>
    Array.from({ length: COLS }, () => ({ ch: ' ', fg: null, bg: null, blink: false })));
  for (const m of svg.matchAll(/<rect\b[^>]*>/g)) {
    const [x, y, w, h] = ['x', 'y', 'width', 'height'].map((a) => Number(attribute(m[0], a)));
    const { colour, blink } = classes(attribute(m[0], 'class'));
    for (let row = y / CELL_H; row < (y + h) / CELL_H; ++row)
      for (let col = x / CELL_W; col < (x + w) / CELL_W; ++col) {
        cells[row][col].bg = colour;
        cells[row][col].blink ||= blink;
      }
  }
  for (const m of svg.matchAll(/<text\b([^>]*)>([^<]*)<\/text>/g)) {
    const xs = attribute(m[0], 'x').trim().split(/\s+/).map(Number);
    const row = (Number(attribute(m[0], 'y')) - BASELINE) / CELL_H;
    const { colour, blink } = classes(attribute(m[0], 'class'));
    const chars = [...decode(m[2])];
    if (chars.length !== xs.length) throw new Error(`${chars.length} characters at ${xs.length} places: ${m[0]}`);
    xs.forEach((x, i) => {
      const cell = cells[row][x / CELL_W];
      Object.assign(cell, { ch: chars[i], fg: colour, blink: cell.blink || blink });
    });
  }
  for (const row of cells)
    for (const cell of row)
      if (cell.bg === null) throw new Error('a cell without a background: the SVG is not a whole screen');
  return cells;
}

// The text picture: 25 rows of 80 characters (trailing blanks may be cut).
export function parseText(text) {
  const rows = text.replace(/\n$/, '').split('\n').map((r) => [...r]);
  if (rows.length !== ROWS) throw new Error(`${rows.length} rows, not ${ROWS}`);
  return rows.map((r, y) => {
    if (r.length > COLS) throw new Error(`row ${y + 1} has ${r.length} characters`);
    return r.concat(Array(COLS - r.length).fill(' ')).join('');
  });
}

export function loadPicture(screensDir, name) {
  const text = parseText(readFileSync(join(screensDir, `${name}.txt`), 'utf8'));
  const cells = parseSvg(readFileSync(join(screensDir, `${name}.svg`), 'utf8'));
  return { name, text, cells };
}
