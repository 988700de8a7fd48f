// One controller at a time on the page: it cannot tell two controllers in boot mode apart after
// the restart, so it refuses to start beside a second one and never reports a success that a
// second one may have answered (hid_stand_in.js plays the controllers).
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import {
  answerBox, answerUntilResult, chooseImage, openBox, startBrowser, text, waitForBox, whenEnabled, writeImage,
} from './harness.mjs';

describe('one controller at a time', () => {
  let browser;
  before(async () => { browser = await startBrowser(); });
  after(() => browser.close());

  async function connected(standIn, image, locale) {
    const page = await browser.open('', { standIn: true, locale });
    await page.evaluate((settings) => window.hidStandIn.configure(settings), standIn);
    await chooseImage(page, image);
    await page.click('#connect');
    await whenEnabled(page, '#update');
    return page;
  }

  const refusals = [
    { locale: 'en-US', advice: /^More than one controller in boot mode .*disconnect the others, or remove them/ },
    { locale: 'zh-CN', advice: /^此页面连接了多个处于 BOOT 模式的手柄.*断开其他手柄/ },
  ];
  for (const refusal of refusals) {
    test(`two controllers connected: the update does not start and the page says why (${refusal.locale})`, async () => {
      const image = await writeImage(browser, 'two.dat');
      const page = await connected({ controllers: 2 }, image, refusal.locale);
      await page.click('#update');
      await page.waitForSelector('#controller-advice:not([hidden])');
      assert.match(await text(page, '#controller-advice'), refusal.advice);
      assert.equal(await openBox(page), null);
      const { controllers } = await page.evaluate(() => window.hidStandIn.state());
      assert.deepEqual(controllers, [{ version: 230, restarts: 0 }, { version: 230, restarts: 0 }]);
      await whenEnabled(page, '#update');
      assert.deepEqual(page.problems, []);
    });
  }

  test('a second controller that appears during the update makes the result an error', async () => {
    // The second one already carries the image's version: taken for the first after the
    // restart, it would answer exactly what a success needs.
    const image = await writeImage(browser, 'same version.dat', { version: 230 });
    const page = await connected({}, image);
    await page.click('#update');
    await waitForBox(page);
    await answerBox(page, 'ok');
    await page.waitForFunction(() => document.querySelector('#progress').value > 0, { timeout: 30000 });
    await page.evaluate(() => window.hidStandIn.plugIn());
    const { boxes, result } = await answerUntilResult(page);
    const error = /^update error: another controller in boot mode was connected during the update/;
    assert.match(boxes.at(-1), error);
    assert.ok(!boxes.some((box) => /success/.test(box)), JSON.stringify(boxes));
    assert.match(result, /^Result: update error: another controller/);
    const { controllers } = await page.evaluate(() => window.hidStandIn.state());
    assert.equal(controllers.length, 2);
    assert.equal(controllers[0].restarts, 1);
  });
});
