// The page as a phone app: saves that cannot be kept are said on screen (IndexedDB blocked, a tiny
// quota) and never overwrite progress the session could not read; the device's tilt steers; the back
// button is the game's back key and never leaves the page; a returning visit comes from the service
// worker's cache; on two cores the render scale goes down until the race keeps its pace.
'use strict';
const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const w = require('./support.js');

const notice = (page) => page.evaluate(() => {
  const el = document.getElementById('storage');
  return getComputedStyle(el).display === 'none' ? '' : el.textContent;
});
const waitNotice = async (page, what, test, timeoutMs = 20000) => {
  const until = Date.now() + timeoutMs;
  for (;;) {
    const text = await notice(page);
    if (test(text)) return text;
    if (Date.now() > until) throw new Error(`timed out waiting for ${what}; the notice reads "${text}"`);
    await w.sleep(200);
  }
};
// Every save so far has reached the store (or failed): the next one starts now.
const saveNow = (page) => page.evaluate(() => new Promise((resolve) => {
  Module.onSaved = (err) => resolve(err ? String(err.message || err) : '');
  Module._zv_web_hidden();
}));
// Boot to the main menu through the first-run panel and consent, where they show.
async function toMenu(page) {
  const until = Date.now() + 30000;
  for (;;) {
    const s = await w.screen(page);
    if (s.scene === 'Menu') return;
    const b = s.buttons.find((b) => (b.text === 'START' || b.text === 'ACCEPT') && b.interactable && b.w > 0);
    if (b) await page.touchscreen.tap(b.x + b.w / 2, b.y + b.h / 2);
    if (Date.now() > until) throw new Error(`no way to the menu from ${s.scene}: ${JSON.stringify(s.panels)}`);
    await w.sleep(300);
  }
}
// An interstitial in front: closed as a player would.
async function dismissAd(page) {
  await w.sleep(800);
  if ((await w.screen(page)).buttons.some((b) => b.text === 'CLOSE' && b.interactable)) {
    await w.tap(page, 'CLOSE');
    await w.sleep(500);
  }
}
const blockIndexedDb = (page, times) => page.evaluateOnNewDocument((times) => {
  const open = indexedDB.open.bind(indexedDB);
  let left = times;
  indexedDB.open = function () {
    if (left-- > 0) throw new DOMException('blocked by the test', 'SecurityError');
    return open(...arguments);
  };
}, times);

describe('saves that cannot be kept', () => {
  let env;
  before(async () => { env = await w.openBrowser(); });
  after(async () => { if (env) await env.close(); });

  it('says so when IndexedDB cannot be opened, and the game plays on', async () => {
    const page = await w.newPhonePage(env.browser);
    await blockIndexedDb(page, 1e9);
    await w.openGame(page, env.url);
    const text = await waitNotice(page, 'the storage notice', (t) => t !== '');
    assert.match(text, /will not be kept/);
    await toMenu(page);
    assert.match(await notice(page), /will not be kept/, 'a save in the menu took the notice away');
    await w.shoot(page, 'storage-blocked.png');
    await page.close();
  });

  it('says so when the store is full, and a later save that works clears it', async () => {
    const page = await w.newPhonePage(env.browser);
    const cdp = await page.target().createCDPSession();
    const origin = env.url.replace(/\/$/, '');
    await cdp.send('Storage.overrideQuotaForOrigin', { origin, quotaSize: 4096 });
    await w.openGame(page, env.url);
    await toMenu(page);
    assert.notEqual(await saveNow(page), '', 'a save into a 4 KB store reported success');
    assert.match(await waitNotice(page, 'the storage notice', (t) => t !== ''), /full/);
    await cdp.send('Storage.overrideQuotaForOrigin', { origin });  // the browser's own quota again
    assert.equal(await saveNow(page), '');
    await waitNotice(page, 'the notice to go', (t) => t === '');
    // What that save kept is there after a reload: no welcome, no consent.
    await w.openGame(page, env.url);
    const s = await w.waitFor(page, 'the menu', (s) => s.scene === 'Menu', 20000);
    assert.ok(!s.panels.includes('Canvas/First Run Panel'));
    await page.close();
  });

  it('never writes a fresh store over saves it could not read', async () => {
    // A player's progress (past the welcome and consent), then a start whose read fails once.
    const page = await w.newPhonePage(env.browser);
    await w.openGame(page, env.url + '?unread');
    const first = await w.waitFor(page, 'the welcome or the menu', (s) => s.scene === 'Menu' ||
                                  s.panels.includes('Canvas/First Run Panel'), 20000);
    if (first.scene !== 'Menu') await toMenu(page);
    assert.equal(await saveNow(page), '');
    await page.close();
    const unread = await w.newPhonePage(env.browser);
    await blockIndexedDb(unread, 1);
    await w.openGame(unread, env.url + '?unread');
    await waitNotice(unread, 'the storage notice', (t) => t !== '');
    await w.waitFor(unread, 'the first-run panel', (s) => s.panels.includes('Canvas/First Run Panel'));
    await toMenu(unread);
    const refused = await saveNow(unread);
    assert.match(refused, /unread/, `a save over unread progress: "${refused}"`);
    await unread.close();
    const again = await w.newPhonePage(env.browser);
    await w.openGame(again, env.url + '?unread');
    const s = await w.waitFor(again, 'the menu', (s) => s.scene === 'Menu', 20000);
    assert.ok(!s.panels.includes('Canvas/First Run Panel'), 'the earlier progress was overwritten');
    assert.equal(await notice(again), '');
    await again.close();
  });
});

describe('the phone in the player\'s hands', () => {
  let env, page;
  before(async () => {
    env = await w.openBrowser();
    page = await w.newPhonePage(env.browser);
    await w.openGame(page, env.url);
    await toMenu(page);
  });
  after(async () => { if (env) await env.close(); });

  const back = async () => {
    const before = page.url();
    await page.evaluate(() => history.back());
    await w.sleep(600);
    assert.equal(page.url(), before, 'back left the page');
    assert.ok(await page.evaluate(() => history.length) >= 2);
  };

  it('goes back from a panel and asks before leaving from the menu, and stays on the page', async () => {
    await dismissAd(page);
    await w.tap(page, 'Settings Button');
    const open = await w.waitFor(page, 'the settings', (s) => s.panels.some((p) => p.endsWith('/Settings')));
    const settings = open.panels.find((p) => p.endsWith('/Settings'));
    await back();
    await w.waitFor(page, 'the settings to close', (s) => !s.panels.includes(settings));
    await back();
    await w.waitFor(page, 'the exit prompt', (s) => s.panels.some((p) => p.endsWith('/Exit Panel')));
    await back();
    await w.waitFor(page, 'the exit prompt to close', (s) => !s.panels.some((p) => p.endsWith('/Exit Panel')));
  });

  it('steers by the device\'s tilt, from where it was held at the start', async () => {
    // The tilt scheme, chosen in the settings (an interstitial may come in front of them first).
    for (let tries = 0; ; tries++) {
      await dismissAd(page);
      await w.tap(page, 'Settings Button');
      const shown = await w.waitFor(page, 'the settings', (s) => s.buttons.some((b) => b.path.endsWith('/Tilt Button') &&
                                    b.interactable), 3000).then(() => true, () => false);
      if (shown) break;
      assert.ok(tries < 3, 'the settings never opened');
    }
    await w.tap(page, 'Tilt Button');
    await w.tap(page, 'Close Button');
    await dismissAd(page);
    await w.tap(page, 'Play Button');
    await w.tap(page, 'Race Mode');
    await w.tap(page, 'Level 1');
    // Held turned 12 degrees through the countdown: that is level.
    const roll = (deg) => page.evaluate((deg) => {
      // Landscape (the screen at 90 degrees), the phone upright and turned by `deg`, clockwise.
      window.dispatchEvent(new DeviceOrientationEvent('deviceorientation', { alpha: 0, beta: deg, gamma: -90 }));
    }, deg);
    const until = Date.now() + 60000;
    let s;
    do {
      await roll(12);
      await w.sleep(100);
      s = await w.screen(page);
    } while (!(s.player && s.player.canControl) && Date.now() < until);
    assert.ok(s.player && s.player.canControl, 'the race did not start');
    const pads = s.buttons.filter((b) => b.path.includes('/Touch Controls/Tilt/'));
    const gas = pads.find((b) => b.text === 'GAS');
    assert.ok(gas, JSON.stringify(pads));
    await page.touchscreen.touchStart(gas.x + gas.w / 2, gas.y + gas.h / 2);
    const drive = async (deg, ms) => {
      const a = await w.screen(page);
      for (const t0 = Date.now(); Date.now() - t0 < ms;) {
        await roll(deg);
        await w.sleep(100);
      }
      const b = await w.screen(page);
      const heading = (p) => Math.atan2(p.fx, p.fz) * 180 / Math.PI;
      return { steer: b.player.steer, turned: ((heading(b.player) - heading(a.player) + 540) % 360) - 180 };
    };
    const level = await drive(12, 2000);
    const right = await drive(12 + 30, 700);
    await drive(12, 700);
    const left = await drive(12 - 30, 700);
    await page.touchscreen.touchEnd();
    const figures = { level, right, left };
    assert.ok(Math.abs(level.steer) < 0.2, JSON.stringify(figures));
    assert.ok(right.steer > 0.5 && left.steer < -0.5, JSON.stringify(figures));
    // The car turned right (clockwise seen from above) under the right tilt; what follows may be a
    // barrier's doing, so the left tilt is judged by the steering alone.
    assert.ok(right.turned > 10, `the car's heading: ${JSON.stringify(figures)}`);
    await w.shoot(page, 'race-tilt.png');
  });

  it('pauses the race with back, and resumes with the next', async () => {
    const s = await w.screen(page);
    assert.equal(s.scene, 'GamePlay');
    assert.ok(!s.panels.includes('Canvas/Pause UI'));
    await back();
    await w.waitFor(page, 'the pause panel', (s) => s.panels.includes('Canvas/Pause UI'));
    await dismissAd(page);  // the player's own pause may bring its interstitial
    const shown = await w.canvasSample(page);
    assert.ok(shown.colours > 8, 'the paused page is not drawn');
    await back();
    await w.waitFor(page, 'the race again', (s) => !s.panels.includes('Canvas/Pause UI'));
  });

  it('pauses without an ad when the page is hidden', async () => {
    await page.evaluate(() => {
      Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'hidden' });
      document.dispatchEvent(new Event('visibilitychange'));
    });
    await w.waitFor(page, 'the pause panel', (s) => s.panels.includes('Canvas/Pause UI'), 5000);
    await page.evaluate(() => {
      delete document.visibilityState;
      document.dispatchEvent(new Event('visibilitychange'));
    });
    await w.sleep(1500);
    const back = await w.screen(page);
    assert.ok(back.panels.includes('Canvas/Pause UI'), JSON.stringify(back.panels));
    assert.ok(!back.buttons.some((b) => b.text === 'CLOSE' && b.interactable), 'an ad stands in front of the pause');
  });
});

describe('a returning visit', () => {
  let env;
  before(async () => { env = await w.openBrowser(); });
  after(async () => { if (env) await env.close(); });

  it('is served by the service worker and downloads none of the game', async () => {
    const page = await w.newPhonePage(env.browser);
    await w.openGame(page, env.url);
    await page.waitForFunction('navigator.serviceWorker.controller !== null', { timeout: 30000 });
    await page.close();
    env.requests.length = 0;
    const again = await w.newPhonePage(env.browser);
    await w.openGame(again, env.url);
    const files = await again.evaluate(() => performance.getEntriesByType('resource').map((e) => e.name));
    const game = files.filter((f) => /zorvanta\.[0-9a-f]+\.(js|wasm|data)$/.test(f));
    assert.equal(game.length, 3, JSON.stringify(files));
    // The browser may ask for sw.js (its update check) and the icons itself; the game is not asked for.
    const game2 = env.requests.filter((r) => /^\/(\?.*)?$|index\.html|render_scale|zorvanta/.test(r));
    assert.deepEqual(game2, [], `asked of the server on the second visit (all: ${env.requests.join(' ')})`);
    await again.close();
  });
});

describe('the render scale on two cores', () => {
  let env;
  before(async () => { env = await w.openBrowser({ cpus: 2 }); });
  after(async () => { if (env) await env.close(); });

  it('goes down until the race keeps its pace, and says where it settled', { timeout: 240000 }, async () => {
    const page = await w.newPhonePage(env.browser);
    await page.setViewport({ width: 844, height: 390, isMobile: true, hasTouch: true, deviceScaleFactor: 3, isLandscape: true });
    // As if an earlier visit had drawn at the top step: this one must find its way down.
    await page.evaluateOnNewDocument(() => localStorage.setItem('zv-render-step', '0'));
    const line = new Promise((resolve) => page.on('console', (m) => {
      if (m.text().startsWith('zv-bench ')) resolve(JSON.parse(m.text().slice('zv-bench '.length)));
    }));
    await page.goto(env.url + '?bench-frames=300', { waitUntil: 'load' });
    const b = await line;
    console.log('web figures: ' + JSON.stringify({ twoCores: b }));
    assert.ok(b.render_scale.step > 0 && b.scale_changes > 0, `stayed at the top step on two cores: ${JSON.stringify(b)}`);
    assert.equal(b.canvas.width, Math.floor(844 * b.render_scale.pixel_ratio), JSON.stringify(b));
    assert.ok(b.median_frame_ms > 0 && b.p99_frame_ms >= b.median_frame_ms, JSON.stringify(b));
    assert.ok(b.game_speed > 0.8, `the race ran at ${b.game_speed} of its speed: ${JSON.stringify(b)}`);
    // A later visit starts where this one settled.
    assert.equal(await page.evaluate(() => localStorage.getItem('zv-render-step')), String(b.render_scale.step));
  });
});

describe('a first visit held upright', () => {
  let env;
  before(async () => { env = await w.openBrowser(); });
  after(async () => { if (env) await env.close(); });

  it('keeps the welcome for when the phone is turned', async () => {
    const page = await w.newPhonePage(env.browser);
    await page.setViewport({ width: 390, height: 844, isMobile: true, hasTouch: true, deviceScaleFactor: 1 });
    await page.goto(env.url, { waitUntil: 'load' });
    await w.sleep(4000);
    assert.equal(await page.evaluate(() => window.zvStartedAt), undefined, 'the game started behind the notice');
    await w.shoot(page, 'upright.png');
    await page.close();
    // The next visit, in landscape, is still the first one.
    const again = await w.newPhonePage(env.browser);
    await w.openGame(again, env.url);
    await w.waitFor(again, 'the first-run panel', (s) => s.panels.includes('Canvas/First Run Panel'));
    await again.close();
  });
});
