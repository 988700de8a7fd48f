// The report of an update run: the trace the page keeps of the run just ended (src/web/page_trace.h),
// offered as a file after a failure and on request after a success, in the format of
// ombrix-update's --trace (docs/trace.md), and sent nowhere.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { mkdtemp, readdir, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import {
  answerBox, answerUntilResult, startBrowser, startConfirmedUpdate, text, waitForBox, WAIT_MS, whenEnabled,
  writeSampleImage,
} from './harness.mjs';

const WRITE_FIRMWARE = 3;
// ombrix-update of the native build, to replay the page's trace with (set by web-tests.sh).
const OMBRIX_UPDATE = process.env.OMBRIX_UPDATE;

describe('the report of an update', () => {
  let browser;
  let downloads;
  before(async () => {
    browser = await startBrowser();
    downloads = await mkdtemp(join(tmpdir(), 'ombrix page report '));
  });
  after(async () => {
    await browser.close();
    await rm(downloads, { recursive: true, force: true });
  });

  // Runs one update of the sample image over the WebHID stand-in with `standIn` (its faults),
  // answering every box with OK, on a page in `locale` (default: English). Returns the page, the image's path and the result's text.
  async function update(standIn, locale) {
    const page = await browser.open('', { standIn: true, locale });
    await page.evaluate((settings) => window.hidStandIn.configure(settings), standIn);
    const image = await writeSampleImage(browser, page);
    await startConfirmedUpdate(page, image);
    const { result } = await answerUntilResult(page);
    return { page, image, result };
  }

  // Clicks the link and waits for the browser to have saved the file into a folder of its own;
  // returns the file's name and text, and the requests the page made meanwhile.
  async function saveReport(page) {
    const folder = await mkdtemp(join(downloads, 'run '));
    const session = await page.createCDPSession();
    await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: folder });
    const requests = [];
    page.on('request', (request) => requests.push(request.url()));
    await page.click('#save-report');
    const deadline = Date.now() + WAIT_MS;
    for (;;) {
      const names = (await readdir(folder)).filter((name) => !name.endsWith('.crdownload'));
      if (names.length === 1) return { name: names[0], text: await readFile(join(folder, names[0]), 'utf8'), requests };
      assert.ok(Date.now() < deadline, 'no report was saved');
      await new Promise((done) => setTimeout(done, 50));
    }
  }

  const visible = (page, selector) => page.$eval(selector, (element) => !element.hidden && element.offsetParent !== null);

  const languages = [
    { locale: undefined, link: 'Save a report', note: /firmware bytes written.*Nothing is sent/ },
    { locale: 'zh-CN', link: '保存报告', note: /写入的固件数据.*页面不会发送任何内容/ },
  ];
  test('a failed update offers the report in the page\'s language', async () => {
    for (const language of languages) {
      const { page, result } = await update({ faults: [{ name: 'refuse', command: WRITE_FIRMWARE, after: 5, times: -1 }] },
        language.locale);
      assert.doesNotMatch(result, /update success/);
      assert.ok(await visible(page, '#save-report'));
      assert.equal(await page.$eval('#report', (element) => element.className), 'failed');
      assert.equal(await text(page, '#save-report'), language.link);
      assert.match(await text(page, '#report-note'), language.note);
    }
  });

  test('the report of a failed update: the run in ombrix-update\'s format, sent nowhere', async () => {
    const { page, image } = await update({ faults: [{ name: 'refuse', command: WRITE_FIRMWARE, after: 5, times: -1 }] });
    const report = await saveReport(page);
    assert.match(report.name, /^ombrix-report-\d{4}-\d{2}-\d{2}-\d{6}\.jsonl$/);
    assert.deepEqual(report.requests.filter((url) => !url.startsWith('blob:')), []);
    assert.ok(report.text.endsWith('\n'));
    const lines = report.text.trimEnd().split('\n').map((line) => JSON.parse(line));
    const [header, ...events] = lines;
    assert.equal(header.format, 'ombrix-trace');
    assert.equal(header.program, 'page');
    assert.equal(header.system, await page.evaluate(() => navigator.userAgent));
    assert.deepEqual(header.command, ['update', 'sample 2.31.dat']);
    const bytes = await readFile(image);
    assert.deepEqual(header.image, {
      name: 'sample 2.31.dat', size: bytes.length, sha256: createHash('sha256').update(bytes).digest('hex'),
      productId: 'c3be', version: 231, beta: 0, imageSize: bytes.length - 28,
    });
    assert.deepEqual(events.map((event) => event.n), events.map((_, i) => i + 1));
    // The refused pieces are on the wire, each answer and the notices that told of them, and the
    // outcome comes last.
    assert.ok(events.some((event) => event.event === 'read' && /^answer write status [1-9]/.test(event.what)));
    assert.ok(events.some((event) => event.event === 'notice' && event.command === 'write' && event.exchange === 'refused'));
    assert.deepEqual(events.filter((event) => event.event === 'outcome'), [events.at(-1)]);
    assert.deepEqual(events.at(-1), { ...events.at(-1), exitCode: 1, result: 'failed' });
    assert.deepEqual(page.problems, []);
  });

  test('a successful update offers the report on request, and the next run replaces it', async () => {
    const { page, result } = await update({});
    assert.match(result, /update success/);
    assert.equal(await page.$eval('#report', (element) => element.className), 'on-request');
    assert.equal(await text(page, '#save-report'), 'Save a report of this update');
    const first = await saveReport(page);
    const events = first.text.trimEnd().split('\n').slice(1).map((line) => JSON.parse(line));
    assert.deepEqual(events.at(-1), { ...events.at(-1), event: 'outcome', exitCode: 0, result: 'success' });
    // The whole report, with ombrix-update --json's keys: the sample 2.31 written.
    const { report } = events.at(-1);
    assert.deepEqual(report, {
      ...report, outcome: 'success', succeeded: true, toVersion: '2.31', imageVersion: '2.31',
      phase: 'done', address: 0, notices: { noAnswer: 0, commandsFailed: 0 },
    });
    assert.ok(report.blocksRewritten >= 1 && report.blocksRewritten <= report.blocks, JSON.stringify(report));
    assert.ok(typeof report.fromVersion === 'string' && report.bytesRewritten > 0 && report.seconds > 0, JSON.stringify(report));
    // The controller restarted and was found again: the trace saw it leave and come back.
    assert.ok(events.some((event) => event.event === 'write' && event.what === 'restart'));
    assert.ok(events.filter((event) => event.event === 'list').length >= 2);

    // Declined at the question: a run of its own, nothing written, the report there if asked for.
    await whenEnabled(page, '#update');
    await page.click('#update');
    await waitForBox(page);
    await answerBox(page, 'cancel');
    await page.waitForSelector('#report:not([hidden])', { timeout: WAIT_MS });
    assert.equal(await page.$eval('#report', (element) => element.className), 'on-request');
    const second = await saveReport(page);
    const lines = second.text.trimEnd().split('\n').map((line) => JSON.parse(line));
    assert.ok(!lines.some((line) => line.event === 'write' && line.what === 'restart'));
    assert.deepEqual(lines.at(-1), { ...lines.at(-1), event: 'outcome', exitCode: 4, result: 'cancelled' });
    assert.equal(lines.at(-1).report, undefined, 'no update ran: no report');
  });

  // ombrix-update replays the page's report as the page ran: every call the recorded one, to the
  // exit code the report's outcome names (6 would be a replay that left the trace).
  test('ombrix-update replays the page\'s report to the end it recorded', async () => {
    assert.ok(OMBRIX_UPDATE, 'OMBRIX_UPDATE names ombrix-update of the native build');
    const runs = [
      { standIn: { faults: [{ name: 'refuse', command: WRITE_FIRMWARE, after: 5, times: -1 }] }, exitCode: 1 },
      { standIn: {}, exitCode: 0 },
    ];
    for (const run of runs) {
      const { page, image } = await update(run.standIn);
      const report = await saveReport(page);
      const trace = join(downloads, report.name);
      await writeFile(trace, report.text);
      assert.equal(JSON.parse(report.text.trimEnd().split('\n').at(-1)).exitCode, run.exitCode);
      const replay = spawnSync(OMBRIX_UPDATE, ['--replay', trace, 'flash', '--yes', image], { encoding: 'utf8' });
      assert.equal(replay.status, run.exitCode, replay.stderr);
      // Nothing but, after a failure, its plain words (what happened, the state, the next step).
      if (run.exitCode === 0) assert.equal(replay.stderr, '');
      else assert.match(replay.stderr, /^What happened: [^\n]*\nController: [^\n]*\nNext: [^\n]*\n$/);
    }
  });
});
