// What a phone downloads to play: every file the page loads, compressed as the server sends it, stays
// within 8 MB; and the page loads nothing that build/web does not hold.
'use strict';
const { it } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const { WEB_DIR } = require('./support.js');

const BUDGET_BYTES = 8 * 1000 * 1000;
// What the page loads: the page, its script and the game under their hashed names (web/pack.js).
function pageFiles() {
  const list = path.join(WEB_DIR, 'files.json');
  assert.ok(fs.existsSync(list), `${list} is missing: run ./dev web`);
  const { game } = JSON.parse(fs.readFileSync(list, 'utf8'));
  return ['index.html', 'render_scale.js', game.js, game.wasm, game.data];
}

it('the page downloads at most 8 MB, gzip-compressed', () => {
  let total = 0;
  const sizes = {};
  for (const name of pageFiles()) {
    const file = path.join(WEB_DIR, name);
    assert.ok(fs.existsSync(file), `${file} is missing: run ./dev web`);
    sizes[name] = zlib.gzipSync(fs.readFileSync(file), { level: 9 }).length;
    total += sizes[name];
  }
  console.log(`web figures: ${JSON.stringify({ downloadGzipBytes: total, ...sizes })}`);
  assert.ok(total <= BUDGET_BYTES, `the page downloads ${total} bytes compressed, over ${BUDGET_BYTES}`);
});

it('the page refers only to files that are built beside it', () => {
  const html = fs.readFileSync(path.join(WEB_DIR, 'index.html'), 'utf8');
  const refs = [...html.matchAll(/(?:src|href)\s*=\s*['"]([^'"#?]+)['"]/g)].map((m) => m[1]);
  // The game's names, filled in by the build.
  const game = JSON.parse(/var GAME = (\{[^}]*\})/.exec(html)[1]);
  refs.push(game.js, game.wasm, game.data);
  assert.ok(refs.includes('manifest.webmanifest'));
  for (const ref of refs) {
    assert.ok(!/^[a-z]+:\/\//i.test(ref), `the page loads ${ref} from elsewhere`);
    assert.ok(fs.existsSync(path.join(WEB_DIR, ref)), `the page loads ${ref}, which is not built`);
  }
});
