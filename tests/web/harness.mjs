// What every page test shares: the page's folder served on 127.0.0.1, Debian's chromium driven
// headless over the DevTools protocol (puppeteer-core; nothing is downloaded), and helpers that
// play the user.
import { mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';
import { serve } from '../../scripts/lib/static_server.mjs';

const here = dirname(fileURLToPath(import.meta.url));
export const SITE = resolve(process.env.OMBRIX_WEB_SITE ?? join(here, '../../build/web/test-site'));
const CHROMIUM = process.env.OMBRIX_CHROMIUM ?? '/usr/bin/chromium';
const STAND_IN = await readFile(join(here, 'hid_stand_in.js'), 'utf8');
// Whole updates of the simulated controller take a few seconds; a test that waits this long
// for something has failed.
export const WAIT_MS = 30000;

export async function startBrowser() {
  const { server, url } = await serve(SITE);
  const browser = await puppeteer.launch({
    executablePath: CHROMIUM,
    headless: true,
    // ombrix.test reaches the same server under a name that is not a secure context.
    args: ['--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage', '--host-resolver-rules=MAP ombrix.test 127.0.0.1'],
  });
  // Image files for the file input, in a folder whose name has spaces.
  const files = await mkdtemp(join(tmpdir(), 'ombrix page test '));
  return {
    url,
    files,
    async close() {
      await browser.close();
      server.close();
      await rm(files, { recursive: true, force: true });
    },
    // A new page at `query` (e.g. '?simulate'): locale 'zh-CN' or default; standIn: the
    // navigator.hid stand-in; noWebHid: a browser without navigator.hid; insecure: the page
    // from a host that is not a secure context; routes: answers of the page's server by path,
    // { body, status } or 'hang' (never answered); platform: the system the browser says it
    // runs on ('Windows'). Collects console errors, page errors and failed requests in
    // page.problems.
    async open(query = '', { locale, standIn = false, noWebHid = false, insecure = false, size, routes, platform } = {}) {
      const page = await browser.newPage();
      page.problems = [];
      page.on('console', (message) => {
        if (message.type() === 'error') page.problems.push(message.text());
      });
      page.on('pageerror', (error) => page.problems.push(error.message));
      page.on('requestfailed', (request) => page.problems.push(`failed: ${request.url()}`));
      if (size) await page.setViewport(size);
      if (locale) {
        // Headless chromium takes navigator.language from the accepted languages that the
        // user agent override sets (the locale override alone leaves it as it was).
        const session = await page.createCDPSession();
        await session.send('Emulation.setLocaleOverride', { locale });
        await session.send('Emulation.setUserAgentOverride', { userAgent: await browser.userAgent(), acceptLanguage: locale });
      }
      if (routes) {
        await page.setRequestInterception(true);
        page.on('request', (request) => {
          const route = routes[new URL(request.url()).pathname];
          if (route === undefined) return request.continue();
          if (route === 'hang') return undefined;
          return request.respond({ status: route.status ?? 200, contentType: 'application/octet-stream', body: route.body });
        });
      }
      if (standIn) await page.evaluateOnNewDocument(STAND_IN);
      if (noWebHid) await page.evaluateOnNewDocument(() => { delete Navigator.prototype.hid; });
      if (platform) {
        await page.evaluateOnNewDocument((name) => {
          Object.defineProperty(Navigator.prototype, 'platform', { get: () => (name === 'Windows' ? 'Win32' : name) });
          Object.defineProperty(Navigator.prototype, 'userAgentData', { get: () => ({ platform: name }) });
        }, platform);
      }
      const base = insecure ? url.replace('127.0.0.1', 'ombrix.test') : url;
      await page.goto(base + query, { waitUntil: 'load' });
      await page.waitForSelector('html[data-state]', { timeout: WAIT_MS });
      return page;
    },
  };
}

// Writes an image file into the browser's folder: a header (version in hundredths, beta,
// imageSize, productId) and `payload` bytes (default: imageSize bytes of a counting pattern).
export async function writeImage(browser, name, { version = 231, beta = 0, imageSize = 8192, productId = 0xc3be,
  payloadSize = imageSize } = {}) {
  const file = Buffer.alloc(28 + payloadSize);
  file.writeUInt16LE(version, 0);
  file.writeUInt16LE(beta, 2);
  file.writeUInt32LE(imageSize, 8);
  file.writeUInt32LE(productId, 12);
  for (let i = 0; i < payloadSize; i += 1) file[28 + i] = (i * 7 + (i >> 8)) & 0xff;
  const path = join(browser.files, name);
  await writeFile(path, file);
  return path;
}

// Writes the page's own sample image (the simulated controller's 2.31) into the folder.
export async function writeSampleImage(browser, page) {
  const bytes = await page.evaluate(async () => {
    const { default: createOmbrix } = await import('/ombrix.js');
    const module = await createOmbrix({ ombrixPage: {} });
    const sizeAt = module._malloc(4);
    const at = module._ombrix_sample_image(sizeAt);
    return Array.from(module.HEAPU8.slice(at, at + module.HEAP32[sizeAt >> 2]));
  });
  const path = join(browser.files, 'sample 2.31.dat');
  await writeFile(path, Buffer.from(bytes));
  return path;
}

export async function chooseImage(page, path) {
  const input = await page.$('#image-input');
  await input.uploadFile(path);
  await page.waitForFunction(() => !document.querySelector('#image-details').hidden ||
    !document.querySelector('#image-problem').hidden, { timeout: WAIT_MS });
}

export const text = (page, selector) => page.$eval(selector, (element) => element.textContent);

// The open message box, or null: { caption, text, cancel (has a Cancel button) }.
export function openBox(page) {
  return page.$eval('#message-box', (dialog) => (dialog.open ? {
    caption: dialog.querySelector('#message-caption').textContent,
    text: dialog.querySelector('#message-text').textContent,
    cancel: !dialog.querySelector('#message-cancel').hidden,
  } : null));
}

export async function waitForBox(page) {
  await page.waitForSelector('#message-box[open]', { timeout: WAIT_MS });
  return openBox(page);
}

// Answers the open box; returns once it has closed (another box may have opened already).
export async function answerBox(page, button = 'ok') {
  const shown = await page.$eval('#message-box', (dialog) => dialog.dataset.shown);
  await page.click(`#message-${button}`);
  await page.waitForFunction((before) => {
    const dialog = document.querySelector('#message-box');
    return !dialog.open || dialog.dataset.shown !== before;
  }, { timeout: WAIT_MS }, shown);
}

// Answers OK to every box until the page shows a result, for at most `waitMs`; returns the
// boxes' texts and the result's text.
export async function answerUntilResult(page, waitMs = WAIT_MS) {
  const boxes = [];
  const deadline = Date.now() + waitMs;
  while (Date.now() < deadline) {
    const box = await openBox(page);
    if (box) {
      boxes.push(box.text);
      await answerBox(page);
      continue;
    }
    const result = await page.$eval('#result', (element) => (element.hidden ? null : element.textContent));
    if (result !== null) return { boxes, result };
    await new Promise((done) => setTimeout(done, 50));
  }
  throw new Error(`no result within ${waitMs} ms; boxes so far: ${JSON.stringify(boxes)}`);
}

export async function whenEnabled(page, selector) {
  await page.waitForSelector(`${selector}:not([disabled])`, { timeout: WAIT_MS });
}

// Chooses the image at `path`, connects the controller, presses the update button and answers
// the question with OK; returns once the update runs.
export async function startConfirmedUpdate(page, path) {
  await chooseImage(page, path);
  await page.click('#connect');
  await whenEnabled(page, '#update');
  await page.click('#update');
  await waitForBox(page);
  await answerBox(page, 'ok');
}
