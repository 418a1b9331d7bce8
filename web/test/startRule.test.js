import { applyStartRule } from '../src/startRule.js';

describe('start rule', () => {
  it.each([
    ['the embedded-content scheme', 'zelvora:', 'localhost', true],
    ['the embedded http host', 'http:', 'zelvora.localhost', true],
    ['the gateway page', 'http:', '127.0.0.1', false],
  ])('on %s', (_, protocol, hostname, moves) => {
    const location = { protocol, hostname, replace: vi.fn() };
    applyStartRule(location);
    expect(location.replace.mock.calls).toEqual(moves ? [['http://127.0.0.1:4000/app/']] : []);
  });
});
