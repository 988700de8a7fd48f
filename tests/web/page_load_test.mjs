// The page as it loads: no console errors, and a clear message where it cannot work.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { startBrowser, text } from './harness.mjs';

// With no controller: the page's own line, then the core's advice on boot mode with both USB ids.
const MISSING_EN = 'No controller in boot mode. Once it is connected in boot mode, press "Connect controller".\n' +
  'Put the controller in boot mode (its maker tells how) and connect it by USB. A controller in ' +
  'boot mode shows as USB device e7a3:c3a7 or e7a3:c3b2: in lsusb on Linux, in the Device Manager on Windows.';
const MISSING_ZH = '未找到处于 BOOT 模式的手柄。以 BOOT 模式连接手柄后，请点击“连接手柄”。\n' +
  '请让手柄进入 BOOT 模式（方法请参阅手柄厂商的说明），并用 USB 线连接。处于 BOOT 模式的手柄显示为 USB 设备 ' +
  'e7a3:c3a7 或 e7a3:c3b2：Linux 上见 lsusb 的输出，Windows 上见设备管理器。';

describe('the page as it loads', () => {
  let browser;
  before(async () => { browser = await startBrowser(); });
  after(() => browser.close());

  const loads = [
    { name: 'with the browser\'s WebHID and no controller', query: '', options: {},
      state: MISSING_EN },
    { name: 'with the simulated controller', query: '?simulate', options: {},
      state: 'A controller in boot mode is connected.' },
    ...['zh', 'zh-Hans', 'zh-CN'].map((locale) => ({ name: `in Chinese (${locale})`, query: '', options: { locale },
      state: MISSING_ZH })),
    { name: 'in Traditional Chinese (zh-TW), in English', query: '', options: { locale: 'zh-TW' },
      state: MISSING_EN },
  ];
  for (const load of loads) {
    test(`loads without console errors ${load.name}`, async () => {
      const page = await browser.open(load.query, load.options);
      assert.equal(await page.$eval('html', (element) => element.dataset.state), 'ready');
      assert.equal(await text(page, '#controller-state'), load.state);
      assert.equal(await page.$eval('#notice', (element) => element.hidden), true);
      assert.deepEqual(page.problems, []);
    });
  }

  test('every control has a name a screen reader can say', async () => {
    const page = await browser.open('?simulate');
    const unnamed = [];
    const visit = (node) => {
      if (['button', 'progressbar', 'dialog'].includes(node.role) && !node.name) unnamed.push(node.role);
      for (const child of node.children ?? []) visit(child);
    };
    visit(await page.accessibility.snapshot({ interestingOnly: false }));
    assert.deepEqual(unnamed, []);
    const input = await page.$eval('#image-input', (element) => element.labels[0]?.textContent);
    assert.equal(input, 'Choose a firmware image (.dat)');
  });

  const notices = [
    { name: 'in a browser without WebHID', options: { noWebHid: true }, notice: /cannot reach USB devices \(it has no WebHID\)\. Open this page in Edge \(part of Windows 10 and 11\), Chrome, or another browser with WebHID/ },
    { name: 'in a browser without WebHID, in Chinese', options: { noWebHid: true, locale: 'zh-CN' }, notice: /^此浏览器不支持 WebHID，.*Windows 10\/11 自带的 Edge、Chrome 或其他支持 WebHID 的浏览器/ },
    { name: 'outside a secure context', options: { insecure: true }, notice: /must be opened over HTTPS/ },
  ];
  for (const load of notices) {
    test(`says what to do ${load.name}`, async () => {
      const page = await browser.open('', load.options);
      assert.equal(await page.$eval('html', (element) => element.dataset.state), 'notice');
      assert.match(await text(page, '#notice'), load.notice);
      assert.equal(await page.$eval('#app', (element) => element.hidden), true);
      assert.deepEqual(page.problems, []);
    });
  }

  test('Chinese in a Simplified or unstated script selects the Chinese texts, Traditional keeps English', async () => {
    const page = await browser.open('?simulate');
    const chosen = await page.evaluate(async (tags) => {
      const { default: createOmbrix } = await import('/ombrix.js');
      const module = await createOmbrix({ ombrixPage: {} });
      return tags.map((tag) => module.ccall('ombrix_is_chinese_language', 'number', ['string'], [tag]) === 1);
    }, ['zh-CN', 'zh-cn', 'zh-Hans-CN', 'zh-SG', 'zh', 'zh-Hans', 'zh_CN', 'zh-TW', 'zh-HK', 'zh-MO', 'zh-Hant',
      'zh-Hant-CN', 'zha', 'en-US', '']);
    assert.deepEqual(chosen, [true, true, true, true, true, true, true, false, false, false, false, false, false, false, false]);
  });

  test('the shipped module has the page\'s exports and none of the test controller\'s', async () => {
    const page = await browser.open('?simulate');
    const exported = await page.evaluate(async () => {
      const { default: createOmbrix } = await import('/ombrix.js');
      const module = await createOmbrix({ ombrixPage: {} });
      return Object.keys(module).filter((name) => name.startsWith('_ombrix_'));
    });
    assert.ok(exported.includes('_ombrix_update') && exported.includes('_ombrix_page_constants'), exported.join());
    assert.deepEqual(exported.filter((name) => name.startsWith('_ombrix_simdev')), []);
  });

  test('the page\'s whole transfer stays under 1 MB', async () => {
    const page = await browser.open('?simulate');
    const bytes = await page.evaluate(() => performance.getEntriesByType('navigation')
      .concat(performance.getEntriesByType('resource'))
      .reduce((sum, entry) => sum + entry.encodedBodySize, 0));
    assert.ok(bytes > 0 && bytes < 1000000, `${bytes} bytes`);
  });
});
