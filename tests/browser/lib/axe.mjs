// axe-core in Chromium: WCAG 2.2 AA rules and the check that a visible label is part of the
// accessible name, run in every frame of a page; what counts is serious or critical.
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';

const AXE_SOURCE = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');

export const WCAG_22_AA = ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa', 'wcag22aa'];
const BLOCKING = new Set(['serious', 'critical']);

/** Runs axe in one frame; gives its whole result. */
export async function runAxe(frame) {
  await frame.evaluate(AXE_SOURCE);
  return frame.evaluate((tags) => window.axe.run(document, {
    runOnly: { type: 'tag', values: tags },
    // Experimental, so off unless named; it is the check of WCAG 2.5.3 (label in name).
    rules: { 'label-content-name-mismatch': { enabled: true } },
    iframes: false,
    resultTypes: ['violations'],
  }), WCAG_22_AA);
}

/**
 * The serious and critical violations in every frame of the page, one line each, and the
 * rules that ran (so a test can see that a rule it relies on was not left out).
 */
export async function blockingViolations(page) {
  const lines = [];
  const ran = new Set();
  for (const frame of page.frames()) {
    // A frame whose page is still on its way holds nothing to check yet.
    if (frame !== page.mainFrame() && (await frame.evaluate(() => location.href)) === 'about:blank') continue;
    const result = await runAxe(frame);
    for (const kind of ['violations', 'passes', 'incomplete', 'inapplicable']) {
      for (const rule of result[kind]) ran.add(rule.id);
    }
    for (const violation of result.violations) {
      if (!BLOCKING.has(violation.impact)) continue;
      const targets = violation.nodes.map((node) => node.target.join(' ')).join(', ');
      lines.push(`${frame === page.mainFrame() ? 'page' : 'frame'} ${violation.id} (${violation.impact}): ${targets}`);
    }
  }
  return { lines, ran };
}
