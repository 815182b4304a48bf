// The page's service worker: keeps one whole version of the game in a cache of its own and serves the
// page from it, so the game starts offline and a second visit downloads nothing. web/pack.js fills in
// BUILD: the version and every file with its SHA-256.
//
// A new version installs beside the old one: every file is fetched past the HTTP cache and checked
// against its hash, and one file that is missing or different fails the whole install (the old
// version keeps running, and the browser tries again later). Once installed it waits until the page
// says its game has loaded (the running game holds all it needs), then takes over and drops the old
// cache; the next start runs the new version whole.
'use strict';
const BUILD = /*ZV_BUILD*/null;
const CACHE = 'zorvanta-' + BUILD.version;
const PREFIX = 'zorvanta-';

async function hex(buffer) {
  const d = new Uint8Array(await crypto.subtle.digest('SHA-256', buffer));
  return Array.from(d, (b) => b.toString(16).padStart(2, '0')).join('');
}

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    await Promise.all(BUILD.files.map(async (f) => {
      const url = new URL(f.url, self.registration.scope).href;
      if (await cache.match(url)) return;  // an install tried again keeps what it had checked
      const res = await fetch(url, { cache: 'no-cache' });
      if (!res.ok) throw new Error(`${f.url}: ${res.status}`);
      const body = await res.clone().arrayBuffer();
      if (await hex(body) !== f.sha256) throw new Error(`${f.url} is not the file of version ${BUILD.version}`);
      await cache.put(url, res);
    }));
    // The first install has no older version to wait for.
    if (!self.registration.active) await self.skipWaiting();
  })().catch(async (e) => {
    await caches.delete(CACHE);
    throw e;
  }));
});

self.addEventListener('message', (event) => {
  if (event.data === 'zv-take-over') self.skipWaiting();
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys())
      if (name.startsWith(PREFIX) && name !== CACHE) await caches.delete(name);
    await self.clients.claim();
  })());
});

self.addEventListener('fetch', (event) => {
  const req = event.request;
  if (req.method !== 'GET') return;
  const url = new URL(req.url);
  if (url.origin !== self.location.origin) return;
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    // The page itself, whatever its query (?autopilot=1, ?bench-frames=N): the cached index.html.
    const scope = new URL(self.registration.scope);
    const page = req.mode === 'navigate' && (url.pathname === scope.pathname || url.pathname === scope.pathname + 'index.html');
    const hit = await cache.match(page ? new URL('index.html', scope).href : req, { ignoreSearch: true, ignoreVary: true });
    if (hit) return hit;
    return fetch(req);
  })());
});
