// Ends the run with one plain line "web: N passed, N failed" for the repository's test
// command. A file that fails to load, or an error outside any test, counts as a failure.
export default class CountReporter {
  onTestRunEnd(testModules, unhandledErrors) {
    let passed = 0;
    let failed = unhandledErrors.length;
    for (const testModule of testModules) {
      if (testModule.state() === 'failed' && testModule.errors().length > 0) failed += 1;
      for (const test of testModule.children.allTests()) {
        const state = test.result().state;
        if (state === 'passed') passed += 1;
        else if (state === 'failed') failed += 1;
      }
    }
    process.stdout.write(`web: ${passed} passed, ${failed} failed\n`);
  }
}
