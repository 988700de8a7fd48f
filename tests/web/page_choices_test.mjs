// What the page lets the user do next: the update button off, with the reason beside it, for a
// file the update would refuse; a refusal's reason kept once its box is closed; with a firmware
// list, the one-button install first and one primary button at a time; and during the update,
// the steps after the programming pass, then what the controller has now.
import assert from 'node:assert/strict';
import { truncate } from 'node:fs/promises';
import { after, before, describe, test } from 'node:test';
import {
  WAIT_MS, answerBox, answerUntilResult, chooseImage, openBox, startBrowser, text, waitForBox, whenEnabled, writeImage,
  writeSampleImage,
} from './harness.mjs';

const LARGEST_PAYLOAD = 16 * 1024 * 1024;

// The primary buttons a user can see.
function visiblePrimaries() {
  return [...document.querySelectorAll('button.primary')].filter((button) => button.offsetParent !== null).map((button) => button.id);
}

// Waits until `id` is the one primary button (the page settles its buttons once the core has
// answered), and that it stays so; fails with the ones there are.
async function onePrimary(page, id) {
  await page.waitForFunction((wanted) => {
    const visible = [...document.querySelectorAll('button.primary')].filter((button) => button.offsetParent !== null);
    return visible.length === 1 && visible[0].id === wanted;
  }, { timeout: WAIT_MS }, id).catch(() => {});
  await new Promise((done) => setTimeout(done, 300));
  assert.deepEqual(await page.evaluate(visiblePrimaries), [id]);
}

describe('the page\'s choices', () => {
  let browser;
  before(async () => { browser = await startBrowser(); });
  after(() => browser.close());

  // The simulated controller is connected from the start and reports product id c3be.
  const refused = [
    { name: 'a file cut short', locale: 'en-US', write: (b) => writeImage(b, 'cut.dat', { imageSize: 8192, payloadSize: 100 }),
      reason: /^"USB Update" is off: the file is cut short: its header announces 8220 bytes, the file has 128\. Choose the complete file\.$/ },
    { name: 'a file shorter than a header', locale: 'en-US',
      write: async (b) => { const path = await writeImage(b, 'tiny.dat', { imageSize: 0 }); await truncate(path, 10); return path; },
      reason: /^"USB Update" is off: the file is shorter than an image header \(28 bytes\), so it is not a firmware image\.$/ },
    { name: 'a header announcing more than any image', locale: 'en-US',
      write: (b) => writeImage(b, 'long.dat', { imageSize: LARGEST_PAYLOAD + 1, payloadSize: 16 }),
      reason: new RegExp(`^"USB Update" is off: the file is not a firmware image: .*\\(${28 + LARGEST_PAYLOAD} bytes at most\\)\\.$`) },
    { name: 'another product\'s image', locale: 'en-US', write: (b) => writeImage(b, 'other.dat', { productId: 0xc3bf }),
      reason: /^"USB Update" is off: the image is for another product \(product id c3bf\) than the connected controller \(product id c3be\)\. Choose the image for this controller\.$/ },
    { name: 'a file cut short, in Chinese', locale: 'zh-CN', write: (b) => writeImage(b, 'cut.dat', { imageSize: 8192, payloadSize: 100 }),
      reason: /^“USB 升级”不可用：此文件不完整：文件头标明 8220 字节，文件只有 128 字节。请选择完整的升级文件。$/ },
    { name: 'another product\'s image, in Chinese', locale: 'zh-CN', write: (b) => writeImage(b, 'other.dat', { productId: 0x1c3be }),
      reason: /^“USB 升级”不可用：此升级文件适用于其他产品（产品 ID 1c3be），与已连接的手柄（产品 ID c3be）不符。请选择适用于此手柄的升级文件。$/ },
  ];
  for (const refusal of refused) {
    test(`${refusal.name}: the update button is off, with the reason beside it, until a good file is chosen`, async () => {
      const page = await browser.open('?simulate', { locale: refusal.locale });
      await chooseImage(page, await refusal.write(browser));
      await page.waitForSelector('#update-reason:not([hidden])', { timeout: WAIT_MS });
      assert.match(await text(page, '#update-reason'), refusal.reason);
      assert.equal(await page.$eval('#update', (button) => button.disabled), true);
      await chooseImage(page, await writeSampleImage(browser, page));
      await whenEnabled(page, '#update');
      assert.equal(await page.$eval('#update-reason', (element) => element.hidden), true);
      assert.deepEqual(page.problems, []);
    });
  }

  test('a refusal\'s reason stays on the page once its box is closed', async () => {
    const page = await browser.open('', { standIn: true });
    await chooseImage(page, await writeSampleImage(browser, page));
    await page.click('#connect');
    await whenEnabled(page, '#update');
    // Between the detection and the button, the controller can no longer be opened.
    await page.evaluate(() => window.hidStandIn.configure({ refuseOpen: true }));
    await page.click('#update');
    const box = await waitForBox(page);
    await answerBox(page);
    assert.equal(await openBox(page), null);
    await page.waitForSelector('#update-reason:not([hidden])', { timeout: WAIT_MS });
    assert.equal(await text(page, '#update-reason'), `The update did not start: ${box.text.trim()}`);
    // Until the user chooses again.
    await chooseImage(page, await writeImage(browser, 'another.dat'));
    await page.waitForSelector('#update-reason[hidden]', { timeout: WAIT_MS });
  });

  test('with a firmware list: the install leads, and one primary button at a time', async () => {
    const page = await browser.open('?simulate&manifest=sample/manifest.json');
    assert.match(await text(page, '#hint'), /^1\. Connect the controller .*\n2\. Press the install button under "Newest firmware".*\nOr choose a firmware image \(\.dat\) yourself and press "USB Update"\.$/);
    const order = await page.$$eval('#app > section', (sections) => sections.map((section) => section.id));
    assert.deepEqual(order.slice(0, 3), ['controller-section', 'offer', 'image-section']);
    await page.click('#connect');
    await page.waitForSelector('#offer-install:not([hidden])', { timeout: WAIT_MS });
    await onePrimary(page, 'offer-install');
    // The download's size is the file's; the image size is its payload's, as ombrix-update info names them.
    assert.equal(await text(page, '#label-offer-size'), 'File size');

    await page.click('#offer-install');
    await waitForBox(page);
    await answerBox(page, 'ok');
    await answerUntilResult(page);
    await page.waitForSelector('#offer-install:not([hidden]):not([disabled])', { timeout: WAIT_MS });
    await onePrimary(page, 'offer-install');
    assert.equal(await text(page, '#label-file-size'), 'File size');
    assert.equal(await text(page, '#label-size'), 'Image size');
    assert.equal(await text(page, '#image-file-size'), '65564 bytes');
    assert.equal(await text(page, '#image-size'), '65536 bytes');

    // A file of the user's own makes its update button the primary one.
    await chooseImage(page, await writeSampleImage(browser, page));
    await whenEnabled(page, '#update');
    await onePrimary(page, 'update');
    assert.deepEqual(page.problems, []);
  });

  const languages = [
    { locale: 'en-US', steps: ['Verifying block 1 of 16', 'Restarting the controller',
      'Waiting for the controller to come back (1 of 20)', 'Checking the controller\'s version'],
    programmed: 'Programming pass done (16 blocks)', unplug: 'Do not unplug the controller until the update has ended.',
    now: 'A controller in boot mode is connected. Its firmware is 2.31 now (it was 2.30).' },
    { locale: 'zh-CN', steps: ['正在校验第 1/16 块', '正在重启手柄', '正在等待手柄重新连接（第 1/20 次）', '正在检查手柄版本'],
      programmed: '编程完成：共 16 个块', unplug: '升级结束前请勿拔下手柄。',
      now: '已连接处于 BOOT 模式的手柄。手柄现在的固件版本为 2.31（升级前为 2.30）。' },
  ];
  for (const language of languages) {
    test(`after the programming pass the page shows each step, then the version now on the controller (${language.locale})`, async () => {
      const page = await browser.open('?simulate', { locale: language.locale });
      await chooseImage(page, await writeSampleImage(browser, page));
      await whenEnabled(page, '#update');
      // Every step line as it appears, with the bar's position (null: none) and the warning.
      await page.evaluate(() => {
        window.seenSteps = [];
        const step = document.querySelector('#progress-step');
        new MutationObserver(() => {
          const bar = document.querySelector('#progress');
          window.seenSteps.push({
            step: step.textContent, value: bar.hasAttribute('value') ? bar.value : null,
            figures: document.querySelector('#progress-figures').textContent,
            unplug: document.querySelector('#do-not-unplug').hidden ? null : document.querySelector('#do-not-unplug').textContent,
          });
        }).observe(step, { childList: true, characterData: true, subtree: true });
      });
      await page.click('#update');
      await waitForBox(page);
      await answerBox(page, 'ok');
      await answerUntilResult(page);

      const seen = await page.evaluate(() => window.seenSteps);
      for (const wanted of language.steps) {
        const shown = seen.find((entry) => entry.step === wanted);
        assert.ok(shown, `${wanted} in ${JSON.stringify(seen.map((entry) => entry.step))}`);
        assert.equal(shown.value, null, `${wanted}: the bar shows no position`);
        assert.equal(shown.figures, language.programmed);
      }
      const restarting = seen.find((entry) => entry.step === language.steps[1]);
      assert.equal(restarting.unplug, language.unplug);
      assert.equal(seen.find((entry) => entry.step === language.steps[3]).unplug, null);
      // The end: the bar where the programming pass left it, no warning, the version now.
      assert.equal(await page.$eval('#progress', (bar) => bar.value), 100);
      assert.equal(await page.$eval('#do-not-unplug', (element) => element.hidden), true);
      assert.equal(await text(page, '#controller-state'), language.now);
      assert.deepEqual(page.problems, []);
    });
  }
});
