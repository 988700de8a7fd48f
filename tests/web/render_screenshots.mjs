// Renders the page after an update of the simulated controller, in both languages, to
// page-en.png and page-zh.png in the folder given (scripts/web --screenshots).
import { join } from 'node:path';
import { WAIT_MS, answerBox, answerUntilResult, chooseImage, startBrowser, waitForBox, whenEnabled, writeSampleImage }
  from './harness.mjs';

const folder = process.argv[2];
if (!folder) {
  console.error('usage: node render_screenshots.mjs FOLDER');
  process.exit(2);
}
const browser = await startBrowser();
try {
  for (const [locale, name] of [['en-US', 'page-en.png'], ['zh-CN', 'page-zh.png']]) {
    const page = await browser.open('?simulate', { locale, size: { width: 760, height: 900 } });
    await chooseImage(page, await writeSampleImage(browser, page));
    await whenEnabled(page, '#update');
    await page.click('#update');
    await waitForBox(page);
    await answerBox(page, 'ok');
    await answerUntilResult(page);
    await page.evaluate(() => document.activeElement.blur());
    await page.screenshot({ path: join(folder, name), fullPage: true });
    console.log(`wrote ${join(folder, name)}`);
  }
  // The one-button flow: the page offers the sample manifest's newest firmware once the
  // controller is connected.
  const page = await browser.open('?simulate&manifest=sample/manifest.json', { locale: 'en-US', size: { width: 760, height: 900 } });
  await page.click('#connect');
  await page.waitForSelector('#offer-install:not([hidden])', { timeout: WAIT_MS });
  await page.evaluate(() => document.activeElement.blur());
  await page.screenshot({ path: join(folder, 'page-manifest-en.png'), fullPage: true });
  console.log(`wrote ${join(folder, 'page-manifest-en.png')}`);
} finally {
  await browser.close();
}
