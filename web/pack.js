// The page's last build step (web/web.cmake runs it after the link): turns the linked game and the
// page's sources into what build/web serves.
//   node web/pack.js SRC_DIR OUT_DIR
// - zorvanta.js/.wasm/.data are copied under names that carry their content hash
//   (zorvanta.<hash>.js ...): a changed file is a new name, so a browser may keep each one for good;
// - index.html is web/index.html with those names filled in;
// - the icons (192 and 512 px, and a maskable 512 px one) are drawn from web/icon.svg by rsvg-convert;
// - manifest.webmanifest says how the game installs on a home screen;
// - sw.js is web/sw.js with the list of every file and its SHA-256: the worker caches exactly that
//   set, checks each file against it, and serves the page from it offline;
// - files.json lists the same for the tests and the benchmarks.
'use strict';
const crypto = require('crypto');
const fs = require('fs');
const path = require('path');
const { execFileSync } = require('child_process');

const [src, out] = process.argv.slice(2);
if (!src || !out) {
  console.error('usage: node web/pack.js SRC_DIR OUT_DIR');
  process.exit(2);
}

const sha256 = (buf) => crypto.createHash('sha256').update(buf).digest('hex');
const HASHED = /^zorvanta\.[0-9a-f]{12}\.(js|wasm|data)$/;
const THEME = '#000000';

function fail(message) {
  console.error(`pack: ${message}`);
  process.exit(1);
}

// The linked game under hashed names; the hashed copies of earlier builds go.
for (const name of fs.readdirSync(out)) if (HASHED.test(name)) fs.rmSync(path.join(out, name));
const game = {};
for (const ext of ['js', 'wasm', 'data']) {
  const from = path.join(out, `zorvanta.${ext}`);
  if (!fs.existsSync(from)) fail(`${from} is missing (the link did not make it)`);
  const body = fs.readFileSync(from);
  game[ext] = `zorvanta.${sha256(body).slice(0, 12)}.${ext}`;
  fs.writeFileSync(path.join(out, game[ext]), body);
}

// The page, with the game's names.
const template = fs.readFileSync(path.join(src, 'index.html'), 'utf8');
const marker = '/*ZV_GAME_FILES*/null';
if (!template.includes(marker)) fail(`web/index.html has no ${marker} to fill in`);
fs.writeFileSync(path.join(out, 'index.html'), template.replace(marker, JSON.stringify(game)));
fs.copyFileSync(path.join(src, 'render_scale.js'), path.join(out, 'render_scale.js'));

// The icons: the picture as it is (rounded corners) and, for launchers that cut their own shape, with
// its background filling the square.
const svg = fs.readFileSync(path.join(src, 'icon.svg'), 'utf8');
const square = svg.replace(/(<rect id="bg"[^>]*?)\s+rx="[^"]*"/, '$1');
if (square === svg) fail('web/icon.svg has no rounded <rect id="bg"> to square off');
fs.writeFileSync(path.join(out, 'icon.svg'), svg);
const maskableSvg = path.join(out, 'icon-maskable.svg');
fs.writeFileSync(maskableSvg, square);
const icons = [
  { src: 'icon-192.png', sizes: '192x192', from: path.join(out, 'icon.svg'), purpose: 'any' },
  { src: 'icon-512.png', sizes: '512x512', from: path.join(out, 'icon.svg'), purpose: 'any' },
  { src: 'icon-maskable-512.png', sizes: '512x512', from: maskableSvg, purpose: 'maskable' },
];
for (const icon of icons) {
  const px = icon.sizes.split('x')[0];
  try {
    execFileSync('rsvg-convert', ['-w', px, '-h', px, icon.from, '-o', path.join(out, icon.src)]);
  } catch (e) {
    fail(`rsvg-convert could not draw ${icon.src} (Debian package librsvg2-bin): ${e.message}`);
  }
}
fs.rmSync(maskableSvg);

const manifest = {
  name: 'Zorvanta',
  short_name: 'Zorvanta',
  description: 'Arcade car racing: six levels a mode, cars to buy, played by touch.',
  id: './',
  start_url: './',
  scope: './',
  display: 'fullscreen',
  orientation: 'landscape',
  theme_color: THEME,
  background_color: THEME,
  categories: ['games'],
  icons: [
    ...icons.map(({ src: s, sizes, purpose }) => ({ src: s, sizes, type: 'image/png', purpose })),
    { src: 'icon.svg', sizes: 'any', type: 'image/svg+xml', purpose: 'any' },
  ],
};
fs.writeFileSync(path.join(out, 'manifest.webmanifest'), JSON.stringify(manifest, null, 1) + '\n');

// Everything the page needs, with its hash; the version is the hash of that list.
const names = ['index.html', 'render_scale.js', 'manifest.webmanifest', 'icon.svg', ...icons.map((i) => i.src),
               game.js, game.wasm, game.data];
const files = names.map((name) => ({ url: name, sha256: sha256(fs.readFileSync(path.join(out, name))) }));
const version = sha256(JSON.stringify(files)).slice(0, 16);
const swTemplate = fs.readFileSync(path.join(src, 'sw.js'), 'utf8');
const swMarker = '/*ZV_BUILD*/null';
if (!swTemplate.includes(swMarker)) fail(`web/sw.js has no ${swMarker} to fill in`);
fs.writeFileSync(path.join(out, 'sw.js'), swTemplate.replace(swMarker, JSON.stringify({ version, files })));
fs.writeFileSync(path.join(out, 'files.json'), JSON.stringify({ version, game, files }, null, 1) + '\n');
console.log(`pack: version ${version}, ${files.length} files cached by the worker`);
