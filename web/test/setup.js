import { afterEach, beforeEach, expect, vi } from 'vitest';
import { stubGateway, takeUnexpectedRequests } from './gateway-stub.js';

beforeEach(() => {
  localStorage.clear();
  stubGateway({});
});

afterEach(() => {
  vi.useRealTimers();
  expect(takeUnexpectedRequests(), 'requests no route expected').toEqual([]);
});
