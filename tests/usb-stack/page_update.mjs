// page_update.mjs SITE IMAGE PORT: one whole update through the page in Debian's chromium,
// headless, reaching the controller's real hidraw node through chromium's own WebHID. The
// policy WebHidAllowDevicesForUrls (guest_checks.sh writes it) grants the device to
// http://127.0.0.1:PORT without the chooser. Prints what the page showed; exit 0 on success.
import { createRequire } from 'node:module';
import { serve } from '../../scripts/lib/static_server.mjs';
import { answerBox, answerUntilResult, chooseImage, waitForBox, whenEnabled } from '../web/harness.mjs';

const require = createRequire(new URL('../web/package.json', import.meta.url));
const puppeteer = require('puppeteer-core');
const [site, image, port] = process.argv.slice(2);
// The guest emulates its processor: everything takes far longer than on the host.
const SLOW_MS = 240000;

const { server, url } = await serve(site, Number(port));
const browser = await puppeteer.launch({
  executablePath: '/usr/bin/chromium',
  headless: true,
  protocolTimeout: SLOW_MS,
  args: ['--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage'],
});
let code = 1;
try {
  const page = await browser.newPage();
  page.setDefaultTimeout(SLOW_MS);
  await page.goto(url, { waitUntil: 'load' });
  await page.waitForSelector('html[data-state]');
  const granted = await page.evaluate(async () => (await navigator.hid.getDevices())
    .map((device) => `${device.vendorId.toString(16)}:${device.productId.toString(16)} ${device.collections.length}`));
  console.log(`granted: ${JSON.stringify(granted)}`);
  await chooseImage(page, image);
  await whenEnabled(page, '#update');
  await page.click('#update');
  await waitForBox(page);
  await answerBox(page, 'ok');
  const { boxes, result } = await answerUntilResult(page, SLOW_MS);
  console.log(`boxes: ${JSON.stringify(boxes)}`);
  console.log(`result: ${result}`);
  code = /success/.test(result) ? 0 : 1;
} catch (error) {
  console.log(`failed: ${error.message}`);
} finally {
  await browser.close();
  server.close();
}
process.exit(code);
