// The web page in Debian's Chromium, headless, driven over the DevTools
// protocol: served by a local server of the test's own, it must replay a
// button script frame for frame as the headless runner dumps it, take the keys
// at once, and keep the ballistics table in the browser's storage.
//
// scripts/web --check runs it with:
//   TENNIS_PAGE       the built page (build/web)
//   TENNIS_HEADLESS   this machine's headless runner, TENNIS_DATA its data folder
//   TENNIS_SCENARIOS  the committed button scripts (tests/scenarios)
//   TENNIS_SHOTS      where the screenshots go
//   CHROMIUM          the browser (default /usr/bin/chromium)
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const zlib = require('node:zlib');
const puppeteer = require('puppeteer-core');

const env = (name) => {
  const value = process.env[name];
  if (!value) throw new Error(name + ' is not set (scripts/web --check sets it)');
  return value;
};
const PAGE = env('TENNIS_PAGE');
const HEADLESS = env('TENNIS_HEADLESS');
const DATA = env('TENNIS_DATA');
const SCENARIOS = env('TENNIS_SCENARIOS');
const SHOTS = env('TENNIS_SHOTS');
const CHROMIUM = process.env.CHROMIUM || '/usr/bin/chromium';
fs.mkdirSync(SHOTS, { recursive: true });

// --- a PNG as RGB bytes (the runner's dumps and the painted pictures: 8-bit
// RGB, not interlaced).
function decode_png(file) {
  const bytes = fs.readFileSync(file);
  let pos = 8, width = 0, height = 0;
  const idat = [];
  while (pos < bytes.length) {
    const length = bytes.readUInt32BE(pos);
    const type = bytes.toString('latin1', pos + 4, pos + 8);
    const body = bytes.subarray(pos + 8, pos + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      assert.deepEqual([body[8], body[9], body[12]], [8, 2, 0], file + ': not 8-bit RGB, plain');
    } else if (type === 'IDAT') {
      idat.push(body);
    }
    pos += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = width * 3, rgb = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const src = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; ++x) {
      const a = x >= 3 ? rgb[y * stride + x - 3] : 0;
      const b = y > 0 ? rgb[(y - 1) * stride + x] : 0;
      const c = x >= 3 && y > 0 ? rgb[(y - 1) * stride + x - 3] : 0;
      let v;
      switch (filter) {
        case 0: v = 0; break;
        case 1: v = a; break;
        case 2: v = b; break;
        case 3: v = (a + b) >> 1; break;
        case 4: {
          const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
          v = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
          break;
        }
        default: throw new Error(file + ': filter ' + filter);
      }
      rgb[y * stride + x] = (src[x] + v) & 0xff;
    }
  }
  return { width, height, rgb };
}

// A picture as the screen shows it: each channel cut to RGB565, then spread
// back over 8 bits by bit replication.
function as_shown(rgb) {
  const out = Buffer.alloc(rgb.length);
  for (let i = 0; i < rgb.length; ++i) {
    const bits = i % 3 === 1 ? 6 : 5;
    const v = rgb[i] >> (8 - bits);
    out[i] = (v << (8 - bits)) | (v >> (2 * bits - 8));
  }
  return out;
}

// How the canvas differs from RGB bytes: the count of differing pixels and the first.
function compare_canvas(rgba, rgb) {
  let differ = 0, first = null;
  for (let p = 0; p < rgb.length / 3; ++p) {
    if (rgba[4 * p] !== rgb[3 * p] || rgba[4 * p + 1] !== rgb[3 * p + 1] ||
        rgba[4 * p + 2] !== rgb[3 * p + 2] || rgba[4 * p + 3] !== 255) {
      if (first === null)
        first = { x: p % 320, y: Math.floor(p / 320), canvas: [...rgba.subarray(4 * p, 4 * p + 4)],
                  expected: [...rgb.subarray(3 * p, 3 * p + 3)] };
      ++differ;
    }
  }
  return { differ, first };
}

// --- the page's own server, on loopback: the built page, and the scripts
// under /scenarios/.
const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
                '.data': 'application/octet-stream', '.txt': 'text/plain' };
function serve() {
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://localhost');
    let file = null;
    if (url.pathname.startsWith('/scenarios/')) file = path.join(SCENARIOS, path.basename(url.pathname));
    else file = path.join(PAGE, url.pathname === '/' ? 'index.html' : path.basename(url.pathname));
    fs.readFile(file, (err, body) => {
      if (err) { res.writeHead(404); res.end(); return; }
      res.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream',
                           'Cache-Control': 'no-store' });
      res.end(body);
    });
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// --- Chromium, headless, with a profile of its own.
async function launch(profile) {
  const args = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
                '--disable-component-update', '--disable-sync', '--user-data-dir=' + profile,
                '--window-size=1000,800'];
  // Chromium's sandbox refuses to start as root.
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return puppeteer.launch({ executablePath: CHROMIUM, headless: true, args,
                            defaultViewport: { width: 1000, height: 800 } });
}

// A page whose console lines are kept.
async function open_page(browser, url) {
  const page = await browser.newPage();
  const lines = [];
  page.on('console', (m) => lines.push(m.text()));
  page.on('pageerror', (e) => lines.push('page error: ' + e.message));
  await page.goto(url);
  return { page, lines };
}

async function wait_for(what, check, ms = 60000) {
  const until = Date.now() + ms;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > until) throw new Error('timed out waiting for ' + what);
    await new Promise((r) => setTimeout(r, 20));
  }
}

// A key held as a hand holds it: long enough for a few of the game's polls.
async function tap(page, key) {
  await page.keyboard.down(key);
  await new Promise((r) => setTimeout(r, 100));
  await page.keyboard.up(key);
}

const frames = (page) => page.evaluate(() => window.tennis.frames());
const canvas_rgba = async (page) => Buffer.from(await page.evaluate(() => {
  const c = document.getElementById('canvas');
  const data = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
  let s = '';
  for (let i = 0; i < data.length; i += 8192) s += String.fromCharCode.apply(null, data.subarray(i, i + 8192));
  return btoa(s);
}), 'base64');

let server, base, profiles;
test.before(async () => {
  server = await serve();
  base = 'http://127.0.0.1:' + server.address().port + '/';
  profiles = fs.mkdtempSync(path.join(os.tmpdir(), 'tennis-chromium-'));
});
test.after(() => {
  server.close();
  fs.rmSync(profiles, { recursive: true, force: true });
});

// The replays: the page holds at each chosen frame, and its canvas must be
// the runner's dump of that frame.
const REPLAYS = [
  { name: 'human_rally', seed: 1, script: 'human_rally.txt', frames: [1, 2, 37, 150, 420, 600] },
  { name: 'both_computers', seed: 20261221, script: 'both_computers.txt', frames: [3, 500, 1999] },
  { name: 'help_and_toggles', seed: 99, script: 'help_and_toggles.txt', frames: [40, 90, 400, 1200] },
];

test('a replay on the page shows the headless runner\'s frames pixel for pixel', async () => {
  const browser = await launch(path.join(profiles, 'replay'));
  try {
    for (const r of REPLAYS) {
      const dumps = fs.mkdtempSync(path.join(os.tmpdir(), 'tennis-dumps-'));
      const data = fs.mkdtempSync(path.join(os.tmpdir(), 'tennis-data-'));
      try {
        fs.cpSync(DATA, data, { recursive: true });
        fs.rmSync(path.join(data, 'ballistics_lut.dat'), { force: true });
        // One run a frame, each dumping only its last (a dump of every frame
        // would cost more than all the rest of the test).
        for (const n of r.frames)
          execFileSync(HEADLESS, ['--data', data, '--seed', String(r.seed), '--frames', String(n),
                                  '--input', path.join(SCENARIOS, r.script), '--dump-frames', dumps,
                                  '--every', String(n)], { stdio: 'ignore' });
        const url = base + '?seed=' + r.seed + '&replay=scenarios/' + r.script + '&speed=40&hold=' + r.frames[0];
        const { page, lines } = await open_page(browser, url);
        for (const n of r.frames) {
          await page.evaluate((n) => window.tennis.holdAt(n), n);
          await wait_for(r.name + ' frame ' + n, async () => (await frames(page)) === n);
          const shown = await canvas_rgba(page);
          const dump = decode_png(path.join(dumps, 'frame_' + String(n).padStart(6, '0') + '.png'));
          const { differ, first } = compare_canvas(shown, dump.rgb);
          if (n === r.frames[1]) await page.screenshot({ path: path.join(SHOTS, 'replay_' + r.name + '_' + n + '.png') });
          assert.equal(differ, 0, r.name + ' frame ' + n + ': ' + differ + ' pixels differ, the first ' +
                       JSON.stringify(first) + '\n' + lines.join('\n'));
        }
        await page.close();
      } finally {
        fs.rmSync(dumps, { recursive: true, force: true });
        fs.rmSync(data, { recursive: true, force: true });
      }
    }
  } finally {
    await browser.close();
  }
});

test('the page takes the keys at once: the help screen, a crawl, quit', async () => {
  const browser = await launch(path.join(profiles, 'keys'));
  try {
    const { page, lines } = await open_page(browser, base);
    await wait_for('the court', async () => (await frames(page)) > 20);
    await page.screenshot({ path: path.join(SHOTS, 'court.png') });
    assert.equal(await page.evaluate(() => document.activeElement.id), 'canvas', 'the canvas has the focus');
    const style = await page.evaluate(() => {
      const c = document.getElementById('canvas');
      return { w: c.getBoundingClientRect().width, h: c.getBoundingClientRect().height,
               rendering: getComputedStyle(c).imageRendering };
    });
    // A whole scale, the same both ways, and more than the screen's own size here.
    const scale = style.w / 320;
    assert.ok(Number.isInteger(scale) && scale >= 2 && style.h === 240 * scale, JSON.stringify(style));
    assert.equal(style.rendering, 'pixelated');

    // F1: the help picture, pixel for pixel, and time stands still.
    await page.keyboard.down('F1');
    const help = as_shown(decode_png(path.join(DATA, 'map.png')).rgb);
    await wait_for('the help screen', async () => compare_canvas(await canvas_rgba(page), help).differ === 0, 5000);
    await page.keyboard.up('F1');
    const stopped = await frames(page);
    await new Promise((r) => setTimeout(r, 300));
    assert.equal(await frames(page), stopped, 'no frame while the help screen is up');
    await page.screenshot({ path: path.join(SHOTS, 'help.png') });
    await tap(page, 'F1');
    await wait_for('play again', async () => (await frames(page)) > stopped + 5, 5000);

    // Player 2 crawls toward the lower left (+x) while the key is held.
    const x0 = await page.evaluate(() => window.tennis.playerX(1));
    await page.keyboard.down('ArrowDown');
    await wait_for('player 2 to crawl', async () =>
      (await page.evaluate(() => window.tennis.playerX(1))) > x0 + 200, 5000);
    await page.keyboard.up('ArrowDown');
    await page.screenshot({ path: path.join(SHOTS, 'crawled.png') });

    // Esc quits: the page says so and plays no more.
    await tap(page, 'Escape');
    await wait_for('the end', () => page.evaluate(() => window.tennis.ended), 5000);
    const ended = await frames(page);
    await new Promise((r) => setTimeout(r, 200));
    assert.equal(await frames(page), ended);
    assert.match(await page.$eval('#status', (e) => e.textContent), /reload the page/);
    assert.ok(lines.some((l) => /The game has ended/.test(l)), lines.join('\n'));
    await page.screenshot({ path: path.join(SHOTS, 'ended.png') });
  } finally {
    await browser.close();
  }
});

test('the ballistics table is kept in the browser, and a damaged one is built again', async (t) => {
  const browser = await launch(path.join(profiles, 'storage'));
  // One visit: what the console said by the time the game runs and, when the
  // table was built, is stored.
  const visit = async (what) => {
    const { page, lines } = await open_page(browser, base);
    await wait_for(what + ': the court', async () => (await frames(page)) > 2);
    if (lines.some((l) => /generation\.\.\.Done/.test(l)))
      await wait_for(what + ': the table stored', () => lines.some((l) => /stored in the browser/.test(l)), 10000);
    return { page, lines };
  };
  try {
    const first = await visit('first visit');
    assert.ok(first.lines.includes('Ballistics look-up table generation...Done'), first.lines.join('\n'));
    const took = first.lines.map((l) => /^Start-up took (\d+) ms/.exec(l)).find((m) => m);
    assert.ok(took, first.lines.join('\n'));
    t.diagnostic('start-up on the first visit, the table built: ' + took[1] + ' ms');
    await first.page.close();

    const second = await visit('second visit');
    assert.ok(second.lines.includes('Ballistics look-up table loading...Done'), second.lines.join('\n'));
    assert.ok(!second.lines.some((l) => /generation/.test(l)), second.lines.join('\n'));
    t.diagnostic('start-up on the second visit, the table loaded: ' +
                /(\d+) ms/.exec(second.lines.find((l) => /^Start-up took/.test(l)))[1] + ' ms');

    // Damage the stored table the way a cut-short write would.
    await second.page.evaluate(() => new Promise((done, fail) => {
      const table = Module.FS.readFile('/store/ballistics_lut.dat');
      Module.FS.writeFile('/store/ballistics_lut.dat', table.subarray(0, table.length - 1000));
      Module.FS.syncfs(false, (err) => (err ? fail(err) : done()));
    }));
    await second.page.close();

    const third = await visit('after the damage');
    assert.ok(third.lines.some((l) => /ballistics_lut\.dat: cut short; building the table anew/.test(l)),
              third.lines.join('\n'));
    assert.ok(third.lines.includes('Ballistics look-up table generation...Done'), third.lines.join('\n'));
    await third.page.close();

    const fourth = await visit('after the rebuild');
    assert.ok(fourth.lines.includes('Ballistics look-up table loading...Done'), fourth.lines.join('\n'));
    await fourth.page.close();
  } finally {
    await browser.close();
  }
});
