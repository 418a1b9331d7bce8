// The integration benchmark's view into WebKitGTK: bench/webkit_bridge.py runs the program's own
// web view under WebDriver and evaluates the benchmark probe's functions there, one JSON line per
// command, so that both engines are measured by the same code.
import { spawn } from 'node:child_process';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';

const BRIDGE = fileURLToPath(new URL('./webkit_bridge.py', import.meta.url));

// Runs window.bench[name](...args) and hands its (possibly promised) result to WebDriver.
const RUN = `const done = arguments[arguments.length - 1];
const [name, args] = arguments[0];
Promise.resolve().then(() => window.bench[name](...args))
  .then((value) => done({ value }), (error) => done({ error: String(error) }));`;

// Whether the benchmark page, with its probe, is the one shown.
const PROBED = `arguments[arguments.length - 1](typeof window.bench === 'object' && window.bench !== null);`;
const LOAD_ATTEMPTS = 3;

/**
 * Starts the bridge; resolves once the program's window is up and driven. The window starts on
 * `base`, whose origin the program's page owner then allows as its top document.
 */
export async function startWebKit(base) {
  const bridge = spawn('/usr/bin/python3', [BRIDGE, base], { stdio: ['pipe', 'pipe', 'inherit'] });
  const lines = createInterface({ input: bridge.stdout })[Symbol.asyncIterator]();
  const ended = new Promise((resolve) => bridge.once('exit', (code) => resolve(code)));

  async function next() {
    for (;;) {
      const { value: line, done } = await lines.next();
      if (done) throw new Error(`the WebKit bridge ended with status ${await ended}`);
      if (line.startsWith('{')) return JSON.parse(line);
    }
  }
  async function send(command) {
    bridge.stdin.write(JSON.stringify(command) + '\n');
    const reply = await next();
    if (reply.error) throw new Error(reply.error);
    return reply.value;
  }

  const ready = await next().catch((error) => ({ error: error.message }));
  if (ready.error) {
    bridge.kill();
    throw new Error(ready.error);
  }
  return {
    // The program's own first page may still be on its way when the first address is given, and
    // then replaces it: load again until the probe is there.
    async goto(entries) {
      for (let attempt = 1; ; attempt += 1) {
        await send({ url: `${base}?entries=${entries}` });
        if (await send({ script: PROBED })) return;
        if (attempt === LOAD_ATTEMPTS) throw new Error(`the benchmark page did not stay loaded in ${LOAD_ATTEMPTS} attempts`);
      }
    },
    async run(name, args) {
      const result = await send({ script: RUN, arg: [name, args] });
      if (result.error) throw new Error(result.error);
      return result.value;
    },
    async close() {
      bridge.stdin.end();
      await ended;
    },
  };
}
