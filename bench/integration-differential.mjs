// The integration script's differential run over many seeds: the shipped script against the plain
// full search (tests/browser/fixtures/integration/full-search.js), compared after every step.
// Prints what it ran and the first difference of every seed that found one; exits with status 1
// when any did.
//
//   node bench/integration-differential.mjs [seeds] [steps-per-seed] [first-seed]
//
// Defaults: 50 seeds of 120 steps from seed 1. Needs no fixed port.
import { startDifferential } from '../tests/browser/lib/differential.mjs';

const SEEDS = Number(process.argv[2] ?? 50);
const STEPS = Number(process.argv[3] ?? 120);
const FIRST = Number(process.argv[4] ?? 1);

const differential = await startDifferential();
const started = performance.now();
let steps = 0;
const failed = [];
try {
  for (let seed = FIRST; seed < FIRST + SEEDS; seed += 1) {
    const result = await differential.run(seed, STEPS);
    steps += result.steps;
    if (result.difference) {
      failed.push(seed);
      console.log(`seed ${seed}: documents differ after step ${result.steps}\n${result.difference}`);
      console.log(`last steps:\n${result.log.slice(-12).join('\n')}`);
    }
  }
} finally {
  await differential.close();
}
const seconds = (performance.now() - started) / 1000;
console.log(`integration differential: ${SEEDS} seeds from ${FIRST}, ${steps} steps in ${seconds.toFixed(1)} s, ` +
  `${failed.length ? `differences with seeds ${failed.join(', ')}` : 'no difference'}`);
process.exitCode = failed.length ? 1 : 0;
