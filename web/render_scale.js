// How finely the page draws: a ladder of render scales from the screen's own pixels down to a fraction
// of them, and a controller that climbs down it while the frames miss their budget and back up when
// there is room. Each step sets the canvas's pixel ratio (pixels per CSS pixel) and the fraction of
// those pixels the 3D view is drawn at; below the first steps the 3D view is drawn offscreen without
// multisampling and stretched over the canvas (the game's render scale).
//
// The page feeds it the time between its animation frames (feed) and applies the step it asks for
// (onChange). It never judges a frame while the page is hidden or before the game runs: the page only
// feeds it then.
//
// Budget: one frame at 60 Hz (a racing game's picture is worth less than its smoothness). A window of
// frames whose median misses it by a quarter steps down at once; frames that hold it for two windows
// try the step above, and a step that misses within 15 s of being taken is not tried for twice as long
// as the last time (3 s, 6 s, ... up to a minute), so the scale settles instead of swinging. Plain script for the page;
// a module for node (the tests).
(function (root) {
  'use strict';

  const BUDGET_MS = 1000 / 60;
  const SLOW = 1.25;  // a window's median over its budget times this steps down
  const HOLD = 1.08;  // ... at most the budget times this, for two windows, tries the step above
  const WINDOW = 24;       // frames judged together
  const PROBE_WINDOW = 10; // frames a step tried upwards has to show it holds
  const WINDOW_MS = 500;
  const FIRST_BACKOFF_MS = 3000;
  const MAX_BACKOFF_MS = 60000;
  const SETTLE_MS = 15000;  // a step that misses within this long of being taken counts as a failed try

  // Best first: [canvas pixel ratio (at most the screen's), 3D view fraction].
  const STEPS = [[3, 1], [2, 1], [1.5, 1], [1.25, 0.8], [1, 0.75], [1, 0.6], [0.75, 0.6], [0.6, 0.5]];

  function median(xs) {
    const s = xs.slice().sort((a, b) => a - b);
    return s.length ? s[Math.floor(s.length / 2)] : 0;
  }

  // The steps for a screen of `screenRatio` device pixels per CSS pixel: none finer than the screen.
  function ladder(screenRatio) {
    const top = Math.max(0.5, screenRatio || 1);
    const out = [];
    for (const [ratio, world] of STEPS) {
      const r = Math.min(ratio, top);
      const prev = out[out.length - 1];
      if (!prev || prev.ratio !== r || prev.world !== world) out.push({ ratio: r, world });
    }
    return out;
  }

  // opts: { screenRatio, start (index into the ladder), onChange(step, index) }
  function RenderScale(opts) {
    this.steps = ladder(opts.screenRatio);
    this.index = Math.min(Math.max(0, opts.start | 0), this.steps.length - 1);
    this.onChange = opts.onChange || function () {};
    this.frames = [];
    this.goodWindows = 0;
    this.probing = false;
    this.changes = 0;
    this.lastChangeAt = 0;
    this.blockedUntil = {};  // step index -> time before which it is not tried again
    this.backoff = {};       // step index -> the last wait
  }

  RenderScale.prototype.step = function () { return this.steps[this.index]; };


  RenderScale.prototype.go = function (index, now) {
    this.index = index;
    this.frames = [];
    this.spent = 0;
    this.goodWindows = 0;
    this.changes++;
    this.lastChangeAt = now;
    this.onChange(this.steps[index], index);
  };

  // One frame of `ms` milliseconds, ending at `now` (ms, any clock).
  RenderScale.prototype.feed = function (ms, now) {
    if (!(ms > 0) || ms > 1000) return;  // a frame that long is the page coming back, not a draw
    this.frames.push(ms);
    this.spent = (this.spent || 0) + ms;
    // A window is so many frames, or half a second of slow ones (a slow step is left quickly).
    const size = this.probing ? PROBE_WINDOW : WINDOW;
    if (this.frames.length < size && !(this.spent >= WINDOW_MS && this.frames.length >= 3)) return;
    this.spent = 0;
    const m = median(this.frames);
    const probing = this.probing;
    this.probing = false;
    if (m > SLOW * BUDGET_MS) {
      if (probing || now - this.lastChangeAt < SETTLE_MS) {
        // The step above did not hold: back down, and wait longer before trying it again.
        const wait = Math.min(MAX_BACKOFF_MS, (this.backoff[this.index] || FIRST_BACKOFF_MS / 2) * 2);
        this.backoff[this.index] = wait;
        this.blockedUntil[this.index] = now + wait;
      }
      if (this.index < this.steps.length - 1) this.go(this.index + 1, now);
      else this.frames = [];
      return;
    }
    this.frames = [];
    if (this.index === 0) return;
    const up = this.index - 1;
    if (m > HOLD * BUDGET_MS) {
      this.goodWindows = 0;
      return;
    }
    if (++this.goodWindows < 2) return;
    if (now < (this.blockedUntil[up] || 0)) return;
    this.go(up, now);
    this.probing = true;
  };

  RenderScale.ladder = ladder;
  RenderScale.BUDGET_MS = BUDGET_MS;
  if (typeof module !== 'undefined' && module.exports) module.exports = RenderScale;
  else root.ZvRenderScale = RenderScale;
})(this);
