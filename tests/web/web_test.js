// Plays the web version in the machine's chromium, as a player would, served
// by nginx with the shipped configuration. Each check prints one line, and
// the last line counts them. What is checked, in order:
// - how nginx serves the build (types, caching, compression, nothing else);
// - a file that fails to load, and the retry;
// - the menu (no quit, the terms page beside it), the canvas, chromium's
//   installability check;
// - the accepted terms surviving a reload 200 ms later;
// - a click near a hexagon's corner turning that hexagon, quick clicks all
//   counting; the first level won by clicks, the sound setting and the progress
//   surviving a reload, a level update fetched from the level service (another
//   origin, so its answers must allow the page to read them);
// - two tabs: the second waits, takes over, wins; the first takes the game
//   back with that win; neither undoes the other;
// - offline on a 390x844 phone, the first level won with fingers only (mouse
//   events are kept from the page), the phone held sideways, screenshots,
//   a notch and a gesture bar kept clear;
// - a newer build on the server: the update toast, and the restart into it;
// - a browser without IndexedDB, and one that refuses the site all storage;
// - a phone (mobile, touch only, 3 pixels to the CSS pixel) at 390x844:
//   every button a thumb's size, a dialog's shade to the window's edges;
// - wins kept through a renderer killed or a reload 0, 50 and 100 ms after
//   the frame in which the game counted the win;
// - puzzle links: a first visit by one (the terms, then its puzzle), its
//   reload, a damaged one and another good one pasted while the game runs;
// - a build with no level service: a quiet console, online and offline;
// - a screen reader's way (tests/web/accessibility.js): axe-core on every
//   screen finds no serious or critical violation, level 1-1 is won through
//   the accessibility tree alone, the win and the water are spoken, and two
//   fingers pinch the page larger;
// - no console error and no uncaught exception on any page;
// - cold first visits at DevTools' "Fast 4G": brotli for the big files on
//   every one, and each file sent once, the bytes of the whole visit
//   counted by nginx.
// Then the time to the first frame, cold and from the service worker, on
// loopback and at "Fast 4G", is printed (figures, not checks).
//
// Every tap waits until the thing tapped is on screen and ready for it (no
// other button over it, no pop-in running), and is made once: a tap that
// does nothing fails its check at once.
//
// Usage: node web_test.js URL LEVELS SHOT_DIR SERVED_DIR NEXT_DIR ACCESS_LOG QUIET_URL CODES
//   URL         the page, served from 127.0.0.1
//   LEVELS      the cells to tap for levels 1, 2, ... of section 1, levels
//               apart by ";", e.g. "23;4,17"
//   SHOT_DIR    where the screenshots go
//   SERVED_DIR  the folder nginx serves
//   NEXT_DIR    a newer build, copied over SERVED_DIR for the update check
//   ACCESS_LOG  nginx's access log: "PORT URI STATUS BYTES_SENT "ENCODING"" a line
//   QUIET_URL   the same game built with no level service
//   CODES       the link codes of two levels, apart by ","
// Environment: CHROMIUM (the browser to drive; default: chromium on PATH).
'use strict';

const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const { execFileSync } = require('child_process');
const { chromium } = require('playwright-core');
const { accessibility } = require('./accessibility');

const [url, levelsArg, shotDir, servedDir, nextDir, accessLog, quietUrl, codesArg] = process.argv.slice(2);
if (!codesArg) {
  console.error('usage: node web_test.js URL LEVELS SHOT_DIR SERVED_DIR NEXT_DIR ACCESS_LOG QUIET_URL CODES');
  process.exit(2);
}
const levels = levelsArg.split(';').map((l) => l.split(',').map(Number));
const [cells, cells2] = levels;
const codes = codesArg.split(',');

let passed = 0, failed = 0;
function check(name, ok, detail) {
  if (ok) passed++;
  else failed++;
  console.log(`${ok ? 'PASS' : 'FAIL'} ${name}${detail ? ': ' + detail : ''}`);
  return ok;
}

function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ['chromium', 'chromium-browser']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`]).toString().trim();
    } catch (e) { /* try the next name */ }
  }
  throw new Error('no chromium on PATH');
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function waitFor(fn, timeoutMs, stepMs = 100) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const v = await fn();
    if (v) return v;
    if (Date.now() > end) return v;
    await sleep(stepMs);
  }
}

// ---- nginx, asked directly ----

// One GET with the given request headers, on a connection of its own; the
// body as it came off the wire.
function get(address, headers = {}) {
  return new Promise((resolve, reject) => {
    http.get(address, { headers, agent: false }, (res) => {
      const parts = [];
      res.on('data', (d) => parts.push(d));
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, bytes: Buffer.concat(parts).length }));
    }).on('error', reject);
  });
}

async function checkServer() {
  const html = fs.readFileSync(path.join(servedDir, 'index.html'), 'utf8');
  const files = JSON.parse(html.match(/var TARNWELL_FILES = (.*);/)[1]);
  // As a browser asks. (Seen here: after a request that takes no
  // compression at all, Debian's brotli module sent the next requests
  // uncompressed; no browser asks that way.)
  const page = await get(url, { 'Accept-Encoding': 'gzip, deflate, br' });
  check('nginx sends the page uncached as html',
    page.status === 200 && /^text\/html/.test(page.headers['content-type']) && page.headers['cache-control'] === 'no-cache',
    `${page.status} ${page.headers['content-type']} ${page.headers['cache-control']}`);
  const types = { js: /^text\/javascript/, wasm: /^application\/wasm$/, data: /^application\/octet-stream$/ };
  const sent = { br: 0, gzip: 0 };
  let ok = true;
  const detail = [];
  // Three rounds: Debian's brotli module once failed only after a worker
  // had served a few files.
  for (let round = 0; round < 3; ++round) {
    for (const [kind, [name]] of Object.entries(files)) {
      for (const enc of ['br', 'gzip']) {
        const r = await get(url + name, { 'Accept-Encoding': enc });
        const good = r.status === 200 && types[kind].test(r.headers['content-type']) &&
          r.headers['content-encoding'] === enc && /immutable/.test(r.headers['cache-control'] || '');
        if (!good) detail.push(`${name} ${enc}: ${r.status} ${JSON.stringify(r.headers)}`);
        ok = ok && good;
        if (round === 0) sent[enc] += r.bytes;
      }
    }
  }
  for (const enc of ['br', 'gzip']) sent[enc] += (await get(url, { 'Accept-Encoding': enc })).bytes;
  check('nginx sends the hashed files precompressed, typed and kept for good', ok, detail.join('; '));
  console.log(`bytes sent for the page, script, wasm and assets: brotli ${sent.br}, gzip ${sent.gzip}`);
  // Links put into the served folder, leading out of it, are not followed.
  const links = { 'leak.html': path.join(servedDir, '..', 'nginx', 'nginx.conf'), 'src': path.join(__dirname, '..', '..', 'src') };
  for (const [name, target] of Object.entries(links)) fs.symlinkSync(target, path.join(servedDir, name));
  const hidden = [];
  for (const p of ['obj/CMakeCache.txt', 'include/rapidjson/document.h', '../obj/CMakeCache.txt', '.git/HEAD',
    'leak.html', 'src/app/web/sw.js', 'index.html.br']) {
    const r = await get(url + p);
    if (r.status !== 404) hidden.push(`${p}: ${r.status}`);
  }
  for (const name of Object.keys(links)) fs.unlinkSync(path.join(servedDir, name));
  check('nginx serves nothing but the built game', hidden.length === 0, hidden.join(', '));
}

// ---- the game's own view of a page, through the functions it exports ----

const scene = (page) => page.evaluate(() => (window.Module && Module.calledRun)
  ? Module.ccall('tarnwell_scene', 'string', [], []) : '').catch(() => '');

// Where the node at `nodePath` is drawn, in the page's CSS pixels, whether
// it is shown, whether a tap there reaches it, its scale and its own turn;
// null when there is no such node.
async function locate(page, nodePath) {
  return page.evaluate((p) => {
    if (!window.Module || !Module.calledRun) return null;
    const a = Module.ccall('tarnwell_locate', 'string', ['string'], [p]);
    if (!a) return null;
    const [x, y, drawn, hit, scale, rotation] = a.split(' ').map(Number);
    const c = document.getElementById('canvas');
    const r = c.getBoundingClientRect();
    return { x: r.left + x * r.width / c.width, y: r.top + y * r.height / c.height, drawn: drawn === 1,
             hit: hit === 1, scale, rotation };
  }, nodePath).catch(() => null);
}

// A logical point (origin at the centre, y up) in CSS pixels, through the
// same letterbox the game draws with (on a page without safe-area insets).
async function logicalToCss(page, lx, ly) {
  return page.evaluate(([x, y]) => {
    const r = document.getElementById('canvas').getBoundingClientRect();
    const s = Math.min(r.width / 720, r.height / 1280);
    return { x: r.left + r.width / 2 + x * s, y: r.top + r.height / 2 - y * s };
  }, [lx, ly]);
}

// One click at a point, as it is: no waiting for anything to be ready.
async function click(page, at) {
  await page.mouse.move(at.x, at.y);
  await page.mouse.down();
  await sleep(60);
  await page.mouse.up();
}

const storeInt = (page, key, fallback) =>
  page.evaluate(([k, f]) => Module.ccall('tarnwell_store_int', 'number', ['string', 'number'], [k, f]), [key, fallback]);

async function shown(page, nodePath) {
  const at = await locate(page, nodePath);
  return !!(at && at.drawn);
}

// Waits until the node can be tapped and stands still (a popup that pops
// in grows for a moment), then taps it once: the mouse, or a finger on
// touch pages. Then waits for `done`. False when either wait runs out, and
// then `tapFault` says which.
let tapFault = '';
async function tap(page, nodePath, done, timeoutMs = 8000) {
  let last = null;
  const at = await waitFor(async () => {
    const now = await locate(page, nodePath);
    const still = now && last && now.drawn && now.hit && now.scale === last.scale && now.x === last.x && now.y === last.y;
    last = now;
    return still ? now : null;
  }, 15000, 150);
  if (!at) {
    tapFault = `${nodePath} never ready on "${await scene(page)}": ${JSON.stringify(last)}`;
    return false;
  }
  if (page.tarnwellTouch) {
    await page.touchscreen.tap(at.x, at.y);
  } else {
    await page.mouse.move(at.x, at.y);
    await page.mouse.down();
    await sleep(60);
    await page.mouse.up();
  }
  if (!done || await waitFor(done, timeoutMs)) return true;
  tapFault = `${nodePath} tapped at ${Math.round(at.x)},${Math.round(at.y)} on "${await scene(page)}" did nothing`;
  return false;
}

const inScene = (page, name) => async () => (await scene(page)) === name;

// A screenshot read back through the browser's own PNG decoder: its number
// of distinct colours (on a coarse grid) and the mean brightness of the
// rows `ys` (in CSS pixels).
async function shotPixels(page, png, ys = []) {
  return page.evaluate(async ([b64, rows]) => {
    const img = new Image();
    img.src = 'data:image/png;base64,' + b64;
    await img.decode();
    const c = document.createElement('canvas');
    c.width = img.width;
    c.height = img.height;
    const g = c.getContext('2d');
    g.drawImage(img, 0, 0);
    const d = g.getImageData(0, 0, c.width, c.height).data;
    const seen = new Set();
    for (let i = 0; i < d.length; i += 4 * 7) seen.add((d[i] >> 3) << 10 | (d[i + 1] >> 3) << 5 | (d[i + 2] >> 3));
    const k = img.height / innerHeight;
    const brightness = rows.map((y) => {
      const at = 4 * c.width * Math.min(img.height - 1, Math.round(y * k));
      let sum = 0;
      for (let i = at; i < at + 4 * c.width; i += 4) sum += d[i] + d[i + 1] + d[i + 2];
      return sum / c.width / 3;
    });
    return { colours: seen.size, brightness };
  }, [png.toString('base64'), ys]);
}

// The screenshot's number of distinct colours, the picture kept as `file`.
async function shotColours(page, file) {
  return (await shotPixels(page, await page.screenshot({ path: path.join(shotDir, file) }))).colours;
}

// Every console error and uncaught exception of every page; while the test
// cuts the network on purpose, the browser's own word that a request failed
// is expected.
const faults = [];
const lines = [];
let networkCut = false;
function watch(page) {
  page.on('pageerror', (e) => faults.push('uncaught: ' + e.message));
  page.on('console', (m) => {
    lines.push(m.text());
    if (m.type() === 'error' && !(networkCut && /^Failed to load resource: net::ERR_/.test(m.text())))
      faults.push('console error: ' + m.text());
  });
  return page;
}

async function visible(page, selector) {
  return page.evaluate((s) => {
    const e = document.querySelector(s);
    return !!e && !e.hidden && getComputedStyle(e).display !== 'none';
  }, selector).catch(() => false);
}

// Opens the game in a new tab of `context` and waits for its first screen.
async function openGame(context) {
  const page = watch(await context.newPage());
  await page.goto(url);
  return { page, s: await waitFor(() => scene(page), 30000) };
}

async function reload(page) {
  await page.reload();
  if (page.tarnwellTouch) await touchOnly(page);
  return waitFor(() => scene(page), 30000);
}

// The page sees no mouse at all: every mouse event is stopped before the
// game's canvas hears it, so only touch events can play.
async function touchOnly(page) {
  page.tarnwellTouch = true;
  await page.evaluate(() => {
    for (const type of ['mousedown', 'mouseup', 'mousemove', 'click', 'pointerdown', 'pointerup']) {
      window.addEventListener(type, (e) => { if (e.pointerType !== 'touch') e.stopImmediatePropagation(); }, true);
    }
  });
}

// From the menu to the level select: accepts the terms when they are up,
// taps play and waits out the intro on a first run.
async function menuToLevels(page) {
  if (await shown(page, 'terms/accept')) await tap(page, 'terms/accept', async () => !(await shown(page, 'terms/accept')));
  if (!(await tap(page, 'menu/play', async () => (await scene(page)) !== 'MenuScene'))) return false;
  return waitFor(inScene(page, 'LevelScene'), 90000, 250);
}

// Opens level `n` of the open level select: a won level shows its panel
// first (its best win, play, the fewest way), whose play button opens it.
async function openLevel(page, n) {
  const playing = inScene(page, 'PlayScene');
  const asked = async () => (await playing()) || (await shown(page, 'levelPanel/play'));
  if (!(await tap(page, `grid/level${n}`, asked))) return false;
  return (await playing()) || tap(page, 'levelPanel/play', playing);
}

// Plays level `level` of the open level select by tapping `taps` (after
// `first`, when given); true once the completion dialog is up.
async function win(page, level, taps, first) {
  if (!(await openLevel(page, level))) return false;
  // The board settles (water runs from the springs) before it is played.
  await sleep(1500);
  if (first) await first();
  for (const cell of taps) {
    if (!(await tap(page, `board/cell${cell}`))) return false;
    await sleep(300);
  }
  return waitFor(() => shown(page, 'dialogs/complete'), 15000);
}

// Whether the level select shows level n open.
async function open(page, n) {
  await sleep(800);
  const lock = await locate(page, `grid/level${n}/disable`);
  return !!lock && !lock.drawn;
}

async function firstFrame(page) {
  return waitFor(() => page.evaluate(() => window.Module && Module.tarnwellFirstFrame), 60000, 50);
}

async function serviceWorkerReady(page) {
  return page.evaluate(() => navigator.serviceWorker.ready.then((r) => !!r.active)).catch(() => false);
}

// A browser with a profile of its own, as a player's (a private window
// could not install the app), that asks nothing of other machines. Its
// folder goes when it is closed.
// `preferences` are the profile's settings before it starts (as the
// browser's own settings page writes them).
const profiles = [];
async function freshBrowser(options, preferences) {
  const args = ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
    '--disable-component-update'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tarnwell-chromium-'));
  profiles.push(dir);
  if (preferences) {
    fs.mkdirSync(path.join(dir, 'Default'));
    fs.writeFileSync(path.join(dir, 'Default', 'Preferences'), JSON.stringify(preferences));
  }
  const context = await chromium.launchPersistentContext(dir, {
    executablePath: findChromium(), headless: true, args, ...options });
  await context.route('**/*', (route) => {
    const host = new URL(route.request().url()).hostname;
    if (host === '127.0.0.1' || host === 'localhost') route.continue();
    else route.abort();
  });
  return context;
}

// Every button a tap can reach on the screen shown, in CSS pixels: path,
// centre and the hit box's size.
async function buttons(page) {
  return page.evaluate(() => {
    const c = document.getElementById('canvas');
    const r = c.getBoundingClientRect();
    const k = r.width / c.width;
    return Module.ccall('tarnwell_buttons', 'string', [], []).split('\n').filter((l) => l).map((l) => {
      const [p, x, y, w, h] = l.split(' ');
      return { path: p, x: r.left + x * k, y: r.top + y * k, w: w * k, h: h * k };
    });
  }).catch(() => []);
}

// The page's own buttons, each shown in turn where it appears, measured in
// CSS pixels, then hidden again as they were.
async function pageButtons(page) {
  return page.evaluate(() => ['retry', 'takeover', 'restart'].map((id) => {
    const b = document.getElementById(id);
    const hidden = [];
    for (let e = b; e && e !== document.body; e = e.parentElement) {
      if (e.hidden) {
        hidden.push(e);
        e.hidden = false;
      }
    }
    const r = b.getBoundingClientRect();
    for (const e of hidden) e.hidden = true;
    return { path: '#' + id, w: r.width, h: r.height };
  }));
}

// The mean brightness of rows of the screenshot (y in CSS pixels).
async function rowBrightness(page, png, ys) {
  return (await shotPixels(page, png, ys)).brightness;
}

// The nginx access log from byte `from` on: one entry a request.
function served(from, port) {
  const text = fs.readFileSync(accessLog, 'utf8').slice(from);
  return text.split('\n').filter((l) => l).map((l) => {
    const m = l.match(/^(\d+) (\S+) (\d+) (\d+) "(.*)"$/);
    return m && { port: m[1], uri: m[2], status: Number(m[3]), bytes: Number(m[4]), encoding: m[5] };
  }).filter((e) => e && e.port === port);
}
const logSize = () => fs.statSync(accessLog).size;

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length ? s[Math.floor((s.length - 1) / 2)] : NaN;
};

// DevTools' "Fast 4G": 9 Mbit/s down, 1.5 up, a 165 ms round trip (60 ms
// times its 2.75), the throughputs at 90 %, as DevTools has it.
const FAST_4G = { offline: false, latency: 165, downloadThroughput: 9e6 / 8 * 0.9, uploadThroughput: 1.5e6 / 8 * 0.9 };

// Cold first visits, each in a browser of its own at "Fast 4G" on a
// phone's screen: the first frame's time, and what nginx sent until the
// service worker is in (the page, its files, the sounds, the worker's own
// fetches): the bytes on the wire, how the big files came, and whether any
// file came twice.
async function coldVisits(count) {
  const port = new URL(url).port;
  const visits = [];
  for (let i = 0; i < count; ++i) {
    const ctx = await freshBrowser({ viewport: { width: 390, height: 844 } });
    const p = watch(ctx.pages()[0] || await ctx.newPage());
    const session = await ctx.newCDPSession(p);
    await session.send('Network.emulateNetworkConditions', FAST_4G);
    const from = logSize();
    await p.goto(url);
    const frame = await firstFrame(p);
    const ready = await serviceWorkerReady(p);
    await sleep(300);
    const sent = served(from, port);
    await ctx.close();
    const big = sent.filter((e) => /^\/index\.[0-9a-f]{16}\.(js|wasm|data)$/.test(e.uri));
    // (The favicon is the browser's own to fetch, and on every visit it came
    // once for the tab and once for the worker: 300 bytes, left aside.)
    const counts = {};
    for (const e of sent) if (e.status === 200 && e.uri !== '/icon.svg') counts[e.uri] = (counts[e.uri] || 0) + 1;
    visits.push({ frame, ready, bytes: sent.reduce((n, e) => n + e.bytes, 0),
      brotli: big.length === 3 && big.every((e) => e.encoding === 'br'),
      encodings: big.map((e) => e.uri.split('.').pop() + ' ' + (e.encoding || 'none')).join(', '),
      twice: Object.keys(counts).filter((u) => counts[u] > 1) });
  }
  return visits;
}

// A browser that refuses the site all storage (its setting that blocks
// every site's data): the game starts, plays in memory and says so once, in
// a toast that fits the phone's screen.
async function storageRefused() {
  const ctx = await freshBrowser({ viewport: { width: 390, height: 844 } },
    { profile: { default_content_setting_values: { cookies: 2 } } });
  contexts.push(ctx);
  const said = [];
  const { page, s } = await (async () => {
    const p = watch(await ctx.newPage());
    p.on('console', (m) => { if (/cannot be kept/.test(m.text())) said.push(m.text()); });
    await p.goto(url);
    return { page: p, s: await waitFor(() => scene(p), 30000) };
  })();
  const refused = await page.evaluate(() => {
    try {
      return !window.localStorage;
    } catch (e) {
      return true;
    }
  });
  const told = await waitFor(() => visible(page, '#nostore'), 5000);
  await page.screenshot({ path: path.join(shotDir, 'phone-storage-refused.png') });
  const toast = await page.evaluate(() => {
    const r = document.getElementById('nostore').getBoundingClientRect();
    return { left: r.left, right: r.right, top: r.top, bottom: r.bottom, height: Math.round(r.height) };
  });
  const plays = s === 'MenuScene' && await menuToLevels(page) && await win(page, 1, cells);
  check('with the site\'s storage refused the game starts, plays and says so once, in a toast inside the screen',
    refused && told && plays && said.length === 1 && toast.left >= 8 && toast.right <= 390 - 8 && toast.bottom <= 844,
    `storage refused ${refused}, screen "${s}", won ${plays}, said ${said.length} times, toast ${JSON.stringify(toast)}`);
  await ctx.close();
}

// The keyboard alone and the browser's wish for less motion: with
// prefers-reduced-motion the settings show less motion on until the player
// turns it off, and a fresh install is played from the menu to a win of
// level 1-1 by keys (Tab, Enter, Escape through the story, Tab to the first
// level, Space on the tile the ring starts on).
async function keyboardAndMotion() {
  const text = (page, nodePath) => page.evaluate((p) => Module.ccall('tarnwell_text', 'string', ['string'], [p]), nodePath);
  const ctx = await freshBrowser({ viewport: { width: 450, height: 800 }, reducedMotion: 'reduce' });
  contexts.push(ctx);
  const { page } = await openGame(ctx);
  await page.locator('#canvas').focus().catch(() => {});
  const key = async (k, done) => {
    await page.keyboard.press(k);
    return done ? waitFor(done, 8000) : sleep(150);
  };
  await sleep(500);
  await key('Tab');
  const accepted = await key('Enter', async () => !(await shown(page, 'terms/accept')));
  await sleep(300);
  const intro = await key('Enter', inScene(page, 'IntroScene'));
  const levels = await key('Escape', inScene(page, 'LevelScene'));
  await sleep(500);
  for (let i = 0; i < 3; i++) await key('Tab');
  const playing = await key('Enter', inScene(page, 'PlayScene'));
  await sleep(800);
  await key('Space');
  const won = await waitFor(() => shown(page, 'dialogs/complete'), 8000);
  check('level 1-1 is won from a fresh install by keys alone', accepted && intro && levels && playing && won,
    `terms ${accepted}, intro ${intro}, levels ${levels}, playing ${playing}, won ${won} on "${await scene(page)}"`);

  await page.keyboard.press('Escape');
  await waitFor(async () => (await scene(page)) !== 'PlayScene', 8000);
  await page.evaluate(() => Module.ccall('tarnwell_tap_path', 'number', ['string'], ['home']));
  const toMenu = await waitFor(inScene(page, 'MenuScene'), 8000);
  const opened = toMenu && await tap(page, 'menu/settings', inScene(page, 'SettingsScene'));
  const asked = opened ? await text(page, 'settings/motion/caption') : '';
  const turnedOff = opened && await tap(page, 'settings/motion',
    async () => (await text(page, 'settings/motion/caption')) === 'Reduced motion: Off');
  check('prefers-reduced-motion turns less motion on until the player turns it off',
    asked === 'Reduced motion: On' && turnedOff && (await storeInt(page, 'reducedMotion', -1)) === 0,
    `shown "${asked}", ${tapFault}`);
  await ctx.close();
}

// A phone: mobile, touch only, three pixels to the CSS pixel, 390x844.
// Every button a thumb can reach is at least 48 CSS pixels each way, the
// page's own and the game's; a dialog's shade covers the top and bottom
// rows of the window as it covers the screen.
async function phone() {
  const ctx = await freshBrowser({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true,
    hasTouch: true });
  contexts.push(ctx);
  const { page, s } = await openGame(ctx);
  await touchOnly(page);
  const small = [];
  let measured = 0;
  const measure = async () => {
    for (const b of await buttons(page)) {
      measured++;
      if (Math.min(b.w, b.h) < 48) small.push(`${await scene(page)} ${b.path} ${Math.round(b.w)}x${Math.round(b.h)}`);
    }
  };
  const pageSmall = (await pageButtons(page)).filter((b) => Math.min(b.w, b.h) < 48)
    .map((b) => `${b.path} ${Math.round(b.w)}x${Math.round(b.h)}`);
  check('at 390x844 the page\'s own buttons are at least 48 CSS pixels each way', pageSmall.length === 0,
    pageSmall.join(', '));
  await sleep(1500);
  await measure();
  let played = s === 'MenuScene' && await menuToLevels(page);
  await sleep(1000);
  await measure();
  played = played && await openLevel(page, 1);
  await sleep(1500);
  await measure();
  const rows = [1, 843, 844 * 0.25];
  const before = await rowBrightness(page, await page.screenshot(), rows);
  for (const cell of cells) {
    played = played && await tap(page, `board/cell${cell}`);
    await sleep(300);
  }
  const dialog = played && await waitFor(() => shown(page, 'dialogs/complete'), 15000);
  await sleep(1200);
  await measure();
  const shot = await page.screenshot({ path: path.join(shotDir, 'phone-dpr3-won.png') });
  const after = await rowBrightness(page, shot, rows);
  await ctx.close();
  check('at 390x844 every button of the game a finger taps is at least 48 CSS pixels each way',
    played && measured > 20 && small.length === 0,
    `played ${played}, ${measured} buttons measured; ${[...new Set(small)].join(', ')}`);
  // The shade darkens the window's top and bottom rows as much as a row of
  // the screen itself (within a fifth).
  const dark = rows.map((_, i) => after[i] / before[i]);
  check('a dialog\'s shade reaches the top and bottom rows of a 390x844 phone', dialog &&
    Math.max(dark[0], dark[1]) <= dark[2] + 0.2 * (1 - dark[2]) && dark[2] < 0.9,
    `brightness with the dialog / without: top ${dark[0].toFixed(2)}, bottom ${dark[1].toFixed(2)}, screen ${dark[2].toFixed(2)}`);
}

// Wins kept through the worst moments: level after level is won, and 0, 50
// or 100 ms after the frame in which the game counted the win (its dialog
// comes later) the renderer is killed or the page reloaded, each way in
// turn. The win must be there when the game comes back. A watcher in the
// page runs right after each of the game's frames: it reloads the page
// itself, or calls out at once to have the renderer killed. Returns the
// figures.
async function winsThroughKills(count) {
  const ctx = await freshBrowser({ viewport: { width: 450, height: 800 } });
  contexts.push(ctx);
  let counted = null;
  await ctx.exposeBinding('tarnwellWinCounted', () => { if (counted) counted(); });
  let { page, s } = await openGame(ctx);
  let ready = s === 'MenuScene' && await menuToLevels(page);
  await serviceWorkerReady(page);
  const lost = [];
  const cases = {};
  let tried = 0;
  for (let i = 0; i < count && ready; ++i) {
    const level = i + 1;
    const how = i % 2 === 0 ? 'kill' : 'reload';
    const delay = [0, 50, 100][Math.floor(i / 2) % 3];
    const key = `level1_${level}`;
    if (!(await openLevel(page, level))) break;
    await sleep(1200);
    // A level that brings a new rule says so first.
    for (const notice of ['dialogs/newFunction', 'dialogs/tutorial']) {
      if (await shown(page, notice)) await tap(page, `${notice}/close`, async () => !(await shown(page, notice)));
    }
    const taps = levels[i];
    // The taps before the last as the game's own (they are not what is
    // tested here), the last as the player's.
    for (const cell of taps.slice(0, -1)) {
      await page.evaluate((c) => Module.ccall('tarnwell_tap_path', 'number', ['string'], [c]), `board/cell${cell}`);
      await sleep(120);
    }
    await sleep(500);
    const cdp = await ctx.newCDPSession(page);
    const won = new Promise((r) => { counted = r; });
    const reloaded = how === 'reload' ? page.waitForEvent('load', { timeout: 20000 }).catch(() => null) : null;
    // Each animation frame runs the game's frame first (it asked first), then
    // this watcher.
    await page.evaluate(([k, reload, ms]) => {
      (function look() {
        if (Module.ccall('tarnwell_store_int', 'number', ['string', 'number'], [k, 0]) !== 1) {
          requestAnimationFrame(look);
        } else if (!reload) {
          window.tarnwellWinCounted();
        } else if (ms === 0) {
          location.reload();
        } else {
          setTimeout(() => location.reload(), ms);
        }
      })();
    }, [key, how === 'reload', delay]);
    if (!(await tap(page, `board/cell${taps[taps.length - 1]}`))) break;
    if (how === 'kill') {
      const taken = await Promise.race([won.then(() => true), sleep(5000).then(() => false)]);
      if (!taken) {
        tapFault = `level ${level} was not won`;
        break;
      }
      if (delay) await sleep(delay);
      const crashed = new Promise((r) => page.once('crash', r));
      cdp.send('Page.crash').catch(() => {});
      await crashed;
      await page.close().catch(() => {});
      ({ page, s } = await openGame(ctx));
    } else {
      if (!(await reloaded)) {
        tapFault = `level ${level} was not won`;
        break;
      }
      s = await waitFor(() => scene(page), 30000);
    }
    tried++;
    const name = `${how} at ${delay} ms`;
    cases[name] = cases[name] || { tried: 0, lost: 0 };
    cases[name].tried++;
    const kept = s === 'MenuScene' && (await storeInt(page, key, 0)) === 1;
    if (!kept) {
      lost.push(`level ${level} (${name})`);
      cases[name].lost++;
    }
    ready = s === 'MenuScene' && await menuToLevels(page);
  }
  await ctx.close();
  return { tried, lost, cases };
}

// Puzzle links, in a browser of its own. A first visit by a link shows the
// terms, then the play screen with the link's puzzle asked for, and shares
// link back to this page; a reload opens it again; while the game runs, a
// damaged link pasted into the address brings the menu with its message and
// leaves the address, and another link opens its puzzle.
async function links() {
  const ctx = await freshBrowser({ viewport: { width: 450, height: 800 } });
  contexts.push(ctx);
  const page = watch(await ctx.newPage());
  const asked = () => page.evaluate(() => Module.ccall('tarnwell_puzzle_link', 'string', [], [])).catch(() => '');
  const [first, second] = codes;
  await page.goto(url + '#play=' + first);
  let s = await waitFor(() => scene(page), 30000);
  const terms = s === 'MenuScene' && await shown(page, 'terms/accept');
  const askedFirst = await asked();
  const opened = terms && await tap(page, 'terms/accept', inScene(page, 'PlayScene'));
  check('a first visit by a puzzle link shows the terms, then the play screen, asking for the link\'s puzzle',
    opened && askedFirst === url + '#play=' + first,
    `screen "${s}", terms ${terms}, asked for "${askedFirst}"${opened ? '' : '; ' + tapFault}`);
  s = await reload(page);
  const askedAgain = await asked();
  check('a reload of the link opens its puzzle again', s === 'PlayScene' && askedAgain === url + '#play=' + first,
    `screen "${s}", asked for "${askedAgain}"`);
  await page.evaluate(() => { location.hash = '#play=damaged'; });
  const menu = await waitFor(inScene(page, 'MenuScene'), 10000);
  // The toast has popped in.
  const toast = await waitFor(async () => {
    const at = await locate(page, 'toast');
    return at && at.drawn && at.scale === 1;
  }, 3000);
  const said = await page.evaluate(() => Module.ccall('tarnwell_text', 'string', ['string'], ['toast/msg']));
  const hash = await waitFor(() => page.evaluate(() => location.hash === ''), 2000);
  await page.screenshot({ path: path.join(shotDir, 'link-damaged.png') });
  check('a damaged link pasted while the game runs opens the menu with its message and leaves the address',
    menu && toast && said === 'This puzzle link is damaged or from a newer version' && hash,
    `screen "${await scene(page)}", said "${said}", address ${await page.evaluate(() => location.href)}`);
  await page.evaluate((c) => { location.hash = '#play=' + c; }, second);
  const played = await waitFor(inScene(page, 'PlayScene'), 10000);
  const askedSecond = await asked();
  check('another link pasted while the game runs opens its puzzle', played && askedSecond === url + '#play=' + second,
    `screen "${await scene(page)}", asked for "${askedSecond}"`);
  await ctx.close();
}

// A build with no level service asks none and says nothing: not a line in
// the console, not a failed request, online and then offline from its
// service worker.
async function quietConsole() {
  const ctx = await freshBrowser({ viewport: { width: 450, height: 800 } });
  contexts.push(ctx);
  const said = [];
  const page = await ctx.newPage();
  // The browser's own notices (software WebGL, its driver's, the
  // deprecation of the audio node SDL plays through) are not the page's.
  page.on('console', (m) => {
    if (!/WebGL|GL Driver Message|ScriptProcessorNode/.test(m.text())) said.push(`${m.type()}: ${m.text()}`);
  });
  page.on('pageerror', (e) => said.push('uncaught: ' + e.message));
  page.on('requestfailed', (r) => said.push(`failed: ${r.url()} ${r.failure() && r.failure().errorText}`));
  const play = async () => {
    const s = await waitFor(() => scene(page), 30000);
    const ok = s === 'MenuScene' && await menuToLevels(page) && await openLevel(page, 1);
    await sleep(2000);
    return ok;
  };
  await page.goto(quietUrl);
  const online = await play();
  await serviceWorkerReady(page);
  const saidOnline = said.splice(0);
  await ctx.setOffline(true);
  await page.reload();
  const offline = await play();
  await ctx.close();
  check('a build with no level service keeps the console quiet online', online && saidOnline.length === 0,
    saidOnline.join(' | '));
  check('and offline', offline && said.length === 0, said.join(' | '));
}

// ---- the run ----

// A browser that hangs must not hold CI: the whole run has 15 minutes (it
// takes about two).
setTimeout(() => {
  check('the browser test ran to its end', false, 'still running after 15 minutes');
  console.log(`${passed} passed, ${failed} failed`);
  process.exit(1);
}, 15 * 60 * 1000).unref();

const contexts = [];
(async () => {
  try {
    await checkServer();

    // A touch screen (playwright taps it) that also has a mouse.
    const context = await freshBrowser({ viewport: { width: 450, height: 800 }, deviceScaleFactor: 2, hasTouch: true });
    contexts.push(context);

    // The first load loses the packed assets once.
    let dropped = false;
    networkCut = true;
    await context.route('**/index.*.data', (route) => {
      if (dropped) return route.fallback();
      dropped = true;
      return route.abort();
    });
    let page = watch(context.pages()[0] || await context.newPage());
    await page.goto(url);
    const failedShown = await waitFor(() => visible(page, '#retry'), 20000);
    const sentence = await page.textContent('#status');
    check('a file that fails to load is named in one sentence with a retry button', failedShown &&
      /did not arrive/.test(sentence), sentence);
    await page.click('#retry');
    let s = await waitFor(() => scene(page), 30000);
    networkCut = false;
    check('retry loads the game onto the main menu', s === 'MenuScene', `screen "${s}"`);

    await sleep(1500);
    const colours = await shotColours(page, '1-menu.png');
    check('the main menu draws', colours > 40, `${colours} colours`);

    // The generator makes the same levels in the browser (libc++, 32-bit
    // wasm) as on the desktop: both tests read the one golden list.
    const golden = JSON.parse(fs.readFileSync(path.join(__dirname, '..', 'fixtures', 'generator-golden.json'),
      'utf8')).levels;
    const made = await page.evaluate((list) => list.map((c) => {
      const start = performance.now();
      const hash = Module.ccall('tarnwell_generated_hash', 'string', ['string', 'number', 'number'],
        [c.kind, c.section, c.seed]);
      return { hash, ms: performance.now() - start };
    }), golden);
    const differ = golden.map((c, k) => ({ c, hash: made[k].hash })).filter((d) => d.hash !== d.c.hash)
      .map((d) => `${d.c.kind} ${d.c.section} ${d.c.seed}: ${d.hash || 'none'}`);
    check('the generator makes the desktop\'s golden levels in the browser', differ.length === 0, differ.join(', '));
    const ms = made.map((m) => m.ms).sort((a, b) => a - b);
    console.log(`generating one level in Chromium: median ${ms[Math.floor(ms.length / 2)].toFixed(1)} ms, ` +
      `worst ${ms[ms.length - 1].toFixed(1)} ms over ${ms.length} levels`);
    // The daily level of a date is the same level in the browser as on the
    // desktop: the one golden list of dates again.
    const days = JSON.parse(fs.readFileSync(path.join(__dirname, '..', 'fixtures', 'daily-golden.json'),
      'utf8')).days;
    const daily = await page.evaluate((list) => list.map((d) => {
      const [y, m, day] = d.date.split('-').map(Number);
      const start = performance.now();
      const hash = Module.ccall('tarnwell_daily_hash', 'string', ['number', 'number', 'number'], [y, m, day]);
      return { hash, ms: performance.now() - start };
    }), days);
    const dailyDiffer = days.map((d, k) => ({ d, hash: daily[k].hash })).filter((x) => x.hash !== x.d.hash)
      .map((x) => `${x.d.date}: ${x.hash || 'none'}`);
    check('the daily levels are the desktop\'s golden levels in the browser', dailyDiffer.length === 0,
      dailyDiffer.join(', '));
    const dailyMs = daily.map((m) => m.ms).sort((a, b) => a - b);
    console.log(`making a daily level in Chromium: median ${dailyMs[Math.floor(dailyMs.length / 2)].toFixed(1)} ms, ` +
      `worst ${dailyMs[dailyMs.length - 1].toFixed(1)} ms over ${dailyMs.length} dates`);
    const dims = await page.evaluate(() => {
      const c = document.getElementById('canvas');
      return { w: c.width, h: c.height, cw: c.clientWidth, ch: c.clientHeight, dpr: devicePixelRatio };
    });
    check('the canvas fills the window at the screen density',
      dims.cw === 450 && dims.ch === 800 && dims.w === Math.round(dims.cw * dims.dpr) &&
      dims.h === Math.round(dims.ch * dims.dpr), JSON.stringify(dims));

    // A web page cannot close itself: the menu offers no quit. The terms
    // the menu links to are a page of the game's own, beside it.
    check('the menu has no quit button on the web', (await locate(page, 'menu/quit')) === null);
    const terms = await page.evaluate(async () => {
      const r = await fetch('terms.html');
      return { status: r.status, text: await r.text() };
    });
    check('the terms page ships beside the game', terms.status === 200 && terms.text.includes('terms of use'),
      `status ${terms.status}`);

    await serviceWorkerReady(page);
    const cdp = await context.newCDPSession(page);
    const installable = await cdp.send('Page.getInstallabilityErrors');
    check('chromium finds the app installable', installable.installabilityErrors.length === 0,
      JSON.stringify(installable.installabilityErrors));
    await cdp.detach();

    // Accepted, then reloaded before a second has passed.
    const accepted = await tap(page, 'terms/accept', async () => !(await shown(page, 'terms/accept')));
    await sleep(200);
    s = await reload(page);
    await sleep(500);
    check('the accepted terms survive a reload 200 ms later', accepted && s === 'MenuScene' &&
      !(await shown(page, 'terms/accept')), `accepted ${accepted}, screen "${s}"`);

    const reached = await menuToLevels(page);
    check('play leads to the level select', reached, `screen "${await scene(page)}"`);
    await sleep(1000);
    await shotColours(page, '2-levels.png');
    check('level 2 starts locked', !(await open(page, 2)));

    // Muted on the play screen, a few turns by clicks, then the level won by
    // clicks.
    let muted = false;
    let turns = null;
    const won = await win(page, 1, cells, async () => {
      muted = await tap(page, 'hud/sound', async () => (await storeInt(page, 'soundOn', 1)) === 0);
      // A click near the right corner of the sprout's hexagon (cell 12),
      // inside the box around its neighbour (cell 13), turns the sprout
      // alone; five quick clicks more turn it five sixths more, none lost,
      // back to where it started.
      const rotations = async () => [(await locate(page, 'board/cell12')).rotation,
        (await locate(page, 'board/cell13')).rotation];
      const [sprout0, neighbour0] = await rotations();
      const corner = await logicalToCss(page, 72, 108);
      await click(page, corner);
      await sleep(400);
      const [sprout1, neighbour1] = await rotations();
      for (let i = 0; i < 5; ++i) await click(page, corner);
      await sleep(600);
      const [sprout6, neighbour6] = await rotations();
      turns = { ok: sprout1 === sprout0 - 60 && neighbour1 === neighbour0 && sprout6 === sprout0 && neighbour6 === neighbour0,
        detail: `cell 12: ${sprout0} -> ${sprout1} -> ${sprout6}, cell 13: ${neighbour0} -> ${neighbour1} -> ${neighbour6}` };
    });
    check('a click turns the hexagon under the pointer, and quick clicks all count', turns && turns.ok,
      turns ? turns.detail : 'the level did not open');
    await shotColours(page, '3-won.png');
    check('clicking the solution wins the level', won, `cells ${cells.join(',')}`);

    s = await reload(page);
    check('the sound setting survives a reload', muted && (await storeInt(page, 'soundOn', 1)) === 0,
      `muted ${muted}`);
    const again = s === 'MenuScene' && await menuToLevels(page);
    await shotColours(page, '4-reloaded.png');
    check('after a reload level 2 is open', again && await open(page, 2));
    // The service announced a new version of level 1-1 and the game
    // fetched it into its data directory, which the reload read back.
    const kept = await page.evaluate(() => {
      try {
        return FS.readdir('/data').includes('lv1_1.txt');
      } catch (e) {
        return false;
      }
    });
    check('the level update from the service is fetched and kept', kept,
      lines.filter((l) => /level update|not updated|lv1_1/.test(l)).join(' | '));

    // Two tabs. The first (opened before the second's win) waits while the
    // second plays, then takes the game back and finds the win.
    const first = page;
    const second = watch(await context.newPage());
    await second.goto(url);
    const waits = await waitFor(() => visible(second, '#other'), 5000);
    check('a second tab says the game is open in another tab',
      waits && /open in another tab/.test(await second.textContent('#other')) && (await scene(second)) === '');
    await second.click('#takeover');
    const moved = await waitFor(inScene(second, 'MenuScene'), 30000) && await waitFor(() => visible(first, '#other'), 5000);
    check('taking over moves the game to the second tab and stops the first', !!moved);
    const won2 = await menuToLevels(second) && await win(second, 2, cells2);
    await first.click('#takeover');
    const back = await waitFor(inScene(first, 'MenuScene'), 30000) && await waitFor(() => visible(second, '#other'), 5000);
    const sees = back && await menuToLevels(first) && await open(first, 3);
    check('the first tab takes the game back with the second tab\'s win', won2 && sees, `won ${won2}, back ${!!back}`);
    // And the other way round: what the first tab writes now reaches the
    // second, which still has its own win.
    const played = await openLevel(first, 1);
    await sleep(1500);
    const unmuted = played && await tap(first, 'hud/sound', async () => (await storeInt(first, 'soundOn', 0)) === 1);
    await shotColours(first, '5-first-tab-unmuted.png');
    await second.click('#takeover');
    const again2 = await waitFor(inScene(second, 'MenuScene'), 30000) && await waitFor(() => visible(first, '#other'), 5000);
    const sound = again2 ? await storeInt(second, 'soundOn', 0) : -1;
    const keeps = sound === 1 && await menuToLevels(second) && await open(second, 3);
    check('the second tab takes it back with the first tab\'s setting and its own win', unmuted && keeps,
      `played ${played}, unmuted ${unmuted}, back ${!!again2}, soundOn ${sound}${keeps ? "" : "; " + tapFault}`);
    await first.close();
    page = second;

    // Sharing: chromium on a desktop has no share sheet for files, so the
    // picture of the screen arrives as a download.
    await openLevel(page, 2);
    await sleep(1000);
    const download = page.waitForEvent('download', { timeout: 15000 }).catch(() => null);
    await tap(page, 'hud/share');
    const got = await download;
    let picture = '';
    if (got) {
      const file = path.join(shotDir, 'shared-' + got.suggestedFilename());
      await got.saveAs(file);
      const head = fs.readFileSync(file).subarray(0, 8);
      picture = head.equals(Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a])) ? file : '';
    }
    check('share downloads a picture of the screen', picture !== '', got ? got.suggestedFilename() : `no download; ${tapFault}`);

    // A maker's run: "Make a level", a spring, a straight and a sprout built
    // on the empty board, played and won on the play screen, shared; then
    // the level exported as a download and imported again through the
    // page's file picker. Meanwhile the page's frames are timed while the
    // verdict works in its slices (a figure, not a check).
    s = await reload(page);
    {
      const text = (p) => page.evaluate((q) => Module.ccall('tarnwell_text', 'string', ['string'], [q]), p);
      let made = s === 'MenuScene' && await tap(page, 'menu/make', inScene(page, 'EditorScene'));
      const build = [['palette/item10', 'editor/board/cell1', 'editor/board/cell1', 'editor/board/cell1',
        'editor/board/cell1'], ['palette/item0', 'editor/board/cell6', 'editor/board/cell6'],
        ['palette/item11', 'editor/board/cell11']].flat();
      for (const step of build) made = made && await tap(page, step);
      const gaps = page.evaluate(() => new Promise((done) => {
        const seen = [];
        const tick = (t) => { seen.push(t); if (seen.length < 90) requestAnimationFrame(tick); else done(seen); };
        requestAnimationFrame(tick);
      }));
      const verdict = made && await waitFor(async () => (await text('panel/verdict')).startsWith('Can be won in'), 15000);
      const frames = await gaps;
      const longest = Math.max(...frames.slice(1).map((t, i) => t - frames[i]));
      console.log(`the editor's longest frame in Chromium while the verdict worked: ${Math.round(longest)} ms`);
      let playedOwn = verdict && await tap(page, 'controls/play', inScene(page, 'PlayScene'));
      const own = playedOwn && await waitFor(() => page.evaluate(() => Module.ccall('tarnwell_fewest_taps', 'string', [], [])), 10000);
      await sleep(1500);
      for (const cell of (own || '').split(',')) playedOwn = playedOwn && await tap(page, `board/cell${cell}`);
      playedOwn = playedOwn && await waitFor(() => shown(page, 'dialogs/complete'), 5000);
      const back = playedOwn && await tap(page, 'dialogs/complete/next', inScene(page, 'EditorScene'));
      const shared = back && await tap(page, 'controls/share');
      await sleep(500);
      await shotColours(page, 'editor-shared.png');
      check('a maker builds a level from "Make a level", wins it on the play screen and shares it', !!shared,
        `verdict "${made ? await text('panel/verdict') : ''}", answer ${own}, toast "${await text('toast/msg')}"; ${tapFault}`);

      const exported = page.waitForEvent('download', { timeout: 15000 }).catch(() => null);
      const listed = await tap(page, 'controls/levels') && await tap(page, 'levels/row0/export');
      const doc = await exported;
      let docFile = '', cells35 = false;
      if (doc) {
        docFile = path.join(shotDir, doc.suggestedFilename());
        await doc.saveAs(docFile);
        try { cells35 = JSON.parse(fs.readFileSync(docFile, 'utf8')).soilList.length === 35; } catch (e) { cells35 = false; }
      }
      check('Export downloads the level document', listed && cells35, doc ? doc.suggestedFilename() : `no download; ${tapFault}`);
      const chooser = page.waitForEvent('filechooser', { timeout: 15000 }).catch(() => null);
      const asked = await tap(page, 'levels/import');
      const picker = await chooser;
      if (picker && docFile) await picker.setFiles(docFile);
      const imported = !!picker && await waitFor(async () => (await text('toast/msg')).startsWith('Imported'), 10000);
      check('Import reads the file picked on the page into a new draft', asked && imported &&
        (await storeInt(page, 'draft_count', 0)) === 2, `toast "${await text('toast/msg')}"`);
      await shotColours(page, 'editor-imported.png');

      // Full boards imported one after another, each verdict timed by the
      // page's frames: the longest wait between two (a figure, not a check).
      for (const name of ['lv2_30', 'lv3_30', 'lv4_30']) {
        const picked = page.waitForEvent('filechooser', { timeout: 15000 }).catch(() => null);
        if (!(await tap(page, 'controls/levels') && await tap(page, 'levels/import'))) break;
        const chosen = await picked;
        if (!chosen) break;
        const timing = page.evaluate(() => new Promise((done) => {
          // From the frame that shows the new board's "Checking..." to the
          // one that shows its verdict.
          const seen = [];
          const began = performance.now();
          const tick = (t) => {
            const checking = Module.ccall('tarnwell_text', 'string', ['string'], ['panel/verdict']) === 'Checking...';
            if (checking || seen.length) seen.push(t);
            if ((seen.length > 1 && !checking) || t - began > 30000) {
              done({ ms: seen.length ? t - seen[0] : -1, gap: Math.max(0, ...seen.slice(1).map((x, i) => x - seen[i])) });
            } else {
              requestAnimationFrame(tick);
            }
          };
          requestAnimationFrame(tick);
        }));
        await chosen.setFiles(path.join(__dirname, '..', '..', 'assets', 'Level', name));
        const t = await timing;
        console.log(`the editor's verdict on ${name} in Chromium: ${Math.round(t.ms)} ms, ` +
          `its longest frame ${Math.round(t.gap)} ms`);
      }
    }

    // Offline, on a phone, with fingers only.
    const controlled = await serviceWorkerReady(page) &&
      await page.evaluate(() => !!navigator.serviceWorker.controller);
    networkCut = true;
    await context.setOffline(true);
    await page.setViewportSize({ width: 390, height: 844 });
    page.tarnwellTouch = true;
    s = await reload(page);
    const offlineWon = s === 'MenuScene' && await menuToLevels(page) && await win(page, 1, cells);
    await shotColours(page, 'phone-390x844-won.png');
    check('offline at 390x844, fingers alone win level 1-1 after a reload', offlineWon,
      `controlled by the worker ${controlled}, screen "${s}"`);
    await tap(page, 'dialogs/complete/levels', inScene(page, 'LevelScene'));
    await sleep(800);
    await shotColours(page, 'phone-390x844-levels.png');
    await page.setViewportSize({ width: 844, height: 390 });
    await sleep(300);
    const turn = await visible(page, '#upright');
    await shotColours(page, 'phone-sideways.png');
    await page.setViewportSize({ width: 412, height: 915 });
    await sleep(300);
    check('a phone held sideways is asked to turn upright, and only then', turn && !(await visible(page, '#upright')));
    // The day's puzzle, still offline: from the Daily button to a board that
    // takes taps (timed from the tap, cold: made on the page for the first
    // time), then won in its fewest taps, which the page tells the test.
    await tap(page, 'home', inScene(page, 'MenuScene'));
    await tap(page, 'menu/daily', inScene(page, 'DailyScene'));
    const today = await page.evaluate(() => Module.ccall('tarnwell_text', 'string', ['string'], ['today/date']));
    const button = await waitFor(async () => { const at = await locate(page, 'today'); return at && at.drawn && at.hit ? at : null; }, 10000);
    let dailyWon = false, openMs = -1, dailyTitle = '';
    if (button) {
      const t0 = Date.now();
      await page.touchscreen.tap(button.x, button.y);
      if (await waitFor(inScene(page, 'PlayScene'), 10000, 10)) openMs = Date.now() - t0;
      const answer = await waitFor(() => page.evaluate(() => Module.ccall('tarnwell_fewest_taps', 'string', [], [])), 10000);
      dailyWon = !!answer;
      await sleep(800);
      for (const cell of (answer || '').split(',')) {
        dailyWon = dailyWon && await tap(page, `board/cell${cell}`);
        await sleep(300);
      }
      dailyWon = dailyWon && await waitFor(() => shown(page, 'dialogs/complete'), 5000);
      dailyTitle = await page.evaluate(() => Module.ccall('tarnwell_text', 'string', ['string'], ['dialogs/complete/title']));
    }
    await shotColours(page, 'daily-won-offline.png');
    console.log(`the Daily button to a playable board in Chromium, cold: ${openMs} ms`);
    check('offline, the day\'s puzzle opens from the Daily button and is won and kept for its date',
      dailyWon && dailyTitle === 'Daily solved!' && (await storeInt(page, `daily_${today}_won`, 0)) === 1,
      `date ${today}, ${openMs} ms, won ${dailyWon}, title "${dailyTitle}"; ${tapFault}`);
    await tap(page, 'dialogs/complete/levels', inScene(page, 'DailyScene'));
    await tap(page, 'back', inScene(page, 'MenuScene'));
    await menuToLevels(page);
    await tap(page, 'back', inScene(page, 'SectionScene')).catch(() => false);
    await sleep(800);
    await shotColours(page, 'phone-412x915.png');
    await page.setViewportSize({ width: 1920, height: 1080 });
    await sleep(800);
    const wideColours = await shotColours(page, 'desktop-1920x1080.png');
    const wide = await page.evaluate(() => {
      const c = document.getElementById('canvas');
      return { w: c.width, h: c.height, cw: c.clientWidth, ch: c.clientHeight };
    });
    check('at 1920x1080 the canvas fills the window and draws',
      wide.cw === 1920 && wide.ch === 1080 && wide.w === 3840 && wide.h === 2160 && wideColours > 40,
      `${JSON.stringify(wide)}, ${wideColours} colours`);

    // A phone with a notch and a gesture bar: the screen keeps clear of both
    // (centred in what is left, here as tall as that), the backdrop still
    // reaches the edges, and a tap still lands where the button is drawn.
    await page.setViewportSize({ width: 390, height: 844 });
    const insets = await page.context().newCDPSession(page);
    await insets.send('Emulation.setSafeAreaInsetsOverride', { insets: { top: 120, bottom: 60 } });
    await sleep(800);
    const middle = await locate(page, 'background');
    await shotColours(page, 'phone-390x844-notch.png');
    page.tarnwellTouch = true;
    const home = await tap(page, 'home', inScene(page, 'MenuScene'));
    page.tarnwellTouch = false;
    await insets.send('Emulation.setSafeAreaInsetsOverride', { insets: {} });
    await insets.detach();
    check('with a notch and a gesture bar the screen sits between them and taps still land',
      !!middle && Math.abs(middle.y - (120 + (844 - 180) / 2)) <= 1 && Math.abs(middle.x - 195) <= 1 && home,
      `screen centre ${middle && Math.round(middle.x)},${middle && Math.round(middle.y)}; ${home ? '' : tapFault}`);

    // A newer build on the server: the page still runs the old one from the
    // worker, and offers the new one once it is installed.
    await context.setOffline(false);
    await sleep(200);
    networkCut = false;
    page.tarnwellTouch = false;
    await page.setViewportSize({ width: 450, height: 800 });
    for (const f of fs.readdirSync(servedDir)) fs.rmSync(path.join(servedDir, f));
    for (const f of fs.readdirSync(nextDir)) fs.copyFileSync(path.join(nextDir, f), path.join(servedDir, f));
    await reload(page);
    const offered = await waitFor(() => visible(page, '#update'), 20000);
    check('a newer build on the server shows the update toast', offered,
      await page.textContent('#update').catch(() => ''));
    await page.click('#restart').catch(() => {});
    const restarted = await waitFor(() => page.evaluate(() => !!document.querySelector('meta[name="tarnwell-build"]'))
      .catch(() => false), 15000) && await waitFor(() => scene(page), 30000);
    check('restart runs the newer build', !!restarted);
    await context.close();

    // A browser that keeps nothing.
    const bare = await freshBrowser({ viewport: { width: 450, height: 800 } });
    contexts.push(bare);
    await bare.addInitScript(() => { Object.defineProperty(window, 'indexedDB', { value: undefined }); });
    const { page: plain, s: plainScene } = await openGame(bare);
    const told = await waitFor(() => visible(plain, '#nostore'), 5000);
    const plays = plainScene === 'MenuScene' && await tap(plain, 'terms/accept', async () => !(await shown(plain, 'terms/accept')));
    check('without IndexedDB the game plays and says once that progress is not kept', told && plays,
      `screen "${plainScene}"`);
    await bare.close();

    await storageRefused();
    await keyboardAndMotion();
    await phone();
    await links();
    const wins = await winsThroughKills(20);
    check(`every win is kept through a kill or a reload 0, 50 or 100 ms after it (${wins.tried} wins)`,
      wins.tried === 20 && wins.lost.length === 0, (wins.tried === 20 ? '' : tapFault + '; ') +
      Object.entries(wins.cases).map(([k, v]) => `${k}: ${v.lost} of ${v.tried} lost`).join(', ') +
      (wins.lost.length ? '; lost ' + wins.lost.join(', ') : ''));
    await quietConsole();

    // A screen reader's way through the game: axe-core on every screen,
    // level 1-1 won through the accessibility tree, a pinch on a phone.
    const said = [];
    const violations = await accessibility({ freshBrowser, watch, check, scene, waitFor, sleep, url, cells, said });
    console.log('axe-core, serious or critical violations per screen: ' +
      Object.entries(violations).map(([k, v]) => `${k} ${v.length}`).join(', '));
    console.log('the mirror on level 1-1:\n  ' + said.join('\n  '));

    // Cold first visits at "Fast 4G".
    const visits = await coldVisits(5);
    const brotli = visits.filter((v) => v.brotli).length;
    check(`every cold visit gets the script, wasm and assets brotli (${brotli} of ${visits.length})`,
      brotli === visits.length, visits.map((v) => v.encodings).join(' | '));
    const bytes = visits.map((v) => v.bytes);
    check('a cold first visit sends each file once, 1.0 MB at most in all, with the service worker in',
      visits.every((v) => v.ready && v.twice.length === 0 && v.bytes <= 1.0e6),
      `bytes ${bytes.join(', ')}; twice: ${visits.map((v) => v.twice.join(' ')).join(' | ')}`);
    console.log(`first frame, Fast 4G, cold (median of ${visits.length}): ${Math.round(median(visits.map((v) => v.frame)))} ms ` +
      `(${visits.map((v) => Math.round(v.frame)).join(', ')}); bytes of a cold visit: median ${median(bytes)}`);

    check('no console error and no uncaught exception on any page', faults.length === 0, faults.join(' | '));

    // Figures: the first frame, cold and from the worker, on loopback and
    // at DevTools' "Fast 4G".
    for (const [label, net] of [['loopback', null], ['Fast 4G', FAST_4G]]) {
      const ctx = await freshBrowser({ viewport: { width: 390, height: 844 } });
      contexts.push(ctx);
      const p = ctx.pages()[0] || await ctx.newPage();
      const session = await ctx.newCDPSession(p);
      if (net) await session.send('Network.emulateNetworkConditions', net);
      // How the wasm came (chromium takes brotli over https and from
      // 127.0.0.1).
      let wasmEncoding = '';
      p.on('response', (r) => {
        if (/\.wasm$/.test(r.url()) && !wasmEncoding) wasmEncoding = r.headers()['content-encoding'] || 'none';
      });
      await p.goto(url);
      // When the files were in, when the runtime had started, when the
      // first frame was drawn.
      const marks = async () => {
        const frame = await firstFrame(p);
        const at = await p.evaluate(() => ['tarnwell-downloaded', 'tarnwell-started'].map((n) => {
          const m = performance.getEntriesByName(n)[0];
          return m ? Math.round(m.startTime) : -1;
        }));
        return `${Math.round(frame)} ms (files in at ${at[0]}, runtime at ${at[1]})`;
      };
      const cold = await marks();
      await serviceWorkerReady(p);
      await sleep(500);
      await p.reload();
      const warm = await marks();
      console.log(`first frame, ${label}: cold ${cold}; from the service worker ${warm}; the wasm sent ${wasmEncoding}`);
      await ctx.close();
    }
  } catch (e) {
    check('the browser test ran to its end', false, e.stack || String(e));
  } finally {
    for (const c of contexts) await c.close().catch(() => {});
    for (const dir of profiles) fs.rmSync(dir, { recursive: true, force: true });
  }
  console.log(`${passed} passed, ${failed} failed`);
  process.exit(failed === 0 ? 0 : 1);
})();
