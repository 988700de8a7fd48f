// The page reads the chosen image once per update, when the update button is pressed: the
// pre-flight check and every block are served from that one read (hid_stand_in.js counts the
// page's file reads and plays the controller).
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import {
  answerBox, answerUntilResult, chooseImage, startBrowser, waitForBox, whenEnabled, writeImage,
} from './harness.mjs';

const SUCCESS = ' update success \n';

describe('the image of an update', () => {
  let browser;
  before(async () => { browser = await startBrowser(); });
  after(() => browser.close());

  test('is read once; a file changed after that changes nothing that is written', async () => {
    const image = await writeImage(browser, 'read once.dat', { version: 231, imageSize: 16384 });
    const page = await browser.open('', { standIn: true });
    await chooseImage(page, image);
    await page.click('#connect');
    await whenEnabled(page, '#update');
    await page.click('#update');
    assert.equal((await waitForBox(page)).text, 'Firmware Version:  2.31 and current is 2.30 \n');
    // The check has read the image (its header, then all it announces): nothing is read after it.
    const readsAtCheck = (await page.evaluate(() => window.hidStandIn.state())).fileReads;
    // Another image under the same name: the browser refuses any further read of the file.
    await writeImage(browser, 'read once.dat', { version: 232, imageSize: 20480, productId: 0xc3bf });
    await answerBox(page, 'ok');
    const { boxes } = await answerUntilResult(page);
    assert.deepEqual(boxes, [SUCCESS]);

    const controller = await page.evaluate(() => window.hidStandIn.state());
    assert.equal(controller.fileReads, readsAtCheck);
    assert.equal(controller.version, 231);
    assert.equal(controller.restarts, 1);
    assert.deepEqual(page.problems, []);
  });
});
