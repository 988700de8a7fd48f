// The WebHID backend (src/platform/web/webhid_backend.cpp and web/webhid_backend.js) against a
// stand-in for navigator.hid whose devices reach the simulated controller (hid_stand_in.js).
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import {
  answerBox, answerUntilResult, chooseImage, startBrowser, text, waitForBox, whenEnabled, writeImage,
  writeSampleImage,
} from './harness.mjs';

const BEGIN_UPDATE = 0xc1;
const COMPARE_BLOCK_CRC = 0xc3;
const WRITE_FIRMWARE = 3;
const ERASE_FLASH = 4;
// The blocks of the sample image that differ from the simulated controller's firmware.
const SAMPLE_ERASED = [0x2000, 0x7000, 0xc000];
const SUCCESS = ' update success \n';

describe('the page over WebHID', () => {
  let browser;
  before(async () => { browser = await startBrowser(); });
  after(() => browser.close());

  // Opens the page with the stand-in set up, connects through the browser's chooser and starts
  // an update of `image` (the sample image when none), answering the question with OK.
  async function startUpdate(standIn, image, locale) {
    const page = await browser.open('', { standIn: true, locale });
    await page.evaluate((settings) => window.hidStandIn.configure(settings), standIn);
    await chooseImage(page, image ?? await writeSampleImage(browser, page));
    await page.click('#connect');
    await whenEnabled(page, '#update');
    if (!locale) assert.equal(await text(page, '#controller-state'), 'A controller in boot mode is connected.');
    await page.click('#update');
    return page;
  }

  // The failed commands' notes in the progress area, one line each; none while it is hidden.
  function commandNotes(page) {
    return page.$eval('#command-notes', (list) => (list.hidden ? [] : [...list.children].map((li) => li.textContent)));
  }

  // The blocks an update erases, by address, in the order sent (the stand-in records with
  // record: true).
  function erasedBlocks(page) {
    return page.evaluate((erase) => window.hidStandIn.sent()
      .filter((report) => report.bytes[2] === erase)
      .map((report) => report.bytes[14] | (report.bytes[15] << 8) | (report.bytes[16] << 16)), ERASE_FLASH);
  }

  const updates = [
    { name: 'a whole update, the controller found again after its restart', standIn: { record: true },
      version: 231, restarts: 1, erased: SAMPLE_ERASED },
    { name: 'a lost answer: the exchange asks again after its 3000 ms and the update completes',
      standIn: { faults: [{ name: 'no-answer', command: COMPARE_BLOCK_CRC, after: 2 }] },
      meanwhile: 'The controller does not answer; asking again (try 1 of 3).',
      version: 231, restarts: 1 },
    { name: 'a stray copy of an answer waiting before the next request: the update completes',
      standIn: { faults: [{ name: 'stray', command: COMPARE_BLOCK_CRC }] },
      version: 231, restarts: 1 },
    // Not the CRC query's answer: passed over, and no exchange after it reads the answer of the
    // one before (which would make a block that differs look the same, or one that is the same
    // look different and be erased again).
    { name: 'an unsolicited report just before the answer to a CRC query: the update completes, each block erased once',
      standIn: { record: true, answerDelay: 1, unsolicited: { command: COMPARE_BLOCK_CRC, after: 2 } },
      version: 231, restarts: 1, erased: SAMPLE_ERASED },
    // The failed commands are notes beside the bar; the result is the only box.
    { name: 'unplugged mid-update: the commands fail at once, noted, and the update ends with its error',
      standIn: { faults: [{ name: 'unplug', command: WRITE_FIRMWARE, after: 40 }] },
      notes: [/^writeFirmware error: the piece at 0x[0-9a-f]{8} was not accepted \(attempt 3 of 3\) · 3 times$/,
        /^eraseFlash error: the block at 0x[0-9a-f]{8} could not be erased · \d+ times$/,
        /^crc error: the CRC of the block at 0x[0-9a-f]{8} could not be read · \d+ times$/],
      result: ' update error  \n', version: 230, restarts: 0,
      // Under the fixed result, the core's words: what happened, the state, the next step.
      words: /^What happened: The block at 0x[0-9a-f]{6} could not be written: .*unplugged.*\nController: .*boot mode.*\nNext: .*run the same update again.*\n$/ },
    // More refusals than one attempt's resends take and fewer than two attempts': the piece's
    // first attempt fails, its second is taken.
    { name: 'a refused piece: noted, sent again, and the update completes',
      standIn: { faults: [{ name: 'refuse', command: WRITE_FIRMWARE, after: 5, times: 20 }] },
      notes: [/^writeFirmware error: the piece at 0x[0-9a-f]{8} was not accepted \(attempt 1 of 3\)$/],
      version: 231, restarts: 1 },
  ];
  for (const scenario of updates) {
    test(scenario.name, async () => {
      const page = await startUpdate(scenario.standIn);
      assert.equal((await waitForBox(page)).text, 'Firmware Version:  2.31 and current is 2.30 \n');
      await answerBox(page, 'ok');
      if (scenario.meanwhile) {
        await page.waitForFunction((note) => document.querySelector('#exchange-note:not([hidden])')?.textContent === note,
          { timeout: 10000 }, scenario.meanwhile);
      }
      const { boxes, result } = await answerUntilResult(page);
      const expected = scenario.result ?? SUCCESS;
      assert.ok(result.includes(expected), result);
      const words = result.slice(result.indexOf(expected) + expected.length);
      if (scenario.words) assert.match(words, scenario.words);
      else assert.equal(words, '', 'a success says nothing more');
      assert.deepEqual(boxes, [expected]);
      const notes = await commandNotes(page);
      assert.equal(notes.length, (scenario.notes ?? []).length, JSON.stringify(notes));
      for (const note of scenario.notes ?? []) assert.ok(notes.some((line) => note.test(line)), `${note} in ${JSON.stringify(notes)}`);
      const controller = await page.evaluate(() => window.hidStandIn.state());
      assert.equal(controller.version, scenario.version);
      assert.equal(controller.restarts, scenario.restarts);
      if (scenario.erased) assert.deepEqual(await erasedBlocks(page), scenario.erased);
      assert.deepEqual(page.problems, []);
    });
  }

  test('a controller the browser does not hand back after its restart: Connect once more', async () => {
    const page = await startUpdate({ handBack: false });
    await waitForBox(page);
    await answerBox(page, 'ok');
    await page.waitForSelector('#controller-advice:not([hidden])', { timeout: 15000 });
    assert.match(await text(page, '#controller-advice'), /did not hand it back/);
    await page.click('#connect');
    const { boxes } = await answerUntilResult(page);
    assert.deepEqual(boxes, [SUCCESS]);
    const controller = await page.evaluate(() => window.hidStandIn.state());
    assert.equal(controller.requests, 2);
    assert.equal(controller.version, 231);
  });

  test('an image for another product: the update button is off once the controller is connected, with both ids', async () => {
    const page = await browser.open('', { standIn: true });
    await chooseImage(page, await writeImage(browser, 'other product.dat', { productId: 0xc3bf }));
    await page.click('#connect');
    await page.waitForFunction(() => /c3be/.test(document.querySelector('#update-reason').textContent), { timeout: 15000 });
    assert.match(await text(page, '#update-reason'), /another product \(product id c3bf\) than the connected controller \(product id c3be\)/);
    assert.equal(await page.$eval('#update', (button) => button.disabled), true);
    const controller = await page.evaluate(() => window.hidStandIn.state());
    assert.equal(controller.version, 230);
    assert.equal(controller.restarts, 0);
  });

  test('a controller the browser cannot open: the advice about the udev rule', async () => {
    const page = await browser.open('', { standIn: true });
    await page.evaluate(() => window.hidStandIn.configure({ refuseOpen: true }));
    await page.click('#connect');
    await page.waitForSelector('#controller-advice:not([hidden])', { timeout: 15000 });
    assert.match(await text(page, '#controller-advice'), /udev rule packaging\/70-ombrix-update\.rules/);
    assert.equal(await page.$eval('#update', (button) => button.disabled), true);
  });

  test('a controller the browser cannot open on Windows: another program holds it, in both languages', async () => {
    for (const [locale, held] of [[undefined, /another program may be holding it/], ['zh-CN', /可能有另一个程序占用手柄/]]) {
      const page = await browser.open('', { standIn: true, platform: 'Windows', locale });
      await page.evaluate(() => window.hidStandIn.configure({ refuseOpen: true }));
      await page.click('#connect');
      await page.waitForSelector('#controller-advice:not([hidden])', { timeout: 15000 });
      const advice = await text(page, '#controller-advice');
      assert.match(advice, held);
      assert.doesNotMatch(advice, /udev/);
      await page.close();
    }
  });

  test('a boot loader that refuses the start: the worker\'s own text', async () => {
    const page = await startUpdate({ faults: [{ name: 'refuse', command: BEGIN_UPDATE, times: -1 }] });
    await waitForBox(page);
    await answerBox(page, 'ok');
    const { result } = await answerUntilResult(page);
    assert.ok(result.startsWith('Result: Initialization error\nWhat happened: The boot loader refused to begin'), result);
    assert.match(result, /\nController: Still in boot mode, its firmware as it was/);
    // In the page's language, beside the fixed text.
    const chinese = await startUpdate({ faults: [{ name: 'refuse', command: BEGIN_UPDATE, times: -1 }] }, undefined, 'zh-CN');
    await waitForBox(chinese);
    await answerBox(chinese, 'ok');
    assert.match((await answerUntilResult(chinese)).result,
      /^结果：Initialization error（升级失败：引导程序拒绝开始升级）\n发生了什么：引导程序拒绝开始升级。\n手柄状态：仍处于 BOOT 模式.*\n下一步：.*\n$/);
  });

  test('failure notes in Chinese, and gone when the next update begins', async () => {
    const page = await startUpdate({ faults: [{ name: 'refuse', command: WRITE_FIRMWARE, after: 5, times: 20 }] },
      undefined, 'zh-CN');
    await waitForBox(page);
    await answerBox(page, 'ok');
    assert.equal((await answerUntilResult(page)).boxes.length, 1);
    const [note] = await commandNotes(page);
    assert.match(note, /^writeFirmware error: 手柄未接受地址 0x[0-9a-f]{8} 处的数据（第 1\/3 次）$/);
    // The faults are spent: the next update, answered through, fails nothing.
    await whenEnabled(page, '#update');
    await page.click('#update');
    await answerUntilResult(page);
    assert.deepEqual(await commandNotes(page), []);
  });
});
