// Plays the web version in the machine's chromium, as a player would: the
// menu must draw, play must lead to the level select, the first level must
// be won by clicking its solution's cells, and the next level must be open
// after a reload and in a new tab. The page's level service (given in its
// address) is another origin, so its update check passing also shows that
// the service allows the page to read its answers.
//
// Usage: node web_test.js URL SOLUTION_CELLS SHOT_DIR
//   URL             the page, served from 127.0.0.1
//   SOLUTION_CELLS  the cells to tap for level 1 of section 1, e.g. "23" or "4,17"
//   SHOT_DIR        where the screenshots go
// Environment: CHROMIUM (the browser to drive; default: chromium on PATH).
'use strict';

const fs = require('fs');
const os = require('os');
const path = require('path');
const { execFileSync } = require('child_process');
const { chromium } = require('playwright-core');

const [url, cellsArg, shotDir] = process.argv.slice(2);
if (!url || !cellsArg || !shotDir) {
  console.error('usage: node web_test.js URL SOLUTION_CELLS SHOT_DIR');
  process.exit(2);
}
const cells = cellsArg.split(',').map(Number);

// The logical screen the game lays out, and the board's cell centres in it
// (flat-topped hexagons, 5 columns, the odd ones half a row lower).
const LOGICAL_W = 720, LOGICAL_H = 1280;
function cellCentre(i) {
  const r = Math.floor(i / 5), c = i % 5;
  return { x: -230 + 115 * c, y: (c % 2 === 0 ? 370 : 305) - 131 * r };
}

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

// The game's own view of the page, through the functions it exports.
const scene = (page) => page.evaluate(() => (window.Module && Module.calledRun)
  ? Module.ccall('tarnwell_scene', 'string', [], []) : '');

// Where the node at `nodePath` is drawn, in the page's CSS pixels; null
// when there is no such node. The game answers in canvas pixels.
async function locate(page, nodePath) {
  return page.evaluate((p) => {
    const a = Module.ccall('tarnwell_locate', 'string', ['string'], [p]);
    if (!a) return null;
    const [x, y, drawn, rotation] = a.split(' ').map(Number);
    const c = document.getElementById('canvas');
    const r = c.getBoundingClientRect();
    return { x: r.left + x * r.width / c.width, y: r.top + y * r.height / c.height, drawn: drawn === 1, rotation };
  }, nodePath);
}

// A logical point (origin at the centre, y up) in CSS pixels, through the
// same letterbox the game draws with.
async function logicalToCss(page, lx, ly) {
  return page.evaluate(([x, y, w, h]) => {
    const r = document.getElementById('canvas').getBoundingClientRect();
    const s = Math.min(r.width / w, r.height / h);
    return { x: r.left + r.width / 2 + x * s, y: r.top + r.height / 2 - y * s };
  }, [lx, ly, LOGICAL_W, LOGICAL_H]);
}

// A real click: the pointer goes down and up over the point.
async function click(page, at) {
  await page.mouse.move(at.x, at.y);
  await page.mouse.down();
  await sleep(60);
  await page.mouse.up();
}

// Clicks the node at `nodePath` until `done()` holds; buttons may still be
// opening (scaling in) when first clicked. Each click is given a few
// seconds, so that a second one never lands on the next screen.
async function clickUntil(page, nodePath, done, timeoutMs = 15000) {
  const end = Date.now() + timeoutMs;
  while (Date.now() < end) {
    const at = await locate(page, nodePath);
    if (at && at.drawn) await click(page, at);
    if (await waitFor(done, 3000)) return true;
  }
  return false;
}

// The screenshot's number of distinct colours (on a coarse grid), read back
// through the browser's own PNG decoder.
async function shotColours(page, file) {
  const png = await page.screenshot({ path: file });
  return page.evaluate(async (b64) => {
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
    return seen.size;
  }, png.toString('base64'));
}

// Every line the pages wrote to their console.
const consoleLines = [];

async function openGame(context) {
  const page = await context.newPage();
  page.on('pageerror', (e) => console.log('page error: ' + e.message));
  page.on('console', (m) => {
    consoleLines.push(m.text());
    if (m.type() === 'error') console.log('page console: ' + m.text());
  });
  await page.goto(url);
  const s = await waitFor(() => scene(page), 30000);
  return { page, s };
}

// Goes from the menu to the level select: accepts the terms when they are
// up, clicks play, and waits out the intro on a first run.
async function menuToLevels(page) {
  const terms = await locate(page, 'terms/accept');
  if (terms && terms.drawn) {
    await clickUntil(page, 'terms/accept', async () => {
      const t = await locate(page, 'terms/accept');
      return !t || !t.drawn;
    });
  }
  await clickUntil(page, 'menu/play', async () => (await scene(page)) !== 'MenuScene');
  return waitFor(async () => (await scene(page)) === 'LevelScene', 90000, 250);
}

(async () => {
  const userData = fs.mkdtempSync(path.join(os.tmpdir(), 'tarnwell-chromium-'));
  const args = ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
    '--disable-component-update'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const context = await chromium.launchPersistentContext(userData, {
    executablePath: findChromium(), headless: true, args,
    viewport: { width: 450, height: 800 }, deviceScaleFactor: 2,
  });
  // Only this machine is ever asked for anything.
  await context.route('**/*', (route) => {
    const host = new URL(route.request().url()).hostname;
    if (host === '127.0.0.1' || host === 'localhost') route.continue();
    else route.abort();
  });
  try {
    let { page, s } = await openGame(context);
    check('the page starts on the main menu', s === 'MenuScene', `screen "${s}"`);
    await sleep(1500);
    const colours = await shotColours(page, path.join(shotDir, '1-menu.png'));
    check('the main menu draws', colours > 40, `${colours} colours`);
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

    const reached = await menuToLevels(page);
    check('play leads to the level select', reached, `screen "${await scene(page)}"`);
    await sleep(1000);
    await shotColours(page, path.join(shotDir, '2-levels.png'));
    const lock2 = await locate(page, 'grid/level2/disable');
    check('level 2 starts locked', lock2 && lock2.drawn);

    await clickUntil(page, 'grid/level1', async () => (await scene(page)) === 'PlayScene');
    check('level 1 opens', (await scene(page)) === 'PlayScene');
    // The board settles (water runs from the springs) before it is played.
    await sleep(2000);
    // A click near the right corner of the sprout's hexagon (cell 12), inside
    // the box around its neighbour (cell 13), turns the sprout alone; five
    // quick clicks more turn it five sixths more, none lost, back to where
    // it started.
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
    check('a click turns the hexagon under the pointer, and quick clicks all count',
      sprout1 === sprout0 - 60 && neighbour1 === neighbour0 && sprout6 === sprout0 && neighbour6 === neighbour0,
      `cell 12: ${sprout0} -> ${sprout1} -> ${sprout6}, cell 13: ${neighbour0} -> ${neighbour1} -> ${neighbour6}`);
    for (const cell of cells) {
      const c = cellCentre(cell);
      await click(page, await logicalToCss(page, c.x, c.y));
      await sleep(400);
    }
    const won = await waitFor(async () => {
      const d = await locate(page, 'dialogs/complete');
      return d && d.drawn;
    }, 15000);
    await shotColours(page, path.join(shotDir, '3-won.png'));
    check('clicking the solution wins the level', won, `cells ${cells.join(',')}`);

    // A reload: the progress must have reached IndexedDB.
    await sleep(500);
    await page.reload();
    s = await waitFor(() => scene(page), 30000);
    const again = s === 'MenuScene' && await menuToLevels(page);
    await sleep(1000);
    let open2 = await locate(page, 'grid/level2/disable');
    await shotColours(page, path.join(shotDir, '4-reloaded.png'));
    check('after a reload level 2 is open', again && open2 && !open2.drawn);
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
      consoleLines.filter((l) => /level update|not updated|lv1_1/.test(l)).join(' | '));

    // A closed tab and a new one.
    await page.close();
    ({ page, s } = await openGame(context));
    const third = s === 'MenuScene' && await menuToLevels(page);
    await sleep(1000);
    open2 = await locate(page, 'grid/level2/disable');
    check('in a new tab level 2 is still open', third && open2 && !open2.drawn);
    const plays = await clickUntil(page, 'grid/level2', async () => (await scene(page)) === 'PlayScene');
    check('level 2 can be played', plays);

    // Sharing: chromium on a desktop has no share sheet for files, so the
    // picture of the screen arrives as a download.
    await sleep(1500);
    const download = page.waitForEvent('download', { timeout: 15000 }).catch(() => null);
    const shareAt = await locate(page, 'hud/share');
    if (shareAt && shareAt.drawn) await click(page, shareAt);
    const got = await download;
    let picture = '';
    if (got) {
      const file = path.join(shotDir, 'shared-' + got.suggestedFilename());
      await got.saveAs(file);
      const head = fs.readFileSync(file).subarray(0, 8);
      picture = head.equals(Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a])) ? file : '';
    }
    check('share downloads a picture of the screen', picture !== '', got ? got.suggestedFilename() : 'no download');

    // Landscape: the canvas follows the window, the game is letterboxed.
    await page.setViewportSize({ width: 1000, height: 600 });
    await sleep(1000);
    const wide = await page.evaluate(() => {
      const c = document.getElementById('canvas');
      return { w: c.width, h: c.height, cw: c.clientWidth, ch: c.clientHeight };
    });
    const wideColours = await shotColours(page, path.join(shotDir, '5-landscape.png'));
    check('in landscape the canvas fills the window and draws',
      wide.cw === 1000 && wide.ch === 600 && wide.w === 2000 && wide.h === 1200 && wideColours > 40,
      `${JSON.stringify(wide)}, ${wideColours} colours`);
  } catch (e) {
    check('the browser test ran to its end', false, e.stack || String(e));
  } finally {
    await context.close();
    fs.rmSync(userData, { recursive: true, force: true });
  }
  console.log(`${passed} passed, ${failed} failed`);
  process.exit(failed === 0 ? 0 : 1);
})();
