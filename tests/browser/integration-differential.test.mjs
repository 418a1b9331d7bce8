// The shipped integration script against the plain full search it replaced: a few fixed seeds of
// random changes (insertions, removals, moves, changes made while detached, text edits in hidden
// elements, slot, rel and href flips, wrappers, shadow roots, nested buttons, resizes) applied to
// two copies of one page, compared after every step. Many more seeds:
// node bench/integration-differential.mjs
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startDifferential } from './lib/differential.mjs';

const SEEDS = [1, 4, 5];
const STEPS = 100;

let differential;
before(async () => {
  differential = await startDifferential();
});
after(() => differential?.close());

test('the shipped script leaves every document as the full search does', async () => {
  for (const seed of SEEDS) {
    const result = await differential.run(seed, STEPS);
    assert.equal(result.difference, null,
      `seed ${seed}, after step ${result.steps}:\n${result.difference}\nsteps:\n${result.log.slice(-12).join('\n')}`);
  }
});
