// A static web server for the tests: python3's http.server on a free port
// of the loopback interface (it serves .wasm as application/wasm).
import { spawn } from 'node:child_process';

export function serve(dir) {
  return new Promise((resolve, reject) => {
    const server = spawn('python3', ['-u', '-m', 'http.server', '--bind', '127.0.0.1', '--directory', dir, '0'],
      { stdio: ['ignore', 'pipe', 'pipe'] });
    let seen = '';
    server.stdout.on('data', (chunk) => {
      seen += chunk;
      const match = /port (\d+)/.exec(seen);
      if (match) resolve({ server, url: `http://127.0.0.1:${match[1]}` });
    });
    server.stderr.resume();
    server.on('exit', (code) => reject(new Error(`the web server ended with status ${code}`)));
  });
}
