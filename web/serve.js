// Serves build/web on 127.0.0.1 for `./dev web serve` and the browser tests: static files with the
// right types (.wasm as application/wasm, so browsers compile it while it downloads), gzip when the
// browser takes it, nothing cached.
//   node web/serve.js [DIR] [PORT]      PORT 0: any free port; prints the address when ready
'use strict';
const http = require('http');
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.wasm': 'application/wasm',
  '.data': 'application/octet-stream', '.json': 'application/json', '.png': 'image/png', '.css': 'text/css',
};

function start(dir, port, host = '127.0.0.1') {
  const root = path.resolve(dir);
  const server = http.createServer((req, res) => {
    let rel;
    try {
      rel = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    } catch {
      res.writeHead(400).end('bad request');
      return;
    }
    if (rel.endsWith('/')) rel += 'index.html';
    const file = path.join(root, path.normalize(rel));
    if (file !== root && !file.startsWith(root + path.sep)) {
      res.writeHead(403).end('forbidden');
      return;
    }
    fs.readFile(file, (err, body) => {
      if (err) {
        res.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found');
        return;
      }
      const headers = { 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream',
                        'Cache-Control': 'no-store' };
      if (/\bgzip\b/.test(req.headers['accept-encoding'] || '') && body.length > 1024) {
        body = zlib.gzipSync(body, { level: 9 });
        headers['Content-Encoding'] = 'gzip';
      }
      headers['Content-Length'] = body.length;
      res.writeHead(200, headers);
      res.end(req.method === 'HEAD' ? undefined : body);
    });
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, host, () => resolve(server));
  });
}

module.exports = { start };

if (require.main === module) {
  const dir = process.argv[2] || path.join(__dirname, '..', 'build', 'web');
  const port = Number(process.argv[3] || 8080);
  start(dir, port).then((server) => {
    const a = server.address();
    console.log(`zorvanta: serving ${dir} at http://${a.address}:${a.port}/ (Ctrl+C stops)`);
  }, (err) => {
    console.error(`zorvanta: cannot serve on 127.0.0.1:${port}: ${err.message}`);
    process.exit(1);
  });
}
