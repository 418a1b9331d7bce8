// The shell page loaded again as the program does for a screen reader started later (the mark
// in its address), in real Chromium against the stand: the agent's message box gets back what
// was being typed, whichever key reached it, and a plain reload brings nothing back.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { AGENT_ORIGIN, APP, signedInWithRow, startShellStand, waitForAgent } from './fixtures/shell/support.mjs';

let shell;

before(async () => {
  shell = await startShellStand();
});

after(async () => {
  await shell?.close();
});

const agentFrame = (page) => page.frames().find((frame) => frame.url().startsWith(AGENT_ORIGIN));

/** Loads the shell page anew in its tab and waits until the frame's page has heard the profile. */
async function loadAgain(page, address) {
  await page.goto(address);
  await waitForAgent(page);
  const frame = agentFrame(page);
  await frame.waitForFunction(() => document.querySelector('[data-zelvora-account] .zel-email')?.textContent.includes('@'));
  return frame;
}

const promptText = (frame) => frame.evaluate(() => document.getElementById('prompt').value);

for (const [way, from, key] of [['Tab', '[data-zelvora-account]', 'Tab'], ['Shift+Tab', '#send', 'Shift+Tab']]) {
  test(`a draft in the message box reached by ${way} comes back after a restart for a reader, and only then`, async () => {
    const { page } = await signedInWithRow(shell.browser);
    let frame = agentFrame(page);
    await frame.focus(from);
    await page.keyboard.press(key);
    assert.equal(await frame.evaluate(() => document.activeElement.id), 'prompt');
    await page.keyboard.type('draft words');

    frame = await loadAgain(page, `${APP}?restart#restarted-for-reader`);
    await frame.waitForFunction(() => document.getElementById('prompt').value !== '');
    assert.equal(await promptText(frame), 'draft words');

    frame = await loadAgain(page, `${APP}?plain`);
    assert.equal(await promptText(frame), '');
    await page.context().close();
  });
}
