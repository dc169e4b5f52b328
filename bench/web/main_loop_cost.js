// What each way of running the game in a page costs: the page's download, and
// the time its frames take in headless Chromium. Run by scripts/web --bench:
//
//   node main_loop_cost.js LABEL=PAGE_DIR... SCENARIO_DIR
//
// Each page folder is served from loopback. The replay is the committed
// computer-against-computer script on the virtual clock, as fast as the page
// lets it run (the best of three runs); live play is three seconds of the
// page on its own clock with no key pressed.
'use strict';
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const zlib = require('node:zlib');
const puppeteer = require('puppeteer-core');

const args = process.argv.slice(2);
const scenarios = args.pop();
const pages = args.map((a) => ({ label: a.slice(0, a.indexOf('=')), dir: a.slice(a.indexOf('=') + 1) }));
const REPLAY_FRAMES = 20000;
const LIVE_MS = 3000;

const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm' };
function serve(dir) {
  const server = http.createServer((req, res) => {
    const name = path.basename(new URL(req.url, 'http://localhost').pathname) || 'index.html';
    const file = req.url.startsWith('/scenarios/') ? path.join(scenarios, name) : path.join(dir, name);
    fs.readFile(file, (err, body) => {
      if (err) { res.writeHead(404); res.end(); return; }
      res.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream' });
      res.end(body);
    });
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

const kb = (n) => (n / 1024).toFixed(1) + ' KiB';

async function measure(browser, base) {
  const page = await browser.newPage();
  const poll = async (until) => {
    for (;;) {
      const state = await page.evaluate(() => ({ frames: window.tennis.frames(), work: window.tennis.workMs(),
                                                ended: window.tennis.ended }));
      if (until(state)) return state;
      await new Promise((r) => setTimeout(r, 50));
    }
  };
  let best = Infinity;
  for (let run = 0; run < 3; ++run) {
    await page.goto(base + '?seed=20261221&replay=scenarios/both_computers.txt&speed=1000000&hold=' + REPLAY_FRAMES);
    const s = await poll((s) => s.frames >= REPLAY_FRAMES || s.ended);
    best = Math.min(best, s.work / s.frames);
  }
  await page.goto(base);
  const start = await poll((s) => s.frames > 0);
  const t0 = Date.now();
  await new Promise((r) => setTimeout(r, LIVE_MS));
  const end = await poll(() => true);
  const seconds = (Date.now() - t0) / 1000;
  await page.close();
  return { replay_ms: best, live_fps: (end.frames - start.frames) / seconds,
           live_ms: (end.work - start.work) / (end.frames - start.frames) };
}

(async () => {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'tennis-bench-'));
  const flags = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
                 '--disable-component-update', '--disable-sync', '--user-data-dir=' + profile];
  if (process.getuid && process.getuid() === 0) flags.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
                                           headless: true, args: flags });
  try {
    for (const p of pages) {
      console.log('== ' + p.label + ' (' + p.dir + ')');
      let raw = 0, gz = 0;
      for (const f of fs.readdirSync(p.dir).sort()) {
        const bytes = fs.readFileSync(path.join(p.dir, f));
        const g = zlib.gzipSync(bytes, { level: 9 }).length;
        raw += bytes.length;
        gz += g;
        console.log('  ' + f.padEnd(12) + kb(bytes.length).padStart(11) + '  gzip -9 ' + kb(g).padStart(10));
      }
      console.log('  ' + 'all'.padEnd(12) + kb(raw).padStart(11) + '  gzip -9 ' + kb(gz).padStart(10));
      const server = await serve(p.dir);
      const m = await measure(browser, 'http://127.0.0.1:' + server.address().port + '/');
      server.close();
      console.log('  replay, ' + REPLAY_FRAMES + ' frames: ' + (m.replay_ms * 1000).toFixed(1) + ' us a frame (best of 3)');
      // Under ASYNCIFY a frame's time in the loop takes in its waits as well.
      console.log('  live play: ' + m.live_fps.toFixed(1) + ' frames a second, ' +
                  (m.live_ms * 1000).toFixed(1) + ' us a frame in the frame loop');
    }
  } finally {
    await browser.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
})();
