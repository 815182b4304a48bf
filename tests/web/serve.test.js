// The page's server (web/serve.js) on a root of its own: bad paths get 400 and the server stays up, a
// symlink out of the root is not followed, the types a phone needs, compression with its Vary, and
// caching that fits hashed and plain files.
'use strict';
const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const { start } = require('../../web/serve.js');

function get(port, url, headers = {}) {
  return new Promise((resolve, reject) => {
    // A raw path: the client must not tidy it up before the server sees it.
    const req = http.request({ host: '127.0.0.1', port, path: url, headers }, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks) }));
    });
    req.on('error', reject);
    req.end();
  });
}

describe('the page server', () => {
  let dir, outside, server, port;
  const script = 'x'.repeat(5000);
  before(async () => {
    dir = fs.mkdtempSync(path.join(os.tmpdir(), 'zv-serve-'));
    outside = fs.mkdtempSync(path.join(os.tmpdir(), 'zv-serve-outside-'));
    fs.writeFileSync(path.join(outside, 'secret.txt'), 'not for the page');
    fs.writeFileSync(path.join(dir, 'index.html'), '<!doctype html>');
    fs.writeFileSync(path.join(dir, 'manifest.webmanifest'), '{}');
    fs.writeFileSync(path.join(dir, 'icon.svg'), '<svg/>');
    fs.writeFileSync(path.join(dir, 'icon-192.png'), Buffer.alloc(2000, 1));
    fs.writeFileSync(path.join(dir, 'files.json'), '{}');
    fs.writeFileSync(path.join(dir, 'zorvanta.0123456789ab.js'), script);
    fs.symlinkSync(outside, path.join(dir, 'linked'));
    fs.symlinkSync(path.join(outside, 'secret.txt'), path.join(dir, 'secret.txt'));
    server = await start(dir, 0);
    port = server.address().port;
  });
  after(() => {
    server.close();
    fs.rmSync(dir, { recursive: true, force: true });
    fs.rmSync(outside, { recursive: true, force: true });
  });

  it('answers paths it cannot use with 400 and stays up', async () => {
    for (const bad of ['/a%00b', '/%00', '/%E0%A4%A', '/a%5c..%5cetc', '/' + 'a'.repeat(2000)]) {
      assert.equal((await get(port, bad)).status, 400, bad);
      assert.equal((await get(port, '/index.html')).status, 200, `after ${bad}`);
    }
  });

  it('never serves a file whose real path is outside its root', async () => {
    for (const url of ['/linked/secret.txt', '/secret.txt', '/../' + path.basename(outside) + '/secret.txt',
                       '/%2e%2e/' + path.basename(outside) + '/secret.txt']) {
      const r = await get(port, url);
      assert.notEqual(r.status, 200, url);
      assert.ok(!r.body.toString().includes('not for the page'), url);
    }
  });

  it('sends the types a phone needs', async () => {
    const types = { '/manifest.webmanifest': 'application/manifest+json', '/icon.svg': 'image/svg+xml',
                    '/icon-192.png': 'image/png', '/files.json': 'application/json',
                    '/zorvanta.0123456789ab.js': 'text/javascript', '/': 'text/html' };
    for (const [url, type] of Object.entries(types)) {
      const r = await get(port, url);
      assert.equal(r.status, 200, url);
      assert.ok(r.headers['content-type'].startsWith(type), `${url}: ${r.headers['content-type']}`);
    }
  });

  it('compresses when asked, says it varies, and sends the same bytes each time', async () => {
    const [a, b] = await Promise.all([1, 2].map(() => get(port, '/zorvanta.0123456789ab.js', { 'Accept-Encoding': 'gzip' })));
    for (const r of [a, b]) {
      assert.equal(r.headers['content-encoding'], 'gzip');
      assert.match(r.headers.vary, /Accept-Encoding/);
      assert.equal(zlib.gunzipSync(r.body).toString(), script);
    }
    const plain = await get(port, '/zorvanta.0123456789ab.js');
    assert.equal(plain.headers['content-encoding'], undefined);
    assert.equal(plain.body.toString(), script);
    assert.equal((await get(port, '/icon-192.png', { 'Accept-Encoding': 'gzip' })).headers['content-encoding'], undefined);
  });

  it('lets a browser keep hashed files, and revalidates the rest', async () => {
    const hashed = await get(port, '/zorvanta.0123456789ab.js');
    assert.match(hashed.headers['cache-control'], /immutable/);
    const page = await get(port, '/index.html');
    assert.equal(page.headers['cache-control'], 'no-cache');
    const again = await get(port, '/index.html', { 'If-None-Match': page.headers.etag });
    assert.equal(again.status, 304);
    assert.equal(again.body.length, 0);
  });
});
