// Serves build/web on 127.0.0.1 for `./dev web serve` and the browser tests: static files with the
// right types (.wasm as application/wasm, so browsers compile it while it downloads), gzip when the
// browser takes it.
//   node web/serve.js [DIR] [PORT]      PORT 0: any free port; prints the address when ready
//
// - A path that cannot name a file (not decodable, a NUL, too long) is answered 400; a file whose real
//   path (symlinks followed) lies outside DIR is not served (404).
// - Each file is compressed once, in the background (zlib's thread pool), and kept while the file stays
//   the same; other requests are answered meanwhile.
// - The game's files carry their content hash in their names (web/pack.js): those may be kept by a
//   browser for a year. Everything else is asked again each time (no-cache) and answered 304 when the
//   browser's copy is still the one on disk.
'use strict';
const http = require('http');
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.wasm': 'application/wasm',
  '.data': 'application/octet-stream', '.json': 'application/json', '.webmanifest': 'application/manifest+json',
  '.png': 'image/png', '.svg': 'image/svg+xml', '.css': 'text/css; charset=utf-8', '.ico': 'image/x-icon',
  '.txt': 'text/plain; charset=utf-8',
};
// Already compressed, or too small to gain anything.
const STORED = new Set(['.png', '.ico']);
const MIN_GZIP_BYTES = 1024;
const HASHED = /\.[0-9a-f]{12}\.[a-z]+$/;
const MAX_PATH = 1024;

// One compressed copy per file, made at most once while its size and time stay the same.
const gzipped = new Map();  // real path -> { key, promise of Buffer }
function gzipOnce(file, stat, body) {
  const key = `${stat.size}:${stat.mtimeMs}`;
  const have = gzipped.get(file);
  if (have && have.key === key) return have.promise;
  const promise = new Promise((resolve, reject) =>
    zlib.gzip(body, { level: 9 }, (err, out) => (err ? reject(err) : resolve(out))));
  gzipped.set(file, { key, promise });
  promise.catch(() => gzipped.delete(file));
  return promise;
}

// The request's path as a file name relative to the root, or null when it cannot be one.
function relativePath(url) {
  if (typeof url !== 'string' || url.length > MAX_PATH) return null;
  let rel;
  try {
    rel = decodeURIComponent(new URL(url, 'http://x').pathname);
  } catch {
    return null;
  }
  if (rel.includes('\0') || rel.includes('\\')) return null;
  if (rel.endsWith('/')) rel += 'index.html';
  return rel;
}

function send(res, code, text) {
  if (res.headersSent) return res.destroy();
  res.writeHead(code, { 'Content-Type': 'text/plain; charset=utf-8', 'Cache-Control': 'no-store' }).end(text);
}

async function answer(root, req, res) {
  if (req.method !== 'GET' && req.method !== 'HEAD') return send(res, 405, 'method not allowed');
  const rel = relativePath(req.url);
  if (rel === null) return send(res, 400, 'bad request');
  const asked = path.join(root, path.normalize(rel));
  if (asked !== root && !asked.startsWith(root + path.sep)) return send(res, 403, 'forbidden');
  let real, stat;
  try {
    real = await fs.promises.realpath(asked);
    stat = await fs.promises.stat(real);
  } catch {
    return send(res, 404, 'not found');
  }
  // Symlinks are followed only as far as the root goes.
  if (!real.startsWith(root + path.sep) || !stat.isFile()) return send(res, 404, 'not found');

  const ext = path.extname(real).toLowerCase();
  const tag = `"${stat.size.toString(16)}-${Math.floor(stat.mtimeMs).toString(16)}"`;
  const headers = {
    'Content-Type': TYPES[ext] || 'application/octet-stream',
    'Cache-Control': HASHED.test(real) ? 'public, max-age=31536000, immutable' : 'no-cache',
    'ETag': tag,
    'Last-Modified': stat.mtime.toUTCString(),
    'X-Content-Type-Options': 'nosniff',
  };
  const compressible = !STORED.has(ext) && stat.size >= MIN_GZIP_BYTES;
  if (compressible) headers['Vary'] = 'Accept-Encoding';
  const gzip = compressible && /\bgzip\b/.test(req.headers['accept-encoding'] || '');
  if (gzip) headers['ETag'] = tag.replace(/"$/, '-gz"');
  const match = (req.headers['if-none-match'] || '').split(',').map((s) => s.trim().replace(/^W\//, ''));
  if (match.includes(headers['ETag'])) {
    delete headers['Content-Type'];
    res.writeHead(304, headers).end();
    return;
  }
  let body = await fs.promises.readFile(real);
  if (gzip) {
    body = await gzipOnce(real, stat, body);
    headers['Content-Encoding'] = 'gzip';
  }
  headers['Content-Length'] = body.length;
  res.writeHead(200, headers);
  res.end(req.method === 'HEAD' ? undefined : body);
}

async function start(dir, port, host = '127.0.0.1') {
  const root = await fs.promises.realpath(path.resolve(dir));
  const server = http.createServer((req, res) => {
    answer(root, req, res).catch((e) => {
      console.error(`zorvanta: ${req.method} ${req.url}: ${e.message}`);
      send(res, 500, 'server error');
    });
  });
  // A request the HTTP parser cannot read gets its 400, and the server goes on.
  server.on('clientError', (err, socket) => {
    if (socket.writable) socket.end('HTTP/1.1 400 Bad Request\r\nConnection: close\r\n\r\n');
    else socket.destroy();
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, host, () => resolve(server));
  });
}

module.exports = { start, relativePath };

if (require.main === module) {
  const dir = process.argv[2] || path.join(__dirname, '..', 'build', 'web');
  const port = Number(process.argv[3] || 8080);
  start(dir, port).then((server) => {
    const a = server.address();
    console.log(`zorvanta: serving ${dir} at http://${a.address}:${a.port}/ (Ctrl+C stops)`);
  }, (err) => {
    console.error(`zorvanta: cannot serve ${dir} on 127.0.0.1:${port}: ${err.message}`);
    process.exit(1);
  });
}
