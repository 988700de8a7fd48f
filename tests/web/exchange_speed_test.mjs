// How close the page comes to the speed of the wire: its whole update of a 256 KiB image whose
// every block differs, against a bare loop of the same exchanges through the same navigator.hid
// stand-in (hid_stand_in.js), side by side in one run, with answers 1 ms after each request and
// at once. The figures are printed; only a wrong result fails, or a page more than twice as
// slow as the bare loop with 1 ms answers, which no machine explains.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { answerUntilResult, startBrowser, startConfirmedUpdate, writeImage } from './harness.mjs';

const IMAGE_SIZE = 256 * 1024;
const BLOCKS = IMAGE_SIZE / 4096;
const BEGIN_UPDATE = 0xc1;
const ERASE_FLASH = 4;
const RESTART_DEVICE = 7;
const LARGEST_RATIO = 2;
// An update of this size at the wire's pace takes a few seconds; one that is not done by this
// has failed.
const UPDATE_BOUND_MS = 120000;


// The bare loop, in the page: each report of `from`..`to` of the stand-in's record sent to the
// controller in boot mode, and its answer awaited, one after the other. The stand-in records
// these sends too.
async function bareLoop(from, to) {
  const reports = window.hidStandIn.sent().slice(from, to).map((entry) => entry.bytes);
  const devices = await navigator.hid.getDevices();
  const device = devices.find((candidate) => candidate.collections.some((collection) =>
    collection.outputReports.some((report) => report.reportId === 0x81)));
  if (!device.opened) await device.open();
  for (const report of reports) {
    const answered = new Promise((resolve) => device.addEventListener('inputreport', resolve, { once: true }));
    await device.sendReport(report[0], report.subarray(1));
    await answered;
  }
}

// The time per exchange in runs of WINDOW exchanges (send to send), the median of them: a
// moment in which the machine was busy elsewhere spoils a run or two, not the figure.
const WINDOW = 100;
function medianPerExchange(times) {
  const perExchange = [];
  for (let i = 0; i + WINDOW < times.length; i += WINDOW) perExchange.push((times[i + WINDOW] - times[i]) / WINDOW);
  perExchange.sort((a, b) => a - b);
  return perExchange[Math.floor(perExchange.length / 2)];
}

describe('the page at the speed of the wire', () => {
  let browser;
  before(async () => { browser = await startBrowser(); });
  after(() => browser.close());

  for (const answerDelay of [1, 0]) {
    test(`a 256 KiB update against a bare loop, answers after ${answerDelay} ms`, async (t) => {
      const image = await writeImage(browser, `every block ${answerDelay}.dat`, { imageSize: IMAGE_SIZE });
      const page = await browser.open('', { standIn: true });
      await page.evaluate((delay) => window.hidStandIn.configure({ answerDelay: delay, record: true }), answerDelay);
      await startConfirmedUpdate(page, image);
      const { boxes } = await answerUntilResult(page, UPDATE_BOUND_MS);
      assert.deepEqual(boxes, [' update success \n']);

      const commands = await page.evaluate(() => window.hidStandIn.sent().map((entry) =>
        entry.bytes[2] | (entry.bytes[3] << 8) | (entry.bytes[4] << 16) | (entry.bytes[5] << 24)));
      const begin = commands.indexOf(BEGIN_UPDATE);
      const restart = commands.indexOf(RESTART_DEVICE);
      assert.ok(begin >= 0 && restart > begin);
      const updated = commands.slice(begin, restart);
      assert.equal(updated.filter((command) => command === ERASE_FLASH).length, BLOCKS, 'every block differs');

      // From the first report of the update to its restart: every exchange of the update, none
      // of the controller's time away for its restart.
      const exchanges = restart - begin;
      await page.evaluate(bareLoop, begin, restart);
      const times = await page.evaluate(() => window.hidStandIn.sent().map((entry) => entry.at));
      const bareBegin = times.length - exchanges;
      assert.ok(bareBegin > restart);
      const pageMs = medianPerExchange(times.slice(begin, restart + 1));
      const bareMs = medianPerExchange(times.slice(bareBegin));
      const ratio = pageMs / bareMs;
      const figures = `${exchanges} exchanges, answers after ${answerDelay} ms: page ${pageMs.toFixed(3)} ms each, ` +
        `bare loop ${bareMs.toFixed(3)} ms each (medians of runs of ${WINDOW}); page/bare loop ${ratio.toFixed(2)}, ` +
        `added ${(pageMs - bareMs).toFixed(3)} ms per exchange`;
      t.diagnostic(figures);
      if (answerDelay > 0) assert.ok(ratio <= LARGEST_RATIO, figures);
      assert.deepEqual(page.problems, []);
    });
  }
});
