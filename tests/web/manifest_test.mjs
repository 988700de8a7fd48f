// ?manifest=: the newest firmware for the connected controller on one button, on the simulated
// controller and through the WebHID stand-in. The sample manifest is the one scripts/web
// serves (sample/manifest.json naming sample/fw-2.31.dat); the other manifests are answered by
// the test in place of the server.
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { readFile } from 'node:fs/promises';
import { after, before, describe, test } from 'node:test';
import {
  WAIT_MS, answerBox, answerUntilResult, openBox, startBrowser, text, waitForBox, writeImage,
} from './harness.mjs';

const SUCCESS = ' update success \n';
const BEGIN_UPDATE = 0xc1;
const WRITE_FIRMWARE = 3;
const SAMPLE = '?manifest=sample/manifest.json';

describe('the page with a firmware manifest', () => {
  let browser;
  let image;  // the sample image's bytes, as the server has them
  before(async () => {
    browser = await startBrowser();
    image = Buffer.from(await (await fetch(new URL('sample/fw-2.31.dat', browser.url))).arrayBuffer());
  });
  after(() => browser.close());

  const sha256 = (bytes) => createHash('sha256').update(bytes).digest('hex');
  const entry = (fields) => ({ productId: 'c3be', version: '2.31', beta: 0, file: 'fw.dat', sha256: sha256(image), ...fields });
  const manifest = (...entries) => ({ body: JSON.stringify({ name: 'test', firmware: entries }) });

  // The page at `query`, connected; `settings` for the stand-in (none: the simulated controller).
  async function connected(query, { settings, routes, locale } = {}) {
    const standIn = settings !== undefined;
    const page = await browser.open(standIn ? query : `?simulate&${query.slice(1)}`, { standIn, routes, locale });
    // The simulated controller is there from the start, and its offer with it: a click on
    // Connect would only ask again, and the offer read meanwhile could be the one being replaced.
    if (standIn) {
      await page.evaluate((s) => window.hidStandIn.configure({ record: true, ...s }), settings);
      await page.click('#connect');
      // The stand-in's controller exists once the page has asked for a device.
      await page.waitForFunction(() => window.hidStandIn.state().version != null, { timeout: WAIT_MS });
    }
    await page.waitForFunction(() => document.querySelector('#offer-state').textContent !== '' ||
      !document.querySelector('#offer-problem').hidden, { timeout: WAIT_MS });
    return page;
  }

  const offerButton = (page) => page.$eval('#offer-install', (button) => (button.hidden ? null : button.textContent));

  // What the stand-in's controller was sent that changes its flash: nothing for a refusal.
  async function writesSent(page) {
    const { sent, version, restarts } = await page.evaluate(() => ({
      sent: window.hidStandIn.sent().map((report) =>
        report.bytes[2] | (report.bytes[3] << 8) | (report.bytes[4] << 16) | (report.bytes[5] << 24)),
      ...window.hidStandIn.state(),
    }));
    return { programming: sent.filter((code) => code === BEGIN_UPDATE || code === WRITE_FIRMWARE).length, version, restarts };
  }

  test('the simulated controller: the offer, the usual confirmation and result, then up to date', async () => {
    const page = await connected(SAMPLE);
    assert.equal(await offerButton(page), 'Install 2.31');
    assert.equal(await text(page, '#offer-state'), 'Firmware 2.31 is available for this controller.');
    assert.equal(await text(page, '#offer-now'), '2.30');
    assert.match(await text(page, '#offer-notes'), /^Sample firmware 2\.31/);
    assert.equal(await text(page, '#offer-size'), `${image.length} bytes`);

    await page.click('#offer-install');
    const box = await waitForBox(page);
    assert.equal(box.text, 'Firmware Version:  2.31 and current is 2.30 \n');
    await answerBox(page, 'ok');
    assert.equal((await answerUntilResult(page)).result, `Result: ${SUCCESS}`);
    await page.waitForFunction(() => document.querySelector('#offer-now').textContent === '2.31', { timeout: WAIT_MS });
    assert.equal(await text(page, '#offer-state'),
      'This controller already has the newest firmware, 2.31. You may install it again.');
    assert.equal(await offerButton(page), 'Install 2.31 again');
    // Choosing a file by hand stays.
    assert.equal(await page.$eval('#image-input', (input) => input.disabled), false);
    assert.deepEqual(page.problems, []);
  });

  test('through WebHID: the newest entry for the product id is installed, in the page\'s language', async () => {
    const routes = {
      '/m.json': manifest(entry({ version: '2.29', sha256: '0'.repeat(64), file: 'old.dat' }),
        entry({ beta: 1, file: 'beta.dat', sha256: '1'.repeat(64) }), entry({}),
        entry({ productId: '1234', version: '9.99', file: 'other.dat' })),
      '/fw.dat': { body: image },
    };
    const page = await connected('?manifest=/m.json', { settings: {}, routes, locale: 'zh-CN' });
    assert.equal(await offerButton(page), '安装 2.31');
    await page.click('#offer-install');
    await waitForBox(page);
    await answerBox(page, 'ok');
    await answerUntilResult(page);
    const sent = await writesSent(page);
    assert.equal(sent.version, 231);
    assert.equal(sent.restarts, 1);
  });

  // The offer names what installing does to the stand-in's controller, which has 2.30.
  const steps = [
    { name: 'the same version: installed again', entries: () => [entry({ version: '2.30' })],
      state: 'This controller already has the newest firmware, 2.30. You may install it again.', button: 'Install 2.30 again' },
    { name: 'newer than every entry: an older version', entries: () => [entry({ version: '2.28', file: 'a.dat' }), entry({ version: '2.29' })],
      state: 'This controller has 2.30, newer than any firmware in the list. Installing 2.29 puts an older version back.',
      button: 'Install 2.29 (older)' },
    { name: 'a beta of its own version, in Chinese: an older version', entries: () => [entry({ version: '2.30', beta: 3 })], locale: 'zh-CN',
      state: '此手柄的当前版本 2.30 比固件清单中的所有版本都新，安装 2.30 beta 3 会降级到较旧的版本。', button: '安装 2.30 beta 3（较旧版本）' },
  ];
  for (const { name, entries, locale, state, button } of steps) {
    test(`the offer for ${name}`, async () => {
      const page = await connected('?manifest=/m.json', { settings: {}, routes: { '/m.json': manifest(...entries()) }, locale });
      assert.equal(await text(page, '#offer-state'), state);
      assert.equal(await offerButton(page), button);
    });
  }

  test('an older version is installed when asked, with the usual confirmation', async () => {
    const older = await readFile(await writeImage(browser, 'fw-2.29.dat', { version: 229 }));
    const routes = { '/m.json': manifest(entry({ version: '2.29', sha256: sha256(older) })), '/fw.dat': { body: older } };
    const page = await connected('?manifest=/m.json', { settings: {}, routes });
    await page.click('#offer-install');
    assert.equal((await waitForBox(page)).text, 'Firmware Version:  2.29 and current is 2.30 \n');
    await answerBox(page, 'ok');
    assert.equal((await answerUntilResult(page)).result, `Result: ${SUCCESS}`);
    assert.equal((await writesSent(page)).version, 229);
  });

  // The entry a download is checked against is the one it was downloaded for, whatever was
  // offered since (the module's exports, as web/core.js calls them).
  test('a download is checked against the entry it was downloaded for', async () => {
    const page = await browser.open('?simulate');
    const list = JSON.stringify({ firmware: [entry({}), entry({ productId: '1234', version: '9.99', file: 'other.dat' })] });
    const checks = await page.evaluate(async (json, bytes) => {
      const { default: createOmbrix } = await import('/ombrix.js');
      const module = await createOmbrix({ ombrixPage: {} });
      const call = (name, types, args) => module.ccall(name, 'string', types, args);
      call('ombrix_read_manifest', ['string'], [json]);
      const offer = (productId) => JSON.parse(call('ombrix_manifest_offer', ['number', 'number'], [productId, 230]));
      const ours = offer(0xc3be);
      const other = offer(0x1234);
      const at = module._malloc(bytes.length);
      module.HEAPU8.set(bytes, at);
      const check = (entry) => call('ombrix_check_download', ['number', 'number', 'number'], [at, bytes.length, entry]);
      return [check(ours.entry), check(other.entry), check(7)].map((answer) => JSON.parse(answer).match);
    }, list, Array.from(image));
    assert.deepEqual(checks, ['matches', 'other-product', 'other-digest']);
  });

  // Nothing is offered, or what is downloaded is refused: no box, nothing written.
  const refusals = [
    { name: 'a tampered image', routes: () => ({ '/m.json': manifest(entry({})), '/fw.dat': { body: Buffer.from(image).fill(0x55, 1000, 1001) } }),
      problem: 'The firmware fw.dat was not installed, and nothing was written to the controller: its SHA-256 is not the one the manifest gives.' },
    { name: 'an image whose header is not the entry\'s', routes: () => ({ '/m.json': manifest(entry({ version: '2.35' })), '/fw.dat': { body: image } }),
      problem: 'The firmware fw.dat was not installed, and nothing was written to the controller: its header names another version than the manifest.' },
    { name: 'an image the server does not have', routes: () => ({ '/m.json': manifest(entry({})), '/fw.dat': { status: 404, body: '' } }),
      problem: 'The firmware fw.dat was not installed, and nothing was written to the controller: the server answered HTTP 404.' },
  ];
  test('a Chinese page gives the core\'s reason in Chinese', async () => {
    const page = await connected('?manifest=/m.json', {
      settings: {}, locale: 'zh-CN',
      routes: { '/m.json': manifest(entry({})), '/fw.dat': { body: Buffer.from(image).fill(0x55, 1000, 1001) } },
    });
    await page.click('#offer-install');
    await page.waitForSelector('#offer-problem:not([hidden])', { timeout: WAIT_MS });
    assert.equal(await text(page, '#offer-problem'),
      '未安装固件 fw.dat，也未向手柄写入任何数据：文件与固件清单所列的不同（SHA-256 不符）。');
  });

  for (const { name, routes, problem } of refusals) {
    test(`${name} is refused before anything is sent`, async () => {
      const page = await connected('?manifest=/m.json', { settings: {}, routes: routes() });
      await page.click('#offer-install');
      await page.waitForSelector('#offer-problem:not([hidden])', { timeout: WAIT_MS });
      assert.equal(await text(page, '#offer-problem'), problem);
      assert.equal(await openBox(page), null);
      assert.deepEqual(await writesSent(page), { programming: 0, version: 230, restarts: 0 });
    });
  }

  const unusable = [
    { name: 'a manifest for another product only', query: '?manifest=/m.json', routes: () => ({ '/m.json': manifest(entry({ productId: '1234' })) }),
      state: 'The firmware list has no firmware for this controller (product id c3be).' },
    { name: 'a malformed manifest', query: '?manifest=/m.json', routes: () => ({ '/m.json': { body: '{"firmware": [' } }),
      problem: 'The firmware list cannot be used: is not valid JSON.' },
    { name: 'a manifest with a file outside its folder', query: '?manifest=/m.json',
      routes: () => ({ '/m.json': manifest(entry({ file: '../fw.dat' })) }),
      problem: 'The firmware list cannot be used: firmware[0].file: must be a path relative to the manifest, without empty, "." or ".." parts.' },
    { name: 'a manifest on another origin', query: '?manifest=http://ombrix.test/m.json', routes: () => ({}),
      problem: 'The firmware list must come from this page\'s own site; this one cannot be used.' },
  ];
  for (const { name, query, routes, state, problem } of unusable) {
    test(`${name}: nothing is offered`, async () => {
      const page = await connected(query, { settings: {}, routes: routes() });
      assert.equal(await offerButton(page), null);
      if (state) assert.equal(await text(page, '#offer-state'), state);
      if (problem) assert.equal(await text(page, '#offer-problem'), problem);
      // Choosing a file by hand stays.
      assert.equal(await page.$eval('#image-input', (input) => input.disabled), false);
      assert.deepEqual(await writesSent(page), { programming: 0, version: 230, restarts: 0 });
    });
  }

  test('a download that never ends keeps the button busy and writes nothing', async () => {
    const page = await connected('?manifest=/m.json', { settings: {}, routes: { '/m.json': manifest(entry({})), '/fw.dat': 'hang' } });
    await page.click('#offer-install');
    await page.waitForSelector('#offer-progress:not([hidden])', { timeout: WAIT_MS });
    await new Promise((done) => setTimeout(done, 1500));
    assert.equal(await page.$eval('#offer-install', (button) => button.disabled), true);
    assert.equal(await openBox(page), null);
    assert.deepEqual(await writesSent(page), { programming: 0, version: 230, restarts: 0 });
  });
});
