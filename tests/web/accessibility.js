// The page as a screen reader meets it, through chromium's accessibility
// tree (CDP's Accessibility domain) and nothing else: no coordinates, no
// node paths. Level 1-1 is won by pressing the mirror's cell buttons, found
// by their names and pressed with the keyboard, as a player with a screen
// reader presses them; axe-core checks every screen on the way (the menu,
// the intro, the level and section selects, the play screen, its pause and
// completion dialogs, the daily calendar, more puzzles, the statistics and
// the editor) for serious or critical violations; and the page lets a
// phone's two fingers pinch it larger.
'use strict';

const fs = require('fs');

const axeSource = fs.readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');

// Runs the checks with the browser test's own helpers `t`: freshBrowser,
// watch, check, scene, waitFor, sleep, url, and `cells`, the taps that win
// level 1-1. Returns the violations found on each screen, by screen.
async function accessibility(t) {
  const { check, waitFor, sleep } = t;
  const found = {};
  const ctx = await t.freshBrowser({ viewport: { width: 450, height: 800 } });
  try {
    const page = t.watch(await ctx.newPage());
    const cdp = await ctx.newCDPSession(page);
    await cdp.send('Accessibility.enable');
    await page.goto(t.url);
    await waitFor(() => t.scene(page), 30000);

    // The buttons in the accessibility tree, each with its name and the
    // DOM node it stands for.
    const axButtons = async () => {
      const { nodes } = await cdp.send('Accessibility.getFullAXTree');
      return nodes.filter((n) => !n.ignored && n.role && n.role.value === 'button')
        .map((n) => ({ name: n.name ? n.name.value : '', node: n.backendDOMNodeId }));
    };
    const named = async (test) => (await axButtons()).find((b) => test(b.name));
    // Presses the button whose name passes `test`: focused through its
    // accessibility node and pressed with Enter. False when there is none.
    const press = async (test, label) => {
      const b = await waitFor(() => named(test), 10000, 100);
      if (!b) {
        check(`the accessibility tree has a button ${label}`, false,
          (await axButtons()).map((x) => x.name).join(' | '));
        return false;
      }
      await cdp.send('DOM.focus', { backendNodeId: b.node });
      await page.keyboard.press('Enter');
      return true;
    };
    const is = (name) => (n) => n === name;
    const screenIs = (name) => async () => (await t.scene(page)) === name;
    // axe-core over the whole page, with the screen's mirror in place.
    const axe = async (screen) => {
      await sleep(700);
      const result = await page.evaluate(async (source) => {
        if (!window.axe) (0, eval)(source);
        const r = await window.axe.run(document, { resultTypes: ['violations'] });
        return r.violations.filter((v) => v.impact === 'serious' || v.impact === 'critical')
          .map((v) => `${v.id} (${v.impact}): ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
      }, axeSource);
      found[screen] = result;
      check(`axe-core finds no serious or critical violation on the ${screen}`, result.length === 0, result.join('; '));
    };

    check('the canvas is a labelled picture and the mirror has the focus', await page.evaluate(() => {
      const c = document.getElementById('canvas');
      return c.getAttribute('role') === 'img' && /^Tarnwell/.test(c.getAttribute('aria-label')) &&
        document.getElementById('mirror').contains(document.activeElement);
    }));
    // Tab from there reaches the mirror's first button (the game's own keys
    // leave Tab to the page inside the mirror), and the button shows itself
    // for a player who tabs without a screen reader.
    await page.keyboard.press('Tab');
    const tabbed = await page.evaluate(() => {
      const e = document.activeElement;
      const r = e.getBoundingClientRect();
      return { tag: e.tagName, inMirror: document.getElementById('mirror').contains(e), name: e.textContent,
               w: r.width, h: r.height };
    });
    check('Tab reaches the mirror\'s first button, drawn at a thumb\'s size while it has the focus',
      tabbed.tag === 'BUTTON' && tabbed.inMirror && tabbed.w >= 48 && tabbed.h >= 48, JSON.stringify(tabbed));
    await axe('menu with the terms');
    await press(is('Accept'), 'Accept');
    await waitFor(async () => !(await named(is('Accept'))), 5000);
    await axe('menu');
    await press(is('Play'), 'Play');
    if (await waitFor(screenIs('IntroScene'), 5000)) {
      await axe('intro');
      await press(is('Skip'), 'Skip');
    }
    await waitFor(screenIs('LevelScene'), 60000, 250);
    await axe('level select');

    // Level 1-1, by its cells' names only.
    await press(is('Level 1'), 'Level 1');
    await waitFor(screenIs('PlayScene'), 10000);
    await sleep(1500);
    const cellName = (cell) => `Row ${Math.floor(cell / 5) + 1}, column ${cell % 5 + 1}: `;
    const before = (await axButtons()).filter((b) => /^Row \d, column \d: /.test(b.name)).map((b) => b.name);
    t.said.push(...before);
    check('the play screen\'s mirror names its cells by row, column, kind and water',
      before.length > 0 && before.some((n) => /sprout, open [a-z ,]+, dry/.test(n)), before.join(' | '));
    await axe('play screen');
    // The board stands still: the page's mirror is left alone.
    const updates = await page.evaluate(async () => {
      const lay = Module.tarnwellMirror;
      let n = 0;
      Module.tarnwellMirror = function () { ++n; return lay.apply(this, arguments); };
      await new Promise((r) => setTimeout(r, 2000));
      Module.tarnwellMirror = lay;
      return n;
    });
    check('the mirror is not laid out again while nothing on the screen changes', updates === 0, `${updates} times in 2 s`);
    await press(is('Pause'), 'Pause');
    await waitFor(async () => !!(await named(is('Resume'))), 5000);
    const paused = await axButtons();
    check('under the pause dialog the board cannot be pressed',
      !paused.some((b) => /^Row /.test(b.name)), paused.map((b) => b.name).join(' | '));
    await axe('pause dialog');
    await press(is('Resume'), 'Resume');
    await waitFor(async () => !!(await named((n) => n.startsWith(cellName(t.cells[0])))), 5000);
    for (const cell of t.cells) {
      if (!(await press((n) => n.startsWith(cellName(cell)), cellName(cell)))) break;
      await sleep(300);
    }
    const won = await waitFor(async () => !!(await named(is('Next level'))), 10000);
    const heard = await page.evaluate(() => ({
      polite: [...document.querySelectorAll('#said div')].map((d) => d.textContent),
      urgent: [...document.querySelectorAll('#said-now div')].map((d) => d.textContent),
    }));
    t.said.push(...heard.polite, ...heard.urgent);
    check('level 1-1 is won by pressing mirror buttons found in the accessibility tree',
      won && (await t.scene(page)) === 'PlayScene', (await axButtons()).map((b) => b.name).join(' | '));
    check('the win is said at once and the water reaching the sprout politely',
      heard.urgent.some((s) => s.startsWith('Level complete!')) &&
      heard.polite.some((s) => /^Clean water reaches 1 of 1 sprout/.test(s)), JSON.stringify(heard));
    await axe('completion dialog');

    // The other screens, each from the one before, by the buttons' names.
    await press(is('Levels'), 'Levels');
    await waitFor(screenIs('LevelScene'), 10000);
    await press(is('Back'), 'Back');
    await waitFor(screenIs('SectionScene'), 10000);
    await axe('section select');
    await press(is('Home'), 'Home');
    for (const [button, screen, label] of [['Daily', 'DailyScene', 'daily calendar'],
      ['More puzzles', 'MoreScene', 'more puzzles'], ['Statistics', 'StatsScene', 'statistics']]) {
      await waitFor(screenIs('MenuScene'), 10000);
      await press(is(button), button);
      await waitFor(screenIs(screen), 10000);
      await axe(label);
      await press(is('Back'), 'Back');
    }
    await waitFor(screenIs('MenuScene'), 10000);
    await press(is('Make a level'), 'Make a level');
    await waitFor(screenIs('EditorScene'), 10000);
    await axe('editor');
    // Ctrl with the wheel or with + zooms the page: the game leaves the
    // browser its default.
    const zoomKept = await page.evaluate(() => {
      const kept = [];
      const seen = (e) => kept.push(!e.defaultPrevented);
      addEventListener('wheel', seen);
      addEventListener('keydown', seen);
      document.getElementById('canvas').dispatchEvent(new WheelEvent('wheel',
        { deltaY: -100, ctrlKey: true, bubbles: true, cancelable: true, clientX: 200, clientY: 400 }));
      document.body.dispatchEvent(new KeyboardEvent('keydown',
        { key: '+', code: 'Equal', ctrlKey: true, bubbles: true, cancelable: true }));
      return kept;
    });
    check('Ctrl with the wheel or with + is left to the browser, which zooms the page',
      zoomKept.length === 2 && zoomKept.every(Boolean), JSON.stringify(zoomKept));
    await page.close();

    // Two fingers pinch the page larger on a phone.
    const phone = await t.freshBrowser({ viewport: { width: 390, height: 844 }, isMobile: true, hasTouch: true,
      deviceScaleFactor: 3 });
    try {
      const p = t.watch(phone.pages()[0] || await phone.newPage());
      await p.goto(t.url);
      await waitFor(() => t.scene(p), 30000);
      const s = await phone.newCDPSession(p);
      // Two fingers down on the board and spread apart (chromium's own
      // synthesized pinch zooms no page when headless; raw touches do).
      const touch = (type, d) => s.send('Input.dispatchTouchEvent', { type, touchPoints: d === null ? [] :
        [{ x: 180 - 8 * d, y: 400 - 10 * d, id: 1 }, { x: 210 + 8 * d, y: 440 + 10 * d, id: 2 }] });
      await touch('touchStart', 0);
      for (let d = 1; d <= 10; ++d) {
        await touch('touchMove', d);
        await sleep(30);
      }
      await touch('touchEnd', null);
      await sleep(500);
      const scale = await p.evaluate(() => window.visualViewport.scale);
      check('two fingers pinch the page larger', scale > 1.5, `scale ${scale}`);
    } finally {
      await phone.close();
    }
  } finally {
    await ctx.close().catch(() => {});
  }
  return found;
}

module.exports = { accessibility };
