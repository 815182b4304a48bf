// The page's render scale controller (web/render_scale.js) on simulated devices: each step of the ladder
// costs so many milliseconds a frame, and frames come on 60 Hz vsync. It must settle on the finest step
// that holds 60 Hz, stay there (a few timed tries upwards, no swinging), and follow a device that gets
// slower or faster.
'use strict';
const { describe, it } = require('node:test');
const assert = require('node:assert/strict');
const RenderScale = require('../../web/render_scale.js');

const VSYNC = 1000 / 60;

// Runs `seconds` of frames; cost(index, t) gives a step's draw time. What happened, per step.
function simulate({ ratio = 2, start = 0, seconds = 120, cost }) {
  const scale = new RenderScale({ screenRatio: ratio, start });
  let t = 0;
  const timeAt = new Array(scale.steps.length).fill(0);
  const trace = [];
  while (t < seconds * 1000) {
    const i = scale.index;
    const frame = Math.ceil(cost(i, t) / VSYNC - 1e-9) * VSYNC;
    t += frame;
    timeAt[i] += frame;
    trace.push({ t, i, frame });
    scale.feed(frame, t);
  }
  return { scale, timeAt, trace, at: (since) => trace.filter((f) => f.t >= since * 1000) };
}

const table = (...ms) => (i) => ms[Math.min(i, ms.length - 1)];

describe('the render scale', () => {
  it('never goes above the screen, and keeps its steps distinct', () => {
    for (const ratio of [1, 1.5, 2, 3]) {
      const steps = RenderScale.ladder(ratio);
      assert.ok(steps[0].ratio <= ratio, `ratio ${ratio}: top step ${JSON.stringify(steps[0])}`);
      const keys = steps.map((s) => `${s.ratio}/${s.world}`);
      assert.equal(new Set(keys).size, keys.length, keys.join(' '));
      for (let k = 1; k < steps.length; k++)
        assert.ok(steps[k].ratio * steps[k].world <= steps[k - 1].ratio * steps[k - 1].world, keys.join(' '));
    }
  });

  // Steps of the ladder at ratio 2: [2,1] [1.5,1] [1.25,.8] [1,.75] [1,.6] [.75,.6] [.6,.5]
  const cases = [
    { name: 'a fast phone stays at the top', cost: table(9), start: 0, settle: 0, maxChanges: 0 },
    { name: 'a middling phone settles where 60 Hz holds', cost: table(30, 22, 19, 12, 9), start: 0, settle: 3,
      maxChanges: 16 },
    { name: 'two slow cores settle low, at 60 Hz', cost: table(120, 80, 55, 38, 26, 17, 12), start: 3, settle: 6,
      maxChanges: 18 },
    { name: 'a phone too slow for every step stays at the bottom', cost: table(200, 150, 110, 80, 60, 30, 20),
      start: 3, settle: 6, maxChanges: 3 },
  ];
  for (const c of cases) {
    it(c.name, () => {
      const run = simulate({ start: c.start, cost: c.cost });
      const last = run.at(60);
      const atSettled = last.filter((f) => f.i === c.settle).reduce((a, f) => a + f.frame, 0);
      const lastMs = last.reduce((a, f) => a + f.frame, 0);
      assert.ok(atSettled / lastMs > 0.9,
                `the last minute ran ${Math.round(100 * atSettled / lastMs)}% at step ${c.settle}; ` +
                `steps: ${last.map((f) => f.i).filter((i, k, a) => i !== a[k - 1]).join(',')}`);
      assert.equal(run.scale.index, c.settle);
      assert.ok(run.scale.changes <= c.maxChanges, `${run.scale.changes} changes in two minutes`);
      // Settled, a frame never takes more than its step's budget allows (no slow motion from the scale).
      const worst = Math.max(...last.filter((f) => f.i === c.settle).map((f) => f.frame));
      assert.ok(worst <= 2 * VSYNC + 1e-6, `frames of ${worst.toFixed(1)} ms at the settled step`);
    });
  }

  it('steps down within a second when the phone gets slower, and climbs back when it is fast again', () => {
    const base = table(14, 10, 8, 6, 5, 4, 3);
    // Hot between 20 s and 60 s: three times the cost.
    const run = simulate({ seconds: 180, cost: (i, t) => base(i) * (t >= 20000 && t < 60000 ? 3 : 1) });
    const down = run.trace.find((f) => f.t >= 20000 && f.i > 0);
    assert.ok(down && down.t < 21000, `first step down at ${down && down.t} ms`);
    const hot = run.trace.filter((f) => f.t >= 25000 && f.t < 60000);
    const slowFrames = hot.filter((f) => f.frame > 2 * VSYNC + 1e-6).length;
    assert.ok(slowFrames / hot.length < 0.05, `${slowFrames} of ${hot.length} hot frames beyond 30 Hz`);
    const back = run.trace.find((f) => f.t >= 60000 && f.i === 0);
    assert.ok(back && back.t < 60000 + 70000, `back at the top ${back ? back.t - 60000 : 'never'} ms after it cooled`);
  });

  it('does not keep going back to a step that holds only for its first second', () => {
    // Step 1 looks fine for a second after each change to it (a cache still warm), then misses.
    let entered = 0, last = -1;
    const run = simulate({
      seconds: 120,
      cost: (i, t) => {
        if (i !== last) { last = i; entered = t; }
        if (i === 0) return 30;
        return i === 1 ? (t - entered < 1000 ? 12 : 24) : 10;
      },
    });
    assert.ok(run.scale.changes <= 24, `${run.scale.changes} changes in two minutes`);
    const atTwo = run.at(60).filter((f) => f.i === 2).length / run.at(60).length;
    assert.ok(atTwo > 0.8, `${Math.round(100 * atTwo)}% of the last minute's frames at step 2`);
  });

  it('ignores frames of a page coming back from the background', () => {
    const scale = new RenderScale({ screenRatio: 2, start: 0 });
    for (let k = 0; k < 100; k++) scale.feed(k % 10 === 0 ? 5000 : VSYNC, k * VSYNC);
    assert.equal(scale.index, 0);
  });
});
