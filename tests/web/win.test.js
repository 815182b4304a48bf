// A whole race in the page: with ?autopilot=1 the player's car drives itself, and level 1 ends on the
// win panel. Slow (a full race in real time), so it runs on its own profile after the play test.
'use strict';
const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const w = require('./support.js');

describe('a race won in a phone browser', () => {
  let env, page;
  before(async () => {
    env = await w.openBrowser();
    page = await w.newPhonePage(env.browser);
  });
  after(async () => {
    if (env) await env.close();
  });

  it('reaches the win panel of level 1 on autopilot', { timeout: 300000 }, async () => {
    await w.openGame(page, env.url + '?autopilot=1');
    await w.tap(page, 'START');
    await w.tap(page, 'ACCEPT');
    await w.tap(page, 'Play Button');
    await w.tap(page, 'Race Mode');
    await w.tap(page, 'Level 1');
    const t0 = Date.now();
    const s = await w.waitFor(page, 'the win panel', (s) => s.panels.includes('Canvas/Level Complete UI') ||
                              s.panels.includes('Canvas/Level Fail UI'), 240000);
    console.log(`web figures: {"raceToPanelS":${Math.round((Date.now() - t0) / 100) / 10}}`);
    // The interstitial that may follow a race stands in front of the panel: closed as a player would.
    await w.sleep(1500);
    const front = await w.screen(page);
    if (front.buttons.some((b) => b.text === 'CLOSE' && b.interactable)) {
      await w.tap(page, 'CLOSE');
      await w.sleep(1000);
    }
    await w.shoot(page, 'win.png');
    assert.ok(s.panels.includes('Canvas/Level Complete UI'), `the race ended on ${JSON.stringify(s.panels)}`);
  });
});
