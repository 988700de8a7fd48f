// The page with ?simulate: the simulated controller compiled into the page's module.
import assert from 'node:assert/strict';
import { appendFile, truncate } from 'node:fs/promises';
import { after, before, describe, test } from 'node:test';
import {
  answerBox, answerUntilResult, chooseImage, openBox, startBrowser, text, waitForBox, whenEnabled, writeImage,
  writeSampleImage,
} from './harness.mjs';

describe('the page with ?simulate', () => {
  let browser;
  before(async () => { browser = await startBrowser(); });
  after(() => browser.close());

  // The figures at the end: the speed of the blocks rewritten, and no time left, which needs a
  // comparison before the update that the page does not make.
  const languages = [
    // The page's own order of steps: the file first, then the controller, then the update.
    { locale: 'en-US', lang: 'en', button: 'USB Update',
      hint: /^1\. Choose the firmware image \(\.dat\)\.\n2\. Connect the controller .*"Connect controller"\.\n3\. Press "USB Update"\.$/,
      question: 'Firmware Version:  2.31 and current is 2.30 \n',
      figures: /^100 % · block 16 of 16 · \d+\.\d KiB\/s$/, result: 'Result:  update success \n' },
    { locale: 'zh-CN', lang: 'zh-CN', button: 'USB 升级',
      hint: /^1\. 选择升级文件（\.dat）。\n2\. .*“连接手柄”。\n3\. 点击“USB 升级”。$/,
      question: '固件版本:  2.31 当前版本为 2.30 \n',
      figures: /^100% · 第 16\/16 块 · \d+\.\d KiB\/s$/, result: '结果：update success（升级成功）' },
  ];
  for (const language of languages) {
    test(`updates the simulated controller end to end (${language.locale})`, async () => {
      const page = await browser.open('?simulate', { locale: language.locale });
      assert.equal(await page.$eval('html', (element) => element.lang), language.lang);
      assert.equal(await text(page, '#title'), 'Ombrix Update v2.31');
      assert.match(await text(page, '#hint'), language.hint);
      assert.equal(await text(page, '#update'), language.button);

      await chooseImage(page, await writeSampleImage(browser, page));
      assert.equal(await text(page, '#image-version'), '2.31');
      assert.equal(await text(page, '#image-product'), 'c3be');
      await page.click('#connect');
      await whenEnabled(page, '#update');
      await page.click('#update');
      assert.deepEqual(await waitForBox(page),
        { caption: 'Ombrix Update v2.31', text: language.question, cancel: true });
      await answerBox(page, 'ok');

      const { boxes, result } = await answerUntilResult(page);
      assert.deepEqual(boxes, [' update success \n']);
      assert.ok(result.includes('update success'), result);
      assert.equal(await page.$eval('#progress', (bar) => bar.value), 100);
      assert.match(await text(page, '#progress-figures'), language.figures);
      // The product's fixed result stays; a Chinese page says what it means beside it.
      assert.equal(await page.$eval('#result', (element) => element.textContent), language.result);
      assert.equal(await text(page, '#progress-step'), '');
      assert.deepEqual(page.problems, []);
    });
  }

  test('shows the header at once, and an incomplete image leaves the update button off', async () => {
    const page = await browser.open('?simulate');
    await chooseImage(page, await writeImage(browser, 'cut short.dat', { imageSize: 8192, payloadSize: 100 }));
    assert.match(await text(page, '#image-complete'), /^no: the header announces 8220 bytes, the file has 128/);
    assert.equal(await text(page, '#image-file-size'), '128 bytes');
    assert.equal(await text(page, '#image-size'), '8192 bytes');
    assert.equal(await page.$eval('#update', (button) => button.disabled), true);
    assert.equal(await openBox(page), null);
  });

  test('an image dropped on the page is chosen like one from the file input', async () => {
    const page = await browser.open('?simulate');
    await page.$eval('#drop-zone', (zone) => {
      const header = new Uint8Array(28);
      header.set([0xe7, 0x00, 0x03, 0x00], 0);  // 2.31 beta 3
      header.set([0x10, 0x00, 0x00, 0x00], 8);  // 16 bytes
      header.set([0xbe, 0xc3, 0x00, 0x00], 12);
      const transfer = new DataTransfer();
      transfer.items.add(new File([header, new Uint8Array(16)], 'dropped.dat'));
      zone.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
    });
    await page.waitForSelector('#image-details:not([hidden])');
    assert.equal(await text(page, '#image-file'), 'dropped.dat');
    assert.equal(await text(page, '#image-version'), '2.31');
    assert.equal(await text(page, '#image-beta'), '3');
    assert.match(await text(page, '#image-complete'), /^yes/);
  });

  // The largest image an update takes: a header announcing 16 MiB. The browser is told the file
  // holds all of it; its bytes are a header.
  const LARGEST_PAYLOAD = 16 * 1024 * 1024;
  const lengths = [
    { announced: LARGEST_PAYLOAD, problem: null },
    { announced: LARGEST_PAYLOAD + 1, problem: `This file is longer than any firmware image (${28 + LARGEST_PAYLOAD} bytes at most)` },
  ];
  for (const { announced, problem } of lengths) {
    test(`a header announcing ${announced} bytes is ${problem ? 'refused as too long' : 'taken'}`, async () => {
      const page = await browser.open('?simulate');
      await page.$eval('#drop-zone', (zone, payload) => {
        const { get } = Object.getOwnPropertyDescriptor(Blob.prototype, 'size');
        Object.defineProperty(Blob.prototype, 'size', { get() { return this.name === 'long.dat' ? 28 + payload : get.call(this); } });
        const header = new Uint8Array(28);
        header.set([0xe7, 0x00, 0x00, 0x00, 0, 0, 0, 0], 0);
        new DataView(header.buffer).setUint32(8, payload, true);
        header.set([0xbe, 0xc3], 12);
        const transfer = new DataTransfer();
        transfer.items.add(new File([header, new Uint8Array(16)], 'long.dat'));
        zone.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
      }, announced);
      await page.waitForFunction(() => !document.querySelector('#image-details').hidden ||
        !document.querySelector('#image-problem').hidden);
      if (problem) {
        assert.ok((await text(page, '#image-problem')).startsWith(problem));
        assert.equal(await page.$eval('#update', (button) => button.disabled), true);
      } else {
        assert.equal(await text(page, '#image-version'), '2.31');
        await whenEnabled(page, '#update');
      }
    });
  }

  test('a file too short for a header is named as such', async () => {
    const page = await browser.open('?simulate');
    const image = await writeImage(browser, 'tiny.dat', { imageSize: 0, payloadSize: 0 });
    await truncate(image, 10);
    await chooseImage(page, image);
    assert.match(await text(page, '#image-problem'), /shorter than an image header \(28 bytes\)/);
  });

  test('an image changed on disk after it was chosen: the page says it cannot be read', async () => {
    const page = await browser.open('?simulate');
    const image = await writeSampleImage(browser, page);
    await chooseImage(page, image);
    await whenEnabled(page, '#update');
    await appendFile(image, Buffer.from([0]));
    await page.click('#update');
    await page.waitForSelector('#image-problem:not([hidden])');
    assert.match(await text(page, '#image-problem'), /cannot be read .*choose it again/);
    assert.equal(await openBox(page), null);
    assert.equal(await page.$eval('#update', (button) => button.disabled), true);
  });

  test('cancelling the confirmation leaves the controller as it was', async () => {
    const page = await browser.open('?simulate');
    await chooseImage(page, await writeSampleImage(browser, page));
    await whenEnabled(page, '#update');
    await page.click('#update');
    await waitForBox(page);
    await page.keyboard.press('Escape');
    await page.waitForSelector('#message-box:not([open])');
    assert.equal(await openBox(page), null);
    assert.equal(await page.$eval('#result', (element) => element.hidden), true);
    await whenEnabled(page, '#update');
  });

  test('works from the keyboard alone, and leaving during the update asks first', async () => {
    const page = await browser.open('?simulate');
    await chooseImage(page, await writeSampleImage(browser, page));
    await whenEnabled(page, '#update');
    // Tab from the file input to the update button: sample image, connect, update.
    await page.focus('#image-input');
    for (let i = 0; i < 3; i += 1) await page.keyboard.press('Tab');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'update');
    await page.keyboard.press('Enter');
    await waitForBox(page);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'message-ok');
    await page.keyboard.press('Enter');
    await page.waitForSelector('#message-box:not([open])');

    const asked = new Promise((resolve) => page.once('dialog', async (dialog) => {
      resolve(dialog.type());
      await dialog.dismiss();
    }));
    const leaving = page.reload().catch(() => {});
    assert.equal(await asked, 'beforeunload');
    await Promise.race([leaving, new Promise((done) => setTimeout(done, 500))]);

    await page.waitForSelector('#message-box[open]', { timeout: 30000 });
    assert.equal((await openBox(page)).text, ' update success \n');
    await page.keyboard.press('Enter');
    await page.waitForSelector('#result:not([hidden])');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'update');
  });
});
