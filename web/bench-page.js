// Times the page's race frames in headless Chromium: serves DIR, opens ?bench-frames=N on a phone-sized
// touch screen and prints the page's one `zv-bench {json}` line (its JSON alone with --json). For
// ./dev bench (bench/run_bench.py), which runs it on two cores and on all of them.
//   node web/bench-page.js [--dir build/web] [--frames 600] [--size 844x390] [--ratio 3] [--json]
//                          [--step N: the render scale held at step N of its ladder]
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const { start } = require('./serve.js');

function options(argv) {
  const o = { dir: path.join(__dirname, '..', 'build', 'web'), frames: 600, size: '844x390', ratio: 3, json: false };
  for (let i = 0; i < argv.length; i++) {
    const a = argv[i];
    const value = () => {
      if (i + 1 >= argv.length) throw new Error(`${a} needs a value`);
      return argv[++i];
    };
    if (a === '--dir') o.dir = value();
    else if (a === '--frames') o.frames = Number(value());
    else if (a === '--size') o.size = value();
    else if (a === '--ratio') o.ratio = Number(value());
    else if (a === '--json') o.json = true;
    else if (a === '--step') o.step = Number(value());
    else throw new Error(`unknown argument ${a}`);
  }
  const m = /^(\d+)x(\d+)$/.exec(o.size);
  if (!m) throw new Error(`--size ${o.size} is not WxH`);
  o.width = Number(m[1]);
  o.height = Number(m[2]);
  if (!(o.frames > 0) || !(o.ratio > 0)) throw new Error('--frames and --ratio take positive numbers');
  return o;
}

async function main() {
  const o = options(process.argv.slice(2));
  const puppeteer = require(path.join(__dirname, '..', 'node_modules', 'puppeteer-core'));
  const server = await start(o.dir, 0);
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'zv-bench-page-'));
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium', headless: 'new', userDataDir: profile,
    args: ['--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--mute-audio'],
  });
  try {
    const page = await browser.newPage();
    await page.setViewport({ width: o.width, height: o.height, isMobile: true, hasTouch: true,
                             deviceScaleFactor: o.ratio, isLandscape: o.width > o.height });
    const line = new Promise((resolve, reject) => {
      page.on('console', (m) => { if (m.text().startsWith('zv-bench ')) resolve(m.text()); });
      page.on('pageerror', (e) => reject(new Error(`the page failed: ${e.message}`)));
    });
    await page.goto(`http://127.0.0.1:${server.address().port}/?bench-frames=${o.frames}${o.step !== undefined ? `&render-step=${o.step}` : ''}`, { waitUntil: 'load' });
    const timeout = new Promise((_, reject) => setTimeout(() => reject(new Error('no zv-bench line within 4 minutes')),
                                                          240000));
    const text = await Promise.race([line, timeout]);
    console.log(o.json ? text.slice('zv-bench '.length) : text);
  } finally {
    await browser.close();
    server.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

main().then(() => process.exit(0), (e) => {
  console.error(`bench-page: ${e.message}`);
  process.exit(1);
});
