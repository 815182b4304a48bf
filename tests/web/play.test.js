// The page on a phone-sized headless Chromium: the boot screen, the first-run panel and consent tapped
// through to the menu, a level started and driven, the picture drawn and moving, a race that pauses when
// the page is hidden, and the progress still there after a reload. Screenshots go to build/web-test/.
'use strict';
const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const w = require('./support.js');

describe('the game in a phone browser', () => {
  let env, page;
  const figures = {};

  before(async () => {
    env = await w.openBrowser();
    page = await w.newPhonePage(env.browser);
  });
  after(async () => {
    if (Object.keys(figures).length) console.log('web figures: ' + JSON.stringify(figures));
    if (env) await env.close();
  });

  it('opens on the boot screen with the first-run panel', async () => {
    figures.firstFrameMs = await w.openGame(page, env.url);
    const s = await w.waitFor(page, 'the first-run panel', (s) => s.panels.includes('Canvas/First Run Panel'));
    assert.equal(s.scene, 'Boot');
    const shown = await w.canvasSample(page);
    assert.ok(shown.colours > 4, `the canvas shows ${shown.colours} colours: blank`);
    // The page never scrolls: the canvas fills the viewport exactly.
    const box = await page.evaluate(() => {
      const r = document.getElementById('canvas').getBoundingClientRect();
      return { w: r.width, h: r.height, sw: document.documentElement.scrollWidth, sh: document.documentElement.scrollHeight };
    });
    assert.deepEqual(box, { w: 844, h: 390, sw: 844, sh: 390 });
  });

  it('taps through the first-run panel and consent to the menu', async () => {
    await w.tap(page, 'START');
    await w.waitFor(page, 'the consent screen', (s) => s.scene === 'Consent');
    await w.tap(page, 'ACCEPT');
    await w.waitFor(page, 'the menu', (s) => s.scene === 'Menu');
    await w.tap(page, 'Play Button');
    await w.sleep(700);
    await w.shoot(page, 'menu.png');
  });

  it('starts level 1 and drives', async () => {
    await w.tap(page, 'Race Mode');
    await w.tap(page, 'Level 1');
    await w.waitFor(page, 'the race', (s) => s.scene === 'GamePlay', 30000);
    // The countdown, then full throttle for six seconds of game time. The car must have gone somewhere.
    const start = await w.waitFor(page, 'the player to have control', (s) => s.player && s.player.canControl, 60000);
    const a = await w.canvasSample(page);
    // A finger held on the on-screen GAS pedal where the race shows one, else the Up key.
    const gas = start.buttons.filter((b) => b.text === 'GAS' && b.w > 0).pop();
    if (gas) await page.touchscreen.touchStart(gas.x + gas.w / 2, gas.y + gas.h / 2);
    else await page.keyboard.down('ArrowUp');
    figures.drivenBy = gas ? 'touch' : 'keys';
    const fps = w.frameRate(page, 3000);
    const end = await w.waitFor(page, 'six seconds of driving', (s) => s.time > start.time + 6, 60000);
    figures.raceFps = Math.round(await fps * 10) / 10;
    const b = await w.canvasSample(page);
    const moved = Math.hypot(end.player.x - start.player.x, end.player.z - start.player.z);
    figures.driven = { from: start.time, to: end.time, metres: Math.round(moved * 10) / 10 };
    assert.ok(moved > 5, `the car moved ${moved.toFixed(2)} m in six seconds at full throttle`);
    assert.ok(a.colours > 8 && b.colours > 8, `the race shows ${a.colours} and ${b.colours} colours`);
    assert.notEqual(a.sum, b.sum, 'the picture did not change while driving');
    await w.shoot(page, 'race.png');
    if (gas) await page.touchscreen.touchEnd();
    else await page.keyboard.up('ArrowUp');
  });

  it('pauses the race when the page is hidden', async () => {
    const s0 = await w.screen(page);
    assert.ok(!s0.panels.includes('Canvas/Pause UI'), 'paused before the page was hidden');
    await page.evaluate(() => window.dispatchEvent(new Event('pagehide')));
    await w.waitFor(page, 'the pause panel', (s) => s.panels.includes('Canvas/Pause UI'), 5000);
  });

  it('asks to turn the device when held upright', async () => {
    const upright = await w.newPhonePage(env.browser);
    await upright.setViewport({ width: 390, height: 844, isMobile: true, hasTouch: true, deviceScaleFactor: 1 });
    await upright.goto(env.url + 'index.html?upright', { waitUntil: 'load' });
    const turn = await upright.evaluate(() => {
      const el = document.getElementById('turn');
      return { shown: getComputedStyle(el).display !== 'none', text: el.innerText };
    });
    await upright.close();
    assert.ok(turn.shown, 'no "turn your device" notice in portrait');
    assert.match(turn.text, /Turn your device/);
  });

  it('keeps the progress over a reload', async () => {
    // What pagehide saved is in IndexedDB; the reload reads it back and asks nothing again.
    await page.evaluate(() => new Promise((resolve) => {
      Module.onSaved = resolve;
      Module._zv_web_hidden();
    }));
    const t0 = Date.now();
    figures.reloadFirstFrameMs = await w.openGame(page, env.url);
    const s = await w.waitFor(page, 'the menu without questions', (s) => s.scene === 'Menu', 20000);
    figures.reloadToMenuMs = Date.now() - t0;
    assert.ok(!s.panels.includes('Canvas/First Run Panel'));
    assert.ok(!s.panels.includes('Canvas/Privacy Panel'));
    // The log and the analytics events came back too, the analytics as whole JSON lines.
    const saved = await page.evaluate(() => {
      const dir = '/zorvanta';
      const names = FS.readdir(dir);
      const analytics = names.includes('analytics.jsonl') ? FS.readFile(dir + '/analytics.jsonl', { encoding: 'utf8' }) : '';
      return { names, analytics };
    });
    assert.ok(saved.names.includes('prefs.db'), JSON.stringify(saved.names));
    assert.ok(saved.names.includes('zorvanta.log'), JSON.stringify(saved.names));
    const lines = saved.analytics.split('\n').filter((l) => l);
    assert.ok(lines.length > 0, 'no analytics events were kept');
    for (const line of lines) assert.ok(JSON.parse(line).event, line);
  });
});
