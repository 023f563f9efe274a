// The program's own picture of a screen, docs/screens/<name>.txt and .svg,
// read back into 80x25 cells of { ch, fg, bg, blink }: the character of each
// cell from the text, its colours from the SVG, which paints cells of 9x18
// pixels: the backgrounds as whole-cell rectangles, then box-drawing and block
// glyphs as rectangles in their foreground colours (lines through the cell,
// a whole cell for a full block, a dither pattern for a shade), then the
// letters as text; a colour is a class "cN" in the PC's numbering, "b" blinks.
// A colour that does not show is null: the foreground of a blank, the
// background of a full block.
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

function attribute(element, name) {
  const m = element.match(new RegExp(`\\s${name}="([^"]*)"`));
  return m ? m[1] : null;
}

function required(element, name) {
  const value = attribute(element, name);
  if (value === null) throw new Error(`no ${name} in ${element}`);
  return value;
}

// The colour and blinking of a painted element: its class "cN", or a fill
// by one of the shade patterns "sScN".
function paint(element) {
  const names = (attribute(element, 'class') ?? '').split(/\s+/);
  const blink = names.includes('b');
  const colour = names.find((n) => /^c\d+$/.test(n));
  if (colour !== undefined) return { colour: VGA[Number(colour.slice(1))], shade: false, blink };
  const pattern = (attribute(element, 'fill') ?? '').match(/^url\(#s\d+c(\d+)\)$/);
  if (pattern) return { colour: VGA[Number(pattern[1])], shade: true, blink };
  throw new Error(`no colour in ${element}`);
}

const BLANK = ' ';
const FULL_BLOCK = '█';
const SHADES = '░▒▓';
// Box-drawing and half-block glyphs: drawn as lines or parts of the cell.
const isPartShape = (ch) => (ch >= '─' && ch <= '╬') || '▀▄▌▐'.includes(ch);

// What the SVG paints on each cell, in order: the whole-cell rectangles, the
// rectangles over part of it, the shade over it, the letter on it.
export function svgLayers(svg) {
  const cells = Array.from({ length: ROWS }, () => Array.from({ length: COLS }, () =>
    ({ whole: [], part: [], shade: null, text: null })));
  for (const m of svg.matchAll(/<rect\b[^>]*>/g)) {
    if (m[0].includes('width="1" height="1" fill="#')) continue;  // a pixel of a pattern's tile
    const [x, y, w, h] = ['x', 'y', 'width', 'height'].map((a) => Number(required(m[0], a)));
    const p = paint(m[0]);
    for (let row = Math.floor(y / CELL_H); row < ROWS && row * CELL_H < y + h; ++row)
      for (let col = Math.floor(x / CELL_W); col < COLS && col * CELL_W < x + w; ++col) {
        const cell = cells[row][col];
        const whole = x <= col * CELL_W && x + w >= (col + 1) * CELL_W &&
          y <= row * CELL_H && y + h >= (row + 1) * CELL_H;
        if (p.shade) cell.shade = p;
        else (whole ? cell.whole : cell.part).push(p);
      }
  }
  for (const m of svg.matchAll(/<text\b([^>]*)>([^<]*)<\/text>/g)) {
    const xs = required(m[0], 'x').trim().split(/\s+/).map(Number);
    const row = (Number(required(m[0], 'y')) - BASELINE) / CELL_H;
    const p = paint(m[0]);
    const chars = [...decode(m[2])];
    if (chars.length !== xs.length) throw new Error(`${chars.length} characters at ${xs.length} places: ${m[0]}`);
    xs.forEach((x, i) => { cells[row][x / CELL_W].text = { ch: chars[i], ...p }; });
  }
  return cells;
}

// The cells of a picture from its text and the SVG's layers; throws where
// the two disagree (a letter not the text's, a glyph without its shape).
export function pictureCells(text, layers) {
  return layers.map((row, y) => row.map((layer, x) => {
    const ch = [...text[y]][x];
    const where = `(${x + 1},${y + 1}) '${ch}'`;
    const last = (list) => list[list.length - 1];
    const under = last(ch === FULL_BLOCK ? layer.whole.slice(0, -1) : layer.whole);
    let fg = null;
    let blink = false;
    if (ch === FULL_BLOCK) ({ colour: fg, blink } = last(layer.whole));
    else if (SHADES.includes(ch)) {
      if (!layer.shade) throw new Error(`${where}: no shade drawn`);
      ({ colour: fg, blink } = layer.shade);
    } else if (isPartShape(ch)) {
      if (layer.part.length === 0) throw new Error(`${where}: no lines drawn`);
      ({ colour: fg, blink } = last(layer.part));
    } else if (ch !== BLANK) {
      if (layer.text?.ch !== ch) throw new Error(`${where}: the SVG has ${JSON.stringify(layer.text?.ch ?? null)}`);
      ({ colour: fg, blink } = layer.text);
    }
    if (ch !== FULL_BLOCK && under === undefined) throw new Error(`${where}: no background`);
    if (!isPartShape(ch) && layer.part.length > 0) throw new Error(`${where}: lines drawn`);
    if ((ch === BLANK || isPartShape(ch) || ch === FULL_BLOCK || SHADES.includes(ch)) && layer.text)
      throw new Error(`${where}: the SVG has the letter ${layer.text.ch}`);
    return { ch, fg, bg: ch === FULL_BLOCK ? null : under.colour, blink };
  }));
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
  const cells = pictureCells(text, svgLayers(readFileSync(join(screensDir, `${name}.svg`), 'utf8')));
  return { name, text, cells };
}
