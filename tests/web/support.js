// Helpers for the browser tests: the page served from build/web, a phone-sized headless Chromium, and
// the game's debug hook (zv_web_screen: the visible buttons with their rectangles in CSS pixels).
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const assert = require('node:assert/strict');
const puppeteer = require('puppeteer-core');
const { start } = require('../../web/serve.js');

const ROOT = path.join(__dirname, '..', '..');
const WEB_DIR = process.env.ZV_WEB_DIR || path.join(ROOT, 'build', 'web');
const SHOT_DIR = process.env.ZV_WEB_SHOTS || path.join(ROOT, 'build', 'web-test');
const PHONE = { width: 844, height: 390, isMobile: true, hasTouch: true, deviceScaleFactor: 1, isLandscape: true };

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The cores this process may run on (its affinity, as taskset set it).
function allowedCpus() {
  const line = fs.readFileSync('/proc/self/status', 'utf8').split('\n').find((l) => l.startsWith('Cpus_allowed_list:'));
  const cpus = [];
  for (const part of line.split(':')[1].trim().split(',')) {
    const [a, b] = part.split('-').map(Number);
    for (let c = a; c <= (Number.isNaN(b) || b === undefined ? a : b); c++) cpus.push(c);
  }
  return cpus;
}

// The page's server and a browser on a profile of its own. `requests` lists the paths the server was
// asked for. With `cpus` (a number) the browser runs on that many of this process's cores (taskset).
async function openBrowser({ cpus } = {}) {
  const server = await start(WEB_DIR, 0);
  const requests = [];
  server.on('request', (req) => requests.push(req.url));
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'zv-web-'));
  fs.mkdirSync(path.join(profile, 'chromium'));
  const executable = process.env.CHROMIUM || '/usr/bin/chromium';
  const args = ['--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--mute-audio'];
  let launch = { executablePath: executable, headless: 'new', userDataDir: path.join(profile, 'chromium'), args };
  if (cpus) {
    const mine = allowedCpus();
    assert.ok(mine.length >= cpus, `${cpus} cores asked for, this process may use ${mine.join(',')}`);
    const wrapper = path.join(profile, 'chromium-on-cores');
    fs.writeFileSync(wrapper, `#!/bin/sh\nexec taskset -c ${mine.slice(0, cpus).join(',')} ${executable} "$@"\n`, { mode: 0o755 });
    launch = { ...launch, executablePath: wrapper };
  }
  const browser = await puppeteer.launch(launch);
  const url = `http://127.0.0.1:${server.address().port}/`;
  return {
    browser, server, url, requests,
    async close() {
      await browser.close();
      server.close();
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}

async function newPhonePage(browser) {
  const page = await browser.newPage();
  await page.setViewport(PHONE);
  page.zvLog = [];
  page.on('console', (m) => page.zvLog.push(m.text()));
  page.on('pageerror', (e) => page.zvLog.push('pageerror: ' + e.message));
  return page;
}

// Opens the page and waits for the game's first frame; the milliseconds that took.
async function openGame(page, url) {
  const t0 = Date.now();
  await page.goto(url, { waitUntil: 'load' });
  await page.waitForFunction('window.zvStartedAt !== undefined', { timeout: 30000 }).catch((e) => {
    throw new Error(`the game did not start: ${e.message}\n${page.zvLog.join('\n')}`);
  });
  // The first painted frame follows the start within one animation frame.
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  return Date.now() - t0;
}

async function screen(page) {
  return JSON.parse(await page.evaluate(() => Module.UTF8ToString(Module._zv_web_screen())));
}

function findButton(s, target) {
  const matches = (b) => b.text === target || b.path === target || b.path.endsWith('/' + target);
  // Later buttons paint over earlier ones: the last match is the one a finger reaches.
  return s.buttons.filter(matches).pop();
}

// Waits until a button (by its text or the end of its path) is visible and may be pressed, then taps
// its middle with a finger, as a player would.
async function tap(page, target, timeoutMs = 15000) {
  const until = Date.now() + timeoutMs;
  let s;
  for (;;) {
    s = await screen(page);
    const b = findButton(s, target);
    if (b && b.interactable && b.w > 0 && b.h > 0) {
      await page.touchscreen.tap(b.x + b.w / 2, b.y + b.h / 2);
      return b;
    }
    if (Date.now() > until)
      throw new Error(`no button "${target}" to tap on scene ${s.scene}; visible: ` +
                      s.buttons.map((x) => `${x.path} "${x.text}"`).join(', '));
    await sleep(100);
  }
}

async function waitFor(page, what, test, timeoutMs = 15000) {
  const until = Date.now() + timeoutMs;
  let s;
  for (;;) {
    s = await screen(page);
    if (test(s)) return s;
    if (Date.now() > until)
      throw new Error(`timed out waiting for ${what}; on scene ${s.scene}, panels ${JSON.stringify(s.panels)}`);
    await sleep(100);
  }
}

// A small sample of the canvas as it is displayed: {distinct colours, a checksum}.
async function canvasSample(page) {
  return page.evaluate(() => new Promise((resolve) => {
    requestAnimationFrame(() => {
      const src = document.getElementById('canvas');
      const c = document.createElement('canvas');
      c.width = 96;
      c.height = 48;
      const g = c.getContext('2d');
      g.drawImage(src, 0, 0, c.width, c.height);
      const d = g.getImageData(0, 0, c.width, c.height).data;
      const colours = new Set();
      let sum = 0;
      for (let i = 0; i < d.length; i += 4) {
        colours.add((d[i] >> 3) << 10 | (d[i + 1] >> 3) << 5 | (d[i + 2] >> 3));
        sum = (sum * 31 + d[i] + 7 * d[i + 1] + 13 * d[i + 2]) >>> 0;
      }
      resolve({ colours: colours.size, sum });
    });
  }));
}

// Animation frames the page ran over `ms` milliseconds, per second (the game steps once a frame).
async function frameRate(page, ms) {
  return page.evaluate((ms) => new Promise((resolve) => {
    let n = 0;
    const t0 = performance.now();
    const step = (t) => {
      n++;
      if (t - t0 < ms) requestAnimationFrame(step);
      else resolve(1000 * n / (t - t0));
    };
    requestAnimationFrame(step);
  }), ms);
}

async function shoot(page, name) {
  fs.mkdirSync(SHOT_DIR, { recursive: true });
  const file = path.join(SHOT_DIR, name);
  await page.screenshot({ path: file });
  return file;
}

module.exports = { openBrowser, newPhonePage, openGame, screen, tap, waitFor, canvasSample, frameRate, shoot, sleep,
                   WEB_DIR };
